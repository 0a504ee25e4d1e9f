/*
 * Recomputes FeeDestPercent for every MoneyTransfer row in one UPDATE.
 */
#include "UVLDBUpdate1_0_5.h"

#include "UKTranslate.h"

TDBUpdate1_0_5::TDBUpdate1_0_5()
    : TDBUpdateStep(1, 0, 5, true)
{
}

QString TDBUpdate1_0_5::GetDescription()
{
    return KTr("Пересчет поля \"Комиссия, % от начислено\" в переводах");
}

void TDBUpdate1_0_5::Execute()
{
    // The cast to INTEGER limits the result to hundredths: Fee 1 with DestAmount 8 gives 1250,
    // then 12.5. The CASE prevents a division by zero.
    RunStepSQL(QStringLiteral("UPDATE MoneyTransfer SET FeeDestPercent = CAST (CASE WHEN DestAmount = 0.0 THEN 0 ELSE "
                              "CAST (Fee / DestAmount * 10000 AS INTEGER) END AS DOUBLE PRECISION) / 100.0"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_5> UVLDBUpdate1_0_5Registered;
} // namespace
