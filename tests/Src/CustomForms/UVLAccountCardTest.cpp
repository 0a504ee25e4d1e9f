/*
 * Drives the account card, its balance correction window and the account list as a user would,
 * over a test database, and compares what the windows show with what the tables hold. A correction
 * goes through two steps: OK in its window attaches it to the card, and saving the card books it
 * as an income or an expense document. The fixture therefore checks the card before the save and
 * the database after it. Messages of exceptions are collected while a test runs, and one still
 * there at the end fails it, so a test that expects a message has to clear it.
 */
#include "../Forms/OperationTestEnv.h"
#include "../Classes/LargeSumsTable.h"
#include "../../editors/EditorTestSupport.h"
#include "UKBalloonHint.h"
#include "UKDBEditorLookupPick.h"
#include "UKDefaultSettingsManager.h"
#include "UKExceptionHandlers.h"
#include "UKStorageException.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountCard.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLAccountGroup.h"
#include "UVLAccountGroupCard.h"
#include "UVLAccountList.h"
#include "UVLCorrectAccountBalance.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace WindowTest;

namespace {

// Stands in for the transaction list of an account.
class TfrmStandInAccountTransactions : public TfrmGenericMDIDlg
{
public:
    using TfrmGenericMDIDlg::TfrmGenericMDIDlg;
};

class AccountCard : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Leaves A with a balance of 100, one Income row and no Expense row, which is what the
        // tests below count and subtract from.
        NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, 1, 100, {}}});
        NewDoc<TExpense>(U, Day(2026, 3, 3), {{Milk, 1, 7, {}}});
        SetCurrentUserId(Ann);
        SetSettingsUserId(Ann);
        MakeDM();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 700);
        RegisterAccountList(manager);
        for (const char *id : {"AccountCard", "AccountGroupCard", "CorrectAccountBalance"})
        {
            // The id and the form class are copied from the program-wide registration into the
            // test's own manager, so the real cards open there and can be found there by id and
            // key.
            TRegInfo *reg = GetFormManager().FindRegInfo(QLatin1String(id));
            ASSERT_NE(reg, nullptr) << id;
            TRegInfo copy;
            copy.Id = reg->Id;
            copy.FormClass = reg->FormClass;
            copy.Register(manager);
        }
        // Registered under the id that the card's operations button and F5 open, so a test can
        // find that window by the account's id without loading a real list.
        TRegInfo transactions;
        transactions.Id = "TransactionForAccountList";
        transactions.FormClass = FormClassOf<TfrmStandInAccountTransactions>();
        transactions.Register(manager);
        GetDBEditorLookupPickManager().Listen(manager);
    }
    void TearDown() override
    {
        // The forms are closed before the messages are checked, so a message raised by a closing
        // form still fails the test. The collector may be null here: SetUp can stop before making
        // it, and one test releases it for a while.
        CloseAllForms();
        if (caught)
        {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        TOperationDbTest::TearDown();
    }

    // Id 0 opens the card of a new account. The result is null when no card opened or when it is
    // of another class, so callers assert it before use.
    TfrmAccountCard *OpenCard(TId id)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "AccountCard", id, nullptr, &card);
        PumpEvents();
        return dynamic_cast<TfrmAccountCard *>(card);
    }
    // The list's "Остаток" cell of the account, or an invalid index.
    static QModelIndex BalanceCell(TfrmAccountList *list, TId account)
    {
        // Row and column are searched for by account id and field name, so the test does not
        // depend on how the list is sorted or laid out. The index in the collection serves as the
        // model's row and the index of the field as its column; -1 means not found.
        int row = -1, column = -1;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            if (static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id() == account)
                row = i;
        for (int i = 0; i < list->ccdItems->FieldCount(); ++i)
            if (list->ccdItems->Field(i)->FieldName() == "Balance")
                column = i;
        return row < 0 || column < 0 ? QModelIndex() : list->ugItems->model()->index(row, column);
    }
    // The correction window is keyed by the card's address in hex, which ties it to this one card.
    // Anything but exactly one such window gives null, so a duplicate fails the caller just as a
    // missing window does.
    TfrmCorrectAccountBalance *OpenCorrection(TfrmAccountCard *card)
    {
        card->btnCorrectBalance->Click();
        PumpEvents();
        const QList<TfrmUnique *> dialogs = manager.FindInstances("CorrectAccountBalance", PointerToHex(card));
        return dialogs.size() == 1 ? dynamic_cast<TfrmCorrectAccountBalance *>(dialogs.first()) : nullptr;
    }
    // Types the new balance and the article into the card's correction window and presses its OK.
    bool TypeCorrection(TfrmAccountCard *card, double newBalance, TId comm)
    {
        TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
        if (!dialog)
            return false;
        SetValue(dialog->codCorrect, "NewBalance", newBalance);
        SetValue(dialog->codCorrect, "Comm", comm);
        dialog->aOK->trigger();
        PumpEvents();
        // True says that the window was found and its OK pressed, not that the correction was
        // accepted; callers check the card for that.
        return true;
    }
    // The answer is lined up before act runs, because a modal box holds act until somebody closes
    // it. The check at the end also fails a test whose box did not come up.
    template <class F>
    static void Answering(QMessageBox::StandardButton button, F &&act)
    {
        TDialogAnswerer answers;
        answers.ThenClick(button);
        act();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    // Changes a field through the data set, the way a bound editor does, so dependent fields and
    // the form follow. Edit is called only from the browse state: a data set already in editing or
    // inserting, as on a new card, keeps its current record. After Post the value can be read from
    // the object behind the form.
    static void SetValue(TCoatedDataSet *ds, const QString &field, const TVariant &value)
    {
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        ds->FieldByName(field)->SetValue(value);
        ds->Post();
        PumpEvents();
    }
    // Takes the surrounding MDI frame when the form has one, so the picture includes the title
    // bar.
    void Shot(TfrmUnique *form, const QString &name)
    {
        PumpEvents();
        EXPECT_TRUE(GrabToPng(form->SubWindow() ? static_cast<QWidget *>(form->SubWindow()) : form,
                              ShotPath(name, shots.path())));
    }
    // A table name cannot be bound as a parameter, so it goes into the SQL text, while the account
    // is bound.
    int Count(const char *table, TId account)
    {
        return Cell(QString("SELECT COUNT(*) FROM %1 WHERE Account = ?").arg(table), {account}).AsInteger();
    }

    std::unique_ptr<TCaughtExceptions> caught;
};

// One correction from a balance of 100. Table is where the document must land and Price the size
// of the difference without its sign: 80 gives 20 in Expense, 130 gives 30 in Income.
struct TCorrectionCase
{
    const char *Name;
    double NewBalance;
    const char *Table;
    double Price;
};

TEST_F(AccountCard, CorrectionBooksOneLineOnTheCardsOK)
{
    const QList<TCorrectionCase> cases = {
        {"down to 80: an expense", 80, "Expense", 20},
        {"up to 130: an income", 130, "Income", 30},
    };
    for (const TCorrectionCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Written straight into the column, without a document, because the first case leaves A at
        // 80 and the second must start from 100 again.
        Exec("UPDATE Account SET Balance = 100 WHERE Id = ?", {A});
        // Counted beforehand because A already has an income from SetUp; the test looks for one
        // row more, not for a fixed number.
        const int before = Count(c.Table, A);
        TfrmAccountCard *card = OpenCard(A);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->edEndBal->text(), "100,00");
        TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Остаток на счете \"Кошелек\"");
        // The current user set in SetUp is proposed here, and the same user must later stand on
        // the booked document.
        EXPECT_EQ(dialog->Correct()->UserVL, Ann);
        SetValue(dialog->codCorrect, "NewBalance", c.NewBalance);
        // The difference is the new balance less the current one: 80 - 100 = -20 and 130 - 100 =
        // 30. Its sign decides between expense and income; the line itself carries the positive
        // amount.
        EXPECT_DOUBLE_EQ(dialog->Correct()->Diff().ToDouble(), c.NewBalance - 100);
        SetValue(dialog->codCorrect, "Comm", Milk);
        SetValue(dialog->codCorrect, "TradePlace", Shop);
        SetValue(dialog->codCorrect, "Remarks", "сверка");
        Shot(dialog, QString("CorrectAccountBalance-%1.png").arg(c.Table));
        dialog->aOK->trigger();
        PumpEvents();
        EXPECT_TRUE(manager.FindInstances("CorrectAccountBalance", PointerToHex(card)).isEmpty());
        // Shown on the card, not written yet.
        EXPECT_DOUBLE_EQ(card->Balance()->EndBal().ToDouble(), c.NewBalance);
        EXPECT_EQ(Count(c.Table, A), before);
        EXPECT_EQ(card->btnOK->text(), "Сохранить");
        card->aOK->trigger();
        PumpEvents();
        EXPECT_DOUBLE_EQ(Balance(A), c.NewBalance);
        ASSERT_EQ(Count(c.Table, A), before + 1);
        // The line table is named after the document table, and its link column bears the document
        // table's name. The first arg fills %1, the later two-argument call fills %2 and %3, so
        // the price of an expense is read with SELECT Price FROM ExpenseItem WHERE Expense = ?.
        const QString item = QString(c.Table) + "Item";
        // The newest document of the account is taken to be the one just booked, which relies on
        // ids growing with each insert.
        const TVariant doc = Cell(QString("SELECT MAX(Id) FROM %1 WHERE Account = ?").arg(c.Table), {A});
        const QString lineSql = QString("SELECT %2 FROM %1 WHERE %3 = ?").arg(item);
        EXPECT_DOUBLE_EQ(Cell(lineSql.arg("Qty", c.Table), {doc}).AsDouble(), 1);
        EXPECT_DOUBLE_EQ(Cell(lineSql.arg("Price", c.Table), {doc}).AsDouble(), c.Price);
        EXPECT_DOUBLE_EQ(Cell(lineSql.arg("Total", c.Table), {doc}).AsDouble(), c.Price);
        EXPECT_EQ(Cell(lineSql.arg("Comm", c.Table), {doc}).AsInt64(), Milk);
        EXPECT_EQ(Cell(lineSql.arg("TradePlace", c.Table), {doc}).AsInt64(), Shop);
        EXPECT_EQ(Cell(lineSql.arg("Remarks", c.Table), {doc}).AsString(), "сверка");
        EXPECT_EQ(Cell(QString("SELECT UserVL FROM %1 WHERE Id = ?").arg(c.Table), {doc}).AsInt64(), Ann);
        // Saving also remembers the article and the trade place on the account; the next
        // correction of this account proposes them.
        EXPECT_EQ(Cell("SELECT LastCorrectBalComm FROM Account WHERE Id = ?", {A}).AsInt64(), Milk);
        EXPECT_EQ(Cell("SELECT LastCorrectBalOrg FROM Account WHERE Id = ?", {A}).AsInt64(), Shop);
        CloseAllForms();
        PumpEvents();
    }
}

// An article typed that the list does not have is told where it is typed, in the words
// typed, not dropped without a word; a name of the list typed over it is taken.
TEST_F(AccountCard, AnUnknownArticleTypedIsTold)
{
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
    ASSERT_NE(dialog, nullptr);
    FillEditor(dialog->edNewBalance, "130");
    TDBEditorLookup *comm = dialog->edComm;
    comm->setFocus(Qt::MouseFocusReason);
    PumpEvents();
    TypeText(comm, "Начальный остаток");
    PumpEvents();
    TBalloonHint *hint = comm->NoEntryHint();
    ASSERT_NE(hint, nullptr) << "the unknown name is dropped without a word";
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->lblText->text().toStdString(), "В списке нет значения, которое начинается с \"Начальный остаток\"");
    // The refused words are kept in the hint alone: the editor stays empty and the article stays
    // 0, so the window does not look as if something had been chosen.
    EXPECT_EQ(comm->text().toStdString(), "");
    EXPECT_EQ(dialog->Correct()->Comm, 0);
    QWidget *frame = dialog->SubWindow() ? static_cast<QWidget *>(dialog->SubWindow()) : dialog;
    EXPECT_TRUE(GrabWithFloating(frame, hint, ShotPath("CorrectAccountBalance-unknown-article.png", shots.path())));

    // Typed on, the letters go with the refused name; Backspace ends it.
    TypeText(comm, "Х");
    PumpEvents();
    EXPECT_EQ(hint->lblText->text().toStdString(), "В списке нет значения, которое начинается с \"Начальный остатокХ\"");
    QTest::keyClick(comm, Qt::Key_Backspace);
    TypeText(comm, "Хлеб");
    // After Backspace the name starts afresh, so these letters find Bread instead of being added
    // to the refused text. Tab leaves the editor, and the chosen article is read from the
    // correction after that.
    QTest::keyClick(comm, Qt::Key_Tab);
    PumpEvents();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(dialog->Correct()->Comm, Bread);
    CloseAllForms();
    PumpEvents();
}

TEST_F(AccountCard, CancellingTheCardBooksNothing)
{
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(TypeCorrection(card, 80, Milk));
    // The card already shows 80 although the database still holds 100; the rest of the test makes
    // sure that this figure goes away together with the card.
    EXPECT_EQ(card->edEndBal->text(), "80,00");
    // Answering No closes the card without saving, and the attached correction is dropped with it:
    // no expense, no changed balance and no remembered article.
    Answering(QMessageBox::No, [&] { card->aCancel->trigger(); });
    EXPECT_TRUE(manager.FindInstances("AccountCard", IdToStr(A)).isEmpty());
    EXPECT_DOUBLE_EQ(Balance(A), 100);
    EXPECT_EQ(Count("Expense", A), 0);
    EXPECT_EQ(Cell("SELECT LastCorrectBalComm FROM Account WHERE Id = ?", {A}).AsInt64(), 0);
}

TEST_F(AccountCard, LastArticleAndOrganizationAreProposedAndStillBooked)
{
    // The user's default article is made different from the account's last one. With both set, the
    // window has to propose Milk, which shows that the last article goes before the default.
    const TId other = NewCommodity("Прочее", 0);
    auto settings = GetDefaultSettingsManager()->GetNode<TAccountDefaultSettings>();
    settings->SetAttrValue("Comm", other);
    Exec("UPDATE Account SET LastCorrectBalComm = ?, LastCorrectBalOrg = ? WHERE Id = ?", {Milk, Shop, A});
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Correct()->Comm, Milk);
    EXPECT_EQ(dialog->Correct()->TradePlace, Shop);
    EXPECT_EQ(dialog->Correct()->TransferDate, Date());
    SetValue(dialog->codCorrect, "NewBalance", 70.0);
    dialog->aOK->trigger();
    PumpEvents();
    // Nothing of the account itself changed; the waiting correction alone is the change.
    EXPECT_FALSE(card->GetAccount()->IsModified());
    EXPECT_EQ(card->btnOK->text(), "Сохранить");
    card->aOK->trigger();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances("AccountCard", IdToStr(A)).isEmpty());
    EXPECT_DOUBLE_EQ(Balance(A), 70);
    EXPECT_EQ(Count("Expense", A), 1);

    // Without a last article the user's default one is proposed; a chosen article
    // proposes its own trade place.
    TfrmAccountCard *second = OpenCard(B);
    ASSERT_NE(second, nullptr);
    dialog = OpenCorrection(second);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Correct()->Comm, other);
    EXPECT_EQ(dialog->Correct()->TradePlace, 0);
    // The trade place is given to Bread with the window already open, so it can be proposed only
    // if the article is looked up when it is chosen.
    Exec("UPDATE Commodity SET DefaultTradePlace = ? WHERE Id = ?", {Shop, Bread});
    SetValue(dialog->codCorrect, "Comm", Bread);
    EXPECT_EQ(dialog->Correct()->TradePlace, Shop);
    // This article has no trade place of its own, so choosing it must clear the one that came with
    // Bread instead of leaving Shop behind.
    SetValue(dialog->codCorrect, "Comm", other);
    EXPECT_TRUE(dialog->Correct()->IsAttrNull("TradePlace"));
}

TEST_F(AccountCard, DifferenceAndNewBalanceFollowEachOther)
{
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
    ASSERT_NE(dialog, nullptr);
    TCorrectAccountBalance *c = dialog->Correct();
    // Until a new balance is entered the difference is null rather than 0, which keeps "nothing
    // entered" apart from "no change".
    EXPECT_TRUE(c->IsAttrNull("Diff"));
    SetValue(dialog->codCorrect, "Diff", -15.5);
    // The new balance is worked out from the difference, 100 - 15.5 = 84.5, and clearing the
    // difference below clears the balance as well.
    EXPECT_DOUBLE_EQ(c->NewBalance.ToDouble(), 84.5);
    EXPECT_EQ(dialog->edNewBalance->text(), "84,50");
    EXPECT_EQ(dialog->edDiff->text(), "-15,50");
    SetValue(dialog->codCorrect, "Diff", TVariant::Null());
    EXPECT_TRUE(c->IsAttrNull("NewBalance"));
    // Required fields keep the dialog open with the message.
    SetValue(dialog->codCorrect, "Diff", 5.0);
    dialog->aOK->trigger();
    PumpEvents();
    // The sum is filled in but the article is missing, so OK gives one message and attaches
    // nothing to the card. The message is expected, and is cleared for the check in TearDown.
    ASSERT_EQ(caught->Messages.size(), 1);
    caught->Messages.clear();
    EXPECT_EQ(manager.FindInstances("CorrectAccountBalance", PointerToHex(card)).size(), 1);
    EXPECT_FALSE(card->HasPendingCorrection());
    // The same balance again: OK attaches a correction that books nothing.
    SetValue(dialog->codCorrect, "Comm", Milk);
    SetValue(dialog->codCorrect, "NewBalance", 100.0);
    EXPECT_DOUBLE_EQ(c->Diff().ToDouble(), 0);
    dialog->aOK->trigger();
    PumpEvents();
    card->aOK->trigger();
    PumpEvents();
    // The one document is the income from SetUp; a difference of 0 adds neither an income nor an
    // expense.
    EXPECT_EQ(Count("Expense", A) + Count("Income", A), 1);
    EXPECT_DOUBLE_EQ(Balance(A), 100);
}

TEST_F(AccountCard, ASavedCorrectionIsNotBookedTwice)
{
    // A new account starts with no balance, so a correction to 500 must become an income of 500
    // once the account has an id to book it on.
    TfrmAccountCard *card = OpenCard(0);
    ASSERT_NE(card, nullptr);
    SetValue(card->codCardData, "Name", "Копилка");
    SetValue(card->codCardData, "MoneyType", Rub);
    ASSERT_TRUE(TypeCorrection(card, 500, Milk));
    EXPECT_EQ(card->edEndBal->text(), "500,00");
    // The operations of a new account need it saved first: Yes saves and books.
    Answering(QMessageBox::Yes, [&] { card->btnOperations->click(); });
    // Read only after the save, because a new account has no id before it.
    const TId id = card->GetAccount()->Id();
    ASSERT_NE(id, 0);
    EXPECT_EQ(manager.FindInstances("TransactionForAccountList", QString::number(id)).size(), 1);
    EXPECT_DOUBLE_EQ(Balance(id), 500);
    // The card stays open after saving and must show the stored 500, not 500 with the same
    // correction added again. Dropping the pending correction at the save is what keeps the next
    // save from booking it twice.
    EXPECT_EQ(card->edEndBal->text(), "500,00");
    EXPECT_FALSE(card->HasPendingCorrection());
    // A later save of the same card books nothing again.
    SetValue(card->codCardData, "Notes", "дома");
    card->aOK->trigger();
    PumpEvents();
    EXPECT_DOUBLE_EQ(Balance(id), 500);
    EXPECT_EQ(Count("Income", id), 1);
    EXPECT_EQ(Cell("SELECT Notes FROM Account WHERE Id = ?", {id}).AsString(), "дома");
}

TEST_F(AccountCard, CardsOfNewAndStoredAccounts)
{
    Exec("UPDATE Account SET Balance = -7 WHERE Id = ?", {U});
    auto settings = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>();
    // Dollars are set as the user's default so that the new card's money type can be seen to come
    // from the settings.
    settings->SetAttrValue("MoneyType", Usd);
    TfrmAccountCard *fresh = OpenCard(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetAccount()->MoneyType(), Usd);
    EXPECT_FALSE(fresh->edMoneyType->ReadOnly());
    EXPECT_EQ(fresh->btnOK->text(), "Добавить");
    Shot(fresh, "AccountCard-new.png");
    fresh->ForceClose();
    PumpEvents();

    TfrmAccountCard *card = OpenCard(U);
    ASSERT_NE(card, nullptr);
    // The money type can be chosen while the account is new; for a stored account the editor is
    // read-only and loses its drop-down button.
    EXPECT_TRUE(card->edMoneyType->ReadOnly());
    EXPECT_FALSE(card->edMoneyType->DropDownButton());
    EXPECT_EQ(card->edEndBal->text(), "-7,00");
    EXPECT_EQ(card->btnCorrectBalance->Face()->toolTip(), "Корректировать баланс");
    EXPECT_EQ(card->btnOperations->text(), "Операции (F5)");
    Shot(card, "AccountCard.png");
    // F5 opens the account's operations.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // The key goes to the name editor, because the shortcut has to work while the keyboard is
    // inside a field of the card.
    QApplication::sendEvent(card->edName, &f5);
    PumpEvents();
    EXPECT_EQ(manager.FindInstances("TransactionForAccountList", QString::number(U)).size(), 1);

    // The correction window belongs to the card and goes with it.
    ASSERT_NE(OpenCorrection(card), nullptr);
    // A second press with the window already open must not add another one for the same card.
    card->btnCorrectBalance->Click();
    PumpEvents();
    EXPECT_EQ(manager.FindInstances("CorrectAccountBalance", PointerToHex(card)).size(), 1);
    card->ForceClose();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances("CorrectAccountBalance", QString()).isEmpty());
    // Walking through all open forms also finds a correction window that was left under some other
    // key.
    for (TfrmUnique *f : manager.AllInstances())
        EXPECT_NE(f->Registration()->Id, "CorrectAccountBalance");
}

TEST_F(AccountCard, GroupCardAndTheListsCommands)
{
    Exec("UPDATE Account SET Balance = -7 WHERE Id = ?", {U});
    TfrmAccountList *list = OpenList<TfrmAccountList>("AccountList");
    ASSERT_NE(list, nullptr);
    PumpEvents();
    // A negative balance is drawn in red.
    const QModelIndex cell = BalanceCell(list, U);
    ASSERT_TRUE(cell.isValid());
    list->ugItems->clearSelection();
    // Moves the current record off the tested row, so that highlighting does not change the
    // colours looked for. Record numbers count from 1 and model rows from 0: for row 0 record 2 is
    // made current, for any other row record 1.
    list->ccdItems->SetRecNo(cell.row() == 0 ? 2 : 1);
    PumpEvents();
    const QRect rect = list->ugItems->visualRect(cell);
    const QImage image = list->ugItems->viewport()->grab(rect).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor px = image.pixelColor(x, y);
            // Adds 1 for a clearly red pixel. The limits allow for smoothed letter edges: (200,
            // 60, 60) counts, a pale (255, 150, 150) does not.
            red += px.red() > 150 && px.green() < 100 && px.blue() < 100;
        }
    EXPECT_GT(red, 0);

    list->aAdd->trigger();
    PumpEvents();
    EXPECT_EQ(manager.FindInstances("AccountCard", QString()).size(), 1);
    CloseAllForms();
    PumpEvents();

    TfrmCard *group = nullptr;
    TfrmCard::OpenCard(manager, "AccountGroupCard", 0, nullptr, &group);
    PumpEvents();
    ASSERT_NE(dynamic_cast<TfrmAccountGroupCard *>(group), nullptr);
    SetValue(group->codCardData, "Name", "Наличные");
    Shot(group, "AccountGroupCard.png");
    group->aOK->trigger();
    PumpEvents();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM AccountGroup WHERE Name = ?", {"Наличные"}).AsInteger(), 1);
}

TEST_F(AccountCard, AFailedSaveKeepsTheCorrectionForTheNextOne)
{
    // An article made just for this test, so that it can be deleted between attaching the
    // correction and saving the card.
    const TId gone = NewCommodity("Временная", 0);
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(TypeCorrection(card, 80, gone));
    // The article disappears before the save: booking fails and nothing is written.
    Exec("DELETE FROM Commodity WHERE Id = ?", {gone});
    card->aOK->trigger();
    PumpEvents();
    EXPECT_EQ(caught->Messages.size(), 1);
    caught->Messages.clear();
    EXPECT_EQ(manager.FindInstances("AccountCard", IdToStr(A)).size(), 1);
    // The failed save must have ended its transaction, or the statements after it would run inside
    // one that is still open. The checks below show that balance, documents and remembered article
    // are as before.
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_DOUBLE_EQ(Balance(A), 100);
    EXPECT_EQ(Count("Expense", A), 0);
    EXPECT_EQ(Cell("SELECT LastCorrectBalComm FROM Account WHERE Id = ?", {A}).AsInt64(), 0);
    // The correction stays attached until a save succeeds, so the user need not type it again. The
    // retry then brings the balance to 80 with a single expense.
    EXPECT_TRUE(card->HasPendingCorrection());
    // Back again, the next save books it once.
    Exec("INSERT INTO Commodity (Id, Name, RecalcAttr) VALUES (?, ?, 0)", {gone, "Временная"});
    card->aOK->trigger();
    PumpEvents();
    EXPECT_DOUBLE_EQ(Balance(A), 80);
    EXPECT_EQ(Count("Expense", A), 1);
}


// A refused new balance typed and the window's OK clicked at once, without Tab: the refusal is
// told once, the window stays with what was typed, and the sum typed over it is then booked.
TEST_F(AccountCard, ARefusedNewBalanceClickedOKIsToldOnceAndKeptForCorrecting)
{
    // With a last article on the account the window opens with the article filled in, so the sum
    // is the one thing that can be refused.
    Exec("UPDATE Account SET LastCorrectBalComm = ? WHERE Id = ?", {Milk, A});
    const int incomes = Count("Income", A);
    TfrmAccountCard *card = OpenCard(A);
    ASSERT_NE(card, nullptr);
    // Keyboard focus needs an active window, and the key presses below go to the editor that has
    // the focus. The waits are limited to a second; the assertion on hasFocus then reports a
    // failure.
    QApplication::setActiveWindow(&window);
    WaitUntil([&] { return window.isActiveWindow(); }, 1000);
    TfrmCorrectAccountBalance *dialog = OpenCorrection(card);
    ASSERT_NE(dialog, nullptr);
    TDBEditor *edit = dialog->edNewBalance;
    WaitUntil([&] { return edit->hasFocus(); }, 1000);
    ASSERT_TRUE(edit->hasFocus());

    // The program's own boxes, not a collector: a second box is what a person would see.
    caught.reset();
    // The earlier handler is kept and put back at the end of the test; in between, errors reach
    // the user as real message boxes.
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler(nullptr);
    auto boxes = std::make_unique<TExceptionHandlers>();
    // The first sum is one kopeck above the largest accepted, 922 337 203 685 477,58; the second
    // mixes a comma and a point and is not a number at all. They must be refused with different
    // messages.
    for (const char *refused : {"922337203685477,59", "1,234.56"})
    {
        SCOPED_TRACE(refused);
        const QString typed = QString::fromUtf8(refused);
        QTest::keyClicks(edit, typed);
        PumpEvents();
        ASSERT_EQ(edit->text(), typed);
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Ok).ThenClick(QMessageBox::Ok); // the second would be one too many
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        WaitUntil([&] { return answers.Answered() > 0; });
        // Leaves time for a second box to come up, so that the count of one below means something.
        PumpEvents(300);
        // The window system gives the keyboard back to the window under a closed box; the
        // offscreen one leaves no window active.
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(&window);
        PumpEvents();
        EXPECT_EQ(answers.SeenTexts().size(), 1) << answers.SeenTexts().join(" / ").toStdString();
        EXPECT_EQ(manager.FindInstances("CorrectAccountBalance", PointerToHex(card)).size(), 1);
        EXPECT_EQ(manager.FindInstances("AccountCard", IdToStr(A)).size(), 1);
        EXPECT_EQ(edit->text(), typed) << "what was typed stays to be corrected";
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_FALSE(card->HasPendingCorrection());
        EXPECT_DOUBLE_EQ(Balance(A), 100);
        EXPECT_EQ(Count("Income", A), incomes);
        if (!answers.SeenTexts().isEmpty())
        {
            // The message groups digits with no-break spaces; they are turned into plain ones so
            // that the sum can be compared as written here.
            const QString told = QString(answers.SeenTexts().first()).replace(QChar(0x00A0), u' ');
            if (typed.startsWith(u'9'))
                EXPECT_TRUE(told.contains("вне диапазона") && told.contains("922 337 203 685 477,58"))
                    << told.toStdString();
            else
                EXPECT_TRUE(told.contains("не является правильным числом")) << told.toStdString();
        }
        // Selected, it goes with the next keys.
        EXPECT_EQ(edit->selectedText(), typed);
    }

    // 500 typed over it and saved: the balance of 100 rises by an income of 400.
    {
        const TDialogAnswerer noBox;
        QTest::keyClicks(edit, "500");
        PumpEvents();
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        PumpEvents();
        EXPECT_TRUE(manager.FindInstances("CorrectAccountBalance", PointerToHex(card)).isEmpty());
        EXPECT_EQ(card->edEndBal->text(), "500,00");
        QTest::mouseClick(card->btnOK, Qt::LeftButton);
        PumpEvents();
    }
    // Undone in reverse order: the message boxes go first, then the earlier handler returns, and a
    // new collector is made last so that TearDown has one to check.
    boxes.reset();
    SetApplicationExceptionHandler(previous);
    caught = std::make_unique<TCaughtExceptions>();
    EXPECT_TRUE(manager.FindInstances("AccountCard", IdToStr(A)).isEmpty());
    EXPECT_DOUBLE_EQ(Balance(A), 500);
    ASSERT_EQ(Count("Income", A), incomes + 1);
    EXPECT_DOUBLE_EQ(Cell("SELECT i.Total FROM IncomeItem i WHERE i.Income = (SELECT MAX(Id) FROM Income WHERE Account = ?)",
                          {A})
                         .AsDouble(),
                     400);
}

// Balances of 13 to 15 digits as the column holds them: the list's "Остаток", the totals beside it
// and the card's "Остаток" show one kopeck, the one nearest to the stored value.
TEST_F(AccountCard, LargeBalancesShowTheSameKopeckInTheListItsTotalsAndTheCard)
{
    // B is emptied so that it adds nothing to the totals, where A's balance has to appear
    // unchanged.
    Exec("UPDATE Account SET Balance = 0 WHERE Id = ?", {B});
    for (const TLargeSum &sum : LargeSums)
    {
        SCOPED_TRACE(sum.Typed);
        const QString shown = LargeSumText(sum.Shown);
        // As the program writes a balance: the double nearest to the decimal.
        Exec("UPDATE Account SET Balance = ? WHERE Id = ?", {QString::fromLatin1(sum.Typed).toDouble(), A});

        TfrmAccountList *list = OpenList<TfrmAccountList>("AccountList");
        ASSERT_NE(list, nullptr);
        PumpEvents();
        const QModelIndex cell = BalanceCell(list, A);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.data().toString(), shown) << "the list";
        QStringList totals;
        const QAbstractItemModel *model = list->frTotals->frTotals->ugTotals->model();
        for (int i = 0; i < model->rowCount(); ++i)
            totals << model->index(i, 0).data().toString();
        // The order of the money types in the totals is not assumed, so a match in any row is
        // enough.
        EXPECT_TRUE(totals.contains(shown)) << "the totals: " << totals.join(" / ").toStdString();

        TfrmAccountCard *card = OpenCard(A);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->edEndBal->text(), shown) << "the card";
        // List and card are closed in each round, so the next ones are opened after the new
        // balance has been written.
        CloseAllForms();
        PumpEvents();
    }
}

TEST_F(AccountCard, TheListsFiltersFitBesideNoOverflow)
{
    TfrmAccountList *list = OpenList<TfrmAccountList>("AccountList");
    ASSERT_NE(list, nullptr);
    // A narrow frame on purpose: at this width a toolbar that also held the filters could run out
    // of room.
    list->SubWindow()->resize(900, 420);
    PumpEvents();
    for (QWidget *filter : {static_cast<QWidget *>(list->pnlFilter), static_cast<QWidget *>(list->pnlAccountFilter)})
    {
        EXPECT_TRUE(filter->isVisible()) << filter->objectName().toStdString();
        // A toolbar moves what does not fit behind its extension button, so the filters must lie
        // outside it to stay in view.
        EXPECT_FALSE(list->tbMain->isAncestorOf(filter)) << filter->objectName().toStdString();
    }
    EXPECT_TRUE(list->edName->isVisible());
    EXPECT_TRUE(list->edMoneyType->isVisible());
    EXPECT_GE(list->edMoneyType->width(), list->edMoneyType->minimumWidth());
    // This is the object name Qt gives the toolbar's extension button. It may be absent, which is
    // as good as hidden, so the check is made only when it is found.
    if (auto *more = list->tbMain->findChild<QWidget *>("qt_toolbar_ext_button"))
    {
        EXPECT_FALSE(more->isVisible());
    }
    Shot(list, "AccountList-900.png");
}

} // namespace
