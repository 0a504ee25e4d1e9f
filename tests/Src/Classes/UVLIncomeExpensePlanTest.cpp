/*
 * Checks expense and income plans: how their lines get prices, quantities and totals, and how
 * later purchases change plans already stored. Saving an expense teaches the price cache a price,
 * and a new price is then written into the matching lines of plans that have UpdatePrices on. A
 * set of the plans saved in the current transaction keeps such a plan from being saved a second
 * time. Tests read the stored prices and totals by SQL, so they see what reached the database and
 * not what a loaded object holds.
 */
#include "FinanceTestEnv.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLOrganization.h"

namespace {

class Plans : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, as the objects below are saved to the database it sets up.
        THouseholdDbTest::SetUp();
        Shop = NewNamed<TOrganization>("Магазин");
        Other = NewNamed<TOrganization>("Рынок");
        Bread = NewNamed<TCommodity>("Хлеб");
        Milk = NewNamed<TCommodity>("Молоко");
    }

    // A saved expense plan in the money type of Account with one line per (commodity, price) at Shop.
    TId NewExpensePlan(const QString &name, TId account, bool updatePrices, const QList<QPair<TId, double>> &lines)
    {
        TExpensePlan p;
        p.SetAttrValue("Name", name);
        p.SetAttrValue("Account", account);
        p.SetAttrValue("UpdatePrices", updatePrices);
        for (const auto &[comm, price] : lines) {
            auto *line = static_cast<TEarnSpendItem *>(p.Items->Add());
            line->SetAttrValue("Comm", comm);
            line->SetAttrValue("TradePlace", Shop);
            // Two of each, so a plan's total is twice the sum of its prices: 2 * (30 + 50) = 160.
            line->SetAttrValue("Qty", 2.0);
            line->SetAttrValue("Price", price);
        }
        p.Save();
        return p.Id();
    }

    // Saves an expense of one line that teaches the cache a price.
    void BuyAt(TId account, TId comm, TId place, double price, TDateTime date)
    {
        TExpense e;
        e.SetAttrValue("Account", account);
        e.SetAttrValue("TransferDate", date);
        auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
        line->SetAttrValue("Comm", comm);
        line->SetAttrValue("TradePlace", place);
        line->SetAttrValue("Qty", 1.0);
        line->SetAttrValue("Price", price);
        e.Save();
    }

    // Prices of the plan's lines as stored, in line order, and its stored total.
    QList<double> StoredPrices(TId plan)
    {
        // Ordered by Idx, so the list can be compared with the lines in the order in which they
        // were added.
        QList<double> prices;
        for (const TVariant &v : Column("SELECT Price FROM ExpensePlanItem WHERE ExpensePlan = ? ORDER BY Idx", {plan}))
            prices << v.AsDouble();
        return prices;
    }
    double StoredTotal(TId plan) { return Cell("SELECT Total FROM ExpensePlan WHERE Id = ?", {plan}).AsDouble(); }

    TId Shop = 0, Other = 0, Bread = 0, Milk = 0;
};

TEST_F(Plans, ANewCachePriceReachesTheMatchingLinesOfPlansThatKeepTheirPricesCurrent)
{
    // Three plans hold the same bread at the same shop. The second has updating off and the third
    // is in dollars, so a rouble price may change the first alone.
    const TId current = NewExpensePlan("Продукты", A, true, {{Bread, 30}, {Milk, 50}});
    const TId fixed = NewExpensePlan("Продукты без обновления", A, false, {{Bread, 30}});
    const TId dollars = NewExpensePlan("Продукты в долларах", U, true, {{Bread, 30}});
    EXPECT_DOUBLE_EQ(StoredTotal(current), 160.0);

    BuyAt(B, Bread, Shop, 35, Day(2021, 3, 1)); // roubles, like the plan's account A
    EXPECT_EQ(StoredPrices(current), (QList<double>{35, 50}));
    // Only the bread moved: 2 * 35 + 2 * 50 = 170.
    EXPECT_DOUBLE_EQ(StoredTotal(current), 170.0);
    EXPECT_EQ(StoredPrices(fixed), QList<double>{30});
    EXPECT_EQ(StoredPrices(dollars), QList<double>{30});

    // Another trade place is another price.
    BuyAt(A, Bread, Other, 99, Day(2021, 3, 2));
    EXPECT_EQ(StoredPrices(current), (QList<double>{35, 50}));
    // An older price does not change the cache, so no plan moves.
    BuyAt(A, Bread, Shop, 20, Day(2020, 1, 1));
    EXPECT_EQ(StoredPrices(current), (QList<double>{35, 50}));

    // The total comes out right after loading the plan, without its lines being loaded here.
    TExpensePlan loaded;
    loaded.LoadById(current);
    EXPECT_DOUBLE_EQ(loaded.Total().ToDouble(), 170.0);
}

TEST_F(Plans, APlanSavedInTheSameTransactionIsNotSavedAgainAndTheSetEmptiesAtTheEnd)
{
    const TId plan = NewExpensePlan("Продукты", A, true, {{Bread, 30}});
    // Held by reference, so the checks below see the live state of the set for this storage.
    TSavingPlanListTransactionHandler &saving = GetSavingPlanListManager().ForStorage(Storage);
    EXPECT_TRUE(saving.IsEmpty());

    // An explicit transaction puts the plan's save and the purchase together; otherwise the set
    // would be empty again before the price arrives.
    Storage->StartTransaction();
    TExpensePlan p;
    p.LoadById(plan);
    // The lines are loaded separately from the plan, so this must come before GetItem.
    p.Items->LoadAll();
    static_cast<TEarnSpendItem *>(p.Items->GetItem(0))->SetAttrValue("Qty", 3.0);
    p.Save();
    EXPECT_TRUE(saving.Contains(TExpensePlan::StaticClass(), plan));
    // This price of 40 matches the plan's line and would be written into it if the plan were not
    // in the set.
    BuyAt(A, Bread, Shop, 40, Day(2021, 3, 1));
    Storage->Commit();
    EXPECT_TRUE(saving.IsEmpty());
    // Skipped: the plan was being saved in that transaction.
    EXPECT_EQ(StoredPrices(plan), QList<double>{30});

    // A later transaction updates it again.
    BuyAt(A, Bread, Shop, 45, Day(2021, 3, 2));
    EXPECT_EQ(StoredPrices(plan), QList<double>{45});
    // The quantity of 3 comes from the first transaction, which shows that its save was kept: 3 *
    // 45 = 135.
    EXPECT_DOUBLE_EQ(StoredTotal(plan), 135.0);

    Storage->StartTransaction();
    // Loaded again because the stored price has become 45 since p was last read.
    p.LoadById(plan);
    p.Items->LoadAll();
    static_cast<TEarnSpendItem *>(p.Items->GetItem(0))->SetAttrValue("Qty", 4.0);
    p.Save();
    EXPECT_FALSE(saving.IsEmpty());
    // The set must empty on a rollback too, or the plan would be skipped by later price updates.
    Storage->Rollback();
    EXPECT_TRUE(saving.IsEmpty());
}

TEST_F(Plans, PlanLinesOfferNoPriceAndLookUpTheLatestPriceWhenUpdatingIsSwitchedOn)
{
    const TId plan = NewExpensePlan("Продукты", A, false, {{Bread, 30}, {Milk, 50}});
    // Saving a plan adds nothing to the price cache; the prices in it come from purchases.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CommPrice").AsInteger(), 0);
    BuyAt(A, Bread, Shop, 33, Day(2019, 1, 1));
    // Entered last but dated earlier, so it must not replace the 33 of 2019.
    BuyAt(A, Bread, Shop, 31, Day(2018, 1, 1));

    TExpensePlan p;
    p.LoadById(plan);
    p.Items->LoadAll();
    // Switching the attribute on looks up the prices at once, in the loaded lines and before any
    // save. Milk was never bought and stays at 50, so the total is 2 * 33 + 2 * 50 = 166.
    p.SetAttrValue("UpdatePrices", true);
    // The latest of all, whatever its date; a line without a price keeps its own.
    EXPECT_DOUBLE_EQ(p.Items->Line(0)->Price(), 33.0);
    EXPECT_DOUBLE_EQ(p.Items->Line(1)->Price(), 50.0);
    EXPECT_DOUBLE_EQ(p.Total().ToDouble(), 166.0);
}

TEST_F(Plans, IncomePlanLinesTakeATypedTotalAsThePriceOfOne)
{
    TIncomePlan p;
    p.SetAttrValue("Name", "Зарплата");
    p.SetAttrValue("Account", A);
    auto *line = static_cast<TEarnSpendItem *>(p.Items->Add());
    EXPECT_DOUBLE_EQ(line->Qty(), 1.0);
    line->SetAttrValue("Comm", Bread);
    line->SetAttrValue("Qty", 3.0);
    // A typed total is not divided by the quantity: the price becomes 500 and the quantity drops
    // from 3 to 1.
    line->SetAttrValue("Total", 500.0);
    EXPECT_DOUBLE_EQ(line->Price(), 500.0);
    EXPECT_DOUBLE_EQ(line->Qty(), 1.0);
    EXPECT_DOUBLE_EQ(p.Total().ToDouble(), 500.0);
    p.Save();

    TIncomePlan loaded;
    loaded.LoadById(p.Id());
    loaded.Items->LoadAll();
    // Fatal, because Line(0) below needs a loaded line.
    ASSERT_EQ(loaded.Items->LoadedCount(), 1);
    EXPECT_DOUBLE_EQ(loaded.Items->Line(0)->Qty(), 1.0);
    EXPECT_DOUBLE_EQ(loaded.Total().ToDouble(), 500.0);
    // Name_mir holds the name in upper case.
    EXPECT_EQ(Cell("SELECT Name_mir FROM IncomePlan WHERE Id = ?", {p.Id()}).AsString(), "ЗАРПЛАТА");
    // The total is the lines' sum alone.
    loaded.SetAttrValue("Total", 1.0);
    EXPECT_DOUBLE_EQ(loaded.Total().ToDouble(), 500.0);
}

TEST_F(Plans, ExpensePlanLinesTakeTheCommoditysDefaultQuantity)
{
    TCommodity c;
    c.SetAttrValue("Name", "Сахар");
    c.SetAttrValue("DefaultQty", 2.0);
    // Saved before use, since the plan lines refer to the commodity by its id.
    c.Save();
    TExpensePlan p;
    p.SetAttrValue("Account", A);
    auto *line = static_cast<TEarnSpendItem *>(p.Items->Add());
    // Choosing the commodity fills in the quantity, so the order matters: a quantity typed
    // beforehand is not what this checks.
    line->SetAttrValue("Comm", c.Id());
    EXPECT_DOUBLE_EQ(line->Qty(), 2.0);

    TIncomePlan ip;
    ip.SetAttrValue("Account", A);
    auto *incomeLine = static_cast<TEarnSpendItem *>(ip.Items->Add());
    // The same commodity leaves an income line at its starting quantity of 1, so the default
    // quantity applies to expense plans and not to income plans.
    incomeLine->SetAttrValue("Comm", c.Id());
    EXPECT_DOUBLE_EQ(incomeLine->Qty(), 1.0);
}

} // namespace
