/*
 * Creates the empty MoneyTypeRateSource table, its two unique indexes and its generator. Step
 * 1.4.15 then fills the table from the plug-in rows and moves the generator on.
 */
#include "UVLDBUpdate1_4_14.h"

#include "UKTranslate.h"

TDBUpdate1_4_14::TDBUpdate1_4_14()
    : TDBUpdateStep(1, 4, 14, true)
{
}

QString TDBUpdate1_4_14::GetDescription()
{
    return KTr("Таблица центров загрузки курсов валют");
}

void TDBUpdate1_4_14::Execute()
{
    // The table comes before its indexes, which need it. They refuse a second source with the same
    // name or code, so whoever fills the table must drop duplicates first.
    RunStepStatements({
        QStringLiteral("CREATE TABLE MoneyTypeRateSource (Id INTEGER NOT NULL "
                       "PRIMARY KEY, Name VARCHAR(128) NOT NULL, "
                       "Name_mir VARCHAR(128), Code VARCHAR(8) NOT NULL, "
                       "LastUpdated DATE, UpdateKind INTEGER NOT NULL, "
                       "UpdateInterval INTEGER, ObjVersion INTEGER)"),
        QStringLiteral("CREATE UNIQUE INDEX MoneyTypeRateSource_Name ON "
                       "MoneyTypeRateSource (Name)"),
        QStringLiteral("CREATE UNIQUE INDEX MoneyTypeRateSource_Code ON "
                       "MoneyTypeRateSource (Code)"),
        QStringLiteral("CREATE GENERATOR MoneyTypeRateSource"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_14> UVLDBUpdate1_4_14Registered;
} // namespace
