/*
 * Adds a nullable Excluded column to BudgetConstraint, a table created by step 1.1.0; existing
 * rows hold NULL there, not 0.
 */
#include "UVLDBUpdate1_1_3.h"

#include "UKTranslate.h"

TDBUpdate1_1_3::TDBUpdate1_1_3()
    : TDBUpdateStep(1, 1, 3, true)
{
}

QString TDBUpdate1_1_3::GetDescription()
{
    return KTr("Флаг \"Исключен\" в элементе бюджета");
}

void TDBUpdate1_1_3::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE BudgetConstraint ADD Excluded INTEGER"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_1_3> UVLDBUpdate1_1_3Registered;
} // namespace
