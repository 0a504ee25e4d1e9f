/*
 * Checks the boxes that describe a credit or a credit payment beside a transaction. The display is
 * given a stored class and an id and shows the box belonging to that class, which the tests fetch
 * with ControlOf and read as rows of text. The data are two credits with different lenders, so the
 * tests can also count how often a box reads the lender. Objects are saved in SetUp and only their
 * ids kept, since the boxes load them from the database.
 */
#include "UVLCreditDetailsDisplay.h"

#include "../Classes/CreditTestEnv.h"
#include "UVLMoneyType.h"
#include "WindowTestSupport.h"

#include <QFrame>
#include <QTemporaryDir>

using namespace WindowTest;

namespace {

class CreditDetails : public TCreditDbTest
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Gives the rouble its sign, which the expected rows show behind the sums, as in "900,00
        // р.".
        TMoneyType m;
        m.LoadById(Rub);
        m.SetAttrValue("Sign", "р.");
        m.Save();
        auto k1 = NewCredit("Ипотека", A, 900, Day(2024, 1, 10));
        TCreditPayment *retirement = AddPayment(*k1, Day(2024, 2, 10), 450, 12.5, cpsExecuted);
        // Neither repayment nor service, just an increase of 300, so its box has one sum row and
        // no rows for the zero parts.
        TCreditPayment *increase = AddPayment(*k1, Day(2024, 3, 10), 0, 0, cpsPlanned, 300);
        k1->Save();
        // The ids are read after the credit is saved, as saving the credit also saves its
        // payments. The pointers are not used beyond SetUp.
        Retirement = retirement->Id();
        Increase = increase->Id();
        K1 = k1->Id();
        Other = NewNamed<TOrganization>("Другой банк");
        auto k2 = NewCredit("Машина", B, 500, Day(2024, 2, 1));
        // A lender of its own for the second credit, so that going over to it needs another read.
        k2->SetAttrValue("Organization", Other);
        TCreditPayment *elsewhere = AddPayment(*k2, Day(2024, 3, 1), 100, 1);
        k2->Save();
        Elsewhere = elsewhere->Id();
        panel.resize(520, 110);
        panel.show();
    }
    // Each row as "<caption> <value>".
    static QStringList Rows(TCreditBaseDetailsBox *box)
    {
        TCreditDetailsData data;
        box->GetDetailsData(data);
        QStringList rows;
        for (const auto &[caption, value] : TCreditBaseDetailsBox::MakeRows(data))
            rows << caption + " " + value;
        return rows;
    }

    TId K1 = 0, Other = 0;
    TId Retirement = 0, Increase = 0, Elsewhere = 0;
    // Parent of the boxes. It outlives the displays, which are local to the tests.
    QFrame panel;
    QTemporaryDir shots;
};

} // namespace

TEST_F(CreditDetails, ACreditShowsItsAccountLenderAndSum)
{
    TTransactionDetailsDisplay display(&panel);
    display.ShowObject(TBorrowing::StoredClass(), K1);
    auto *box = dynamic_cast<TCreditDetailsBox *>(display.ControlOf(TBorrowing::StoredClass()));
    ASSERT_TRUE(box);
    EXPECT_EQ(Rows(box), (QStringList{"Счет зачисления: Кошелек", "Кредитор: Банк",
                                      "Сумма кредита: 900,00 р. (Тело займа)"}));
    PumpEvents();
    EXPECT_TRUE(GrabToPng(&panel, ShotPath("CreditDetailsBox.png", shots.path())));
    // A lending's box names its own sides.
    auto lending = NewCredit<TLending>("Другу", B, 50, Day(2024, 1, 1));
    lending->Save();
    display.ShowObject(TLending::StoredClass(), lending->Id());
    box = dynamic_cast<TCreditDetailsBox *>(display.ControlOf(TLending::StoredClass()));
    ASSERT_TRUE(box);
    EXPECT_EQ(Rows(box), (QStringList{"Счет списания: Карта", "Должник: Банк", "Сумма займа: 50,00 р. (Тело займа)"}));
}

TEST_F(CreditDetails, PaymentsShowTheirPartsAndReadTheLenderOncePerCredit)
{
    TTransactionDetailsDisplay display(&panel);
    const struct
    {
        const char *What;
        TId Payment;
        QStringList Rows;
        // Counted over the life of the box, not per case: 1 for the first payment, still 1 for
        // another of the same credit, 2 after the change of credit. The cases therefore depend on
        // their order and on sharing one display.
        int Reads;
    } cases[] = {
        {"a retirement", Retirement,
         {"Счет: Кошелек", "Кредитор: Банк", "Гашение долга: 450,00 р. (Тело займа)",
          "Обслуживание: 12,50 р. (Плата за обслуживание)"},
         1},
        {"an increase of the same credit", Increase,
         {"Счет: Кошелек", "Кредитор: Банк", "Увеличение долга: 300,00 р. (Тело займа)"}, 1},
        {"a payment of another credit", Elsewhere,
         {"Счет: Карта", "Кредитор: Другой банк", "Гашение долга: 100,00 р. (Тело займа)",
          "Обслуживание: 1,00 р. (Плата за обслуживание)"},
         2},
    };
    TCreditPaymentDetailsBox *box = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        display.ShowObject(TBorrowingPayment::StoredClass(), c.Payment);
        auto *shown = dynamic_cast<TCreditPaymentDetailsBox *>(display.ControlOf(TBorrowingPayment::StoredClass()));
        ASSERT_TRUE(shown);
        // There is nothing to compare with in the first pass; later ones must get the same box
        // again.
        if (box) {
            EXPECT_EQ(shown, box) << "one box per class";
        }
        box = shown;
        EXPECT_EQ(Rows(box), c.Rows);
        // Asked a second time on purpose: the repeated call must give the same rows without
        // another read of the lender.
        EXPECT_EQ(Rows(box), c.Rows);
        EXPECT_EQ(box->OrganizationReads(), c.Reads);
    }
    display.ShowObject(TBorrowingPayment::StoredClass(), Retirement);
    PumpEvents();
    EXPECT_TRUE(GrabToPng(&panel, ShotPath("CreditPaymentDetailsBox.png", shots.path())));
    // Narrowed, the values end in an ellipsis instead of running over the edge.
    panel.resize(200, 110);
    PumpEvents();
    EXPECT_TRUE(GrabToPng(&panel, ShotPath("CreditPaymentDetailsBoxNarrow.png", shots.path())));
}
