/*
 * Saves purchases to the test database and checks what the price dynamics data makes of them: a
 * row per purchase with its price and variations, and the lowest, highest, total and average
 * figures. The fixture stores the purchases and gives the trade places short names; a test then
 * fills the filter, and PriceRows or the test itself calls Prepare, then Execute, then reads the
 * result. The filter has to hold a commodity and a money type before Prepare, or it throws.
 */
#include "IncomeExpenseTestEnv.h"
#include "UKStorageException.h"
#include "UVLExpense.h"
#include "UVLPriceDynamicsReportData.h"

#include <gtest/gtest.h>

namespace {

class PriceDynamicsData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so without this
        // check the lines below would go on with ids that may not have been made.
        if (HasFatalFailure())
            return;
        Names.insert(Shop, "shop");
        Names.insert(Bank, "bank");
    }
    void Buy(TId account, TDateTime date, double price, TId place = 0, TId comm = 0)
    {
        // A commodity of 0 means Beef, the one Setup filters by, so a test passes another
        // commodity just to prove that its purchase is left out.
        SaveLines<TExpense>(account, date, {{comm ? comm : Beef, price}}, place);
    }
    void Setup(TPriceDynamicsReportData &data)
    {
        data.Filter()->SetAttrValue("Comm", Beef);
        data.Filter()->SetAttrValue("MoneyType", Rub);
    }
    // "dd.mm price place group toFirst toPrior" per row, in the data's order.
    QStringList PriceRows(TPriceDynamicsReportData &data)
    {
        data.Prepare();
        data.Execute();
        QStringList rows;
        const int date = data.FieldIndex("TransferDate"), price = data.FieldIndex("Price"),
                  place = data.FieldIndex("TradePlace"), group = data.FieldIndex("GroupTradePlace"),
                  toFirst = data.FieldIndex("VarToFirst"), toPrior = data.FieldIndex("VarToPrior");
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            // The group column is empty in the overall block and holds the trade place's id as
            // text in a block of its own; an id the fixture has not named prints as "?".
            const QString key = r->GetValue(group).AsString();
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(FormatDateTime(QStringLiteral("dd.mm"), r->GetValue(date).AsDateTime()))
                        .arg(r->GetValue(price).AsDouble(), 0, 'f', 2)
                        .arg(Names.value(r->GetValue(place).AsInt64(), "-"),
                             key.isEmpty() ? QStringLiteral("all") : Names.value(key.toLongLong(), "?"))
                        .arg(r->GetValue(toFirst).AsDouble(), 0, 'f', 1)
                        .arg(r->GetValue(toPrior).AsDouble(), 0, 'f', 1);
        }
        return rows;
    }
};

TEST_F(PriceDynamicsData, AZeroPriceIsTheLowestAndItsVariationsAreZero)
{
    Buy(A, Day(2026, 3, 1), 0, Shop);
    Buy(A, Day(2026, 3, 2), 5, Shop);
    Buy(A, Day(2026, 3, 3), 3, Shop);
    Buy(A, Day(2026, 3, 3), 8, 0, Loaf); // another commodity
    TPriceDynamicsReportData data;
    Setup(data);
    // No percentage can be taken of a price of 0, so 5 after 0 gives 0.0 in both columns. The next
    // row has a usable prior price: (3 - 5) / 5 = -40.0, while its variation to the first stays
    // 0.0.
    EXPECT_EQ(PriceRows(data), (QStringList{"01.03 0.00 shop all 0.0 0.0", "02.03 5.00 shop all 0.0 0.0",
                                            "03.03 3.00 shop all 0.0 -40.0"}));
    EXPECT_DOUBLE_EQ(data.MinPrice(), 0);
    EXPECT_DOUBLE_EQ(data.MaxPrice(), 5);
    EXPECT_DOUBLE_EQ(data.TotalSum(), 8);
    EXPECT_DOUBLE_EQ(data.TotalQty(), 3);
    // The free purchase still counts in the quantity: 8 / 3, kept to four decimals, is 2.6667.
    EXPECT_DOUBLE_EQ(data.AvgPrice(), 2.6667);
}

// Two purchases in dollars whose conversions end on half a kopeck: 36,70 x 101,65 = 3 730,555
// and 72,55 x 100,10 = 7 262,255. Each is spent to the kopeck, as the other reports show it:
// 3 730,56 + 7 262,26 = 10 992,82, and the average 10 992,82 / 2 = 5 496,41.
TEST_F(PriceDynamicsData, EachConvertedPurchaseIsSpentToTheKopeck)
{
    SaveRate(Usd, Rub, 101.65, Day(2026, 3, 1));
    SaveRate(Usd, Rub, 100.10, Day(2026, 3, 2));
    Buy(U, Day(2026, 3, 1), 36.70, Shop);
    Buy(U, Day(2026, 3, 2), 72.55, Shop);
    TPriceDynamicsReportData data;
    Setup(data);
    data.Prepare();
    data.Execute();
    // Adding the unrounded conversions would give 10 992,81, a kopeck less, so this total proves
    // that rounding comes before the sum.
    EXPECT_DOUBLE_EQ(data.TotalSum(), 10992.82);
    EXPECT_DOUBLE_EQ(data.TotalQty(), 2);
    EXPECT_DOUBLE_EQ(data.AvgPrice(), 5496.41);
    EXPECT_EQ(FormatFloat(u"#,##0.00", data.MinPrice()), QStringLiteral("3\u00A0730,56"));
    EXPECT_EQ(FormatFloat(u"#,##0.00", data.MaxPrice()), QStringLiteral("7\u00A0262,26"));
}

TEST_F(PriceDynamicsData, TradePlacesGetBlocksOfTheirOwnButRowsWithoutOneDoNot)
{
    SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
    Buy(A, Day(2026, 3, 1), 100, Shop);
    Buy(A, Day(2026, 3, 2), 120, Bank);
    Buy(U, Day(2026, 3, 3), 2, Shop); // 160 roubles
    Buy(A, Day(2026, 3, 4), 90, Shop);
    // A line without a trade place (the documents fill in a default one).
    Exec("UPDATE ExpenseItem SET TradePlace = NULL WHERE Price = 90");
    struct TCase
    {
        bool ByTradePlace;
        QStringList Expected;
    };
    const QStringList all{"01.03 100.00 shop all 0.0 0.0", "02.03 120.00 bank all 20.0 20.0",
                          "03.03 160.00 shop all 60.0 33.3", "04.03 90.00 - all -10.0 -43.8"};
    // The blocks follow the key texts' order: the shop was made before the bank.
    const bool shopFirst = QString::number(Shop) < QString::number(Bank);
    const QStringList shop{"01.03 100.00 shop shop 0.0 0.0", "03.03 160.00 shop shop 60.0 60.0"};
    const QStringList bank{"02.03 120.00 bank bank 0.0 0.0"};
    // With blocks switched on, the overall rows come first and the blocks repeat them, with
    // variations counted inside the block: 160 against the shop's own 100 is 60.0 to the prior
    // row, not the 33.3 it has against the bank's 120.
    const TCase cases[] = {
        {false, all},
        {true, all + (shopFirst ? shop + bank : bank + shop)},
    };
    for (const TCase &c : cases) {
        TPriceDynamicsReportData data;
        Setup(data);
        data.ByTradePlace = c.ByTradePlace;
        EXPECT_EQ(PriceRows(data), c.Expected) << c.ByTradePlace;
        // 100 + 120 + 160 + 90 = 470 in both cases, so the rows repeated in blocks must not be
        // added again.
        EXPECT_DOUBLE_EQ(data.TotalSum(), 470);
    }
}

TEST_F(PriceDynamicsData, LongIdListsFilterTheRowsOfShortOnes)
{
    Buy(A, Day(2026, 3, 1), 10, Shop);
    Buy(B, Day(2026, 3, 2), 20, Bank);
    Buy(U, Day(2026, 3, 3), 1, Shop);
    // The rate is saved after the purchase of 1 it applies to, and that purchase is still expected
    // at 80.
    SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
    const QString pad = QStringLiteral(";900000001;900000002;900000003");
    struct TCase
    {
        const char *Attr;
        QString List;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"Accounts", QString::number(A), {"01.03 10.00 shop all 0.0 0.0"}},
        {"TradePlaces", QString::number(Shop), {"01.03 10.00 shop all 0.0 0.0", "03.03 80.00 shop all 700.0 700.0"}},
        {"UsersVL", QString::number(User),
         {"01.03 10.00 shop all 0.0 0.0", "02.03 20.00 bank all 100.0 100.0", "03.03 80.00 shop all 700.0 300.0"}},
    };
    // The padded list adds three ids that match no row, so a short list and a long one must give
    // the same rows, however the filter handles its length.
    for (const TCase &c : cases)
        for (const QString &list : {c.List, c.List + pad}) {
            TPriceDynamicsReportData data;
            Setup(data);
            data.Filter()->SetAttrValue(c.Attr, list);
            EXPECT_EQ(PriceRows(data), c.Expected) << c.Attr << " " << list.toStdString();
        }
}

TEST_F(PriceDynamicsData, TheCommodityAndTheMoneyTypeAreRequired)
{
    TPriceDynamicsReportData data;
    try {
        data.Prepare();
        // FAIL returns from the test at once, so a Prepare that does not throw cannot pass
        // unnoticed. The commodity is asked for before the money type.
        FAIL();
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, "Comm");
    }
    data.Filter()->SetAttrValue("Comm", Beef);
    try {
        data.Prepare();
        FAIL();
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, "MoneyType");
    }
}

} // namespace
