/*
 * Rebuilds the cache of last prices from income and expense lines in three passes over CommPrice.
 * The first makes one row per commodity, trade place and money type with the latest date, the
 * second points Ref at a line of that date, and the third reads the price from that line. Each
 * pass relies on what the one before it stored, so their order is fixed.
 */
#include "UVLDBUpdate1_5_4.h"

#include "UKTranslate.h"

// Only inserts, so the caller must see to it that CommPrice is empty. Price starts as 0.0 merely
// to satisfy NOT NULL until the last pass.
void FillCommPrices(bool missingPriceAsZero)
{
    // Every branch filters by its own document's money type; lines the cache
    // cannot hold (no commodity, trade place, money type or date) are left out.
    RunStepSQL(QStringLiteral("INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, "
                              "Price) SELECT Comm, TradePlace, "
                              "MoneyType, MAX(PriceDate), MAX(Id), 0.0 FROM (SELECT ii.Comm, "
                              "ii.TradePlace, i.MoneyType, ii.TransferDate "
                              "PriceDate, ii.Id FROM IncomeItem ii INNER JOIN Income i ON ii.Income = "
                              "i.Id WHERE ii.Comm IS NOT NULL AND "
                              "ii.TradePlace IS NOT NULL AND i.MoneyType IS NOT NULL AND "
                              "ii.TransferDate IS NOT NULL UNION ALL SELECT "
                              "ei.Comm, ei.TradePlace, e.MoneyType, ei.TransferDate PriceDate, ei.Id "
                              "FROM ExpenseItem ei INNER JOIN Expense "
                              "e ON ei.Expense = e.Id WHERE ei.Comm IS NOT NULL AND ei.TradePlace IS "
                              "NOT NULL AND e.MoneyType IS NOT NULL "
                              "AND ei.TransferDate IS NOT NULL) GROUP BY Comm, TradePlace, MoneyType"));
    RunStepSQL(QStringLiteral("UPDATE CommPrice cp SET cp.Ref = (SELECT MAX(Id) FROM "
                              "(SELECT ii.Id FROM IncomeItem ii INNER JOIN Income i "
                              "ON ii.Income = i.Id WHERE ii.Comm = cp.Comm AND "
                              "ii.TradePlace = cp.TradePlace AND ii.TransferDate = "
                              "cp.PriceDate AND i.MoneyType = cp.MoneyType UNION ALL "
                              "SELECT ei.Id FROM ExpenseItem ei INNER JOIN Expense e "
                              "ON ei.Expense = e.Id WHERE ei.Comm = cp.Comm AND "
                              "ei.TradePlace = cp.TradePlace AND ei.TransferDate = "
                              "cp.PriceDate AND e.MoneyType = cp.MoneyType))"));
    // Without the COALESCE a line lacking a price yields Null, which the NOT NULL column Price
    // refuses.
    const QString ip = missingPriceAsZero ? QStringLiteral("COALESCE(ii.Price, 0)") : QStringLiteral("ii.Price");
    const QString ep = missingPriceAsZero ? QStringLiteral("COALESCE(ei.Price, 0)") : QStringLiteral("ei.Price");
    // An expense price with the discount included goes back to the price before
    // it.
    const QString price = QStringLiteral("(SELECT MAX(Price) FROM (SELECT %1 Price FROM IncomeItem "
                                         "ii INNER JOIN Income i ON ii.Income = i.Id "
                                         "WHERE ii.Id = cp.Ref AND ii.Comm = cp.Comm AND "
                                         "ii.TradePlace = cp.TradePlace AND i.MoneyType = "
                                         "cp.MoneyType AND ii.TransferDate = cp.PriceDate UNION "
                                         "ALL SELECT CASE WHEN e.DiscInPrice <> 0 AND "
                                         "e.DiscPercent <> 0.0 THEN CASE WHEN e.DiscPercent = "
                                         "100.0 THEN 0.0 WHEN ABS(%2 - %2 / (100.0 - "
                                         "e.DiscPercent) * 100.0) <= 0.01 THEN %2 WHEN ABS(%2 / "
                                         "(100.0 - e.DiscPercent) * 100.0 - ROUND(%2 / (100.0 "
                                         "- e.DiscPercent) * 100.0, 1)) <= 0.01 THEN ROUND(%2 / "
                                         "(100.0 - e.DiscPercent) * 100.0, 1) ELSE %2 / "
                                         "(100.0 - e.DiscPercent) * 100.0 END ELSE %2 END FROM "
                                         "ExpenseItem ei INNER JOIN Expense e ON ei.Expense = "
                                         "e.Id WHERE ei.Id = cp.Ref AND ei.Comm = cp.Comm AND "
                                         "ei.TradePlace = cp.TradePlace AND ei.TransferDate = "
                                         "cp.PriceDate AND e.MoneyType = cp.MoneyType))")
                              .arg(ip, ep);
    // A price of 90 with 10 percent included becomes 90 / 90 * 100 = 100. Results within 0.01 of
    // one decimal are rounded to it: 10.63 at 15 percent gives 12.5059, stored as 12.5. A discount
    // of 100 percent gives 0 and so avoids a division by zero. Ids drawn before IdGen may coincide
    // in the two line tables; MAX(Price) then takes the higher price and keeps the subquery to one
    // value.
    RunStepSQL(QStringLiteral("UPDATE CommPrice cp SET cp.Price = %1")
                   .arg(missingPriceAsZero ? QStringLiteral("COALESCE(%1, 0)").arg(price) : price));
}

TDBUpdate1_5_4::TDBUpdate1_5_4()
    : TDBUpdateStep(1, 5, 4, false)
{
}

QString TDBUpdate1_5_4::GetDescription()
{
    return KTr("Заполнение даты последней цены статей");
}

void TDBUpdate1_5_4::Execute()
{
    FillCommPrices(false);
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_4> UVLDBUpdate1_5_4Registered;
} // namespace
