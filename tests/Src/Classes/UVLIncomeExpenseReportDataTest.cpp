/*
 * Checks income and expense report data against documents that each test saves through the shared
 * fixture. The usual path is to save documents and rates, build a report data object, set its
 * filter, prepare and execute it, then turn the rows into short texts and compare them with
 * figures worked out by hand. The filter is set before the data is prepared, since the selection
 * and the SQL conditions come from it. Several tests run the same report along two reading paths,
 * short or long id lists and summed or single lines, and expect the same figures from both. The
 * last two tests look at the filter itself: its attributes, class code, notifications, copying and
 * stored form.
 */
#include "EngineWorkCounts.h"
#include "IncomeExpenseTestEnv.h"
#include "UKClassifier.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKObjectAsString.h"
#include "UKSysUtils.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseDetailedReportData.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLReportUtil.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The rows of the default filter: every line, fee, credit principal and
// executed payment; transfer and exchange sides only with their flags.
const QStringList UVLIncomeExpenseDefaultRows = {
    "1 1000.00 A salary", "0 100.00 A beef",    "0 30.00 A misc",    "0 2.00 U loaf",
    "1 5.00 B fee",       "0 5.00 A fee",       "0 2.00 A fee",      "1 10000.00 A loan",
    "0 500.00 A loan",    "0 50.00 A percent",  "1 300.00 A loan",   "0 2000.00 B loan",
    "1 200.00 B loan",    "1 20.00 B percent",  "0 70.00 B loan"};

// Each expected text reads as side (1 income, 0 expense), total, account and commodity or kind of
// movement. The documents are saved once and then read under different flags, so a difference
// between cases comes from the filter alone.
TEST_F(IncomeExpenseData, FlagsChooseTheMovementsAsOneTable)
{
    SaveEveryKind();
    struct TCase
    {
        const char *Name;
        std::function<void(TIncomeExpenseReportFilter &)> Set;
        QStringList Expected;
    };
    // A transfer gives two rows, one for each account, with the same sum: 105.00 enters B and
    // 105.00 leaves A. The fees are separate rows and already stand among the default ones.
    const QStringList transferSides = {"1 105.00 B transfer", "0 105.00 A transfer", "1 95.00 B transfer",
                                       "0 95.00 A transfer",  "1 100.00 B transfer", "0 100.00 A transfer"};
    // The two sides of an exchange differ in amount because their money types differ: 4.00 enters
    // the dollar account and 298.00 leaves the rouble one.
    const QStringList exchangeSides = {"1 4.00 U transfer", "0 298.00 A transfer"};
    const QList<TCase> cases = {
        {"default", [](TIncomeExpenseReportFilter &) {}, UVLIncomeExpenseDefaultRows},
        {"with transfers", [](TIncomeExpenseReportFilter &f) { f.SetAttrValue("IncludeTransfers", true); },
         UVLIncomeExpenseDefaultRows + transferSides},
        {"with exchanges", [](TIncomeExpenseReportFilter &f) { f.SetAttrValue("IncludeExchanges", true); },
         UVLIncomeExpenseDefaultRows + exchangeSides},
        {"income side only", [](TIncomeExpenseReportFilter &f) { f.Sides = iesIncome; },
         {"1 1000.00 A salary", "1 5.00 B fee", "1 10000.00 A loan", "1 300.00 A loan", "1 200.00 B loan",
          "1 20.00 B percent"}},
        {"interest only",
         [](TIncomeExpenseReportFilter &f) {
             // Transfers and exchanges are off in a new filter, so switching off these five as
             // well leaves only credit interest, which gives one expense row and one income row.
             for (const char *flag : {"IncludeCreditPrincipal", "IncludeExchangeFee", "IncludeExpenses",
                                      "IncludeIncome", "IncludeTransferFee"})
                 f.SetAttrValue(flag, false);
         },
         {"0 50.00 A percent", "1 20.00 B percent"}},
        {"a period", [](TIncomeExpenseReportFilter &f) {
             // The begin and end dates go together with the custom range type. The two days chosen
             // leave out the salary and the credit movements and keep five of the fifteen default
             // rows.
             f.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
             f.DateRange->SetAttrValue("BeginDate", Day(2026, 3, 2));
             f.DateRange->SetAttrValue("EndDate", Day(2026, 3, 3));
         },
         {"0 100.00 A beef", "0 30.00 A misc", "0 2.00 U loaf", "1 5.00 B fee", "0 5.00 A fee"}},
    };
    for (const TCase &c : cases) {
        // A new object for each case starts from the default filter, so flags set by one case
        // don't carry over into the next.
        TTestIncomeExpenseData data;
        c.Set(*data.Filter());
        // Both lists pass through SortedRows, so the expected rows may be written in whatever
        // order reads best.
        EXPECT_EQ(Rows(data), SortedRows(c.Expected)) << c.Name;
    }
}

// With no kind of movement included there is nothing to read, yet the result must keep its
// columns, because reports look fields up by name even when there are no rows. Both sides chosen
// and no side chosen have to behave alike.
TEST_F(IncomeExpenseData, AllFlagsOffGiveNoRowsAndEveryColumn)
{
    SaveEveryKind();
    for (TIncomeExpenseSides sides : {TIncomeExpenseSides(iesIncome | iesExpense), TIncomeExpenseSides(0)}) {
        TTestIncomeExpenseData data;
        TIncomeExpenseReportFilter &f = *data.Filter();
        f.Sides = sides;
        // These are the six flags that are on by default. Transfers and exchanges are already off,
        // so after this loop no kind of movement is left.
        for (const char *flag : {"IncludeCreditInterest", "IncludeCreditPrincipal", "IncludeExchangeFee",
                                 "IncludeExpenses", "IncludeIncome", "IncludeTransferFee"})
            f.SetAttrValue(flag, false);
        EXPECT_TRUE(Rows(data).isEmpty());
        // FindFieldIndex is compared with zero, so a missing column shows as a failure that names
        // it, and the remaining columns are still checked.
        for (const char *column : {"IsIncome", "Total", "MoneyType", "MoneyType.Sign", "TransferDate", "Account",
                                   "Comm", "Comm.Parent", "TradePlace", "UserVL", "Income", "Expense", "Balance"})
            EXPECT_GE(data.FindFieldIndex(column), 0) << column;
    }
}

// A list that is short goes into the SQL in one form and a long one in another. The test runs
// pairs of lists that select the same documents and differ only in length, so their rows must
// agree.
TEST_F(IncomeExpenseData, LongListsGiveTheRowsOfShortOnesAndNothingSelectedReadsNothing)
{
    SaveEveryKind();
    // Three new groups without commodities bring the leaf groups to six. The short list names five
    // of them and the long list six, one on each side of the limit, and the additional group can't
    // add a row.
    const TId g5 = NewGroup("Г5"), g6 = NewGroup("Г6"), g7 = NewGroup("Г7");
    // Padded with ids nobody uses, the lists pass 20 characters or 5 leaf groups.
    const QString far = ";900000001;900000002;900000003";
    struct TCase
    {
        const char *Name;
        QString Attr, Short, Long;
    };
    const QList<TCase> cases = {
        {"accounts", "Accounts", IdToStr(A), IdToStr(A) + far },
        {"organizations", "Organizations", IdToStr(Shop), IdToStr(Shop) + far },
        {"users", "UsersVL", IdToStr(User), IdToStr(User) + far },
        {"leaf groups", "CommGroups", IdsToText({Meat, Bread, Job, g5, g6}),
         IdsToText({Meat, Bread, Job, g5, g6, g7}) },
    };
    for (const TCase &c : cases) {
        TTestIncomeExpenseData shortData, longData;
        // Unclassified commodities are left out on both sides, so the rows that remain are there
        // because of the chosen groups.
        for (TTestIncomeExpenseData *d : {&shortData, &longData})
            d->Filter()->SetAttrValue("ShowUnclassifiedComms", false);
        shortData.Filter()->SetAttrValue(c.Attr, c.Short);
        longData.Filter()->SetAttrValue(c.Attr, c.Long);
        const QStringList shortRows = Rows(shortData);
        // Two empty results would be equal too, so the short list must first prove that it selects
        // something.
        EXPECT_FALSE(shortRows.isEmpty()) << c.Name;
        EXPECT_EQ(Rows(longData), shortRows) << c.Name;
        // Equal rows mean little if both lists went the same way. Different conditions show that
        // two forms of the SQL were really compared.
        EXPECT_NE(shortData.Wheres.first(), longData.Wheres.first()) << c.Name;
    }

    // The ids go into the SQL as numbers, and "1 = 0" when nothing is selected.
    TTestIncomeExpenseData some;
    some.Filter()->SetAttrValue("Accounts", IdsToText({A, B}));
    Rows(some);
    // QString::contains takes a QString literally, so the "-*" here is matched as those two
    // characters and not as a pattern.
    EXPECT_TRUE(some.Wheres.first().contains(QStringLiteral("Income-*Account IN (%1,%2)").arg(A).arg(B)))
        << qPrintable(some.Wheres.first());
    TTestIncomeExpenseData none;
    // An empty group list with the unclassified option off leaves no commodity to select. The
    // condition then has to be false for every record, where simply dropping it would select
    // everything.
    none.Filter()->SetAttrValue("CommGroups", QString());
    none.Filter()->SetAttrValue("ShowUnclassifiedComms", false);
    EXPECT_TRUE(Rows(none).isEmpty());
    EXPECT_TRUE(none.Wheres.first().contains("1 = 0")) << qPrintable(none.Wheres.first());
}

// A line with a sum and no article is an unclassified expense: every report of the family counts it in
// its totals, whether the chosen groups go into the SQL (up to five) or are only filtered in memory.
TEST_F(IncomeExpenseData, LinesWithoutAnArticleCountInEveryReportsTotals)
{
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
    // Article 0 saves a line without a commodity. The document of March 2 mixes one such line of
    // 136.80 and one of 0.99 with an ordinary line of 100, so the two kinds are counted side by
    // side.
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {0, 136.80}, {0, 0.99}});
    SaveLines<TExpense>(A, Day(2026, 3, 5), {{Loaf, 20}, {0, 10000}});
    // The documents: incomes 1 000,00; expenses 100 + 136,80 + 0,99 + 20 + 10 000 = 10 257,79.
    struct TCase
    {
        const char *Name;
        std::function<std::unique_ptr<TIncomeExpenseReportData>()> Make;
    };
    // The reports group the same lines in different ways, so their row counts differ while the
    // sums over the rows must be the same. Comparing only those sums lets one expectation serve
    // all the cases.
    const TCase cases[] = {
        {"rows", [] { return std::make_unique<TTestIncomeExpenseData>(); }},
        {"detailed", [] { return std::make_unique<TIncomeExpenseDetailedReportData>(); }},
        {"dynamics", [] { return std::make_unique<TIncomeExpenseDynamicsReportData>(); }},
        {"by article", [] { return std::make_unique<TIncomeExpenseByCommReportData>(); }},
        {"by article group",
         [] {
             auto d = std::make_unique<TIncomeExpenseByCommReportData>();
             d->Filter()->SetAttrValue("Groupping", qint32(ierrgGroup));
             return d;
         }},
        {"by organization", [] { return std::make_unique<TIncomeExpenseByOrganizationReportData>(); }},
        {"by account", [] { return std::make_unique<TIncomeExpenseByAccountReportData>(); }},
        {"by user", [] { return std::make_unique<TIncomeExpenseByUserVLReportData>(); }},
    };
    // Prepares and executes a report, then adds up its Income and Expense columns. Rounding to two
    // digits after each addition keeps binary remainders of sums like 136.80 + 0.99 from building
    // up.
    const auto totals = [](TIncomeExpenseReportData &data) {
        data.Prepare();
        data.Execute();
        double income = 0, expense = 0;
        for (int i = 0; i < data.RowCount(); ++i) {
            income = RoundToDigits(income + data.GetRow(i)->GetValue(data.FieldIndex("Income")).AsDouble(), -2);
            expense = RoundToDigits(expense + data.GetRow(i)->GetValue(data.FieldIndex("Expense")).AsDouble(), -2);
        }
        return QStringLiteral("%1 %2").arg(income, 0, 'f', 2).arg(expense, 0, 'f', 2);
    };
    // The order of the two passes matters. The first runs with the three leaf groups of the
    // fixture, the second adds three more, which stay in the database and take the default choice
    // of all groups past five.
    for (const char *groups : {"three leaf groups, in the SQL", "six leaf groups, in memory"}) {
        if (QLatin1String(groups).startsWith(QLatin1String("six")))
            for (const char *name : {"Г5", "Г6", "Г7"})
                NewGroup(name);
        for (const TCase &c : cases) {
            const auto data = c.Make();
            EXPECT_EQ(totals(*data), QStringLiteral("1000.00 10257.79")) << c.Name << ", " << groups;
        }
    }
    // Without the unclassified articles a line without one is left out with them.
    TTestIncomeExpenseData classified;
    classified.Filter()->SetAttrValue("ShowUnclassifiedComms", false);
    // Only the lines with an article remain: 100 + 20 = 120.00 of expenses. The 136.80, 0.99 and
    // 10 000 drop out, and the income keeps its article. The six groups of the second pass still
    // exist here, so this takes the path for long group lists.
    EXPECT_EQ(totals(classified), QStringLiteral("1000.00 120.00"));
}

// The id lists are kept as text and end up in the SQL, so text that isn't a list of numbers has to
// stop the report. One account and one income are saved so that a query that did run would have
// something to return.
TEST_F(IncomeExpenseData, ListTextThatIsNoIdListRaisesBeforeAnySQL)
{
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
    for (const char *attr : {"Accounts", "Comms", "Organizations", "UsersVL", "CommGroups"}) {
        TTestIncomeExpenseData data;
        // Put into an IN list unchanged, this text would close the bracket and add a condition
        // that is true for every record.
        data.Filter()->SetAttrValue(attr, QStringLiteral("1) OR (1=1"));
        // Prepare stands outside the expectation: an exception here would fail the test. The list
        // is to be refused by Execute, and the data must not count as executed afterwards.
        data.Prepare();
        EXPECT_THROW(data.Execute(), Exception) << attr;
        EXPECT_FALSE(data.Executed()) << attr;
    }
}

// Three settings decide which commodities are read: the chosen groups, the unclassified option and
// the list of single commodities. The cases show that a listed commodity is added to those of the
// groups and doesn't narrow them.
TEST_F(IncomeExpenseData, UnclassifiedCommodityOnlyWithTheOptionOrListedAndLeafGroupsSelectSubtrees)
{
    SaveEveryKind();
    struct TCase
    {
        const char *Name;
        QString CommGroups;
        bool Unclassified;
        QString Comms;
        QStringList Expected;
    };
    // Food holds the leaves Meat and Bread, so choosing it gives beef and loaf. With no group and
    // the option on, the expression keeps twelve of the default rows and drops salary, beef and
    // loaf: fees, loans and interest go with the unclassified ones. In the last case Misc appears
    // next to the salary of Job although the option is off.
    const QList<TCase> cases = {
        {"a top group selects its leaves", IdToStr(Food), false, QString(), {"0 100.00 A beef", "0 2.00 U loaf"}},
        {"a leaf", IdToStr(Meat), false, QString(), {"0 100.00 A beef"}},
        {"unclassified only", QString(), true, QString(),
         UVLIncomeExpenseDefaultRows.filter(QRegularExpression("misc|fee|loan|percent"))},
        {"a listed commodity without the option", IdToStr(Job), false, IdToStr(Misc),
         {"1 1000.00 A salary", "0 30.00 A misc"}},
    };
    for (const TCase &c : cases) {
        TTestIncomeExpenseData data;
        data.Filter()->SetAttrValue("CommGroups", c.CommGroups);
        data.Filter()->SetAttrValue("ShowUnclassifiedComms", c.Unclassified);
        data.Filter()->SetAttrValue("Comms", c.Comms);
        EXPECT_EQ(Rows(data), SortedRows(c.Expected)) << c.Name;
    }
    // Inner groups are never leaves; the classifier keeps commodities in leaves.
    TIncomeExpenseReportFilter f;
    QString leaves;
    f.GetLeafCommGroups(leaves);
    // The text is split into whole ids before the search, since one id may occur as a part of
    // another in the joined text.
    const QStringList leafIds = leaves.split(';');
    for (TId leaf : {Meat, Bread, Job})
        EXPECT_TRUE(leafIds.contains(IdToStr(leaf))) << leaf;
    EXPECT_FALSE(leafIds.contains(IdToStr(Food)));
    // Food has subgroups, so saving a commodity directly under it must raise. If it could be
    // saved, a selection made from leaf groups would miss that commodity.
    TCommodity c;
    c.SetAttrValue("Name", "В группе с подгруппами");
    c.SetAttrValue("Parent", Food);
    EXPECT_THROW(c.Save(), Exception);
}

// The dollar lines fall on three days with three rates and are saved out of date order. Expected
// figures: 2 x 90 = 180 on March 1, 1.5 x 92 = 138 on March 2 and 10 x 95 = 950 on March 3. The
// rouble lines keep their 100 and 40.
TEST_F(IncomeExpenseData, ConversionUsesEachDaysRateAndNullCountsAsZero)
{
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveRate(Usd, Rub, 92, Day(2026, 3, 2));
    SaveRate(Usd, Rub, 95, Day(2026, 3, 3));
    SaveLines<TExpense>(U, Day(2026, 3, 1), {{Loaf, 2}});
    SaveLines<TIncome>(U, Day(2026, 3, 3), {{Salary, 10}});
    SaveLines<TExpense>(U, Day(2026, 3, 2), {{Beef, 1.5}});
    SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 100}});
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Misc, 40}});
    TTestIncomeExpenseData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Prepare();
    data.Execute();
    QStringList rows;
    for (int i = 0; i < data.RowCount(); ++i) {
        const TAttrList *r = data.GetRow(i);
        // After the conversion each row must carry the target money type and its sign as well as
        // the new figure. The balance repeats the total with the sign of the side, so the loaf
        // gives 180.00 and -180.00.
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(r->GetValue(data.FieldIndex("Total")).AsDouble(), 0, 'f', 2)
                    .arg(r->GetValue(data.FieldIndex("Balance")).AsDouble(), 0, 'f', 2)
                    .arg(r->GetValue(data.FieldIndex("MoneyType")).AsInt64() == Rub ? "rub" : "other")
                    .arg(r->GetValue(data.FieldIndex("MoneyType.Sign")).AsString(),
                         Names.value(r->GetValue(data.FieldIndex("Comm")).AsInt64()));
    }
    // The sign is read from the database, so the expected rows don't depend on how the rouble is
    // written there.
    const QString sign = Cell("SELECT Sign FROM MoneyType WHERE Id = ?", {Rub}).AsString();
    EXPECT_EQ(SortedRows(rows), SortedRows({QStringLiteral("180.00 -180.00 rub %1 loaf").arg(sign),
                                    QStringLiteral("950.00 950.00 rub %1 salary").arg(sign),
                                    QStringLiteral("138.00 -138.00 rub %1 beef").arg(sign),
                                    QStringLiteral("100.00 100.00 rub %1 salary").arg(sign),
                                    QStringLiteral("40.00 -40.00 rub %1 misc").arg(sign)}));
}

// A day without a rate of its own takes the last earlier one. The dollar has none on March 2, so 4
// x 90 = 360; the euro has none on March 3, so 3 x 110 = 330. The mixed order would show a rate
// carried over from the previous row or from another pair of money types.
TEST_F(IncomeExpenseData, ConverterGivesEveryRowItsDaysRateWhateverTheOrderOfDaysAndPairs)
{
    const TId eur = NewNamed<TMoneyType>("Евро (проба)");
    const TId e = NewAccount("Евровый (проба)", eur);
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveRate(Usd, Rub, 95, Day(2026, 3, 3));
    SaveRate(eur, Rub, 100, Day(2026, 3, 1));
    SaveRate(eur, Rub, 110, Day(2026, 3, 2));
    // Days and money types mixed, several rows of one pair on one day.
    const struct
    {
        TId Account;
        int Day;
        double Amount;
        const char *Roubles;
    } cases[] = {
        {U, 3, 10, "950.00"}, {e, 2, 1, "110.00"}, {U, 1, 2, "180.00"},   {A, 3, 7, "7.00"},   {e, 3, 3, "330.00"},
        {U, 3, 1.5, "142.50"}, {e, 1, 2, "200.00"}, {U, 2, 4, "360.00"}, {A, 1, 5, "5.00"},
    };
    QStringList expected;
    for (const auto &c : cases) {
        SaveLines<TIncome>(c.Account, Day(2026, 3, c.Day), {{Salary, c.Amount}});
        expected << QLatin1String(c.Roubles);
    }
    TTestIncomeExpenseData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Prepare();
    data.Execute();
    QStringList totals;
    for (int i = 0; i < data.RowCount(); ++i)
        totals << QString::number(data.GetRow(i)->GetValue(data.FieldIndex("Total")).AsDouble(), 'f', 2);
    EXPECT_EQ(SortedRows(totals), SortedRows(expected));
}

// Calls the converter directly on rows that are already read. The filter has no money type here,
// so the rows arrive in their own money and the only conversion is the one made below.
TEST_F(IncomeExpenseData, ConverterTurnsNullIntoZeroAndKeepsTargetRowsAtRateOne)
{
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveLines<TIncome>(U, Day(2026, 3, 1), {{Salary, 10}});
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 7}});
    TTestIncomeExpenseData data;
    data.Prepare();
    data.Execute();
    // The test stops here if the count is wrong, because the checks at the end read two totals by
    // position.
    ASSERT_EQ(data.RowCount(), 2);
    const int total = data.FieldIndex("Total"), qty = data.FieldIndex("Qty");
    // Qty is emptied only to have a second number column that is null. The converter gets it by
    // name along with Total and must leave a zero in it, not a null.
    for (int i = 0; i < data.RowCount(); ++i)
        data.GetRow(i)->SetValue(qty, TVariant::Null());
    ConvertValuesToMoneyType(&data, "MoneyType", "MoneyType.Sign", Usd, {"Total", "Qty"}, "TransferDate");
    QList<double> totals;
    for (int i = 0; i < data.RowCount(); ++i) {
        const TAttrList *r = data.GetRow(i);
        EXPECT_EQ(r->GetValue(data.FieldIndex("MoneyType")).AsInt64(), Usd);
        EXPECT_FALSE(r->IsNull(qty));
        EXPECT_EQ(r->GetValue(qty).AsDouble(), 0);
        totals << r->GetValue(total).AsDouble();
    }
    std::sort(totals.begin(), totals.end());
    // After sorting, the rouble row comes first: 7 / 90 is about 0.0778. The narrow tolerance also
    // shows that the converter itself doesn't round to hundredths, as 0.08 would fail. The dollar
    // row is already in the target money and stays exactly 10.
    EXPECT_NEAR(totals.at(0), 7 / 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(totals.at(1), 10);
}

// Lines that share their day, commodity and money type, two money types on one
// day, a long account list and a detailed report: the figures of the summed
// reading and of the line by line one, both against sums worked out by hand.
TEST_F(IncomeExpenseData, SummedLinesGiveTheFiguresOfLineByLineReading)
{
    SaveRate(Usd, Rub, 33.333, Day(2026, 3, 1));
    SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 1000}});
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 10.10}, {Beef, 20.20}, {Loaf, 5}});
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 1.01}});
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Beef, 100}});
    // In roubles each dollar line is 33.33 on its own: summed first they were 66.67.
    SaveLines<TExpense>(U, Day(2026, 3, 2), {{Beef, 1}, {Beef, 1}});
    // The padding makes the list long without adding an account. Only the rouble account is read,
    // so beef comes to 131.31 and the dollar lines are missing.
    const QString longAccounts = QStringLiteral("%1;900000001;900000002;900000003").arg(A);
    const struct
    {
        const char *Name;
        std::function<std::unique_ptr<TIncomeExpenseReportData>()> Make;
        TId MoneyType;
        QString Accounts;
        // Tells whether the report may read sums at all. The detailed report shows each line as a
        // row, so it reads line by line even when sums are allowed.
        bool Summed;
        QStringList Expected; // "commodity (or month) money type income expense" of each row
    } cases[] = {
        {"by commodity", [] { return std::make_unique<TIncomeExpenseByCommReportData>(); }, Rub, {}, true,
         {"beef rub 0.00 197.97", "loaf rub 0.00 5.00", "salary rub 1000.00 0.00"}},
        {"own money types", [] { return std::make_unique<TIncomeExpenseByCommReportData>(); }, 0, {}, true,
         {"beef rub 0.00 131.31", "beef usd 0.00 2.00", "loaf rub 0.00 5.00", "salary rub 1000.00 0.00"}},
        {"long account list", [] { return std::make_unique<TIncomeExpenseByCommReportData>(); }, Rub, longAccounts,
         true, {"beef rub 0.00 131.31", "loaf rub 0.00 5.00", "salary rub 1000.00 0.00"}},
        {"by month", [] { return std::make_unique<TIncomeExpenseDynamicsReportData>(); }, Rub, {}, true,
         {"2026-03-01 rub 1000.00 202.97"}},
        {"detailed", [] { return std::make_unique<TIncomeExpenseDetailedReportData>(); }, Rub, {}, false,
         {"beef rub 0.00 1.01", "beef rub 0.00 10.10", "beef rub 0.00 100.00", "beef rub 0.00 20.20",
          "beef rub 0.00 33.33", "beef rub 0.00 33.33", "loaf rub 0.00 5.00", "salary rub 1000.00 0.00"}},
    };
    // The row texts below look up both commodities and money types in Names, so the two money
    // types need an entry before the first case runs.
    Names.insert(Rub, "rub");
    Names.insert(Usd, "usd");
    for (const auto &c : cases)
        for (const bool allow : {true, false}) {
            const std::unique_ptr<TIncomeExpenseReportData> data = c.Make();
            data->AllowLineSums = allow;
            data->Filter()->SetAttrValue("MoneyType", c.MoneyType);
            data->Filter()->SetAttrValue("Accounts", c.Accounts);
            if (auto *dynamics = dynamic_cast<TIncomeExpenseDynamicsReportData *>(data.get()))
                dynamics->Filter()->SetAttrValue("Groupping", qint32(iedrgMonth));
            data->Prepare();
            data->Execute();
            QStringList rows;
            for (int i = 0; i < data->RowCount(); ++i) {
                const TAttrList *r = data->GetRow(i);
                const auto value = [&](const char *column) { return r->GetValue(data->FieldIndex(column)); };
                // A row of the monthly report has no commodity, so its date serves as the label.
                // That date is the first of the month, 2026-03-01, though the documents are of
                // March 2 and 3.
                const bool byMonth = dynamic_cast<TIncomeExpenseDynamicsReportData *>(data.get()) != nullptr;
                rows << QStringLiteral("%1 %2 %3 %4")
                            .arg(byMonth ? DateTimeToQDate(value("TransferDate").AsDateTime()).toString(Qt::ISODate)
                                         : Names.value(value("Comm").AsInt64(), "?"),
                                 Names.value(value("MoneyType").AsInt64()))
                            .arg(value("Income").AsDouble(), 0, 'f', 2)
                            .arg(value("Expense").AsDouble(), 0, 'f', 2);
            }
            // Confirms which way the lines were read. Without this check both runs could take the
            // same path and still give matching figures.
            EXPECT_EQ(data->ReadLineSums(), c.Summed && allow) << c.Name;
            // Expected is not sorted here, so its rows must be written in text order and not by
            // amount: 10.10 comes before 100.00, and 100.00 before 20.20.
            EXPECT_EQ(SortedRows(rows), c.Expected) << c.Name << (allow ? " summed" : " line by line");
        }
}

// The household of SaveHalfKopeckHousehold in roubles, worked out by hand: every line converted
// and rounded to the kopeck on its own (36,70 € are 3 730,56 р., 13,30 € are 1 351,95 р.), so a
// balance is its incomes less its expenses whatever the order in which the rows add up.
//   January:  50 000 + 200 € x 100 + 100 $ x 80 = 78 000,00 in;
//   February: 10 000,00 in; 3 730,56 + 20 $ x 90 + 90 = 5 620,56 out; 4 379,44 left;
//   March:    2 000,00 in; 1 351,95 out; 648,05 left;
//   the year: 90 000,00 in, 6 972,51 out, 83 027,49 left; per account: Валютный 8 000 - 1 800,
//   Евровый 20 000 - 5 082,51, Карта 0 - 90, Кошелек 62 000 - 0.
TEST_F(IncomeExpenseData, ConvertedLinesAreRoundedToTheKopeckSoEveryBalanceIsIncomeLessExpense)
{
    SaveHalfKopeckHousehold();
    // Returns a maker for the given grouping. The inner function copies the value, because it is
    // called long after this one has returned. The result is turned into a pointer to the base
    // type so that the cases can hold different reports in one kind of function.
    const auto dynamics = [](qint32 groupping) {
        return [groupping] {
            auto data = std::make_unique<TIncomeExpenseDynamicsReportData>();
            data->Filter()->SetAttrValue("Groupping", groupping);
            return std::unique_ptr<TIncomeExpenseReportData>(std::move(data));
        };
    };
    const struct
    {
        const char *Name;
        std::function<std::unique_ptr<TIncomeExpenseReportData>()> Make;
        // Null when the report has no column to show as a label. The row then starts with a dash.
        const char *Label;
        QStringList Expected; // "label income expense balance" of each row, in order
    } cases[] = {
        {"dynamics by month", dynamics(iedrgMonth), "TransferDateDisplay",
         {"Январь 26 78000.00 0.00 78000.00", "Февраль 26 10000.00 5620.56 4379.44",
          "Март 26 2000.00 1351.95 648.05"}},
        {"dynamics by year", dynamics(iedrgYear), "TransferDateDisplay", {"2026 90000.00 6972.51 83027.49"}},
        {"by account", [] { return std::make_unique<TIncomeExpenseByAccountReportData>(); }, "Account.Name",
         {"Валютный 8000.00 1800.00 6200.00", "Евровый 20000.00 5082.51 14917.49", "Карта 0.00 90.00 -90.00",
          "Кошелек 62000.00 0.00 62000.00"}},
        {"by user", [] { return std::make_unique<TIncomeExpenseByUserVLReportData>(); }, nullptr,
         {"- 90000.00 6972.51 83027.49"}},
    };
    for (const auto &c : cases)
        for (const bool allow : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (allow ? ", summed" : ", line by line"));
            const std::unique_ptr<TIncomeExpenseReportData> data = c.Make();
            data->AllowLineSums = allow;
            data->Filter()->SetAttrValue("MoneyType", Rub);
            data->Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
            data->Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 1, 1));
            data->Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
            data->Prepare();
            data->Execute();
            QStringList rows;
            for (int i = 0; i < data->RowCount(); ++i) {
                const TAttrList *r = data->GetRow(i);
                const auto money = [&](const char *column) {
                    return QString::number(r->GetValue(data->FieldIndex(column)).AsDouble(), 'f', 2);
                };
                rows << QStringLiteral("%1 %2 %3 %4")
                            .arg(c.Label ? r->GetValue(data->FieldIndex(c.Label)).AsString() : QStringLiteral("-"),
                                 money("Income"), money("Expense"), money("Balance"));
            }
            // The rows are compared unsorted, so their order is checked too: months by time, which
            // is not the alphabetical order of their names, and accounts by name.
            EXPECT_EQ(rows, c.Expected);
        }
}

// A period over a year's end and a quarter's, begun and ended within months, in a report by
// month: each quarter's documents are read apart, and every line on the first or last day of a
// quarter or of the period counts once. The amounts are powers of two, so a line lost or read
// twice shows. December 25: 2 + 4 out; January 26: 8 out; February 26: 16 out; March 26: 1 000
// in, 32 out; April 26: 2 000 in, 64 + 128 out; the lines of December 14 (1) and April 11 (256)
// lie outside.
TEST_F(IncomeExpenseData, APeriodOfSeveralQuartersCountsEveryLineOnceByMonth)
{
    // The dates lie on the edges: the day before the period and its first day, the last and first
    // days at both turns of a quarter, the last day of the period and the day after it.
    const struct
    {
        int Year, Month, Day;
        double Amount;
    } lines[] = {{2025, 12, 14, 1}, {2025, 12, 15, 2}, {2025, 12, 31, 4}, {2026, 1, 1, 8},    {2026, 2, 14, 16},
                 {2026, 3, 31, 32},  {2026, 4, 1, 64},  {2026, 4, 10, 128}, {2026, 4, 11, 256}};
    for (const auto &l : lines)
        SaveLines<TExpense>(A, Day(l.Year, l.Month, l.Day), {{Beef, l.Amount}});
    // The incomes stand on the two sides of the turn from March to April, so the split by quarters
    // is checked for incomes as well as for expenses.
    SaveLines<TIncome>(A, Day(2026, 3, 31), {{Salary, 1000}});
    SaveLines<TIncome>(A, Day(2026, 4, 1), {{Salary, 2000}});
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "summed" : "line by line");
        TIncomeExpenseDynamicsReportData data;
        data.AllowLineSums = allow;
        data.Filter()->SetAttrValue("Groupping", qint32(iedrgMonth));
        data.Filter()->SetAttrValue("MoneyType", Rub);
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2025, 12, 15));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 4, 10));
        data.Prepare();
        data.Execute();
        EXPECT_EQ(data.ReadLineSums(), allow);
        QStringList rows;
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            const auto money = [&](const char *column) {
                return QString::number(r->GetValue(data.FieldIndex(column)).AsDouble(), 'f', 2);
            };
            rows << QStringLiteral("%1 %2 %3")
                        .arg(r->GetValue(data.FieldIndex("TransferDateDisplay")).AsString(), money("Income"),
                             money("Expense"));
        }
        // April is 64 + 128 = 192.00. If the line of April 1 were read by two quarters, the month
        // would show 256.00, and if it were lost, 128.00. The months must come in time order, with
        // December 25 ahead of January 26.
        EXPECT_EQ(rows, QStringList({"Декабрь 25 0.00 6.00", "Январь 26 0.00 8.00", "Февраль 26 0.00 16.00",
                                     "Март 26 1000.00 32.00", "Апрель 26 2000.00 192.00"}));
    }
}

// A month's report by month reads that month's documents and lines, however many the household
// holds in other months: the engine reaches them through the documents' date index, over its own
// money types as in roubles. 3,000 expenses of three lines each in 2020 lie outside; read line by
// line they would cost some 12,000 reads more.
TEST_F(IncomeExpenseData, AMonthsReportReadsItsOwnLinesHoweverManyLieOutside)
{
    // A household's groups, more than a short list's five, as the report's filter takes them.
    for (const char *name : {"Дом (проба)", "Транспорт (проба)", "Здоровье (проба)"})
        NewGroup(name);
    SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 1000}});
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 10}, {Loaf, 5}});
    SaveLines<TExpense>(U, Day(2026, 3, 3), {{Beef, 1}});
    SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
    // Returns the number of records the engine reads for one run of the March report. The report
    // is executed twice and only the second run is counted, as the difference between two readings
    // of the engine's counters.
    const auto reads = [&](const std::function<std::unique_ptr<TIncomeExpenseReportData>()> &make, TId moneyType) {
        const std::unique_ptr<TIncomeExpenseReportData> data = make();
        data->Filter()->SetAttrValue("MoneyType", moneyType);
        data->Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data->Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        data->Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
        data->Prepare();
        data->Execute(); // prepares the statements and reads the pages once
        const TEngineWorkCounts before = EngineWorkCounts(*Storage);
        data->Execute();
        // The limit on reads is meant for the summed reading, so the test makes sure that it was
        // used. The one month gives a rouble row and a dollar row in own money types, and a single
        // row in roubles.
        EXPECT_TRUE(data->ReadLineSums());
        EXPECT_EQ(data->RowCount(), moneyType == 0 ? 2 : 1);
        return (EngineWorkCounts(*Storage) - before).RecordReads;
    };
    const auto byMonth = [] {
        auto data = std::make_unique<TIncomeExpenseDynamicsReportData>();
        data->Filter()->SetAttrValue("Groupping", qint32(iedrgMonth));
        return std::unique_ptr<TIncomeExpenseReportData>(std::move(data));
    };
    const struct
    {
        const char *Name;
        TId MoneyType;
    } cases[] = {{"own money types", 0}, {"in roubles", Rub}};
    // These counts have to be taken before the bulk insert below, since they are the measure for
    // the runs that follow it.
    std::vector<qint64> alone;
    for (const auto &c : cases)
        alone.push_back(reads(byMonth, c.MoneyType));

    // A source of consecutive numbers from 1: a system table joined with itself supplies enough
    // rows, and ROWS cuts them to the count wanted.
    const QString numbers =
        QStringLiteral("(SELECT ROW_NUMBER() OVER () N FROM RDB$TYPES T1 CROSS JOIN RDB$TYPES T2 ROWS %1)");
    // Inserting by SQL avoids saving 3,000 documents one at a time. N / 20 is a whole division, so
    // the dates run from January 1, 2020 over 150 days, about twenty documents a day and well
    // outside the month. The count is put into the numbers query first, so no place mark of its
    // own is left when it is inserted here.
    Exec(QStringLiteral("INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, "
                        "Disc, DiscInPrice) SELECT 820000000 + N, %1, %2, 30, 30, DATE '2020-01-01' + N / 20, 1, 0, 0 "
                        "FROM %3 R")
             .arg(A)
             .arg(Rub)
             .arg(numbers.arg(3000)));
    // Each document gets three lines of 10, which make up its total of 30. Three ids are set aside
    // for each document, so they never meet: document 1 has 830000003 to 830000005 and document 2
    // starts at 830000006.
    Exec(QStringLiteral("INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TransferDate, Disc, Idx) "
                        "SELECT 830000000 + (E.Id - 820000000) * 3 + K.K, E.Id, %1, 10, 1, 10, E.TransferDate, 0, "
                        "K.K + 1 FROM Expense E CROSS JOIN (SELECT 0 K FROM RDB$DATABASE UNION ALL SELECT 1 FROM "
                        "RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) K WHERE E.Id > 820000000")
             .arg(Beef));
    // 3,000 x 3 new lines and the three expense lines of March. The test stops on another count,
    // because a bulk insert that failed would let the comparison pass without proving anything.
    ASSERT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM ExpenseItem")).value(0).AsInt64(), 9003);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const qint64 among = reads(byMonth, cases[i].MoneyType);
        // A quarter more and 50 records are allowed for, so a count of 200 alone may grow to 300.
        // Reading the lines of the other months would exceed that by thousands.
        EXPECT_LE(among, alone[i] + alone[i] / 4 + 50)
            << cases[i].Name << ": records read by the report of a month: " << alone[i] << " alone, " << among
            << " among 9,000 lines of other months";
    }
}

TEST_F(IncomeExpenseData, FilterStreamsUnderItsClassCodeWithoutSides)
{
    // The code and the class must lead to each other both ways, as a stored object is found again
    // by its code.
    EXPECT_EQ(ClassCodeOf(TIncomeExpenseReportFilter::StaticClass()), 56749);
    EXPECT_EQ(GetCoatedObjectRegistry().FindClass(56749), TIncomeExpenseReportFilter::StaticClass());
    TIncomeExpenseReportFilter f;
    QStringList names;
    for (int i = 0; i < f.AttrCount(); ++i)
        names << f.GetAttrsInfo()->AttrInfo(i)->Name;
    // The list is compared as a whole, so a new, renamed or reordered attribute shows here. Sides
    // isn't in it: it is a plain member, which other tests set directly.
    EXPECT_EQ(names.join(','), "Accounts,CommGroups,Comms,IncludeCreditInterest,IncludeCreditPrincipal,"
                               "IncludeExchangeFee,IncludeExchanges,IncludeExpenses,IncludeIncome,"
                               "IncludeTransferFee,IncludeTransfers,MoneyType,Organizations,"
                               "ShowUnclassifiedComms,UsersVL");
    EXPECT_TRUE(f.IsAttrNull("MoneyType"));
    int changes = 0;
    // Counts the notifications that carry code -1. A local class can't use the variables of the
    // function around it, hence the pointer to the counter.
    struct TCounter : IConsumer
    {
        int *Count;
        void ObjectChanged(TEventNotifier *, int code, int, const TVariantDynArray &) override
        {
            if (code == -1)
                ++*Count;
        }
    } counter;
    counter.Count = &changes;
    f.AddConsumer(&counter);
    // The change is made in the nested date range, while the consumer is attached to the filter,
    // so the filter has to pass it on. More than one notification is accepted.
    f.DateRange->SetAttrValue("DateRangeType", qint32(drtMonth));
    // The counter is declared after the filter and is destroyed before it, so it has to be
    // detached first.
    f.RemoveConsumer(&counter);
    EXPECT_GE(changes, 1);
    // The classes to watch follow the flags. Switching off income and credit interest takes away
    // one of the six. Two more go only when credit principal is off as well, so the credit classes
    // stay while one of their flags is on.
    EXPECT_EQ(f.GetSourceClasses().size(), 6);
    f.SetAttrValue("IncludeIncome", false);
    f.SetAttrValue("IncludeCreditInterest", false);
    EXPECT_EQ(f.GetSourceClasses().size(), 5);
    f.SetAttrValue("IncludeCreditPrincipal", false);
    EXPECT_EQ(f.GetSourceClasses().size(), 3);
    // The function without a filter gives the full list, whatever was switched off above.
    EXPECT_EQ(GetIncomeExpenseSourceClasses().size(), 6);
}

// A new filter holds the choice of every group as one fixed value and not as a list of ids.
// Copying and storing must keep that value, and reading it must not mark the filter as modified.
TEST_F(IncomeExpenseData, EveryGroupOfANewFilterSurvivesACopyAndTheStoredForm)
{
    SaveEveryKind();
    TIncomeExpenseReportFilter fresh;
    EXPECT_EQ(fresh.GetAttrValue("CommGroups").AsString(), QStringLiteral("-12345"));
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_TRUE(ObjectToXmlText(&fresh).contains(QStringLiteral("<CommGroups>-12345</CommGroups>")));
    // A report data whose filter is a copy reads the grouped commodities too.
    TTestIncomeExpenseData data;
    data.Filter()->Assign(fresh);
    EXPECT_EQ(data.Filter()->CommGroups, QStringLiteral("-12345"));
    // If the copy lost the choice of groups, salary, beef and loaf would be missing, since the
    // other default rows come with the unclassified option.
    QStringList rows = Rows(data);
    rows.sort();
    // The shared list is constant and sort works in place, so a copy is sorted.
    QStringList expected = UVLIncomeExpenseDefaultRows;
    expected.sort();
    EXPECT_EQ(rows, expected);
}

} // namespace
