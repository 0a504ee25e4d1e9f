#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
#include "../Frames/InfoModuleTestEnv.h"
#include "../Frames/InfoWindowTestModules.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKDateRangeFilter.h"
#include "UKMultiPageSettings.h"
#include "UKObjectSelectList.h"
#include "UVLExpensePlan.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UVLInfoAccountFrame.h"
#include "UVLInfoAccountSettingsFrame.h"
#include "UVLInfoIncomeExpenseReportFrame.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLInfoPlanFrame.h"
#include "UVLInfoPlanSettingsFrame.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLInfoWindow.h"
#include "UVLInfoWindowModuleEditDlg.h"
#include "UVLInfoWindowSettingsCard.h"

#include <QAction>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>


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
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(28, 31)), 8);
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(199, 89)), 20);
    EXPECT_EQ(InfoWindowCellAt(client, 7, 3, QPoint(200, 5)), -1);
}

namespace {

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
        manager.OpenForm("InfoWindow", QString(), nullptr, window);
        if (!window)
            return nullptr;
        window->Settings()->Assign(settings);
        window->RebuildTiles();
        auto *card = dynamic_cast<TfrmInfoWindowSettingsCard *>(window->OpenSettingsCard());
        WindowTest::PumpEvents();
        return card;
    }

    // An answer to the module dialog: the name typed, the kind chosen when given, then OK.
    static WindowTest::TDialogAnswerer::TAnswer ModuleDialogAnswer(const QString &name, const QString &type = QString(),
                                                       const QString &shot = QString(), const QString &folder = {})
    {
        return [=](QWidget *w) {
            auto *dlg = dynamic_cast<TfrmInfoWindowModuleEditDlg *>(w);
            ASSERT_NE(dlg, nullptr);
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

    TfrmInfoWindow *window = nullptr;
};

} // namespace

TEST_F(InfoWindowCard, ANewPageTakesTheFirstFreeNumberWhateverTheCase)
{
    auto s = MakeTestInfoSettings({}, {{}, {}});
    s->Pages->Item(0)->PageName = QStringLiteral("Новая вкладка-1");
    s->Pages->Item(1)->PageName = QStringLiteral("НОВАЯ ВКЛАДКА-2");
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->aMoveLeftCellsPage->isEnabled());
    card->aAddCellsPage->trigger();
    const TInfoWindowSettings *edited = card->EditedSettings();
    ASSERT_EQ(edited->Pages->LoadedCount(), 3);
    EXPECT_EQ(edited->Pages->Item(2)->PageName, QStringLiteral("Новая вкладка-3"));
    EXPECT_EQ(edited->ActivePageIndex, 2);
    EXPECT_EQ(card->tcCellsPages->count(), 3);
    EXPECT_EQ(card->tcCellsPages->currentIndex(), 2);
    EXPECT_EQ(card->edPageName->text(), QStringLiteral("Новая вкладка-3"));
    EXPECT_TRUE(card->aMoveLeftCellsPage->isEnabled());
    EXPECT_FALSE(card->aMoveRightCellsPage->isEnabled());
    EXPECT_TRUE(card->Modified());
}

TEST_F(InfoWindowCard, TheWidthTakesOnlyNumbersAboveZero)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    const TInfoWindowCellsPage *page = card->EditedSettings()->GetActivePage();
    for (const char *text : {"0", "abc"}) {
        card->edXDim->setText(QLatin1String(text));
        emit card->edXDim->textEdited(card->edXDim->text());
        EXPECT_EQ(page->XDim, 2) << text;
    }
    card->edXDim->setText(QStringLiteral("3"));
    emit card->edXDim->textEdited(QStringLiteral("3"));
    EXPECT_EQ(page->XDim, 3);
}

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

TEST_F(InfoWindowCard, ADropOnTheModulesOwnCellIsRefusedAndOnAnotherMovesIt)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}, {"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    TInfoWindowModule *x = card->EditedSettings()->Modules->FindModule("X");
    std::unique_ptr<QMimeData> data(card->ModuleDragData(x));
    EXPECT_EQ(card->DropModule(data.get(), 0), nullptr);
    EXPECT_EQ(card->DropModule(data.get(), 3), x);
    QMimeData windowDrag;
    windowDrag.setData(TfrmInfoWindow::DragMimeType(), data->data(TfrmInfoWindowSettingsCard::DragMimeType()));
    EXPECT_EQ(card->DropModule(&windowDrag, 3), nullptr);
    card->DropOnCell(data.get(), 3);
    EXPECT_EQ(InfoWindowTestCells(card->EditedSettings()->Pages->Item(0)), QStringList{"3=X"});
    EXPECT_EQ(InfoWindowTestCells(card->EditedSettings()->Pages->Item(1)), QStringList{"0=X"});
    EXPECT_EQ(card->SelectedCell(), 3);
}

TEST_F(InfoWindowCard, ACopyIsNamedAfterTheFreeNumberAndADuplicateNameIsRefused)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "X1"}}, {{"X"}});
    static_cast<TTestInfoModuleA *>(s->Modules->FindModule("X"))->Amount = 7;
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    card->SelectModule("X");
    {
        WindowTest::TDialogAnswerer answers;
        answers.Then([&](QWidget *w) {
            auto *dlg = dynamic_cast<TfrmInfoWindowModuleEditDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Editing()->Name, QStringLiteral("X2"));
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
        answers.Then(ModuleDialogAnswer("x1", "TestA", "info-window-module-dialog.png", shots.path()))
            .ThenClick(QMessageBox::Ok)
            .Then([](QWidget *w) { WindowTest::TDialogAnswerer::CloseDialog(w); });
        card->aAddModule->trigger();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Модуль с названием \"X1\" уже существует."});
    }
    EXPECT_EQ(card->EditedSettings()->Modules->LoadedCount(), count);
    EXPECT_EQ(card->frModules->PageCount(), count);
}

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
    EXPECT_EQ(edited->FirstPageOfModule("Z"), -1);
}

TEST_F(InfoWindowCard, OkAppliesTheCopyToTheWindowAndCancelDropsIt)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}}, {{"X"}});
    TfrmInfoWindowSettingsCard *card = OpenCard(*s);
    ASSERT_NE(card, nullptr);
    card->aAddCellsPage->trigger();
    card->aCancel->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(window->Settings()->Pages->LoadedCount(), 1);

    card = dynamic_cast<TfrmInfoWindowSettingsCard *>(window->OpenSettingsCard());
    ASSERT_NE(card, nullptr);
    card->aAddCellsPage->trigger();
    EXPECT_EQ(card->btnOK->text(), QStringLiteral("Сохранить"));
    card->aOK->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(window->Settings()->Pages->LoadedCount(), 2);
    EXPECT_EQ(window->tcInformation->count(), 2);
    EXPECT_EQ(window->tcInformation->currentIndex(), 1);
}

TEST_F(InfoWindowCard, TheWindowsCellMenuListsTheModulesAndOpensTheCardOnItsCell)
{
    auto s = MakeTestInfoSettings({{"TestA", "X"}, {"TestB", "Y"}}, {{"X", "", "", "Y"}, {"Y"}});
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
    menu->CellIndex = 1;
    menu->BuildItems();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"X [Проба А]", "Y [бета-проба]", "", "Очистить", "", "Настройки..."}));
    menu->actions().last()->trigger();
    WindowTest::PumpEvents();
    auto *card = manager.FindInstances("InfoWindowSettingsCard", QString()).value(0);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(static_cast<TfrmInfoWindowSettingsCard *>(card)->SelectedCell(), 1);
}

// ---- the module kinds' settings frames inside the card

namespace {

class InfoWindowCardModules : public TInfoModuleTest
{
protected:
    void TearDown() override
    {
        CloseAllForms();
        TInfoModuleTest::TearDown();
    }
    TfrmInfoWindow *window = nullptr;
};

} // namespace

TEST_F(InfoWindowCardModules, EachKindsSettingsFrameEditsTheCardsModuleAndOkHandsItToTheWindow)
{
    Start({"InfoWindow", "InfoWindowSettingsCard", "MoneyTypeMultiPickList", "IncomePlanMultiPickList",
           "ExpensePlanMultiPickList", "MoneyTransferPlanMultiPickList"});
    TExpensePlan plan;
    plan.SetAttrValue("Name", "Аренда");
    plan.SetAttrValue("MoneyType", Rub);
    plan.SetAttrValue("Account", A);
    plan.Save();
    const auto period = [](QWidget *frame) {
        frame->findChild<TfrDateRangeFilter *>()->sbNext->click();
    };
    const auto includeTransfers = [](QWidget *frame) {
        auto *filter = frame->findChild<TfrIncomeExpenseReport *>();
        filter->cbIncludeTransfers->click();
        filter->codFilter->CheckBrowseMode();
    };
    const auto reportFilter = [](TInfoWindowModule *m) {
        return static_cast<TInfoIncomeExpenseReportModule *>(m)->Filter();
    };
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
             return static_cast<TInfoMoneyTypeRateModule *>(m)->Filter->DateRange->Offset() == 1;
         }},
        {"Plan", "TfrInfoPlanSettings",
         [id = plan.Id()](QWidget *frame) {
             auto *f = static_cast<TfrInfoPlanSettings *>(frame);
             f->oslFIlter->Items().Item(1)->SetIds({id});
             f->oslFIlter->Items().Item(1)->WriteToField();
             f->codModule->CheckBrowseMode();
         },
         [id = plan.Id()](TInfoWindowModule *m) {
             return static_cast<TInfoPlanModule *>(m)->ExpensePlans == IdToStr(id);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        auto settings = MakeTestInfoSettings({{QLatin1String(c.Type), QStringLiteral("M")}}, {{QStringLiteral("M")}});
        manager.OpenForm("InfoWindow", QString(), nullptr, window);
        ASSERT_NE(window, nullptr);
        window->Settings()->Assign(*settings);
        window->RebuildTiles();
        auto *card = dynamic_cast<TfrmInfoWindowSettingsCard *>(window->OpenSettingsCard());
        ASSERT_NE(card, nullptr);
        card->resize(900, 640);
        WindowTest::PumpEvents();
        TInfoWindowModule *module = card->EditedSettings()->Modules->FindModule(QStringLiteral("M"));
        ASSERT_EQ(card->SelectedModule(), module);
        auto *frame = dynamic_cast<TfrInfoWindowModuleSettings *>(card->frModules->Page(card->frModules->SelectedIndex()));
        ASSERT_NE(frame, nullptr);
        // The card clears the frames' component names.
        EXPECT_STREQ(frame->metaObject()->className(), c.Frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->Module(), module);
        // Showing the module's settings edits nothing.
        EXPECT_FALSE(card->Modified());
        EXPECT_FALSE(module->IsModified());
        EXPECT_EQ(card->btnOK->text(), card->aOK->text());
        EXPECT_NE(card->btnOK->text(), QStringLiteral("Сохранить"));
        Shot(card, QStringLiteral("info-card-%1.png").arg(QLatin1String(c.Type)));

        c.Edit(frame);
        WindowTest::PumpEvents();
        EXPECT_TRUE(c.Edited(module));
        EXPECT_TRUE(module->IsModified());
        EXPECT_TRUE(card->Modified());
        EXPECT_EQ(card->btnOK->text(), QStringLiteral("Сохранить"));
        card->aOK->trigger();
        WindowTest::PumpEvents();
        EXPECT_TRUE(c.Edited(window->Settings()->Modules->FindModule(QStringLiteral("M"))));
        CloseAllForms();
        window = nullptr;
    }
}
