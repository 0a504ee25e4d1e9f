/*
 * Checks the income and expense reports that can be opened from a budget line. A line's
 * commodities are first compressed into whole groups, and together with the budget's accounts,
 * users, currency, side and period they fill a report filter. The menu items ask a shared getter
 * for the line when triggered, build that filter and open a printed report, a chart or the
 * settings dialog. The first fixture tries the compression and the filter alone, the second drives
 * the real menu and looks at the windows it opens.
 */
#include "../Classes/BudgetSourceTestEnv.h"
#include "../Classes/IncomeExpenseReportsTestEnv.h"
#include "../Frames/ItemSelectTreeProbe.h"
#include "../../editors/EditorTestSupport.h"
#include "QtPrinters.h"
#include "UKCurrentUser.h"
#include "UKFormSettings.h"
#include "UKGraph.h"
#include "UKRegistryItemDM.h"
#include "UKReportPreview.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UKUtil.h"
#include "UVLBudgetLineReport.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLUserVL.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The household's commodities and groups as the reference collections the index walks.
class BudgetLineReport : public BudgetSourceData
{
protected:
    void SetUp() override
    {
        BudgetSourceData::SetUp();
        if (HasFatalFailure())
            return;
        // The index is built over the reference collections, so it comes after the base has made
        // them and goes before they do in TearDown.
        Index = std::make_unique<TBudgetCommIndex>(Comms.get(), Groups.get());
    }
    void TearDown() override
    {
        Index.reset();
        BudgetSourceData::TearDown();
    }
    TIdArray AllComms() const
    {
        TIdArray ids;
        for (int i = 0; i < Comms->Count(); ++i)
            ids << Comms->GetRecord(i)->GetAttrValue("Id").AsInt64();
        return ids;
    }
    // A set has no order, so the ids are sorted to give a stable text. The ids -12345 and 0 are
    // the special entries for all groups and for the ungrouped commodities. Group names are looked
    // up before commodity names, and an unknown id shows as "?".
    QString Text(const QSet<TId> &set) const
    {
        TIdArray ids(set.begin(), set.end());
        std::sort(ids.begin(), ids.end());
        QStringList names;
        for (TId id : ids)
            names << (id == -12345 ? QString("all") : id == 0 ? QString("none") : GroupNames.value(id, Names.value(id, "?")));
        return names.join(",");
    }

    std::unique_ptr<TBudgetCommIndex> Index;
    QHash<TId, QString> GroupNames;
};

// A group may replace commodities only if the line holds all of them, and a parent replaces its
// children in turn: Beef fills Meat, Beef and Loaf fill Meat and Bread and so give Food. Misc
// belongs to no group and stays a commodity.
TEST_F(BudgetLineReport, WholeGroupsStandForTheirCommodities)
{
    GroupNames = {{Food, "food"}, {Meat, "meat"}, {Bread, "bread"}, {Job, "job"}};
    struct TCase
    {
        const char *Name;
        TIdArray Line;
        const char *Groups, *Comms;
    };
    const TCase cases[] = {
        {"one commodity", {Beef}, "meat", ""},
        {"two whole groups", {Beef, Loaf}, "food", ""},
        {"a group and a loose commodity", {Beef, Misc}, "meat", "misc"},
        {"a group besides", {Beef, Salary}, "meat,job", ""},
        {"nothing", {}, "", ""},
    };
    for (const TCase &c : cases) {
        QSet<TId> comms(c.Line.begin(), c.Line.end());
        // The set is changed in place: what the returned groups cover is taken out, and comms
        // keeps the rest.
        const QSet<TId> groups = CompressBudgetLineComms(*Index, comms);
        EXPECT_EQ(Text(groups), c.Groups) << c.Name;
        EXPECT_EQ(Text(comms), c.Comms) << c.Name;
    }
    // Every commodity of the tree: the folder of all groups and the ungrouped ones.
    const TIdArray all = AllComms();
    QSet<TId> comms(all.begin(), all.end());
    EXPECT_EQ(Text(CompressBudgetLineComms(*Index, comms)), "all,none");
    // Nothing may be left over, or the report would name commodities that the groups already
    // cover.
    EXPECT_TRUE(comms.isEmpty());
}

TEST_F(BudgetLineReport, TheFilterTakesTheBudgetTheSideAndThePeriod)
{
    Budget->SetAttrValue("IncludeTransfers", true);
    Budget->SetAttrValue("UsersVL", IdsToText({User}));
    TIncomeExpenseReportFilter filter;
    // The flag picks the side, true for income. The three commodities are passed uncompressed, and
    // the filter splits them into the group Food and the loose Misc.
    SetBudgetLineReportFilter(filter, *Budget, true, Day(2026, 3, 1), Day(2026, 3, 31), *Index, {Beef, Loaf, Misc});
    EXPECT_EQ(filter.Accounts, IdsToText({A, B}));
    EXPECT_EQ(filter.UsersVL, IdsToText({User}));
    EXPECT_EQ(filter.MoneyType, Rub);
    EXPECT_TRUE(filter.IncludeTransfers);
    EXPECT_EQ(filter.Sides, iesIncome);
    EXPECT_EQ(filter.CommGroups, IdsToText({Food}));
    EXPECT_EQ(filter.Comms, IdsToText({Misc}));
    // Misc is listed by itself; switching on all unclassified commodities would let others into
    // the report.
    EXPECT_FALSE(filter.ShowUnclassifiedComms);
    TVariant begin, end;
    filter.DateRange->GetBounds(begin, end);
    EXPECT_EQ(begin.AsDateTime(), Day(2026, 3, 1));
    EXPECT_EQ(end.AsDateTime(), Day(2026, 3, 31));
}

} // namespace

namespace {

// The window showing the lines, as the items ask it.
class TUVLBudgetLineReportTestParams : public IBudgetLineReportParamsGetter
{
public:
    // Copies the parameters at the moment of asking, with the budget as a pointer, so a change
    // made to the budget after the menu was built still counts.
    void GetParams(TBudgetLineReportParams &params) override { params = Params; }
    TBudgetLineReportParams Params;
};

// The printed reports' household with a monthly budget over its rouble accounts, its reference books
// loaded; the items open their windows with the program's form manager.
class BudgetLineReportItems : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        if (HasFatalFailure())
            return;
        GetRegistryDataModules().CreateAll();
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        dm = std::make_unique<TDM>();
        // Collects exceptions raised while the windows work; TearDown turns any that were caught
        // into a failure.
        caught = std::make_unique<TCaughtExceptions>();
        Budget = NewTestBudget("Дом", Rub);
        Budget->SetAttrValue("Accounts", IdsToText({A, B}));
        Getter = std::make_shared<TUVLBudgetLineReportTestParams>();
        // The expense side of a monthly budget, with a day in the middle of the period: the
        // reports must widen March 15 to the whole of March.
        Getter->Params = {Budget.get(), false, Day(2026, 3, 15), {Beef, Loaf}};
        AddBudgetLineReportItems(&Menu, Getter);
    }
    void TearDown() override
    {
        // Windows are closed before the data module and the budget go, and the pumped events let
        // them finish.
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        // Null when SetUp stopped early, in which case there is nothing to report.
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        Budget.reset();
        // The user ids are global, so they are reset to keep one test's user out of the next.
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        IncomeExpenseReports::TearDown();
    }
    QMenu *Submenu(const QString &caption) const
    {
        for (QAction *a : Menu.actions())
            if (a->menu() && a->text() == caption)
                return a->menu();
        return nullptr;
    }
    // Null when the submenu or the caption is missing, or when the action is of another class.
    TBudgetLineReportItem *Item(const QString &submenu, const QString &caption) const
    {
        if (QMenu *m = Submenu(submenu))
            for (QAction *a : m->actions())
                if (a->text() == caption)
                    return dynamic_cast<TBudgetLineReportItem *>(a);
        return nullptr;
    }
    // Gives the window only if exactly one is open under that form id with an empty key and it has
    // the asked type. A non-null result therefore also rules out a second copy.
    template <class T>
    T *Opened(const QString &formId) const
    {
        const QList<TfrmUnique *> forms = GetFormManager().FindInstances(formId, QString());
        return forms.size() == 1 ? dynamic_cast<T *>(forms.first()) : nullptr;
    }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    std::unique_ptr<TBudget> Budget;
    std::shared_ptr<TUVLBudgetLineReportTestParams> Getter;
    QMenu Menu;
};

TEST_F(BudgetLineReportItems, TheMenuOffersEachIncomeExpenseDialogByCaption)
{
    // The other stored report types (credits, balances, cash flow ...) are of other families.
    const QList<QPair<const char *, QStringList>> expected{
        {"Динамика доходов и расходов", {"Отчет", "График", "Настроить..."}},
        {"Доходы и расходы детально", {"Отчет", "Настроить..."}},
        {"Доходы и расходы по организациям", {"Отчет", "График", "Настроить..."}},
        {"Доходы и расходы по пользователям", {"Отчет", "График", "Настроить..."}},
        {"Доходы и расходы по статьям", {"Отчет", "График", "Настроить..."}},
        {"Доходы и расходы по счетам", {"Отчет", "График", "Настроить..."}},
    };
    QList<QPair<QString, QStringList>> shown;
    for (QAction *a : Menu.actions()) {
        ASSERT_NE(a->menu(), nullptr) << a->text().toStdString();
        QStringList items;
        for (QAction *i : a->menu()->actions()) {
            auto *item = dynamic_cast<TBudgetLineReportItem *>(i);
            ASSERT_NE(item, nullptr);
            // Items share one getter, so they all speak of the same line.
            EXPECT_EQ(item->ParamsGetter, Getter);
            items << i->text();
        }
        shown << qMakePair(a->text(), items);
    }
    ASSERT_EQ(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(shown[i].second, expected[i].second) << expected[i].first;
    }
    TfrmIncomeExpenseReportDlg::TDialogClass dialogClass;
    // An id from another report family, or one that does not exist, yields no dialog class; this
    // keeps such reports out of the menu.
    EXPECT_FALSE(TfrmIncomeExpenseReportDlg::ClassOf("CreditReportDlg", dialogClass));
    EXPECT_FALSE(TfrmIncomeExpenseReportDlg::ClassOf("NoSuchDlg", dialogClass));
}

TEST_F(BudgetLineReportItems, EachReportPrintsTheLinesCommoditiesInTheShownPeriod)
{
    for (QAction *a : Menu.actions()) {
        // The first item of each submenu is the printed report.
        auto *item = dynamic_cast<TBudgetLineReportItem *>(a->menu()->actions().first());
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(item->FormId.toStdString());
        item->trigger();
        WindowTest::PumpEvents();
        auto *preview = Opened<TfrmReportPreview>("ReportPreviewer");
        ASSERT_NE(preview, nullptr);
        // The form id is part of the name, so each report is compared with pages of its own.
        ExpectPages(QStringLiteral("BudgetLine") + item->FormId, *preview->Report());
        // Closed before the next round, since Opened() gives null when two previews are open.
        preview->ForceClose();
        WindowTest::PumpEvents();
    }
}

TEST_F(BudgetLineReportItems, TheChartKeepsItsDataAndTheDialogShowsTheLinesFilter)
{
    Item("Динамика доходов и расходов", "График")->trigger();
    WindowTest::PumpEvents();
    auto *graph = Opened<TfrmGraph>("GraphForm");
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->Key().isEmpty());
    // The chart asks its data again long after the item has returned.
    IQueryPtr query;
    // Running the query now shows that the chart holds what its query needs and does not lean on
    // objects that lived only while the item was triggered.
    graph->Description()->GetQuery(query);
    ASSERT_NE(query, nullptr);
    query->Execute();
    EXPECT_TRUE(query->Next());

    Item("Доходы и расходы по статьям", "Настроить...")->trigger();
    WindowTest::PumpEvents();
    auto *dialog = Opened<TfrmIncomeExpenseReportDlg>("IncomeExpenseByCommReportDlg");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Key().isEmpty());
    // Tells that the dialog was given the line's filter on opening, which the checks below then
    // read back.
    EXPECT_TRUE(dialog->OpenedWithFilter);
    const TIncomeExpenseReportFilter *filter = dialog->ReportData()->Filter();
    EXPECT_EQ(filter->Sides, iesExpense);
    EXPECT_EQ(filter->CommGroups, IdsToText({Food}));
    // Beef and Loaf together make up Food, so no loose commodity remains.
    EXPECT_EQ(filter->Comms, QString());
    EXPECT_FALSE(filter->ShowUnclassifiedComms);
    EXPECT_EQ(filter->Accounts, IdsToText({A, B}));
    TVariant begin, end;
    filter->DateRange->GetBounds(begin, end);
    EXPECT_EQ(begin.AsDateTime(), Day(2026, 3, 1));
    EXPECT_EQ(end.AsDateTime(), Day(2026, 3, 31));
    // The filter must also reach the screen: the group tree shows Food ticked and leaves Job,
    // which is not in the line, empty.
    const TItemSelectTreeProbe tree{dialog->Frame()->frCommGroups, dialog->ReportData()->Filter()->GetCommGroupClassifier()};
    EXPECT_EQ(tree.Shown(Food), Qt::Checked);
    EXPECT_EQ(tree.Shown(Job), Qt::Unchecked);
}

TEST_F(BudgetLineReportItems, ABudgetWithoutAPeriodOpensNothing)
{
    // A custom type with a length of 0 days gives no period around the shown day, so there is
    // nothing to report on. The items must then return quietly: no window opens, and an exception
    // would fail the test in TearDown.
    Budget->SetAttrValue("PeriodType", qint32(bptCustom));
    Budget->SetAttrValue("PeriodicityDays", 0);
    for (const char *caption : {"Отчет", "График", "Настроить..."})
        Item("Динамика доходов и расходов", caption)->trigger();
    WindowTest::PumpEvents();
    EXPECT_TRUE(GetFormManager().AllInstances().isEmpty());
}

} // namespace
