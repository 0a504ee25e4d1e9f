/*
 * Creates UserSettingsCode, a child table holding class codes for user settings, and adds a filter
 * code column to StoredReport.
 */
#include "UVLDBUpdate1_4_20.h"

#include "UKTranslate.h"

TDBUpdate1_4_20::TDBUpdate1_4_20()
    : TDBUpdateStep(1, 4, 20, true)
{
}

QString TDBUpdate1_4_20::GetDescription()
{
    return KTr("Коды классов в пользовательских настройках");
}

void TDBUpdate1_4_20::Execute()
{
    // Codes vanish with their settings row, and the unique index allows a code once per row.
    // ReportFilterRegCode is nullable because existing reports have no code until step 1.4.21.
    RunStepStatements({
        QStringLiteral("CREATE TABLE UserSettingsCode (Id INTEGER NOT NULL "
                       "PRIMARY KEY, UserSettings INTEGER NOT NULL "
                       "REFERENCES UserSettings ON DELETE CASCADE ON UPDATE "
                       "CASCADE, RegCode INTEGER NOT NULL)"),
        QStringLiteral("CREATE GENERATOR UserSettingsCode"),
        QStringLiteral("CREATE UNIQUE INDEX UNQ_USER_SETTINGS_CODE ON "
                       "UserSettingsCode (RegCode, UserSettings)"),
        QStringLiteral("ALTER TABLE StoredReport ADD ReportFilterRegCode INTEGER"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_20> UVLDBUpdate1_4_20Registered;
} // namespace
