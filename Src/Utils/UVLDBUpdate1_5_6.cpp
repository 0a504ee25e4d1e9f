/*
 * Clears the common trade place of incomes, expenses and their plans wherever one of the lines
 * names a different place.
 */
#include "UVLDBUpdate1_5_6.h"

#include "UKTranslate.h"

#include <tuple>

TDBUpdate1_5_6::TDBUpdate1_5_6()
    : TDBUpdateStep(1, 5, 6, true)
{
}

QString TDBUpdate1_5_6::GetDescription()
{
    return KTr("Пересчет общего места покупки");
}

void TDBUpdate1_5_6::Execute()
{
    // With a common place of 5, lines at 5 and 7 clear it. Lines at 5 and Null leave it, because a
    // comparison with Null is not true and such a line does not count as different.
    for (const auto &[document, lines, owner] :
         {std::tuple{"Income", "IncomeItem", "Income"}, std::tuple{"Expense", "ExpenseItem", "Expense"},
          std::tuple{"IncomePlan", "IncomePlanItem", "IncomePlan"},
          std::tuple{"ExpensePlan", "ExpensePlanItem", "ExpensePlan"}})
        RunStepSQL(QStringLiteral("UPDATE %1 t SET t.CommonTradePlace = NULL WHERE "
                                  "t.CommonTradePlace IS NOT NULL AND "
                                  "EXISTS (SELECT NULL FROM %2 c WHERE c.%3 = t.id "
                                  "AND c.TradePlace <> "
                                  "t.CommonTradePlace)")
                       .arg(QLatin1String(document), QLatin1String(lines), QLatin1String(owner)));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_6> UVLDBUpdate1_5_6Registered;
} // namespace
