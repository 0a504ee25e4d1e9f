/*
 * Checks the rows a budget grid shows for one side: their cells, their order and expansion, and
 * the commodities handed to reports. The fixture builds the row collection over a test budget and
 * gives it one stub in both calculator roles, so a test picks the figures by line name and the
 * rows do the rest. Rows are found by name, and only those under expanded parents are there to be
 * found. Changes to the budget are made through line sources or nodes, after which a refresh from
 * the root row brings the list up to date.
 */
#include "BudgetSourceTestEnv.h"
#include "QtPrinters.h"
#include "UKSysUtils.h"
#include "UVLBudgetLine.h"

#include <gtest/gtest.h>

namespace {

// Values by line name, as the calculators would answer them.
class UVLBudgetLineTestCalc : public IBudgetConstraintCalculator, public IBudgetFactCalculator
{
public:
    void SetRoot(const IBudgetLineSourcePtr &) override {}
    // QHash::value gives 0 for a name that is not set, so a test fills in just the lines it cares
    // about.
    double GetPlannedValue(const IBudgetLineSourcePtr &l) override { return Planned.value(l->GetName()); }
    double GetPartValue(const IBudgetLineSourcePtr &, double) override { return 0; }
    double SumPlannedValues(const TBudgetLineSourceArray &) override { return 0; }
    double GetCalendarSum(const IBudgetLineSourcePtr &l) override { return Calendar.value(l->GetName()); }
    double GetCalendarTodaySum(const IBudgetLineSourcePtr &l) override { return Today.value(l->GetName()); }
    bool UsesCalendar(const IBudgetLineSourcePtr &) override { return false; }
    double GetUnplannedSum() override { return 0; }
    double GetFactValue(const IBudgetLineSourcePtr &l) override { return Fact.value(l->GetName()); }
    void GetUnplannedComms(TIdArray &ids) override { ids = Unplanned; }

    QHash<QString, double> Planned, Calendar, Today, Fact;
    TIdArray Unplanned;
};

class BudgetLines : public BudgetSourceData
{
protected:
    void SetUp() override
    {
        BudgetSourceData::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check Make
        // would go on with a half-built environment.
        if (HasFatalFailure())
            return;
        Calc = std::make_shared<UVLBudgetLineTestCalc>();
        Make(false);
    }
    void TearDown() override
    {
        // The lines were given raw pointers to the budget and the reference collections, so they
        // go before the base class takes those down.
        Lines.reset();
        BudgetSourceData::TearDown();
    }
    void Make(bool isIncome)
    {
        // The old lines go first: assigning the new object alone would build it while the old one
        // still works on the same budget.
        Lines.reset();
        Lines = std::make_unique<TBudgetLines>(Budget.get(), Calc, Calc, isIncome, Comms.get(), Groups.get());
        Lines->Reset();
    }
    TBudgetLine *Line(const QString &name) const
    {
        for (int i = 0; i < Lines->Count(); ++i)
            if (Lines->GetLine(i)->GetName() == name)
                return Lines->GetLine(i);
        return nullptr;
    }
    void Expand(const QString &name, bool value = true)
    {
        TBudgetLine *l = Line(name);
        ASSERT_NE(l, nullptr) << name.toStdString();
        l->SetAttrValue("Expanded", value);
    }
    // The shown rows as "name/level", expanded ones marked "+".
    QString Rows() const
    {
        QStringList rows;
        for (int i = 0; i < Lines->Count(); ++i) {
            const TBudgetLine *l = Lines->GetLine(i);
            rows << l->GetName() + "/" + QString::number(l->GetLevel()) + (l->GetExpanded() ? "+" : "");
        }
        return rows.join(" ");
    }
    // The attribute as the grid sees it: "null" or its text.
    static QString Cell(const TBudgetLine *l, const char *attr)
    {
        const TVariant v = l->GetAttrValue(attr);
        return v.IsNull() ? QString("null") : v.AsString();
    }

    std::shared_ptr<UVLBudgetLineTestCalc> Calc;
    std::unique_ptr<TBudgetLines> Lines;
};

TEST_F(BudgetLines, ValuesAndTheirNullRulesOnBothSides)
{
    struct TCase
    {
        bool Income;
        TBudgetConstraintType Type;
        double Planned, Calendar, Fact;
        // Sum is Planned plus Calendar rounded to cents: 60.004 + 40.003 = 100.007 gives 100.01.
        // Diff is the sum less the fact for expenses and the reverse for income, so 100 against
        // 120 gives -20 or 20. Progress divides the fact by the rounded sum, as in 50 / 100.01,
        // and is 0 where the plan of a part is 0.
        const char *Sum, *Diff, *Progress, *PlannedCell, *CalendarCell, *Value;
    } cases[] = {
        // An expense over its plan is bad news, an income over its plan good news.
        {false, bctAmount, 100, 0, 120, "100", "-20", "1,2", "100", "null", "100,00"},
        {true, bctAmount, 100, 0, 120, "100", "20", "1,2", "100", "null", "100,00"},
        {false, bctSummary, 60.004, 40.003, 50, "100,01", "50,01", "0,499950004999500", "60,004", "40,003", "Сумма"},
        // Nothing planned: empty plan cells, a fact of its own.
        {false, bctNone, 0, 0, 0, "null", "null", "null", "null", "null", "null"},
        {false, bctSummary, 0, 25, 30, "25", "-5", "1,2", "null", "25", "Сумма"},
        // A part of nothing still shows its plan of 0.
        {true, bctPart, 0, 0, 10, "0", "10", "0", "0", "null", "12,5%"},
    };
    AddNode("Еда");
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Income << " " << c.Type << " " << c.Planned);
        Budget->Nodes->GetNode(0)->SetAttrValue("IsIncome", c.Income);
        Make(c.Income);
        Expand("Все");
        TBudgetLine *l = Line("Еда");
        ASSERT_NE(l, nullptr);
        MakeLineSource(Lines->PartData(), Budget->Nodes->GetNode(0))->SetConstraint(c.Type, c.Type == bctPart ? 12.5 : c.Planned);
        // The row was made before these figures are set, so the cells must ask the calculators
        // when they are read.
        Calc->Planned = {{"Еда", c.Planned}};
        Calc->Calendar = {{"Еда", c.Calendar}};
        Calc->Fact = {{"Еда", c.Fact}};
        EXPECT_EQ(Cell(l, "ConstraintSum"), c.Sum);
        EXPECT_EQ(Cell(l, "DiffVal"), c.Diff);
        EXPECT_EQ(Cell(l, "Progress").left(12), QString(c.Progress).left(12));
        EXPECT_EQ(Cell(l, "ConstraintPlanned"), c.PlannedCell);
        EXPECT_EQ(Cell(l, "ConstraintCalendar"), c.CalendarCell);
        EXPECT_EQ(Cell(l, "FactVal"), QString::number(c.Fact));
        EXPECT_EQ(Cell(l, "ConstraintValue"), c.Value);
        EXPECT_EQ(l->GetAttrValue("ConstraintType").AsInteger(), c.Type);
        MakeLineSource(Lines->PartData(), Budget->Nodes->GetNode(0))->SetConstraint(bctSummary, 0);
    }
    // A line out of its collection has nothing to show.
    TBudgetLine loose;
    // With no collection the line cannot reach the calculators, so a source alone gives null cells
    // and a fact of 0.
    loose.Source = RootOf();
    EXPECT_EQ(Cell(&loose, "FactVal"), "null");
    EXPECT_EQ(Cell(&loose, "ConstraintSum"), "null");
    EXPECT_EQ(loose.GetFactVal(), 0);
}

TEST_F(BudgetLines, PlanUpToTodayByTheShownPeriod)
{
    Budget->SetAttrValue("PeriodType", qint32(bptDay));
    Calc->Planned = {{"Все", 300}};
    Calc->Today = {{"Все", 7}};
    Calc->Fact = {{"Все", 14}};
    TBudgetLine *root = Lines->GetLine(0);
    struct TCase
    {
        int Days; // from today
        // For a period that has begun the sum is 300 + 7 = 307, the progress 14 / 307 and the
        // difference 307 - 14 = 293. For a later one only the 7 counts: 14 / 7 = 2 and 7 - 14 =
        // -7.
        const char *TodaySum, *ProgressToday, *DiffToday;
    } cases[] = {
        {-3, "307", "0,045602605863192", "293"}, // a past period: the whole plan
        {0, "307", "0,045602605863192", "293"},  // today's day: the whole plan too
        {5, "7", "2", "-7"},                     // not begun: the calendar up to today alone
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Days);
        Lines->SetDate(TDateTime(Date().Value + c.Days));
        EXPECT_EQ(Cell(root, "ConstraintTodaySum"), c.TodaySum);
        EXPECT_EQ(Cell(root, "ProgressToday").left(17), QString(c.ProgressToday).left(17));
        EXPECT_EQ(Cell(root, "DiffTodayVal"), c.DiffToday);
    }
    // Without a current period there is no plan up to today.
    Budget->SetAttrValue("PeriodType", qint32(bptCustom));
    // The date is today and the figures are still set, so it is the period type alone that empties
    // these cells.
    Lines->SetDate(Date());
    EXPECT_EQ(Cell(root, "ConstraintTodaySum"), "null");
    EXPECT_EQ(Cell(root, "ProgressToday"), "null");
    // A future period without calendar items has an empty plan up to today.
    Budget->SetAttrValue("PeriodType", qint32(bptDay));
    Calc->Planned.clear();
    Lines->SetDate(TDateTime(Date().Value + 5));
    Calc->Today.clear();
    EXPECT_EQ(Cell(root, "ConstraintTodaySum"), "null");
}

TEST_F(BudgetLines, ExpansionIsRestoredAndRefreshKeepsRows)
{
    TBudgetNode *food = AddNode("Питание");
    AddNode("Авто");
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Lines->PartData(), food))->AddChildComms({Food}, {});
    // Parents must be opened first, because a closed row's children are not in the list and Line
    // would return null.
    Expand("Все");
    Expand("Питание");
    Expand("Еда (проба)");
    Expand("Мясо (проба)");
    const QString open = "Все/0+ Авто/1 Питание/1+ Еда (проба)/2+ Мясо (проба)/3+ Говядина (проба)/4 "
                         "Хлеб (проба)/3";
    EXPECT_EQ(Rows(), open);
    EXPECT_TRUE(Line("Мясо (проба)")->GetBottomBranch());
    EXPECT_FALSE(Line("Хлеб (проба)")->GetBottomBranch());
    EXPECT_TRUE(Line("Хлеб (проба)")->GetIsExpandable());
    EXPECT_FALSE(Line("Авто")->GetIsExpandable());
    Expand("Питание", false);
    EXPECT_EQ(Rows(), "Все/0+ Авто/1 Питание/1");
    // Opening the group again brings back the open rows inside it, so their state outlives their
    // removal from the list.
    Expand("Питание");
    EXPECT_EQ(Rows(), open);

    // A refresh after changes moves the rows that stay and keeps their objects.
    TBudgetLine *meat = Line("Мясо (проба)"), *bread = Line("Хлеб (проба)");
    AddNode("Быт");
    // Node 1 is Авто, by order of adding. The new name moves it from the first place among the
    // groups to behind Быт.
    Budget->Nodes->GetNode(1)->SetAttrValue("Name", "Машина");
    Lines->GetLine(0)->Refresh(MakeLineSource(Lines->PartData(), nullptr));
    EXPECT_EQ(Rows(), "Все/0+ Быт/1 Машина/1 Питание/1+ Еда (проба)/2+ Мясо (проба)/3+ Говядина (проба)/4 "
                      "Хлеб (проба)/3");
    EXPECT_EQ(Line("Мясо (проба)"), meat);
    EXPECT_EQ(Line("Хлеб (проба)"), bread);
    // Beef placed under the car leaves the meat group; the car shows it once expanded.
    auto car = std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Lines->PartData(), Budget->Nodes->GetNode(1)));
    car->AddChildComms({}, {Beef});
    Lines->GetLine(0)->Refresh(MakeLineSource(Lines->PartData(), nullptr));
    // Мясо stays marked open though its last child has gone.
    EXPECT_EQ(Rows(), "Все/0+ Быт/1 Машина/1 Питание/1+ Еда (проба)/2+ Мясо (проба)/3+ Хлеб (проба)/3");
    EXPECT_EQ(Line("Мясо (проба)"), meat);
    Expand("Машина");
    EXPECT_EQ(Rows(), "Все/0+ Быт/1 Машина/1+ Говядина (проба)/2 Питание/1+ Еда (проба)/2+ Мясо (проба)/3+ "
                      "Хлеб (проба)/3");
    // A deleted group goes with its rows.
    MakeLineSource(Lines->PartData(), food)->Delete();
    // The rows below Питание leave the list here, so meat and bread must not be used from this
    // point on.
    Lines->GetLine(0)->Refresh(MakeLineSource(Lines->PartData(), nullptr));
    EXPECT_EQ(Rows(), "Все/0+ Быт/1 Машина/1+ Говядина (проба)/2");
    // Row indices, both ends included: Все is 0, Быт 1, Машина 2 and its one child 3.
    int first, last;
    Line("Машина")->GetChildRange(first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
}

TEST_F(BudgetLines, HiddenZeroLines)
{
    AddNode("Питание");
    AddNode("Авто");
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(RootOf())->AddChildComms({}, {Misc});
    Calc->Fact = {{"Авто", 5}};
    Calc->Calendar = {{"Питание", 1}};
    // Set before expanding, since the rows are chosen then. A fact of 5 keeps Авто and a calendar
    // sum of 1 keeps Питание, while Разное has neither a plan, a calendar sum nor a fact.
    Lines->HideZeroLines = true;
    Expand("Все");
    EXPECT_EQ(Rows(), "Все/0+ Авто/1 Питание/1");
    Lines->HideZeroLines = false;
    Lines->GetLine(0)->Refresh(MakeLineSource(Lines->PartData(), nullptr));
    EXPECT_EQ(Rows(), "Все/0+ Авто/1 Питание/1 Разное (проба)/1");
    TBudgetLine *misc = Line("Разное (проба)");
    EXPECT_EQ(Cell(misc, "ConstraintPlanned"), "null");
    EXPECT_EQ(Cell(misc, "FactVal"), "0");
    // The included box is the line's excluded flag turned round.
    misc->SetAttrValue("Included", false);
    // Read through a fresh source, the flag proves to be stored in the budget and not just in the
    // row.
    EXPECT_TRUE(MakeLineSource(Lines->PartData(), Part[0]->FindNodeItem(bnitComm, Misc))->GetExcluded());
    EXPECT_FALSE(misc->GetIncluded());
}

TEST_F(BudgetLines, ReportParamsOfTheCurrentLineAndOfTheUnplanned)
{
    TBudgetNode *food = AddNode("Питание");
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Lines->PartData(), food))->AddChildComms({Meat}, {Loaf});
    Expand("Все");
    TBudgetLine *current = Line("Питание");
    // The lambda captures current by reference, so the getter sees each later change of it.
    TBudgetGridParamsGetter grid(Lines.get(), [&] { return current; });
    TBudgetLineReportParams params;
    grid.GetParams(params);
    EXPECT_EQ(params.Budget, Budget.get());
    EXPECT_FALSE(params.IsIncome);
    // The whole subtree counts, expanded or not.
    EXPECT_EQ(params.CommIds, (QSet<TId>{Beef, Loaf}));
    current = nullptr;
    // params still holds the two ids from the call before; with no current line the getter must
    // empty the set.
    grid.GetParams(params);
    EXPECT_TRUE(params.CommIds.isEmpty());
    Calc->Unplanned = {Salary, Misc};
    TBudgetUnplannedParamsGetter unplanned(Lines.get());
    unplanned.GetParams(params);
    EXPECT_EQ(params.CommIds, (QSet<TId>{Salary, Misc}));
    EXPECT_EQ(params.ShownDate, Lines->Date());
}

} // namespace
