/*
 * Adds the nullable FeeDestPercent column to MoneyTransfer. Existing rows get no value here; step
 * 1.0.5 computes it from Fee and DestAmount.
 */
#include "UVLDBUpdate1_0_4.h"

#include "UKTranslate.h"

TDBUpdate1_0_4::TDBUpdate1_0_4()
    : TDBUpdateStep(1, 0, 4, true)
{
}

QString TDBUpdate1_0_4::GetDescription()
{
    return KTr("Добавление поля \"Комиссия, % от начислено\" в переводы");
}

void TDBUpdate1_0_4::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE MoneyTransfer ADD FeeDestPercent DOUBLE PRECISION"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_4> UVLDBUpdate1_0_4Registered;
} // namespace
