// The credit wizard on a real database, offscreen: its steps, its checks and the card it ends in.
#include "CreditFormsTestEnv.h"
#include "UKBalloonHint.h"
#include "UKDefaultSettingsManager.h"
#include "UVLCreditCard.h"
#include "UVLCreditList.h"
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

class CreditWizardTest : public TCreditFormsTest
{
protected:
    TfrmCreditWizard *OpenWizard(const char *id = "BorrowingWizard")
    {
        TfrmCreditWizard *w = nullptr;
        manager.OpenForm(QLatin1String(id), QString(), nullptr, w);
        PumpEvents();
        if (w)
            w->activateWindow();
        return w;
    }
    // Main parameters filled as a user would leave them.
    void FillMain(TfrmCreditWizard *w)
    {
        w->codCredit->Edit();
        w->Credit()->SetAttrValue("Account", A);
        w->Credit()->SetAttrValue("MoneyType", Rub);
        w->Credit()->SetAttrValue("CreditSum", 12000.0);
        w->Credit()->SetAttrValue("Organization", Bank);
        w->Credit()->SetAttrValue("Comm", Loan);
    }
    TfrmCreditCard *OpenCard() const
    {
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *c = qobject_cast<TfrmCreditCard *>(f))
                return c;
        return nullptr;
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
        w->ShowStep();
        w->edAccount->setEnabled(readOnly);
        w->edAccount->setReadOnly(readOnly);
        w->Next();
        EXPECT_EQ(w->pcSteps->currentIndex(), 1) << (readOnly ? "read-only " : "disabled ")
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Мастер создания кредита - Шаг 2. Тип платежей"));
    Shot(w, "BorrowingWizard-2.png");
}

TEST_F(CreditWizardTest, AOncePaymentShowsOnlyTheCloseDateAndAFixedPeriodicity)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    FillMain(w);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 1);
    EXPECT_TRUE(w->rbKinds[0]->isChecked());
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 2);
    EXPECT_TRUE(w->edPeriodicity->isReadOnly());
    EXPECT_FALSE(w->rbPaymentCount->isVisible());
    EXPECT_FALSE(w->edPaymentCount->isVisible());
    EXPECT_TRUE(w->rbCloseDate->isChecked());
    Shot(w, "BorrowingWizard-3.png");
}

TEST_F(CreditWizardTest, NoInterestZeroesATypedRate)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    w->rbInterestRate->click();
    w->codCredit->Edit();
    w->Credit()->SetAttrValue("InterestRate", 7.5);
    EXPECT_FALSE(w->edInterestRate->isReadOnly());
    w->rbNoInterest->click();
    EXPECT_DOUBLE_EQ(w->Credit()->InterestRate, 0);
    EXPECT_TRUE(w->edInterestRate->isReadOnly());
}

TEST_F(CreditWizardTest, ACustomScheduleEndsOnPageTwoWithNoPayments)
{
    TfrmCreditWizard *w = OpenWizard();
    ASSERT_NE(w, nullptr);
    FillMain(w);
    w->Next();
    w->rbKinds[5]->click();
    w->Next();
    PumpEvents();
    TfrmCreditCard *card = OpenCard();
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
    w->Credit()->SetAttrValue("InterestBase", qint32(cibPeriod));
    w->Next();
    PumpEvents();
    TfrmCreditCard *card = OpenCard();
    ASSERT_NE(card, nullptr);
    TCredit *c = card->GetCredit();
    ASSERT_EQ(c->Payments()->LoadedCount(), 12);
    // 12 000 at 1 % a month over 12 months: 1 066.19 a month (12 000 · 0.01 / (1 − 1.01^−12)).
    EXPECT_NEAR(c->Payments()->Payment(0)->TotalPaid().ToDouble(), 1066.19, 0.011);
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
    QPointer<TfrmCreditWizard> guard(w);
    {
        TDialogAnswerer answers;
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
    EXPECT_TRUE(WaitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(OpenCard(), nullptr);
}

} // namespace

namespace {

TEST_F(CreditWizardTest, ReadOnlyEditorsLookLikeTheCardsReadOnlyOnes)
{
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, QStringLiteral("BorrowingCard"), 0, nullptr, &card);
    PumpEvents();
    auto *creditCard = qobject_cast<TfrmCreditCard *>(card);
    ASSERT_NE(creditCard, nullptr);
    const QColor readOnlyLook = creditCard->edBalance->palette().color(QPalette::Base);
    const QColor editableLook = creditCard->edCreditSum->palette().color(QPalette::Base);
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
    EXPECT_EQ(base(w->edPaymentBaseSum), readOnlyLook);

    FillMain(w);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 1);
    w->Next();
    ASSERT_EQ(w->pcSteps->currentIndex(), 2);
    EXPECT_TRUE(w->edPeriodicity->isReadOnly());
    EXPECT_EQ(base(w->edPeriodicity), readOnlyLook);
    Shot(w, "BorrowingWizard-3-read-only.png");
}

} // namespace
