/*
 * Tests the window that lists accounts and the merging of two accounts, on a real test database.
 * The fixture books a few documents first, then builds the lookups, shows the MDI host and
 * registers the list together with the merge command. Some tests run the merge action directly and
 * read the tables afterwards. The others open the list and drive its commands, its filter or the
 * merge dialog, pumping events after each step so that the window has caught up before it is read.
 */
#include "OperationTestEnv.h"
#include "UDBEditorLookup.h"
#include "UKBalloonHint.h"
#include "UKDBEditorLookupPick.h"
#include "UKException.h"
#include "UVLAccountList.h"
#include "UVLMergeDlg.h"
#include "UVLMoneyTypeTotalsFrame.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QMenu>
#include <QToolBar>

using namespace WindowTest;

namespace {

// Stands in for the transaction list of an account.
class TfrmStandInTransactions : public TfrmGenericMDIDlg
{
public:
    using TfrmGenericMDIDlg::TfrmGenericMDIDlg;
};

// Every test starts from the same three balances: A has 100, B has 25 and U has -7. A and B are
// rouble accounts and U is a dollar one, so A and B can be merged while A and U cannot.
class AccountList : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the documents below would be booked on a half-made household.
        if (HasFatalFailure())
            return;
        // Quantity times price gives the sums: 1 * 100 for A, 40 - 15 = 25 for B and -7 for U.
        NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, 1, 100, {}}});
        NewDoc<TIncome>(B, Day(2026, 3, 2), {{Bread, 1, 40, {}}});
        NewDoc<TExpense>(B, Day(2026, 3, 3), {{Milk, 1, 15, {}}});
        NewDoc<TExpense>(U, Day(2026, 3, 3), {{Milk, 1, 7, {}}});
        MakeDM();
        ShowMdiHost(1100, 700);
        RegisterAccountList(manager);
        // Comes before any list is opened, because the command is added by a form listener. It
        // also sets the flag by which the base TearDown knows to remove that listener.
        WireMerges();
        // The list's transactions command opens a form by this id. An empty window registered
        // under it is enough to see that the command ran and for which account.
        TRegInfo transactions;
        transactions.Id = "TransactionForAccountList";
        transactions.FormClass = FormClassOf<TfrmStandInTransactions>();
        transactions.Register(manager);
    }
    static void MergeAccounts(TId keep, TId drop)
    {
        // The action belongs to no list here, so the merge runs without any window. RunMerge
        // passes the kept account as MergeSource and the one to be deleted as MergeWith.
        TAccountMergeAction action(nullptr);
        RunMerge(action, keep, drop);
    }
    TfrmAccountList *Open(const QString &id)
    {
        // May return null when the form did not open, so callers assert the result before using
        // it.
        auto *list = OpenList<TfrmAccountList>(id);
        PumpEvents();
        return list;
    }
};

TEST_F(AccountList, MergeSumsBalancesMovesOperationsAndInvalidatesTotals)
{
    ASSERT_DOUBLE_EQ(Balance(A), 100);
    ASSERT_DOUBLE_EQ(Balance(B), 25);
    // Gives the merge something to clean up: a date on A from which its totals are invalid, and a
    // stored daily total on B. Both must be gone afterwards.
    Exec("UPDATE Account SET TotalInvalidDate = ? WHERE Id = ?", {Day(2026, 3, 10), A});
    Exec("INSERT INTO AccountTotalByDate (Account, TotalDate, Total) VALUES (?, ?, ?)", {B, Day(2026, 3, 3), 25.0});

    MergeAccounts(A, B);

    // 100 of A plus 25 of B. The documents follow: A ends with its own income and B's, and with
    // B's single expense.
    EXPECT_DOUBLE_EQ(Balance(A), 125);
    EXPECT_TRUE(InvalidDate(A).IsNull());
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Account WHERE Id = ?", {B}).AsInteger(), 0);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Income WHERE Account = ?", {A}).AsInteger(), 2);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Expense WHERE Account = ?", {A}).AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM AccountTotalByDate WHERE Account = ?", {B}).AsInteger(), 0);
}

TEST_F(AccountList, AccountsOfOtherMoneyTypesAreRefusedAndNothingChanges)
{
    // Read before the attempt, so that the comparison at the end shows that the kept account was
    // not even saved again.
    const TVariant version = Cell("SELECT ObjVersion FROM Account WHERE Id = ?", {A});
    try {
        MergeAccounts(A, U);
        // Records a failure without leaving the test, so the state checks below still run if the
        // merge wrongly went through.
        ADD_FAILURE() << "merged accounts of two money types";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Нельзя объединять счета с разными валютами");
    }
    // The exception must not leave a transaction open, or later work on the same storage would run
    // inside it.
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    EXPECT_DOUBLE_EQ(Balance(A), 100);
    EXPECT_DOUBLE_EQ(Balance(U), -7);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Account WHERE Id = ?", {U}).AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Expense WHERE Account = ?", {U}).AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT ObjVersion FROM Account WHERE Id = ?", {A}).AsInteger(), version.AsInteger());
}

TEST_F(AccountList, EveryListOfAccountsGetsTheMergeCommandAfterTheExport)
{
    for (const char *id : {"AccountList", "AccountSinglePickList", "AccountMultiPickList"}) {
        SCOPED_TRACE(id);
        TfrmAccountList *list = Open(id);
        ASSERT_TRUE(list);
        auto *action = list->findChild<TMergeAction *>();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->GetMergedClass(), TAccount::StoredClass());
        EXPECT_EQ(action->Action()->text(), "Объединить...");
        const QList<QAction *> bar = list->tbMain->actions();
        const int exportAt = int(bar.indexOf(list->aExcelExport));
        ASSERT_GE(exportAt, 0);
        // The command is expected two places after the export with a separator between, so index
        // exportAt + 2 has to exist before the bar is read there.
        ASSERT_LT(exportAt + 2, bar.size());
        EXPECT_TRUE(bar.at(exportAt + 1)->isSeparator());
        EXPECT_EQ(bar.at(exportAt + 2), action->Action());
        EXPECT_EQ(list->pmGrid()->actions().last(), action->Action());
        EXPECT_TRUE(FindWidget<QWidget>(list, "tlbMerge"));
        // The totals pane starts open only in the main list; both pick lists start with it
        // collapsed.
        EXPECT_EQ(list->frTotals->IsCollapsed(), QString(id) != "AccountList");
        list->SubWindow()->resize(900, 420);
        PumpEvents();
        Shot(list, QString(id) + ".png");
        list->ForceClose();
        PumpEvents();
    }
}

TEST_F(AccountList, BalancesTotalsAndTheTransactionsCommand)
{
    TfrmAccountList *list = Open("AccountList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->frTotals->lblTotal->text(), "Остаток");
    EXPECT_TRUE(list->aTransactions->isEnabled());
    // The command works on the current row, so B is made current first, and the opened window is
    // then looked up by B's id as its parameter.
    MakeCurrent(list, B);
    list->aTransactions->trigger();
    PumpEvents();
    EXPECT_EQ(manager.FindInstances("TransactionForAccountList", QString::number(B)).size(), 1);

}

TEST_F(AccountList, TheMoneyTypeFilterShowsOnlyThatMoneyTypesAccounts)
{
    TfrmAccountList *list = Open("AccountList");
    ASSERT_TRUE(list);
    // Sorted, so that the comparisons do not depend on the order in which the list shows its rows.
    const auto shownIds = [list] {
        QList<TId> ids;
        for (int i = 0; i < list->Collection()->Count(); ++i)
            ids << list->Collection()->GetItem(i)->GetAttrValue("Id").AsInt64();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    list->Filter()->SetAttrValue("MoneyType", Usd);
    PumpEvents();
    EXPECT_EQ(shownIds(), QList<TId>{U});
    list->Filter()->SetAttrValue("MoneyType", Rub);
    PumpEvents();
    QList<TId> rubles{A, B};
    std::sort(rubles.begin(), rubles.end());
    EXPECT_EQ(shownIds(), rubles);
    // Null drops the condition. The check below asks only that the three known accounts are
    // present, not that there are no others.
    list->Filter()->SetAttrValue("MoneyType", TVariant::Null());
    PumpEvents();
    const QList<TId> all = shownIds();
    EXPECT_TRUE(all.contains(A) && all.contains(B) && all.contains(U));
}

TEST_F(AccountList, TheDialogMergesTheChosenAccountIntoTheCurrentOne)
{
    TfrmAccountList *list = Open("AccountList");
    ASSERT_TRUE(list);
    // Opened on A's row, which makes A the account that stays; the one picked later in the dialog
    // is removed.
    TfrmMergeDlg *dlg = OpenMergeDlg(list, A);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "Объединение элементов");
    EXPECT_EQ(dlg->btnOK->text(), "Объединить");
    EXPECT_EQ(dlg->Params()->MergeSource, A);
    EXPECT_EQ(dlg->edMergeSource->text(), "Кошелек");
    EXPECT_EQ(dlg->edMergeResult->text(), "Кошелек");
    EXPECT_TRUE(dlg->edMergeWith->BuiltInButtons()->Count() > 0) << "the pick-list button";

    // Nothing chosen to remove: the hint points at the required field and nothing changes.
    EXPECT_THROW(dlg->PerformOK(), EAbort);
    EXPECT_TRUE(dlg->bhError->isVisible());
    EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
    // The refused OK left the dialog usable, so the same instance now gets B and is confirmed
    // again.
    ChooseMergeWith(dlg, B);
    EXPECT_EQ(dlg->edMergeWith->text(), "Карта");
    Shot(dlg, "MergeDlg.png");
    dlg->PerformOK();
    PumpEvents();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Account WHERE Id = ?", {B}).AsInteger(), 0);
    EXPECT_DOUBLE_EQ(Balance(A), 125);
    // The list heard of the change and reloaded.
    EXPECT_FALSE(RowIds(list).contains(B));
}

} // namespace
