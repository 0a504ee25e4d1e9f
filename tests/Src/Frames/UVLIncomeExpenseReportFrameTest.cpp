/*
 * Ties the income and expense report frame to a filter and checks both directions: filter values
 * shown in the controls, and clicks written back to the filter. Commodity groups are picked in a
 * tree, where the unclassified folder has id 0 but is kept in the filter as a separate flag. The
 * fixture also gathers exceptions caught while the frame lives and fails the test if there were
 * any. Event processing after a change lets the controls catch up before they are read.
 */
#include "../Classes/IncomeExpenseTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "ItemSelectTreeProbe.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKClassifier.h"
#include "UKDateRangeFilter.h"
#include "UKObjectSelectList.h"
#include "UKRegistryItemDM.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UVLUserVL.h"
#include "UVLRefBookRegistry.h"
#include "WindowTestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

class IncomeExpenseFrame : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        // The user and the data module are in place before the frame is made, and exceptions are
        // gathered from before its construction on.
        SetCurrentUserId(User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        Frame = std::make_unique<TfrIncomeExpenseReport>();
        Frame->resize(560, 400);
        // The frame works on this very filter, so the tests see its changes in the member without
        // asking the frame.
        Frame->SetFilter(&Filter);
        Frame->show();
        WindowTest::PumpEvents();
    }
    void TearDown() override
    {
        // Destroyed before the messages are examined, so that an exception during its destruction
        // counts too, and before the data module goes.
        Frame.reset();
        // Null when SetUp stopped early.
        if (caught) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        // The current user is global state and would otherwise carry over into the next test.
        SetCurrentUserId(0);
        IncomeExpenseData::TearDown();
    }
    // Made anew for each use. The classifier's root is passed along so that a search by id skips
    // it and finds the visible node instead.
    TItemSelectTreeProbe Tree() { return {Frame->frCommGroups, Filter.GetCommGroupClassifier()}; }
    // Sorted, so that a comparison does not depend on the order in which the filter lists the
    // groups.
    TIdArray FilterGroups() const
    {
        TIdArray ids = TextToIds(Filter.CommGroups);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    TIncomeExpenseReportFilter Filter;
    std::unique_ptr<TfrIncomeExpenseReport> Frame;
};

constexpr TId UVLIncomeExpenseFrameAll = TClassifierFolder::AllFolderId;

TEST_F(IncomeExpenseFrame, ShowsTheDefaultFilterAndIsGrabbed)
{
    EXPECT_EQ(Frame->lblMoneyType->text(), "Отображать в:");
    EXPECT_EQ(Frame->edMoneyType->text(), "Исходная валюта");
    EXPECT_EQ(Frame->gbPeriod->title(), " Период ");
    // Compared as pointers: the frame edits the filter's own range and not a copy.
    EXPECT_EQ(Frame->frDateRange->DateRange(), Filter.DateRange.get());
    EXPECT_EQ(Frame->codFilter->Object(), &Filter);
    EXPECT_EQ(Frame->pcFilter->tabPosition(), QTabWidget::East);
    EXPECT_EQ(Frame->pcFilter->count(), 2);

    // "Все" and the unclassified commodities, as the default filter reads.
    EXPECT_EQ(Tree().Shown(UVLIncomeExpenseFrameAll), Qt::Checked);
    EXPECT_EQ(Tree().Shown(0), Qt::Checked);
    // The filter names just "Все", yet a group below it shows as checked too.
    EXPECT_EQ(Tree().Shown(Meat), Qt::Checked);
    EXPECT_EQ(Filter.CommGroups, "-12345");
    EXPECT_TRUE(Filter.ShowUnclassifiedComms);

    // The caption is taken from the registry, so the expected text follows it if it is renamed.
    const QString accounts = DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption;
    const TObjectSelectListItems &items = Frame->oslFilters->Items();
    ASSERT_EQ(items.Count(), 4);
    EXPECT_EQ(items.Item(0)->Name(), "Accounts");
    EXPECT_EQ(items.Item(0)->Text(), accounts + ":  Все");
    EXPECT_EQ(items.Item(1)->Text(), "Доп. статьи:  Нет");
    EXPECT_EQ(items.Item(2)->Name(), "Organizations");
    EXPECT_EQ(items.Item(3)->Name(), "UsersVL");

    // A chosen money type shows by name.
    Filter.SetAttrValue("MoneyType", Usd);
    // The changed attribute may reach the controls through queued events, so they are run before
    // the text is read.
    WindowTest::PumpEvents();
    EXPECT_EQ(Frame->edMoneyType->text(), "Доллар");
    Filter.SetAttrValue("Accounts", IdsToText({A, U}));
    WindowTest::PumpEvents();
    EXPECT_EQ(items.Item(0)->Ids(), TIdArray({A, U}));

    QTemporaryDir dir;
    EXPECT_TRUE(WindowTest::GrabToPng(Frame.get(), WindowTest::ShotPath("TfrIncomeExpenseReport.png", dir.path())));
    Frame->pcFilter->setCurrentWidget(Frame->tsData);
    WindowTest::PumpEvents();
    EXPECT_TRUE(
        WindowTest::GrabToPng(Frame.get(), WindowTest::ShotPath("TfrIncomeExpenseReport-data.png", dir.path())));
}

TEST_F(IncomeExpenseFrame, TreeClicksWriteTheGroupsAndTheUnclassifiedFolder)
{
    // The probe sends Checked whatever the state, and the tree treats it as a toggle: "Все" was
    // checked, so this click clears it. The unclassified folder keeps its own check.
    Tree().Click(UVLIncomeExpenseFrameAll);
    EXPECT_TRUE(Filter.CommGroups.isEmpty());
    EXPECT_TRUE(Filter.ShowUnclassifiedComms);
    Tree().Click(0);
    EXPECT_FALSE(Filter.ShowUnclassifiedComms);
    Tree().Click(Meat);
    Tree().Click(Job);
    // Which of the two ids is smaller is unknown, while FilterGroups returns them in ascending
    // order.
    EXPECT_EQ(FilterGroups(), TIdArray({std::min(Meat, Job), std::max(Meat, Job)}));
    // Of the subgroups of this group "Meat" is checked and "Bread" is not, which leaves the parent
    // half checked.
    EXPECT_EQ(Tree().Shown(Food), Qt::PartiallyChecked);

    WindowTest::Click(Frame->frCommGroups->btnAllItems);
    // Everything is stored as the one id of "Все", not as a list of the groups.
    EXPECT_EQ(Filter.CommGroups, "-12345");
    EXPECT_TRUE(Filter.ShowUnclassifiedComms);
    WindowTest::Click(Frame->frCommGroups->btnClearItems);
    EXPECT_TRUE(Filter.CommGroups.isEmpty());
    EXPECT_FALSE(Filter.ShowUnclassifiedComms);

    // The filter's groups back into the tree, with the unclassified folder by its flag.
    Filter.SetAttrValue("CommGroups", IdToStr(Bread));
    Filter.SetAttrValue("ShowUnclassifiedComms", true);
    Frame->LoadTreeSelection();
    EXPECT_EQ(Tree().Shown(Bread), Qt::Checked);
    EXPECT_EQ(Tree().Shown(Food), Qt::PartiallyChecked);
    EXPECT_EQ(Tree().Shown(0), Qt::Checked);
    // In the tree the unclassified folder is an ordinary selected id, 0, although the filter's
    // group list holds only the bread group.
    EXPECT_EQ(Tree().Selected(), TIdArray({0, Bread}));
}

TEST_F(IncomeExpenseFrame, DataPageBoxesWriteTheIncludeFlags)
{
    struct TCase
    {
        TDBEditorCheckBox *Box;
        const char *Text, *Field;
        bool Default;
    };
    const TCase cases[] = {
        {Frame->cbIncludeTransferFee, "Комиссия переводов", "IncludeTransferFee", true},
        {Frame->cbIncludeExchangeFee, "Комиссия обменов валюты", "IncludeExchangeFee", true},
        {Frame->cbIncludeIncome, "Доходы", "IncludeIncome", true},
        {Frame->cbIncludeExpenses, "Расходы", "IncludeExpenses", true},
        {Frame->cbIncludeTransfers, "Переводы", "IncludeTransfers", false},
        {Frame->cbIncludeExchanges, "Обмены валюты", "IncludeExchanges", false},
        {Frame->cbIncludeCreditPrincipal, "Основной долг кредитов и займов", "IncludeCreditPrincipal", true},
        {Frame->cbIncludeCreditInterest, "Обслуживание кредитов и займов", "IncludeCreditInterest", true},
    };
    Frame->pcFilter->setCurrentWidget(Frame->tsData);
    WindowTest::PumpEvents();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Field);
        EXPECT_EQ(c.Box->text(), c.Text);
        EXPECT_EQ(c.Box->isChecked(), c.Default);
        // Flips the default, so a flag that starts as true must now be false. The filter has the
        // new value right after the click, with no separate save.
        c.Box->click();
        EXPECT_EQ(Filter.GetAttrValue(c.Field).AsBoolean(), !c.Default);
    }
}

} // namespace
