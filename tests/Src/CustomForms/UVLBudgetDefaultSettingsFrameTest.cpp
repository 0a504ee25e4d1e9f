/*
 * Checks that the colour bands of the budget settings survive storing and editing in the settings
 * card. The bands are changed either directly on the settings node or through the grids of the
 * budget page, then saved. Freeing the settings manager afterwards makes the next Node() call
 * build a new one, so the comparison sees what was stored and not what was left in memory. Bands
 * are compared as text of the form lower-upper:colour.
 */
#include "UVLBudgetDefaultSettingsFrame.h"

#include "../Classes/BudgetBandsText.h"
#include "../Classes/FinanceTestEnv.h"
#include "UKDefaultSettingsCard.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormManager.h"
#include "UKGridFrame.h"
#include "UKMultiPageSettings.h"
#include "UVLBudgetDefaultSettings.h"
#include "UVLDM.h"
#include "WindowSweepChecks.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <cmath>

namespace {

class BudgetDefaultSettingsPage : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        if (HasFatalFailure())
            return;
        dm = std::make_unique<TDM>();
        area.resize(900, 600);
        area.show();
        GetFormManager().SetMdiArea(&area);
    }
    void TearDown() override
    {
        // The order matters: the windows close and their pending events run while the area is
        // still there, then the manager lets go of the area, which is a member and dies with the
        // fixture. The settings and the data module go before the database.
        GetFormManager().CloseAll();
        WindowTest::PumpEvents();
        GetFormManager().SetMdiArea(nullptr);
        FreeDefaultSettingsManager();
        dm.reset();
        THouseholdDbTest::TearDown();
    }
    // Asks the manager anew on each call. A node fetched before FreeDefaultSettingsManager must
    // not be used after it.
    static TBudgetDefaultSettings *Node() { return GetDefaultSettingsManager()->GetNode<TBudgetDefaultSettings>(); }
    // The default-settings card on its budget page.
    static void OpenPage(TfrmDefaultSettingsCard *&card, TfrBudgetDefaultSettings *&page)
    {
        ShowDefaultSettingsCard();
        WindowTest::PumpEvents();
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (auto *c = dynamic_cast<TfrmDefaultSettingsCard *>(f))
                card = c;
        // A failed assertion leaves only this helper, so callers check page themselves before
        // going on.
        ASSERT_NE(card, nullptr);
        int index = -1;
        // The page is found by its frame's object name, so the test does not depend on the order
        // of the pages.
        for (int i = 0; i < card->frNodes->PageCount(); ++i)
            if (card->PageFrame(i)->objectName() == "frBudgetDefaultSettings")
                index = i;
        ASSERT_GE(index, 0);
        EXPECT_EQ(card->frNodes->lbPages->item(index)->text(), "Бюджеты");
        card->frNodes->SetSelectedIndex(index);
        WindowTest::PumpEvents();
        page = card->findChild<TfrBudgetDefaultSettings *>("frBudgetDefaultSettings");
    }

    std::unique_ptr<TDM> dm;
    QMdiArea area;
};

} // namespace

TEST_F(BudgetDefaultSettingsPage, StoredBandsReadBackAsStoredNotAfterTheBuiltInOnes)
{
    // AddBand takes a colour and an upper border; the lower one is the previous band's upper, or 0
    // for the first. NaN leaves the last band open, hence 0-0, 0-100 and 100-open.
    TBudgetProgressColors *income = Node()->IncomeColors.get();
    income->Clear();
    income->AddBand(255, 0);
    income->AddBand(65535, 100);
    income->AddBand(65280, std::nan(""));
    GetDefaultSettingsManager()->Settings()->Save();
    FreeDefaultSettingsManager();
    EXPECT_EQ(BudgetBandsText(*Node()->IncomeColors).toStdString(),
              "0-0:255 0-100:65535 100-open:65280");
    // The expense side was not touched and still shows its five built-in bands.
    EXPECT_EQ(BudgetBandsText(*Node()->ExpenseColors).toStdString(),
              "0-50:65408 50-80:6488063 80-100:5606655 100-120:5329407 120-open:9259743");
}

TEST_F(BudgetDefaultSettingsPage, ALowerBorderTypedInTheGridMovesThePreviousUpperOne)
{
    TfrmDefaultSettingsCard *card = nullptr;
    TfrBudgetDefaultSettings *page = nullptr;
    OpenPage(card, page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pcBudget->tabText(0), "Доходы");
    EXPECT_EQ(page->pcBudget->tabText(1), "Расходы");
    TDBGrid *grid = page->frIncomeColors->ugGrid;
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->Column(0)->TitleCaption(), "От, %");
    EXPECT_EQ(grid->Column(2)->TitleCaption(), "Цвет");
    EXPECT_EQ(grid->model()->index(0, grid->Column(1)->Section()).data().toString(), "50,00");
    // A column's place in the model is its Section(), so the index is built from that and not from
    // the column number.
    const QModelIndex low = grid->model()->index(1, grid->Column(0)->Section());
    ASSERT_TRUE(grid->model()->setData(low, 60));
    // Finishes the edit still pending in the dataset, so that OK saves the typed value.
    grid->DataSet()->CheckBrowseMode();
    EXPECT_TRUE(WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath("BudgetDefaultSettings.png")));
    card->aOK->trigger();
    WindowTest::PumpEvents();
    FreeDefaultSettingsManager();
    // Typing 60 as the second band's lower border turns 0-50 and 50-100 into 0-60 and 60-100:
    // neighbours share a border, leaving no gap or overlap.
    EXPECT_EQ(BudgetBandsText(*Node()->IncomeColors).toStdString(),
              "0-60:5460991 60-100:6619135 100-open:65408");
}

// Escape in a band's cell undoes what was typed there, on either side: the bands stay as
// they were, also once the card is saved.
TEST_F(BudgetDefaultSettingsPage, EscapeInABandsCellUndoesTheTyping)
{
    TfrmDefaultSettingsCard *card = nullptr;
    TfrBudgetDefaultSettings *page = nullptr;
    OpenPage(card, page);
    ASSERT_NE(page, nullptr);
    // Taken as text before the typing, because the nodes themselves are replaced when the manager
    // is freed.
    const std::string income = BudgetBandsText(*Node()->IncomeColors).toStdString();
    const std::string expense = BudgetBandsText(*Node()->ExpenseColors).toStdString();
    for (TfrGrid *side : {page->frIncomeColors, page->frExpenseColors})
    {
        SCOPED_TRACE(side->objectName().toStdString());
        // The grid's tab is brought to the front before keys are sent to it.
        page->pcBudget->setCurrentWidget(side);
        WindowTest::PumpEvents();
        EXPECT_EQ(WindowSweep::EscapeKeepsTypingFindings(side->ugGrid), QStringList());
    }
    // Saving on purpose: typing that was undone on screen but kept in the data would show up in
    // the comparison.
    card->aOK->trigger();
    WindowTest::PumpEvents();
    FreeDefaultSettingsManager();
    EXPECT_EQ(BudgetBandsText(*Node()->IncomeColors).toStdString(), income);
    EXPECT_EQ(BudgetBandsText(*Node()->ExpenseColors).toStdString(), expense);
}
