/*
 * Drives the income, expense, money transfer and money exchange cards the way a person does, then
 * compares three views of the result: the widgets, the document object behind the card and the
 * rows in the database. The fixture seeds articles, places and a user, and its helpers open a
 * card, add lines, set fields and pump events so that what depends on a change has settled before
 * it is checked. Defaults and rates have to be stored before a card is opened, because a new card
 * takes them at that moment. Errors land in the shared list caught, which TearDown requires to be
 * empty, so a test that provokes one has to check it and clear it. Table-driven tests close the
 * card of one case before they open the next.
 */
#include "../Classes/FinanceTestEnv.h"
#include "../Classes/LargeSumsTable.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UKDBEditorLookupPick.h"
#include "UKBalloonHint.h"
#include "UKDefaultSettingsManager.h"
#include "UKGridFrame.h"
#include "UKList.h"
#include "UKListClassified.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLDM.h"
#include "UVLDiscDlg.h"
#include "UVLExpenseCard.h"
#include "UVLExpenseList.h"
#include "UVLExpenseDefaultSettings.h"
#include "UVLIBStorage.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLIncomeCard.h"
#include "UVLIncomeDefaultSettings.h"
#include "UVLMoneyExchangeCard.h"
#include "UVLMoneyExchangeDefaultSettings.h"
#include "UVLMoneyTransferCard.h"
#include "UVLMoneyTransferDefaultSettings.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UVLOrganization.h"
#include "UVLRegistryTypes.h"
#include "UVLUserVL.h"
#include "RealisticHousehold.h"
#include "WindowSweepChecks.h"
#include "WindowTestSupport.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowTest;

namespace {

// Fixture for the card tests: a household database from the base class, a window host for the
// cards and a set of named articles and places. The ids below are filled anew by SetUp for each
// test, so a test may change or delete rows without affecting the next one's ids.
class OperationCards : public THouseholdDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the inserts below would run with no prepared database; dm and caught stay null in that
        // case, which TearDown allows for.
        if (HasFatalFailure())
            return;
        Shop = NewNamed<TOrganization>("Магазин");
        Market = NewNamed<TOrganization>("Рынок");
        Bread = NewNamed<TCommodity>("Хлеб");
        Milk = NewNamed<TCommodity>("Молоко");
        Salary = NewNamed<TCommodity>("Зарплата");
        Fee = NewNamed<TCommodity>("Комиссия банка");
        // The two signs are chosen to differ in form: "руб." starts with a letter and "$" does
        // not, which changes the spacing of the discount text. They are written before the data
        // module is made, since its lookup lists are read at that point.
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"руб.", Rub});
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"$", Usd});
        User = Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        // The current user is state shared by the whole program, not by one card. New documents
        // take it as their UserVL, which several tests compare with User, and TearDown sets it
        // back to 0.
        SetCurrentUserId(User);
        Exchanger = NewNamed<TOrganization>("Обменник");
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(900, 700);
        // Keyboard focus follows the active window, and many tests type into whatever has the
        // focus. The wait gives the activation up to a second and is not asserted, so a platform
        // that is slow to activate does not fail here.
        QApplication::setActiveWindow(&window);
        WaitUntil([&] { return window.isActiveWindow(); }, 1000);
        RegisterProgramForms({"IncomeCard", "ExpenseCard", "MoneyTransferCard", "MoneyExchangeCard"});
    }
    void TearDown() override
    {
        // The order matters: cards are closed while the data module they show lookups from still
        // exists, then the collected errors are checked, and the base class tears down the
        // database last. An error raised while the forms close is thus still counted.
        CloseAllForms();
        if (caught)
        {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        THouseholdDbTest::TearDown();
    }
    // Turns the first column of a query into ids and keeps the row order, so a comparison with a
    // QList checks the sequence of a document's lines as well as their set, provided the query has
    // an ORDER BY.
    QList<TId> Ids(const QString &sql, const TVariantDynArray &params)
    {
        QList<TId> ids;
        for (const TVariant &v : Column(sql, params))
            ids << v.AsInt64();
        return ids;
    }
    // Sums show a non-breaking thousands space.
    static QString Plain(QString text) { return text.replace(QChar(0x00A0), QLatin1Char(' ')); }

    template <class C>
    C *Open(const QString &formId, TId id = 0)
    {
        // An id of 0 opens a card for a new document, another id opens the stored one. The result
        // is null both when no card came back and when it has another class than C, so callers
        // assert on it before use. C may be a base class, which lets one loop handle several kinds
        // of card.
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, formId, id, nullptr, &card);
        PumpEvents();
        return dynamic_cast<C *>(card);
    }
    // A line typed into the grid: the new line's fields, as its inline editors write them.
    void AddLine(TfrmEarnSpendCard *card, TId comm, double qty, double price)
    {
        // Adding a line opens the commodity's inline editor at once. That editor is closed before
        // the fields are set, or it could later write its own, still empty, value over the
        // commodity set here.
        card->frItems->aAdd->trigger();
        PumpEvents();
        // The new line opened the commodity's editor; the values come in through the fields here.
        TDBGrid *grid = card->frItems->ugGrid;
        EXPECT_TRUE(grid->EditorOpen());
        // closeEditor is a protected slot of the item view, so it is reached by name through the
        // meta-object. RevertModelCache tells the view to drop what the editor holds instead of
        // committing it.
        if (QWidget *editor = grid->indexWidget(grid->currentIndex()))
            QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        PumpEvents();
        TCoatedColDataSet *ds = card->ccdItems;
        // The three values go through the dataset and are posted together, so the line's total and
        // the footer are up to date when the helper returns. The trade place is left to the card,
        // which the tests of the common place rely on.
        ds->FieldByName("Comm")->SetValue(comm);
        ds->FieldByName("Qty")->SetValue(qty);
        ds->FieldByName("Price")->SetValue(price);
        ds->Post();
        PumpEvents();
    }
    // The fields of the grid's visible columns, left to right.
    static QStringList VisibleColumns(TDBGrid *grid)
    {
        QStringList visible;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Column(i)->Visible())
                visible << grid->Column(i)->FieldName();
        return visible;
    }
    // The grid's model column number serves as the index of the dataset's field, so the answer
    // stays right when columns in between are hidden. The grid must have a current cell.
    static QString CurrentField(TfrmEarnSpendCard *card)
    {
        return card->ccdItems->Field(card->frItems->ugGrid->currentIndex().column())->FieldName();
    }
    // The commodities' classified pick list, as the reference books register it.
    void RegisterCommodityPickList()
    {
        // PickLine and the typing test look for a form named "CommoditySinglePickList", which
        // comes from this registration, so a test has to call this before it opens that list.
        // Groups and articles are different stored classes here, which is what lets the list have
        // a tree of groups beside its items.
        GetDBEditorLookupPickManager().Listen(manager);
        AssociateFormSettings<TfrmListClassified, TListClassifiedSettings>(manager);
        TListClassifiedRegInfo reg;
        reg.Id = "CommodityList";
        reg.FormClass = FormClassOf<TfrmNamedObjectListClassified>();
        reg.ItemClass = TCommodity::StoredClass();
        reg.GroupClass = TCommGroup::StoredClass();
        reg.OrderBy = "Name";
        reg.CardFormId = "CommodityCard";
        reg.RegisterWithPickLists(manager, false, true);
    }
    // A new line whose commodity is picked in the pick list, which Ctrl+Enter
    // opens from the line's editor; the list must open in the group Expected.
    // The pick fills the article and closes its editor, the line staying on it.
    void PickLine(TfrmEarnSpendCard *card, TId expectedGroup, TId group, TId comm, double qty, double price)
    {
        // The asserts in this helper leave the helper alone, not the test that called it; after
        // such a failure the test goes on with a line that was not filled.
        card->frItems->aAdd->trigger();
        PumpEvents();
        TDBGrid *grid = card->frItems->ugGrid;
        // An inline editor is found by its object name, "EditCtrl" followed by the field's name.
        // The same pattern gives "EditCtrlPrice" for the price in the typing test.
        auto *ed = grid->findChild<TDBEditorLookup *>("EditCtrlComm");
        ASSERT_NE(ed, nullptr) << "the new line opens the commodity's editor";
        ed->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
        PumpEvents(20);
        const QList<TfrmUnique *> lists = manager.FindInstances("CommoditySinglePickList", QString());
        ASSERT_EQ(lists.size(), 1);
        // The tree's selected group is checked before it is changed: it shows which group the list
        // chose by itself, the thing the caller passes as expectedGroup.
        auto *pick = dynamic_cast<TfrmListClassified *>(lists.first());
        ASSERT_NE(pick, nullptr);
        ASSERT_NE(pick->frTree->SelectedObject(), nullptr);
        EXPECT_EQ(pick->frTree->SelectedObject()->Id(), expectedGroup) << "the group the list opens in";
        pick->frTree->SelectNode(pick->frTree->FindNodeById(group));
        PumpEvents();
        EXPECT_EQ(pick->LoadedGroupId(), group);
        // The list may open with a row already selected. Clearing the selection first makes comm
        // the single id handed over by DoPickup.
        pick->RemoveIdsFromSelection(pick->GetSelectedIds());
        pick->AddIdsToSelection({comm});
        pick->DoPickup();
        PumpEvents(20);
        EXPECT_TRUE(manager.FindInstances("CommoditySinglePickList", QString()).isEmpty());
        // The editor closes through the event loop after the pick, not inside DoPickup, so the
        // test polls for up to a second instead of checking at once.
        WaitUntil([&] { return !grid->EditorOpen(); }, 1000);
        EXPECT_FALSE(grid->EditorOpen());
        EXPECT_EQ(CurrentField(card).toStdString(), "Comm") << "the pick closes the editor on the article";
        TCoatedColDataSet *ds = card->ccdItems;
        EXPECT_EQ(ds->FieldByName("Comm")->Value().AsInt64(), comm);
        ds->FieldByName("Qty")->SetValue(qty);
        ds->FieldByName("Price")->SetValue(price);
        ds->Post();
        PumpEvents();
    }
    // Each call is its own edit and post, so figures that depend on the field are recomputed
    // before the next call. The order of several calls is therefore part of a test: setting the
    // amounts in another order can leave a different figure computed.
    void SetField(TfrmCard *card, const QString &field, const TVariant &value)
    {
        card->codCardData->Edit();
        card->codCardData->FieldByName(field)->SetValue(value);
        card->codCardData->Post();
        PumpEvents();
    }

    static void Fill(QWidget *editor, const QString &text) { FillEditor(editor, text); }
    // The "..." button that opens the editor's pick list; nil when it has none.
    static TDBPickerEditorButton *PickerOf(TDBEditorLookup *editor)
    {
        // The editor's built-in buttons can be of several kinds; the cast picks out the first one
        // that opens a pick list. Callers assert on the result, since an editor without such a
        // button gives null.
        for (int i = 0; i < editor->BuiltInButtons()->Count(); ++i)
            if (auto *picker = dynamic_cast<TDBPickerEditorButton *>(editor->BuiltInButtons()->Item(i)))
                return picker;
        return nullptr;
    }
    // The names of the widgets Tab walks through from First until it comes back.
    static QStringList TabWalk(QWidget *first)
    {
        QStringList names;
        // Tab is sent to whichever widget has the focus at that moment, so the walk follows the
        // real focus chain and not a list of widgets. It ends when the focus is back on first,
        // when nothing has the focus, or after 60 steps, which stops a chain that loops without
        // passing first again.
        first->setFocus(Qt::TabFocusReason);
        PumpEvents();
        for (int i = 0; i < 60 && QApplication::focusWidget(); ++i)
        {
            QWidget *focused = QApplication::focusWidget();
            if (i > 0 && focused == first)
                break;
            names << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
            PumpEvents();
        }
        return names;
    }

    TId Shop = 0, Market = 0, Exchanger = 0, Bread = 0, Milk = 0, Salary = 0, Fee = 0, User = 0;
    std::unique_ptr<TDM> dm;
    // Errors the cards hand to the application, instead of message boxes.
    std::unique_ptr<TCaughtExceptions> caught;
};

} // namespace

// Follows one income from defaults through typing and picking to the database and back into a
// second card. It also covers two side effects of the save, the account's balance and the stored
// price of an article, and the rule that the pick list remembers the group of the last pick.
TEST_F(OperationCards, IncomeIsSavedWithItsLinesAndReopensTheSame)
{
    const TId work = NewNamed<TCommGroup>("Работа");
    const TId food = NewNamed<TCommGroup>("Продукты");
    // Salary goes into one group and the two foods into another, so the group in which the pick
    // list opens tells which line was picked last. The articles are moved before the list is
    // registered and opened.
    Exec("UPDATE Commodity SET Parent = ? WHERE Id = ?", {work, Salary});
    Exec("UPDATE Commodity SET Parent = ? WHERE Id IN (?, ?)", {food, Milk, Bread});
    RegisterCommodityPickList();
    // The default is set before the card is opened because a new document copies it then; setting
    // it afterwards would leave this card without the account.
    GetDefaultSettingsManager()->GetNode<TIncomeDefaultSettings>()->SetAttrValue("Account", A);
    auto *card = Open<TfrmIncomeCard>("IncomeCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), "Доход");
    EXPECT_EQ(card->lblCommonTradePlace->text(), "Источник:");
    EXPECT_EQ(card->GetTransfer()->Account(), A) << "the user's \"Income\" node";
    EXPECT_EQ(card->GetTransfer()->UserVL, User);
    EXPECT_EQ(card->edAccount->text(), "Кошелек");

    SetField(card, "TransferDate", Day(2026, 3, 5));
    card->edRemarks->setFocus();
    TypeText(card->edRemarks, "Аванс");
    // The focus is not moved away from the remarks here, so the typed text is handed to the field
    // explicitly. Without PostValue it could still be sitting in the editor when the save comes.
    card->edRemarks->PostValue();
    // The common place is set before there are lines, so the lines added next take it over. That
    // is why both rows are later expected with Shop although PickLine sets no place.
    SetField(card, "CommonTradePlace", Shop);
    // The list opens in the group the last line was picked from.
    PickLine(card, TClassifierFolder::AllFolderId, work, Salary, 1, 15000);
    // The second argument is the group the list should open in: all articles for the first line,
    // then work because Salary was picked there, then food because of Milk. Each call then selects
    // the group its own article is in.
    PickLine(card, work, food, Milk, 2, 60.5);
    PickLine(card, food, food, Bread, 1, 40);
    // Bread was added last and is the current record, so it is the one deleted. What remains is 1
    // x 15000 + 2 x 60,50 = 15121, and its 40 must show neither in the total nor in the stored
    // rows.
    card->ccdItems->Delete();
    PumpEvents();
    EXPECT_EQ(Plain(card->lblTotalValue->text()), "15 121,00");
    EXPECT_EQ(card->lblTotalMoneyType->text(), "руб.");
    Shot(card, "IncomeCard.png");
    card->PerformOK();
    // The id exists once the object has been saved. It is read straight after PerformOK, with no
    // events pumped in between, while the card and its object are still there.
    const TId id = card->GetTransfer()->Id();
    ASSERT_NE(id, 0);

    EXPECT_EQ(Cell("SELECT Account FROM Income WHERE Id = ?", {id}).AsInt64(), A);
    EXPECT_DOUBLE_EQ(Cell("SELECT Total FROM Income WHERE Id = ?", {id}).AsDouble(), 15121);
    EXPECT_EQ(Cell("SELECT Remarks FROM Income WHERE Id = ?", {id}).AsString(), "Аванс");
    EXPECT_EQ(Cell("SELECT TransferDate FROM Income WHERE Id = ?", {id}).AsDateTime(), Day(2026, 3, 5));
    EXPECT_EQ(Cell("SELECT UserVL FROM Income WHERE Id = ?", {id}).AsInt64(), User);
    EXPECT_EQ(Ids("SELECT Comm FROM IncomeItem WHERE Income = ? ORDER BY Idx", {id}), QList<TId>({Salary, Milk}));
    EXPECT_EQ(Ids("SELECT TradePlace FROM IncomeItem WHERE Income = ? ORDER BY Idx", {id}), QList<TId>({Shop, Shop}));
    EXPECT_DOUBLE_EQ(Cell("SELECT Total FROM IncomeItem WHERE Income = ? AND Comm = ?", {id, Milk}).AsDouble(), 121);
    EXPECT_DOUBLE_EQ(Balance(A), 15121);
    // Saving a document also records what an article cost, kept by article, place and money type.
    // The price stored is that of one unit, 60.5, not the line's total of 121.
    EXPECT_DOUBLE_EQ(Cell("SELECT Price FROM CommPrice WHERE Comm = ? AND TradePlace = ? AND MoneyType = ?",
                          {Milk, Shop, Rub})
                         .AsDouble(),
                     60.5);
    // The first card is closed so that the one opened next has to be filled from the stored rows
    // and cannot show values left over in memory.
    CloseAllForms();

    auto *again = Open<TfrmIncomeCard>("IncomeCard", id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ccdItems->RecordCount(), 2);
    EXPECT_EQ(Plain(again->lblTotalValue->text()), "15 121,00");
    EXPECT_EQ(again->edAccount->text(), "Кошелек");
    EXPECT_EQ(again->edCommonTradePlace->text(), "Магазин");
    EXPECT_EQ(again->edRemarks->text(), "Аванс");
}

// A line typed as a person types it: Insert, the article picked in the list "..." opens
// (Enter there) or created anew (Shift+F4 in the cell, or "Создать новый" under its drop-down
// list, then the new article's card saved), Enter, the price, Enter. The pick or the save
// fills the article and closes its editor with the line still on "Статья"; the person's
// Enter goes on to "Цена", whose editor shows the price whole as it is typed, and the price
// lands there, the quantity as the new line had it.
TEST_F(OperationCards, APriceTypedAfterPickingTheArticleStaysOnItsLine)
{
    // The reference books hear of the articles saved from now on, as in the program.
    const TStoredObjectSaveNotifierPtr notifier = TStoredObjectSaveNotifier::Create(Storage);
    // A long name is used on purpose: the commodity column is filled with realistic text while the
    // price editor beside it is checked for width. This article serves the case that picks from
    // the list; the other two create their own.
    const TId hotel = NewNamed<TCommodity>("Гостиница в командировке за границей");
    RegisterCommodityPickList();
    RegisterProgramForms({"CommodityCard"});
    // Each key goes where the keyboard is at that moment.
    const auto typeInto = [](const QString &text) {
        for (const QChar ch : text)
        {
            // The target is looked up again for each character. The first digit typed on a grid
            // cell opens an editor, and the digits after it have to go there; a widget remembered
            // from the start would send them all to the grid.
            QWidget *focus = KeyboardFocus();
            ASSERT_NE(focus, nullptr);
            TypeText(focus, QString(ch));
            PumpEvents();
        }
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A failed assert leaves just the lambda, so the key is not sent but the test carries on
        // to its next check. The longer pump gives forms opened or closed by the key time to
        // appear or go.
        QWidget *focus = KeyboardFocus();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        PumpEvents(20);
    };
    // The enumerator's number also goes into the name of the screenshot, so the three cases write
    // price-typed-after-0, -1 and -2 and do not overwrite one another.
    enum class TWay { PickFromTheList, CreateByShiftF4, CreateFromTheDropDown };
    struct TCase
    {
        const char *Name;
        TWay Way;
        const char *NewArticle; // the name typed into the new article's card
    };
    const TCase cases[] = {
        {"a pick from the list", TWay::PickFromTheList, nullptr},
        {"a new article through Shift+F4", TWay::CreateByShiftF4, "Экскурсия по старому городу с гидом"},
        {"a new article through \"Создать новый\"", TWay::CreateFromTheDropDown, "Трансфер из аэропорта до гостиницы"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto *card = Open<TfrmExpenseCard>("ExpenseCard");
        ASSERT_NE(card, nullptr);
        TDBGrid *grid = card->frItems->ugGrid;
        PumpEvents(20);
        ASSERT_TRUE(grid->hasFocus()) << "a new document's card has the keyboard in its lines";
        press(Qt::Key_Insert);
        auto *ed = grid->findChild<TDBEditorLookup *>("EditCtrlComm");
        ASSERT_NE(ed, nullptr) << "Insert opens the new line's article";
        TDBPickerEditorButton *picker = PickerOf(ed);
        ASSERT_NE(picker, nullptr);
        // Starts as the article to be picked and is replaced by the created one in the other two
        // cases, so the check at the end needs no branch of its own.
        TId article = hotel;
        if (c.Way == TWay::PickFromTheList)
        {
            ASSERT_NE(picker->Face(), nullptr);
            QTest::mouseClick(picker->Face(), Qt::LeftButton);
            PumpEvents(20);
            const QList<TfrmUnique *> lists = manager.FindInstances("CommoditySinglePickList", QString());
            ASSERT_EQ(lists.size(), 1) << "\"...\" opens the list";
            // The list is driven through its dataset to reach the row, then by a real Enter. The
            // key goes to the focused widget, so this also needs the list to have taken the
            // keyboard when it opened.
            auto *pick = dynamic_cast<TfrmListClassified *>(lists.first());
            ASSERT_NE(pick, nullptr);
            // The person finds the article in the list and presses Enter there.
            ASSERT_TRUE(pick->ccdItems->Locate("Id", hotel));
            PumpEvents(20);
            press(Qt::Key_Return);
            PumpEvents(20);
            ASSERT_TRUE(manager.FindInstances("CommoditySinglePickList", QString()).isEmpty()) << "Enter picks";
        }
        else
        {
            if (c.Way == TWay::CreateByShiftF4)
                press(Qt::Key_F4, Qt::ShiftModifier);
            else
            {
                // The drop-down is opened by a call, not by a key, and its "create" bar is then
                // clicked with the mouse. If the editor opened a popup of another class the cast
                // gives null and the case stops here.
                ed->DropDown(false, 0);
                PumpEvents(20);
                auto *popup = qobject_cast<TPopupWithAddButton *>(ed->OpenPopup());
                ASSERT_NE(popup, nullptr) << "the article's drop-down list has the bar to create one";
                QTest::mouseClick(popup->AddBar(), Qt::LeftButton);
                PumpEvents(20);
            }
            const QList<TfrmUnique *> cards = manager.FindInstances("CommodityCard", QString());
            ASSERT_EQ(cards.size(), 1) << "the new article's card opens";
            auto *articleCard = dynamic_cast<TfrmCard *>(cards.first());
            ASSERT_NE(articleCard, nullptr);
            // The name goes to whatever has the keyboard, with no field chosen by the test. The
            // new card therefore has to open with its name field focused, or the lookup by name
            // below finds nothing.
            typeInto(QString::fromUtf8(c.NewArticle));
            QTest::mouseClick(articleCard->btnOK, Qt::LeftButton);
            PumpEvents(20);
            ASSERT_TRUE(manager.FindInstances("CommodityCard", QString()).isEmpty()) << "the card is saved";
            // The id is given out by the save inside the card, so the test can learn it only from
            // the database, by the name it typed.
            article = Cell("SELECT Id FROM Commodity WHERE Name = ?", {QString::fromUtf8(c.NewArticle)}).AsInt64();
            ASSERT_NE(article, 0) << "the new article is stored under the name typed";
        }
        WaitUntil([&] { return !grid->EditorOpen(); }, 1000);
        EXPECT_FALSE(grid->EditorOpen()) << "the article's editor closes";
        EXPECT_EQ(CurrentField(card).toStdString(), "Comm") << "the line stays on the article";
        // The new line's quantity is read and not assumed. Comparing it at the end shows whether
        // digits of the price landed in the quantity, whatever the starting value is.
        const double qty = card->ccdItems->FieldByName("Qty")->Value().AsDouble();
        press(Qt::Key_Return);
        EXPECT_EQ(CurrentField(card).toStdString(), "Price") << "Enter goes on to the price";
        const QString price = QStringLiteral("1 258 459,37");
        // The spaces are there for reading and are removed before typing, which leaves
        // "1258459,37" with a decimal comma. The value expected in the line is 1258459.37.
        typeInto(QString(price).remove(QLatin1Char(' ')));
        auto *priceEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(priceEditor, nullptr) << "the typing opens the price's editor";
        EXPECT_EQ(priceEditor->objectName().toStdString(), "EditCtrlPrice");
        EXPECT_TRUE(WindowTest::TextFitsLineEdit(priceEditor))
            << "the price \"" << priceEditor->text().toStdString() << "\" shows whole as it is typed, in "
            << priceEditor->width() << " pixels";
        WindowTest::GrabToPng(card->SubWindow(), WindowTest::ShotPath(QStringLiteral("price-typed-after-%1.png").arg(int(c.Way))));
        press(Qt::Key_Return);
        PumpEvents(20);
        // Enter may already have posted the line or may have left it in edit state. Posting just
        // in the second case brings both to the same point before the object's lines are read.
        if (card->ccdItems->State() != TDataSetState::dsBrowse)
            card->ccdItems->Post();
        TEarnSpendContent *lines = card->GetExpense()->Lines();
        ASSERT_EQ(lines->Count(), 1) << "one line only";
        EXPECT_EQ(lines->Line(0)->Comm, article);
        EXPECT_DOUBLE_EQ(lines->Line(0)->GetAttrValue("Price").AsDouble(), 1258459.37);
        EXPECT_DOUBLE_EQ(lines->Line(0)->GetAttrValue("Qty").AsDouble(), qty) << "the quantity stays as it was";
        // The expense is not saved: the lines were checked in memory, and ForceClose drops the
        // document so that the next case starts with a new card. The articles created on the way
        // stay stored.
        card->ForceClose();
        PumpEvents();
    }
    // Counterpart of the Create at the top: the handler is taken off Storage again, so saves made
    // after this test no longer reach it.
    Storage->GetHandlers()->Remove(notifier);
}

// A saved document opens with the keyboard on its first line's article and no editor
// open: the first key a person types (here Down, which an open article's editor would
// take to the next article) leaves every article as it was.
TEST_F(OperationCards, ASavedDocumentOpensOnItsArticleWithTheEditorClosed)
{
    const TId bread = NewNamed<TCommodity>("Хлеб бородинский нарезной");
    const TId milk = NewNamed<TCommodity>("Молоко пастеризованное 3,2 % жирности");
    // The document is stored without a card, from a set of attributes and a function that adds
    // lines. That gives a saved expense of two lines whose articles are known, so a change made by
    // a key press can be told from the original.
    const TId id = RealisticHousehold::Saved<TExpense>(
        {{"Account", A}, {"MoneyType", Rub}, {"TransferDate", Day(2026, 3, 5)}, {"UserVL", User}},
        [&](TExpense &doc) {
            RealisticHousehold::Line(bread, Shop, 3, 89.90)(doc);
            RealisticHousehold::Line(milk, Shop, 2, 124.50)(doc);
        });
    auto *card = Open<TfrmExpenseCard>("ExpenseCard", id);
    ASSERT_NE(card, nullptr);
    PumpEvents(20);
    TDBGrid *grid = card->frItems->ugGrid;
    ASSERT_EQ(grid->model()->rowCount(), 2);
    QWidget *focus = QApplication::focusWidget();
    // Both the grid as the focus widget and the closed editor are needed. With an editor open the
    // same Down key would go to the editor and could change the article, which the checks below
    // would then find.
    ASSERT_EQ(focus, grid) << (focus ? focus->objectName().toStdString() : std::string("no focus"));
    EXPECT_FALSE(grid->EditorOpen());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(CurrentField(card).toStdString(), "Comm");

    QTest::keyClick(focus, Qt::Key_Down);
    PumpEvents(20);
    EXPECT_EQ(grid->currentIndex().row(), 1) << "Down goes to the next line";
    EXPECT_EQ(CurrentField(card).toStdString(), "Comm");
    // The lines are compared in the document object, where an unsaved change would show first.
    // After ForceClose the rows are read too, to prove that nothing was written.
    EXPECT_EQ(card->GetExpense()->Lines()->Line(0)->Comm, bread);
    EXPECT_EQ(card->GetExpense()->Lines()->Line(1)->Comm, milk);
    card->ForceClose();
    PumpEvents();
    EXPECT_EQ(Ids("SELECT Comm FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {id}), QList<TId>({bread, milk}));
}

// Takes a percentage discount from the dialog to the database: the dialog changes the document,
// the document spreads the sum over its lines, and the save stores the document's discount, the
// shares and the balance. The prices are chosen so that the shares do not divide evenly.
TEST_F(OperationCards, ExpenseDiscountFromTheDialogIsSpreadAndStored)
{
    GetDefaultSettingsManager()->GetNode<TExpenseDefaultSettings>()->SetAttrValue("Account", B);
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetExpense()->Account(), B);
    EXPECT_EQ(card->GetExpense()->UserVL, User);
    // Null and zero are different here: the attribute has to hold an actual 0, so both the null
    // check and the value are tested.
    EXPECT_FALSE(card->GetExpense()->IsAttrNull("Disc")) << "a new expense starts with discount 0";
    EXPECT_DOUBLE_EQ(card->GetExpense()->Disc.ToDouble(), 0);
    SetField(card, "TransferDate", Day(2026, 3, 6));
    AddLine(card, Bread, 1, 33.33);
    AddLine(card, Milk, 1, 33.33);
    AddLine(card, Bread, 1, 33.34);
    EXPECT_EQ(card->Footer()->Text("Total"), "100,00");

    // The answer is prepared before F5 is sent, because the dialog runs inside the key press and
    // the call does not return until it is closed. The function is called with the dialog once it
    // is showing.
    TDialogAnswerer answerer;
    answerer.Then([this](QWidget *w) {
        auto *dlg = qobject_cast<TfrmDiscDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        Shot(dlg, "DiscDlg.png");
        dlg->edDiscPercent->setFocus();
        dlg->edDiscPercent->selectAll();
        TypeText(dlg->edDiscPercent, "10");
        // The percentage is posted from its editor before OK is clicked. The check that follows
        // shows that typing a percentage leaves the percent option chosen and not the sum.
        dlg->edDiscPercent->PostValue();
        EXPECT_TRUE(dlg->rbDiscPercent->isChecked());
        Click(dlg->btnOk);
    });
    QTest::keyClick(card, Qt::Key_F5);
    PumpEvents();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_DOUBLE_EQ(card->GetExpense()->Disc.ToDouble(), 10);
    EXPECT_EQ(card->edDisc->text(), "10,00 руб. (10%)");
    EXPECT_EQ(card->lblTotalValue->text(), "90,00");
    Shot(card, "ExpenseCard.png");
    card->PerformOK();
    const TId id = card->GetExpense()->Id();
    ASSERT_NE(id, 0);
    EXPECT_DOUBLE_EQ(Cell("SELECT Disc FROM Expense WHERE Id = ?", {id}).AsDouble(), 10);
    EXPECT_DOUBLE_EQ(Cell("SELECT DiscPercent FROM Expense WHERE Id = ?", {id}).AsDouble(), 10);
    EXPECT_DOUBLE_EQ(Cell("SELECT Total FROM Expense WHERE Id = ?", {id}).AsDouble(), 90);
    // Ten percent of 33.33, 33.33 and 33.34 rounds to 3.33 three times, 9.99 in all. The missing
    // 0.01 is put on the last line, giving 3.34, so the shares add up to exactly the discount of
    // 10.
    const TVariantDynArray shares = Column("SELECT Disc FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {id});
    ASSERT_EQ(shares.size(), 3);
    EXPECT_DOUBLE_EQ(shares[0].AsDouble(), 3.33);
    EXPECT_DOUBLE_EQ(shares[1].AsDouble(), 3.33);
    EXPECT_DOUBLE_EQ(shares[2].AsDouble(), 3.34);
    EXPECT_DOUBLE_EQ(Balance(B), -90);
}

// The footer of a saved expense adds the kopecks its lines show, not the ten-thousandths of their
// stored doubles: a line of 54 816 926 227 803,77 holds ...803,7734375 and shows ,77.
TEST_F(OperationCards, TheFooterOfASavedExpenseAddsTheKopecksItsLinesShow)
{
    using RealisticHousehold::Line;
    const TId share = NewNamed<TCommodity>("Доля в уставном капитале общества");
    // In the first case two doubles ending in ,7734375 add up to ...607,546875, which would round
    // to ,55 where the shown lines give ,54. In the second the double ends in ,90625, and twice
    // that rounds to ,81 instead of ,82. The third mixes a small line with three large ones, so
    // the sum has to hold across different magnitudes.
    const struct
    {
        QList<const char *> Prices;
        const char *Footer; // the sum of the shown lines, by hand
    } cases[] = {
        {{"54816926227803,77", "54816926227803,77"}, "109 633 852 455 607,54"},
        {{"60714677625917,91", "60714677625917,91"}, "121 429 355 251 835,82"},
        {{"840192043,91", "12345678901234,56", "12345678901234,56", "12345678901234,56"}, "37 037 876 895 747,59"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Footer);
        const TId id = RealisticHousehold::Saved<TExpense>(
            {{"Account", A}, {"MoneyType", Rub}, {"TransferDate", Day(2026, 3, 5)}, {"UserVL", User}},
            [&](TExpense &doc) {
                // The price is parsed from its decimal text, with a comma, instead of being
                // written as a floating-point literal, so the document starts from the kopecks in
                // the table.
                for (const char *price : c.Prices)
                    Line(share, Shop, 1, StrToCurr(price))(doc);
            });
        auto *card = Open<TfrmExpenseCard>("ExpenseCard", id);
        ASSERT_NE(card, nullptr);
        PumpEvents();
        EXPECT_EQ(card->Footer()->Text("Total"), LargeSumText(c.Footer));
        card->ForceClose();
        PumpEvents();
    }
}

// Two lines give 2 x 100 + 60 = 260. The line added last is current, so removing takes away the 60
// and leaves 200, which both the grid's footer and the card's total label have to show.
TEST_F(OperationCards, ExpenseFooterFollowsARemovedLine)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    AddLine(card, Bread, 2, 100);
    AddLine(card, Milk, 1, 60);
    EXPECT_EQ(card->Footer()->Text("Total"), "260,00");
    // Removing asks for confirmation inside the trigger call, so the answer has to be queued
    // first. AllAnswered afterwards proves that the question was in fact asked.
    TDialogAnswerer yes;
    yes.Then([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        Click(box->button(QMessageBox::Yes));
    });
    card->frItems->aRemove->trigger();
    PumpEvents();
    EXPECT_TRUE(yes.AllAnswered());
    EXPECT_EQ(card->ccdItems->RecordCount(), 1);
    EXPECT_EQ(card->Footer()->Text("Total"), "200,00");
    EXPECT_EQ(card->lblTotalValue->text(), "200,00");
}

// Changes the kind, the percentage and the "in price" flag in the dialog and then closes it
// without OK. The document has to come back with the values it had before, including the computed
// percentage.
TEST_F(OperationCards, CancelInTheDiscountDialogPutsEverythingBack)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    AddLine(card, Bread, 2, 50);
    TExpense *e = card->GetExpense();
    e->SetAttrValue("Disc", 5);
    // The starting point is asserted: a sum of 5 on lines worth 2 x 50 = 100 means type 1, the
    // sum, and a percentage of 5. If this were not so, the comparison after the dialog would prove
    // nothing.
    ASSERT_EQ(e->DiscType, 1);
    ASSERT_DOUBLE_EQ(e->DiscPercent, 5);
    TDialogAnswerer answerer;
    answerer.Then([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmDiscDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->rbDisc->isChecked());
        Click(dlg->rbDiscPercent);
        dlg->edDiscPercent->setFocus();
        dlg->edDiscPercent->selectAll();
        TypeText(dlg->edDiscPercent, "20");
        dlg->edDiscPercent->PostValue();
        // The click toggles the flag from its starting state, so the later check for false detects
        // a change that was not undone.
        Click(dlg->edDiscInPrice);
        TDialogAnswerer::CloseDialog(dlg);
    });
    card->ShowDiscountDialog();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(e->DiscType, 1);
    EXPECT_DOUBLE_EQ(e->Disc.ToDouble(), 5);
    EXPECT_DOUBLE_EQ(e->DiscPercent, 5);
    EXPECT_FALSE(e->DiscInPrice);
    EXPECT_EQ(card->edDisc->text(), "5,00 (5%)") << "no money type yet, no sign";
}

// Checks the state in which the dialog opens: percent chosen, its editor focused, and typing
// possible without a click. It uses F5 as the person does, not a direct call.
TEST_F(OperationCards, DiscountDialogOpensOnThePercentReadyToType)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    AddLine(card, Bread, 2, 50);
    // DiscType 0 goes with the percent option and 1 with a sum, as the dialog shows in this test
    // and the one before. A new expense already holds a discount of 0, and that value must not
    // count as a sum that was entered.
    EXPECT_EQ(card->GetExpense()->DiscType, 0) << "the starting discount is no sum the user typed";
    TDialogAnswerer answerer;
    answerer.Then([](QWidget *w) {
        auto *dlg = qobject_cast<TfrmDiscDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->rbDiscPercent->isChecked());
        // The text is typed with no selectAll first, so the result is 15 only if the editor's old
        // contents give way to the first key. On lines worth 100 that makes both the percentage
        // and the sum 15.
        ASSERT_EQ(dlg->focusWidget(), dlg->edDiscPercent);
        // Typed straight away, as a person would, with no click first.
        TypeText(dlg->focusWidget(), "15");
        Click(dlg->btnOk);
    });
    QTest::keyClick(card, Qt::Key_F5);
    PumpEvents();
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(card->GetExpense()->DiscType, 0);
    EXPECT_DOUBLE_EQ(card->GetExpense()->DiscPercent, 15);
    EXPECT_DOUBLE_EQ(card->GetExpense()->Disc.ToDouble(), 15);
}

TEST_F(OperationCards, LineGridShowsTheLineColumnsWideEnoughToRead)
{
    for (const char *formId : {"IncomeCard", "ExpenseCard"})
    {
        SCOPED_TRACE(formId);
        auto *card = Open<TfrmEarnSpendCard>(formId);
        ASSERT_NE(card, nullptr);
        AddLine(card, Bread, 1000, 1234.5);
        TDBGrid *grid = card->frItems->ugGrid;
        EXPECT_EQ(VisibleColumns(grid), QStringList({"Comm", "Price", "Qty", "Total", "TradePlace", "Remarks"}));
        const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
        // Hidden columns are measured too, since a column can be shown later. The comparison is
        // strict and uses the header's font for the title and the grid's font for the value, as
        // the two may differ.
        for (int i = 0; i < grid->ColumnCount(); ++i)
        {
            const TGridColumn *c = grid->Column(i);
            const QString value = grid->model()->index(0, c->Section()).data().toString();
            EXPECT_FALSE(c->TitleCaption().isEmpty()) << c->FieldName().toStdString();
            EXPECT_GT(c->Width(), header.horizontalAdvance(c->TitleCaption())) << c->FieldName().toStdString();
            EXPECT_GT(c->Width(), grid->fontMetrics().horizontalAdvance(value)) << value.toStdString();
        }
    }
}

TEST_F(OperationCards, DiscountTextPutsABlankOnlyBeforeALetter)
{
    struct TCase
    {
        QString Sign;
        QString Expected;
    };
    // A sign that starts with a letter is set off by a blank, "$" follows the amount directly, and
    // with no sign the bracket comes right after the amount with a single blank.
    for (const TCase &c : QList<TCase>{{"руб.", "12,50 руб. (2,5%)"}, {"$", "12,50$ (2,5%)"}, {"", "12,50 (2,5%)"}})
        EXPECT_EQ(DiscountText("12,50", c.Sign, 2.5), c.Expected) << c.Sign.toStdString();
}

// Calls the key handler directly with a table of starting cells, then once sends a real key
// through the grid. The direct calls show the handled flag, which tells the grid whether it should
// still act on Enter itself.
TEST_F(OperationCards, EnterWalksTheVisibleColumnsAndLines)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    AddLine(card, Bread, 1, 10);
    AddLine(card, Milk, 1, 20);
    TDBGrid *grid = card->frItems->ugGrid;
    QStringList visible;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i)->Visible())
            visible << grid->Column(i)->FieldName();
    // At least three visible columns are needed: one is hidden below, and the cases still need a
    // first and a different second one.
    ASSERT_GE(visible.size(), 3);
    // A hidden column between two visible ones is skipped.
    const QString hidden = visible[1];
    FindGridColumn(grid, hidden)->SetVisible(false);
    visible.removeAt(1);
    // Read after the hidden column has been removed from the list, so second is the column that
    // was third before. A step from first to second thus proves the skip.
    const QString first = visible.first(), second = visible[1], last = visible.last();

    struct TCase
    {
        int Row;
        QString Field;
        bool Shift;
        int ExpectedRow;
        QString ExpectedField;
        bool Handled;
    };
    const QList<TCase> cases{
        {0, first, false, 0, second, true},   // the hidden column is skipped
        {0, last, false, 1, first, true},     // onto the next line
        {1, last, false, 1, last, false},     // the last line keeps the column and leaves Enter to the grid
        {1, first, true, 0, last, true},      // Shift: back onto the line before
        {0, first, true, 0, first, false},    // nothing before the first line
        {1, second, true, 1, first, true},
    };
    for (const TCase &c : cases)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(c.Row, FindGridColumn(grid, c.Field)->Section()));
        // The event is built by hand and passed by address, so no focus or event loop takes part.
        // handled starts as false, and the two cases at the edges expect it to stay so with the
        // current cell unchanged.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
        bool handled = false;
        card->frItemsugGridKeyPress(&key, handled);
        const QString at = QString("from %1/%2%3").arg(c.Row).arg(c.Field).arg(c.Shift ? " Shift" : "");
        EXPECT_EQ(handled, c.Handled) << at.toStdString();
        EXPECT_EQ(grid->currentIndex().row(), c.ExpectedRow) << at.toStdString();
        EXPECT_EQ(card->ccdItems->Field(grid->currentIndex().column())->FieldName(), c.ExpectedField)
            << at.toStdString();
    }

    // Through the grid's own key handling, with no inline editor open.
    grid->setCurrentIndex(grid->model()->index(0, FindGridColumn(grid, first)->Section()));
    // The same step as the first case, now through the grid's own event handling, which shows that
    // the handler is really connected to the grid.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), FindGridColumn(grid, second)->Section());
}

// Complements the walk with no editor open: here Enter first commits the typed value and closes
// the editor, and then has to move on as well. The cases run one after another on the same card,
// each on its own cell.
TEST_F(OperationCards, EnterThatClosesAnInlineEditorGoesOnToTheNextColumn)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    AddLine(card, Bread, 1, 10);
    AddLine(card, Milk, 1, 20);
    TDBGrid *grid = card->frItems->ugGrid;
    const QStringList visible = VisibleColumns(grid);
    // The quantity and the price, whichever comes first; the second made the
    // last visible column, for the wrap onto the next line.
    const int lo = std::min(visible.indexOf("Qty"), visible.indexOf("Price"));
    const int hi = std::max(visible.indexOf("Qty"), visible.indexOf("Price"));
    // The Shift case goes to visible[lo - 1], so a column has to exist to the left of lo. The list
    // visible is taken before columns are hidden, and its indexes keep their meaning afterwards.
    ASSERT_GT(lo, 0) << visible.join(",").toStdString();
    for (int i = hi + 1; i < visible.size(); ++i)
        FindGridColumn(grid, visible[i])->SetVisible(false);
    ASSERT_EQ(VisibleColumns(grid).last(), visible[hi]);

    struct TCase
    {
        int Row;
        QString Field;
        QString Typed;
        bool Shift;
        int ExpectedRow;
        QString ExpectedField;
    };
    const QList<TCase> cases{
        {0, visible[lo], "3", false, 0, visible[lo + 1]},
        {0, visible[hi], "12", false, 1, visible.first()}, // onto the next line
        {1, visible[lo], "4", true, 1, visible[lo - 1]},   // Shift goes back
        {1, visible[hi], "25", false, 1, visible[hi]},     // the last line keeps the column
    };
    for (const TCase &c : cases)
    {
        const QString at = QString("%1/%2%3").arg(c.Row).arg(c.Field).arg(c.Shift ? " Shift" : "");
        SCOPED_TRACE(at.toStdString());
        const QModelIndex index = grid->model()->index(c.Row, FindGridColumn(grid, c.Field)->Section());
        grid->setFocus();
        grid->setCurrentIndex(index);
        grid->edit(index);
        PumpEvents();
        ASSERT_TRUE(grid->EditorOpen());
        // edit opens the editor as the cell's index widget, and it gets the focus explicitly
        // because the typing has to go there and not to the grid. In a line edit the old value is
        // selected first, so the typed text replaces it.
        QWidget *editor = grid->indexWidget(index);
        ASSERT_NE(editor, nullptr);
        editor->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        TypeText(editor, c.Typed);
        QTest::keyClick(editor, Qt::Key_Return, c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
        WaitUntil([&] { return !grid->EditorOpen(); }, 1000);
        EXPECT_FALSE(grid->EditorOpen());
        EXPECT_EQ(grid->currentIndex().row(), c.ExpectedRow);
        EXPECT_EQ(CurrentField(card).toStdString(), c.ExpectedField.toStdString());
        // Moving to another line may have posted the record already, while staying on the line may
        // leave it in edit state. The value is then read from the expense's line, not from the
        // cell.
        if (card->ccdItems->State() != TDataSetState::dsBrowse)
            card->ccdItems->Post();
        EXPECT_DOUBLE_EQ(card->GetExpense()->Lines()->Line(c.Row)->GetAttrValue(c.Field).AsDouble(),
                         c.Typed.toDouble())
            << "the typed value is kept";
    }
}

// Runs the move commands from the first, middle and last line. Three of the cases are moves that
// have nowhere to go and must leave the order as it is.
TEST_F(OperationCards, MoveMenuReordersTheLines)
{
    struct TCase
    {
        int Current;
        const char *Action;
        QList<int> Order; // indexes into the original lines
    };
    const QList<TCase> cases{
        {1, "miItemUpOne", {1, 0, 2}},        {1, "miItemDownOne", {0, 2, 1}},
        {2, "miItemUpBeginning", {2, 0, 1}},  {0, "miItemDownEnding", {1, 2, 0}},
        {0, "miItemUpBeginning", {0, 1, 2}},  {2, "miItemDownEnding", {0, 1, 2}},
        {0, "miItemUpOne", {0, 1, 2}},
    };
    const TId comms[] = {Bread, Milk, Salary};
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmExpenseCard>("ExpenseCard");
        ASSERT_NE(card, nullptr);
        for (TId comm : comms)
            AddLine(card, comm, 1, 1);
        // The commands are found by name and triggered directly, which would work even if the menu
        // were not attached. This check makes sure that the submenu is part of the grid's own
        // menu.
        ASSERT_TRUE(card->frItems->pmGrid->actions().contains(card->miItemUp->menuAction()));
        card->frItems->ugGrid->setCurrentIndex(card->frItems->ugGrid->model()->index(c.Current, 0));
        card->findChild<QAction *>(c.Action)->trigger();
        TEarnSpendContent *lines = card->GetEarnSpend()->Lines();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lines->Line(i)->Comm, comms[c.Order[i]]) << c.Action << " from " << c.Current;
        // The position of Current within Order is where the moved line went: from 0 with order {1,
        // 2, 0} it is 2. The dataset has to stay on that same line object, so a repeated command
        // goes on moving it.
        EXPECT_EQ(card->ccdItems->CurrentObject(), lines->Line(c.Order.indexOf(c.Current)))
            << "the moved line stays current";
        card->ForceClose();
        PumpEvents();
    }
}

// Setting the place for the whole document overwrites the places of its lines. A question is due
// when a line has another place; a line with no place or the same place is overwritten without
// one.
TEST_F(OperationCards, CommonTradePlaceAsksOnlyWhenALineDiffers)
{
    struct TCase
    {
        QList<TId> Places;
        bool Asked;
        QMessageBox::StandardButton Answer;
        QList<TId> After;
    };
    // {Shop, 0} passes without a question, so an empty place does not count as different. {Market,
    // 0} asks, and after "No" both lines keep what they had, the empty one included.
    const QList<TCase> cases{
        {{0, 0}, false, QMessageBox::Yes, {Shop, Shop}},
        {{Shop, 0}, false, QMessageBox::Yes, {Shop, Shop}},
        {{Market, 0}, true, QMessageBox::Yes, {Shop, Shop}},
        {{Market, 0}, true, QMessageBox::No, {Market, 0}},
    };
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmExpenseCard>("ExpenseCard");
        ASSERT_NE(card, nullptr);
        for (TId place : c.Places)
        {
            AddLine(card, Bread, 1, 1);
            // The line just added is the last one. Its place is written to the object directly,
            // and 0 in the table stands for no place, stored as null and not as an id of 0.
            auto *line = card->GetEarnSpend()->Lines()->Line(card->GetEarnSpend()->Lines()->Count() - 1);
            line->SetAttrValue("TradePlace", place ? TVariant(place) : TVariant::Null());
        }
        TDialogAnswerer answerer;
        if (c.Asked)
            answerer.ThenClick(c.Answer);
        card->edCommonTradePlace->setFocus();
        // The editor accepts the value as if it had been picked, so the question comes up inside
        // this call. That is why the answer is queued above, and just in the cases that expect to
        // be asked.
        card->edCommonTradePlace->AcceptValue(TVariant(Shop));
        PumpEvents();
        EXPECT_EQ(answerer.Answered(), c.Asked ? 1 : 0) << answerer.SeenTexts().join("|").toStdString();
        if (c.Asked)
        {
            EXPECT_EQ(answerer.SeenTexts().value(0),
                      "Поле \"Место покупки\" у всех элементов состава будет изменено. Продолжить?");
        }
        TEarnSpendContent *lines = card->GetEarnSpend()->Lines();
        for (int i = 0; i < c.After.size(); ++i)
            EXPECT_EQ(lines->Line(i)->TradePlace(), c.After[i]) << i;
        const bool common = card->GetEarnSpend()->CommonTradePlace() != 0;
        // The lines' own column can be edited only while the document has no common place. The
        // check follows the document's value, so it also covers the case where the answer was
        // "No".
        EXPECT_EQ(FindGridColumn(card->frItems->ugGrid, "TradePlace")->ReadOnly, common);
        card->ForceClose();
        PumpEvents();
    }
}

// Covers the lock buttons, the fee options and the recomputed fee of a transfer, then the save and
// a second opening. The first half looks at widgets with no amounts entered; the second half
// enters figures and relies on the fee being the locked, computed one.
TEST_F(OperationCards, TransferLocksChooseTheComputedFigure)
{
    auto *d = GetDefaultSettingsManager()->GetNode<TMoneyTransferDefaultSettings>();
    d->SetAttrValue("CalcField", qint32(mtcfDestAmount));
    d->SetAttrValue("Organization", Shop);
    d->SetAttrValue("Comm", Salary);
    d->SetAttrValue("FeeComm", Fee);
    auto *card = Open<TfrmMoneyTransferCard>("MoneyTransferCard");
    ASSERT_NE(card, nullptr);
    TMoneyTransfer *t = card->GetTransfer();
    EXPECT_EQ(t->CalcField, mtcfDestAmount);
    EXPECT_EQ(t->Organization, Shop);
    EXPECT_EQ(t->Comm, Salary);
    EXPECT_EQ(t->FeeComm, Fee);
    EXPECT_EQ(t->TransferDate, Date());
    EXPECT_EQ(t->UserVL, User);

    struct TLockCase
    {
        QToolButton *Button;
        QList<TDBEditor *> Computed;
    };
    // The order of the rows equals the numbers of the CalcField values: the loop compares
    // int(CalcField) with the row's index, so fee is 0, amount 1 and credited amount 2. A new row
    // has to go where its number puts it.
    const QList<TLockCase> locks{
        {card->sbLockFee, {card->edFee, card->edFeePercent, card->edFeeDestPercent}},
        {card->sbLockAmount, {card->edAmount}},
        {card->sbLockDestAmount, {card->edDestAmount}},
    };
    const QList<TDBEditor *> all{card->edFee, card->edFeePercent, card->edFeeDestPercent, card->edAmount,
                                 card->edDestAmount};
    for (int i = 0; i < locks.size(); ++i)
    {
        Click(locks[i].Button);
        PumpEvents();
        EXPECT_EQ(int(t->CalcField), i);
        for (int k = 0; k < locks.size(); ++k)
            EXPECT_EQ(locks[k].Button->isChecked(), k == i);
        for (TDBEditor *e : all)
        {
            const bool computed = locks[i].Computed.contains(e);
            EXPECT_EQ(e->ReadOnly(), computed) << e->objectName().toStdString() << " lock " << i;
            // A computed figure is read-only, drawn in the button colour, and left out of the Tab
            // order by ClickFocus. It can still be clicked, for instance to copy its text.
            EXPECT_EQ(e->focusPolicy(), computed ? Qt::ClickFocus : Qt::StrongFocus) << e->objectName().toStdString();
            EXPECT_EQ(e->palette().color(QPalette::Base) == e->style()->standardPalette().color(QPalette::Button),
                      computed)
                << e->objectName().toStdString();
        }
    }
    // A second click on the computed one keeps it down.
    Click(card->sbLockDestAmount);
    // The locks behave like radio buttons: one figure is computed at a time, so a click on the
    // button that is already down must not release it.
    EXPECT_TRUE(card->sbLockDestAmount->isChecked());

    // With the fee computed the radios still switch its kind.
    Click(card->sbLockFee);
    for (auto [radio, type] : QList<QPair<QRadioButton *, TMoneyTransferFeeType>>{
             {card->rbFee, mtftFlat}, {card->rbFeeDestPercent, mtftDestPercent}, {card->rbFeePercent, mtftSourcePercent}})
    {
        // Being enabled and being writable are separate here. The option decides which of the
        // three fee editors is enabled, while all three stay read-only because the fee is the
        // computed figure.
        Click(radio);
        EXPECT_EQ(t->FeeType, type);
        EXPECT_EQ(card->edFee->isEnabled(), type == mtftFlat);
        EXPECT_EQ(card->edFeePercent->isEnabled(), type == mtftSourcePercent);
        EXPECT_EQ(card->edFeeDestPercent->isEnabled(), type == mtftDestPercent);
        for (TDBEditor *e : {card->edFee, card->edFeePercent, card->edFeeDestPercent})
            EXPECT_TRUE(e->ReadOnly());
    }

    // Amount 1000 typed, 990 credited: the fee of 10 makes its article bold; 0 leaves it regular.
    EXPECT_FALSE(card->lblFeeComm->font().bold());
    SetField(card, "Source", A);
    SetField(card, "Dest", B);
    SetField(card, "Amount", 1000);
    // The smallest possible fee, 1000 - 999.99 = 0.01, is already enough for the bold label, and
    // exactly 0 turns it off again. The last value of 990 leaves a fee of 10 for the save.
    SetField(card, "DestAmount", 999.99);
    EXPECT_DOUBLE_EQ(t->Fee.ToDouble(), 0.01);
    EXPECT_TRUE(card->lblFeeComm->font().bold());
    SetField(card, "DestAmount", 1000);
    EXPECT_DOUBLE_EQ(t->Fee.ToDouble(), 0);
    EXPECT_FALSE(card->lblFeeComm->font().bold());
    SetField(card, "DestAmount", 990);
    EXPECT_DOUBLE_EQ(t->Fee.ToDouble(), 10);
    Shot(card, "MoneyTransferCard.png");
    card->PerformOK();
    const TId id = t->Id();
    ASSERT_NE(id, 0);
    EXPECT_DOUBLE_EQ(Cell("SELECT Amount FROM MoneyTransfer WHERE Id = ?", {id}).AsDouble(), 1000);
    EXPECT_DOUBLE_EQ(Cell("SELECT DestAmount FROM MoneyTransfer WHERE Id = ?", {id}).AsDouble(), 990);
    EXPECT_DOUBLE_EQ(Cell("SELECT Fee FROM MoneyTransfer WHERE Id = ?", {id}).AsDouble(), 10);
    EXPECT_EQ(Cell("SELECT CalcField FROM MoneyTransfer WHERE Id = ?", {id}).AsInteger(), int(mtcfFee));
    // The source loses the full 1000 and the destination gains the 990 that were credited. The
    // difference of 10 is the fee, which reaches neither of the two.
    EXPECT_DOUBLE_EQ(Balance(A), -1000);
    EXPECT_DOUBLE_EQ(Balance(B), 990);
    CloseAllForms();

    // An existing transfer keeps its own figures whatever the defaults say.
    d->SetAttrValue("CalcField", qint32(mtcfAmount));
    d->SetAttrValue("Organization", Market);
    // The defaults now differ from what was stored in both the computed figure and the
    // organization. If opening a saved transfer applied defaults, one of the checks below would
    // show it.
    auto *again = Open<TfrmMoneyTransferCard>("MoneyTransferCard", id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTransfer()->CalcField, mtcfFee);
    EXPECT_EQ(again->GetTransfer()->Organization, Shop);
    EXPECT_TRUE(again->sbLockFee->isChecked());
    EXPECT_TRUE(again->lblFeeComm->font().bold());
}

// The kernel refuses a transfer between accounts of different money types. The card has to survive
// that, the message has to reach the application, and neither a row nor a balance may change.
TEST_F(OperationCards, TransferBetweenMoneyTypesIsRefusedAndTheCardStays)
{
    auto *card = Open<TfrmMoneyTransferCard>("MoneyTransferCard");
    ASSERT_NE(card, nullptr);
    // A QPointer turns null by itself when the object is destroyed, so the check after the click
    // does not touch a card that might be gone.
    QPointer<TfrmMoneyTransferCard> alive = card;
    SetField(card, "Source", A);
    SetField(card, "Dest", U);
    SetField(card, "Organization", Shop);
    SetField(card, "Comm", Salary);
    // With the fee computed and equal amounts of 100 the fee is 0, so no fee article is required.
    // Together with the article and organization set above, that leaves the money types as the one
    // reason to refuse.
    SetField(card, "CalcField", qint32(mtcfFee));
    SetField(card, "Amount", 100);
    SetField(card, "DestAmount", 100);
    Click(card->btnOK);
    PumpEvents(50);
    EXPECT_EQ(caught->Messages, QStringList({"Валюты счета-источника и счета-приемника должны совпадать"}));
    // The expected message is taken out after the check; left in place, it would fail the test in
    // TearDown.
    caught->Messages.clear();
    EXPECT_FALSE(alive.isNull()) << "the card stays open";
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTransfer").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(Balance(A), 0);
    EXPECT_DOUBLE_EQ(Balance(U), 0);
}

// The exchange counterpart of the lock test for transfers, with a fourth figure, the rate, that
// can be computed. It ends with a saved exchange between two money types and the balances on both
// sides.
TEST_F(OperationCards, ExchangeLocksRatesAndBalances)
{
    auto *d = GetDefaultSettingsManager()->GetNode<TMoneyExchangeDefaultSettings>();
    d->SetAttrValue("CalcField", qint32(mecfDestAmount));
    d->SetAttrValue("ExchangePlace", Exchanger);
    d->SetAttrValue("Comm", Salary);
    d->SetAttrValue("FeeComm", Fee);
    auto *card = Open<TfrmMoneyExchangeCard>("MoneyExchangeCard");
    ASSERT_NE(card, nullptr);
    TMoneyExchange *e = card->GetExchange();
    // The default is called ExchangePlace while the document keeps it as TradePlace, so this check
    // covers the hand-over between the two names.
    EXPECT_EQ(e->TradePlace, Exchanger) << "the exchange place of the defaults";
    EXPECT_EQ(e->CalcField, mecfDestAmount);
    EXPECT_EQ(e->UserVL, User);
    EXPECT_EQ(e->ExchangeDate, Date());
    EXPECT_TRUE(card->sbLockDestAmount->isChecked());

    struct TLockCase
    {
        QToolButton *Button;
        QList<TDBEditor *> Computed;
    };
    // As with transfers, the row's index is the number of the CalcField value: rate 0, fee 1,
    // amount given 2, amount received 3. The rate and its inverse are one figure seen from two
    // sides and are locked together, as are the fee's sum and percentage.
    const QList<TLockCase> locks{
        {card->sbLockRate, {card->edRate, card->edInvRate}},
        {card->sbLockFee, {card->edFee, card->edFeePercent}},
        {card->sbLockSourceAmount, {card->edSourceAmount}},
        {card->sbLockDestAmount, {card->edDestAmount}},
    };
    const QList<TDBEditor *> all{card->edRate, card->edInvRate, card->edFee, card->edFeePercent, card->edSourceAmount,
                                 card->edDestAmount};
    for (int i = 0; i < locks.size(); ++i)
    {
        Click(locks[i].Button);
        EXPECT_EQ(int(e->CalcField), i);
        for (TDBEditor *ed : all)
            EXPECT_EQ(ed->ReadOnly(), locks[i].Computed.contains(ed)) << ed->objectName().toStdString() << " lock " << i;
    }

    // The rate direction radios switch the rate editors.
    Click(card->rbInvRate);
    EXPECT_FALSE(card->edRate->isEnabled());
    EXPECT_TRUE(card->edInvRate->isEnabled());
    Click(card->rbRate);
    EXPECT_TRUE(card->edRate->isEnabled());
    EXPECT_FALSE(card->edInvRate->isEnabled());
    Click(card->rbFee);
    // For an exchange FeeType 1 is a flat sum and 0 a percentage. The transfer has its own type
    // with three kinds, so the numbers of one must not be used for the other.
    EXPECT_EQ(e->FeeType, 1);
    EXPECT_TRUE(card->edFee->isEnabled());
    EXPECT_FALSE(card->edFeePercent->isEnabled());
    Click(card->rbFeePercent);
    EXPECT_EQ(e->FeeType, 0);

    Click(card->sbLockDestAmount);
    SetField(card, "Source", A);
    SetField(card, "Dest", U);
    SetField(card, "SourceAmount", 1000);
    // The amount received is the locked figure and no fee was entered, so 1000 x 0.0125 gives
    // 12.5. The rate here multiplies the amount given.
    SetField(card, "Rate", 0.0125);
    EXPECT_DOUBLE_EQ(e->DestAmount.ToDouble(), 12.5);
    EXPECT_FALSE(card->lblFeeComm->font().bold());
    EXPECT_EQ(card->edSourceMoneyType->text(), "руб.");
    EXPECT_EQ(card->edDestMoneyType->text(), "$");
    Shot(card, "MoneyExchangeCard.png");
    card->PerformOK();
    const TId id = e->Id();
    ASSERT_NE(id, 0);
    EXPECT_EQ(Cell("SELECT TradePlace FROM MoneyExchange WHERE Id = ?", {id}).AsInt64(), Exchanger);
    EXPECT_DOUBLE_EQ(Cell("SELECT DestAmount FROM MoneyExchange WHERE Id = ?", {id}).AsDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Balance(A), -1000);
    EXPECT_DOUBLE_EQ(Balance(U), 12.5);
}

// Looks at the registered type of the attribute, not at a widget. The cast gives null for another
// attribute type, so a change of the registration fails here even before a card is opened.
TEST_F(OperationCards, ExchangeFeePercentShowsAsAPercentage)
{
    const TRegistryAttr *attr = GetRegistry().FindAttr("MoneyExchange", "FeePercent");
    ASSERT_NE(attr, nullptr);
    EXPECT_NE(dynamic_cast<const TRegistryPercentage *>(attr->AttrType()), nullptr);
}

// The money type of a document is not typed but taken from its account. The test types account
// names and leaves the field with Tab, for the income and the expense card in turn.
TEST_F(OperationCards, MoneyTypeFollowsTheTypedAccount)
{
    // Gives the two accounts typed below different money types. If both had the same one, a sign
    // left over from the first would pass for the second.
    Exec("UPDATE Account SET MoneyType = ? WHERE Id = ?", {Usd, B});
    for (const char *formId : {"IncomeCard", "ExpenseCard"})
    {
        SCOPED_TRACE(formId);
        auto *card = Open<TfrmTransferCard>(formId);
        ASSERT_NE(card, nullptr);
        struct TCase
        {
            QString Account;
            QString Sign;
        };
        for (const TCase &c : QList<TCase>{{"Кошелек", "руб."}, {"Карта", "$"}})
        {
            card->edAccount->setFocus();
            // The second name is typed over the first one on the same card, so the old text is
            // selected to be replaced, and the sign has to change from "руб." to "$".
            card->edAccount->selectAll();
            TypeText(card->edAccount, c.Account);
            QTest::keyClick(card->edAccount, Qt::Key_Tab);
            PumpEvents();
            EXPECT_EQ(card->edAccount->text(), c.Account);
            EXPECT_EQ(card->edMoneyType->text(), c.Sign);
            EXPECT_EQ(card->lblTotalMoneyType->text(), c.Sign);
        }
    }
}

// Fills whole cards in the order a person might, accounts and amounts first, and checks the two
// amounts again after each later field. Recomputing triggered by the fee article, place or article
// must not disturb figures that were typed.
TEST_F(OperationCards, TypedAmountsSurviveTheFieldsFilledAfterThem)
{
    struct TStep
    {
        const char *Editor;
        QString Text;
    };
    struct TCase
    {
        const char *FormId;
        QList<TStep> Steps;
        // The two amounts typed first, the attribute names and the expected values.
        const char *SourceAttr;
        const char *DestAttr;
        double Source;
        double Dest;
    };
    const QList<TCase> cases{
        {"MoneyExchangeCard",
         {{"edSource", "Валютный"},
          {"edDest", "Кошелек"},
          {"edSourceAmount", "100"},
          {"edDestAmount", "9000"},
          {"edFeeComm", "Комиссия банка"},
          {"edTradePlace", "Магазин"},
          {"edComm", "Зарплата"},
          {"edRemarks", "наличными"}},
         "SourceAmount",
         "DestAmount",
         100,
         9000},
        {"MoneyTransferCard",
         {{"edSource", "Кошелек"},
          {"edDest", "Карта"},
          {"edAmount", "1500"},
          {"edDestAmount", "1500"},
          {"edFeeComm", "Комиссия банка"},
          {"edOrganization", "Магазин"},
          {"edComm", "Зарплата"},
          {"edRemarks", "на карту"}},
         "Amount",
         "DestAmount",
         1500,
         1500},
    };
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr) << c.FormId;
        TStoredObject *o = card->Object();
        for (const TStep &step : c.Steps)
        {
            auto *editor = card->findChild<TDBEditor *>(step.Editor);
            ASSERT_NE(editor, nullptr) << step.Editor;
            Fill(editor, step.Text);
            // A name that a lookup does not recognise would leave the field empty and the test
            // would go on without noticing, so each step has to leave a value in its attribute.
            EXPECT_FALSE(o->IsAttrNull(editor->DataField())) << c.FormId << ": " << step.Editor << " took nothing";
            // The amounts are compared once the second one is there, so the steps before it are
            // skipped. The step that fills it is already included in the comparison.
            if (o->IsAttrNull(c.DestAttr))
                continue;
            EXPECT_DOUBLE_EQ(o->GetAttrValue(c.SourceAttr).AsDouble(), c.Source) << c.FormId << " after " << step.Editor;
            EXPECT_DOUBLE_EQ(o->GetAttrValue(c.DestAttr).AsDouble(), c.Dest) << c.FormId << " after " << step.Editor;
        }
        // The table is taken from the card's class while the card still exists. The click on OK
        // may destroy the card, so nothing after it goes through the pointer.
        const QString table = card->ObjectClass()->GetTableName();
        Click(card->btnOK);
        PumpEvents(50);
        ASSERT_EQ(Cell("SELECT COUNT(*) FROM " + table).AsInteger(), 1) << c.FormId;
        EXPECT_DOUBLE_EQ(Cell(QStringLiteral("SELECT %1 FROM %2").arg(c.SourceAttr, table)).AsDouble(), c.Source);
        EXPECT_DOUBLE_EQ(Cell(QStringLiteral("SELECT %1 FROM %2").arg(c.DestAttr, table)).AsDouble(), c.Dest);
    }
}

// Walks each card once with Tab and compares the names with a table. Stops that depend on the
// chosen fee or rate kind are optional, so the table separates what may be visited from what must
// be.
TEST_F(OperationCards, TabWalksTheTransferCardsTopToBottom)
{
    struct TCase
    {
        const char *FormId;
        // Every control Tab may stop at, in order; those marked * it must stop at.
        QStringList Order;
    };
    const QList<TCase> cases{
        {"MoneyTransferCard",
         {"*edTransferDate", "*edUserVL", "*edSource", "*edDest", "*edAmount", "*edDestAmount", "rbFeePercent",
          "edFeePercent", "rbFee", "edFee", "rbFeeDestPercent", "edFeeDestPercent", "*edFeeComm", "*edOrganization",
          "*edComm", "*edRemarks", "*btnOK", "*btnCancel"}},
        {"MoneyExchangeCard",
         {"*edExchangeDate", "*edUserVL", "*edSource", "*edDest", "*edSourceAmount", "*edDestAmount", "rbRate",
          "edRate", "rbInvRate", "edInvRate", "rbFeePercent", "edFeePercent", "rbFee", "edFee", "*edFeeComm",
          "*edTradePlace", "*edComm", "*edRemarks", "*btnOK", "*btnCancel"}},
    };
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr) << c.FormId;
        QStringList order;
        QStringList required;
        for (const QString &name : c.Order)
        {
            // The star is only a mark in the table and is cut off to get the widget's name. order
            // holds the full list, required the part that was marked.
            order << (name.startsWith('*') ? name.mid(1) : name);
            if (name.startsWith('*'))
                required << order.last();
        }
        auto *first = card->findChild<QWidget *>(order.first());
        ASSERT_NE(first, nullptr);
        const QStringList walked = TabWalk(first);
        bool inOrder = true;
        // A name passes if it is in the table and its position is higher than that of the name
        // before it. With edSource at 2 and edDest at 3, going back from edDest to edSource fails,
        // and so does a second visit to the same widget.
        for (int i = 0; i < walked.size(); ++i)
            inOrder = inOrder && order.contains(walked[i]) &&
                      (i == 0 || order.indexOf(walked[i - 1]) < order.indexOf(walked[i]));
        EXPECT_TRUE(inOrder) << c.FormId << ": " << walked.join(" ").toStdString();
        for (const QString &name : required)
            EXPECT_TRUE(walked.contains(name)) << c.FormId << " skips " << name.toStdString();
        card->ForceClose();
        PumpEvents();
    }
}

// Pairs a refused and an accepted save for each card, with a fee article as the difference, beside
// a case with no fee at all. The fee comes from a typed sum in the exchange and from the
// difference of the amounts in the transfer.
TEST_F(OperationCards, TheFeeArticleAndPlaceAreAskedOnlyForAFee)
{
    struct TCase
    {
        const char *FormId;
        // Fields set in order, after the accounts and the article.
        QList<QPair<QString, TVariant>> Fields;
        bool Saved;
    };
    // In the transfers with mtcfFee the fee is 1500 - 1490 = 10, so the fee article is needed. The
    // fields are lists and not maps because the order counts: the kind of fee or the computed
    // figure is set before the amounts.
    const QList<TCase> cases{
        {"MoneyExchangeCard", {{"SourceAmount", 100}, {"DestAmount", 9000}}, true},
        {"MoneyExchangeCard", {{"FeeType", 1}, {"SourceAmount", 100}, {"Fee", 2}, {"DestAmount", 9000}}, false},
        {"MoneyExchangeCard",
         {{"FeeType", 1}, {"SourceAmount", 100}, {"Fee", 2}, {"DestAmount", 9000}, {"FeeComm", Fee}},
         true},
        {"MoneyTransferCard", {{"Organization", Shop}, {"Amount", 1500}, {"DestAmount", 1500}}, true},
        {"MoneyTransferCard",
         {{"CalcField", qint32(mtcfFee)}, {"Organization", Shop}, {"Amount", 1500}, {"DestAmount", 1490}},
         false},
        {"MoneyTransferCard",
         {{"CalcField", qint32(mtcfFee)}, {"Organization", Shop}, {"Amount", 1500}, {"DestAmount", 1490},
          {"FeeComm", Fee}},
         true},
    };
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr) << c.FormId;
        const bool exchange = QLatin1String(c.FormId) == QLatin1String("MoneyExchangeCard");
        SetField(card, "Source", exchange ? U : A);
        SetField(card, "Dest", exchange ? A : B);
        SetField(card, "Comm", Salary);
        for (const auto &[field, value] : c.Fields)
            SetField(card, field, value);
        const QString table = card->ObjectClass()->GetTableName();
        // Rows saved by earlier cases stay in the table, so the count is taken afresh before each
        // click and compared with one more or the same.
        const TId before = Cell("SELECT COUNT(*) FROM " + table).AsInt64();
        Click(card->btnOK);
        PumpEvents(50);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM " + table).AsInt64(), before + (c.Saved ? 1 : 0)) << c.FormId;
        // A saved card must raise no message and a refused one must raise some. The list is
        // cleared afterwards so that one refusal does not count against the next case.
        EXPECT_EQ(caught->Messages.isEmpty(), c.Saved) << c.FormId << ": " << caught->Messages.join("; ").toStdString();
        caught->Messages.clear();
        CloseAllForms();
    }
}

// An amount left empty while the fee is the computed figure would make the whole other
// amount the fee: OK points at the empty amount, whether or not a fee article is there to
// take such a fee, and nothing is saved.
TEST_F(OperationCards, AnEmptyAmountIsNamedNotTakenForAFee)
{
    struct TCase
    {
        const char *Name;
        const char *FormId;
        const char *Lock; // clicked first: the computed figure
        QList<QPair<const char *, QString>> Typed;
        const char *Named;
    };
    // The last field of each case names the editor that should get the focus. The transfers cover
    // both directions, a missing credited amount and a missing sent amount; the exchange shows
    // that a rate of 90 does not fill the amount received while the fee is the computed figure.
    const TCase cases[] = {
        {"transfer, no fee article", "MoneyTransferCard", "sbLockFee",
         {{"edSource", "Кошелек"}, {"edDest", "Карта"}, {"edAmount", "1500"}, {"edOrganization", "Магазин"},
          {"edComm", "Зарплата"}},
         "edDestAmount"},
        {"transfer with a fee article", "MoneyTransferCard", "sbLockFee",
         {{"edSource", "Кошелек"}, {"edDest", "Карта"}, {"edAmount", "1500"}, {"edFeeComm", "Комиссия банка"},
          {"edOrganization", "Магазин"}, {"edComm", "Зарплата"}},
         "edDestAmount"},
        {"transfer, only the credited amount", "MoneyTransferCard", "sbLockFee",
         {{"edSource", "Кошелек"}, {"edDest", "Карта"}, {"edDestAmount", "1500"}, {"edFeeComm", "Комиссия банка"},
          {"edOrganization", "Магазин"}, {"edComm", "Зарплата"}},
         "edAmount"},
        {"exchange, no fee article", "MoneyExchangeCard", "sbLockFee",
         {{"edSource", "Валютный"}, {"edDest", "Кошелек"}, {"edSourceAmount", "100"}, {"edRate", "90"},
          {"edComm", "Зарплата"}},
         "edDestAmount"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr);
        auto *lock = card->findChild<QToolButton *>(c.Lock);
        ASSERT_NE(lock, nullptr);
        // The default may already have this lock down; the click is then not needed. Either way
        // the fee is the computed figure before the first amount is typed.
        if (!lock->isChecked())
            Click(lock);
        for (const auto &[editor, text] : c.Typed)
        {
            auto *ed = card->findChild<TDBEditor *>(editor);
            ASSERT_NE(ed, nullptr) << editor;
            Fill(ed, text);
        }
        const QString table = card->ObjectClass()->GetTableName();
        const TId before = Cell("SELECT COUNT(*) FROM " + table).AsInt64();
        Click(card->btnOK);
        PumpEvents(50);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM " + table).AsInt64(), before) << "nothing saved";
        // The field is pointed at, as every empty required field of a card is.
        EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"});
        caught->Messages.clear();
        // The focused widget can be null, so its name is read with a guard and an empty name then
        // fails the comparison with a readable message.
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName().toStdString() : std::string(), c.Named);
        EXPECT_TRUE(card->bhError->isVisible());
        EXPECT_EQ(card->bhError->lblText->text(), "Требуется указать значение поля");
        if (QLatin1String(c.Name) == QLatin1String("transfer, no fee article"))
            Shot(card, "MoneyTransferCard-empty-credited.png");
        CloseAllForms();
        PumpEvents();
    }
}

// A field still being edited must not be refreshed from the document when another field changes.
// Each case types an amount, changes another field behind it and then lets the amount's editor
// lose the focus.
TEST_F(OperationCards, AnAmountStillBeingTypedSurvivesChangesOfOtherFields)
{
    struct TCase
    {
        const char *FormId;
        const char *Amount;
        const char *Other;
        TId Value;
    };
    const QList<TCase> cases{
        {"MoneyExchangeCard", "edSourceAmount", "TradePlace", Exchanger},
        {"MoneyExchangeCard", "edDestAmount", "FeeComm", Fee},
        {"MoneyTransferCard", "edAmount", "Organization", Shop},
        {"MoneyTransferCard", "edDestAmount", "Comm", Salary},
    };
    for (const TCase &c : cases)
    {
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr) << c.FormId;
        auto *amount = card->findChild<TDBEditor *>(c.Amount);
        ASSERT_NE(amount, nullptr) << c.Amount;
        amount->setFocus(Qt::MouseFocusReason);
        TypeText(amount, "100");
        // Another field changes before the amount has left its editor, as a pick from a list does.
        card->codCardData->Edit();
        card->codCardData->FieldByName(c.Other)->SetValue(c.Value);
        PumpEvents();
        // The text has to be exactly "100", without the decimals that formatting would add. That
        // shows that the editor was neither reloaded nor committed by the other change.
        EXPECT_EQ(Plain(amount->text()).toStdString(), "100") << c.FormId << " " << c.Amount;
        // The Cancel button gets the focus but is not clicked. Leaving the editor is what writes
        // the amount into the document, and the object is read after that.
        card->btnCancel->setFocus(Qt::TabFocusReason);
        PumpEvents();
        EXPECT_DOUBLE_EQ(card->Object()->GetAttrValue(amount->DataField()).AsDouble(), 100) << c.FormId << " " << c.Amount;
        card->ForceClose();
        PumpEvents();
    }
}

// A new card's defaults are no changes: closing an untouched card asks nothing. What the user
// touched is asked about, and its save needs the document's account (an account's money type):
// the kernel's message names it and the focus lands on its field.
TEST_F(OperationCards, UntouchedCardsCloseQuietlyAndSavesNeedTheirRequiredFields)
{
    RegisterProgramForms({"AccountCard"});
    // With no default money type a new account lacks a required value, which gives the AccountCard
    // case its failing save. Expense and income lack their account for the same purpose, as no
    // default account is set here.
    GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("MoneyType", TVariant::Null());
    struct TCase
    {
        const char *FormId;
        const char *Typed; // the editor typed into; null: the card is left untouched
        bool CloseBox;     // closed by the window's close box, else by Cancel
        const char *Missing;
        const char *MissingEditor;
    };
    const TCase cases[] = {
        {"ExpenseCard", nullptr, false, nullptr, nullptr},
        {"IncomeCard", nullptr, true, nullptr, nullptr},
        {"AccountCard", nullptr, false, nullptr, nullptr},
        {"ExpenseCard", "edRemarks", false, "Account", "edAccount"},
        {"IncomeCard", "edRemarks", true, "Account", "edAccount"},
        {"AccountCard", "edName", false, "MoneyType", "edMoneyType"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(std::string(c.FormId) + (c.Typed ? " typed into" : " untouched"));
        // Cancel or the close box may destroy the card, and the test then asks whether it is gone.
        // The QPointer answers that without touching freed memory.
        QPointer<TfrmCard> card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr);
        const QString table = card->ObjectClass()->GetTableName();
        const int before = Cell("SELECT COUNT(*) FROM " + table).AsInteger();
        // The user types into and closes a window they are working in.
        card->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(card->window()));
        if (c.Typed)
            Fill(card->findChild<QWidget *>(c.Typed), "Новый");
        TDialogAnswerer answerer;
        // The answer is queued in the untouched cases as well. If a question appears there against
        // expectation, it is answered and recorded in SeenTexts, so the test fails with its text
        // instead of waiting.
        answerer.ThenClick("Да");
        if (c.CloseBox)
            card->SubWindow()->close();
        else
            Click(card->btnCancel);
        PumpEvents(20);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM " + table).AsInteger(), before);
        if (!c.Typed)
        {
            EXPECT_TRUE(answerer.SeenTexts().isEmpty()) << answerer.SeenTexts().join("; ").toStdString();
            EXPECT_TRUE(card.isNull());
            continue;
        }
        EXPECT_EQ(answerer.SeenTexts(), QStringList{"Сохранить изменения?"});
        ASSERT_FALSE(card.isNull()) << "a failed save keeps the card";
        // Confirms that the name in the table is a real attribute of the card's class, so a
        // renamed attribute fails here and not with a misleading focus check.
        const TRegistryAttr *attr = GetRegistryItemOfClass(card->ObjectClass())->FindAttr(c.Missing);
        ASSERT_NE(attr, nullptr);
        // The field is pointed at where the user sees it, with no message: the silent abort only.
        EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"});
        caught->Messages.clear();
        EXPECT_TRUE(card->bhError->isVisible());
        // The card's own keyboard place, which it gets back as the question box goes.
        QWidget *focused = card->focusWidget();
        EXPECT_EQ(focused ? focused->objectName().toStdString() : std::string(), c.MissingEditor);
        card->ForceClose();
        PumpEvents();
    }
}

// The line whose cell is still in its editor is saved with what was typed there.
TEST_F(OperationCards, SavingWithALinesEditorOpenKeepsWhatWasTyped)
{
    // The account is supplied by the defaults, so the save cannot be stopped by a missing required
    // field and the outcome depends on the open editor alone.
    GetDefaultSettingsManager()->GetNode<TExpenseDefaultSettings>()->SetAttrValue("Account", A);
    struct TCase
    {
        const char *How;
        bool CloseBox; // the close box answered "Да", else the OK button
    };
    const TCase cases[] = {{"OK", false}, {"close box", true}};
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.How);
        // Lines are deleted before the documents they belong to. With both tables empty, the
        // queries at the end need no WHERE and read just this case's row.
        Exec("DELETE FROM ExpenseItem");
        Exec("DELETE FROM Expense");
        QPointer<TfrmExpenseCard> card = Open<TfrmExpenseCard>("ExpenseCard");
        ASSERT_NE(card, nullptr);
        AddLine(card, Bread, 1, 10);
        TDBGrid *grid = card->frItems->ugGrid;
        const QModelIndex price = grid->model()->index(0, FindGridColumn(grid, "Price")->Section());
        grid->setFocus();
        grid->setCurrentIndex(price);
        grid->edit(price);
        PumpEvents();
        ASSERT_TRUE(grid->EditorOpen());
        QWidget *editor = grid->indexWidget(price);
        ASSERT_NE(editor, nullptr);
        editor->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        // No Enter and no change of focus follows: "55" is still in the cell's editor when the
        // card is told to save. The price was 10, so a lost edit would show as 10 in both queries.
        TypeText(editor, "55");
        TDialogAnswerer answerer;
        if (c.CloseBox)
        {
            answerer.ThenClick("Да");
            card->SubWindow()->close();
        }
        else
            Click(card->btnOK);
        PumpEvents(20);
        EXPECT_TRUE(card.isNull());
        EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        caught->Messages.clear();
        EXPECT_DOUBLE_EQ(Cell("SELECT Price FROM ExpenseItem").AsDouble(), 55);
        EXPECT_DOUBLE_EQ(Cell("SELECT Total FROM Expense").AsDouble(), 55);
    }
}

// "Хлеб 89,90 x 3 = 269,70": a click on any cell of the line, a digit typed and Escape put
// back what the line showed, in an income's card as in an expense's; neither leaving the
// line nor the card keeps the digit, and the card has nothing to save.
TEST_F(OperationCards, EscapeInALineCellUndoesTheTyping)
{
    using RealisticHousehold::Line;
    const TId expense = RealisticHousehold::Saved<TExpense>(
        {{"Account", A}, {"TransferDate", Day(2026, 3, 14)}},
        RealisticHousehold::Lines<TExpense>(Line(Bread, Shop, 3, 89.9, "Бородинский"), Line(Milk, Market, 2, 118.5)));
    const TId income = RealisticHousehold::Saved<TIncome>(
        {{"Account", B}, {"TransferDate", Day(2026, 3, 14)}},
        RealisticHousehold::Lines<TIncome>(Line(Salary, Shop, 1, 187450, "За март"), Line(Salary, Market, 1, 12500)));
    // Joins the lines of a table into one text that can be compared before and after. A null
    // remark would make the whole concatenation null and LIST would leave that line out, hence the
    // COALESCE; the inner ORDER BY keeps the sequence stable.
    const QString stored = "SELECT LIST(Price || '*' || Qty || '=' || Total || ' ' || COALESCE(Remarks, ''), '; ') "
                           "FROM (SELECT Price, Qty, Total, Remarks FROM %1 ORDER BY Id)";
    for (const auto &[formId, id, table] : {std::tuple{"ExpenseCard", expense, "ExpenseItem"},
                                            std::tuple{"IncomeCard", income, "IncomeItem"}})
    {
        SCOPED_TRACE(formId);
        const QString before = Cell(stored.arg(QLatin1String(table))).AsString();
        auto *card = Open<TfrmEarnSpendCard>(formId, id);
        ASSERT_NE(card, nullptr);
        TDBGrid *grid = card->frItems->ugGrid;
        ASSERT_EQ(grid->model()->rowCount(), 2);
        if (QLatin1String(formId) == QLatin1String("ExpenseCard"))
        {
            ASSERT_EQ(Plain(grid->model()->index(0, FindGridColumn(grid, "Total")->Section()).data().toString()),
                      "269,70");
        }
        // The sweep does the typing and the Escape in the grid's cells and returns its findings as
        // text, so an empty list means that no cell kept the typed digit.
        EXPECT_EQ(WindowSweep::EscapeKeepsTypingFindings(grid), QStringList());
        EXPECT_EQ(card->Mode(), TfrmCard::cmSaved) << "the card has something to save";
        {
            TDialogAnswerer answerer;
            // The answer is there for a question that should not come. If it comes, "No" lets the
            // card close and AllAnswered turns true, which fails the test with the question's
            // text; an answer left over is the good outcome.
            answerer.ThenClick(QMessageBox::No);
            EXPECT_TRUE(card->CloseForm());
            PumpEvents();
            EXPECT_FALSE(answerer.AllAnswered()) << "closing asks " << answerer.SeenTexts().join(" / ").toStdString();
        }
        EXPECT_EQ(Cell(stored.arg(QLatin1String(table))).AsString().toStdString(), before.toStdString());
    }
}

// The exchange card proposes the rate stored for its day and money types; a typed amount is
// taken as typed, also when the card is saved before the field is left.
TEST_F(OperationCards, ExchangeTakesTheRateOfItsDay)
{
    const TDateTime today = Date();
    const TDateTime earlier = today - 10;
    // Two rates ten days apart are stored before a card is opened, 80 for the earlier day and 90
    // for today. They differ, so the proposed figure shows which day was looked up.
    for (const auto &[day, rate] : QList<QPair<TDateTime, double>>{{earlier, 80}, {today, 90}})
    {
        TMoneyTypeRate r;
        r.SetAttrValue("BuyMoneyType", Usd);
        r.SetAttrValue("SellMoneyType", Rub);
        r.SetAttrValue("Rate", rate);
        r.SetAttrValue("RateDate", day);
        r.Save();
    }
    struct TCase
    {
        const char *Name;
        TMoneyExchangeCalcField CalcField;
        bool Earlier;      // the date is moved back to the earlier rate
        QString Given;     // typed into "Отдано" and saved without leaving the field; empty: nothing
        double Rate;
        double Received;
    };
    // The first two cases check only the proposal and are closed unsaved. The other two save 100
    // with the received amount computed: 100 x 90 = 9000 today and 100 x 80 = 8000 on the earlier
    // day.
    const TCase cases[] = {
        {"the rate computed from amounts not yet typed", mecfRate, false, "", 90, 0},
        {"an earlier day", mecfRate, true, "", 80, 0},
        {"the amount received computed", mecfDestAmount, false, "100", 90, 9000},
        {"the amount received computed on an earlier day", mecfDestAmount, true, "100", 80, 8000},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        Exec("DELETE FROM MoneyExchange");
        GetDefaultSettingsManager()->GetNode<TMoneyExchangeDefaultSettings>()->SetAttrValue("CalcField",
                                                                                          qint32(c.CalcField));
        QPointer<TfrmMoneyExchangeCard> card = Open<TfrmMoneyExchangeCard>("MoneyExchangeCard");
        ASSERT_NE(card, nullptr);
        Fill(card->edSource, "Валютный");
        Fill(card->edDest, "Кошелек");
        // The date is moved after both accounts are in, when a rate for today has already been
        // proposed. The card has to replace that proposal and not keep the first one it found.
        if (c.Earlier)
            SetField(card, "ExchangeDate", earlier);
        EXPECT_NEAR(card->GetExchange()->Rate(), c.Rate, 1e-9);
        EXPECT_TRUE(card->edRate->text().startsWith(QString::number(c.Rate))) << card->edRate->text().toStdString();
        if (c.Given.isEmpty())
        {
            card->ForceClose();
            PumpEvents();
            continue;
        }
        // A percentage of 0 is typed so that the amount received is simply the amount given times
        // the rate, with no fee taken off.
        Fill(card->edFeePercent, "0");
        SetField(card, "Comm", Salary);
        card->edSourceAmount->setFocus(Qt::OtherFocusReason);
        card->edSourceAmount->selectAll();
        TypeText(card->edSourceAmount, c.Given);
        // Saved from a window that is no longer active: the field is never left.
        QApplication::setActiveWindow(nullptr);
        // The save is triggered through the action, so no click moves the focus off the amount.
        // The card has to take the typed text out of the editor by itself; the window is made
        // active again afterwards for the next case.
        card->aOK->trigger();
        PumpEvents(20);
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(card.isNull());
        EXPECT_DOUBLE_EQ(Cell("SELECT SourceAmount FROM MoneyExchange").AsDouble(), c.Given.toDouble());
        EXPECT_DOUBLE_EQ(Cell("SELECT DestAmount FROM MoneyExchange").AsDouble(), c.Received);
        EXPECT_NEAR(Cell("SELECT Rate FROM MoneyExchange").AsDouble(), c.Rate, 1e-9);
    }
}

// A lock switched to a figure computes it from the figures already there, without another one typed
// (the rate of the day stands proposed while "Получено" is still empty).
TEST_F(OperationCards, SwitchingTheLockComputesTheFigureAtOnce)
{
    TMoneyTypeRate r;
    r.SetAttrValue("BuyMoneyType", Usd);
    r.SetAttrValue("SellMoneyType", Rub);
    r.SetAttrValue("Rate", 90.0);
    r.SetAttrValue("RateDate", Date());
    r.Save();
    {
        SCOPED_TRACE("exchange: \"Получено\" from \"Отдано\" and the rate of the day");
        GetDefaultSettingsManager()->GetNode<TMoneyExchangeDefaultSettings>()->SetAttrValue("CalcField",
                                                                                          qint32(mecfRate));
        auto *card = Open<TfrmMoneyExchangeCard>("MoneyExchangeCard");
        ASSERT_NE(card, nullptr);
        Fill(card->edSource, "Валютный");
        Fill(card->edDest, "Кошелек");
        Fill(card->edFeePercent, "0");
        Fill(card->edSourceAmount, "100");
        // At this point the rate is the computed figure and the amount received has not been
        // given, so its field has to be empty. That makes the value found after the click a result
        // of the switch alone.
        EXPECT_EQ(card->edDestAmount->text(), "");
        Click(card->sbLockDestAmount);
        PumpEvents();
        // 100 $ at 90 руб. each.
        EXPECT_DOUBLE_EQ(card->GetExchange()->DestAmount.ToDouble(), 9000);
        EXPECT_EQ(Plain(card->edDestAmount->text()), "9 000,00");
        Shot(card, "MoneyExchangeCard-lock-switched.png");
        CloseAllForms();
    }
}

// The fields a stored transfer cannot do without are marked as required; a save without one
// of them puts the focus on the field the message is about.
TEST_F(OperationCards, TransferRequiredFieldsAreMarkedAndFocused)
{
    struct TCase
    {
        const char *FormId;
        QStringList Marked;
        const char *Missing; // left empty for the save
        const char *MissingEditor;
    };
    // Each case leaves out one of the marked fields. The two transfer cases differ just in that
    // field, which shows that the focus follows what is missing and does not land on the first
    // marked field.
    const TCase cases[] = {
        {"MoneyTransferCard", {"lblOrganization", "lblComm"}, "Comm", "edComm"},
        {"MoneyTransferCard", {"lblOrganization", "lblComm"}, "Organization", "edOrganization"},
        {"MoneyExchangeCard", {"lblComm"}, "Comm", "edComm"},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(std::string(c.FormId) + " without " + c.Missing);
        auto *card = Open<TfrmCard>(c.FormId);
        ASSERT_NE(card, nullptr);
        for (const QString &name : c.Marked)
        {
            auto *label = RequireWidget<QLabel>(card, name);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->font().bold()) << name.toStdString();
        }
        const bool exchange = QLatin1String(c.FormId) == QLatin1String("MoneyExchangeCard");
        SetField(card, "Source", exchange ? U : A);
        SetField(card, "Dest", exchange ? A : B);
        // The list holds everything a valid save needs, and the loop below leaves out the one
        // named in Missing. The transfer gets equal amounts of 100, so there is no fee that would
        // ask for a further field.
        QList<QPair<QString, TVariant>> fields{{"Comm", Salary}, {exchange ? "SourceAmount" : "Amount", 100},
                                               {"DestAmount", exchange ? 9000 : 100}};
        if (!exchange)
            fields.append({"Organization", Shop});
        for (const auto &[field, value] : fields)
            if (field != QLatin1String(c.Missing))
                SetField(card, field, value);
        Click(card->btnOK);
        PumpEvents(50);
        // The field the user sees is pointed at, with no message naming the stored class: the silent abort only.
        EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"});
        caught->Messages.clear();
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName().toStdString() : std::string(), c.MissingEditor);
        EXPECT_TRUE(card->bhError->isVisible());
        EXPECT_EQ(card->bhError->lblText->text(), "Требуется указать значение поля");
        // Two marked labels occur in the transfer cases and one in the exchange case, so the count
        // serves to take the picture of the transfer card.
        if (c.Marked.size() == 2)
            Shot(card, "MoneyTransferCard-required.png");
        CloseAllForms();
        PumpEvents();
    }
}

// A saved expense of three lines opens with the grid and its dataset on the same line: F2
// straight after opening and F2 after a click on each of line 1's cells open an editor showing
// line 1's value, and what is typed there is saved into line 1 alone.
TEST_F(OperationCards, ALineCellsEditorShowsAndChangesItsOwnLine)
{
    using RealisticHousehold::Line;
    const TId loaf = NewNamed<TCommodity>("Хлеб бородинский нарезной");
    const TId trips = NewNamed<TCommodity>("Служебные командировки и поездки");
    const TId fuel = NewNamed<TCommodity>("Бензин АИ-95 на заправке у дома");
    const TId store = NewNamed<TOrganization>("Гипермаркет «Лента» на Кировском");
    const TId station = NewNamed<TOrganization>("АЗС «Лукойл» на Кольцевой");
    const TId expense = RealisticHousehold::Saved<TExpense>(
        {{"Account", A}, {"TransferDate", Day(2026, 3, 14)}}, [&](TExpense &doc) {
            Line(loaf, store, 3, 89.9, "К обеду на всю семью")(doc);
            Line(trips, store, 1, 124500, "Поездка в Новосибирск")(doc);
            Line(fuel, station, 40, 56.3)(doc);
        });
    // The lookups' lists are read when the data module is made; the old module goes
    // first, as each gives back the lookups it found when made.
    dm.reset();
    dm = std::make_unique<TDM>();
    // The casts give prices and quantities two decimals, so 95,5 typed later reads back as 95.50.
    // The third line has no remark, which is why the expected text ends in a blank.
    const QString lines = "SELECT LIST(CAST(Price AS NUMERIC(18, 2)) || '*' || CAST(Qty AS NUMERIC(18, 2)) || ' ' || "
                          "COALESCE(Remarks, ''), '; ') "
                          "FROM (SELECT Price, Qty, Remarks FROM ExpenseItem ORDER BY Id)";
    auto *card = Open<TfrmExpenseCard>("ExpenseCard", expense);
    ASSERT_NE(card, nullptr);
    TDBGrid *grid = card->frItems->ugGrid;
    TCoatedColDataSet *ds = card->ccdItems;
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // What the cell's editor shows: its line's text.
    const auto editorText = [](QWidget *editor) -> QString {
        // Some editors are composite widgets that pass their focus on to an inner one, so the text
        // is looked for there first and then among the children. The fallback text matches no
        // cell, so an editor of an unknown kind fails the comparison.
        QWidget *typing = editor->focusProxy() ? editor->focusProxy() : editor;
        if (auto *line = qobject_cast<QLineEdit *>(typing))
            return line->text();
        if (auto *line = editor->findChild<QLineEdit *>())
            return line->text();
        return QStringLiteral("<no text>");
    };
    // Opens the editor with F2 and checks three things: that the grid still stands on the expected
    // cell, that an editor exists there, and that it shows the cell's text. The editor may be null
    // on return, so callers test it before sending keys.
    const auto openedOn = [&](const QModelIndex &cell) -> QWidget * {
        QTest::keyClick(grid, Qt::Key_F2);
        PumpEvents();
        EXPECT_TRUE(grid->EditorOpen());
        EXPECT_EQ(grid->currentIndex(), cell);
        QWidget *editor = grid->indexWidget(grid->currentIndex());
        EXPECT_NE(editor, nullptr);
        if (editor)
        {
            EXPECT_EQ(Plain(editorText(editor)).toStdString(), Plain(cell.data().toString()).toStdString())
                << "the editor of line " << cell.row() + 1 << " shows line " << ds->CurrentRow() + 1;
        }
        return editor;
    };
    {
        SCOPED_TRACE("straight after opening");
        EXPECT_EQ(grid->currentIndex().row(), ds->CurrentRow()) << "the grid's line and the dataset's differ";
        // The card opens on its first line's article with no editor open.
        ASSERT_FALSE(grid->EditorOpen());
        const QModelIndex cell = grid->currentIndex();
        EXPECT_EQ(cell.row(), 0);
        // Escape closes the editor without a change, so the clicks that follow start from a closed
        // editor and an unmodified line.
        if (QWidget *reopened = openedOn(cell))
            QTest::keyClick(reopened, Qt::Key_Escape);
        PumpEvents();
    }
    for (const auto &[field, shown] : {std::pair{"Comm", "Хлеб бородинский нарезной"},
                                       std::pair{"TradePlace", "Гипермаркет «Лента» на Кировском"},
                                       std::pair{"Qty", "3,00"}, std::pair{"Price", "89,90"},
                                       std::pair{"Remarks", "К обеду на всю семью"}})
    {
        SCOPED_TRACE(field);
        const QModelIndex cell = grid->model()->index(0, FindGridColumn(grid, field)->Section());
        ASSERT_EQ(Plain(cell.data().toString()).toStdString(), shown);
        grid->scrollTo(cell);
        // The click goes to the viewport, which receives a table's mouse events, at the centre of
        // the cell. The cell is scrolled into view first, because visualRect of a cell outside the
        // viewport gives no point that can be clicked.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        PumpEvents();
        if (QWidget *editor = openedOn(cell))
            QTest::keyClick(editor, Qt::Key_Escape);
        PumpEvents();
        ASSERT_FALSE(grid->EditorOpen());
    }
    for (const auto &[field, typed] : {std::pair{"Remarks", "Хлеб к ужину на неделю"}, std::pair{"Price", "95,5"}})
    {
        SCOPED_TRACE(field);
        const QModelIndex cell = grid->model()->index(0, FindGridColumn(grid, field)->Section());
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        PumpEvents();
        QWidget *editor = openedOn(cell);
        ASSERT_NE(editor, nullptr);
        QWidget *typing = editor->focusProxy() ? editor->focusProxy() : editor;
        typing->setFocus(Qt::OtherFocusReason);
        // The old text is selected with Ctrl+A so that the typing replaces it. Enter then commits
        // the value, and the check that the editor is closed makes sure that it was taken before
        // the next field.
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        TypeText(typing, QString::fromUtf8(typed));
        QTest::keyClick(typing, Qt::Key_Return);
        PumpEvents();
        EXPECT_FALSE(grid->EditorOpen());
    }
    EXPECT_TRUE(GrabToPng(card->SubWindow(), ShotPath("expense-card-line-edit.png", QDir::tempPath())));
    Click(card->btnOK);
    PumpEvents(20);
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    caught->Messages.clear();
    EXPECT_EQ(Cell(lines).AsString().toStdString(),
              "95.50*3.00 Хлеб к ужину на неделю; 124500.00*1.00 Поездка в Новосибирск; 56.30*40.00 ");
}

// What another computer saves is announced only on that computer: a money type,
// an account in it and an expense on it, all made through another attachment to
// the database after this program read its reference books, show by their names
// in a card's fields once picked, in the pick list, in the expense list and in
// its totals.
TEST_F(OperationCards, WhatAnotherComputerMadeShowsByItsName)
{
    GetDBEditorLookupPickManager().Listen(manager);
    RegisterProgramForms({"AccountSinglePickList", "ExpenseList"});
    // A separate storage object stands for the other computer: its statements go through their own
    // attachment, so the program's own objects and caches are not told about the rows.
    auto other = std::make_shared<TIBStorage>();
    other->Connect(QString(), Path, QString(), QString());
    // Takes the next number from the generator IdGen in the database itself, through a table that
    // has exactly one row, so the new ids cannot collide with each other or with later ones from
    // the same generator.
    const auto newId = [&] { return SqlColumn(*other, "SELECT GEN_ID(IdGen, 1) FROM RDB$DATABASE").value(0).AsInt64(); };
    const QString moneyTypeName = QStringLiteral("Казахстанский тенге");
    const QString accountName = QStringLiteral("Депозит в народном банке Алматы");
    const TId tenge = newId();
    // The rows are written with plain SQL, so columns beyond the name have to be filled by hand,
    // among them Name_mir with the upper-cased name and ObjVersion with 1.
    ExecSql(*other, "INSERT INTO MoneyType (Id, Name, Name_mir, Code, Sign, ObjVersion) VALUES (?, ?, ?, ?, ?, 1)",
            {tenge, moneyTypeName, moneyTypeName.toUpper(), "KZT", "тнг."});
    const TId deposit = newId();
    ExecSql(*other, "INSERT INTO Account (Id, Name, Name_mir, MoneyType, Balance, ObjVersion) VALUES (?, ?, ?, ?, 0, 1)",
            {deposit, accountName, accountName.toUpper(), tenge});
    const TId expense = newId();
    ExecSql(*other,
            "INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, Disc, DiscType, TransferDate, ObjVersion) "
            "VALUES (?, ?, ?, ?, ?, 0, 0, ?, 1)",
            {expense, deposit, tenge, 12345678.9, 12345678.9, Day(2026, 12, 17)});
    // The second attachment is closed before the card is opened, so the rows are finished by the
    // time the program first meets them.
    other->Disconnect();

    // The card: the account is picked from its list, which shows the account's money type.
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    TDBPickerEditorButton *picker = PickerOf(card->edAccount);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->Face(), nullptr);
    QTest::mouseClick(picker->Face(), Qt::LeftButton);
    PumpEvents(20);
    const QList<TfrmUnique *> lists = manager.FindInstances("AccountSinglePickList", QString());
    ASSERT_EQ(lists.size(), 1) << "\"...\" opens the accounts' list";
    auto *pick = dynamic_cast<TfrmList *>(lists.first());
    ASSERT_NE(pick, nullptr);
    // The pick list reads the database when it opens, so the foreign account is found by its id.
    // The check of the money type's name after it is the harder one, since that name comes through
    // a lookup.
    ASSERT_TRUE(pick->ccdItems->Locate("Id", deposit)) << "the list reads the accounts from the database";
    PumpEvents(20);
    EXPECT_EQ(pick->ccdItems->FieldByName("MoneyType")->DisplayText(), moneyTypeName) << "the pick list's \"Валюта\"";
    Shot(pick, "other-computer-pick-list.png");
    QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
    PumpEvents(20);
    ASSERT_TRUE(manager.FindInstances("AccountSinglePickList", QString()).isEmpty()) << "Enter picks";
    EXPECT_EQ(card->codCardData->FieldByName("Account")->Value().AsInt64(), deposit);
    EXPECT_EQ(card->edAccount->text(), accountName);
    // The picked account brings its money type along, and both the field and the label by the
    // total have to show the sign "тнг." and not an empty text or a number.
    EXPECT_EQ(card->edMoneyType->text(), "тнг.");
    EXPECT_EQ(card->lblTotalMoneyType->text(), "тнг.");
    Shot(card, "other-computer-card.png");
    card->ForceClose();
    PumpEvents();

    // The expense list: the row's "Валюта" and the sign of its sums.
    TfrmExpenseList *list = nullptr;
    manager.OpenForm("ExpenseList", QString(), nullptr, list);
    ASSERT_NE(list, nullptr);
    PumpEvents(20);
    ASSERT_TRUE(list->ccdItems->Locate("Id", expense));
    EXPECT_EQ(list->ccdItems->FieldByName("MoneyType")->DisplayText(), "тнг.") << "the list's \"Валюта\"";
    auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotal");
    QStringList signs;
    // The totals have a row per money type, and their order is of no interest here, so the signs
    // of column 1 are collected and searched for the new one.
    for (int r = 0; r < totals->ugTotals->model()->rowCount(); ++r)
        signs << totals->ugTotals->model()->index(r, 1).data().toString();
    EXPECT_TRUE(signs.contains("тнг.")) << signs.join(" | ").toStdString();
    Shot(list, "other-computer-expense-list.png");
}

// A name typed into a card's field is found as a picked id is: an account another computer
// made after the card read its accounts, typed key by key in a person's own case where a
// loaded account's name ends, is completed, taken by Enter and saved by its id.
TEST_F(OperationCards, WhatAnotherComputerMadeIsFoundByItsTypedName)
{
    auto *card = Open<TfrmExpenseCard>("ExpenseCard");
    ASSERT_NE(card, nullptr);
    card->edAccount->setFocus();
    card->edAccount->selectAll();
    // Three letters are enough for the card to complete "Карта", which proves that its accounts
    // were loaded before the other attachment adds one. Without this step the new account might
    // simply be part of the first read.
    TypeText(card->edAccount, "Кар");
    PumpEvents(20);
    ASSERT_EQ(card->edAccount->text(), "Карта") << "the card has read its accounts";

    auto other = std::make_shared<TIBStorage>();
    other->Connect(QString(), Path, QString(), QString());
    const TId made = SqlColumn(*other, "SELECT GEN_ID(IdGen, 1) FROM RDB$DATABASE").value(0).AsInt64();
    const QString name = QStringLiteral("Карта Халык банка Алматы");
    ExecSql(*other, "INSERT INTO Account (Id, Name, Name_mir, MoneyType, Balance, ObjVersion) VALUES (?, ?, ?, ?, 0, 1)",
            {made, name, name.toUpper(), Rub});
    other->Disconnect();

    card->edAccount->selectAll();
    // After "карта" the text equals a loaded account's name except for case, and the next part
    // goes beyond where that name ends. From there no loaded name fits, so the new one has to be
    // looked up; the field then shows it in its stored spelling.
    for (const QString &part : {QStringLiteral("карта"), QStringLiteral(" халык"), QStringLiteral(" банка алматы")})
    {
        TypeText(card->edAccount, part);
        PumpEvents(5);
    }
    EXPECT_EQ(card->edAccount->text(), name);
    QTest::keyClick(card->edAccount, Qt::Key_Return);
    PumpEvents(20);
    EXPECT_EQ(card->codCardData->FieldByName("Account")->Value().AsInt64(), made);
    EXPECT_EQ(card->edAccount->text(), name);
    Shot(card, "typed-other-computer-account.png");
    // A line is added so that the expense has contents to save. The query below needs no WHERE
    // because this is the only expense stored in the test, and it has to hold the id and not
    // merely the name.
    AddLine(card, Bread, 2, 1234567.5);
    Click(card->btnOK);
    PumpEvents(50);
    EXPECT_EQ(Ids("SELECT Account FROM Expense", {}), QList<TId>({made})) << "the save writes its id";
}
