/*
 * Adds a nullable Remarks column to BudgetConstraint, so the rows already there hold Null in it
 * until a remark is written.
 */
#include "UVLDBUpdate1_4_8.h"

#include "UKTranslate.h"

TDBUpdate1_4_8::TDBUpdate1_4_8()
    : TDBUpdateStep(1, 4, 8, true)
{
}

QString TDBUpdate1_4_8::GetDescription()
{
    return KTr("Примечание в элементах бюджета");
}

void TDBUpdate1_4_8::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE BudgetConstraint ADD Remarks VARCHAR(512)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_8> UVLDBUpdate1_4_8Registered;
} // namespace
