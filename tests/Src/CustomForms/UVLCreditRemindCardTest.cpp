// Credit payments in the calendar: their reminder cards, the start-up pop-up
// and the calendar window, on a real database, offscreen, with the clock pinned.
#include "../Classes/CreditTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "CalendarWindowTestEnv.h"
#include "UKSysClock.h"
#include "UKSysUtils.h"
#include "UVLCalendarForm.h"
#include "UVLCalendarRemindNotifier.h"
#include "UVLCreditCalendarObject.h"
#include "UVLCreditCard.h"
#include "UVLCreditPaymentDlg.h"
#include "UVLCreditRemindCard.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Follows credit payments from the database into the calendar and its reminder cards, with the
// clock held at a moment of June 2024. Tests store credits with payments, read that month's
// calendar as objects, and open the card of an object through the card manager registry. One
// credit can have several payments, so cards are told apart by payment and not by credit. From a
// card a test goes on to the credit card or the payment dialog, or changes the payment's flag or
// status, and then checks the database. The calendars read must outlive the objects taken from
// them, so the fixture keeps them.
class CreditRemindCard : public TCalendarWindowTest<TCreditDbTest>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function but does not stop this one, so
        // it has to be checked before going on.
        if (HasFatalFailure())
            return;
        // A program run earlier in this test program freed the modules the captions come from.
        GetRegistryDataModules().CreateAll();
        // The sign ends up in the captions of payments, as in "(1 040,00 руб.)". It must be stored
        // before the data module is made again below, because the lookups are read at that time.
        Exec("UPDATE MoneyType SET Sign = 'руб.' WHERE Id = ?", {Rub});
        // Its lookups read the money types when it was made.
        dm.reset();
        dm = std::make_unique<TDM>();
        RegisterProgramForms({"BorrowingRemindCard", "LendingRemindCard", "BorrowingCard", "LendingCard",
                              "CreditPaymentDlg", "CreditIncreaseDlg"});
        RegisterCalendarForm(manager);
        Cards = std::make_shared<TCreditRemindManager>(manager);
        // Cards works on the test's own form manager, so cards opened through the registry can be
        // found and closed here.
        StandIn = std::make_unique<TCardManagerStandIn>(TCreditCalendarObject::StaticClass(), Cards);
        // A day is 1.0, so 10.5 / 24 makes it 10:30 in the morning of 10 June.
        Clock = Day(2024, 6, 10) + 10.5 / 24;
        // The function reads Clock at each call, so a test could move the time by assigning the
        // field. It holds this, so it must be removed before the fixture is gone.
        SetSystemClock([this] { return Clock; });
    }
    // Windows close first, while the manager behind their cards still exists. The clock is then
    // given back, since its function refers to this fixture.
    void TearDown() override
    {
        CloseAllForms();
        StandIn.reset();
        Cards.reset();
        SetSystemClock(nullptr);
        TCalendarWindowTest::TearDown();
    }

    // The callback adds the payments before Save, so credit and payments are stored together. The
    // class argument chooses between a borrowing and a lending.
    template <class C = TBorrowing>
    TId SaveCredit(const QString &name, const std::function<void(TCredit &)> &payments)
    {
        auto c = NewCredit<C>(name, A, 100000, Day(2024, 1, 15));
        payments(*c);
        c->Save();
        return c->Id();
    }
    // The payments of June as the calendar has them (the last calendar read lives with the test).
    QList<TCalendarObject *> JuneObjects(const char *kind)
    {
        Calendars.push_back(std::make_unique<TCalendar>(
            TIdArray(), QList<ICalendarObjectClassPtr>{GetCalendarClassesRegistry().FindByName(QString::fromLatin1(kind))},
            0, 0, TVariant::Null(), TVariant::Null(), Day(2024, 6, 1), Day(2024, 6, 30)));
        return Calendars.back()->GetAllObjects();
    }
    // The open card of the object's payment.
    TfrmCreditRemindCard *Show(TCalendarObject *object)
    {
        GetCalendarObjectCardManagerRegistry().ShowCard(object);
        PumpEvents();
        for (TfrmCreditRemindCard *card : OpenCards())
            if (card->GetPayment()->Id() == static_cast<TCreditCalendarObject *>(object)->PaymentId)
                return card;
        return nullptr;
    }
    // A window that is being closed can still be listed by the manager until it is destroyed, so
    // such windows are left out.
    template <class F = TfrmCreditRemindCard>
    QList<F *> OpenCards() const
    {
        QList<F *> cards;
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *c = qobject_cast<F *>(f); c && !c->IsForceClosing())
                cards << c;
        return cards;
    }
    // Reads the stored flag, not the one in a card, so it shows what has reached the database.
    int Hidden(TId payment)
    {
        return Cell("SELECT HiddenInCalendar FROM BorrowingPayment WHERE Id = ?", {payment}).AsInteger();
    }

    TDateTime Clock;
    std::vector<std::unique_ptr<TCalendar>> Calendars;
    std::shared_ptr<TCreditRemindManager> Cards;
    std::unique_ptr<TCardManagerStandIn> StandIn;
};

// At the pinned 10 June, the payments of 7 and 10 June are due. That of 1 May is too old, and that
// of 11 June has not come yet, so two cards open out of four payments.
TEST_F(CreditRemindCard, DuePaymentsPopUpAtStartUpEachInItsOwnCard)
{
    SaveCredit("Ипотека", [&](TCredit &c) {
        // Long past the life span, due, and not due yet.
        AddPayment(c, Day(2024, 5, 1), 1000, 60);
        AddPayment(c, Day(2024, 6, 7), 1000, 50);
        AddPayment(c, Day(2024, 6, 10), 1000, 40);
        AddPayment(c, Day(2024, 6, 11), 1000, 30);
    });
    TCalendarRemindNotifier notifier;
    notifier.CheckReminders(false, TDateTime());
    PumpEvents();
    QStringList shown;
    for (TfrmCreditRemindCard *card : OpenCards<TfrmBorrowingRemindCard>())
        shown << card->edSubject->text() + " " + card->edDate->text();
    // Sorting makes the comparison independent of the order in which the cards opened.
    shown.sort();
    const QString nbsp(QChar(0x00A0));
    // The amount in the caption is principal plus interest, 1000 + 40 and 1000 + 50, with a
    // no-break space between the thousands.
    EXPECT_EQ(shown, (QStringList{"Ипотека (1" + nbsp + "040,00 руб.) 10.06.2024",
                                  "Ипотека (1" + nbsp + "050,00 руб.) 07.06.2024"}));

    // The next check only brings the open cards forward.
    notifier.CheckReminders(false, TDateTime());
    PumpEvents();
    EXPECT_EQ(OpenCards().size(), 2);
}

TEST_F(CreditRemindCard, TheCardShowsThePaymentOfItsCreditAndOpensTheCredit)
{
    SaveCredit("Ипотека", [&](TCredit &c) {
        AddPayment(c, Day(2024, 6, 10), 1000, 50);
        // A payment with an increase and no principal gives its card another subject type than a
        // repayment has.
        AddPayment(c, Day(2024, 6, 20), 0, 0, cpsPlanned, 2500);
    });
    SaveCredit<TLending>("Займ другу", [&](TCredit &c) { AddPayment(c, Day(2024, 6, 12), 300, 0); });
    auto borrowing = JuneObjects("BorrowingPayment");
    ASSERT_EQ(borrowing.size(), 2);

    TfrmCreditRemindCard *card = Show(borrowing.at(0));
    ASSERT_TRUE(qobject_cast<TfrmBorrowingRemindCard *>(card));
    const auto *object = static_cast<TCreditCalendarObject *>(borrowing.at(0));
    // The card's object id is that of the credit, while GetPayment tells which of its payments is
    // shown.
    EXPECT_EQ(card->GetObjectId(), object->CreditId);
    EXPECT_EQ(card->GetPayment()->Id(), object->PaymentId);
    EXPECT_EQ(card->edSubjectType->text(), "Платеж по кредиту");
    EXPECT_EQ(card->edSubject->text(), object->Name);
    EXPECT_TRUE(card->edSubject->isReadOnly());
    EXPECT_EQ(card->lblSubject->text(), "Тема:");
    EXPECT_EQ(card->edDate->text(), "10.06.2024");
    EXPECT_EQ(card->btnCredit->text(), "Кредит...");
    EXPECT_EQ(card->btnDelete->text(), "Удалить");
    EXPECT_FALSE(card->cbExecuted->isChecked());
    Shot(card, "borrowing_remind_card.png");

    // Each payment of one credit has its own card; the same one only comes forward.
    TfrmCreditRemindCard *increase = Show(borrowing.at(1));
    ASSERT_TRUE(increase);
    EXPECT_NE(increase, card);
    EXPECT_EQ(increase->edSubjectType->text(), "Увеличение долга");
    EXPECT_EQ(Show(borrowing.at(0)), card);
    EXPECT_EQ(OpenCards().size(), 2);
    // The key must hold more than the credit id, because two open cards share that id and the
    // lookup still has to return this one.
    EXPECT_EQ(Cards->FindCard(Cards->KeyOf(card)), card);

    auto lending = JuneObjects("LendingPayment");
    ASSERT_EQ(lending.size(), 1);
    TfrmCreditRemindCard *lend = Show(lending.at(0));
    ASSERT_TRUE(qobject_cast<TfrmLendingRemindCard *>(lend));
    EXPECT_EQ(lend->btnCredit->text(), "Займ...");
    EXPECT_EQ(lend->edSubjectType->text(), "Платеж по займу");
    Shot(lend, "lending_remind_card.png");

    Click(lend->btnCredit);
    PumpEvents();
    // QList::value gives a null pointer for an empty list, so a card that did not open fails the
    // assertion below and does not crash the test.
    TfrmCreditCard *credit = OpenCards<TfrmLendingCard>().value(0);
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->GetObjectId(), static_cast<TCreditCalendarObject *>(lending.at(0))->CreditId);
}

// One button does both jobs: it hides a shown payment and brings back a hidden one, asking first.
// Yes stores the flag and closes the card, while No changes nothing.
TEST_F(CreditRemindCard, RemovingFromTheCalendarAndRestoring)
{
    SaveCredit("Ипотека", [&](TCredit &c) { AddPayment(c, Day(2024, 6, 10), 1000, 50); });
    auto objects = JuneObjects("BorrowingPayment");
    const TId payment = static_cast<TCreditCalendarObject *>(objects.at(0))->PaymentId;
    TfrmCreditRemindCard *card = Show(objects.at(0));
    ASSERT_TRUE(card);
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::Yes), QStringList{"Убрать платеж из календаря?"});
    EXPECT_TRUE(OpenCards().isEmpty());
    EXPECT_EQ(Hidden(payment), 1);

    card = Show(objects.at(0));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->btnDelete->text(), "Восстановить");
    // After No the card is still open, so the next click goes to the same button.
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::No), QStringList{"Показать платеж в календаре?"});
    EXPECT_EQ(Hidden(payment), 1);
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::Yes), QStringList{"Показать платеж в календаре?"});
    EXPECT_TRUE(OpenCards().isEmpty());
    EXPECT_EQ(Hidden(payment), 0);

    // A payment deleted since the calendar was read.
    Exec("DELETE FROM BorrowingPayment");
    try {
        GetCalendarObjectCardManagerRegistry().ShowCard(objects.at(0));
        ADD_FAILURE() << "a card opened for a deleted payment";
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), "Платеж с идентификатором " + QString::number(payment)
                                   + " не найден. Возможно, объект был удален другим пользователем");
    }
    PumpEvents();
    EXPECT_TRUE(OpenCards().isEmpty());
}

TEST_F(CreditRemindCard, ExecutingOpensThePaymentDialogAsAnExecutionByTheCurrentUser)
{
    const TId other = NewNamed<TUserVL>("Анна");
    SaveCredit("Ипотека", [&](TCredit &c) {
        AddPayment(c, Day(2024, 6, 8), 1000, 40, cpsExecuted);
        // The payment is assigned to another user, so the test can see that executing it replaces
        // that user with the current one.
        AddPayment(c, Day(2024, 6, 10), 1000, 50)->SetAttrValue("UserVL", other);
    });
    auto objects = JuneObjects("BorrowingPayment");
    ASSERT_EQ(objects.size(), 2);
    const TId payment = static_cast<TCreditCalendarObject *>(objects.at(1))->PaymentId;
    TfrmCreditRemindCard *card = Show(objects.at(1));
    ASSERT_TRUE(card);
    Click(card->btnExecute);
    // The reminder card closes and the dialog opens after the click has been handled, so both are
    // awaited together.
    ASSERT_TRUE(WaitUntil([&] { return OpenCards().isEmpty() && !OpenCards<TfrmCreditPaymentBaseDlg>().isEmpty(); }));
    PumpEvents();
    TfrmCreditPaymentBaseDlg *dialog = OpenCards<TfrmCreditPaymentBaseDlg>().first();
    ASSERT_TRUE(qobject_cast<TfrmCreditPaymentDlg *>(dialog));
    ASSERT_TRUE(dialog->Payment());
    EXPECT_EQ(dialog->Payment()->Id(), payment);
    EXPECT_EQ(dialog->Payment()->Status(), cpsExecuted);
    EXPECT_EQ(dialog->Payment()->UserVL, User);
    ASSERT_EQ(OpenCards<TfrmBorrowingCard>().size(), 1);
    // The credit card and the dialog must hold the very same payment object, or changes in the
    // dialog would not reach the credit that is saved.
    EXPECT_EQ(OpenCards<TfrmBorrowingCard>().first()->CurrentPayment(), dialog->Payment());
    // Nothing is stored before the credit card is.
    EXPECT_EQ(Cell("SELECT Status FROM BorrowingPayment WHERE Id = ?", {payment}).AsInteger(), 0);
    // Closed without saving, so the payment stays planned in the database.
    CloseAllForms();

    // An executed payment is refused.
    card = Show(objects.at(0));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->cbExecuted->isChecked());
    EXPECT_EQ(ClickAnswering(card->btnExecute, QMessageBox::Ok),
              QStringList{"Действия по данному напоминанию уже выполнены."});
    EXPECT_EQ(OpenCards().size(), 1);
    EXPECT_TRUE(OpenCards<TfrmCreditPaymentBaseDlg>().isEmpty());

    // Clearing the box and saving stores it planned again.
    card->cbExecuted->click();
    PumpEvents();
    Click(card->btnOK);
    PumpEvents();
    // Status 0 is the planned state. Here saving the reminder card itself writes to the database,
    // with no credit card involved.
    EXPECT_EQ(Cell("SELECT Status FROM BorrowingPayment WHERE PaymentDate = ?", {Day(2024, 6, 8)}).AsInteger(), 0);
}

// Two payments share one day, one of them hidden, so the test can see which lines the month draws
// with the box for deleted ones off and on, and in what colour.
TEST_F(CreditRemindCard, TheCalendarWindowShowsPaymentsAndHiddenOnesStruckOutInRed)
{
    SaveCredit("Ипотека", [&](TCredit &c) {
        AddPayment(c, Day(2024, 6, 10), 1000, 50);
        AddPayment(c, Day(2024, 6, 10), 2000, 25)->SetAttrValue("HiddenInCalendar", true);
    });
    TfrmCalendar *form = nullptr;
    manager.OpenForm("CalendarForm", QString(), nullptr, form);
    ASSERT_TRUE(form);
    form->SetCurrentDate(QDate(2024, 6, 10));
    PumpEvents();
    const QString nbsp(QChar(0x00A0));
    const QString shown = "Ипотека (1" + nbsp + "050,00 руб.)";
    const QString hidden = "Ипотека (2" + nbsp + "025,00 руб.)";
    // Finds the rectangle in which a named payment was drawn in the cell of 10 June. An empty
    // rectangle means that it was not drawn. Rows of dates count from 1 and columns from 0.
    const auto drawn = [&](const QString &name) {
        for (int r = 1; r <= 6; ++r)
            for (int c = 0; c < 7; ++c) {
                const TDrawnCalendarCell &cell = form->pbMonth->DrawnCell(c, r);
                if (cell.Date != QDate(2024, 6, 10))
                    continue;
                for (int i = 0; i < cell.Lines.size(); ++i)
                    if (cell.Objects.at(i)->Name == name)
                        return cell.Lines.at(i);
            }
        return QRect();
    };
    // Looks for a pixel of pure red within the line, which is how text struck out in red is told
    // from ordinary text.
    const auto hasRed = [&](const QRect &line) {
        const QImage image = form->pbMonth->grab().toImage();
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x)
                if (QColor(image.pixel(x, y)) == QColor(Qt::red))
                    return true;
        return false;
    };
    // Grabbing the widget makes it paint, so the drawn cells are up to date before they are read.
    form->pbMonth->grab();
    ASSERT_FALSE(drawn(shown).isNull());
    EXPECT_TRUE(drawn(hidden).isNull());
    EXPECT_FALSE(hasRed(drawn(shown)));
    // The month's totals: the plan of both lines of the shown payment.
    ASSERT_EQ(form->Expenses()->Count(), 1);
    // The plan is 1000 + 50 = 1050. The hidden payment of 2025 is not part of the total.
    EXPECT_EQ(static_cast<TPlanTotal *>(form->Expenses()->GetItem(0))->Plan.ToDouble(), 1050);

    form->cbShowDeleted->click();
    PumpEvents();
    // Painted again after the click, since the rectangles of the earlier drawing do not contain
    // the hidden payment.
    form->pbMonth->grab();
    ASSERT_FALSE(drawn(hidden).isNull());
    EXPECT_TRUE(hasRed(drawn(hidden)));
    EXPECT_FALSE(hasRed(drawn(shown)));
    Shot(form, "calendar_credit_payments.png");
}

} // namespace
