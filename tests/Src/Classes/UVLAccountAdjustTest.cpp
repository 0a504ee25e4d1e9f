/*
 * Saves, edits, deletes and rolls back incomes, expenses and transfers, and checks that the stored
 * account balance and totals date follow. Each test starts with two new accounts, changes
 * operations through ordinary object saves and reads the account row back with Balance and
 * InvalidDate. Expected sums the operation tables again, as a second way to the same number. The
 * last tests call the adjustment functions directly and check how the list of adjusters sorts
 * itself.
 */
#include "FinanceTestEnv.h"
#include "LargeSumsTable.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCommodity.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"

#include <QRandomGenerator>

namespace {

class AccountAdjust : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        A = NewAccount("Кошелек");
        B = NewAccount("Карта");
    }

    // Returns the saved object so that a test can go on editing the same instance; its next save
    // then updates the row instead of inserting another. The date may be Null.
    std::unique_ptr<TTestIncome> SaveIncome(TId account, const TVariant &total, const TVariant &date)
    {
        auto i = std::make_unique<TTestIncome>();
        i->SetAttrValue("Account", account);
        i->SetAttrValue("Total", total);
        i->SetAttrValue("TransferDate", date);
        i->Save();
        return i;
    }

    // A new object holds just what the database has, so an edit through it does not lean on state
    // left in the instance that was saved first.
    std::unique_ptr<TTestIncome> LoadIncome(TId id)
    {
        auto i = std::make_unique<TTestIncome>();
        i->LoadById(id);
        return i;
    }

    // The signed sum of every stored income, expense and transfer on the account.
    double Expected(TId account)
    {
        // COALESCE turns the NULL that SUM gives over no rows into 0, so an account without
        // operations yields 0. An expense counts with DiscType 1 only, as in the adjustment. A
        // transfer adds DestAmount to its Dest and takes Amount off its Source, and the two may
        // differ.
        return Cell("SELECT COALESCE(SUM(Total), 0) FROM Income WHERE Account = ?", {account}).AsDouble() -
               Cell("SELECT COALESCE(SUM(Total), 0) FROM Expense WHERE Account = ? AND DiscType = 1", {account})
                   .AsDouble() +
               Cell("SELECT COALESCE(SUM(DestAmount), 0) FROM MoneyTransfer WHERE Dest = ?", {account}).AsDouble() -
               Cell("SELECT COALESCE(SUM(Amount), 0) FROM MoneyTransfer WHERE Source = ?", {account}).AsDouble();
    }

    TId A = 0;
    TId B = 0;
};

TEST_F(AccountAdjust, InsertAddsAndLowersTotalInvalidDate)
{
    // The account starts with a totals date of 10 May. The date can only go down: an operation on
    // 20 May leaves it, one on 1 May replaces it.
    const TId c = NewAccount("Вклад", 0, Day(2026, 5, 10));
    SaveIncome(c, 100, Day(2026, 5, 20));
    EXPECT_DOUBLE_EQ(Balance(c), 100.0);
    EXPECT_EQ(InvalidDate(c).AsDateTime(), Day(2026, 5, 10)); // already earlier: kept
    SaveIncome(c, 0.5, Day(2026, 5, 1));
    EXPECT_DOUBLE_EQ(Balance(c), 100.5);
    EXPECT_EQ(InvalidDate(c).AsDateTime(), Day(2026, 5, 1));
    // Null means every total is out of date, and stays so.
    SaveIncome(A, 10, Day(2026, 5, 1));
    EXPECT_TRUE(InvalidDate(A).IsNull());
}

TEST_F(AccountAdjust, EditsMoveTheDifferenceAndAccountChangesMoveTheWhole)
{
    auto i = SaveIncome(A, 100, Day(2026, 3, 10));
    // The save has to move the difference, 120.25 - 100 = 20.25. Adding the new total whole would
    // give 220.25.
    i->SetAttrValue("Total", 120.25);
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 120.25);

    i->SetAttrValue("Account", B);
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(B), 120.25);

    // Account and amount at once, on a freshly loaded object.
    auto j = LoadIncome(i->Id());
    // B must lose the old 120.25 while A gains the new 7. With 7 used on both sides, B would be
    // left with 113.25.
    j->SetAttrValue("Account", A);
    j->SetAttrValue("Total", 7);
    j->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 7.0);
    EXPECT_DOUBLE_EQ(Balance(B), 0.0);
}

TEST_F(AccountAdjust, DateOnlyChangeKeepsBalanceAndLowersInvalidDate)
{
    const TId c = NewAccount("Сейф", 0, Day(2026, 6, 1));
    auto i = SaveIncome(c, 100, Day(2026, 6, 10));
    // Both the old date, 10 June, and the new one, 7 June, lie after the totals date of 1 June, so
    // it stays.
    i->SetAttrValue("TransferDate", Day(2026, 6, 7));
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(c), 100.0);
    EXPECT_EQ(InvalidDate(c).AsDateTime(), Day(2026, 6, 1));
    // 28 May is before 1 June, so the totals date goes down to it, though the amount and with it
    // the balance are unchanged.
    i->SetAttrValue("TransferDate", Day(2026, 5, 28));
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(c), 100.0);
    EXPECT_EQ(InvalidDate(c).AsDateTime(), Day(2026, 5, 28));
}

TEST_F(AccountAdjust, MoneyTypeChangesOfAnOperationLeaveBalancesAndAccountSwitchAcrossMoneyTypesMovesAmount)
{
    TMoneyType rub, usd;
    rub.SetAttrValue("Name", "Рубль");
    rub.Save();
    usd.SetAttrValue("Name", "Доллар");
    usd.Save();
    const TId r = NewAccount("Рубли", rub.Id());
    const TId u = NewAccount("Доллары", usd.Id());
    auto i = SaveIncome(r, 50, Day(2026, 1, 1));
    // The money type here belongs to the operation. Changing it alone leaves the account, and so
    // the 50 on it, as they are.
    i->SetAttrValue("MoneyType", usd.Id());
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(r), 50.0);
    // The number 50 goes over to the dollar account as it is: an adjustment does no conversion
    // between money types.
    i->SetAttrValue("Account", u);
    i->SetAttrValue("MoneyType", GetAccountMoneyType(u));
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(r), 0.0);
    EXPECT_DOUBLE_EQ(Balance(u), 50.0);
}

TEST_F(AccountAdjust, DeleteTakesTheAmountOffAndTransferDeleteReversesBothSides)
{
    auto i = SaveIncome(A, 80, Day(2026, 2, 2));
    // The delete is given a class and an id, not the object, so the 80 to take off has to come
    // from the stored record.
    DeleteById(TTestIncome::StoredClass(), Storage, i->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);

    // The transfer refers to an organization and a commodity by id, so both are saved before it.
    TOrganization org;
    org.SetAttrValue("Name", "Тестовый банк");
    org.Save();
    TCommodity comm;
    comm.SetAttrValue("Name", "Тестовый перевод");
    comm.Save();
    TTestTransfer t;
    t.SetAttrValue("Source", A);
    // Unequal amounts show that each side moves by its own: A by -50 and B by +45. With equal ones
    // a mix-up of the two would pass unseen.
    t.SetAttrValue("Amount", 50);
    t.SetAttrValue("Dest", B);
    t.SetAttrValue("DestAmount", 45);
    t.SetAttrValue("Organization", org.Id());
    t.SetAttrValue("Comm", comm.Id());
    t.SetAttrValue("TransferDate", Day(2026, 2, 3));
    t.Save();
    EXPECT_DOUBLE_EQ(Balance(A), -50.0);
    EXPECT_DOUBLE_EQ(Balance(B), 45.0);
    DeleteById(TTestTransfer::StoredClass(), Storage, t.Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(B), 0.0);
}

TEST_F(AccountAdjust, FilteredRecordCountsOnlyWhileItMatches)
{
    TTestExpense e;
    e.SetAttrValue("Account", A);
    e.SetAttrValue("Total", 30);
    // With DiscType 0 the expense is stored with its 30 but does not match the adjuster's filter,
    // so the balance stays 0.
    e.SetAttrValue("DiscType", 0);
    e.SetAttrValue("TransferDate", Day(2026, 4, 4));
    e.Save();
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    // Coming into the filter acts like an insert, 0 to -30, although the row is only updated.
    // Going out of it at the next change acts like a delete and gives the 30 back.
    e.SetAttrValue("DiscType", 1);
    e.Save();
    EXPECT_DOUBLE_EQ(Balance(A), -30.0);
    e.SetAttrValue("DiscType", 0);
    e.Save();
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    // Matches again before the delete, so that there is a -30 to reverse; deleting a record that
    // does not count would leave 0 in either case.
    e.SetAttrValue("DiscType", 1);
    e.Save();
    DeleteById(TTestExpense::StoredClass(), Storage, e.Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
}

TEST_F(AccountAdjust, RolledBackSavesLeaveBalancesAsTheyWere)
{
    auto i = SaveIncome(A, 100, Day(2026, 3, 1));

    // An outer transaction rolled back undoes the insert and its adjustment.
    Storage->StartTransaction();
    TTestIncome n;
    n.SetAttrValue("Account", A);
    n.SetAttrValue("Total", 40);
    n.SetAttrValue("TransferDate", Day(2026, 3, 2));
    n.Save();
    EXPECT_DOUBLE_EQ(Balance(A), 140.0);
    Storage->Rollback();
    EXPECT_DOUBLE_EQ(Balance(A), 100.0);
    // The rollback also takes back the id from the insert. If it stayed, the object would pass for
    // a stored one whose row does not exist.
    EXPECT_EQ(n.Id(), 0);

    // A move to an account that does not exist fails after the old account was
    // already debited inside the save: all of it is undone.
    i->SetAttrValue("Account", 987654);
    EXPECT_ANY_THROW(i->Save());
    EXPECT_DOUBLE_EQ(Balance(A), 100.0);
    // The row still names A, so the record and the balances were undone together.
    EXPECT_EQ(Cell("SELECT Account FROM Income WHERE Id = ?", {i->Id()}).AsInt64(), A);

    // The in-memory state went back too: the next good save moves exactly once.
    i->SetAttrValue("Account", B);
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(B), 100.0);

    // A rolled-back edit leaves the state as it was before the edit.
    Storage->StartTransaction();
    i->SetAttrValue("Total", 1);
    i->Save();
    Storage->Rollback();
    EXPECT_DOUBLE_EQ(Balance(B), 100.0);
    // After the rollback the object holds a Total of 1 against the stored 100, so this save moves
    // B by 1 - 100 = -99.
    i->Save(); // still modified: now for good
    EXPECT_DOUBLE_EQ(Balance(B), 1.0);
}

// A dateless operation is allowed by the schema (TransferDate is nullable);
// it must count at once and not be counted again when a date is set later.
TEST_F(AccountAdjust, RecordWithoutDateMovesTheBalance)
{
    auto i = SaveIncome(A, 100, TVariant::Null());
    EXPECT_DOUBLE_EQ(Balance(A), 100.0);
    EXPECT_TRUE(InvalidDate(A).IsNull());
    i->SetAttrValue("TransferDate", Day(2026, 7, 1));
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 100.0);
    i->SetAttrValue("TransferDate", TVariant::Null());
    // Drops the date and changes the amount in one save: only 60 - 100 = -40 may move.
    i->SetAttrValue("Total", 60);
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 60.0);
    DeleteById(TTestIncome::StoredClass(), Storage, i->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
}

TEST_F(AccountAdjust, NoDriftAfterManyEdits)
{
    const TId accounts[] = {A, B, NewAccount("Третий")};
    // The fixed seed repeats the same sequence of draws in each run. Adding or removing a draw
    // anywhere in the loop shifts all the steps after it.
    QRandomGenerator rnd(20261212);
    std::vector<std::unique_ptr<TTestIncome>> incomes;
    std::vector<std::unique_ptr<TTestExpense>> expenses;
    for (int step = 0; step < 150; ++step) {
        const TId acc = accounts[rnd.bounded(3)];
        // Adds a part below the kopeck: draws of 12345 and 67 give 123.45 + 0.0067 = 123.4567. If
        // the balance took the unrounded value while the row kept the rounded one, the two would
        // drift apart.
        const double amount = rnd.bounded(100000) / 100.0 + rnd.bounded(100) / 10000.0; // rounded on set
        // About one date in ten is Null. The day stops at 28, so that it exists in every month.
        const TVariant date = rnd.bounded(10) == 0 ? TVariant::Null() : TVariant(Day(2026, 1 + rnd.bounded(12), 1 + rnd.bounded(28)));
        switch (rnd.bounded(6)) {
        case 0:
            incomes.push_back(SaveIncome(acc, amount, date));
            break;
        case 1: {
            auto e = std::make_unique<TTestExpense>();
            e->SetAttrValue("Account", acc);
            e->SetAttrValue("Total", amount);
            e->SetAttrValue("DiscType", qint32(rnd.bounded(2)));
            e->SetAttrValue("TransferDate", date);
            e->Save();
            expenses.push_back(std::move(e));
            break;
        }
        case 2:
            if (!incomes.empty()) {
                auto &i = incomes[rnd.bounded(quint32(incomes.size()))];
                // Changes either the amount or the account, and the date together with it, in a
                // single save.
                if (rnd.bounded(2))
                    i->SetAttrValue("Total", amount);
                else
                    i->SetAttrValue("Account", acc);
                i->SetAttrValue("TransferDate", date);
                i->Save();
            }
            break;
        case 3:
            if (!expenses.empty()) {
                auto &e = expenses[rnd.bounded(quint32(expenses.size()))];
                // Filter and account may change together. The save then takes the amount off the
                // old account, puts it on the new one, does both or does neither, depending on
                // whether the record matched before and matches after.
                e->SetAttrValue("DiscType", qint32(rnd.bounded(2)));
                e->SetAttrValue("Account", acc);
                e->Save();
            }
            break;
        case 4:
            if (!incomes.empty()) {
                // Drawn once and kept, because the same element is first deleted from the database
                // and then erased from the vector.
                const size_t k = rnd.bounded(quint32(incomes.size()));
                DeleteById(TTestIncome::StoredClass(), Storage, incomes[k]->Id());
                // The object has to go with its row, or a later step could pick it and edit a
                // record that no longer exists.
                incomes.erase(incomes.begin() + qsizetype(k));
            }
            break;
        case 5:
            if (!incomes.empty()) { // a rolled-back edit
                auto &i = incomes[rnd.bounded(quint32(incomes.size()))];
                Storage->StartTransaction();
                i->SetAttrValue("Total", amount);
                i->SetAttrValue("Account", acc);
                i->Save();
                Storage->Rollback();
                // The object still carries the undone values and would write them at its next
                // save, so a fresh one takes its place. i is a reference, so this replaces the
                // element in the vector itself.
                i = LoadIncome(i->Id());
            }
            break;
        }
    }
    // The tolerance takes up the noise of summing doubles and is still far below one kopeck.
    for (TId acc : accounts)
        EXPECT_NEAR(Balance(acc), Expected(acc), 0.000001) << acc;
}

// A balance moves by the kopecks of each operation as typed, not by the stored balance's double
// plus the amount's, rounded.
TEST_F(AccountAdjust, BalancesOfFourteenDigitSumsMoveToTheKopeck)
{
    // Each run gets an account of its own, and the balance is checked after each operation, so a
    // failure names the step at which it went off. The day of April is 1 + i, which leaves room
    // for at most 30 operations in a run.
    for (const TLargeSumRun &c : LargeSumRuns)
    {
        SCOPED_TRACE(c.Account);
        const TId account = NewAccount(c.Account);
        for (int i = 0; i < c.Ops.size(); ++i)
        {
            const TLargeSumOp &op = c.Ops[i];
            if (op.Income)
                SaveIncome(account, StrToCurr(op.Sum), Day(2026, 4, 1 + i));
            else
            {
                TTestExpense e;
                e.SetAttrValue("Account", account);
                e.SetAttrValue("Total", StrToCurr(op.Sum));
                // An expense needs DiscType 1 to count, as in Expected.
                e.SetAttrValue("DiscType", qint32(1));
                e.SetAttrValue("TransferDate", Day(2026, 4, 1 + i));
                e.Save();
            }
            // Rounding to hundredths before the comparison drops the binary noise of the double,
            // while a difference of one kopeck still fails.
            EXPECT_EQ(CurrToStr(RoundToDigits(TCurrency::FromDouble(Balance(account)), -2)), op.Balance) << i;
        }
    }
}

TEST_F(AccountAdjust, AccountIdZeroAndMissingAccount)
{
    // Account 0 means no account and is passed over quietly, while an id without an account row is
    // an error.
    EXPECT_NO_THROW(ApplyAccountDelta(Storage, 0, TCurrency::FromDouble(10), Day(2026, 1, 1)));
    EXPECT_ANY_THROW(ApplyAccountDelta(Storage, 987654, TCurrency::FromDouble(10), Day(2026, 1, 1)));
    ApplyAccountDelta(Storage, A, TCurrency::FromDouble(0.004), Day(2026, 1, 1)); // a sum keeps hundredths
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    // Only the date moved: a zero delta still lowers the totals date.
    const TId c = NewAccount("Копилка", 0, Day(2026, 9, 9));
    // Passes two states of one operation, each as account, amount and date. The equal amounts of 5
    // cancel out, but 1 September is before the starting 9 September and takes its place.
    ApplyAccountChange(Storage, c, TCurrency::FromDouble(5), Day(2026, 9, 20), c, TCurrency::FromDouble(5),
                       Day(2026, 9, 1));
    EXPECT_DOUBLE_EQ(Balance(c), 0.0);
    EXPECT_EQ(InvalidDate(c).AsDateTime(), Day(2026, 9, 1));
}

// Dummy classes over operation tables, only for the order of the adjuster list.
class TOrderBorrowing : public TStoredObject
{
    K_STORED_RECORD(TOrderBorrowing, TStoredObject)
public:
    static QString GetTableName() { return QStringLiteral("Borrowing"); }
};
class TOrderPayment : public TStoredObject
{
    K_STORED_RECORD(TOrderPayment, TStoredObject)
public:
    static QString GetTableName() { return QStringLiteral("BorrowingPayment"); }
};
class TOrderIncome : public TStoredObject
{
    K_STORED_RECORD(TOrderIncome, TStoredObject)
public:
    static QString GetTableName() { return QStringLiteral("Income"); }
};
class TOrderExpense : public TStoredObject
{
    K_STORED_RECORD(TOrderExpense, TStoredObject)
public:
    static QString GetTableName() { return QStringLiteral("Expense"); }
};

// The items are added out of order, so the list has to sort them. Adders come before subtracters.
// Within one sign, classes with a single entry come before BorrowingPayment, which both adds and
// subtracts, and Borrowing goes before Income by table name.
TEST(AccountAdjustList, SortsAddersFirstThenOneSidedClassesThenByTable)
{
    TAccountAdjust list;
    list.Add(TOrderExpense::StoredClass(), "Account", true, {}, {}, "D", "T");
    list.Add(TOrderPayment::StoredClass(), "Account", true, {"Status"}, {1}, "D", "T");
    list.Add(TOrderPayment::StoredClass(), "Account", false, {"Status"}, {1}, "D", "I");
    list.Add(TOrderIncome::StoredClass(), "Account", false, {}, {}, "D", "T");
    list.Add(TOrderBorrowing::StoredClass(), "Account", false, {}, {}, "D", "T");
    QStringList order;
    // Gives labels such as "Income+" or "Expense-", which tell the two entries of one table apart.
    for (int i = 0; i < list.GetCount(); ++i)
        order << list.GetItem(i)->RecordClass->GetTableName() + (list.GetItem(i)->Subtract ? "-" : "+");
    EXPECT_EQ(order, QStringList({"Borrowing+", "Income+", "BorrowingPayment+", "Expense-", "BorrowingPayment-"}));
    // Two filter names with one value cannot be paired, so Add has to refuse them.
    EXPECT_ANY_THROW(list.Add(TOrderIncome::StoredClass(), "Account", false, {"A", "B"}, {1}, "D", "T"));
}

} // namespace
