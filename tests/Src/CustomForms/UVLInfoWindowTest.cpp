#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
#include "../Frames/InfoModuleTestEnv.h"
#include "../Frames/InfoWindowTestModules.h"
#include "ChartOnScreen.h"

#include "UDBEditorLookup.h"
#include "UKCard.h"
#include "UKCollation.h"
#include "UKCurrentUser.h"
#include "UKDefaultSettingsCard.h"
#include "UKDefaultSettingsManager.h"
#include "UKGUIUtils.h"
#include "UKGenericMDIDlg.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKUserSettings.h"
#include "UVLAccount.h"
#include "UVLDefaultSettingsFrames.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLInfoAccountFrame.h"
#include "UVLInfoBudgetFrame.h"
#include "UVLInfoCreditFrame.h"
#include "UVLInfoWindow.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyItemListGrid.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(InfoWindowLayout, TileSizesFollowTheStoredOnesAndKeepTheMinimum)
{
    const struct
    {
        const char *Name;
        QList<int> Stored;
        int Base, Available;
        QList<int> Expected;
    } cases[] = {
        {"600 wide, no sizes stored yet", {198, 198}, 600, 600, {198, 198, 198}},
        {"400 high", {198}, 400, 400, {198, 199}},
        {"recorded at 900, shown at 450", {300, 300}, 900, 450, {150, 150, 144}},
        {"too narrow for the last: the first give up pixels", {100, 100}, 300, 20, {4, 6, 4}},
        {"too narrow for all: at least the minimum each", {100, 100}, 300, 5, {4, 4, 4}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComputeTileSizes(c.Stored, c.Base, c.Available, 3, 4), c.Expected) << c.Name;
}

TEST(InfoWindowLayout, ASplitterStopsAtTheMinimumAndMovesItsRowInEveryColumn)
{
    // Two columns of two rows: tiles 100 high, row splitters at 100, a column splitter at 100.
    QList<TTileAreaControl> controls = {
        {QRect(0, 0, 100, 100), false},   {QRect(0, 100, 100, 3), true}, {QRect(0, 103, 100, 97), false},
        {QRect(100, 0, 3, 200), true},    {QRect(103, 0, 97, 100), false}, {QRect(103, 100, 97, 3), true},
        {QRect(103, 103, 97, 97), false},
    };
    QList<TTileAreaControl> unchanged = controls;
    EXPECT_EQ(ClampAndApply(controls, 1, 0, 4, -50, false), 4);
    EXPECT_EQ(ClampAndApply(controls, 1, 0, 4, 150, false), 150);
    EXPECT_EQ(ClampAndApply(controls, 1, 0, 4, 500, false), 193);
    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i].Bounds, unchanged[i].Bounds);
    EXPECT_EQ(ClampAndApply(controls, 1, 0, 4, 40, true), 40);
    EXPECT_EQ(controls[0].Bounds, QRect(0, 0, 100, 40));
    EXPECT_EQ(controls[4].Bounds, QRect(103, 0, 97, 40));
    EXPECT_EQ(controls[1].Bounds, QRect(0, 40, 100, 3));
    EXPECT_EQ(controls[5].Bounds, QRect(103, 40, 97, 3));
    EXPECT_EQ(controls[2].Bounds, QRect(0, 43, 100, 157));
    EXPECT_EQ(controls[6].Bounds, QRect(103, 43, 97, 157));
    EXPECT_EQ(controls[3].Bounds, QRect(100, 0, 3, 200));
    // The column splitter moves itself and resizes the tiles and row splitters beside it.
    EXPECT_EQ(ClampAndApply(controls, 3, 1, 4, 120, true), 120);
    EXPECT_EQ(controls[3].Bounds, QRect(120, 0, 3, 200));
    EXPECT_EQ(controls[0].Bounds.width(), 120);
    EXPECT_EQ(controls[1].Bounds.width(), 120);
    EXPECT_EQ(controls[4].Bounds, QRect(123, 0, 77, 40));
}

namespace {

class InfoWindow : public TFinanceDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        TTestGraphTextFrame::Reset();
        ShowMdiHost(900, 700);
        RegisterProgramForms({"InfoWindow"});
    }
    void TearDown() override
    {
        CloseAllForms();
        TTestGraphTextFrame::Reset();
        TFinanceDbTest::TearDown();
    }

    TfrmInfoWindow *Open(const TInfoWindowSettings *settings)
    {
        TfrmInfoWindow *window = nullptr;
        manager.OpenForm("InfoWindow", QString(), nullptr, window);
        if (!window)
            return nullptr;
        if (settings) {
            window->Settings()->Assign(*settings);
            window->RebuildTiles();
        }
        WindowTest::PumpEvents();
        return window;
    }

    static TTestInfoModuleA *A(TInfoWindowSettings *s, const char *name)
    {
        return static_cast<TTestInfoModuleA *>(s->Modules->FindModule(QLatin1String(name)));
    }

    // Modules X, Y (kind A, lines), F (fails at set-up), L (fails at its lines), N (kind B).
    std::unique_ptr<TInfoWindowSettings> Sample(const QList<QStringList> &pages)
    {
        auto s = MakeTestInfoSettings(
            {{"TestA", "X"}, {"TestA", "Y"}, {"TestA", "F"}, {"TestA", "L"}, {"TestB", "N"}}, pages);
        A(s.get(), "X")->Amount = 10;
        A(s.get(), "Y")->Amount = 20;
        A(s.get(), "F")->Amount = -1;
        A(s.get(), "L")->Amount = -2;
        static_cast<TTestInfoModuleB *>(s->Modules->FindModule(QStringLiteral("N")))->Note = QStringLiteral("заметка");
        return s;
    }
};

// The settings card as the window sees it: OK hands over its own copy.
class TFakeInfoCard : public TfrmGenericMDIDlg, public IInfoWindowSettingsEditor
{
public:
    explicit TFakeInfoCard(const TInfoWindowSettings &from)
        : TfrmGenericMDIDlg(TFormContext{})
    {
        Edited.Assign(from);
    }
    TInfoWindowSettings *EditedSettings() const override { return const_cast<TInfoWindowSettings *>(&Edited); }
    void SelectCell(int) override {}
    TInfoWindowSettings Edited;
};

} // namespace

TEST_F(InfoWindow, TabsOnlyForMoreThanOnePageAndAFirstPageOfItsOwn)
{
    TfrmInfoWindow *window = Open(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Settings()->Pages->LoadedCount(), 1);
    EXPECT_EQ(window->Settings()->Pages->Item(0)->PageName, QStringLiteral("Главная"));
    EXPECT_TRUE(window->tcInformation->isHidden());
    EXPECT_EQ(window->Tile(1, 1)->ShownText(), QStringLiteral("Щелкните правой кнопкой мыши для выбора модуля"));
    auto s = Sample({{"X"}, {"Y"}});
    window->Settings()->Assign(*s);
    window->RebuildTiles();
    EXPECT_FALSE(window->tcInformation->isHidden());
    EXPECT_EQ(window->tcInformation->count(), 2);
    EXPECT_EQ(window->tcInformation->tabText(1), QStringLiteral("Вкладка 2"));
}

TEST_F(InfoWindow, TheDefaultSizesAt96DpiAndASplitterDragStoredFromColumnZero)
{
    if (ScaleToScreenDPI(96) != 96)
        GTEST_SKIP() << "the figures are those of 96 dpi";
    auto s = Sample({{"X", "", "", "Y", "", ""}});
    s->GetActivePage()->XDim = 3;
    TfrmInfoWindow *window = Open(s.get());
    ASSERT_NE(window, nullptr);
    // The tile area alone sized, as the form's layout would leave it.
    window->layout()->setEnabled(false);
    window->Settings()->GetActivePage()->BaseWidth = 0;
    window->pnlInformation->resize(600, 400);
    window->LayoutTiles();
    const TInfoWindowCellsPage *page = window->Settings()->GetActivePage();
    EXPECT_EQ(page->Widths->Sizes(), (QList<int>{198, 198}));
    EXPECT_EQ(page->Heights->Sizes(), QList<int>{198});
    EXPECT_EQ(window->Tile(2, 0)->geometry(), QRect(402, 0, 198, 198));
    EXPECT_EQ(window->Tile(2, 1)->geometry(), QRect(402, 201, 198, 199));

    // A row splitter dragged far up stops at the minimum of the tiles above, in every column.
    TTileSplitter *splitter = window->RowSplitter(1, 0);
    const QPoint grab(10, 1);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, splitter->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(splitter, &e);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    EXPECT_TRUE(splitter->Tracking());
    send(QEvent::MouseMove, grab + QPoint(0, -500), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grab + QPoint(0, -500), Qt::NoButton);
    EXPECT_EQ(window->Tile(0, 0)->height(), 4);
    EXPECT_EQ(window->Tile(2, 0)->height(), 4);
    EXPECT_EQ(window->Tile(1, 1)->geometry().top(), 7);
    EXPECT_EQ(page->Heights->Sizes(), QList<int>{4});
    EXPECT_EQ(page->BaseHeight, 400);
}

TEST_F(InfoWindow, AnAreaWithoutWidthLaysNothingOutAndRecordsNoBase)
{
    auto s = Sample({{"X"}});
    TfrmInfoWindow *window = Open(s.get());
    ASSERT_NE(window, nullptr);
    window->Settings()->GetActivePage()->BaseWidth = 0;
    window->layout()->setEnabled(false);
    window->pnlInformation->resize(0, 300);
    window->LayoutTiles();
    EXPECT_EQ(window->Settings()->GetActivePage()->BaseWidth, 0);
}

TEST_F(InfoWindow, FramesAreKeptAcrossAPageSwitchAndAnOkThatChangedAnotherModule)
{
    auto s = Sample({{"X", "Y"}, {"N", "X"}});
    TfrmInfoWindow *window = Open(s.get());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ModuleFrames().size(), 2);
    TfrInfoWindowModule *frameX = window->ModuleFrames().at(0);
    const int loads = TTestGraphTextFrame::Loads.value("X");
    window->tcInformation->setCurrentIndex(1);
    EXPECT_EQ(window->Settings()->ActivePageIndex, 1);
    EXPECT_EQ(frameX->parentWidget(), window->Tile(1, 0));
    window->tcInformation->setCurrentIndex(0);
    EXPECT_EQ(frameX->parentWidget(), window->Tile(0, 0));
    EXPECT_EQ(TTestGraphTextFrame::Made.value("X"), 1);
    EXPECT_EQ(TTestGraphTextFrame::Loads.value("X"), loads);

    // OK from the card after Y was edited: X keeps its frame, re-pointed at its new object.
    TFakeInfoCard card(*window->Settings());
    TTestInfoModuleA *cardY = A(&card.Edited, "Y");
    cardY->SetAttrValue("Amount", 21);
    TInfoWindowModule *oldX = window->Settings()->Modules->FindModule("X");
    window->ApplyCardSettings(&card);
    TInfoWindowModule *newX = window->Settings()->Modules->FindModule("X");
    EXPECT_NE(newX, oldX);
    EXPECT_TRUE(window->ModuleFrames().contains(frameX));
    EXPECT_EQ(frameX->Module(), newX);
    EXPECT_EQ(TTestGraphTextFrame::Made.value("X"), 1);
    EXPECT_EQ(static_cast<TTestInfoModuleA *>(window->Settings()->ModuleAt(1, 0))->Amount, 21);
    EXPECT_EQ(static_cast<TfrInfoWindowModule *>(window->Tile(1, 0)->findChild<TfrInfoWindowModule *>())->Module(),
              window->Settings()->ModuleAt(1, 0));
}

TEST_F(InfoWindow, AFrameFailingInItsSetUpOrFirstLinesShowsTheErrorWhileOthersWork)
{
    auto s = Sample({{"F", "L", "X", "N"}, {"Y"}});
    TfrmInfoWindow *window = Open(s.get());
    ASSERT_NE(window, nullptr);
    window->SubWindow()->resize(700, 500);
    WindowTest::PumpEvents();
    EXPECT_EQ(window->Tile(0, 0)->ErrorText,
              QStringLiteral("Ошибка при отображении модуля \"F\". Модуль не будет показан.\r\nнет данных."));
    EXPECT_TRUE(window->Tile(0, 0)->ShowsText());
    EXPECT_EQ(window->Header(0, 0), nullptr);
    EXPECT_TRUE(WindowTest::WaitUntil([&] { return !window->Tile(1, 0)->ErrorText.isEmpty(); }));
    EXPECT_EQ(window->Tile(1, 0)->ErrorText,
              QStringLiteral("Ошибка при отображении модуля \"L\". Модуль не будет показан.\r\nстроки не собраны."));
    EXPECT_TRUE(WindowTest::WaitUntil([&] { return window->Tile(1, 0)->ShowsText(); }));
    EXPECT_EQ(TTestGraphTextFrame::Fills.value("X"), 1);
    EXPECT_EQ(window->Header(0, 1)->pnlHeader->text(), QStringLiteral("X"));
    Shot(window, "info-window.png");
}

TEST_F(InfoWindow, AModuleDraggedOntoAnotherTileMovesThere)
{
    auto s = Sample({{"X", "", "", "Y"}});
    TfrmInfoWindow *window = Open(s.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ModuleDragData(1), nullptr);
    std::unique_ptr<QMimeData> data(window->ModuleDragData(0));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(window->AcceptsDrop(data.get()));
    QMimeData foreign;
    foreign.setData(TfrmInfoWindow::DragMimeType(), QByteArray("0\nX"));
    EXPECT_FALSE(window->AcceptsDrop(&foreign));

    TInfoWindowTile *target = window->Tile(1, 0);
    // Offscreen, no drag is in progress to deliver a drop event: the drop handler itself.
    window->TileDragDrop(target, data.get());
    ASSERT_TRUE(WindowTest::WaitUntil([&] { return window->Header(1, 0) != nullptr; }));
    EXPECT_EQ(window->Header(1, 0)->pnlHeader->text(), QStringLiteral("X"));
    EXPECT_EQ(window->Header(0, 0), nullptr);
    EXPECT_EQ(window->Settings()->GetActivePage()->Cells->CellOfModule("X"), 1);
    EXPECT_EQ(TTestGraphTextFrame::Made.value("X"), 1);
}

// ---- every module kind on a new database

namespace {

// The template restored and no settings; money types and accounts as a new user makes them, and
// today an income of 1000 and expenses of 300 roubles and 2 dollars.
class InfoWindowOnANewDatabase : public TInfoModuleTest
{
protected:
    void SetUp() override
    {
        TInfoModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        SaveLines<TIncome>(A, Date(), {{Salary, 1000}});
        SaveLines<TExpense>(A, Date(), {{Beef, 300}});
        SaveLines<TExpense>(U, Date(), {{Loaf, 2}});
        Start({"InfoWindow", "InfoWindowSettingsCard", "DefaultSettingsCard"});
        AssociateFormSettings<TfrmInfoWindow, TInfoWindowFormSettings>(manager);
    }
    void TearDown() override
    {
        CloseAllForms();
        SetMainMoneyType(0);
        TInfoModuleTest::TearDown();
    }
    static void SetMainMoneyType(TId moneyType)
    {
        GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType = moneyType;
    }
    // The page's cells, x by y, and the tiles' menu.
    static TInfoWindowCellPopupMenu *SetGrid(TfrmInfoWindow *window, int x, int y)
    {
        TInfoWindowCellsPage *page = window->Settings()->GetActivePage();
        page->XDim = x;
        page->YDim = y;
        window->RebuildTiles();
        return window->findChild<TInfoWindowCellPopupMenu *>();
    }
    // A money-type module's error where neither it nor the default settings name one.
    static QString NoMainMoneyType()
    {
        return QStringLiteral("Требуется ввести значение поля \"Отображать в\". Основная валюта задается в окне "
                              "\"Значения по умолчанию\" (меню \"Сервис\"), поле \"Основная валюта\" на странице \"Валюты\"");
    }
    // As a person sets it: the default settings card ("Сервис"), its money type page, the name typed into
    // "Основная валюта" and Enter, or the field emptied; then OK.
    void SaveMainMoneyTypeInTheCard(const QString &name)
    {
        TfrmCard *opened = nullptr;
        TfrmCard::OpenCard(manager, QStringLiteral("DefaultSettingsCard"), GetUserDefaultSettingsId(SettingsUserId()),
                           nullptr, &opened);
        auto *card = dynamic_cast<TfrmDefaultSettingsCard *>(opened);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->SelectNodePage(TMoneyTypeDefaultSettings::StaticClass()));
        WindowTest::PumpEvents();
        auto *page = card->findChild<TfrMoneyTypeDefaultSettings *>(QStringLiteral("frMoneyTypeDefaultSettings"));
        ASSERT_NE(page, nullptr);
        TDBEditorLookup *edit = page->edMoneyType;
        edit->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, name);
        WindowTest::PumpEvents();
        QTest::keyClick(edit, name.isEmpty() ? Qt::Key_Tab : Qt::Key_Return);
        WindowTest::PumpEvents();
        EXPECT_EQ(edit->text(), name.isEmpty() ? QStringLiteral("") : name);
        if (manager.AllInstances().contains(card))
            QTest::mouseClick(card->btnOK, Qt::LeftButton);
        WindowTest::PumpEvents();
        EXPECT_FALSE(manager.AllInstances().contains(card)) << "the card is saved and closed";
    }
    // What a tile's text grid paints, row by row ("name amount sign", the period title left out),
    // or "!" and the tile's error.
    static QString PaintedTile(TfrmInfoWindow *window, int x, int y)
    {
        for (int i = 0; i < 20; ++i)
            WindowTest::PumpEvents();
        TInfoWindowTile *tile = window->Tile(x, y);
        if (!tile->ErrorText.isEmpty())
            return QStringLiteral("!") + tile->ErrorText;
        QStringList rows;
        for (auto *frame : tile->findChildren<TfrInfoWindowGraphTextModule *>(Qt::FindDirectChildrenOnly)) {
            if (!frame->TextGrid())
                continue;
            frame->TextGrid()->viewport()->repaint();
            QMap<int, QStringList> byTop;
            for (const TInfoTileText &text : frame->TextGrid()->ShownTexts().Texts())
                if (!(text.Flags & Qt::AlignHCenter))
                    byTop[text.Rect.top()] << text.Whole.trimmed();
            for (const QStringList &row : std::as_const(byTop))
                rows << row.join(u' ');
        }
        return rows.join(QStringLiteral("; ")).replace(QChar(0x00A0), u' ');
    }
    // Its stored settings read when it opens.
    TfrmInfoWindow *OpenWindow()
    {
        TfrmInfoWindow *window = nullptr;
        manager.OpenForm("InfoWindow", QString(), nullptr, window);
        if (window) {
            window->SubWindow()->resize(960, 720);
            WindowTest::PumpEvents();
        }
        return window;
    }
    // What a tile shows: its lines as "text|amount" joined by "; ", or "!" and its error.
    static QString TileText(TfrmInfoWindow *window, int x, int y)
    {
        for (int i = 0; i < 20; ++i)
            WindowTest::PumpEvents();
        TInfoWindowTile *tile = window->Tile(x, y);
        if (!tile->ErrorText.isEmpty())
            return QStringLiteral("!") + tile->ErrorText;
        QStringList lines;
        for (TfrInfoWindowModule *frame : tile->findChildren<TfrInfoWindowModule *>(Qt::FindDirectChildrenOnly)) {
            if (auto *text = dynamic_cast<TfrInfoWindowGraphTextModule *>(frame)) {
                for (const QString &line : Lines(text))
                    lines << line.section(QLatin1Char('|'), 0, 1);
            } else if (auto *budget = dynamic_cast<TfrInfoBudget *>(frame)) {
                for (const TInfoBudgetLine &line : budget->Grid()->IncomeLines() + budget->Grid()->ExpenseLines())
                    lines << line.Name;
            } else if (auto *credit = dynamic_cast<TfrInfoCredit *>(frame)) {
                for (int row = 0; row < credit->Grid()->RowCount(); ++row)
                    lines << QStringLiteral("row");
            }
        }
        if (window->Tile(x, y)->ErrorText.size())
            return QStringLiteral("!") + tile->ErrorText;
        return lines.join(QStringLiteral("; "));
    }
};

} // namespace

// A new dashboard's tile menu offers every kind; each kind's new module then shows, with and without a
// main money type and with the dollar's rate missing, what is worked out below by hand.
TEST_F(InfoWindowOnANewDatabase, EveryModuleKindFromTheTileMenuWithAndWithoutAMainMoneyTypeAndAMissingRate)
{
    TfrmInfoWindow *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Settings()->Pages->LoadedCount(), 1);
    EXPECT_EQ(window->Tile(0, 0)->ShownText(), QStringLiteral("Щелкните правой кнопкой мыши для выбора модуля"));
    Shot(window, "info-window-new.png");
    auto *menu = SetGrid(window, 3, 3);
    ASSERT_NE(menu, nullptr);
    // The program's kinds by caption (the test program registers kinds of its own besides).
    // The menu as a right click on the first tile pops it up, with its kinds.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 30), window->Tile(0, 0)->mapToGlobal(QPoint(40, 30)));
    QApplication::sendEvent(window->Tile(0, 0), &click);
    WindowTest::PumpEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->CellIndex, 0);
    if (auto *popped = menu->findChild<QMenu *>(QStringLiteral("miNewModule"))) {
        popped->popup(menu->geometry().topRight());
        WindowTest::PumpEvents();
        Shot(menu, "info-window-new-menu.png");
        Shot(popped, "info-window-new-kinds.png");
        popped->hide();
    }
    menu->hide();
    const QStringList kinds{"Бюджет",      "Доходы и расходы", "Долги",       "Календарь",       "Курсы валют",
                            "Остатки",     "Топ доходов",      "Топ расходов", "Шаблоны операций"};
    for (int cell = 0; cell < 9; ++cell) {
        menu->CellIndex = cell;
        menu->BuildItems();
        auto *newModule = menu->findChild<QMenu *>(QStringLiteral("miNewModule"));
        ASSERT_NE(newModule, nullptr);
        ASSERT_TRUE(newModule->isEnabled());
        QStringList offered;
        QAction *chosen = nullptr;
        for (QAction *a : newModule->actions()) {
            offered << a->text();
            if (a->text() == kinds.at(cell))
                chosen = a;
        }
        ASSERT_NE(chosen, nullptr) << offered.join(", ").toStdString();
        if (cell == 0) {
            // In the order of their captions.
            QStringList sorted = offered;
            std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
                return RussianCollator(Qt::CaseInsensitive).compare(a, b) < 0;
            });
            EXPECT_EQ(offered, sorted);
        }
        chosen->trigger();
        WindowTest::PumpEvents();
    }
    // Named after their kinds, one module per cell.
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(window->Settings()->GetActivePage()->Cells->ModuleNameAt(cell), kinds.at(cell));

    const QString noMoneyType =
        QStringLiteral("!Ошибка при отображении модуля \"%1\". Модуль не будет показан.\r\n") + NoMainMoneyType() + u'.';
    const QString noRate = QStringLiteral(
        "!Ошибка при отображении модуля \"%1\". Модуль не будет показан.\r\nНе найден курс обмена валют \"Доллар\" и "
        "\"Рубль\" на %2.").arg(QStringLiteral("%1"), DateToStr(Date()));
    struct TCase
    {
        const char *Name;
        TId MainMoneyType;
        bool Rate; // the dollar at 80 roubles since 2020
        QStringList Tiles; // in the order of the kinds above
    };
    const TCase cases[] = {
        // Balances: Кошелек 1000 - 300 = 700, Карта 0, Валютный -2 dollars. Without a main money type
        // "Остатки" shows them in the first money type of the list, the dollar: 700 / 80 = 8.75.
        {"no main money type", 0, true,
         {"", noMoneyType.arg("Доходы и расходы"), "", "", "", "Валютный|-2.00; Карта|0.00; Кошелек|8.75",
          noMoneyType.arg("Топ доходов"), noMoneyType.arg("Топ расходов"), ""}},
        // Incomes 1000; expenses 300 + 2 x 80 = 460; balance 540.
        {"the rouble as the main money type", Rub, true,
         {"", "Доходы|1000.00; Расходы|460.00; Баланс|540.00", "", "", "", "Валютный|-160.00; Карта|0.00; Кошелек|700.00",
          "Зарплата (проба)|1000.00", "Говядина (проба)|300.00; Батон (проба)|160.00", ""}},
        // A missing rate stops what must convert (the incomes are all in roubles); the balances show
        // the account without a rate as 0.
        {"the rouble as the main money type, no dollar rate", Rub, false,
         {"", noRate.arg("Доходы и расходы"), "", "", "", "Валютный|0.00; Карта|0.00; Кошелек|700.00",
          "Зарплата (проба)|1000.00", noRate.arg("Топ расходов"), ""}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetMainMoneyType(c.MainMoneyType);
        Exec(QStringLiteral("DELETE FROM MoneyTypeRate"));
        if (c.Rate)
            SaveRate(Usd, Rub, 80, Day(2020, 1, 1));
        FreeTodayMoneyTypeRateGetter();
        // Closed, its settings are kept; opened again, every module is shown anew.
        EXPECT_TRUE(window->CloseForm());
        WindowTest::PumpEvents();
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        QStringList tiles;
        for (int cell = 0; cell < 9; ++cell)
            tiles << TileText(window, cell % 3, cell / 3);
        EXPECT_EQ(tiles, c.Tiles);
        Shot(window, QStringLiteral("info-window-new-%1.png").arg(&c - cases));
    }
}

// Modules that leave their money type to the main one show their figures in it while the window stays
// open and the default settings set it, change it and clear it; cleared, they are as on a window opened
// without one.
TEST_F(InfoWindowOnANewDatabase, ModulesWithoutAMoneyTypeOfTheirOwnFollowTheMainOne)
{
    SaveRate(Usd, Rub, 80, Day(2020, 1, 1));
    FreeTodayMoneyTypeRateGetter();
    {
        // A sign to tell the dollar figures by.
        TMoneyType dollar;
        dollar.LoadById(Usd);
        dollar.SetAttrValue("Sign", "$");
        dollar.Save();
    }
    TfrmInfoWindow *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    auto *menu = SetGrid(window, 2, 2);
    ASSERT_NE(menu, nullptr);
    const QStringList kinds{"Доходы и расходы", "Остатки", "Топ доходов", "Топ расходов"};
    for (int cell = 0; cell < kinds.size(); ++cell) {
        menu->CellIndex = cell;
        menu->BuildItems();
        auto *newModule = menu->findChild<QMenu *>(QStringLiteral("miNewModule"));
        ASSERT_NE(newModule, nullptr);
        for (QAction *a : newModule->actions())
            if (a->text() == kinds.at(cell))
                a->trigger();
        WindowTest::PumpEvents();
        ASSERT_EQ(window->Settings()->GetActivePage()->Cells->ModuleNameAt(cell), kinds.at(cell));
    }
    const auto tiles = [window] {
        QStringList shown;
        for (int cell = 0; cell < 4; ++cell)
            shown << PaintedTile(window, cell % 2, cell / 2);
        return shown;
    };
    const QString noMoneyType =
        QStringLiteral("!Ошибка при отображении модуля \"%1\". Модуль не будет показан.\r\n") + NoMainMoneyType() + u'.';
    // The lists end with their total row where they have one. Balances: Кошелек 1000 - 300 = 700 roubles,
    // Карта 0, Валютный -2 dollars.
    // None set: "Остатки" in the first money type by name, the dollar (700 / 80 = 8.75; total
    // -2 + 0 + 8.75 = 6.75); the others cannot convert.
    const QStringList none{noMoneyType.arg(kinds.at(0)), "Валютный -2,00 $; Карта 0,00 $; Кошелек 8,75 $; 6,75 $",
                           noMoneyType.arg(kinds.at(2)), noMoneyType.arg(kinds.at(3))};
    // Roubles: incomes 1000; expenses 300 + 2 x 80 = 460; balance 540; Валютный -2 x 80 = -160, total
    // -160 + 0 + 700 = 540.
    const QStringList roubles{"Доходы 1 000,00 р.; Расходы 460,00 р.; Баланс 540,00 р.",
                              "Валютный -160,00 р.; Карта 0,00 р.; Кошелек 700,00 р.; 540,00 р.",
                              "Зарплата (проба) 1 000,00 р.; 1 000,00 р.",
                              "Говядина (проба) 300,00 р.; Батон (проба) 160,00 р.; 460,00 р."};
    // Dollars: incomes 1000 / 80 = 12.50; expenses 300 / 80 + 2 = 3.75 + 2 = 5.75; balance 12.50 - 5.75 = 6.75.
    const QStringList dollars{"Доходы 12,50 $; Расходы 5,75 $; Баланс 6,75 $",
                              "Валютный -2,00 $; Карта 0,00 $; Кошелек 8,75 $; 6,75 $",
                              "Зарплата (проба) 12,50 $; 12,50 $",
                              "Говядина (проба) 3,75 $; Батон (проба) 2,00 $; 5,75 $"};
    EXPECT_EQ(tiles(), none) << "opened without a main money type";
    Shot(window, "info-window-main-money-type-none.png");
    const struct
    {
        const char *Typed;
        const QStringList &Tiles;
    } steps[] = {{"Рубль", roubles}, {"Доллар", dollars}, {"", none}, {"Рубль", roubles}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Typed);
        SaveMainMoneyTypeInTheCard(QString::fromUtf8(step.Typed));
        EXPECT_EQ(tiles(), step.Tiles);
        Shot(window, QStringLiteral("info-window-main-money-type-%1.png").arg(&step - steps));
    }
}

// As charts the modules build their queries, whose checks name a missing field as its settings show it.
TEST_F(InfoWindowOnANewDatabase, ChartsNameAMissingFieldByItsCaption)
{
    TfrmInfoWindow *window = OpenWindow();
    ASSERT_NE(window, nullptr);
    auto *menu = SetGrid(window, 3, 1);
    ASSERT_NE(menu, nullptr);
    const QStringList kinds{"Доходы и расходы", "Курсы валют", "Топ расходов"};
    for (int cell = 0; cell < 3; ++cell) {
        menu->CellIndex = cell;
        menu->BuildItems();
        auto *newModule = menu->findChild<QMenu *>(QStringLiteral("miNewModule"));
        ASSERT_NE(newModule, nullptr);
        for (QAction *a : newModule->actions())
            if (a->text() == kinds.at(cell))
                a->trigger();
        WindowTest::PumpEvents();
        auto *module = dynamic_cast<TInfoWindowGraphTextModule *>(window->Settings()->ModuleAt(cell, 0));
        ASSERT_NE(module, nullptr) << kinds.at(cell).toStdString();
        module->DisplayKind = gtdkGraph;
    }
    EXPECT_TRUE(window->CloseForm());
    WindowTest::PumpEvents();
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString failed = QStringLiteral("Ошибка при отображении модуля \"%1\". Модуль не будет показан.\r\n%2.");
    EXPECT_EQ(TileText(window, 0, 0), QStringLiteral("!") + failed.arg(kinds.at(0), NoMainMoneyType()));
    EXPECT_EQ(TileText(window, 1, 0),
              QStringLiteral("!") + failed.arg(kinds.at(1), QStringLiteral("Требуется ввести значение поля \"Продаем\"")));
    EXPECT_EQ(TileText(window, 2, 0), QStringLiteral("!") + failed.arg(kinds.at(2), NoMainMoneyType()));
    Shot(window, "info-window-new-charts.png");
}

// ---- the balances chart in a tile

namespace {

// Four accounts named as people name them, with six- and seven-digit balances today.
class InfoWindowBalancesChart : public TInfoModuleTest
{
protected:
    void SetUp() override
    {
        TInfoModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto &[account, name] : {std::pair{A, "Наличные в кошельке"},
                                            std::pair{B, "Зарплатная карта Сбербанка"},
                                            std::pair{U, "Валютный вклад в долларах США"}}) {
            TAccount a;
            a.LoadById(account);
            a.SetAttrValue("Name", QString::fromUtf8(name));
            a.Save();
        }
        const TId saving = NewAccount(QStringLiteral("Накопительный счёт «Копилка» в Т-Банке"), Rub);
        SaveLines<TIncome>(A, Date(), {{Salary, 125000.5}});
        SaveLines<TIncome>(B, Date(), {{Salary, 1234567.89}});
        SaveLines<TIncome>(saving, Date(), {{Salary, 987654.32}});
        SaveLines<TIncome>(U, Date(), {{Salary, 15000}});
        SaveRate(Usd, Rub, 80, Day(2020, 1, 1));
        Start({"InfoWindow"});
        AssociateFormSettings<TfrmInfoWindow, TInfoWindowFormSettings>(manager);
    }
    void TearDown() override
    {
        CloseAllForms();
        TInfoModuleTest::TearDown();
    }
};

} // namespace

// The balances as horizontal bars in the middle tile of a 3 by 3 page, the dashboard filling the
// main window's area at 1280 by 800 (and at 1024 by 700): each of the four bars carries its
// account's name, whole or shortened to fit, on a line of its own.
TEST_F(InfoWindowBalancesChart, EachBarOfATileOfA3By3PageIsNamed)
{
    const QStringList names{"Наличные в кошельке", "Зарплатная карта Сбербанка", "Валютный вклад в долларах США",
                            "Накопительный счёт «Копилка» в Т-Банке"};
    // The main window's area for its windows at 1280 by 800 and at 1024 by 700: its menu, tool and
    // status bars take 136 pixels of its height (as the program's main window shows them).
    for (const QSize area : {QSize(1280, 800 - 136), QSize(1024, 700 - 136)}) {
        SCOPED_TRACE(area.width());
        window.resize(area);
        WindowTest::PumpEvents();
        TfrmInfoWindow *info = nullptr;
        manager.OpenForm("InfoWindow", QString(), nullptr, info);
        ASSERT_NE(info, nullptr);
        info->SubWindow()->showMaximized();
        TInfoWindowCellsPage *page = info->Settings()->GetActivePage();
        page->XDim = 3;
        page->YDim = 3;
        info->RebuildTiles();
        auto *menu = info->findChild<TInfoWindowCellPopupMenu *>();
        ASSERT_NE(menu, nullptr);
        menu->CellIndex = 4;
        menu->BuildItems();
        for (QAction *a : menu->findChild<QMenu *>(QStringLiteral("miNewModule"))->actions())
            if (a->text() == QStringLiteral("Остатки"))
                a->trigger();
        WindowTest::PumpEvents();
        auto *module = dynamic_cast<TInfoAccountModule *>(info->Settings()->ModuleAt(1, 1));
        ASSERT_NE(module, nullptr);
        module->DisplayKind = gtdkHorHistogram;
        module->MoneyType = Rub;
        info->RebuildTiles();
        WindowTest::PumpEvents(100);
        auto *frame = info->Tile(1, 1)->findChild<TfrInfoAccount *>();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->GraphFrame(), nullptr);
        Shot(info, QStringLiteral("info-window-balances-%1.png").arg(area.width()));
        QChart *chart = frame->GraphFrame()->chChart->chart();
        ASSERT_EQ(frame->GraphFrame()->Builder()->GetGraph(0)->PointCount(), 4);
        const QList<TChartText> texts = SettledChartTexts(chart);
        QList<QRectF> shown;
        for (const QString &name : names) {
            TChartText label;
            for (const TChartText &t : texts)
                if (t.Text == name || (t.Text.endsWith(QChar(0x2026)) && name.startsWith(t.Text.chopped(1))))
                    label = t;
            EXPECT_FALSE(label.Text.isEmpty()) << name.toStdString() << " is not shown";
            EXPECT_GE(label.Rect.left(), 0) << name.toStdString();
            EXPECT_LE(label.Rect.right(), chart->size().width()) << name.toStdString();
            for (const QRectF &other : shown)
                EXPECT_FALSE(other.intersects(label.Rect)) << name.toStdString();
            shown << label.Rect;
        }
        info->ForceClose();
        WindowTest::PumpEvents();
    }
}
