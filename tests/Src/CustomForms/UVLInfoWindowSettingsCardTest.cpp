/*
 * Tests the card that edits the info window's settings, and follows its edits to the window, to
 * storage and to a second process. A test builds settings, opens the window over them and drives
 * the card through its actions, frames and dialogs. The card edits a set of its own, read through
 * EditedSettings(), and the window's Settings() take it over on OK. The first card fixture uses
 * small test modules, the second the real kinds with their settings frames. The storage test runs
 * the disabled test as a child process, which compares stored module texts with a file the parent
 * wrote.
 */
#include "../../editors/MdiTestHost.h"
#include "ChartSweepChecks.h"
#include "CrashHarness.h"
#include "WindowSweepChecks.h"
#include "../Classes/FinanceTestEnv.h"
#include "../Frames/InfoModuleTestEnv.h"
#include "../Frames/InfoWindowTestModules.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKDateRangeFilter.h"
#include "UKMultiPageSettings.h"
#include "UKObjectSelectList.h"
#include "UKDefaultSettingsManager.h"
#include "UKObjectAsString.h"
#include "UKUserSettings.h"
#include "UVLBudget.h"
#include "UVLBudgetLineSource.h"
#include "UVLExpensePlan.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UVLInfoAccountFrame.h"
#include "UVLInfoAccountSettingsFrame.h"
#include "UVLInfoBudgetFrame.h"
#include "UVLInfoBudgetSettingsFrame.h"
#include "UVLInfoCalendarFrame.h"
#include "UVLInfoCalendarSettingsFrame.h"
#include "UVLInfoCreditFrame.h"
#include "UVLInfoCreditSettingsFrame.h"
#include "UVLInfoIncomeExpenseTopFrame.h"
#include "UVLInfoIncomeExpenseReportFrame.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLInfoPlanFrame.h"
#include "UVLInfoPlanSettingsFrame.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLInfoWindow.h"
#include "UVLInfoWindowModuleEditDlg.h"
#include "UVLInfoWindowSettingsCard.h"
#include "UVLItemSelectTree.h"

#include <QAction>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <gtest/gtest.h>


// 200 / 7 is 28 with 4 pixels over. Columns 0 to 5 start at multiples of 28 and are 29 wide, so
// each covers the first pixel of its neighbour and the two share one grid line. The seventh starts
// at 168 and takes the rest, 32 pixels, so no strip is left at the right edge.
TEST(InfoWindowCardCells, SevenColumnsOver200PixelsAre28WideAndTheLastReachesTheEdge)
{
    const QRect client(0, 0, 200, 90);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(InfoWindowCellRect(client, 7, 3, x, 0).left(), 28 * x);
        EXPECT_EQ(InfoWindowCellRect(client, 7, 3, x, 0).width(), 29); // over the next line
    }
    const QRect last = InfoWindowCellRect(client, 7, 3, 6, 2);
    EXPECT_EQ(last.left(), 168);
    EXPECT_EQ(last.left() + last.width(), 200);
    EXPECT_EQ(last.top() + last.height(), 90);
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(27, 0)), 0);
    // Cells are numbered row by row: x 28 is column 1 and y 31 is row 1 of 30-pixel rows, which
    // gives 1 * 7 + 1 = 8.
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(28, 31)), 8);
    // 199 / 28 gives 7, one past the last column. The spare pixels from 196 on must therefore
    // count to column 6, and the answer is 2 * 7 + 6 = 20.
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(199, 89)), 20);
    // A QRect 200 wide covers x from 0 to 199, so 200 is already outside and belongs to no cell.
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(200, 5)), -1);
}

namespace {

// The info window over the settings, and its card, shown.
TfrmInfoWindowSettingsCard *OpenInfoWindowSettingsCard(TFormManager &manager, TfrmInfoWindow *&window,
                                                      const TInfoWindowSettings &settings)
{
    // The form comes back through the window reference. The caller keeps that pointer to check the
    // window after the card has closed.
    manager.OpenForm("InfoWindow", QString(), nullptr, window);
    if (!window)
        return nullptr;
    // The tiles are rebuilt after the assignment so that the window shows these settings before
    // the card is opened from it.
    window->Settings()->Assign(settings);
    window->RebuildTiles();
    // The cast gives null if no card of this type came up, so callers assert the result before
    // using it.
    auto *card = dynamic_cast<TfrmInfoWindowSettingsCard *>(window->OpenSettingsCard());
    WindowTest::PumpEvents();
    return card;
}

// Fixture for tests with the small test modules. The database part is set up first and torn down
// last, so the forms are closed while it still exists. TTestGraphTextFrame is reset on both sides
// of a test because its state is static and would otherwise carry over into the next one.
class InfoWindowCard : public TFinanceDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        TTestGraphTextFrame::Reset();
        ShowMdiHost(1000, 750);
        RegisterProgramForms({"InfoWindow", "InfoWindowSettingsCard"});
    }
    void TearDown() override
    {
        CloseAllForms();
        TTestGraphTextFrame::Reset();
        TFinanceDbTest::TearDown();
    }

    // The window with the settings, and its card.
    TfrmInfoWindowSettingsCard *OpenCard(const TInfoWindowSettings &settings)
    {
        return OpenInfoWindowSettingsCard(manager, window, settings);
    }

    // An answer to the module dialog: the name typed, the kind chosen when given, then OK.
    static WindowTest::TDialogAnswerer::TAnswer ModuleDialogAnswer(const QString &name, const QString &type = QString(),
                                                       const QString &shot = QString(), const QString &folder = {})
    {
        // The answer runs later, when the dialog is up and this function has returned, so the
        // strings are captured by value. References to the parameters would dangle by then.
        return [=](QWidget *w) {
            // ASSERT_NE leaves just this lambda: on an unexpected dialog the failure is recorded
            // and the OK click below is never posted.
            auto *dlg = dynamic_cast<TfrmInfoWindowModuleEditDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            // The name is set on the object being edited, not keyed into the field. Events are
            // then pumped before the shot is taken and OK is posted.
            dlg->Editing()->SetAttrValue("Name", name);
            if (!type.isEmpty())
                dlg->Editing()->SetAttrValue("ModuleType", type);
            WindowTest::PumpEvents();
            if (!shot.isEmpty())
                WindowTest::GrabToPng(dlg, WindowTest::ShotPath(shot, folder));
            // Posted: a refused OK shows its message from the dialog's own loop,
            // where the answerer can reach it.
            WindowTest::PostClick(dlg->btnOk);
        };
    }

    // Filled by OpenForm through a reference. It is null until a form has been opened.
    TfrmInfoWindow *window = nullptr;
};

} // namespace

// The two existing pages take the numbers 1 and 2, the second in capitals. A comparison that
// minded the case would offer "Новая вкладка-2" again, so the new page has to come out as 3.
TEST_F(InfoWindowCard, ANewPageTakesTheFirstFreeNumberWhateverTheCase)
{
    auto s = MakeTestInfoSettings({}, {{}, {}});
    s->Pages->Item(0)->PageName = QStringLiteral("Новая вкладка-1");
    s->Pages->Item(1)->PageName = QStringLiteral("НОВАЯ ВКЛАДКА-2");
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    // The first page is the active one and has no neighbour on its left to change places with.
    EXPECT_FALSE(card->aMoveLeftCellsPage->isEnabled());
    card->aAddCellsPage->trigger();
    const TInfoWindowSettings *edited = card->EditedSettings();
    ASSERT_EQ(edited->Pages->LoadedCount(), 3);
    EXPECT_EQ(edited->Pages->Item(2)->PageName, QStringLiteral("Новая вкладка-3"));
    // The new page is appended and becomes the active one, so the tab bar and the name field must
    // follow it to index 2.
    EXPECT_EQ(edited->ActivePageIndex, 2);
    EXPECT_EQ(card->tcCellsPages->count(), 3);
    EXPECT_EQ(card->tcCellsPages->currentIndex(), 2);
    EXPECT_EQ(card->edPageName->text(), QStringLiteral("Новая вкладка-3"));
    // Index 2 is the last of three pages: it can go left but not right.
    EXPECT_TRUE(card->aMoveLeftCellsPage->isEnabled());
    EXPECT_FALSE(card->aMoveRightCellsPage->isEnabled());
    EXPECT_TRUE(card->Modified());
}

// The page starts 2 columns wide. Text that is no number above zero must leave that 2 standing, so
// the grid never drops to zero columns while the user is still typing.
TEST_F(InfoWindowCard, TheWidthTakesOnlyNumbersAboveZero)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    const TInfoWindowCellsPage *page = card->EditedSettings()->GetActivePage();
    for (const char *text : {"0", "abc"}) {
        card->edXDim->setText(QLatin1String(text));
        // QLineEdit emits textEdited for the user's typing but not for setText, so the test emits
        // it by hand to reach the card's handler.
        emit card->edXDim->textEdited(card->edXDim->text());
        EXPECT_EQ(page->XDim, 2) << text;
    }
    card->edXDim->setText(QStringLiteral("3"));
    emit card->edXDim->textEdited(QStringLiteral("3"));
    EXPECT_EQ(page->XDim, 3);
}

// X stands in cell 0 of the first page, and Y stands on the second page alone, after two empty
// cells, hence cell 2. Selecting Y by name has to turn the page as well as move the cell
// selection, since the first page has no cell to show for it.
TEST_F(InfoWindowCard, AModuleOnlyOnTheSecondPageChosenInTheListShowsThatPageAndCell)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "Y"}}, {{"X"}, {"", "", "Y"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->SelectedCell(), 0);
    EXPECT_EQ(card->SelectedModule()->Name, QStringLiteral("X"));
    card->SelectModule("Y");
    EXPECT_EQ(card->EditedSettings()->ActivePageIndex, 1);
    EXPECT_EQ(card->tcCellsPages->currentIndex(), 1);
    EXPECT_EQ(card->SelectedCell(), 2);
    Shot(card, "info-window-card.png");
}

// DropModule returns the module a drop would place in the cell, or null when the drop is refused.
// X stands in cell 0 of both pages, so cell 0 of the active page refuses it and the empty cell 3
// takes it.
TEST_F(InfoWindowCard, ADropOnTheModulesOwnCellIsRefusedAndOnAnotherMovesIt)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}, {"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    TInfoWindowModule *x = card->EditedSettings()->Modules->FindModule("X");
    // ModuleDragData hands over a new object. No drag takes it here, so the test owns and frees
    // it.
    std::unique_ptr<QMimeData> data(card->ModuleDragData(x));
    EXPECT_EQ(card->DropModule(data.get(), 0), nullptr);
    EXPECT_EQ(card->DropModule(data.get(), 3), x);
    // The same bytes under the window's own drag type. The card tells the two drags apart by the
    // MIME type, so the content alone does not get a module in.
    QMimeData windowDrag;
    windowDrag.setData(TfrmInfoWindow::DragMimeType(), data->data(TfrmInfoWindowSettingsCard::DragMimeType()));
    EXPECT_EQ(card->DropModule(&windowDrag, 3), nullptr);
    card->DropOnCell(data.get(), 3);
    // The move stays within the active page: X goes from cell 0 to cell 3 there, while the second
    // page keeps its X in cell 0. The selection follows the module to its new cell.
    EXPECT_EQ(InfoWindowTestCells(card->EditedSettings()->Pages->Item(0)), QStringList{"3=X"});
    EXPECT_EQ(InfoWindowTestCells(card->EditedSettings()->Pages->Item(1)), QStringList{"0=X"});
    EXPECT_EQ(card->SelectedCell(), 3);
}

// Copying X tries numbers after its name: X1 is taken, so the copy is offered as X2. The second
// half adds a module whose name differs from X1 in case alone and expects it to be refused.
TEST_F(InfoWindowCard, ACopyIsNamedAfterTheFreeNumberAndADuplicateNameIsRefused)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "X1"}}, {{"X"}});
    // Set before the card opens, so that finding 7 in X2 shows the copy takes over the module's
    // own values and not just its kind and name.
    static_cast<TTestInfoModuleA *>(s->Modules->FindModule("X"))->Amount = 7;
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    card->SelectModule("X");
    {
        // Answers are queued before the action is triggered, because trigger() does not return
        // until the dialog it opens has closed.
        WindowTest::TDialogAnswerer answers;
        answers.Then([&](QWidget *w) {
            auto *dlg = dynamic_cast<TfrmInfoWindowModuleEditDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Editing()->Name, QStringLiteral("X2"));
            // A copy keeps the kind of its source, so the kind cannot be chosen in this dialog.
            EXPECT_TRUE(dlg->edModuleType->ReadOnly());
            WindowTest::Click(dlg->btnOk);
        });
        card->aCopyModule->trigger();
        EXPECT_TRUE(answers.AllAnswered());
    }
    auto *copy = dynamic_cast<TTestInfoModuleA *>(card->EditedSettings()->Modules->FindModule("X2"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Amount, 7);
    EXPECT_EQ(card->SelectedModule(), copy);

    // A new module named like another, in other letters: refused, the dialog stays; Cancel leaves no trace.
    const int count = card->EditedSettings()->Modules->LoadedCount();
    {
        WindowTest::TDialogAnswerer answers;
        // Three answers in order: OK with the taken name, OK on the message that refuses it, then
        // closing the module dialog, which is still open after the refusal.
        answers.Then(ModuleDialogAnswer("x1", "TestA", "info-window-module-dialog.png", shots.path()))
            .ThenClick(QMessageBox::Ok)
            .Then([](QWidget *w) { WindowTest::TDialogAnswerer::CloseDialog(w); });
        card->aAddModule->trigger();
        EXPECT_TRUE(answers.AllAnswered());
        // The message gives the name as "X1" although "x1" was entered.
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Модуль с названием \"X1\" уже существует."});
    }
    EXPECT_EQ(card->EditedSettings()->Modules->LoadedCount(), count);
    EXPECT_EQ(card->frModules->PageCount(), count);
}

// Cells refer to modules by name, and a module may stand on several pages. A rename must therefore
// rewrite the name on all pages and a delete must empty those cells, or a page that is not in view
// would keep a name without a module. X stands in cell 0 of the first page and in cell 3 of the
// second.
TEST_F(InfoWindowCard, RenameAndDeleteReachEveryPage)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "Y"}}, {{"X", "Y"}, {"", "", "", "X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    card->SelectModule("X");
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(ModuleDialogAnswer("Z"));
        card->aRenModule->trigger();
        EXPECT_TRUE(answers.AllAnswered());
    }
    const TInfoWindowSettings *edited = card->EditedSettings();
    EXPECT_EQ(InfoWindowTestCells(edited->Pages->Item(0)), (QStringList{"0=Z", "1=Y"}));
    EXPECT_EQ(InfoWindowTestCells(edited->Pages->Item(1)), QStringList{"3=Z"});
    // A list entry is the module's name followed by the title of its kind in brackets, so the
    // rename has to refresh the list too.
    EXPECT_EQ(card->frModules->lbPages->currentItem()->text(), QStringLiteral("Z [Проба А]"));
    {
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        card->aDelModule->trigger();
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Вы действительно хотите удалить модуль \"Z [Проба А]\"?"});
    }
    EXPECT_EQ(InfoWindowTestCells(edited->Pages->Item(0)), QStringList{"1=Y"});
    EXPECT_TRUE(InfoWindowTestCells(edited->Pages->Item(1)).isEmpty());
    EXPECT_EQ(edited->Modules->FindModule("Z"), nullptr);
    EXPECT_EQ(card->frModules->PageCount(), 1);
    // A later module of the old name finds no cells waiting for it.
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then(ModuleDialogAnswer("Z", "TestB"));
        card->aAddModule->trigger();
    }
    // The new Z is in the list of modules but on no page, which FirstPageOfModule reports as -1.
    EXPECT_EQ(edited->FirstPageOfModule("Z"), -1);
}

// The same edit is made twice, an added page. Cancel must leave the window with its one page, and
// OK must bring it to two.
TEST_F(InfoWindowCard, OkAppliesTheCopyToTheWindowAndCancelDropsIt)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    card->aAddCellsPage->trigger();
    card->aCancel->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(window->Settings()->Pages->LoadedCount(), 1);

    // The first card was closed by Cancel, so the old pointer must not be used again and a new
    // card is fetched.
    card = dynamic_cast<TfrmInfoWindowSettingsCard *>(window->OpenSettingsCard());
    ASSERT_NE(card, nullptr);
    card->aAddCellsPage->trigger();
    // With an edit pending, the OK button reads "Сохранить".
    EXPECT_EQ(card->btnOK->text(), QStringLiteral("Сохранить"));
    card->aOK->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(window->Settings()->Pages->LoadedCount(), 2);
    EXPECT_EQ(window->tcInformation->count(), 2);
    // The page that was active in the card, the new one at index 1, becomes the window's current
    // tab.
    EXPECT_EQ(window->tcInformation->currentIndex(), 1);
}

TEST_F(InfoWindowCard, TheWindowsCellMenuListsTheModulesAndOpensTheCardOnItsCell)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "Y"}}, {{"X", "", "", "Y"}, {"Y"}});
    // The window is opened without its card here, so the card found at the end is the one the menu
    // opened.
    manager.OpenForm("InfoWindow", QString(), nullptr, window);
    ASSERT_NE(window, nullptr);
    window->Settings()->Assign(*s);
    window->RebuildTiles();
    auto *menu = window->findChild<TInfoWindowCellPopupMenu *>();
    ASSERT_NE(menu, nullptr);
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    WindowTest::PumpEvents();
    Shot(menu, "info-window-popup.png");
    menu->hide();
    // The popup built its items for the cell under the point. The test now picks cell 1 itself and
    // rebuilds them, so the result does not hang on where the menu appeared.
    menu->CellIndex = 1;
    menu->BuildItems();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // Y stands on both pages but is listed once. The empty strings are the separators, whose
    // actions have no text.
    EXPECT_EQ(texts, (QStringList{"X [Проба А]", "Y [бета-проба]", "", "Очистить", "Новый модуль", "", "Настройки..."}));
    menu->actions().last()->trigger();
    WindowTest::PumpEvents();
    // QList::value(0) gives null for an empty list instead of failing, so the assertion below
    // covers a card that did not open.
    auto *card = manager.FindInstances("InfoWindowSettingsCard", QString()).value(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(static_cast<TfrmInfoWindowSettingsCard *>(card)->SelectedCell(), 1);
}

// ---- the module kinds' settings frames inside the card

namespace {

// Fixture for the real module kinds. The static helpers make an edit through the controls of a
// settings frame, and both the per-kind test and the storage test use them. Forms are closed
// before the base tears down what they work on.
class InfoWindowCardModules : public TInfoModuleTest
{
protected:
    void TearDown() override
    {
        CloseAllForms();
        TInfoModuleTest::TearDown();
    }
    // Edits made in the module kinds' settings frames, as the user makes them.
    static void NextPeriod(QWidget *frame) { frame->findChild<TfrDateRangeFilter *>()->sbNext->click(); }
    static void IncludeTransfers(QWidget *frame)
    {
        auto *filter = frame->findChild<TfrIncomeExpenseReport *>();
        filter->cbIncludeTransfers->click();
        // CheckBrowseMode ends the edit in progress, so the clicked value has reached the filter
        // object by the time a test reads it.
        filter->codFilter->CheckBrowseMode();
    }
    static void ChooseExpensePlan(QWidget *frame, TId id)
    {
        auto *f = static_cast<TfrInfoPlanSettings *>(frame);
        // Item 1 of the list is the one for expense plans. The ids must be written to the field
        // and the edit ended before the module's ExpensePlans holds them.
        f->oslFIlter->Items().Item(1)->SetIds({id});
        f->oslFIlter->Items().Item(1)->WriteToField();
        f->codModule->CheckBrowseMode();
    }
    static TIncomeExpenseReportFilter *ReportFilter(TInfoWindowModule *m)
    {
        // The cast is not checked, so the module must be one of the income and expense report
        // kinds. The tests pass it IncomeExpenseBalance, IncomeTop and ExpenseTop.
        return static_cast<TInfoIncomeExpenseReportModule *>(m)->Filter();
    }
    TId NewExpensePlan()
    {
        // The plan object goes away on return. The caller gets the id of the saved record, which
        // is what a module stores.
        TExpensePlan plan;
        plan.SetAttrValue("Name", "Аренда");
        plan.SetAttrValue("MoneyType", Rub);
        plan.SetAttrValue("Account", A);
        plan.Save();
        return plan.Id();
    }
    // The window over the settings, and its card, shown.
    TfrmInfoWindowSettingsCard *OpenCard(const TInfoWindowSettings &settings)
    {
        return OpenInfoWindowSettingsCard(manager, window, settings);
    }
    TfrmInfoWindow *window = nullptr;
};

} // namespace

// For each row of the table, a window with a single module M is opened, the frame shown for it is
// checked and edited, and the edit is looked for twice: in the card's module, then after OK in the
// window's. That covers both the link from the frame to the card and the handover.
TEST_F(InfoWindowCardModules, EachKindsSettingsFrameEditsTheCardsModuleAndOkHandsItToTheWindow)
{
    Start({"InfoWindow", "InfoWindowSettingsCard", "MoneyTypeMultiPickList", "IncomePlanMultiPickList",
           "ExpensePlanMultiPickList", "MoneyTransferPlanMultiPickList"});
    const TId plan = NewExpensePlan();
    const auto period = NextPeriod;
    const auto includeTransfers = IncludeTransfers;
    const auto reportFilter = ReportFilter;
    // One row per kind: the kind's name, the class expected for its settings frame, an edit made
    // through that frame, and a check that the edit has arrived in a module.
    const struct
    {
        const char *Type;
        const char *Frame;
        std::function<void(QWidget *)> Edit;
        std::function<bool(TInfoWindowModule *)> Edited;
    } cases[] = {
        {"Account", "TfrInfoAccountSettings",
         [](QWidget *frame) {
             auto *f = static_cast<TfrInfoAccountSettings *>(frame);
             f->rgSorting->Button(1)->click();
             f->codModule->CheckBrowseMode();
         },
         [](TInfoWindowModule *m) { return static_cast<TInfoAccountModule *>(m)->Sorting == iasBalance; }},
        {"IncomeExpenseBalance", "TfrInfoIncomeExpenseBalanceSettings", includeTransfers,
         [&](TInfoWindowModule *m) { return reportFilter(m)->IncludeTransfers; }},
        {"IncomeTop", "TfrInfoIncomeExpenseTopSettings", period,
         [&](TInfoWindowModule *m) { return reportFilter(m)->DateRange->Offset() == 1; }},
        {"ExpenseTop", "TfrInfoIncomeExpenseTopSettings", includeTransfers,
         [&](TInfoWindowModule *m) { return reportFilter(m)->IncludeTransfers; }},
        {"MoneyTypeRate", "TfrInfoMoneyTypeRateSettings", period,
         [](TInfoWindowModule *m) {
             // The range starts at offset 0, and one click on the next button makes it 1.
             return static_cast<TInfoMoneyTypeRateModule *>(m)->Filter->DateRange->Offset() == 1;
         }},
        {"Plan", "TfrInfoPlanSettings", [plan](QWidget *frame) { ChooseExpensePlan(frame, plan); },
         [plan](TInfoWindowModule *m) { return static_cast<TInfoPlanModule *>(m)->ExpensePlans == IdToStr(plan); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        auto settings = MakeTestInfoSettings({{QLatin1String(c.Type), QStringLiteral("M")}}, {{QStringLiteral("M")}});
        auto *card = OpenCard(*settings);
        ASSERT_NE(card, nullptr);
        TInfoWindowModule *module = card->EditedSettings()->Modules->FindModule(QStringLiteral("M"));
        // M stands in cell 0 of the only page, so it is selected when the card opens and its frame
        // is the current page of the list.
        ASSERT_EQ(card->SelectedModule(), module);
        auto *frame = dynamic_cast<TfrInfoWindowModuleSettings *>(card->frModules->Page(card->frModules->SelectedIndex()));
        ASSERT_NE(frame, nullptr);
        // The card clears the frames' component names.
        EXPECT_STREQ(frame->metaObject()->className(), c.Frame);
        EXPECT_TRUE(frame->isVisible());
        // The frame must edit the very object the card holds. On another object the edit would
        // show in the frame but be missing from what OK hands over.
        EXPECT_EQ(frame->Module(), module);
        // Showing the module's settings edits nothing.
        EXPECT_FALSE(card->Modified());
        EXPECT_FALSE(module->IsModified());
        // Until something is edited the button carries the caption of its action. The first edit
        // turns it into "Сохранить", which is checked again below.
        EXPECT_EQ(card->btnOK->text(), card->aOK->text());
        EXPECT_NE(card->btnOK->text(), QStringLiteral("Сохранить"));
        Shot(card, QStringLiteral("info-card-%1.png").arg(QLatin1String(c.Type)));
        // Whole in a main window 1000 pixels wide: the module's settings and the page's name.
        EXPECT_EQ(WindowSweep::CutFieldFindings(card), QStringList());
        EXPECT_TRUE(WindowTest::TextFitsLineEdit(card->edPageName)) << card->edPageName->width();

        c.Edit(frame);
        WindowTest::PumpEvents();
        EXPECT_TRUE(c.Edited(module));
        EXPECT_TRUE(module->IsModified());
        EXPECT_TRUE(card->Modified());
        EXPECT_EQ(card->btnOK->text(), QStringLiteral("Сохранить"));
        card->aOK->trigger();
        WindowTest::PumpEvents();
        // Looked up again in the window's settings by name, since the module pointer above belongs
        // to the card, which OK has closed.
        EXPECT_TRUE(c.Edited(window->Settings()->Modules->FindModule(QStringLiteral("M"))));
        // Closing the forms leaves the pointer dangling, so it is cleared before the next kind
        // opens a window of its own.
        CloseAllForms();
        window = nullptr;
    }
}

// ---- every module's settings kept: after the window is opened again and in a new process

namespace {

// Where the new process finds the database and the module texts to compare with.
QString UVLInfoWindowSettingsCardExpectedFile(const QString &folder)
{
    // The parent passes its temporary folder and the child its CrashChildFolder(), so both must
    // name the same folder for the child to find the file.
    return folder + QStringLiteral("/expected.xml");
}

// The modules of the stored "InfoWindow" settings of the user, each as its XML text.
QStringList UVLInfoWindowSettingsCardStoredModules()
{
    // Loads for the current settings user, so the user id must be set before the call. The texts
    // come in the stored order of the modules, and the callers compare them by position.
    TInfoWindowFormSettings stored;
    GetUserSettingsManager()->Load(&stored, QStringLiteral("InfoWindow"));
    QStringList texts;
    for (int i = 0; i < stored.Settings->Modules->LoadedCount(); ++i)
        texts << ObjectToXmlText(stored.Settings->Modules->Item(i)->GetModule());
    return texts;
}

// The database the first process left, copied for this one.
class InfoWindowSettingsInANewProcess : public TFinanceDbTest
{
protected:
    // The parent must have put vl.fdb into the folder before it starts this process.
    QString SourceDatabase() override { return CrashChildFolder() + QStringLiteral("/vl.fdb"); }
};

} // namespace

// Started by the test below as a process of its own: it reads the settings the first process stored.
TEST_F(InfoWindowSettingsInANewProcess, DISABLED_ReadsTheModulesBack)
{
    // The DISABLED_ prefix keeps googletest from running this in a normal pass, where there would
    // be no parent, folder or expected file.
    CrashChildReady();
    // Settings are stored per user, and a new process does not know which one. The parent passes
    // the id in this variable; if it is not set, toLongLong gives 0.
    SetSettingsUserId(qEnvironmentVariable("VELMORA_INFO_USER").toLongLong());
    QFile file(UVLInfoWindowSettingsCardExpectedFile(CrashChildFolder()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The separator must be the one the parent joined the texts with, or the two lists differ in
    // length.
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n--\n"));
    const QStringList stored = UVLInfoWindowSettingsCardStoredModules();
    // Set back before the assertions, because a failed ASSERT returns at once and would leave the
    // user id in place.
    SetSettingsUserId(0);
    ASSERT_EQ(stored.size(), expected.size());
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored.at(i), expected.at(i)) << i;
    // HasFailure covers the EXPECT comparisons above. The parent waits for "same", so a difference
    // in one text is enough to fail it there as well. A failed ASSERT returns earlier and says
    // neither word.
    CrashChildSays(HasFailure() ? "differ" : "same");
}

// Edits one module of every kind in a single card, then checks the settings at four stages: in the
// card, in the window opened again, in the stored record, and in a second process over a copy of
// the database. The Edited checks look at the fields that were changed, while the XML texts also
// catch a change in the rest of a module's settings.
TEST_F(InfoWindowCardModules, EveryModulesSettingsReadBackAfterReopeningAndInANewProcess)
{
    Start({"InfoWindow", "InfoWindowSettingsCard", "MoneyTypeMultiPickList", "IncomePlanMultiPickList",
           "ExpensePlanMultiPickList", "MoneyTransferPlanMultiPickList", "BorrowingMultiPickList",
           "LendingMultiPickList"});
    // Ties the window to its stored settings, so it must come before the window is first opened.
    // The reopening check depends on it.
    AssociateFormSettings<TfrmInfoWindow, TInfoWindowFormSettings>(manager);
    const TId plan = NewExpensePlan();
    // A budget of one group with a loaf under it.
    TBudget budget;
    // The budget and the two keys are captured by reference in the table below, so they are
    // declared at test level and filled before the edits run.
    budget.SetAttrValue("Name", "Дом");
    budget.SetAttrValue("MoneyType", Rub);
    QString foodKey, loafKey;
    {
        // False selects the expense side, as it does in FindNode below. The part and its line
        // sources live for this block alone; what remains afterwards is the saved budget and the
        // two keys as strings.
        TBudgetPartData part(&budget, false);
        IBudgetLineSourcePtr food;
        std::dynamic_pointer_cast<IBudgetNodeCreate>(std::make_shared<TBudgetRootSource>(&part))
            ->CreateNode(QStringLiteral("Питание"), food);
        std::dynamic_pointer_cast<IBudgetLineAddChildComms>(food)->AddChildComms({}, {Loaf});
        budget.Save();
        foodKey = food->GetTargetKey();
        TBudgetLineSourceArray children;
        food->GetChildren(children);
        ASSERT_EQ(children.size(), 1);
        loafKey = children.first()->GetTargetKey();
    }
    // Sets a module field through the frame's data object for settings that have no simple control
    // to click. Ending the edit also brings in a change that was clicked just before it, as in the
    // Account and Credit rows.
    const auto field = [](QWidget *frame, const char *name, const TVariant &value) {
        auto *f = static_cast<TfrInfoWindowModuleSettings *>(frame);
        f->codModule->Edit();
        f->codModule->FieldByName(QLatin1String(name))->SetValue(value);
        f->codModule->CheckBrowseMode();
    };
    const struct
    {
        const char *Type;
        std::function<void(QWidget *)> Edit;
        std::function<bool(TInfoWindowModule *)> Edited;
    } cases[] = {
        {"Account",
         [&](QWidget *frame) {
             static_cast<TfrInfoAccountSettings *>(frame)->rgSorting->Button(1)->click();
             field(frame, "MoneyType", Usd);
         },
         [&](TInfoWindowModule *m) {
             auto *a = static_cast<TInfoAccountModule *>(m);
             return a->Sorting == iasBalance && a->MoneyType == Usd;
         }},
        {"IncomeExpenseBalance",
         [](QWidget *frame) {
             IncludeTransfers(frame);
             NextPeriod(frame);
         },
         [](TInfoWindowModule *m) {
             // Two edits from two helpers, both of which must hold: the second must not undo the
             // first.
             return ReportFilter(m)->IncludeTransfers && ReportFilter(m)->DateRange->Offset() == 1;
         }},
        {"IncomeTop", [&](QWidget *frame) { field(frame, "TopCount", 3); },
         [](TInfoWindowModule *m) { return static_cast<TInfoIncomeExpenseTopModule *>(m)->TopCount == 3; }},
        {"ExpenseTop", [&](QWidget *frame) { field(frame, "SortOrder", qint32(iietsoASC)); },
         [](TInfoWindowModule *m) { return static_cast<TInfoIncomeExpenseTopModule *>(m)->SortOrder == iietsoASC; }},
        {"MoneyTypeRate", NextPeriod,
         [](TInfoWindowModule *m) {
             return static_cast<TInfoMoneyTypeRateModule *>(m)->Filter->DateRange->Offset() == 1;
         }},
        {"Plan", [plan](QWidget *frame) { ChooseExpensePlan(frame, plan); },
         [plan](TInfoWindowModule *m) { return static_cast<TInfoPlanModule *>(m)->ExpensePlans == IdToStr(plan); }},
        // The lines to show, chosen in the tree of the budget's expenses.
        {"Budget",
         [&](QWidget *frame) {
             auto *f = static_cast<TfrInfoBudgetSettings *>(frame);
             // The budget has to be chosen first. The trees are then rebuilt from it, and without
             // that FindNode would have no lines to find.
             field(frame, "Budget", budget.Id());
             f->RebuildTrees();
             for (const QString &key : {foodKey, loafKey}) {
                 TBudgetPartNode *node = f->FindNode(false, key);
                 ASSERT_NE(node, nullptr);
                 f->frExpenses->ToggleNode(node);
             }
         },
         [&](TInfoWindowModule *m) {
             auto *b = static_cast<TInfoBudgetModule *>(m);
             // The ids are compared as a list, so their order counts: the group was switched on
             // first, then the loaf.
             return b->Budget == budget.Id() && b->ExpenseItems->PersistentIdList() == QStringList{foodKey, loafKey};
         }},
        {"Calendar",
         [&](QWidget *frame) {
             // Both values are checked together, so the click on the time option must keep the
             // period that was set before it.
             field(frame, "Period", qint32(icpWeek));
             static_cast<TfrInfoCalendarSettings *>(frame)->edShowTime->click();
         },
         [](TInfoWindowModule *m) {
             auto *c = static_cast<TInfoCalendarModule *>(m);
             return c->Period == icpWeek && c->ShowTime;
         }},
        {"Credit",
         [&](QWidget *frame) {
             static_cast<TfrInfoCreditSettings *>(frame)->edActualBorrowings->click();
             field(frame, "ValueType", qint32(icivtPaid));
         },
         [](TInfoWindowModule *m) {
             auto *c = static_cast<TInfoCreditModule *>(m);
             return c->ActualBorrowings && c->ValueType == icivtPaid;
         }},
    };
    QList<std::pair<QString, QString>> modules;
    QStringList cells;
    for (const auto &c : cases) {
        // The kind's name serves as the module's name too, so a row of the table leads straight to
        // its module.
        modules.append({QLatin1String(c.Type), QLatin1String(c.Type)});
        cells << QLatin1String(c.Type);
    }
    auto settings = MakeTestInfoSettings(modules, {cells});
    // The nine modules need a grid of 3 by 3; at the default width of 2 columns the tile positions
    // used below would not hold.
    settings->GetActivePage()->XDim = 3;
    settings->GetActivePage()->YDim = 3;
    auto *card = OpenCard(*settings);
    ASSERT_NE(card, nullptr);
    // All kinds are edited before the single OK, so switching from one frame to the next must not
    // lose what was set in an earlier one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        card->SelectModule(QLatin1String(c.Type));
        WindowTest::PumpEvents();
        auto *frame = dynamic_cast<TfrInfoWindowModuleSettings *>(card->frModules->Page(card->frModules->SelectedIndex()));
        ASSERT_NE(frame, nullptr);
        c.Edit(frame);
        WindowTest::PumpEvents();
        EXPECT_TRUE(c.Edited(card->EditedSettings()->Modules->FindModule(QLatin1String(c.Type))));
    }
    Shot(card, "info-card-every-kind-edited.png");
    card->aOK->trigger();
    WindowTest::PumpEvents();
    // Taken from the window after OK, in the order of the table. These texts are the reference for
    // each later stage.
    QStringList texts;
    for (const auto &c : cases)
        texts << ObjectToXmlText(window->Settings()->Modules->FindModule(QLatin1String(c.Type)));

    // Closed and opened again: every setting as it was made.
    EXPECT_TRUE(window->CloseForm());
    WindowTest::PumpEvents();
    window = nullptr;
    // The window is opened directly and not through OpenCard, which would assign the prepared
    // settings again and hide a load that failed.
    manager.OpenForm("InfoWindow", QString(), nullptr, window);
    ASSERT_NE(window, nullptr);
    window->SubWindow()->resize(960, 720);
    WindowTest::PumpEvents();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Type);
        TInfoWindowModule *m = window->Settings()->Modules->FindModule(QLatin1String(cases[i].Type));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(cases[i].Edited(m));
        EXPECT_EQ(ObjectToXmlText(m), texts.at(i));
    }
    // The budget's tile shows the chosen lines.
    auto *budgetFrame = window->Tile(0, 2)->findChild<TfrInfoBudget *>();
    ASSERT_NE(budgetFrame, nullptr);
    // Two lines, the group and the loaf under it, the ones that were switched on in the settings
    // frame.
    EXPECT_EQ(budgetFrame->Grid()->ExpenseLines().size(), 2);
    Shot(window, "info-window-every-kind-reopened.png");
    CloseAllForms();
    window = nullptr;

    // A new process over the database this one leaves: the same texts.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // The inner block closes the file and so flushes it to disk before the child reads it.
        QFile file(UVLInfoWindowSettingsCardExpectedFile(folder.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(texts.join(QStringLiteral("\n--\n")).toUtf8());
    }
    // Checked here first, so that a failure in the child points at reading in a new process and
    // not at storing.
    EXPECT_EQ(UVLInfoWindowSettingsCardStoredModules(), texts);
    // The database file is copied while nothing here holds it: first the objects that work over
    // the storage go, then the connection itself. Copying under an open connection could miss
    // pages not yet written.
    dm.reset();
    FreeDefaultSettingsManager();
    Storage->Disconnect();
    ASSERT_TRUE(QFile::copy(Path, folder.filePath(QStringLiteral("vl.fdb"))));
    // This process connects to its own file again, while the child works from the copy in the
    // folder.
    Storage->Connect(QString(), Path, QString(), QString());
    // The name must match the fixture and the test exactly, with the DISABLED_ prefix, or the
    // child finds no test to run.
    TCrashChild child(QStringLiteral("InfoWindowSettingsInANewProcess.DISABLED_ReadsTheModulesBack"), folder.path());
    child.SetVariable(QStringLiteral("VELMORA_INFO_USER"), QString::number(User));
    ASSERT_TRUE(child.Start()) << child.Output();
    EXPECT_TRUE(child.WaitFor("same", 120000)) << child.Output();
    // The word "same" is sent from inside the test, so the exit code is checked too: it also
    // covers a failure during the child's teardown.
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
}

// Going through the modules of every kind: each entry of the list shows whole or shortened and
// told whole, each settings frame whole, and the cells beside them stay where they are.
TEST_F(InfoWindowCardModules, EveryKindsSettingsShowWholeAndTheCellsStayPut)
{
    Start({"InfoWindow", "InfoWindowSettingsCard", "MoneyTypeMultiPickList", "IncomePlanMultiPickList",
           "ExpensePlanMultiPickList", "MoneyTransferPlanMultiPickList", "BorrowingMultiPickList",
           "LendingMultiPickList"});
    const char *const kinds[] = {"Account", "IncomeExpenseBalance", "IncomeTop", "ExpenseTop", "MoneyTypeRate",
                                 "Plan", "Budget", "Calendar", "Credit"};
    QList<std::pair<QString, QString>> modules;
    for (const char *kind : kinds)
        modules.append({QLatin1String(kind), QLatin1String(kind)});
    // Account alone stands in a cell. The other eight modules are on no page and are reached
    // through the list of modules.
    auto settings = MakeTestInfoSettings(modules, {{QStringLiteral("Account")}});
    auto *card = OpenCard(*settings);
    ASSERT_NE(card, nullptr);
    QListWidget *list = card->frModules->lbPages;
    // -1 means not measured yet. The first kind sets the position, and the later ones, whose
    // frames may need another width, must leave the cells at that same x.
    int cellsLeft = -1;
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        card->SelectModule(QLatin1String(kind));
        WindowTest::PumpEvents();
        const QWidget *frame = card->frModules->Page(card->frModules->SelectedIndex());
        ASSERT_NE(frame, nullptr);
        // Neither pressed below what it needs nor cut off: what does not fit scrolls.
        EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
        EXPECT_GE(frame->x(), 0);
        const QScrollArea *area = card->scModuleFrame;
        // The scroll bar is demanded when the frame is wider than the visible part of its area,
        // since the rest could not be reached without it.
        if (frame->width() > area->viewport()->width()) {
            EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
        }
        // The list and the frame area are mapped to the card because x values of different parents
        // cannot be compared. The area must begin at or after the right edge of the list.
        EXPECT_GE(area->mapTo(card, QPoint()).x(), list->mapTo(card, QPoint(list->width(), 0)).x());
        // Each entry whole, or shortened with "…" and told whole as its tooltip where the card
        // has no room for the list beside the settings and the cells.
        EXPECT_EQ(ChartSweep::CutListEntryFindings(list, QLatin1String(kind)), QStringList());
        const int left = card->pbCells->mapTo(card, QPoint()).x();
        if (cellsLeft < 0)
            cellsLeft = left;
        EXPECT_EQ(left, cellsLeft);
        // The mapped point lies one pixel past the last column of the cells, so it may equal the
        // card's width but not exceed it.
        EXPECT_LE(card->pbCells->mapTo(card, QPoint(card->pbCells->width(), 0)).x(), card->width());
        EXPECT_EQ(WindowSweep::CutFieldFindings(card), QStringList());
    }
    Shot(card, "info-card-every-kind.png");
}
