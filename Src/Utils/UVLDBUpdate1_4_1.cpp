/*
 * Swaps a unique constraint for a plain descending index, so several rates may share both
 * currencies and the date.
 */
#include "UVLDBUpdate1_4_1.h"

#include "UKTranslate.h"

TDBUpdate1_4_1::TDBUpdate1_4_1()
    : TDBUpdateStep(1, 4, 1, true)
{
}

QString TDBUpdate1_4_1::GetDescription()
{
    return KTr("Индекс для расчета кросс-курсов валют");
}

void TDBUpdate1_4_1::Execute()
{
    // The constraint goes first, since its own index bears the name the new one takes.
    RunStepStatements({
        QStringLiteral("ALTER TABLE MoneyTypeRate DROP CONSTRAINT UNQ_MONEYTYPERATE"),
        QStringLiteral("CREATE DESCENDING INDEX UNQ_MONEYTYPERATE ON "
                       "MoneyTypeRate (BuyMoneyType, SellMoneyType, "
                       "RateDate)"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_1> UVLDBUpdate1_4_1Registered;
} // namespace
