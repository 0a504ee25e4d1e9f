// The credit cards and their payment dialogs on a real database, offscreen.
#include "CreditFormsTestEnv.h"
#include "RaisedMessage.h"
#include "UDBEditorLookup.h"
#include "UKBalloonHint.h"
#include "UKDBGrid.h"
#include "UKGridFrame.h"
#include "UKKernelImages.h"
#include "UVLMoneyType.h"
#include "UKDefaultSettingsManager.h"
#include "UKGraph.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UVLCreditCard.h"
#include "UVLCreditDefaultSettings.h"
#include "UVLCalendarLabel.h"
#include "UVLCreditPaymentDlg.h"
#include "UVLDM.h"
#include "UVLPaymentCardRegistry.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Drives the credit cards and their payment dialogs as a user would, and checks the objects in
// memory, the widgets and the database rows behind them. A typical test stores a credit, opens its
// card by id through the test's form manager, changes the credit the card holds, and then presses
// a button or calls the card directly. Payments live in the credit's own list, so a dialog changes
// that list first, and the database changes when the card's PerformOK runs. Closing and deletion
// of windows may need the event loop, which is why PumpEvents and WaitUntil stand between an
// action and its check.
class CreditCardTest : public TCreditFormsTest
{
protected:
    // Stores a borrowing on account A with the rouble money type and returns its id for OpenCard.
    // The credit is dated day 46000, so a payment on 46010 falls ten days later.
    TId SaveCredit(const QString &name, double sum = 1000)
    {
        auto c = NewCredit(name, A, sum, TDateTime(46000));
        c->SetAttrValue("MoneyType", Rub);
        c->Save();
        return c->Id();
    }
    // Id 0 opens a card for a new, unsaved credit. The result is null when no card came up or when
    // it is not a credit card, so callers assert it before use.
    TfrmCreditCard *OpenCard(TId id, const char *formId = "BorrowingCard")
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, QLatin1String(formId), id, nullptr, &card);
        PumpEvents();
        return qobject_cast<TfrmCreditCard *>(card);
    }
    // Filters the manager's windows by the common base class, so it finds the payment dialog and
    // the debt increase dialog alike and leaves out the card that opened them.
    QList<TfrmCreditPaymentBaseDlg *> Dialogs() const
    {
        QList<TfrmCreditPaymentBaseDlg *> r;
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *d = qobject_cast<TfrmCreditPaymentBaseDlg *>(f))
                r << d;
        return r;
    }

};

// The suffix is read as a number: "abc" gives none and is passed over, leaving 3 as the largest
// and 4 as the next, while "007" counts as 7, so beside 12 the next is 13. An empty table starts
// at 1.
TEST_F(CreditCardTest, NewCreditsAreNumberedFromTheLargestNumericSuffix)
{
    struct Case { QStringList existing; const char *expected; };
    const Case cases[] = {
        {{}, "Кредит-1"},
        {{"Кредит-1"}, "Кредит-2"},
        {{"Кредит-abc", "Кредит-3"}, "Кредит-4"},
        {{"Кредит-007", "Кредит-12"}, "Кредит-13"},
    };
    for (const Case &c : cases) {
        // Credits of the previous case would otherwise take part in the search for the largest
        // suffix.
        Exec("DELETE FROM Borrowing");
        for (const QString &n : c.existing)
            SaveCredit(n);
        // InitNewCredit works on a bare object, so no window is needed here.
        TBorrowing b;
        TfrmCreditCard::InitNewCredit(b);
        EXPECT_EQ(b.Name, QString::fromUtf8(c.expected)) << c.existing.join(',').toStdString();
    }
    // A lending takes its account and article from its own settings node. Its numbering is
    // separate too: the last case left "Кредит-12" among the borrowings, yet the first lending is
    // number 1.
    auto *node = GetDefaultSettingsManager()->GetNode<TLendingDefaultSettings>();
    node->SetAttrValue("Account", B);
    node->SetAttrValue("Comm", Loan);
    TLending l;
    TfrmCreditCard::InitNewCredit(l);
    EXPECT_EQ(l.Name, QStringLiteral("Займ-1"));
    EXPECT_EQ(l.Account(), B);
    EXPECT_EQ(l.Comm, Loan);
    EXPECT_EQ(l.UserVL, User);
    EXPECT_EQ(l.Periodicity, ptMonthly);
    EXPECT_EQ(l.PaymentCount, 1);
    EXPECT_EQ(l.CreditDate.Value, Date().Value);
}

// Two rules meet here: the principal proposed for a new payment is what remains of the debt, and a
// payment dated like others is placed behind them but before later dates.
TEST_F(CreditCardTest, ANewRetirementGoesAfterPaymentsOfItsDateAndProposesTheOpenBalance)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    TCredit *credit = card->GetCredit();
    // AddPayment takes the date, the principal and the interest; a status and an increase may
    // follow.
    AddPayment(*credit, TDateTime(46010), 300, 5);
    AddPayment(*credit, TDateTime(46010), 200, 5);
    AddPayment(*credit, TDateTime(46040), 100, 5);
    // With no payment given, the dialog makes a new one, and the form id says which dialog to use.
    // Passing an existing payment edits that one instead.
    TfrmCreditPaymentBaseDlg *d = card->OpenPaymentDialog(nullptr, "CreditPaymentDlg");
    ASSERT_NE(d, nullptr);
    Shot(d, "CreditPaymentDlg.png");
    EXPECT_EQ(d->windowTitle(), GetRegistryItemOfClass(TBorrowingPayment::StoredClass())->ObjectName);
    // 1000 - 300 - 200 - 100
    EXPECT_DOUBLE_EQ(d->Payment()->Principal().ToDouble(), 400);
    // The payment is put into the edit state before its attributes change, as typing in the dialog
    // would do.
    d->codPayment->Edit();
    d->Payment()->SetAttrValue("PaymentDate", TDateTime(46010));
    d->Payment()->SetAttrValue("Principal", 50.0);
    d->PerformOK();
    // After OK the order by date is 300, 200, 50, 100: the new 50 of day 46010 lands at index 2,
    // behind the two of the same day, and the 100 of day 46040 moves to index 3.
    ASSERT_EQ(credit->Payments()->LoadedCount(), 4);
    EXPECT_DOUBLE_EQ(credit->Payments()->Payment(2)->Principal().ToDouble(), 50);
    EXPECT_DOUBLE_EQ(credit->Payments()->Payment(3)->Principal().ToDouble(), 100);
}

TEST_F(CreditCardTest, AnOverpaidCreditProposesNoPrincipal)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 100));
    ASSERT_NE(card, nullptr);
    // The payment equals the sum of the credit, so the open balance is 100 - 100 = 0 and the new
    // payment starts with zero principal.
    AddPayment(*card->GetCredit(), TDateTime(46010), 100, 0);
    TfrmCreditPaymentBaseDlg *d = card->OpenPaymentDialog(nullptr, "CreditPaymentDlg");
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->Payment()->Principal().ToDouble(), 0);
}

TEST_F(CreditCardTest, TheDialogListsTheCreditsMoneyTypeRefusesAnExecutedPaymentWithoutAccountAndCancelRestores)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    TCreditPayment *p = AddPayment(*card->GetCredit(), TDateTime(46010), 300, 5);
    TfrmCreditPaymentBaseDlg *d = card->OpenPaymentDialog(p, QString());
    ASSERT_NE(d, nullptr);
    QStringList names;
    // The account list depends on the credit's money type, here roubles, so the names show which
    // accounts passed that filter and in which order.
    for (int i = 0; i < d->Accounts()->Count(); ++i)
        names << d->Accounts()->GetItem(i)->GetAttrValue("Name").AsString();
    EXPECT_EQ(names, (QStringList{"Карта", "Кошелек"}));
    // The caption of the OK button follows the edit state: it reads "Сохранить" once editing has
    // begun, and something else before that.
    EXPECT_NE(d->btnOK->text(), QStringLiteral("Сохранить"));
    d->codPayment->Edit();
    p->SetAttrValue("Principal", 999.0);
    EXPECT_EQ(d->btnOK->text(), QStringLiteral("Сохранить"));
    // Cancel has to bring back the value from before Edit, so the principal returns from 999 to
    // 300 in the very object the credit holds.
    d->codPayment->Cancel();
    EXPECT_DOUBLE_EQ(p->Principal().ToDouble(), 300);

    // The check runs on a bare payment without a dialog. The other attributes are filled in first,
    // so that Account is the one left to be reported for an executed payment.
    TBorrowingPayment q;
    q.SetAttrValue("PaymentDate", TDateTime(46010));
    q.SetAttrValue("Principal", 1.0);
    q.SetAttrValue("Interest", 0.0);
    q.SetAttrValue("PrincipalComm", Loan);
    q.SetAttrValue("InterestComm", Percent);
    q.SetAttrValue("UserVL", User);
    q.SetAttrValue("Status", qint32(cpsExecuted));
    try {
        TfrmCreditPaymentBaseDlg::CheckRequired(q);
        ADD_FAILURE() << "no error";
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, QStringLiteral("Account"));
    }
}

TEST_F(CreditCardTest, APaymentRemovedUnderItsDialogClosesIt)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    TCreditPayment *p = AddPayment(*card->GetCredit(), TDateTime(46010), 300, 5);
    // A QPointer turns null when its window is destroyed, so the test can watch for the deletion
    // without touching a dangling pointer.
    QPointer<TfrmCreditPaymentBaseDlg> d = card->OpenPaymentDialog(p, QString());
    ASSERT_TRUE(d);
    // The payment goes away through the credit's list, not through the dialog, which has to notice
    // the loss and close. The wait allows for the window being destroyed later, from the event
    // loop.
    card->GetCredit()->Payments()->Delete(0);
    EXPECT_TRUE(WaitUntil([&] { return d.isNull(); }));
    EXPECT_TRUE(caught->Messages.isEmpty());
}

// The earliest planned payment decides what happens. An increase is written off and becomes
// cpsDecommissioned, while a retirement becomes cpsExecuted and opens its dialog.
TEST_F(CreditCardTest, PayExecutesTheFirstPlannedRetirementAndWritesOffAnIncrease)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    TCredit *credit = card->GetCredit();
    // The increase of 50 on day 46005 comes before the retirement of day 46010, so it is the one
    // acted on.
    TCreditPayment *inc = AddPayment(*credit, TDateTime(46005), 0, 0, cpsPlanned, 50);
    TCreditPayment *ret = AddPayment(*credit, TDateTime(46010), 300, 5);
    card->PayOrWriteOff(true);
    EXPECT_EQ(inc->Status(), cpsDecommissioned);
    // The second half counts the open dialogs, so windows of the first half must be gone. The card
    // and its payments go with them, which is why card, credit and ret are assigned anew.
    CloseAllForms();
    card = OpenCard(SaveCredit("Л", 1000));
    credit = card->GetCredit();
    ret = AddPayment(*credit, TDateTime(46010), 300, 5);
    // With no user on the payment, the check below shows that paying fills in the current one.
    ret->SetAttrValue("UserVL", TVariant::Null());
    card->PayOrWriteOff(true);
    EXPECT_EQ(ret->Status(), cpsExecuted);
    EXPECT_EQ(ret->UserVL, User);
    ASSERT_EQ(Dialogs().size(), 1);
    Shot(Dialogs().first(), "CreditPaymentDlg-pay.png");
    Dialogs().first()->PerformOK();
}

// With no planned payment the open balance decides: 1000 still owed opens a new payment already
// marked executed, while 100 owed and 100 paid leaves nothing and raises an error.
TEST_F(CreditCardTest, PayWithNothingPlannedOpensANewExecutedPaymentOrSaysAllIsPaid)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    card->PayOrWriteOff(true);
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_EQ(Dialogs().first()->Payment()->Status(), cpsExecuted);
    CloseAllForms();
    card = OpenCard(SaveCredit("Л", 100));
    // The payment is executed, not planned, so it reduces the balance to zero and leaves the
    // search for a planned payment without a result.
    AddPayment(*card->GetCredit(), TDateTime(46010), 100, 0, cpsExecuted);
    try {
        card->PayOrWriteOff(true);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Все платежи произведены"));
    }
}

// The defaults come from three places: the articles from the settings node, the account from the
// card's credit, and the user from the current session. InterestComm is set beforehand to Loan, so
// the setting Percent must not replace it.
TEST_F(CreditCardTest, FillPaymentDefaultsFillsOnlyNulls)
{
    auto *node = GetDefaultSettingsManager()->GetNode<TBorrowingDefaultSettings>();
    node->SetAttrValue("PrincipalComm", Loan);
    node->SetAttrValue("InterestComm", Percent);
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    TBorrowingPayment p;
    p.SetAttrValue("InterestComm", Loan);
    card->FillPaymentDefaults(p);
    EXPECT_EQ(p.PrincipalComm, Loan);
    EXPECT_EQ(p.InterestComm, Loan);
    EXPECT_EQ(p.Account, A);
    EXPECT_EQ(p.UserVL, User);
}

// Runs through combinations of the schedule settings and checks which editors they open, then
// checks how an incorrect schedule starts the timer and a rebuild stops it.
TEST_F(CreditCardTest, ScheduleEditorsFollowTheSettings)
{
    TfrmCreditCard *card = OpenCard(0);
    ASSERT_NE(card, nullptr);
    TCredit *c = card->GetCredit();
    struct Case { bool autoBuild; qint32 periodicity; qint32 interestType; bool days, count, base; };
    // Without automatic building the whole group is disabled. With it, the day count opens for a
    // custom period, the payment count closes for a single payment, and the base sum closes for
    // the debt increase type.
    const Case cases[] = {
        {false, ptMonthly, itAnnuity, false, false, false},
        {true, ptMonthly, itAnnuity, false, true, true},
        {true, ptOnce, itDifferential, false, false, true},
        {true, ptCustom, itDebtIncrease, true, true, false},
    };
    for (const Case &k : cases) {
        card->codCardData->Edit();
        c->SetAttrValue("AutoBuildPayments", k.autoBuild);
        c->SetAttrValue("Periodicity", k.periodicity);
        c->SetAttrValue("InterestType", k.interestType);
        // Calling the update directly brings the editors in line at once, so the checks do not
        // depend on when a change notification arrives.
        card->UpdateScheduleState(nullptr);
        EXPECT_EQ(card->edInterestRate->isEnabled(), k.autoBuild);
        EXPECT_EQ(card->aRebuild->isEnabled(), k.autoBuild);
        EXPECT_EQ(card->edPeriodicityDays->isEnabled(), k.days);
        EXPECT_EQ(card->edPaymentCount->isEnabled(), k.count);
        EXPECT_EQ(card->edPaymentBaseSum->isEnabled(), k.base);
    }
    // The last case left a custom period behind; the monthly one is put back before the timer is
    // tested.
    c->SetAttrValue("Periodicity", qint32(ptMonthly));
    c->SetAttrValue("PaymentsState", qint32(cpsIncorrect));
    card->UpdateScheduleState(nullptr);
    // An incorrect schedule starts the timer at an interval of 500 ms. RebuildPayments then
    // recalculates the schedule and must stop it again.
    EXPECT_TRUE(card->tmBuildPayments->isActive());
    EXPECT_EQ(card->tmBuildPayments->interval(), 500);
    card->RebuildPayments(false);
    EXPECT_FALSE(card->tmBuildPayments->isActive());
}

// The classic annuity: 100 000 at 12 % a year over 12 months pays 8 884.88 a month
// (the textbook example of the payment formula P = B·r / (1 − (1 + r)^−n), r = 1 %).
TEST_F(CreditCardTest, TheRebuiltScheduleMatchesThePublishedAnnuityAndTheCardStoresIt)
{
    TfrmCreditCard *card = OpenCard(0);
    ASSERT_NE(card, nullptr);
    Shot(card, "BorrowingCard-new.png");
    TCredit *c = card->GetCredit();
    card->codCardData->Edit();
    c->SetAttrValue("Account", A);
    c->SetAttrValue("MoneyType", Rub);
    c->SetAttrValue("Comm", Loan);
    c->SetAttrValue("Organization", Bank);
    c->SetAttrValue("CreditDate", TDateTime(46000));
    c->SetAttrValue("CreditSum", 100000.0);
    c->SetAttrValue("AutoBuildPayments", true);
    c->SetAttrValue("InterestRate", 12.0);
    // With interest counted by period, the first month bears 100000 * 0.12 / 12 = 1000. That
    // leaves 8884.88 - 1000 = 7884.88 of the first payment for the principal.
    c->SetAttrValue("InterestBase", qint32(cibPeriod));
    c->SetAttrValue("PaymentCount", 12);
    card->RebuildPayments(false);
    ASSERT_EQ(c->Payments()->LoadedCount(), 12);
    // The tolerance of 0.011 lets the payment differ by one hundredth, as rounding to whole
    // kopecks may cause.
    EXPECT_NEAR(c->Payments()->Payment(0)->TotalPaid().ToDouble(), 8884.88, 0.011);
    EXPECT_NEAR(c->Payments()->Payment(0)->Interest().ToDouble(), 1000.00, 0.001);
    // Each payment is rounded, yet the principal parts must add up to the credit sum, or a
    // remainder of the debt would stay open after the last payment.
    double principal = 0;
    for (int i = 0; i < 12; ++i)
        principal += c->Payments()->Payment(i)->Principal().ToDouble();
    EXPECT_NEAR(principal, 100000, 0.001);
    Shot(card, "BorrowingCard-schedule.png");
    // Read before the card is stored, because storing the borrowing is what brings the money to
    // the account. The scheduled payments do not move the balance, so it grows by the full 100000.
    const double before = Balance(A);
    card->PerformOK();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment").AsInteger(), 12);
    EXPECT_NEAR(Balance(A), before + 100000, 0.001);
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
}

// Starting from a payment id alone, the static entry has to find the credit, open its card and
// choose the dialog that fits the payment.
TEST_F(CreditCardTest, EditPaymentByIdOpensTheCardAndTheDialogOfThatPayment)
{
    auto c = NewCredit("К", A, 1000, TDateTime(46000));
    c->SetAttrValue("MoneyType", Rub);
    AddPayment(*c, TDateTime(46010), 300, 5);
    AddPayment(*c, TDateTime(46020), 300, 5, cpsPlanned, 40);
    c->Save();
    // Indx counts from 1, so 2 is the later payment. It carries an increase of 40 beside its
    // principal and interest, and the increase is what selects the dialog.
    const TId second = Cell("SELECT Id FROM BorrowingPayment WHERE Indx = 2").AsInt64();
    const TPaymentCardEntries *entries = GetPaymentCardRegistry().Find("BorrowingCard");
    ASSERT_NE(entries, nullptr);
    TfrmCreditCard::EditPaymentById(manager, "BorrowingCard", second, nullptr);
    PumpEvents();
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_EQ(Dialogs().first()->objectName(), QStringLiteral("frmCreditIncreaseDlg"));
    EXPECT_EQ(Dialogs().first()->windowTitle(), QStringLiteral("Увеличение долга"));
    Shot(Dialogs().first(), "CreditIncreaseDlg.png");
    // No payment has this id, so its credit cannot be found either. The id follows in the message,
    // so the test compares the beginning.
    for (const auto &[id, message] : {std::pair<TId, const char *>{second + 1000, "Кредит платежа с идентификатором"}}) {
        try {
            TfrmCreditCard::OpenForPayment(manager, "BorrowingCard", id, nullptr);
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(message))) << e.Message().toStdString();
        }
    }
}

// Copying opens the card and a dialog with a second payment that repeats the source, except for
// the date, which becomes today.
TEST_F(CreditCardTest, ACopyTakesThePaymentsAttributesAndToday)
{
    auto c = NewCredit("К", A, 1000, TDateTime(46000));
    c->SetAttrValue("MoneyType", Rub);
    TCreditPayment *source = AddPayment(*c, TDateTime(46010), 300, 5, cpsExecuted);
    source->SetAttrValue("CalendarLabel", NewNamed<TCalendarLabel>("Дом"));
    source->SetAttrValue("Remarks", QStringLiteral("Досрочно"));
    c->Save();
    const TId id = Cell("SELECT Id FROM BorrowingPayment WHERE Credit = ?", {c->Id()}).AsInt64();
    TfrmCreditCard::CopyPaymentById(manager, "BorrowingCard", id, nullptr);
    PumpEvents();
    ASSERT_EQ(Dialogs().size(), 1);
    const TCreditPayment *copy = Dialogs().first()->Payment();
    ASSERT_NE(copy, nullptr);
    TfrmCreditCard *card = nullptr;
    // The card is not returned by CopyPaymentById, so it is looked up among the manager's windows,
    // where the dialog stands as well.
    for (TfrmUnique *f : manager.AllInstances())
        if (auto *c2 = qobject_cast<TfrmCreditCard *>(f))
            card = c2;
    ASSERT_NE(card, nullptr);
    const TCoatedObject *stored = card->GetCredit()->Payments()->GetItem(0);
    // Guards the comparison below: if the copy were the item at index 0, it would be compared with
    // itself and the test would prove nothing.
    ASSERT_NE(static_cast<const TCoatedObject *>(copy), stored);
    // Values are compared as text, so one loop serves numbers, ids and strings. The payment date
    // is left out because it is meant to differ.
    for (const char *attr : {"PaymentType", "Status", "Account", "UserVL", "Principal", "PrincipalComm", "Interest",
                             "InterestComm", "Increase", "IncreaseComm", "CalendarLabel", "Remarks"})
        EXPECT_EQ(copy->GetAttrValue(attr).AsString(), stored->GetAttrValue(attr).AsString()) << attr;
    // Two null labels would also compare equal, so the copied label is checked for a value on its
    // own.
    EXPECT_FALSE(copy->GetAttrValue("CalendarLabel").IsNull());
    EXPECT_TRUE(copy->GetAttrValue("PaymentDate").AsDateTime() == Date());
}

// The card keeps the payments it read when it opened. A payment stored later has a credit that can
// be found, but it is absent from the open card, so the error speaks of the payment and not of the
// credit.
TEST_F(CreditCardTest, APaymentTheOpenCardDoesNotHoldIsNotFound)
{
    const TId credit = SaveCredit("К", 1000);
    ASSERT_NE(OpenCard(credit), nullptr);
    // Another computer adds a payment after the card was opened.
    {
        // A second object loads and saves the same credit without going through the card, which
        // therefore knows nothing of the new payment.
        TBorrowing other;
        other.LoadById(credit);
        AddPayment(other, TDateTime(46010), 300, 5);
        other.Save();
    }
    const TId id = Cell("SELECT Id FROM BorrowingPayment WHERE Credit = ?", {credit}).AsInt64();
    EXPECT_EQ(RaisedMessage([&] { TfrmCreditCard::OpenForPayment(manager, "BorrowingCard", id, nullptr); }),
              QStringLiteral("Платеж с идентификатором %1 не найден. Возможно, объект был удален другим пользователем")
                  .arg(id));
}

TEST_F(CreditCardTest, GraphsAskTheirPeriodAndCancelOpensNothing)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    AddPayment(*card->GetCredit(), TDateTime(46010), 300, 5);
    // The chart opens in the program's own window manager.
    const auto graphs = [&] {
        QList<TfrmUnique *> found;
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (qobject_cast<TfrmGraph *>(f))
                found << f;
        return found;
    };
    {
        // The answer is prepared before the menu action runs, because the period dialog comes up
        // as a result of it. AllAnswered then proves that the dialog did appear.
        TDialogAnswerer answers;
        answers.ThenClick("btnCancel");
        card->miBalanceGraph->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(graphs().isEmpty());
    }
    {
        TDialogAnswerer answers;
        answers.ThenClick("btnOk");
        card->miPaymentGraph->trigger();
        EXPECT_TRUE(WaitUntil([&] { return graphs().size() == 1; }));
        EXPECT_TRUE(answers.AllAnswered());
        // These charts belong to another window manager than the test's own, so they are closed
        // here explicitly.
        for (TfrmUnique *f : graphs())
            f->ForceClose();
        PumpEvents();
    }
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
}

TEST_F(CreditCardTest, TheLendingCardOpens)
{
    // The form id alone makes the new credit a lending, as the name from the lending numbering
    // shows.
    TfrmCreditCard *card = OpenCard(0, "LendingCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetCredit()->Name, QStringLiteral("Займ-1"));
    Shot(card, "LendingCard-new.png");
}

} // namespace

namespace {

// Adds an increase through the button and its dialog, starting from a chosen visibility of the
// column, and looks at the column afterwards. The first case also stores the card and opens it
// again.
TEST_F(CreditCardTest, TheIncreaseColumnShowsAfterTheFirstIncreaseAndStaysAsTheUserLeftIt)
{
    struct TCase
    {
        int IncreasesBefore;
        bool ShownBefore;
        bool ShownAfter;
    };
    // The first increase shows its column; once there are increases, the user's choice stands.
    const TCase cases[] = {{0, false, true}, {0, true, true}, {1, false, false}};
    int n = 0;
    for (const TCase &k : cases) {
        SCOPED_TRACE(testing::Message() << "increases " << k.IncreasesBefore << ", shown " << k.ShownBefore);
        auto c = NewCredit(QStringLiteral("Кредит %1").arg(++n), A, 1000, TDateTime(46000));
        c->SetAttrValue("MoneyType", Rub);
        // The earlier increase is dated 46001, before the one of day 46005 added below, so it
        // keeps row 0 and the new one gets row 1.
        for (int i = 0; i < k.IncreasesBefore; ++i)
            AddPayment(*c, TDateTime(46001), 0, 0, cpsExecuted, 10);
        c->Save();
        TfrmCreditCard *card = OpenCard(c->Id());
        ASSERT_NE(card, nullptr);
        TDBGrid *grid = card->frPayments->ugGrid;
        TGridColumn *column = FindGridColumn(grid, "Increase");
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->TitleCaption(), "Увеличение долга");
        column->SetVisible(k.ShownBefore);
        card->btnIncrease->click();
        PumpEvents();
        ASSERT_EQ(Dialogs().size(), 1);
        TfrmCreditPaymentBaseDlg *d = Dialogs().first();
        d->codPayment->Edit();
        d->Payment()->SetAttrValue("PaymentDate", TDateTime(46005));
        d->Payment()->SetAttrValue("Increase", 200.0);
        d->Payment()->SetAttrValue("IncreaseComm", Loan);
        d->Payment()->SetAttrValue("Account", A);
        d->btnOK->click();
        PumpEvents();
        EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        ASSERT_EQ(card->GetCredit()->Payments()->LoadedCount(), k.IncreasesBefore + 1);
        EXPECT_EQ(column->Visible(), k.ShownAfter);
        // Rows count from zero, so the number of earlier increases is also the row of the new one:
        // 0 when there were none, 1 after one.
        const int row = k.IncreasesBefore;
        EXPECT_EQ(grid->model()->index(row, column->Section()).data().toString(), "200,00");
        // True for the first case alone, where adding the increase changed the column from hidden
        // to shown. The change has to survive closing and reopening the card.
        if (k.ShownAfter && !k.ShownBefore) {
            Shot(card, "BorrowingCard-increase-column.png");
            // Kept with the card's columns.
            card->PerformOK();
            CloseAllForms();
            card = OpenCard(c->Id());
            ASSERT_NE(card, nullptr);
            ASSERT_NE(FindGridColumn(card->frPayments->ugGrid, "Increase"), nullptr);
            EXPECT_TRUE(FindGridColumn(card->frPayments->ugGrid, "Increase")->Visible());
            FindGridColumn(card->frPayments->ugGrid, "Increase")->SetVisible(false);
        }
        CloseAllForms();
    }
}

// Asks the grid for the state pictures of three payments that differ in status, and compares them
// with each other and with the kernel's check mark.
TEST_F(CreditCardTest, APaidPaymentsStateReadsAsDoneAsAnExecutedReminderDoes)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К", 1000));
    ASSERT_NE(card, nullptr);
    // The dates ascend, so the rows are known: 0 executed, 1 written off, 2 planned.
    AddPayment(*card->GetCredit(), TDateTime(46010), 300, 5, cpsExecuted);
    AddPayment(*card->GetCredit(), TDateTime(46040), 300, 5, cpsDecommissioned);
    AddPayment(*card->GetCredit(), TDateTime(46070), 300, 5, cpsPlanned);
    PumpEvents();
    TDBGrid *grid = card->frPayments->ugGrid;
    const TGridColumn *status = FindGridColumn(grid, "Status");
    ASSERT_NE(status, nullptr);
    // Images in different pixel formats compare as unequal in Qt even when they look the same, so
    // both sides are brought to one size and one format.
    const auto picture = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    QList<QImage> shown;
    for (int row = 0; row < 3; ++row) {
        TGridCellParams params;
        // Calls the grid's handler directly to get the picture for the cell, so the test does not
        // have to read it from the painted window.
        grid->OnGetCellParams(row, status, params);
        shown << picture(params.Image);
    }
    // The check mark of the reminder card's "Выполнено"; the three states tell apart.
    EXPECT_EQ(shown[0], picture(ImageListIcon(GetKernelImages().siChecked)));
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[0], shown[2]);
    EXPECT_NE(shown[1], shown[2]);
    Shot(card, "BorrowingCard-states.png");
}

TEST_F(CreditCardTest, WhileTheScheduleIsIncorrectPassPicturesBlinkOnRebuild)
{
    TfrmCreditCard *card = OpenCard(SaveCredit("К"));
    ASSERT_NE(card, nullptr);
    // The lambda reads the icon anew at each call, which is needed because the timer keeps
    // replacing it.
    const auto picture = [card] { return card->aRebuild->icon().pixmap(16, 16).toImage(); };
    const QImage execute = GetKernelImages().siExecute->GetIcon().pixmap(16, 16).toImage();
    card->codCardData->Edit();
    card->GetCredit()->SetAttrValue("AutoBuildPayments", true);
    card->GetCredit()->SetAttrValue("PaymentsState", qint32(cpsIncorrect));
    card->UpdateScheduleState(nullptr);
    ASSERT_TRUE(card->tmBuildPayments->isActive());
    // The blink picture: 16 by 16, every pixel transparent.
    const QImage blank = picture();
    // The size is asserted first, since the loop reads pixels up to 15 in both directions.
    ASSERT_EQ(blank.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
    // The timer alternates it with the picture of "Пересчитать".
    ASSERT_TRUE(WaitUntil([&] { return card->BlinkPhase(); }, 3000));
    EXPECT_EQ(picture().convertToFormat(QImage::Format_ARGB32), execute.convertToFormat(QImage::Format_ARGB32));
    ASSERT_TRUE(WaitUntil([&] { return !card->BlinkPhase(); }, 3000));
    EXPECT_EQ(picture(), blank);
    // Once the schedule is no longer incorrect, the timer must stop and the icon be cleared, or
    // the action would keep whichever picture the last tick left.
    card->GetCredit()->SetAttrValue("PaymentsState", qint32(cpsAuto));
    card->UpdateScheduleState(nullptr);
    EXPECT_FALSE(card->tmBuildPayments->isActive());
    EXPECT_TRUE(card->aRebuild->icon().isNull());
}

// A failure halfway through storing must leave no trace in the tables or in the balance, and the
// same open card must be able to store everything afterwards.
TEST_F(CreditCardTest, TheCardStoresTheCreditAndItsPaymentsInOneTransaction)
{
    TfrmCreditCard *card = OpenCard(0);
    ASSERT_NE(card, nullptr);
    TCredit *c = card->GetCredit();
    card->codCardData->Edit();
    // The money type is not set here: choosing an account supplies it.
    c->SetAttrValue("Account", A);
    c->SetAttrValue("Comm", Loan);
    c->SetAttrValue("Organization", Bank);
    c->SetAttrValue("CreditDate", TDateTime(46000));
    c->SetAttrValue("CreditSum", 1000.0);
    // Automatic building is off, so the payments added by hand stay as they are.
    c->SetAttrValue("AutoBuildPayments", false);
    AddPayment(*c, TDateTime(46010), 100, 10, cpsExecuted);
    // The database refuses the second payment, after the credit and the first payment went in.
    Exec("ALTER TABLE BorrowingPayment ADD CONSTRAINT BorrowingPaymentProbe CHECK (Principal IS NULL OR Principal <> 77)");
    TCreditPayment *bad = AddPayment(*c, TDateTime(46020), 77, 10);
    const double before = Balance(A);
    EXPECT_ANY_THROW(card->PerformOK());
    PumpEvents();
    // The credit and the first payment had been accepted before the refusal, so zero rows in both
    // tables mean that they were rolled back together.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 0);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(Balance(A), before);
    EXPECT_FALSE(manager.AllInstances().isEmpty()) << "the card stays open";

    // Mended, the same card stores both.
    bad->SetAttrValue("Principal", 100.0);
    card->PerformOK();
    PumpEvents();
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment").AsInteger(), 2);
    // The borrowing brings 1000, and the executed payment takes 100 + 10 = 110. The second payment
    // is not executed, so it leaves the balance alone.
    EXPECT_DOUBLE_EQ(Balance(A), before + 1000 - 110);
}

TEST_F(CreditCardTest, TheMoneyTypeBesideTheSumShowsTheCreditsMoneyType)
{
    TMoneyType m;
    m.LoadById(Rub);
    m.SetAttrValue("Sign", "р.");
    m.Save();
    // The program's lists are read when its data module is made.
    dm.reset();
    dm = std::make_unique<TDM>();
    TfrmCreditCard *card = OpenCard(SaveCredit("К"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->edMoneyType->text(), "р.");
    Shot(card, "BorrowingCard-money-type.png");
    card->ForceClose();
    PumpEvents();

    // A new credit takes the money type of the account chosen.
    card = OpenCard(0);
    ASSERT_NE(card, nullptr);
    card->codCardData->Edit();
    // The money type is left unset on purpose: it must follow from the account, both in the credit
    // and in the text beside the sum.
    card->GetCredit()->SetAttrValue("Account", B);
    PumpEvents();
    EXPECT_EQ(card->GetCredit()->MoneyType, Rub);
    EXPECT_EQ(card->edMoneyType->text(), "р.");
    Shot(card, "BorrowingCard-new-money-type.png");
}

} // namespace
