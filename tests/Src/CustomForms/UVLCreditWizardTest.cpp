// The credit wizard on a real database, offscreen: its steps, its checks and the card it ends in.
#include "CreditFormsTestEnv.h"
#include "OtherActiveWindow.h"
#include "UKBalloonHint.h"
#include "UKDefaultSettingsManager.h"
#include "UDBEditorLookup.h"
#include "UVLCreditCard.h"
#include "UVLCreditDefaultSettings.h"
#include "UVLCreditList.h"
#include "UVLCreditPaymentDlg.h"
#include "UDBEditorFixedStates.h"
#include "UVLCreditWizard.h"
#include "UVLDM.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Helpers shared by the wizard tests. OpenWizard shows page one, FillMain gives it what Next
// requires, and OpenCard finds the card in which a finished wizard ends. A page's index is one
// less than the step number in the window title.
class CreditWizardTest : public TCreditFormsTest
{
protected:
    TfrmCreditWizard *OpenWizard(const char *id = "BorrowingWizard")
    {
        TfrmCreditWizard *w = nullptr;
        manager.OpenForm(QLatin1String(id), QString(), nullptr, w);
        PumpEvents();
        // The tests compare QApplication::focusWidget(), which is null unless a window of the
        // program is active.
        if (w)
            w->activateWindow();
        return w;
    }
    // Main parameters filled as a user would leave them.
    void FillMain(TfrmCreditWizard *w)
    {
        // The account goes before the money type: setting it takes its own money type along, so
        // Rub has to be written after it to stand. The edit is left open, and a test that needs
        // the values posted calls Post itself.
        w->codCredit->Edit();
        w->Credit()->SetAttrValue("Account", A);
        w->Credit()->SetAttrValue("MoneyType", Rub);
        w->Credit()->SetAttrValue("CreditSum", 12000.0);
        w->Credit()->SetAttrValue("Organization", Bank);
        w->Credit()->SetAttrValue("Comm", Loan);
    }
    // Gives the first card in the manager's list, or null if there is none. A test that goes
    // through the wizard more than once must have the earlier card closed, or it gets that one
    // back.
    TfrmCreditCard *OpenCard() const
    {
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *c = qobject_cast<TfrmCreditCard *>(f))
                return c;
        return nullptr;
    }
    // A borrowing of a schedule of the user's own: the wizard ends on page two, in the card it opens.
    TfrmCreditCard *FinishCustomSchedule()
    {
        TfrmCreditWizard *w = OpenWizard();
        if (!w)
            return nullptr;
        FillMain(w);
        w->Next();
        // Kind 5 is the schedule of the user's own. It has no terms or interest to ask for, so the
        // second Next ends the wizard.
        w->rbKinds[5]->click();
        w->Next();
        PumpEvents();
        return OpenCard();
    }

};

TEST_F(CreditWizardTest, TheCreditListsWizardCommandOpensIt)
{
    TfrmCreditList *list = nullptr;
    manager.OpenForm(QStringLiteral("BorrowingList"), QString(), nullptr, list);
    ASSERT_NE(list, nullptr);
    PumpEvents();
    EXPECT_TRUE(list->aWizard->isEnabled());
    list->aWizard->trigger();
    PumpEvents();
    EXPECT_FALSE(manager.FindInstances("BorrowingWizard", QString()).isEmpty());
}

// Goes through the same empty account twice: first as an editor the user could fill, where Next
// stays and points at it, then as one he cannot change, where Next must not hold him up.
TEST_F(CreditWizardTest, AnEmptyRequiredEditorKeepsThePageWithTheBalloonAReadOnlyOneNot)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Мастер создания кредита - Шаг 1. Основные параметры"));
    EXPECT_EQ(w->Credit()->Name, QStringLiteral("Кредит-1"));
    Shot(w, "BorrowingWizard-1.png");
    w->Next();
    EXPECT_EQ(w->pcSteps->currentIndex(), 0);
    EXPECT_TRUE(w->bhStep->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->edAccount);
    Shot(w, "BorrowingWizard-1-balloon.png");
    FillMain(w);
    w->Credit()->SetAttrValue("Account", TVariant::Null());
    w->Credit()->SetAttrValue("MoneyType", Rub); // the account took its money type along
    w->codCredit->Post();
    for (const bool readOnly : {true, false}) {
        w->pcSteps->setCurrentIndex(0);
        // The page is set back by hand, so ShowStep has to bring the window in line with it. The
        // editor's state is set after that, so that nothing done for the step can undo it.
        w->ShowStep();
        // One flag makes two cases: true gives an enabled, read-only editor, false a disabled one
        // that is not read-only. In both the account is empty and Next must reach page index 1.
        w->edAccount->setEnabled(readOnly);
        w->edAccount->setReadOnly(readOnly);
        w->Next();
        EXPECT_EQ(w->pcSteps->currentIndex(), 1) << (readOnly ? "read-only " : "disabled ")
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Мастер создания кредита - Шаг 2. Тип платежей"));
    Shot(w, "BorrowingWizard-2.png");
}

// Under a window system a click on a window that is not active is handled before the activation it
// asks for arrives: "Далее" still goes on to the next step.
TEST_F(CreditWizardTest, NextPressedInAWindowNotYetActiveGoesOn)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    FillMain(w);
    w->codCredit->Post();
    TOtherActiveWindow other;
    ASSERT_TRUE(other.Activate());
    // Without this check the test could pass in a window that was active all along and prove
    // nothing about the order of events.
    ASSERT_FALSE(w->isActiveWindow());
    // The button itself is clicked instead of calling Next(), because the order of click, focus
    // and activation is what matters here.
    Click(w->btnNext);
    PumpEvents();
    EXPECT_EQ(w->pcSteps->currentIndex(), 1);
    EXPECT_FALSE(w->bhStep->isVisible());
}

TEST_F(CreditWizardTest, AOncePaymentShowsOnlyTheCloseDateAndAFixedPeriodicity)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    FillMain(w);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 1);
    // Kind 0 is chosen from the start, so the test goes on without a click on the page of kinds.
    EXPECT_TRUE(w->rbKinds[0]->isChecked());
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 2);
    EXPECT_TRUE(w->edPeriodicity->isReadOnly());
    EXPECT_FALSE(w->rbPaymentCount->isVisible());
    EXPECT_FALSE(w->edPaymentCount->isVisible());
    // With the count hidden, the close date is the one way left to give the term of a single
    // payment.
    EXPECT_TRUE(w->rbCloseDate->isChecked());
    Shot(w, "BorrowingWizard-3.png");
}

TEST_F(CreditWizardTest, NoInterestZeroesATypedRate)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    // The wizard is still on its first page: the interest buttons do their work whichever page is
    // shown, so there is no need to walk to the last one.
    w->rbInterestRate->click();
    w->codCredit->Edit();
    w->Credit()->SetAttrValue("InterestRate", 7.5);
    EXPECT_FALSE(w->edInterestRate->isReadOnly());
    w->rbNoInterest->click();
    // Read from the credit and not from the editor: the 7.5 typed before must be gone from the
    // data too, or it would be saved with a credit without interest.
    EXPECT_DOUBLE_EQ(w->Credit()->InterestRate, 0);
    EXPECT_TRUE(w->edInterestRate->isReadOnly());
}

TEST_F(CreditWizardTest, ACustomScheduleEndsOnPageTwoWithNoPayments)
{
    // Only the schedule is checked. The card opens without payments and with automatic building
    // off, so the user enters them himself.
    TfrmCreditCard *card = FinishCustomSchedule();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->GetCredit()->AutoBuildPayments);
    EXPECT_EQ(card->GetCredit()->Payments()->LoadedCount(), 0);
}

TEST_F(CreditWizardTest, TwelveAnnuityPaymentsReachTheCardAndNothingIsStoredBeforeItsOK)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    FillMain(w);
    w->Next();
    w->rbKinds[1]->click();
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 2);
    w->rbPaymentCount->click();
    w->codCredit->Edit();
    w->Credit()->SetAttrValue("PaymentCount", 12);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 3);
    Shot(w, "BorrowingWizard-4.png");
    w->rbInterestRate->click();
    w->codCredit->Edit();
    w->Credit()->SetAttrValue("InterestRate", 12.0);
    // Counted by period, 12 % a year is an even 1 % for each month, whatever its number of days;
    // the sum expected below rests on that.
    w->Credit()->SetAttrValue("InterestBase", qint32(cibPeriod));
    w->Next();
    PumpEvents();
    TfrmCreditCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    TCredit *c = card->GetCredit();
    // An ASSERT, because Payment(0) is read next. The tolerance there lets the payment differ by
    // one kopeck of rounding.
    ASSERT_EQ(c->Payments()->LoadedCount(), 12);
    // 12 000 at 1 % a month over 12 months: 1 066.19 a month (12 000 · 0.01 / (1 − 1.01^−12)).
    EXPECT_NEAR(c->Payments()->Payment(0)->TotalPaid().ToDouble(), 1066.19, 0.011);
    // The credit and its twelve payments exist in memory alone at this point. The same count is 1
    // after PerformOK, with 12 rows of payments.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 0);
    Shot(card, "BorrowingCard-from-wizard.png");
    card->PerformOK();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BorrowingPayment").AsInteger(), 12);
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
}

TEST_F(CreditWizardTest, CancelAsksAndNoStays)
{
    TfrmCreditWizard *w = OpenWizard("LendingWizard");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Credit()->Name, QStringLiteral("Займ-1"));
    // QPointer turns null when the window is deleted, so it can be asked about a wizard that may
    // no longer exist, where w would dangle.
    QPointer<TfrmCreditWizard> guard(w);
    {
        TDialogAnswerer answers;
        // Queued before CancelWizard, because the question is modal and the call does not return
        // until a button is pressed.
        answers.ThenClick(QMessageBox::No);
        w->CancelWizard();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(answers.SeenTexts().value(0), QStringLiteral("Прервать создание займа?"));
    }
    EXPECT_TRUE(guard);
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        w->CancelWizard();
    }
    // The window may be deleted only when later events run, so the test waits for it and does not
    // look at once.
    EXPECT_TRUE(WaitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(OpenCard(), nullptr);
}

// The wizard stores nothing: its card is a new one, "Добавить" until its OK, and the
// answers given in the wizard are the user's, so closing the card asks to keep them.
TEST_F(CreditWizardTest, TheCardOfTheWizardAddsTheCreditAndAsksBeforeDroppingIt)
{
    // "Нет" has to come first: it expects an empty table, and "Да" leaves a stored credit behind.
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "Да" : "Нет");
        // The window a box was answered in has the keyboard back, as a desktop gives it back.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }, 1000));
        QPointer<TfrmCreditCard> card = FinishCustomSchedule();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Mode(), TfrmCard::cmNew);
        EXPECT_EQ(card->btnOK->text(), "Добавить");
        Shot(card, "BorrowingCard-from-wizard-new.png");
        TDialogAnswerer answers;
        answers.ThenClick(keep ? QMessageBox::Yes : QMessageBox::No);
        Click(card->btnCancel);
        // The card must be gone in both rounds, whether its changes were kept or dropped. That
        // also leaves the next round with no old card for OpenCard to find.
        EXPECT_TRUE(WaitUntil([&] { return card.isNull(); }));
        EXPECT_EQ(answers.SeenTexts(), QStringList{"Сохранить изменения?"});
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), keep ? 1 : 0);
    }
}

} // namespace

namespace {

// Takes the two looks from a real card and compares the wizard's editors with them, so the test
// holds no colours of its own and follows a change of palette.
TEST_F(CreditWizardTest, ReadOnlyEditorsLookLikeTheCardsReadOnlyOnes)
{
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, QStringLiteral("BorrowingCard"), 0, nullptr, &card);
    PumpEvents();
    auto *creditCard = qobject_cast<TfrmCreditCard *>(card);
    ASSERT_NE(creditCard, nullptr);
    const QColor readOnlyLook = creditCard->edBalance->palette().color(QPalette::Base);
    const QColor editableLook = creditCard->edCreditSum->palette().color(QPalette::Base);
    // If both looks were the same colour, the comparisons below would hold for an editor in either
    // state.
    ASSERT_NE(readOnlyLook, editableLook);
    creditCard->ForceClose();
    PumpEvents();

    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    const auto base = [](QWidget *editor) { return editor->palette().color(QPalette::Base); };
    w->rbNoInterest->click();
    EXPECT_TRUE(w->edInterestRate->isReadOnly());
    EXPECT_EQ(base(w->edInterestRate), readOnlyLook);
    EXPECT_EQ(base(w->edInterestBase), readOnlyLook);
    w->rbInterestRate->click();
    EXPECT_FALSE(w->edInterestRate->isReadOnly());
    EXPECT_EQ(base(w->edInterestRate), editableLook);
    // The rate and the payment sum exclude each other: with the rate chosen, the sum is worked out
    // and its editor stays closed.
    EXPECT_EQ(base(w->edPaymentBaseSum), readOnlyLook);

    FillMain(w);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 1);
    // Nothing was clicked on the page of kinds, so this is the single payment, whose periodicity
    // is fixed.
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 2);
    EXPECT_TRUE(w->edPeriodicity->isReadOnly());
    EXPECT_EQ(base(w->edPeriodicity), readOnlyLook);
    Shot(w, "BorrowingWizard-3-read-only.png");
}

} // namespace

namespace {

// One way through the wizard: the kind, the terms, the interest, and what the saved credit holds.
struct TUVLCreditWizardCase
{
    const char *Wizard;
    // Index into rbKinds: 0 a single payment, 1 annuity, 2 differential, 3 interest added to the
    // debt, 4 interest only with the principal at the end, 5 a schedule of the user's own.
    int Kind;
    int Count;           // 0: the close date below instead
    TDateTime CloseDate; // typed when Count is 0
    int RateMode;        // 0 "Без процентов", 1 "Процентная ставка", 2 "Сумма платежа"
    double Typed;        // the rate or the payment
    // Typed only when RateMode is not 0, yet compared with the saved credit in every case. A row
    // without interest must therefore hold what the wizard leaves there by itself, cibDay.
    TCreditInterestBase Base;
    // The saved credit.
    qint32 InterestType;
    qint32 Periodicity;
    // 0 for a custom schedule; the test then skips the checks of the close date and of single
    // payments.
    int Payments;
    // What the saved credit must hold, not always what was typed: with RateMode 2 the payment of
    // 11 000 is typed and the rate, 17.97, is found from it.
    double Rate;
    double BaseSum;
    // The first payment: principal, interest, increase; and the last payment's date.
    double Principal, Interest, Increase;
    // Compared both with the latest payment and with the credit's own close date.
    TDateTime LastDate;
};

// Adds a run through all the pages from one table row, and the means to look at what it left: the
// open card, the payment dialogs and the name of the table the credit was saved in.
class CreditWizardToSavedCredit : public CreditWizardTest
{
protected:
    // Through every page as a user goes: values typed, radio buttons clicked, "Далее".
    TfrmCreditCard *RunWizard(const TUVLCreditWizardCase &c, const QString &shot = QString())
    {
        TfrmCreditWizard *w = OpenWizard(c.Wizard);
        if (!w)
            return nullptr;
        FillMain(w);
        // The tests of saved rows find the credit by this name. The sum replaces the 12 000 of
        // FillMain, and the fixed date makes the dates of the payments predictable.
        w->Credit()->SetAttrValue("Name", "Ипотека");
        w->Credit()->SetAttrValue("CreditSum", 120000.0);
        w->Credit()->SetAttrValue("CreditDate", Day(2026, 11, 15));
        w->Next();
        EXPECT_EQ(w->pcSteps->currentIndex(), 1);
        w->rbKinds[c.Kind]->click();
        w->Next();
        if (c.Kind == 5)
            return OpenCardAfterWizard();
        EXPECT_EQ(w->pcSteps->currentIndex(), 2);
        w->codCredit->Edit();
        // The count decides how the term is given. From 15.11.2026 a count of 12 makes the last
        // payment 15.11.2027, and that is what the close date should then show.
        if (c.Count) {
            w->rbPaymentCount->click();
            w->Credit()->SetAttrValue("PaymentCount", c.Count);
        } else {
            w->Credit()->SetAttrValue("CloseDate", c.CloseDate);
        }
        w->codCredit->Post();
        PumpEvents();
        // Read after Post and the events, when the close date has followed the count, and before
        // Next leaves the page.
        StepThree = w->edCloseDate->text();
        if (!shot.isEmpty())
            Shot(w, shot + "-step3.png");
        w->Next();
        EXPECT_EQ(w->pcSteps->currentIndex(), 3);
        QRadioButton *mode[] = {w->rbNoInterest, w->rbInterestRate, w->rbPaymentSum};
        // The mode is chosen before the value is typed, because the choice acts on the data: "Без
        // процентов" zeroes the rate.
        mode[c.RateMode]->click();
        w->codCredit->Edit();
        if (c.RateMode == 1)
            w->Credit()->SetAttrValue("InterestRate", c.Typed);
        else if (c.RateMode == 2)
            w->Credit()->SetAttrValue("PaymentBaseSum", c.Typed);
        if (c.RateMode)
            w->Credit()->SetAttrValue("InterestBase", qint32(c.Base));
        w->codCredit->Post();
        w->Next();
        return OpenCardAfterWizard();
    }
    TfrmCreditCard *OpenCardAfterWizard()
    {
        PumpEvents();
        return OpenCard();
    }
    QString Table(const TUVLCreditWizardCase &c) const
    {
        return QLatin1String(c.Wizard) == QLatin1String("LendingWizard") ? "Lending" : "Borrowing";
    }

    // The dialogs for a payment and for an increase are both found through their common base. The
    // first match is returned, so one dialog must be closed before the next is looked for.
    TfrmCreditPaymentBaseDlg *PaymentDialog() const
    {
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *d = qobject_cast<TfrmCreditPaymentBaseDlg *>(f))
                return d;
        return nullptr;
    }

    // The close date as step three displayed it, kept because the wizard's pages are left behind
    // by the time the schedule can be compared with it.
    QString StepThree;
};

// Each row runs through the wizard and is saved with the card's OK. The checks then read the
// database and not the objects in memory, so a field lost on the way to its column shows up.
TEST_F(CreditWizardToSavedCredit, EveryFieldAndPaymentKindReachesTheSavedCredit)
{
    // 120 000 from 15.11.2026. Annuity at 1 % a month over 12 months: 120 000 · 0.01 / (1 − 1.01^−12) = 10 661.85.
    // Differential over 4: 30 000 a month; interest 1 % of 120 000, 90 000, ... = 1 200 first.
    // Capitalised over 3: the first period adds 1 % of 120 000 = 1 200 to the debt.
    // Percents only over 3: 1 200 of interest a month, the principal at the end.
    // A payment of 11 000 over 12: the rate r with 120 000 · r / (1 − (1 + r)^−12) = 11 000, r = 1.4977 % a month,
    //   17.97 % a year; interest 1 797.18 first, principal 11 000 − 1 797.18 = 9 202.82.
    // Lending at 6 % by days over 6: 120 000 · 0.005 / (1 − 1.005^−6) = 20 351.45 a month; the first month
    //   16.11–15.12.2026 is 30 days: 120 000 · 6 % · 30 / 365 = 591.78 of interest, principal 19 759.67.
    // A custom schedule keeps what page 1 gave: one payment, no interest, 120 000 / 1 as the base payment.
    const TUVLCreditWizardCase cases[] = {
        {"BorrowingWizard", 1, 12, {}, 1, 12, cibPeriod, itAnnuity, ptMonthly, 12, 12, 10661.85, 9461.85, 1200, 0,
         Day(2027, 11, 15)},
        {"BorrowingWizard", 2, 4, {}, 1, 12, cibPeriod, itDifferential, ptMonthly, 4, 12, 30000, 30000, 1200, 0,
         Day(2027, 3, 15)},
        {"BorrowingWizard", 0, 0, Day(2027, 5, 15), 0, 0, cibDay, itAnnuity, ptOnce, 1, 0, 120000, 120000, 0, 0,
         Day(2027, 5, 15)},
        {"BorrowingWizard", 3, 3, {}, 1, 12, cibPeriod, itDebtIncrease, ptMonthly, 3, 12, 0, 0, 0, 1200,
         Day(2027, 2, 15)},
        {"BorrowingWizard", 4, 3, {}, 1, 12, cibPeriod, itPercentsOnly, ptMonthly, 3, 12, 0, 0, 1200, 0,
         Day(2027, 2, 15)},
        {"BorrowingWizard", 1, 12, {}, 2, 11000, cibPeriod, itAnnuity, ptMonthly, 12, 17.97, 11000, 9202.82, 1797.18,
         0, Day(2027, 11, 15)},
        {"LendingWizard", 1, 6, {}, 1, 6, cibDay, itAnnuity, ptMonthly, 6, 6, 20351.45, 19759.67, 591.78, 0,
         Day(2027, 5, 15)},
        {"BorrowingWizard", 5, 0, {}, 0, 0, cibDay, itAnnuity, ptMonthly, 0, 0, 120000, 0, 0, 0, {}},
    };
    int number = 0;
    for (const TUVLCreditWizardCase &c : cases) {
        SCOPED_TRACE(QString("%1, kind %2").arg(QLatin1String(c.Wizard)).arg(c.Kind).toStdString());
        const QString shot = QString("CreditWizard-case%1").arg(++number);
        TfrmCreditCard *card = RunWizard(c, shot);
        ASSERT_NE(card, nullptr);
        const QString table = Table(c);
        const QString name = QString("Ипотека");
        card->PerformOK();
        PumpEvents();
        ASSERT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // credit's name is bound.
        const auto field = [&](const char *column) {
            return Cell(QString("SELECT %1 FROM %2 WHERE Name = ?").arg(QLatin1String(column), table), {name});
        };
        EXPECT_EQ(DateToStr(field("CreditDate").AsDateTime()), DateToStr(Day(2026, 11, 15)));
        EXPECT_DOUBLE_EQ(field("CreditSum").AsDouble(), 120000);
        EXPECT_EQ(field("Account").AsInt64(), A);
        EXPECT_EQ(field("MoneyType").AsInt64(), Rub);
        EXPECT_EQ(field("Organization").AsInt64(), Bank);
        EXPECT_EQ(field("Comm").AsInt64(), Loan);
        EXPECT_EQ(field("UserVL").AsInt64(), User);
        EXPECT_EQ(field("AutoBuildPayments").AsInteger(), c.Kind != 5);
        EXPECT_EQ(field("InterestType").AsInteger(), c.InterestType);
        EXPECT_EQ(field("Periodicity").AsInteger(), c.Periodicity);
        EXPECT_EQ(field("InterestBase").AsInteger(), c.Base);
        // The tolerance is wider than for the sums, because the expected 17.97 is a rate rounded
        // to two decimals.
        EXPECT_NEAR(field("InterestRate").AsDouble(), c.Rate, 0.005);
        EXPECT_NEAR(field("PaymentBaseSum").AsDouble(), c.BaseSum, 0.001);
        const TId credit = field("Id").AsInt64();
        const QString payments = table + "Payment";
        EXPECT_EQ(Cell(QString("SELECT COUNT(*) FROM %1 WHERE Credit = ?").arg(payments), {credit}).AsInteger(),
                  c.Payments);
        if (c.Payments) {
            EXPECT_EQ(field("PaymentCount").AsInteger(), c.Payments);
            EXPECT_EQ(DateToStr(field("CloseDate").AsDateTime()), DateToStr(c.LastDate));
            // Reads one column of the payment with the lowest Indx. COALESCE makes an amount that
            // was not stored count as 0, as the rows expect of a kind without interest or
            // increase.
            const auto first = [&](const char *column) {
                return Cell(QString("SELECT COALESCE(%1, 0) FROM %2 WHERE Credit = ? ORDER BY Indx ROWS 1")
                                .arg(QLatin1String(column), payments),
                            {credit})
                    .AsDouble();
            };
            EXPECT_NEAR(first("Principal"), c.Principal, 0.001);
            EXPECT_NEAR(first("Interest"), c.Interest, 0.001);
            EXPECT_NEAR(first("Increase"), c.Increase, 0.001);
            EXPECT_EQ(DateToStr(Cell(QString("SELECT MAX(PaymentDate) FROM %1 WHERE Credit = ?").arg(payments),
                                     {credit})
                                    .AsDateTime()),
                      DateToStr(c.LastDate));
            // What step 3 showed is what the schedule ends on.
            if (c.Count) {
                EXPECT_EQ(StepThree.trimmed(), DateToStr(c.LastDate));
            }
        }
        Shot(card, shot + "-card.png");
        // Each case uses the same credit name, so rows left here would be found by the next one.
        // The card is closed before its rows go, and the payments are deleted before the credit
        // they refer to.
        CloseAllForms();
        Exec(QString("DELETE FROM %1").arg(payments));
        Exec(QString("DELETE FROM %1").arg(table));
    }
}

// Whatever the kind of payments and however the term is given, the wizard ends with the schedule as its
// builder makes it: the card opens with "Пересчитать" still; a figure changed then makes it blink.
TEST_F(CreditWizardToSavedCredit, TheWizardsScheduleIsRightInTheCardUntilAFigureChanges)
{
    struct TTerm
    {
        const char *Name;
        int Count;
        TDateTime CloseDate;
    };
    // From 15.11.2026: six monthly payments, or a close date five and a half months on.
    const TTerm terms[] = {{"by the count of payments", 6, {}}, {"by a close date", 0, Day(2027, 5, 1)}};
    // Kind 5 is left out because it has no builder and so no schedule that could become out of
    // date.
    for (const int kind : {0, 1, 2, 3, 4})
        for (const TTerm &term : terms)
        {
            // A single payment has no count of payments to give.
            if (kind == 0 && term.Count)
                continue;
            SCOPED_TRACE(QString("kind %1, %2").arg(kind).arg(QLatin1String(term.Name)).toStdString());
            // The braces zero the whole row. Only what RunWizard reads is filled in, as the
            // expected results are not used in this test.
            TUVLCreditWizardCase c{};
            c.Wizard = "BorrowingWizard";
            c.Kind = kind;
            c.Count = term.Count;
            c.CloseDate = term.CloseDate;
            c.RateMode = 1;
            c.Typed = 12;
            c.Base = cibDay;
            TfrmCreditCard *card = RunWizard(c);
            ASSERT_NE(card, nullptr);
            TCredit *credit = card->GetCredit();
            ASSERT_GT(credit->Payments()->LoadedCount(), 0);
            EXPECT_EQ(credit->PaymentsState, cpsAuto);
            // The timer is what makes the button blink. It must be still here, although the wizard
            // has just set the very figures whose change starts it.
            EXPECT_FALSE(card->tmBuildPayments->isActive()) << "\"Пересчитать\" blinks";
            card->codCardData->Edit();
            // Any rate other than the 12 typed in the wizard would do: the payments built for 12 %
            // no longer match the credit, and the state changes from cpsAuto to cpsIncorrect.
            credit->SetAttrValue("InterestRate", 9.5);
            PumpEvents();
            EXPECT_EQ(credit->PaymentsState, cpsIncorrect);
            EXPECT_TRUE(card->tmBuildPayments->isActive()) << "a new rate leaves \"Пересчитать\" still";
            // The card is dropped without its OK, so no row of this loop is stored, and the next
            // round's OpenCard cannot find an old card.
            CloseAllForms();
        }
}

// Follows a saved credit through a payment, an increase of the debt and a rebuild. The rate the
// user typed must come out unchanged, in the card and again in the database.
TEST_F(CreditWizardToSavedCredit, ARecalculationAfterAPaymentAndAnIncreaseKeepsTheRate)
{
    const TUVLCreditWizardCase c{"BorrowingWizard", 1, 12, {}, 1, 12, cibPeriod, itAnnuity, ptMonthly, 12, 12,
                                 10661.85, 9461.85, 1200, 0, Day(2027, 11, 15)};
    TfrmCreditCard *card = RunWizard(c);
    ASSERT_NE(card, nullptr);
    card->PerformOK();
    PumpEvents();
    ASSERT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    TfrmCard *reopened = nullptr;
    // No name is needed to pick the row, as this test saves a single credit.
    const TId id = Cell("SELECT Id FROM Borrowing").AsInt64();
    TfrmCard::OpenCard(manager, "BorrowingCard", id, nullptr, &reopened);
    card = qobject_cast<TfrmCreditCard *>(reopened);
    // Catches both failures at once, since qobject_cast gives null for a null card as well as for
    // one of another type.
    ASSERT_NE(card, nullptr);
    PumpEvents();
    EXPECT_DOUBLE_EQ(card->GetCredit()->InterestRate, 12);

    // The first payment paid as planned (10 661.85 on 15.12.2026), then the debt grows by 20 000 on 20.12.2026.
    card->aPay->trigger();
    PumpEvents();
    TfrmCreditPaymentBaseDlg *pay = PaymentDialog();
    ASSERT_NE(pay, nullptr);
    // No default items were set in this test, so they are given by hand here and again for the
    // increase.
    pay->Payment()->SetAttrValue("PrincipalComm", Loan);
    pay->Payment()->SetAttrValue("InterestComm", Percent);
    pay->PerformOK();
    PumpEvents();
    card->btnIncrease->click();
    PumpEvents();
    TfrmCreditPaymentBaseDlg *increase = PaymentDialog();
    ASSERT_NE(increase, nullptr);
    increase->Payment()->SetAttrValue("PaymentDate", Day(2026, 12, 20));
    increase->Payment()->SetAttrValue("Increase", 20000.0);
    increase->Payment()->SetAttrValue("IncreaseComm", Loan);
    increase->PerformOK();
    PumpEvents();
    card->aRebuild->trigger();
    PumpEvents();
    ASSERT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    TCredit *credit = card->GetCredit();
    EXPECT_DOUBLE_EQ(credit->InterestRate, 12);
    // After the first payment 120 000 − 9 461.85 = 110 538.15 is owed, 130 538.15 with the increase; the
    // next month's interest at 1 % is 1 305.38.
    TCreditPayments *list = credit->Payments();
    ASSERT_GE(list->LoadedCount(), 4);
    // Index 0 is the payment made on 15.12.2026 and index 1 the increase of 20.12.2026, so index 2
    // is the first payment that was calculated anew.
    const TCreditPayment *next = list->Payment(2);
    EXPECT_EQ(DateToStr(next->PaymentDate()), DateToStr(Day(2027, 1, 15)));
    EXPECT_NEAR(next->Interest().ToDouble(), 1305.38, 0.001);
    Shot(card, "BorrowingCard-recalculated.png");
    card->PerformOK();
    PumpEvents();
    EXPECT_NEAR(Cell("SELECT InterestRate FROM Borrowing").AsDouble(), 12, 1e-9);
}

} // namespace

namespace {

// Default items are set at three moments: two before the schedule is built, none for increases at
// first, and one at the end. This shows what the builder takes, what a dialog does without an
// item, and that a later dialog picks up the change.
TEST_F(CreditWizardToSavedCredit, ThePaymentDialogsTakeTheNodesItemsAndNameAMissingOne)
{
    // Set before the wizard runs, because the payments get their items when the schedule is built.
    auto *node = GetDefaultSettingsManager()->GetNode<TBorrowingDefaultSettings>();
    node->SetAttrValue("PrincipalComm", Loan);
    node->SetAttrValue("InterestComm", Percent);
    const TUVLCreditWizardCase c{"BorrowingWizard", 1, 12, {}, 1, 12, cibPeriod, itAnnuity, ptMonthly, 12, 12,
                                 10661.85, 9461.85, 1200, 0, Day(2027, 11, 15)};
    TfrmCreditCard *card = RunWizard(c);
    ASSERT_NE(card, nullptr);
    // The schedule the wizard built carries the node's items, as one the card rebuilds does.
    TCreditPayments *list = card->GetCredit()->Payments();
    ASSERT_EQ(list->LoadedCount(), 12);
    for (int i = 0; i < list->LoadedCount(); ++i) {
        EXPECT_EQ(list->Payment(i)->PrincipalComm, Loan) << i;
        EXPECT_EQ(list->Payment(i)->InterestComm, Percent) << i;
    }
    // The first payment edited and marked paid: nothing more to type.
    card->ccdPayments->Locate("Indx", 1);
    // Indx counts from 1 and Payment() from 0, so the row located for editing is the payment read
    // below as Payment(0).
    card->aEdit->trigger();
    PumpEvents();
    TfrmCreditPaymentBaseDlg *d = PaymentDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<TDBEditorLookup *>("edPrincipalComm")->text(), "Тело займа");
    // The status is the one thing entered. OK must accept the dialog with the items the payment
    // already carries.
    d->codPayment->Edit();
    d->Payment()->SetAttrValue("Status", qint32(cpsExecuted));
    d->btnOK->click();
    PumpEvents();
    EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
    EXPECT_EQ(PaymentDialog(), nullptr);
    EXPECT_EQ(list->Payment(0)->Status(), cpsExecuted);

    // The node names no item for increases: the dialog points at the field it wants.
    card->btnIncrease->click();
    PumpEvents();
    d = PaymentDialog();
    ASSERT_NE(d, nullptr);
    auto *item = d->findChild<TDBEditorLookup *>("edIncreaseComm");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().isEmpty());
    d->codPayment->Edit();
    d->Payment()->SetAttrValue("Increase", 500.0);
    d->btnOK->click();
    PumpEvents();
    // The refused OK ends in an abort, which the catcher records like any other exception. A
    // second message here would mean the user got an error box besides the balloon.
    EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"}) << "the silent abort only";
    // The same dialog must still be open with the 500 typed in it, so that the user can add the
    // item and press OK again.
    EXPECT_EQ(PaymentDialog(), d);
    EXPECT_TRUE(d->bhError->isVisible());
    EXPECT_EQ(d->bhError->lblText->text(), "Требуется указать значение поля");
    EXPECT_EQ(QApplication::focusWidget(), item);
    Shot(d, "CreditIncreaseDlg-missing-item.png");
    // Closed by force, as its required field is still empty. Left open, it would be the one
    // PaymentDialog finds after the next click.
    d->ForceClose();
    PumpEvents();

    // Given one, the next increase takes it.
    node->SetAttrValue("Comm", Loan);
    // Comm serves the increases, as PrincipalComm and InterestComm serve the payments. The dialog
    // opened now shows it, with the card still the same one.
    card->btnIncrease->click();
    PumpEvents();
    d = PaymentDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<TDBEditorLookup *>("edIncreaseComm")->text(), "Тело займа");
}

} // namespace
