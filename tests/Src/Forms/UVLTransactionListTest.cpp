/*
 * Checks the lists of money movements: all of them, those of one account and those of an account
 * group. SetUp saves a fixed set of transfers, exchanges, credits, an income and an expense, whose
 * ids the fixture keeps. Tests open a list through the form manager, narrow it by its filter or
 * select rows, and compare what it shows, as TRow values, with rows written by hand. One object
 * can give several rows, which matters most for totals and deletion. Card registry, colour
 * settings and today's rates outlive a window, so SetUp and TearDown put them into a known state.
 */
#include "../../editors/EditorTestSupport.h"
#include "RaisedMessage.h"
#include "OperationTestEnv.h"
#include "RealisticHousehold.h"
#include "UKDefaultSettingsManager.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLCredit.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLPaymentCardRegistry.h"
#include "UVLTransaction.h"
#include "UVLTransactionColorSettings.h"
#include "UVLTransactionForAccountList.h"
#include "UVLTransactionList.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <optional>

using namespace WindowTest;

namespace {

// The part of a transaction row that tests compare. The fields are filled by position, so their
// order must match the braces in the expected lists. Amounts are compared exactly, which works
// because the expected ones are whole numbers.
struct TRow
{
    TId Id;
    int Type;
    double Amount;
    TId Account;
    TId MoneyType;
    bool operator==(const TRow &) const = default;
};

// Lets GoogleTest print a row's values when a comparison fails. It has to stay in the namespace of
// TRow to be found.
std::ostream &operator<<(std::ostream &os, const TRow &r)
{
    return os << "{" << r.Id << ", " << r.Type << ", " << r.Amount << ", " << r.Account << ", " << r.MoneyType << "}";
}

class TransactionLists : public TOperationDbTest
{
protected:
    // Saves the documents first, then makes the data module and registers the lists and cards.
    // Dates run from 1 to 14 April, one day per document or payment, so the order by date is
    // unambiguous.
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // A fatal failure in the base SetUp returns only from that method, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        Bank = NewNamed<TOrganization>("Банк");
        User = Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        // 105 leaves the source and 100 arrives, so the fee is 5 and the list shows -100, -5 and
        // 100.
        T105 = NewTransfer(A, B, 105, 100, Day(2026, 4, 1));
        T0 = NewTransfer(A, B, 50, 50, Day(2026, 4, 2), Ann);
        // Half of the 100 is fee: the source gets two rows of -50, which must not be merged.
        TEq = NewTransfer(A, B, 100, 50, Day(2026, 4, 3));
        // The fee is part of the 7500: the rows are -7400 and -100 in roubles and 100 in dollars.
        X = NewFeeExchange(7500, 100, 100, Day(2026, 4, 4));
        XEq = NewFeeExchange(200, 100, 1, Day(2026, 4, 5));
        {
            auto bo = NewCredit<TBorrowing>("Кредит", A, 1000, Day(2026, 4, 6));
            AddPayment(*bo, Day(2026, 4, 7), 30, 5, cpsExecuted);
            // An increase of the debt by 20; the two zeros are not used for such a payment.
            AddPayment(*bo, Day(2026, 4, 8), 0, 0, cpsExecuted, 20);
            // With no principal, this payment gives an interest row alone.
            AddPayment(*bo, Day(2026, 4, 9), 0, 7, cpsExecuted);
            // Planned, so it must show no row although it has both sums.
            AddPayment(*bo, Day(2026, 4, 10), 40, 4, cpsPlanned);
            bo->Save();
            Bo = bo->Id();
            // Ids are read after Save, by the order in which the payments were added: index 1 is
            // the increase, index 3 the planned one.
            P1 = PaymentId(*bo, 0);
            P3 = PaymentId(*bo, 1);
            P4 = PaymentId(*bo, 2);
            P2 = PaymentId(*bo, 3);
        }
        {
            auto le = NewCredit<TLending>("Заём", B, 500, Day(2026, 4, 11));
            AddPayment(*le, Day(2026, 4, 12), 100, 10, cpsExecuted);
            le->Save();
            Le = le->Id();
            LeP = PaymentId(*le, 0);
        }
        I = NewDoc<TIncome>(A, Day(2026, 4, 13), {{Bread, 1, 100, {}}});
        E = NewDoc<TExpense>(A, Day(2026, 4, 14), {{Milk, 2, 10, {}}});
        MakeDM();
        ShowMdiHost(1100, 700);
        RegisterTransactionList(manager);
        RegisterTransactionForAccountLists(manager);
        RegisterStandInCards();
        colors = GetDefaultSettingsManager()->GetNode<TTransactionColorSettings>();
        // The list is shown first without the credit card, whose payments it opens once the card is there.
        if (const TPaymentCardEntries *entries = GetPaymentCardRegistry().Find("BorrowingCard"))
            programsPaymentCard = *entries;
        // The entries are copied above before this call, because TearDown has to put them back.
        GetPaymentCardRegistry().Unregister("BorrowingCard");
        for (const char *attr : {"IncomeColor", "ExpenseColor", "MoneyTransferColor", "MoneyExchangeColor",
                                 "CreditPrincipalColor", "CreditInterestColor"})
            colors->SetAttrValue(attr, TVariant::Null());
    }
    // Fails the test if an unexpected message was caught, then gives the shared registry and rates
    // back to the next test.
    void TearDown() override
    {
        EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join("; ").toStdString();
        // A test may have registered functions that refer to its local variables, which are gone
        // by now, so these entries go before the program's own return.
        GetPaymentCardRegistry().Unregister("BorrowingCard");
        if (programsPaymentCard)
            GetPaymentCardRegistry().Register("BorrowingCard", *programsPaymentCard);
        // Rates kept for today would otherwise reach a test that has a different set of them.
        FreeTodayMoneyTypeRateGetter();
        TOperationDbTest::TearDown();
    }

    // An exchange from A to U. Here the fee stands before the credited amount, while NewExchange
    // takes it last.
    TId NewFeeExchange(double sourceAmount, double fee, double destAmount, TDateTime date)
    {
        return NewExchange(A, U, sourceAmount, destAmount, date, fee);
    }
    // Fills a borrowing or lending but does not save it: the caller adds the payments and then
    // calls Save once for the whole. The caller owns the result.
    template <class C>
    std::unique_ptr<C> NewCredit(const QString &name, TId account, double sum, TDateTime date)
    {
        auto c = std::make_unique<C>();
        c->SetAttrValue("Name", name);
        c->SetAttrValue("Account", account);
        c->SetAttrValue("Comm", Comm);
        c->SetAttrValue("Organization", Bank);
        c->SetAttrValue("UserVL", User);
        c->SetAttrValue("CreditDate", date);
        c->SetAttrValue("CreditSum", sum);
        return c;
    }
    // Adds a payment to an unsaved credit. An increase of 0 or more makes it an increase of the
    // debt, and principal and interest are then ignored; the default -1 makes an ordinary payment.
    // The account is taken from the credit, so that must be set before.
    void AddPayment(TCredit &c, TDateTime date, double principal, double interest, TCreditPaymentStatus status,
                    double increase = -1)
    {
        auto *p = static_cast<TCreditPayment *>(c.Payments()->Add());
        p->SetAttrValue("PaymentDate", date);
        if (increase >= 0)
        {
            p->SetAttrValue("PaymentType", qint32(cptIncrease));
            p->SetAttrValue("Increase", increase);
            p->SetAttrValue("IncreaseComm", Comm);
        }
        else
        {
            p->SetAttrValue("Principal", principal);
            p->SetAttrValue("Interest", interest);
            p->SetAttrValue("PrincipalComm", Comm);
            p->SetAttrValue("InterestComm", Comm);
        }
        p->SetAttrValue("Account", c.Account());
        p->SetAttrValue("UserVL", User);
        p->SetAttrValue("Status", qint32(status));
    }
    // The index counts payments in the collection. The id is of use once the credit has been
    // saved.
    static TId PaymentId(TCredit &c, int index) { return IdOfObject(c.Payments()->GetItem(index)); }

    // Reads the whole list in its shown order. The end is found by asking HasItem for each next
    // index, not from a count.
    static QList<TRow> Rows(TfrmList *list)
    {
        QList<TRow> rows;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
        {
            auto *t = static_cast<TTransaction *>(list->Collection()->GetItem(i));
            rows << TRow{t->Id(), t->TransactionType, t->Amount, t->Account, t->MoneyType};
        }
        return rows;
    }
    // Sets both parts of the filter at once, between BeginChange and EndChange. A null account or
    // a user of 0 clears that part, so a call also drops what an earlier call had set:
    // SetAccount(list, B) after a case with Ann shows B's rows of every user.
    static void SetAccount(TfrmOperationList *list, const QVariant &account, TId user = 0)
    {
        TOperationListFilter *f = list->GetFilter();
        f->BeginChange();
        f->SetAttrValue("Account", account.isNull() ? TVariant::Null() : TVariant(account.toString()));
        f->SetAttrValue("UserVL", user ? TVariant(user) : TVariant::Null());
        f->EndChange();
    }
    // Selects the rows of the list that match, as the user would with Ctrl.
    static void SelectRows(TfrmList *list, const std::function<bool(const TTransaction &)> &match)
    {
        // Rows left from an earlier selection would otherwise be deleted along with the wanted
        // ones.
        list->ugItems->selectionModel()->clearSelection();
        bool first = true;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            if (match(*static_cast<TTransaction *>(list->Collection()->GetItem(i))))
            {
                // The row of the grid and the index in the collection are taken to be the same
                // number.
                const QModelIndex index = list->ugItems->model()->index(i, 0);
                // The first match becomes the current row, so that this is not a row outside the
                // selection. NoUpdate moves it without touching the selection, which the line
                // below adds to row by row.
                if (first)
                    list->ugItems->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                first = false;
                list->ugItems->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
    }
    TfrmTransactionList *OpenAll() { return OpenList<TfrmTransactionList>("TransactionList"); }

    // What would otherwise wait in a modal box.
    TCaughtExceptions boxes;
    // Empty if the program had no such card registered; TearDown then has nothing to restore.
    std::optional<TPaymentCardEntries> programsPaymentCard;
    TTransactionColorSettings *colors = nullptr;
    TId Bank = 0, User = 0, T105 = 0, T0 = 0, TEq = 0, X = 0, XEq = 0, Bo = 0, P1 = 0, P2 = 0, P3 = 0, P4 = 0, Le = 0,
        LeP = 0, I = 0, E = 0;
};

} // namespace

TEST_F(TransactionLists, OneRowPerMovementInTheStatementsOrder)
{
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    // Newest first; one object's rows by amount, largest first.
    const QList<TRow> expected = {
        {E, ttExpense, -20, A, Rub},
        {I, ttIncome, 100, A, Rub},
        {LeP, ttLendingPrincipal, 100, B, Rub},
        {LeP, ttLendingInterest, 10, B, Rub},
        {Le, ttLending, -500, B, Rub},
        {P4, ttBorrowingInterest, -7, A, Rub},
        {P3, ttBorrowingIncrease, 20, A, Rub},
        {P1, ttBorrowingInterest, -5, A, Rub},
        {P1, ttBorrowingPrincipal, -30, A, Rub},
        {Bo, ttBorrowing, 1000, A, Rub},
        // The given amount twice the fee: two equal rows, both kept.
        {XEq, ttMoneyExchange, 1, U, Usd},
        {XEq, ttMoneyExchange, -100, A, Rub},
        {XEq, ttMoneyExchange, -100, A, Rub},
        {X, ttMoneyExchange, 100, U, Usd},
        {X, ttMoneyExchange, -100, A, Rub},
        {X, ttMoneyExchange, -7400, A, Rub},
        // A fee equal to the credited amount: still three rows.
        {TEq, ttMoneyTransfer, 50, B, Rub},
        {TEq, ttMoneyTransfer, -50, A, Rub},
        {TEq, ttMoneyTransfer, -50, A, Rub},
        // No fee: no fee row.
        {T0, ttMoneyTransfer, 50, B, Rub},
        {T0, ttMoneyTransfer, -50, A, Rub},
        {T105, ttMoneyTransfer, 100, B, Rub},
        {T105, ttMoneyTransfer, -5, A, Rub},
        {T105, ttMoneyTransfer, -100, A, Rub},
    };
    EXPECT_EQ(Rows(list), expected);
    // The full comparison above already excludes this row; the separate check names the reason
    // when it fails.
    EXPECT_FALSE(Rows(list).contains(TRow{P2, ttBorrowingPrincipal, -40, A, Rub})) << "a planned payment moves nothing";

    // The totals are the net flow per money type, summed by the database over the paged union.
    auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list->frTotals, "frTotals");
    // Totals must come from an aggregate query, not from adding up the rows loaded so far.
    EXPECT_TRUE(totals->Totals()->UsesAggregate());
    double rub = 0, usd = 0;
    // What is not in roubles counts as dollars, which holds for these rows. By hand the sums are
    // -7087 roubles and 101 dollars.
    for (const TRow &r : expected)
        (r.MoneyType == Rub ? rub : usd) += r.Amount;
    EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Rub), rub);
    EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Usd), usd);
    EXPECT_EQ(list->frTotals->lblTotal->text(), "Баланс");
}

// A transfer has two accounts, and each of its rows must be matched by its own: filtering by B
// finds the incoming row of a transfer and not the outgoing one, though both come from the same
// object.
TEST_F(TransactionLists, FilterTakesEachPartsOwnColumns)
{
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    // One filter and the rows it must leave. A null account or a user of 0 means no limit by it.
    struct Case
    {
        const char *what;
        QVariant account;
        TId user;
        QList<TRow> rows;
    };
    const Case cases[] = {
        {"the destination of transfers and the lender",
         QString::number(B),
         0,
         {{LeP, ttLendingPrincipal, 100, B, Rub},
          {LeP, ttLendingInterest, 10, B, Rub},
          {Le, ttLending, -500, B, Rub},
          {TEq, ttMoneyTransfer, 50, B, Rub},
          {T0, ttMoneyTransfer, 50, B, Rub},
          {T105, ttMoneyTransfer, 100, B, Rub}}},
        {"the source's two rows",
         QString::number(A),
         Ann,
         {{T0, ttMoneyTransfer, -50, A, Rub}}},
        {"a user", QVariant(), Ann, {{T0, ttMoneyTransfer, 50, B, Rub}, {T0, ttMoneyTransfer, -50, A, Rub}}},
        {"the currency account", QString::number(U), 0, {{XEq, ttMoneyExchange, 1, U, Usd}, {X, ttMoneyExchange, 100, U, Usd}}},
    };
    for (const Case &c : cases)
    {
        // Adds the case's name to a failure, since all cases share the same check.
        SCOPED_TRACE(c.what);
        SetAccount(list, c.account, c.user);
        EXPECT_EQ(Rows(list), c.rows);
    }
    // The last case left the filter on U, so it is set back to B. Its total is 100 + 10 - 500 + 50
    // + 50 + 100 = -190, which shows that the totals follow the filter too.
    SetAccount(list, QString::number(B));
    EXPECT_DOUBLE_EQ(RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotals")->Totals()->ValueOf(Rub), -190);
}

TEST_F(TransactionLists, AccountListReadsLikeItsStatement)
{
    TfrmTransactionForAccountList *list = nullptr;
    // The account's id as text is the key of the window.
    manager.OpenForm("TransactionForAccountList", QString::number(B), nullptr, list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Accounts(), TIdArray{B});
    EXPECT_EQ(Rows(list).size(), 6);
    EXPECT_EQ(list->windowTitle(), "Карта - операции по счету");
    // The same -190 as the sum of B's six rows, so B had nothing before them.
    EXPECT_EQ(list->stAccountBalance->text(), "-190,00 р.");
    EXPECT_TRUE(list->frTotals->isAncestorOf(list->pnlAccountBalance));
    // These parts are looked up by object name at run time, so renaming one breaks no build but
    // fails here.
    for (const char *name : {"nsTransactionDetails", "pnlTransactionDetails", "frTotals", "pmAdd", "tlbNew",
                             "pnlAccountBalance", "lblTotal", "stAccountBalance"})
        EXPECT_TRUE(list->findChild<QObject *>(name)) << name;

    // Colours of the user's settings, and none where the settings have none.
    colors->SetAttrValue("MoneyTransferColor", 0x00E0FFE0);
    // Colours are stored with blue in the high byte and red in the low one: 0x00F0E0FF is read as
    // red FF, green E0, blue F0, as the check below expects. The transfer colour reads the same
    // both ways and would not show a swap.
    colors->SetAttrValue("CreditPrincipalColor", 0x00F0E0FF);
    // The list is already open when the colours change, so its handler is called before the rows
    // are read.
    list->FilterChanged();
    const QAbstractItemModel *model = list->ugItems->model();
    for (int row = 0; row < model->rowCount(); ++row)
    {
        const QVariant background = model->index(row, 1).data(Qt::BackgroundRole);
        // The model's row number serves as the index in the collection, as in SelectRows.
        const int kind = static_cast<TTransaction *>(list->Collection()->GetItem(row))->TransactionType;
        if (kind == ttMoneyTransfer)
            EXPECT_EQ(background.value<QColor>(), QColor(0xE0, 0xFF, 0xE0));
        else if (kind == ttLending || kind == ttLendingPrincipal)
            EXPECT_EQ(background.value<QColor>(), QColor(0xFF, 0xE0, 0xF0));
        else
            EXPECT_FALSE(background.isValid()) << "interest has no colour";
    }
    list->SubWindow()->resize(1120, 560);
    PumpEvents();
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("TransactionForAccountList.png", shots.path())));
}

// Covers nested groups, balances in several currencies, a missing rate and a change of group while
// the list is open.
TEST_F(TransactionLists, GroupListsCollectTheirAccountsAndBalance)
{
    // Saves a group and returns its id; a parent of 0 leaves it at the top level.
    const auto group = [](const QString &name, TId parent) {
        TAccountGroup g;
        g.SetAttrValue("Name", name);
        if (parent)
            g.SetAttrValue("Parent", parent);
        g.Save();
        return g.Id();
    };
    const TId home = group("Дом", 0), cash = group("Наличные", home), savings = group("Сбережения", 0);
    const TId dollars = group("Валюта", 0);
    // Creates an account, then loads it again to put it into a group. The single income is its
    // whole balance and its only row.
    const auto account = [this](const QString &name, TId moneyType, TId parent, double income) {
        const TId id = NewAccount(name, moneyType);
        TAccount a;
        a.LoadById(id);
        a.SetAttrValue("Parent", parent);
        a.Save();
        NewDoc<TIncome>(id, Day(2026, 5, 1), {{Bread, 1, income, {}}});
        return id;
    };
    const TId c = account("Заначка", Rub, cash, 300), d = account("Вклад", Rub, savings, 45.5);
    const TId u2 = account("Доллары", Usd, dollars, 5);
    // The data module from SetUp was made before these groups and accounts existed, so it is made
    // again before a list opens.
    dm.reset();
    MakeDM();
    // The extra parameter of the group lists: the money type in which the balance is shown.
    const TVariantDynArray inRubles{TVariant(Rub)};

    TfrmTransactionForAccountList *list = nullptr;
    manager.OpenForm("TransactionForAccountGroupList", QString::number(home), nullptr, list, inRubles);
    ASSERT_TRUE(list);
    // The account sits in the inner group, while the list was opened for the outer one.
    EXPECT_EQ(list->Accounts(), TIdArray{c}) << "an account of a group below counts";
    EXPECT_EQ(list->stAccountBalance->text(), "300,00 р.");
    EXPECT_EQ(list->windowTitle(), "Дом - операции по группе счетов");
    EXPECT_EQ(Rows(list).size(), 1);

    // Without today's rate of the dollar the root list does not open, and says why.
    FreeTodayMoneyTypeRateGetter();
    TfrmTransactionForAccountList *root = nullptr;
    EXPECT_THROW(manager.OpenForm("TransactionForAccountGroupList", "-12345", nullptr, root, inRubles),
                 EMoneyTypeRateNotFound);
    // The failed opening must leave no half-made window under this key, as the same key is opened
    // again below.
    EXPECT_TRUE(manager.FindInstances("TransactionForAccountGroupList", "-12345").isEmpty());

    // One dollar costs 90 roubles from today on.
    TMoneyTypeRate rate;
    rate.SetAttrValue("BuyMoneyType", Usd);
    rate.SetAttrValue("SellMoneyType", Rub);
    rate.SetAttrValue("Rate", 90);
    rate.SetAttrValue("RateDate", Date());
    rate.Save();
    // The getter was last used when there was no rate, so it is dropped to make it read the new
    // one.
    FreeTodayMoneyTypeRateGetter();
    manager.OpenForm("TransactionForAccountGroupList", "-12345", nullptr, root, inRubles);
    ASSERT_TRUE(root);
    // By name the order is the deposit, the dollars, the stash. A, B and U belong to no group and
    // are left out.
    EXPECT_EQ(root->Accounts(), (TIdArray{d, u2, c})) << "every account that has a group, none without, in the lookup's order";
    EXPECT_EQ(root->stAccountBalance->text(), "795,50 р.") << "300 + 45,5 + 5 $ at 90";
    EXPECT_EQ(Rows(root).size(), 3);

    // An account that joins the group in the lookups joins its list.
    TCoatedCollection *accounts = DM()->CollectionOf(DM()->ccdAccounts);
    // The group is changed on the object of the lookup alone, without Save; the open list has to
    // follow that change once events run.
    for (int i = 0; accounts->HasItem(i); ++i)
        if (IdOfObject(accounts->GetItem(i)) == d)
            accounts->GetItem(i)->SetAttrValue("Parent", cash);
    PumpEvents();
    EXPECT_EQ(list->Accounts(), (TIdArray{d, c}));
    // 300 of the stash and 45,50 of the deposit, which has moved below the outer group.
    EXPECT_EQ(list->stAccountBalance->text(), "345,50 р.");
    EXPECT_EQ(Rows(list).size(), 2);
}

// A group's balance adds each account's balance converted and rounded to the kopeck at once,
// as every window converts. By hand: 150 000,00 + 72,55 x 100,10 (7 262,255: 7 262,26)
// - 36,70 x 101,65 (3 730,555: 3 730,56) = 153 531,70; rounding only the running total
// would carry the half kopecks into it and show 153 531,71.
TEST_F(TransactionLists, AGroupsBalanceAddsEachConvertedBalanceToTheKopeck)
{
    TAccountGroup trip;
    trip.SetAttrValue("Name", "Поездка по Италии и Чехии летом");
    trip.Save();
    const TId eur = NewNamed<TMoneyType>("Евро Европейского союза");
    // Saves today's price in roubles of one unit of the given money type.
    const auto rate = [this](TId from, double value) {
        RealisticHousehold::Saved<TMoneyTypeRate>(
            {{"BuyMoneyType", from}, {"SellMoneyType", Rub}, {"RateDate", Date()}, {"Rate", value}});
    };
    rate(eur, 100.10);
    rate(Usd, 101.65);
    // The lookup lists them by name: the roubles come first, so the halves meet a running total.
    const auto account = [&](const QString &name, TId moneyType) {
        const TId id = NewAccount(name, moneyType);
        TAccount a;
        a.LoadById(id);
        a.SetAttrValue("Parent", trip.Id());
        a.Save();
        return id;
    };
    const TId card = account("Дебетовая карта в рублях Сбербанка", Rub);
    const TId euros = account("Евро наличными на поездку по Италии", eur);
    const TId dollars = account("Кредитная карта в долларах Альфа", Usd);
    NewDoc<TIncome>(card, Day(2026, 5, 1), {{Bread, 1, 150000, {}}});
    NewDoc<TIncome>(euros, Day(2026, 5, 2), {{Bread, 1, 72.55, {}}});
    // An expense without any income makes this balance negative, so a half kopeck is also rounded
    // below zero.
    NewDoc<TExpense>(dollars, Day(2026, 5, 3), {{Milk, 1, 36.70, {}}});
    dm.reset();
    MakeDM();
    FreeTodayMoneyTypeRateGetter();

    TfrmTransactionForAccountList *list = nullptr;
    manager.OpenForm("TransactionForAccountGroupList", QString::number(trip.Id()), nullptr, list,
                     TVariantDynArray{TVariant(Rub)});
    ASSERT_TRUE(list);
    // The order matters for what the next check proves. Rounding the running total would give 150
    // 000 + 7 262,255 = 157 262,26, then less 3 730,555 = 153 531,705, shown as ,71. With other
    // neighbours the two ways could agree.
    ASSERT_EQ(list->Accounts(), (TIdArray{card, euros, dollars}));
    // The thousands are parted by a no-break space, so an ordinary space would not match.
    EXPECT_EQ(list->stAccountBalance->text().toStdString(), "153\u00A0531,70 р.");
}

TEST_F(TransactionLists, NewRowsOnlyForCardsThatExistAndPaymentsWaitForTheCreditCard)
{
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    QStringList offered;
    for (QAction *a : list->pmAdd->actions())
        offered << a->text();
    EXPECT_EQ(offered.size(), 4) << offered.join(", ").toStdString();
    // The button drops down the very menu whose entries were counted.
    EXPECT_EQ(list->tlbNew->menu(), list->pmAdd);

    // A new transfer from the menu gets the list's account.
    SetAccount(list, QString::number(B));
    list->findChild<QAction *>("miAddMoneyTransferCard")->trigger();
    PumpEvents();
    // value(0) gives null when no card was opened, and the cast keeps it null for the check below.
    auto *card = dynamic_cast<TfrmCard *>(manager.FindInstances("MoneyTransferCard", QString()).value(0));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Object()->GetAttrValue("Source").AsInt64(), B);
    {
        // The preset account makes the card ask whether to save it.
        TDialogAnswerer answers;
        // The answer is prepared before close, because the question is modal and close returns
        // only after it is answered.
        answers.ThenClick(QMessageBox::No);
        card->SubWindow()->close();
        PumpEvents();
    }

    // The payment belongs to A and would not be found while the list is limited to B.
    SetAccount(list, QVariant());
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(P1)));
    list->UpdateActionState();
    // With no credit card registered there is nothing to open a payment with, so editing and
    // copying are off; deleting needs no card.
    EXPECT_FALSE(list->aEdit->isEnabled());
    EXPECT_FALSE(list->aCopy->isEnabled());
    EXPECT_TRUE(list->aDelete->isEnabled());

    TIdArray edited, copied;
    // The first function edits, the second copies. Both write to local variables of this test, so
    // they must not be called after it; TearDown unregisters them.
    GetPaymentCardRegistry().Register("BorrowingCard",
                                      {[&](TId id, TfrmUnique *) { edited << id; }, [&](TId id, TfrmUnique *) { copied << id; }});
    // Registering does not refresh the actions here, so their state is asked for again before they
    // are triggered.
    list->UpdateActionState();
    ASSERT_TRUE(list->aEdit->isEnabled());
    list->aEdit->trigger();
    list->aCopy->trigger();
    // Each function ran once, with the id of the payment and not of its credit.
    EXPECT_EQ(edited, TIdArray{P1});
    EXPECT_EQ(copied, TIdArray{P1});
}

// Rows are selected, but objects are deleted: several rows of one object must lead to one
// deletion, and a payment must not take its credit with it.
TEST_F(TransactionLists, DeletingRemovesEachObjectOnce)
{
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    // Collects the messages of the deletions here, so that an expected refusal can be cleared and
    // others still fail the test.
    TCaughtExceptions caught;
    const QString warning = "Внимание! Удаление кредитов и займов приводит к удалению всех платежей по ним.";

    // A borrowing warns that its payments go with it; the refusal keeps it.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        SelectRows(list, [&](const TTransaction &t) { return t.Id() == Bo; });
        list->aDelete->trigger();
        PumpEvents();
        // Stops here if no question was asked, as first() needs an entry.
        ASSERT_EQ(answers.SeenTexts().size(), 1);
        EXPECT_TRUE(answers.SeenTexts().first().endsWith("\r\n" + warning)) << answers.SeenTexts().first().toStdString();
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 1);
        caught.Messages.clear(); // the refusal aborts, silently for the user
    }
    // A payment row: only that payment leaves its credit.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        // Only the principal row is selected, yet the payment goes as a whole, with its interest
        // row. The other three payments of the credit stay, the planned one included.
        SelectRows(list, [&](const TTransaction &t) { return t.Id() == P1 && t.TransactionType == ttBorrowingPrincipal; });
        list->aDelete->trigger();
        PumpEvents();
        EXPECT_FALSE(answers.SeenTexts().value(0).contains(warning));
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment WHERE Id = ?", {P1}).AsInteger(), 0);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment WHERE Credit = ?", {Bo}).AsInteger(), 3);
    }
    // Both source rows and the destination row of one transfer, and both rows of a lending payment.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        SelectRows(list, [&](const TTransaction &t) { return t.Id() == T105 || t.Id() == LeP; });
        // Three rows of the transfer and two of the payment, so five rows stand for two objects.
        ASSERT_EQ(list->ugItems->selectionModel()->selectedRows().size(), 5);
        list->aDelete->trigger();
        PumpEvents();
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTransfer WHERE Id = ?", {T105}).AsInteger(), 0);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM LendingPayment WHERE Id = ?", {LeP}).AsInteger(), 0);
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM Lending WHERE Id = ?", {Le}).AsInteger(), 1);
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
    EXPECT_FALSE(Rows(list).contains(TRow{T105, ttMoneyTransfer, -5, A, Rub})) << "the list reloaded";

    // A payment row whose payment is gone: the error, and nothing deleted.
    const TId gone = P3 + 100000;
    // Called directly, because a list offers only rows that exist. The message carries the id that
    // was passed in.
    EXPECT_EQ(RaisedMessage([&] { DeleteCreditPayment(TBorrowingPayment::StoredClass(), TBorrowing::StoredClass(), gone); }),
              QString("Кредит платежа с идентификатором %1 не найден").arg(gone));
}

TEST_F(TransactionLists, RowsOfTwoTablesSharingAnIdAreTwoObjects)
{
    // Databases upgraded from one generator per table can give a transfer an expense's id.
    Storage->CreateQuery(QStringLiteral("SET GENERATOR IdGen TO %1").arg(E - 1))->Execute();
    // The generator now stands one below the expense's id, so the next object saved gets exactly
    // that id. The check below makes sure of it, as the rest of the test depends on the clash.
    const TId twin = NewTransfer(A, B, 7, 7, Day(2026, 4, 15));
    ASSERT_EQ(twin, E);
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    // The table's name cannot be a bound parameter and is put into the text; the id is bound.
    const auto count = [&](const char *table) {
        return Cell(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = ?").arg(table), {E}).AsInteger();
    };
    TCaughtExceptions caught;

    // The transfer's two rows alone: one object, and the expense stays.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        SelectRows(list, [&](const TTransaction &t) { return t.Id() == E && t.TransactionType == ttMoneyTransfer; });
        // 7 sent and 7 received leave no fee, hence two rows and not three.
        ASSERT_EQ(list->ugItems->selectionModel()->selectedRows().size(), 2);
        list->aDelete->trigger();
        PumpEvents();
        // The question speaks of one record: it counts objects, not the two selected rows.
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Вы действительно хотите удалить выбранную запись?"});
        caught.Messages.clear(); // the refusal aborts, silently for the user
    }
    // The expense row and the transfer's rows: two objects, both deleted.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        SelectRows(list, [&](const TTransaction &t) { return t.Id() == E; });
        ASSERT_EQ(list->ugItems->selectionModel()->selectedRows().size(), 3);
        list->aDelete->trigger();
        PumpEvents();
        // The plural shows that a shared id alone does not make rows one object; the table counts
        // too.
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Вы действительно хотите удалить все выбранные записи?"});
    }
    EXPECT_EQ(count("Expense"), 0);
    EXPECT_EQ(count("MoneyTransfer"), 0);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Income WHERE Id = ?", {I}).AsInteger(), 1);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(TransactionLists, ListShownWithColours)
{
    // Set before the list opens, so no refresh is needed. The interest colour stays empty from
    // SetUp.
    colors->SetAttrValue("IncomeColor", 0x00C0FFC0);
    colors->SetAttrValue("ExpenseColor", 0x00C0C0FF);
    colors->SetAttrValue("MoneyTransferColor", 0x00FFF0E0);
    colors->SetAttrValue("MoneyExchangeColor", 0x00E0F8FF);
    colors->SetAttrValue("CreditPrincipalColor", 0x00F0E0FF);
    auto *list = OpenAll();
    ASSERT_TRUE(list);
    list->SubWindow()->resize(1120, 600);
    // Makes a row of the exchange current, so that the picture shows the list with a chosen
    // record.
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(X)));
    PumpEvents();
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("TransactionList.png", shots.path())));
}
