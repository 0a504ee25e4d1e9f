/*
 * Checks the planned, actual and calendar figures that the budget calculators take from a tree of
 * budget lines, and when the data behind them reload. The first two tests need no fixture: their
 * loader loads nothing, so the figures come from the constraints or from sums the test adds. The
 * others save operations or plans first, then call Attach, which ties the loaders, their data
 * objects and a manager to a period. A calculator reads those data objects once SetRoot has given
 * it the tree.
 */
#include "BudgetTestEnv.h"
#include "QtPrinters.h"
#include "UKAppException.h"
#include "UKException.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UVLBudgetCalculator.h"
#include "UVLExpense.h"

#include <gtest/gtest.h>

namespace {

// Calculators over data objects that nothing loads.
class UVLBudgetCalculatorEmptyLoader : public TBudgetCalcDataLoader
{
protected:
    // Adds nothing, so a query finds just the sums a test has put in through AddSum.
    void Load() override {}
    void SetParams(TBudget *, TDateTime, TDateTime, bool &) override {}
};

TEST(BudgetConstraints, PlannedValuesFollowTheConstraints)
{
    struct TCase
    {
        const char *Name;
        TBudgetConstraintType NodeType;
        double NodeValue;
        // Expected plans of the two children and of the node. The root is compared with the node's
        // figure too, because the node is its only child.
        double First, Second, Node;
    };
    // A node with two commodity children planned as 30 % and 20 % of it.
    const TCase cases[] = {
        {"amount", bctAmount, 1000, 300, 200, 1000},
        // A summary parent is computed after its children: their percentages see 0.
        {"summary", bctSummary, 0, 0, 0, 0},
        {"none", bctNone, 0, 0, 0, 0},
    };
    UVLBudgetCalculatorEmptyLoader loader;
    TBudgetCalcData *data = TBudgetCalcData::Create(&loader);
    for (const TCase &c : cases) {
        auto root = std::make_shared<TTestBudgetLine>("Все", betRoot);
        TTestBudgetLinePtr node = root->Add("Еда", betNode);
        node->Set(c.NodeType, c.NodeValue);
        TTestBudgetLinePtr first = node->AddComm("Хлеб", 1), second = node->AddComm("Мясо", 2);
        // With the node at 1000 the shares are 30 % = 300 and 20 % = 200. The node keeps its own
        // 1000 and does not become the 500 of its children.
        first->Set(bctPart, 30);
        second->Set(bctPart, 20);
        // The same empty data serve as the calendar and as today's calendar, so no calendar sum
        // mixes into the plans.
        TBudgetConstraintCalculator calc(data, data, false);
        calc.SetRoot(root);
        EXPECT_EQ(calc.GetPlannedValue(first), c.First) << c.Name;
        EXPECT_EQ(calc.GetPlannedValue(second), c.Second) << c.Name;
        EXPECT_EQ(calc.GetPlannedValue(node), c.Node) << c.Name;
        EXPECT_EQ(calc.GetPlannedValue(root), c.Node) << c.Name;
        // A null line is valid input and counts as zero.
        EXPECT_EQ(calc.GetPlannedValue(nullptr), 0);
    }
    // A summary of an amount 100, an excluded amount 50 and a commodity without constraint.
    auto root = std::make_shared<TTestBudgetLine>("Все", betRoot);
    root->Add("А", betNode)->Set(bctAmount, 100);
    root->Add("Б", betNode)->Set(bctAmount, 50).Excluded = true;
    root->AddComm("В", 3);
    TBudgetConstraintCalculator calc(data, data, false);
    calc.SetRoot(root);
    // Only the 100 remains: the excluded 50 is skipped and the commodity without a constraint adds
    // 0.
    EXPECT_EQ(calc.GetPlannedValue(root), 100);
    // 33.333 % of 100 is 33.333, which comes back rounded to kopecks.
    EXPECT_EQ(calc.GetPartValue(root, 33.333), 33.33);
}

// A commodity's sum adds the kopecks of its rows, each the double nearest a typed sum as a stored
// column gives it, not doubles rounded after each addition.
TEST(BudgetCalcData, ACommoditySumAddsTheKopecksOfItsRows)
{
    // Near 6.6e13 neighbouring doubles lie 1/128 apart, about 0.0078, so a single rounding step in
    // an addition can already show up as another kopeck.
    const struct
    {
        QList<const char *> Rows;
        const char *Sum; // by hand
    } cases[] = {
        {{"32794572266674,87", "32993320780557,64"}, "65787893047232,51"},
        {{"34513869819312,62", "33327879335222,25"}, "67841749154534,87"},
        {{"840192043,91", "12345678901234,56", "12345678901234,56", "12345678901234,56"}, "37037876895747,59"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Sum);
        UVLBudgetCalculatorEmptyLoader loader;
        TBudgetCalcData *data = TBudgetCalcData::Create(&loader);
        // Each row passes from text through currency to double, which gives the nearest double to
        // the typed sum. The 7 is just a commodity id that the query below repeats.
        for (const char *row : c.Rows)
            loader.AddSum(false, TDateTime(), 7, StrToCurr(row).ToDouble());
        // The comparison is made on text, so it is exact to the kopeck; it relies on a decimal
        // comma both in reading and in writing.
        EXPECT_EQ(CurrToStr(RoundToDigits(TCurrency::FromDouble(data->GetSum(false, 7)), -2)), c.Sum);
    }
}

class BudgetCalculation : public BudgetData
{
protected:
    // The fact and calendar loaders of the budget's March 2026 through a manager.
    void SetUp() override
    {
        // A fatal failure in the base SetUp still returns here, so it has to be checked before
        // Storage is used.
        BudgetData::SetUp();
        // Saves announce their tables after the commit, as at start-up.
        if (!HasFatalFailure())
            SaveNotifier = TStoredObjectSaveNotifier::Create(Storage);
    }
    // Separate from SetUp so that a test can first save its rows and adjust Budget. OnChange is
    // set before SetPeriod, which makes the first valid period count as change 1.
    void Attach()
    {
        Facts = TBudgetCalcData::Create(&FactLoader);
        Calendar = TBudgetCalcData::Create(&CalendarLoader);
        Today = TBudgetCalendarTodayData::Create(&CalendarLoader);
        Manager = std::make_unique<TBudgetCalcDataManager>();
        Manager->AddLoader(&FactLoader);
        Manager->AddLoader(&CalendarLoader);
        Manager->OnChange = [this](TBudgetCalcDataManager *) { ++Changes; };
        Manager->SetPeriod(Budget.get(), Day(2026, 3, 1), Day(2026, 3, 31));
    }
    void TearDown() override
    {
        // The manager goes first, while the loaders it refers to and the budget still exist. The
        // notifier is null if SetUp stopped early, and it must leave the handlers before the base
        // class tears down.
        Manager.reset();
        if (SaveNotifier)
            Storage->GetHandlers()->Remove(SaveNotifier);
        BudgetData::TearDown();
    }

    TBudgetFactDataLoader FactLoader;
    TBudgetCalendarDataLoader CalendarLoader;
    // Null until Attach creates them. Calendar and Today share one loader.
    TBudgetCalcData *Facts = nullptr, *Calendar = nullptr, *Today = nullptr;
    std::unique_ptr<TBudgetCalcDataManager> Manager;
    int Changes = 0;
    TStoredObjectSaveNotifierPtr SaveNotifier;
};

TEST_F(BudgetCalculation, FactsRollUpAndUncoveredCommoditiesAreUnplanned)
{
    // Beef adds up over both accounts: 100 + 0.5 = 100.5. The April row and the salary must not
    // show up in the March expenses.
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {Misc, 30}, {Loaf, 7}}, Shop);
    SaveLines<TExpense>(B, Day(2026, 3, 20), {{Beef, 0.5}});
    SaveLines<TExpense>(A, Day(2026, 4, 1), {{Beef, 1000}}); // another period
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
    Attach();
    TTestBudgetLinePtr root = Root();
    TTestBudgetLinePtr food = root->Add("Еда", betNode);
    TTestBudgetLinePtr beef = food->AddComm("Говядина", Beef);
    // The excluded loaf is missing from the sum of its node, yet it does not count as unplanned,
    // because the tree has a line for it. Only Misc has no line.
    food->AddComm("Батон", Loaf)->Excluded = true;
    TBudgetFactCalculator facts(Facts, false);
    facts.SetRoot(root);
    EXPECT_EQ(facts.GetFactValue(beef), 100.5);
    EXPECT_EQ(facts.GetFactValue(food), 100.5);
    EXPECT_EQ(facts.GetFactValue(root), 100.5);
    TIdArray unplanned;
    facts.GetUnplannedComms(unplanned);
    EXPECT_EQ(unplanned, TIdArray{Misc});
    EXPECT_EQ(facts.GetUnplannedSum(), 30);

    // The second calculator reads the income side of the same data. Its tree has no commodity
    // lines, so the whole salary is unplanned.
    TBudgetFactCalculator incomes(Facts, true);
    incomes.SetRoot(Root(true));
    incomes.GetUnplannedComms(unplanned);
    EXPECT_EQ(unplanned, TIdArray{Salary});
    EXPECT_EQ(incomes.GetUnplannedSum(), 1000);
}

TEST_F(BudgetCalculation, CalendarSumsCountTodayInBothAndLaterDaysInThePeriodOnly)
{
    const TDateTime today = Date();
    Budget->SetAttrValue("PeriodType", qint32(bptDay));
    Budget->SetAttrValue("PeriodType", qint32(bptCustom));
    Budget->SetAttrValue("PeriodicityDays", 10);
    // Ten days from yesterday make a period up to today + 8, which holds today and tomorrow but
    // not today + 20.
    Budget->SetAttrValue("AnchorDate", today - 1);
    Plan(today, Beef, 40);
    Plan(today + 1, Beef, 2.5);
    Plan(today + 1, Loaf, 10);
    Plan(today + 20, Beef, 1000); // the next period
    Plan(today, Beef, 1000, 0, false, U); // an account the budget leaves out
    Attach();
    // Attach has set March 2026; this call moves the manager to the budget's own period around
    // today.
    Manager->SetBudget(Budget.get(), today);
    TTestBudgetLinePtr root = Root();
    TTestBudgetLinePtr food = root->Add("Еда", betNode);
    TTestBudgetLinePtr beef = food->AddComm("Говядина", Beef);
    TTestBudgetLinePtr loaf = food->AddComm("Батон", Loaf);
    TBudgetConstraintCalculator calc(Calendar, Today, false);
    calc.SetRoot(root);
    // Beef has 40 today and 2.5 tomorrow; the root also gets the 10 of loaves, 52.5 in all. The
    // sums for today leave out both of tomorrow's items.
    EXPECT_EQ(calc.GetCalendarSum(beef), 42.5);
    EXPECT_EQ(calc.GetCalendarTodaySum(beef), 40);
    EXPECT_EQ(calc.GetCalendarSum(root), 52.5);
    EXPECT_EQ(calc.GetCalendarTodaySum(root), 40);

    // "No" on the node turns its subtree off; "yes" below turns one child on again.
    food->Calendar = bccNo;
    loaf->Calendar = bccYes;
    // The tree is handed over again after its flags have changed, so that the next queries follow
    // the new flags.
    calc.SetRoot(root);
    EXPECT_EQ(calc.GetCalendarSum(beef), 0);
    EXPECT_EQ(calc.GetCalendarSum(loaf), 10);
    // The node stays at zero even though its loaf is on again: a node that is off does not collect
    // from its children.
    EXPECT_EQ(calc.GetCalendarSum(food), 0);
    EXPECT_FALSE(calc.UsesCalendar(beef));
    EXPECT_TRUE(calc.UsesCalendar(loaf));
    EXPECT_TRUE(calc.UsesCalendar(root));
}

TEST_F(BudgetCalculation, AForeignCalendarItemTakesTheRateOfItsDate)
{
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveRate(Usd, Rub, 100, Day(2026, 3, 10));
    Plan(Day(2026, 3, 5), Beef, 2, Usd);
    Plan(Day(2026, 3, 12), Beef, 3, Usd);
    Attach();
    TTestBudgetLinePtr root = Root();
    TTestBudgetLinePtr beef = root->AddComm("Говядина", Beef);
    TBudgetConstraintCalculator calc(Calendar, Today, false);
    calc.SetRoot(root);
    // 2 x 90 + 3 x 100 = 480. The item of 5 March uses the rate of 1 March, the latest by then;
    // one rate for both would give 450 or 500.
    EXPECT_EQ(calc.GetCalendarSum(beef), 480);
}

TEST_F(BudgetCalculation, ASavedExpenseFiresOneChangeAndTheNextQueryReloads)
{
    Attach();
    EXPECT_EQ(Changes, 1); // the first valid period
    // This query loads the data before the save, so the 100 below can only come from a reload.
    EXPECT_EQ(Facts->GetSum(false, Beef), 0);
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}});
    // The change has arrived by the time the save returns, with no event loop run in between.
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Facts->GetSum(false, Beef), 100);
    // Same parameters: no change; other accounts: a change and a reload.
    Manager->SetPeriod(Budget.get(), Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(Changes, 2);
    // Account B has no expenses. The dates stay the same, so the third change shows that the
    // manager compares the accounts as well.
    Budget->SetAttrValue("Accounts", IdsToText({B}));
    Manager->SetPeriod(Budget.get(), Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(Facts->GetSum(false, Beef), 0);
    // No money type or an inverted period: empty data, one change.
    Manager->SetPeriod(Budget.get(), Day(2026, 3, 31), Day(2026, 3, 1));
    EXPECT_EQ(Changes, 4);
    Manager->SetPeriod(Budget.get(), Day(2026, 3, 31), Day(2026, 3, 1));
    EXPECT_EQ(Changes, 4);
}

TEST_F(BudgetCalculation, AFailingLoadShowsOneMessageAndGivesZeros)
{
    // No rate of dollars: the report data stop with the missing rate.
    Budget->SetAttrValue("Accounts", IdsToText({U}));
    SaveLines<TExpense>(U, Day(2026, 3, 2), {{Beef, 1}});
    QStringList messages;
    // The handler refers to the local list, so the old one must be put back before the test
    // returns. The checks in between are EXPECTs, which carry on after a failure; an ASSERT would
    // skip the restoring call.
    const TApplicationExceptionHandler old =
        SetApplicationExceptionHandler([&messages](TObject *, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &x) {
                messages << x.Message();
            } catch (...) {
                messages << "?";
            }
        });
    Attach();
    TTestBudgetLinePtr root = Root();
    TTestBudgetLinePtr beef = root->AddComm("Говядина", Beef);
    TBudgetFactCalculator facts(Facts, false);
    facts.SetRoot(root);
    EXPECT_EQ(facts.GetFactValue(beef), 0);
    EXPECT_EQ(facts.GetUnplannedSum(), 0);
    EXPECT_EQ(Facts->GetSum(false, Beef), 0);
    SetApplicationExceptionHandler(old);
    // Several queries follow the failed load but only one message appears, so a query does not
    // repeat the failed load.
    EXPECT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
}

} // namespace
