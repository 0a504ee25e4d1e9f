/*
 * Adds a Remarks column to Income and Expense by running one ALTER TABLE pattern per table. The
 * column is nullable, so existing rows hold NULL.
 */
#include "UVLDBUpdate1_0_3.h"

#include "UKTranslate.h"

TDBUpdate1_0_3::TDBUpdate1_0_3()
    : TDBUpdateStep(1, 0, 3, true)
{
}

QString TDBUpdate1_0_3::GetDescription()
{
    return KTr("Добавление поля \"Примечания\" в доходы и расходы");
}

void TDBUpdate1_0_3::Execute()
{
    for (const char *table : {"Income", "Expense"})
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD Remarks VARCHAR(512)").arg(QLatin1String(table)));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_3> UVLDBUpdate1_0_3Registered;
} // namespace
