/*
 * Creates a tree of report groups and ties stored reports to it through a nullable Parent, so
 * existing reports start without a group. The statements are listed in order of dependency: the
 * group table precedes the index and the keys that need it.
 */
#include "UVLDBUpdate1_4_0.h"

#include "UKTranslate.h"

TDBUpdate1_4_0::TDBUpdate1_4_0()
    : TDBUpdateStep(1, 4, 0, true)
{
}

QString TDBUpdate1_4_0::GetDescription()
{
    return KTr("Классификация сохраненных отчетов");
}

void TDBUpdate1_4_0::Execute()
{
    // The two keys differ on delete: a group takes its subgroups with it, but the delete fails
    // while any of them holds a report.
    RunStepStatements({
        QStringLiteral("CREATE TABLE StoredReportGroup (Id INTEGER NOT NULL PRIMARY KEY, "
                       "Name VARCHAR(64) NOT NULL, "
                       "Parent INTEGER, ObjVersion INTEGER, Name_Mir VARCHAR(64))"),
        QStringLiteral("CREATE UNIQUE INDEX STORED_REPORT_GROUP_NAME ON "
                       "StoredReportGroup (Name_Mir, Parent)"),
        QStringLiteral("ALTER TABLE StoredReportGroup ADD CONSTRAINT "
                       "FK_STORED_REPORT_GROUP_PARENT FOREIGN KEY "
                       "(Parent) REFERENCES StoredReportGroup (Id) ON DELETE CASCADE"),
        QStringLiteral("CREATE GENERATOR StoredReportGroup"),
        QStringLiteral("ALTER TABLE StoredReport ADD Parent INTEGER"),
        QStringLiteral("ALTER TABLE StoredReport ADD CONSTRAINT "
                       "FK_STORED_REPORT_PARENT FOREIGN KEY (Parent) "
                       "REFERENCES StoredReportGroup (Id)"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_0> UVLDBUpdate1_4_0Registered;
} // namespace
