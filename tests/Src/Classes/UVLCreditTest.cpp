/*
 * Checks credits and their payments, in memory and after saving to the test database: the debt and
 * account balances, the order and save rules with their messages, and the automatic schedule.
 * Credits holds the common helpers, and CreditSchedule adds credits with schedule terms. A typical
 * test sets attributes, which update dependent values at once, then saves or rebuilds the schedule
 * and compares the result with sums worked out by hand. Stored data is read back through SQL or
 * through Load(), which returns a separate object, so that values merely left in memory cannot
 * pass for saved ones.
 */
#include "CreditTestEnv.h"
#include "RaisedMessage.h"
#include "UKUtil.h"

#include <QRandomGenerator>

namespace {

// Keeps the means to compare a credit with its stored copy and with a balance computed
// independently of TCredit's own bookkeeping.
class Credits : public TCreditDbTest
{
protected:
    // The payments are loaded explicitly after the credit, so that Payment(i) and LoadedCount()
    // work on the whole stored list.
    std::unique_ptr<TBorrowing> Load(TId id)
    {
        auto c = std::make_unique<TBorrowing>();
        c->LoadById(id);
        c->Payments()->LoadAll();
        return c;
    }

    // CreditSum plus the rounded change of every payment that is not planned.
    static double Expected(TCredit &c)
    {
        // Sums from scratch, whereas the credit adjusts Balance as edits come in; a change missed
        // or counted twice shows up as a difference. Each change is already rounded, and the final
        // rounding deals with a CreditSum that has more than two decimals.
        double b = c.CreditSum().ToDouble();
        for (int i = 0; i < c.Payments()->LoadedCount(); ++i)
            if (!c.Payments()->Payment(i)->IsPlanned())
                b += c.Payments()->Payment(i)->BalanceChange().ToDouble();
        return RoundToDigits(b, -2);
    }
};

// ---------------------------------------------------------------------------
// Balance and accounts

TEST_F(Credits, ExecutedPaymentLowersTheDebtAndMovesTheAccount)
{
    // Interest is paid from the account but does not lower the debt: the debt is 1 000 − 100 =
    // 900, while the account gets 1 000 and gives 110, which leaves 890.
    auto c = NewCredit("Кредит", A, 1000, Day(2026, 1, 10));
    AddPayment(*c, Day(2026, 2, 10), 100, 10, cpsExecuted);
    c->Save();
    EXPECT_DOUBLE_EQ(c->Balance().ToDouble(), 900.0);
    EXPECT_DOUBLE_EQ(c->Payments()->Payment(0)->TotalPaid().ToDouble(), 110.0);
    EXPECT_DOUBLE_EQ(Balance(A), 890.0);
    EXPECT_DOUBLE_EQ(Cell("SELECT TotalPaid FROM BorrowingPayment").AsDouble(), 110.0);
    EXPECT_DOUBLE_EQ(Cell("SELECT Balance FROM Borrowing").AsDouble(), 900.0);
    EXPECT_EQ(Cell("SELECT Indx FROM BorrowingPayment").AsInteger(), 1);
    EXPECT_EQ(InvalidDate(A).IsNull(), true);

    auto r = Load(c->Id());
    EXPECT_DOUBLE_EQ(r->Balance().ToDouble(), 900.0);
    EXPECT_DOUBLE_EQ(r->Payments()->Payment(0)->RunBal().ToDouble(), 900.0);
}

TEST_F(Credits, OnlyExecutedPaymentsMoveAccountsAndLendingsGoTheOtherWay)
{
    // Lending 500 takes the money out of account B at once; the two planned payments do not change
    // it.
    auto l = NewCredit<TLending>("Займ другу", B, 500, Day(2026, 3, 1));
    AddPayment(*l, Day(2026, 4, 1), 100, 5);
    AddPayment(*l, Day(2026, 5, 1), 100, 5);
    l->Save();
    EXPECT_DOUBLE_EQ(Balance(B), -500.0);
    // Written off: the debt drops, no account moves.
    l->Payments()->Payment(0)->SetAttrValue("Status", qint32(cpsDecommissioned));
    l->Save();
    EXPECT_DOUBLE_EQ(l->Balance().ToDouble(), 400.0);
    EXPECT_DOUBLE_EQ(Balance(B), -500.0);
    l->Payments()->Payment(1)->SetAttrValue("Status", qint32(cpsExecuted));
    l->Save();
    // The debt is 500 − 100 written off − 100 executed = 300. The account gets only the executed
    // payment with its interest: −500 + 105 = −395.
    EXPECT_DOUBLE_EQ(l->Balance().ToDouble(), 300.0);
    EXPECT_DOUBLE_EQ(Balance(B), -395.0);
    // Back to planned: the account and the debt return.
    l->Payments()->Payment(1)->SetAttrValue("Status", qint32(cpsPlanned));
    l->Save();
    EXPECT_DOUBLE_EQ(Balance(B), -500.0);
    EXPECT_DOUBLE_EQ(l->Balance().ToDouble(), 400.0);

    // An executed increase of a borrowing brings money in.
    auto c = NewCredit("Кредитная линия", A, 100, Day(2026, 3, 1));
    AddPayment(*c, Day(2026, 3, 5), 0, 0, cpsExecuted, 50);
    c->Save();
    EXPECT_DOUBLE_EQ(c->Balance().ToDouble(), 150.0);
    EXPECT_DOUBLE_EQ(Balance(A), 150.0);
    // Deleting the credit has to take back both the 100 borrowed and the 50 of the increase, which
    // returns the account to zero.
    DeleteById(TBorrowing::StoredClass(), Storage, c->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
}

// Principal is kept in ten-thousandths and BalanceChange rounds: the raw
// difference used to leave Balance where it was.
TEST_F(Credits, BalanceFollowsTheRoundedChangeOfAPayment)
{
    auto c = NewCredit("Кредит", A, 1000, Day(2026, 1, 1));
    TCreditPayment *p = AddPayment(*c, Day(2026, 2, 1), 100.004, 1, cpsExecuted);
    EXPECT_DOUBLE_EQ(c->Balance().ToDouble(), 900.0);
    // The principal grows by only 0.002, but its rounded change goes from −100.00 to −100.01, so
    // Balance has to move by a whole 0.01.
    p->SetAttrValue("Principal", 100.006);
    EXPECT_DOUBLE_EQ(p->BalanceChange().ToDouble(), -100.01);
    EXPECT_DOUBLE_EQ(c->Balance().ToDouble(), 899.99);
    p->SetAttrValue("Principal", 100.004);
    EXPECT_DOUBLE_EQ(c->Balance().ToDouble(), 900.0);
}

// Makes 200 random edits and compares Balance with Expected() after each one. The edits are
// limited to those the order and save rules accept, so an exception here means a broken rule and
// not an unlucky draw.
TEST_F(Credits, BalanceKeepsItsDefinitionAfterRandomEdits)
{
    // The fixed seed repeats the same edits on each run, so a failing step number can be
    // reproduced.
    QRandomGenerator rnd(2112);
    auto c = NewCredit("Кредит", A, 5000, Day(2026, 1, 1));
    for (int i = 0; i < 8; ++i)
        AddPayment(*c, Day(2026, 2 + i, 1), 100, 10);
    c->Save();
    // Payments 0 to executed − 1 are the ones executed or written off, the rest are planned. Each
    // case below has to keep this true, because payments may leave the planned status only in list
    // order.
    int executed = 0;
    for (int step = 0; step < 200; ++step) {
        TCreditPayments *list = c->Payments();
        const int i = int(rnd.bounded(list->LoadedCount()));
        TCreditPayment *p = list->Payment(i);
        // Below 200 and with four decimals, so that the rounding of a payment's change matters in
        // most edits.
        const double v = rnd.bounded(20000) / 100.0 + rnd.bounded(100) / 10000.0;
        switch (rnd.bounded(6)) {
        case 0:
            p->SetAttrValue("Principal", v);
            break;
        case 1:
            // Two draws out of three clear the increase, the third sets it to v.
            p->SetAttrValue("Increase", rnd.bounded(3) ? TVariant::Null() : TVariant(v));
            break;
        case 2: // execute or write off the next one, or make the last one planned again
            // When all payments are executed, or the inner draw is 0, the last executed one goes
            // back to planned instead; with none executed, nothing happens.
            if (executed < list->LoadedCount() && rnd.bounded(2)) {
                list->Payment(executed)->SetAttrValue("Status", qint32(rnd.bounded(2) ? cpsExecuted : cpsDecommissioned));
                ++executed;
            } else if (executed > 0) {
                --executed;
                list->Payment(executed)->SetAttrValue("Status", qint32(cpsPlanned));
            }
            break;
        case 3:
            // Stays at 4 000 or more, above the principal of 12 payments under 200 each (2 400),
            // so the final Save() is not refused for too much principal.
            c->SetAttrValue("CreditSum", 4000 + v);
            break;
        case 4:
            // Only planned payments are deleted, so the executed count stays right. At least two
            // remain, which leaves a row to pick in the next step.
            if (i >= executed && list->LoadedCount() > 2)
                list->Delete(i);
            break;
        case 5:
            // The new date is later than the eight initial ones and may equal that of earlier
            // additions, so the payment fits at the end of the list.
            if (list->LoadedCount() < 12)
                AddPayment(*c, Day(2027, 1, 1), v, 1);
            break;
        }
        // Stops at the first wrong step, since later steps would only repeat the same difference.
        ASSERT_NEAR(c->Balance().ToDouble(), Expected(*c), 0.000001) << step;
    }
    c->Save();
    auto r = Load(c->Id());
    EXPECT_NEAR(r->Balance().ToDouble(), Expected(*r), 0.000001);
    EXPECT_NEAR(r->Balance().ToDouble(), c->Balance().ToDouble(), 0.000001);
}

// Both conditions matter: a planned payment that would cover the whole debt leaves the credit open
// until it is executed.
TEST_F(Credits, ClosedWhenNothingIsOwedAndNothingPlanned)
{
    auto c = NewCredit("Кредит", A, 100, Day(2026, 1, 1));
    EXPECT_FALSE(c->IsClosed());
    TCreditPayment *p = AddPayment(*c, Day(2026, 2, 1), 100, 0);
    EXPECT_FALSE(c->IsClosed());
    p->SetAttrValue("Status", qint32(cpsExecuted));
    EXPECT_TRUE(c->IsClosed());
    c->Save();
    EXPECT_TRUE(Cell("SELECT IsClosed FROM Borrowing").AsBoolean());
    // A balance within 0.00001 of zero counts as none.
    Exec("UPDATE Borrowing SET Balance = 0.000004");
    EXPECT_TRUE(Load(c->Id())->IsClosed());
}

// ---------------------------------------------------------------------------
// Order rules and checks, with their messages

TEST_F(Credits, PaymentsKeepTheirDateOrderAndExecutedOnesComeFirst)
{
    auto c = NewCredit("Кредит", A, 1000, Day(2026, 1, 1));
    TCreditPayment *p1 = AddPayment(*c, Day(2026, 2, 1), 100, 0);
    TCreditPayment *p2 = AddPayment(*c, Day(2026, 3, 1), 100, 0);
    TCreditPayment *p3 = AddPayment(*c, Day(2026, 4, 1), 100, 0);
    // The message names the payment directly before p3, although p1 is planned as well. The next
    // check shows that the refused change was not kept.
    EXPECT_EQ(RaisedMessage([&] { p3->SetAttrValue("Status", qint32(cpsExecuted)); }),
              "Выполненный платеж не может быть позже запланированного. Вначале должен быть выполнен платеж от 01.03.2026");
    EXPECT_EQ(p3->Status(), cpsPlanned);
    EXPECT_EQ(RaisedMessage([&] { p2->SetAttrValue("PaymentDate", Day(2026, 1, 31)); }),
              "Дата платежа 31.01.2026 не может быть раньше даты предыдущего платежа 01.02.2026");
    EXPECT_EQ(RaisedMessage([&] { p2->SetAttrValue("PaymentDate", Day(2026, 4, 2)); }),
              "Дата платежа 02.04.2026 не может быть позже даты следующего платежа 01.04.2026");
    // Equal dates are allowed, so p1, p2 and p3 may all fall on 1 February.
    EXPECT_EQ(RaisedMessage([&] { p2->SetAttrValue("PaymentDate", Day(2026, 2, 1)); }), "");
    EXPECT_EQ(RaisedMessage([&] { p3->SetAttrValue("PaymentDate", Day(2026, 2, 1)); }), "");
    // An undated payment has no place in the order, wherever it stands.
    EXPECT_EQ(RaisedMessage([&] { p2->SetAttrValue("PaymentDate", TVariant::Null()); }), "");
    EXPECT_FALSE(p2->IsDated());
    static_cast<TCreditPayment *>(c->Payments()->Add())->SetAttrValue("Principal", 10.0);
    // AssignFrom has to accept a list with undated payments in the middle and at the end, and
    // carry over all four.
    TBorrowing copy;
    EXPECT_EQ(RaisedMessage([&] { copy.AssignFrom(*c); }), "");
    EXPECT_EQ(copy.Payments()->LoadedCount(), 4);
    // Gives p2 its date back, as the last message below quotes it.
    p2->SetAttrValue("PaymentDate", Day(2026, 2, 1));
    p1->SetAttrValue("Status", qint32(cpsExecuted));
    EXPECT_EQ(RaisedMessage([&] { p1->SetAttrValue("Status", qint32(cpsPlanned)); }), "");
    p1->SetAttrValue("Status", qint32(cpsExecuted));
    // A written-off payment counts as done in the order: p1 could return to planned while p2 was
    // planned, but no longer can.
    p2->SetAttrValue("Status", qint32(cpsDecommissioned));
    EXPECT_EQ(RaisedMessage([&] { p1->SetAttrValue("Status", qint32(cpsPlanned)); }),
              "Запланированный платеж не может быть раньше выполненного платежа от 01.02.2026");
}

// Goes through the checks of Save() one at a time, mending each fault before provoking the next.
// The principal must not exceed the credit sum (600 + 400.01 > 1 000), and CloseDate may equal the
// last payment's date but not precede it.
TEST_F(Credits, SaveChecksAndTheirMessages)
{
    auto c = NewCredit("Кредит", A, 1000, Day(2026, 1, 1));
    AddPayment(*c, Day(2026, 2, 1), 600, 0);
    TCreditPayment *p = AddPayment(*c, Day(2026, 3, 1), 400.01, 0);
    EXPECT_EQ(RaisedMessage([&] { c->Save(); }),
              "Сумма платежей по основному долгу 1000,01 Рубль не может превышать суммы основного долга 1000,00");
    // A refused save must not give the credit an id, so it still counts as new.
    EXPECT_EQ(c->Id(), 0);
    p->SetAttrValue("Principal", 400);
    c->SetAttrValue("CloseDate", Day(2026, 2, 28));
    EXPECT_EQ(RaisedMessage([&] { c->Save(); }), "Дата погашения кредита не может быть ранее даты последнего платежа");
    c->SetAttrValue("CloseDate", Day(2026, 3, 1));
    EXPECT_EQ(RaisedMessage([&] { c->Save(); }), "");

    // The parts of the payment's type, and for an executed one who, where and what for.
    struct TCase
    {
        const char *Cleared;
        bool Executed;
    };
    // The flag says whether the payment is executed before the attribute is cleared. Interest and
    // principal are demanded even of a planned payment.
    for (const TCase &k : QList<TCase>{{"Interest", false}, {"Principal", false}, {"UserVL", true},
                                      {"Account", true}, {"PrincipalComm", true}, {"InterestComm", true}}) {
        SCOPED_TRACE(k.Cleared);
        // Loaded anew for each case: the previous save was refused, so the database still holds
        // the complete payments.
        auto r = Load(c->Id());
        TCreditPayment *q = r->Payments()->Payment(0);
        if (k.Executed)
            q->SetAttrValue("Status", qint32(cpsExecuted));
        q->SetAttrValue(k.Cleared, TVariant::Null());
        // Catches the exception itself, because its FieldName is compared and not its text. A save
        // that succeeds is reported as a failure.
        try {
            r->Save();
            ADD_FAILURE() << "saved";
        } catch (const EFieldRequired &e) {
            EXPECT_EQ(e.FieldName, k.Cleared);
        }
    }
    // Paid from an account of another money type.
    auto r = Load(c->Id());
    // Account U is in dollars and the credit's own account in roubles. The query below shows that
    // the stored payment keeps account A.
    r->Payments()->Payment(1)->SetAttrValue("Account", U);
    EXPECT_EQ(RaisedMessage([&] { r->Save(); }),
              "Валюта счета \"Валютный\" платежа №2 отличается от валюты счета \"Кошелек\"");
    EXPECT_EQ(Cell("SELECT Account FROM BorrowingPayment WHERE Indx = 2").AsInt64(), A);
}

// MoneyType is read without saving, so it has to follow each assignment of Account at once.
TEST_F(Credits, AccountGivesTheMoneyType)
{
    auto c = NewCredit("Кредит", U, 10, Day(2026, 1, 1));
    EXPECT_EQ(c->MoneyType, Usd);
    c->SetAttrValue("Account", A);
    EXPECT_EQ(c->MoneyType, Rub);
}

// ---------------------------------------------------------------------------
// Schedule

class CreditSchedule : public Credits
{
protected:
    // Sets the terms but does not ask for payments: tests that need them call RebuildPayments(),
    // which requires AutoBuildPayments to be on. PaymentBaseSum already follows from the terms
    // here.
    std::unique_ptr<TBorrowing> Scheduled(double sum, TDateTime date, TInterestType type, double rate, int count,
                                          TPeriodicityType periodicity = ptMonthly)
    {
        auto c = NewCredit("График", A, sum, date);
        c->SetAttrValue("Periodicity", qint32(periodicity));
        c->SetAttrValue("InterestType", qint32(type));
        c->SetAttrValue("InterestRate", rate);
        c->SetAttrValue("PaymentCount", count);
        c->SetAttrValue("AutoBuildPayments", true);
        return c;
    }

    static QList<TDateTime> Dates(TCredit &c)
    {
        QList<TDateTime> d;
        for (int i = 0; i < c.Payments()->LoadedCount(); ++i)
            d << c.Payments()->Payment(i)->PaymentDate();
        return d;
    }
};

TEST_F(CreditSchedule, DueDatesKeepTheDayCutToTheMonthEnd)
{
    struct TCase
    {
        TDateTime Credit;
        TPeriodicityType Periodicity;
        QList<TDateTime> Due;
    };
    // The monthly and yearly dates fit a count from the day before the credit: move that day k
    // periods on, cut it to the month end and add one day. For 1 May that is 30 April, then 30 May
    // and 30 June, so 31 May and 1 July are due. For 29 February 2024 it is 28 February, which
    // gives 1 March, and 29 February in leap year 2028.
    const QList<TCase> cases = {
        {Day(2026, 5, 1), ptMonthly, {Day(2026, 5, 31), Day(2026, 7, 1), Day(2026, 7, 31), Day(2026, 8, 31), Day(2026, 10, 1)}},
        {Day(2026, 2, 1), ptMonthly, {Day(2026, 3, 1), Day(2026, 4, 1), Day(2026, 5, 1), Day(2026, 6, 1), Day(2026, 7, 1)}},
        {Day(2024, 2, 29), ptYearly, {Day(2025, 3, 1), Day(2026, 3, 1), Day(2027, 3, 1), Day(2028, 2, 29), Day(2029, 3, 1)}},
        {Day(2026, 1, 1), ptWeekly, {Day(2026, 1, 8), Day(2026, 1, 15), Day(2026, 1, 22), Day(2026, 1, 29), Day(2026, 2, 5)}},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(DateToStr(k.Credit).toStdString());
        auto c = Scheduled(1000, k.Credit, itAnnuity, 12, 5, k.Periodicity);
        // GetPeriodDate and GetPeriodIndex have to be inverses on due dates. Periods count from 1,
        // as index 0 is the credit date itself.
        for (int i = 0; i < k.Due.size(); ++i) {
            EXPECT_EQ(c->GetPeriodDate(i + 1), k.Due[i]) << i;
            EXPECT_EQ(c->GetPeriodIndex(k.Due[i]), i + 1) << i;
        }
        c->RebuildPayments(false);
        EXPECT_EQ(Dates(*c), k.Due);
    }
}

// The last period takes CloseDate when its period index equals the number of
// periods still to build (the last period's number while no generated payment
// has been executed).
TEST_F(CreditSchedule, CloseDateInTheLastPeriodDatesTheLastPayment)
{
    // The due dates would be 1 March, 1 April and 1 May. 25 April is nearest to 1 May, so its
    // index is 3, the number of periods, and it replaces the last date without changing the count.
    auto c = Scheduled(3000, Day(2026, 2, 1), itDifferential, 0, 3);
    c->SetAttrValue("CloseDate", Day(2026, 4, 25));
    EXPECT_EQ(c->PaymentCount, 3);
    c->RebuildPayments(false);
    EXPECT_EQ(Dates(*c), QList<TDateTime>({Day(2026, 3, 1), Day(2026, 4, 1), Day(2026, 4, 25)}));
    EXPECT_EQ(c->CloseDate, Day(2026, 4, 25));
}

TEST_F(CreditSchedule, PeriodIndexOfADateBetweenTwoDueDates)
{
    auto c = Scheduled(1000, Day(2026, 2, 1), itAnnuity, 12, 5, ptCustom);
    c->SetAttrValue("PeriodicityDays", 10);
    struct TCase
    {
        TDateTime Date;
        int Index;
    };
    // The nearest due date wins, and a tie goes to the earlier one. With 10-day periods the dates
    // are 1, 11 and 21 February: the 17th is 4 days from the 21st, so 2; the 6th is 5 days from
    // both the 1st and the 11th, so 0.
    for (const TCase &k : QList<TCase>{{Day(2026, 2, 16), 1}, // exactly between 11 and 21 Feb: the earlier
                                       {Day(2026, 2, 17), 2},
                                       {Day(2026, 2, 15), 1},
                                       {Day(2026, 2, 1), 0},
                                       {Day(2026, 2, 6), 0}})
        EXPECT_EQ(c->GetPeriodIndex(k.Date), k.Index) << DateToStr(k.Date).toStdString();
}

TEST_F(CreditSchedule, SuggestedPaymentAndImpliedRate)
{
    auto c = Scheduled(12000, Day(2026, 1, 15), itAnnuity, 12, 12);
    EXPECT_DOUBLE_EQ(c->GetPeriodRate(), 0.01);
    EXPECT_DOUBLE_EQ(c->GetSuggestedPayment(), 1066.19);
    EXPECT_DOUBLE_EQ(c->PaymentBaseSum.ToDouble(), 1066.19);
    // Works in reverse as well: a typed payment is kept and the yearly rate that leads to it is
    // computed. Paying 1 100 instead of 1 066.19 over the same 12 months means 17.97 %.
    c->SetAttrValue("PaymentBaseSum", 1100);
    EXPECT_NEAR(c->InterestRate, 17.97, 0.005);
    EXPECT_NEAR(c->GetImpliedInterestRate(), 17.97, 0.005);

    struct TCase
    {
        int N;
        double R, B, Payment;
    };
    // Number of periods, rate per period, sum. The zero rate needs a case of its own, as the
    // annuity formula would divide by zero: 1 000 / 3. A single period repays the sum with its
    // interest: 100 × 1.5 = 150.
    for (const TCase &k : QList<TCase>{{3, 0, 1000, 333.3333333}, {12, 0.01, 12000, 1066.1855}, {1, 0.5, 100, 150}})
        EXPECT_NEAR(TCredit::AnnuityPayment(k.N, k.R, k.B), k.Payment, 0.0001);
    // Two pieces across a year end: 100 000 at 10 % for 2 days of 2027 and 1 of a leap 2028.
    c->SetAttrValue("InterestRate", 10);
    // The starting day bears no interest and the final day does: 30 and 31 December are divided by
    // 365, 1 January by 366.
    EXPECT_NEAR(c->InterestBetween(Day(2027, 12, 29), Day(2028, 1, 1), 100000),
                100000 * 0.1 * 2 / 365 + 100000 * 0.1 * 1 / 366, 1e-9);
}

TEST_F(CreditSchedule, DifferentialScheduleEndsAtZeroDebt)
{
    auto c = Scheduled(1000, Day(2026, 1, 10), itDifferential, 0, 3);
    EXPECT_DOUBLE_EQ(c->PaymentBaseSum.ToDouble(), 333.33);
    c->RebuildPayments(false);
    ASSERT_EQ(c->Payments()->LoadedCount(), 3);
    struct TRow
    {
        double Principal, RunBal;
    };
    // 1 000 / 3 rounds to 333.33, and three of these leave 0.01 unpaid; the last payment takes the
    // whole remaining 333.34, so the debt ends at exactly zero.
    const QList<TRow> expected = {{333.33, 666.67}, {333.33, 333.34}, {333.34, 0}};
    for (int i = 0; i < 3; ++i) {
        TCreditPayment *p = c->Payments()->Payment(i);
        EXPECT_DOUBLE_EQ(p->Principal().ToDouble(), expected[i].Principal) << i;
        EXPECT_DOUBLE_EQ(p->RunBal().ToDouble(), expected[i].RunBal) << i;
        EXPECT_TRUE(p->Generated);
        EXPECT_EQ(p->Status(), cpsPlanned);
    }
    // Without a CloseDate given, the build sets it to the date of the last payment.
    EXPECT_EQ(c->CloseDate, Day(2026, 4, 10));
    EXPECT_EQ(c->PaymentsState, cpsAuto);
}

TEST_F(CreditSchedule, LockKeepsThePaymentSize)
{
    auto c = Scheduled(12000, Day(2026, 1, 15), itAnnuity, 12, 12);
    c->SetAttrValue("LockAutoCalcPayment", true);
    c->SetAttrValue("InterestRate", 24);
    EXPECT_DOUBLE_EQ(c->PaymentBaseSum.ToDouble(), 1066.19);
    c->SetAttrValue("LockAutoCalcPayment", false);
    // The rate is 24 already, so this assigns an equal value. The test requires a new payment size
    // after unlocking and assigning, without telling which of the two causes it.
    c->SetAttrValue("InterestRate", 24);
    EXPECT_NE(c->PaymentBaseSum.ToDouble(), 1066.19);
}

TEST_F(CreditSchedule, StateFollowsEditsAndRebuilds)
{
    auto c = Scheduled(12000, Day(2026, 1, 15), itAnnuity, 12, 12);
    c->RebuildPayments(false);
    EXPECT_EQ(c->PaymentsState, cpsAuto);
    // BuildPayments returns false when the schedule already agrees with the terms.
    EXPECT_FALSE(c->BuildPayments(true, true));
    // A changed term only marks the schedule as out of date; the payments are built anew when
    // RebuildPayments() is called.
    c->SetAttrValue("InterestRate", 15);
    EXPECT_EQ(c->PaymentsState, cpsIncorrect);
    c->RebuildPayments(false);
    EXPECT_EQ(c->PaymentsState, cpsAuto);
    // Editing a generated payment by hand has the same effect as changing a term, and a rebuild
    // restores the state.
    c->Payments()->Payment(3)->SetAttrValue("Interest", 1);
    EXPECT_EQ(c->PaymentsState, cpsIncorrect);
    c->RebuildPayments(true);
    EXPECT_EQ(c->PaymentsState, cpsAuto);
    // Without automatic building a rebuild is refused.
    c->SetAttrValue("AutoBuildPayments", false);
    EXPECT_EQ(RaisedMessage([&] { c->RebuildPayments(false); }),
              "Необходимо включить автоматическое построение графика платежей");
}

TEST_F(CreditSchedule, BuiltCreditSavesAndReloadsWithTheSamePayments)
{
    auto c = Scheduled(12000, Day(2026, 1, 15), itAnnuity, 12, 12);
    c->RebuildPayments(false);
    ASSERT_EQ(c->Payments()->LoadedCount(), 12);
    EXPECT_NEAR(c->GetOpenBalance(), 0, 0.000001);
    c->Save();
    auto r = Load(c->Id());
    ASSERT_EQ(r->Payments()->LoadedCount(), 12);
    for (int i = 0; i < 12; ++i) {
        TCreditPayment *a = c->Payments()->Payment(i);
        TCreditPayment *b = r->Payments()->Payment(i);
        EXPECT_EQ(a->PaymentDate(), b->PaymentDate()) << i;
        EXPECT_EQ(a->Principal(), b->Principal()) << i;
        EXPECT_EQ(a->Interest(), b->Interest()) << i;
        EXPECT_EQ(b->Indx(), i + 1);
        EXPECT_TRUE(b->Generated);
    }
    EXPECT_EQ(r->CloseDate, c->CloseDate);
    EXPECT_EQ(r->PaymentsState, cpsAuto);
    // The reloaded schedule must not look different from a fresh build, so the stored values have
    // to come back without loss.
    EXPECT_FALSE(r->BuildPayments(false, true));
    // All payments are planned, so the full 12 000 is still owed and the account still holds it.
    EXPECT_DOUBLE_EQ(r->Balance().ToDouble(), 12000.0);
    EXPECT_DOUBLE_EQ(Balance(A), 12000.0);
}

TEST_F(CreditSchedule, GeneratedPaymentGoesBeforeLateUserPaymentsOfItsPeriod)
{
    auto c = Scheduled(3000, Day(2026, 1, 10), itDifferential, 0, 3);
    // Both dates are nearest to the first due date, 10 February, so they belong to period 1. The
    // rebuild has to keep them and insert its own payment before them: 3 generated + 2 typed = 5,
    // still sorted by date.
    AddPayment(*c, Day(2026, 2, 12), 10, 0);
    AddPayment(*c, Day(2026, 2, 14), 20, 0);
    c->RebuildPayments(false);
    const QList<TDateTime> d = Dates(*c);
    ASSERT_EQ(d.size(), 5);
    EXPECT_TRUE(c->Payments()->Payment(0)->Generated);
    EXPECT_EQ(d[0], Day(2026, 2, 10));
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    EXPECT_NEAR(c->GetOpenBalance(), 0, 0.000001);
}

TEST_F(CreditSchedule, AWholeCopyKeepsTheRateTheBasePaymentAndTheSchedule)
{
    // 12 000 at 12 % over 12 months: 1 066.19 a month (12 000 · 0.01 / (1 − 1.01^−12)); with a payment of 1 100
    // typed the rate is 17.97 %. The copy starts as a new credit does: one payment, no interest.
    for (const bool typedPayment : {false, true}) {
        SCOPED_TRACE(typedPayment);
        auto c = Scheduled(12000, Day(2026, 1, 15), itAnnuity, 12, 12);
        if (typedPayment)
            c->SetAttrValue("PaymentBaseSum", 1100);
        c->RebuildPayments(false);
        const double rate = c->InterestRate;
        // Starts with terms unlike the source's. Setting the rate recomputes the base payment and
        // setting the payment recomputes the rate, so a copy that reacted to each attribute as it
        // arrived could end with other values.
        TBorrowing copy;
        copy.SetAttrValue("PaymentCount", 1);
        copy.SetAttrValue("InterestRate", 0);
        copy.AssignFrom(*c);
        EXPECT_DOUBLE_EQ(copy.InterestRate, rate);
        EXPECT_NEAR(copy.InterestRate, typedPayment ? 17.97 : 12, 0.005);
        EXPECT_DOUBLE_EQ(copy.PaymentBaseSum.ToDouble(), typedPayment ? 1100 : 1066.19);
        EXPECT_EQ(copy.PaymentCount, 12);
        EXPECT_EQ(copy.PaymentsState, cpsAuto);
        ASSERT_EQ(copy.Payments()->LoadedCount(), 12);
        EXPECT_EQ(copy.Payments()->Payment(0)->TotalPaid(), c->Payments()->Payment(0)->TotalPaid());
        // The copy's own edits react again.
        copy.SetAttrValue("InterestRate", 0);
        // Without interest the payment is 12 000 / 12 = 1 000. The copied schedule was built at
        // the old rate, hence the incorrect state.
        EXPECT_DOUBLE_EQ(copy.PaymentBaseSum.ToDouble(), 1000);
        EXPECT_EQ(copy.PaymentsState, cpsIncorrect);
    }
}

} // namespace
