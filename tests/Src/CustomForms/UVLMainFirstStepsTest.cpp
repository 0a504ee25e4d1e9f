// The README's first steps, followed as written by a newcomer on a new database: the menus
// and windows it names, in its order, by clicks and typing, up to a saved expense with
// item lines and a saved transfer.
#include "UVLMain.h"

#include "../Classes/FinanceTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "UDBEditorLookup.h"
#include "UKCard.h"
#include "UKDBGrid.h"
#include "UKFormManager.h"
#include "UKGridFrame.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKUserSettings.h"
#include "UVLAccountCard.h"
#include "UVLDatabase.h"
#include "UVLDM.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

// Each helper works on the window that is active or the widget that has the keyboard, not on a
// form passed around from the start. A window left open or a step out of order therefore sends the
// next clicks and keys to the wrong place.
class FirstSteps : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's SetUp, so it is asked for here before
        // anything is built on the database.
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // The new database's only user, who comes in without a login.
        User = Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        ASSERT_NE(User, 0);
        // User, notifier, database, data module, exception catcher and main window are set up in
        // this order, and TearDown undoes them in exactly the reverse one. Keep the two in step
        // when adding something.
        SetCurrentUserId(User);
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        SetDatabase(std::make_shared<TDatabase>(QString(), ProgramFolder.filePath(QStringLiteral("Velmora")), false));
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        window = CreateForm<TfrmMain>();
        window->resize(1280, 800);
        window->show();
        // The typing helpers ask for the keyboard focus, which needs an active window.
        QApplication::setActiveWindow(window);
        WindowTest::PumpEvents(50);
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion leaves its list and card open, so they are
        // closed here before the main window goes.
        for (TfrmUnique *f : GetFormManager().AllInstances())
            f->ForceClose();
        WindowTest::PumpEvents();
        // The pointer is null when SetUp returned early, and deleting null does nothing.
        delete window;
        WindowTest::PumpEvents();
        if (caught)
        {
            // An exception message collected at any time since SetUp fails the test, even if each
            // step seemed to work. The catcher is still there while the forms and the window
            // close, so their errors count too.
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        SetDatabase(nullptr);
        // Null when SetUp stopped before the notifier was made.
        if (Notifier)
            Storage->GetHandlers()->Remove(Notifier);
        SetCurrentUserId(0);
        TFinanceDbTest::TearDown();
    }

    // Qt marks a mnemonic letter with an ampersand, so "&Новый" and "Новый" compare equal after
    // this. It takes out each ampersand, a doubled one included.
    static QString Plain(QString text)
    {
        text.remove(QLatin1Char('&'));
        return text;
    }
    // The item of a menu of the menu bar, found by the texts the README gives, and clicked.
    void ChooseMenu(const QString &menuTitle, const QString &itemText)
    {
        // Stays null both when no title matches and when the matching action has no menu. Only the
        // menu's direct items are searched below, not those of its submenus.
        QMenu *menu = nullptr;
        for (QAction *a : window->menuBar()->actions())
            if (Plain(a->text()) == menuTitle)
                menu = a->menu();
        // A failed ASSERT leaves just this helper, not the test. The caller notices because the
        // earlier list is closed by then, so its next Active() finds no window.
        ASSERT_NE(menu, nullptr) << "no menu " << menuTitle.toStdString();
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (Plain(a->text()) == itemText)
                item = a;
        ASSERT_NE(item, nullptr) << "no item " << itemText.toStdString() << " in " << menuTitle.toStdString();
        // trigger() goes round the menu's own handling of the mouse, so this check is what shows
        // that a user could have chosen the item.
        ASSERT_TRUE(item->isEnabled()) << itemText.toStdString();
        item->trigger();
        WindowTest::PumpEvents(20);
    }
    // Null when no child window is active, and also when the active one holds something other than
    // a TfrmUnique.
    TfrmUnique *ActiveForm() const
    {
        QMdiSubWindow *sub = window->MdiArea()->activeSubWindow();
        return sub ? dynamic_cast<TfrmUnique *>(sub->widget()) : nullptr;
    }
    template <class T = TfrmUnique>
    T *Active(const char *what)
    {
        auto *form = dynamic_cast<T *>(ActiveForm());
        EXPECT_NE(form, nullptr) << what << " is not the active window";
        return form;
    }
    static QAbstractButton *VisibleButton(QWidget *parent, const QString &text)
    {
        // The search goes through all levels of children, so buttons inside frames are found.
        // Hidden and disabled ones are passed over, as a user could not click them.
        for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && Plain(b->text()) == text)
                return b;
        return nullptr;
    }
    // The list's "Новый": its new card becomes the active window.
    template <class T = TfrmCard>
    T *NewCardOf(TfrmUnique *list)
    {
        // A null list ends in a reported failure and a null card, not in a crash.
        QAbstractButton *add = list ? VisibleButton(list, QStringLiteral("Новый")) : nullptr;
        EXPECT_NE(add, nullptr) << "the list has no button \"Новый\"";
        if (!add)
            return nullptr;
        QTest::mouseClick(add, Qt::LeftButton);
        WindowTest::PumpEvents(20);
        return Active<T>("the new card");
    }
    // Finds the widget by object name at any depth. A missing name is reported here and null
    // returned, so Type() skips it and the test goes on to its next check.
    static QWidget *Field(QWidget *form, const char *name)
    {
        auto *w = form->findChild<QWidget *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Typed as a person types it: the field clicked, its text replaced key by key, Tab.
    static void Type(QWidget *form, const char *name, const QString &text)
    {
        if (QWidget *w = Field(form, name))
            FillEditor(w, text);
    }
    // The card's OK, after which it has gone.
    void Ok(TfrmGenericMDIDlg *card)
    {
        ASSERT_NE(card, nullptr);
        // The card may delete itself on closing, which turns this pointer null. The check below
        // accepts either that or a card that is merely hidden; if it is still visible, the
        // collected exception messages usually tell why.
        QPointer<TfrmGenericMDIDlg> alive(card);
        QTest::mouseClick(card->btnOK, Qt::LeftButton);
        WindowTest::PumpEvents(20);
        ASSERT_TRUE(alive.isNull() || !alive->isVisible()) << "the card is still open: "
                                                           << caught->Messages.join("; ").toStdString();
    }
    // Keys to whatever has the keyboard.
    static void Press(Qt::Key key)
    {
        // Asked for anew at each key, because the key before may have opened an editor or moved to
        // another cell.
        QWidget *focus = WindowTest::KeyboardFocus();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        WindowTest::PumpEvents(20);
    }
    // Each key goes where the keyboard is at that moment: a grid's first key opens its editor.
    static void TypeHere(const QString &text)
    {
        for (const QChar ch : text) {
            QWidget *focus = WindowTest::KeyboardFocus();
            ASSERT_NE(focus, nullptr);
            TypeText(focus, QString(ch));
            WindowTest::PumpEvents();
        }
    }
    // A table name cannot be a query parameter, so it is put into the text, while the name
    // searched for is bound. It expects names to be unique within the table, as those of this test
    // are.
    TId IdOf(const char *table, const QString &name)
    {
        return Cell(QStringLiteral("SELECT Id FROM %1 WHERE Name = ?").arg(QLatin1String(table)), {name}).AsInt64();
    }

    TId User = 0;
    std::shared_ptr<TStoredObjectSaveNotifier> Notifier;
    // A fresh temporary folder for each test, removed with the fixture.
    QTemporaryDir ProgramFolder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    // Turns null by itself if the window is destroyed elsewhere, so TearDown cannot delete it
    // twice.
    QPointer<TfrmMain> window;
};

} // namespace

// One long test, because each step uses records typed in an earlier one: the accounts need the
// currency, the opening balances and item lines need the articles, and the expense and the
// transfer need the accounts and the shop.
TEST_F(FirstSteps, OnANewDatabaseReachASavedExpenseWithItemLinesAndASavedTransfer)
{
    // The same strings are typed as names of new records and later into the fields that refer to
    // them, so they have to stay distinct from one another.
    const QString rouble = QStringLiteral("Российский рубль");
    const QString food = QStringLiteral("Продукты питания в супермаркете");
    const QString household = QStringLiteral("Бытовая химия и товары для дома");
    const QString opening = QStringLiteral("Начальный остаток на счетах");
    const QString shop = QStringLiteral("Супермаркет «Перекрёсток» на Садовой");
    const QString card = QStringLiteral("Дебетовая карта Сбербанка зарплатная");
    const QString cash = QStringLiteral("Наличные в кошельке на каждый день");

    // "Валюты": each money type.
    ChooseMenu(QStringLiteral("Справочники"), QStringLiteral("Валюты"));
    {
        TfrmUnique *list = Active("the money types");
        ASSERT_NE(list, nullptr);
        TfrmCard *moneyType = NewCardOf(list);
        ASSERT_NE(moneyType, nullptr);
        Type(moneyType, "edCode", QStringLiteral("RUB"));
        Type(moneyType, "edName", rouble);
        Type(moneyType, "edSign", QStringLiteral("руб."));
        Ok(moneyType);
        // Closed so that the next active window can only be the one the next menu item opens.
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    // "Статьи доходов/расходов": the articles of the item lines, and one for the opening balances.
    ChooseMenu(QStringLiteral("Справочники"), QStringLiteral("Статьи доходов/расходов"));
    {
        TfrmUnique *list = Active("the articles");
        ASSERT_NE(list, nullptr);
        for (const QString &name : {food, household, opening})
        {
            TfrmCard *article = NewCardOf(list);
            ASSERT_NE(article, nullptr);
            Type(article, "edName", name);
            Ok(article);
        }
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    // "Организации и контакты": the shop.
    ChooseMenu(QStringLiteral("Справочники"), QStringLiteral("Организации и контакты"));
    {
        TfrmUnique *list = Active("the organizations");
        ASSERT_NE(list, nullptr);
        TfrmCard *organization = NewCardOf(list);
        ASSERT_NE(organization, nullptr);
        Type(organization, "edName", shop);
        Ok(organization);
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    // "Счета": each account, its opening balance through the button at the end of "Остаток:".
    ChooseMenu(QStringLiteral("Справочники"), QStringLiteral("Счета"));
    {
        TfrmUnique *list = Active("the accounts");
        ASSERT_NE(list, nullptr);
        for (const auto &[name, balance] : {std::pair{card, QStringLiteral("250000")}, std::pair{cash, QStringLiteral("15000")}})
        {
            SCOPED_TRACE(name.toStdString());
            // The card's own class is needed here for its balance button; the other cards are
            // reached by field names alone.
            auto *account = NewCardOf<TfrmAccountCard>(list);
            ASSERT_NE(account, nullptr);
            Type(account, "edName", name);
            Type(account, "edMoneyType", rouble);
            EXPECT_EQ(account->btnCorrectBalance->Face()->toolTip(), QStringLiteral("Корректировать баланс"));
            QTest::mouseClick(account->btnCorrectBalance->Face(), Qt::LeftButton);
            WindowTest::PumpEvents(20);
            // The correction window opens over the account card, which is still unsaved. It is
            // confirmed first, and the account card after it.
            auto *correction = Active<TfrmGenericMDIDlg>("the window \"Остаток на счете\"");
            ASSERT_NE(correction, nullptr);
            // Only the beginning of the title is compared, so it may go on with further text.
            EXPECT_TRUE(correction->windowTitle().startsWith(QStringLiteral("Остаток на счете")))
                << correction->windowTitle().toStdString();
            Type(correction, "edNewBalance", balance);
            // This field takes the name of an article, the one made above for opening balances.
            Type(correction, "edComm", opening);
            Ok(correction);
            Ok(account);
        }
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    const TId cardId = IdOf("Account", card), cashId = IdOf("Account", cash);
    ASSERT_NE(cardId, 0);
    ASSERT_NE(cashId, 0);
    EXPECT_DOUBLE_EQ(Balance(cardId), 250000);
    EXPECT_DOUBLE_EQ(Balance(cashId), 15000);

    // "Финансы": an expense; Insert adds a line, its "Статья" typed, Enter goes on to the next column.
    ChooseMenu(QStringLiteral("Финансы"), QStringLiteral("Расходы"));
    {
        TfrmUnique *list = Active("the expenses");
        ASSERT_NE(list, nullptr);
        TfrmCard *expense = NewCardOf(list);
        ASSERT_NE(expense, nullptr);
        Type(expense, "edAccount", card);
        Type(expense, "edCommonTradePlace", shop);
        auto *frame = expense->findChild<TfrGrid *>(QStringLiteral("frItems"));
        ASSERT_NE(frame, nullptr);
        // The focus goes to the grid inside the frame, since Press() and TypeHere() send their
        // keys to whatever has it.
        frame->ugGrid->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        // The prices are typed with a decimal comma, and the checks below expect them stored as
        // the numbers 12480.50 and 3215.90.
        for (const auto &[name, price] : {std::pair{food, QStringLiteral("12480,50")}, std::pair{household, QStringLiteral("3215,90")}})
        {
            Press(Qt::Key_Insert);
            TypeHere(name);
            // The first Enter takes the line the drop-down list shows, the second ends the cell.
            Press(Qt::Key_Return);
            Press(Qt::Key_Return);
            TypeHere(price);
            Press(Qt::Key_Return);
        }
        Ok(expense);
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    // MAX picks the newest expense of this account. With no row it gives NULL rather than an empty
    // result, and the assertion expects that to read as 0.
    const TId expenseId = Cell("SELECT MAX(Id) FROM Expense WHERE Account = ?", {cardId}).AsInt64();
    ASSERT_NE(expenseId, 0) << "the expense is saved";
    // Ordered by Idx, the lines have to come back in the order they were typed: food first, then
    // household goods. Comm holds the Id of the article, not its name.
    const TVariantDynArray lines = Column("SELECT Comm FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {expenseId});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].AsInt64(), IdOf("Commodity", food));
    EXPECT_EQ(lines[1].AsInt64(), IdOf("Commodity", household));
    const TVariantDynArray prices = Column("SELECT Price FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {expenseId});
    ASSERT_EQ(prices.size(), 2);
    EXPECT_DOUBLE_EQ(prices[0].AsDouble(), 12480.50);
    EXPECT_DOUBLE_EQ(prices[1].AsDouble(), 3215.90);
    // 250 000,00 - 12 480,50 - 3 215,90
    EXPECT_DOUBLE_EQ(Balance(cardId), 234303.60);

    // A transfer from the card to the wallet, with its organization.
    ChooseMenu(QStringLiteral("Финансы"), QStringLiteral("Переводы"));
    {
        TfrmUnique *list = Active("the transfers");
        ASSERT_NE(list, nullptr);
        TfrmCard *transfer = NewCardOf(list);
        ASSERT_NE(transfer, nullptr);
        Type(transfer, "edSource", card);
        Type(transfer, "edDest", cash);
        // Both accounts are in roubles, so the amount taken from the one and the amount put on the
        // other are the same.
        Type(transfer, "edAmount", QStringLiteral("40000"));
        Type(transfer, "edDestAmount", QStringLiteral("40000"));
        Type(transfer, "edOrganization", shop);
        Type(transfer, "edComm", QStringLiteral("Перевод"));
        Ok(transfer);
        list->CloseForm();
        WindowTest::PumpEvents();
    }
    // The whole column is compared, so this also proves that there is exactly one transfer between
    // the two accounts.
    EXPECT_EQ(Column("SELECT Amount FROM MoneyTransfer WHERE Source = ? AND Dest = ?", {cardId, cashId}),
              (TVariantDynArray{TVariant(40000.0)}));
    // 234 303,60 - 40 000,00 and 15 000,00 + 40 000,00
    EXPECT_DOUBLE_EQ(Balance(cardId), 194303.60);
    EXPECT_DOUBLE_EQ(Balance(cashId), 55000);
}
