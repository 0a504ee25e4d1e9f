/*
 * Creates the StoredReport table, a unique index on Name_mir and a generator that shares the
 * table's name. The table comes first because the index refers to it.
 */
#include "UVLDBUpdate1_0_1.h"

#include "UKTranslate.h"

TDBUpdate1_0_1::TDBUpdate1_0_1()
    : TDBUpdateStep(1, 0, 1, true)
{
}

QString TDBUpdate1_0_1::GetDescription()
{
    return KTr("Создание таблицы сохраненных отчетов");
}

void TDBUpdate1_0_1::Execute()
{
    // Firebird 3 refuses BLOB sub-type 2; every BLOB ends at sub-type 0 anyway (1.2.3).
    RunStepSQL(
        QStringLiteral("CREATE TABLE StoredReport (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(128) NOT NULL, "
                       "Name_mir VARCHAR(128), ReportType VARCHAR(64), ReportFilter BLOB SUB_TYPE 0 SEGMENT SIZE 8192, "
                       "ObjVersion INTEGER)"));
    // Name_mir is nullable, and Firebird accepts several NULLs in a unique index, so rows without
    // it do not collide.
    RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX STORED_REPORT_NAME ON StoredReport (Name_mir)"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR StoredReport"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_1> UVLDBUpdate1_0_1Registered;
} // namespace
