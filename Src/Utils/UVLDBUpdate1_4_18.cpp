/*
 * Swaps the two currencies of a rate and inverts the rate wherever the buying id is the larger
 * one.
 */
#include "UVLDBUpdate1_4_18.h"

#include "UKTranslate.h"

TDBUpdate1_4_18::TDBUpdate1_4_18()
    : TDBUpdateStep(1, 4, 18, true)
{
}

QString TDBUpdate1_4_18::GetDescription()
{
    return KTr("Изменение порядка валют в курсах валют");
}

void TDBUpdate1_4_18::Execute()
{
    // SET reads the old column values, so the swap needs no temporary: buy 5, sell 2, rate 4
    // becomes buy 2, sell 5, rate 0.25.
    RunStepSQL(QStringLiteral("UPDATE MoneyTypeRate SET BuyMoneyType = SellMoneyType, "
                              "SellMoneyType = BuyMoneyType, "
                              "Rate = 1 / Rate WHERE BuyMoneyType > SellMoneyType"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_18> UVLDBUpdate1_4_18Registered;
} // namespace
