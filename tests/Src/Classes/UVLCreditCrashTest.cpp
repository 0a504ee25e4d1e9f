// Credits made by the wizard and saved from their card by a process that is
// killed at seeded moments: a credit is there with every payment of its
// schedule and its sum on the account, or not at all.

#include "SaveCrashTestEnv.h"
#include "UVLCommodity.h"
#include "UVLCredit.h"
#include "UVLOrganization.h"

namespace UVLCreditCrashTest {

// Credit N is taken N days after this day, which tells its number in the database.
const TDateTime FirstDay = EncodeDate(2020, 1, 1);
const char *const DayNumberSql = "DATEDIFF(DAY FROM DATE '2020-01-01' TO CreditDate)";

// Credit N: weekly differential payments without interest, 4 to 12 of them,
// each repaying 100 000 + 1 000 N, so that the schedule is known by hand.
int PaymentsOf(int n)
{
    return 4 + n % 9;
}
double PrincipalOf(int n)
{
    return 100000 + 1000.0 * n;
}

// The ids the parent hands over, in this order.
struct THousehold
{
    TId Account, Bank, Loan, Percent, User;
};

// Credit N as the wizard hands it to a new card: the main parameters of page 1,
// "Дифференцированные платежи", weekly payments by count, "Без процентов";
// the schedule built, then taken over by the card with the card's payment
// defaults.
std::unique_ptr<TBorrowing> WizardCredit(int n, const THousehold &h)
{
    TBorrowing wizard;
    wizard.SetAttrValue("Name", QStringLiteral("Ипотека на квартиру в Химках №%1").arg(n));
    wizard.SetAttrValue("CreditDate", FirstDay + double(n));
    wizard.SetAttrValue("Account", h.Account);
    wizard.SetAttrValue("Comm", h.Loan);
    wizard.SetAttrValue("Organization", h.Bank);
    wizard.SetAttrValue("UserVL", h.User);
    wizard.SetAttrValue("CreditSum", PaymentsOf(n) * PrincipalOf(n));
    wizard.SetAttrValue("AutoBuildPayments", true);
    wizard.SetAttrValue("InterestType", qint32(itDifferential));
    wizard.SetAttrValue("Periodicity", qint32(ptWeekly));
    wizard.SetAttrValue("PaymentCount", PaymentsOf(n));
    wizard.SetAttrValue("InterestRate", 0);
    wizard.RebuildPayments(false);
    auto card = std::make_unique<TBorrowing>();
    card->AssignFrom(wizard);
    for (const char *name : {"CreditDate", "UserVL"})
        card->SetAttrValue(QLatin1String(name), wizard.GetAttrValue(QLatin1String(name)));
    TCreditPayments *payments = card->Payments();
    for (int i = 0; i < payments->LoadedCount(); ++i) {
        TCreditPayment *p = payments->Payment(i);
        p->SetAttrValue("Account", h.Account);
        p->SetAttrValue("PrincipalComm", h.Loan);
        p->SetAttrValue("InterestComm", h.Percent);
        p->SetAttrValue("UserVL", h.User);
    }
    return card;
}

// The child: saves credits after the last one in the database until killed.
TEST(CreditCrashChild, DISABLED_SaveWizardCreditsUntilKilled)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by CreditCrash tests only";
    const TCrashChildDatabase db;
    const QList<TId> ids = db.Ids();
    ASSERT_EQ(ids.size(), 5);
    const THousehold h{ids[0], ids[1], ids[2], ids[3], ids[4]};
    int n = int(db.Number(QStringLiteral("SELECT MAX(%1) FROM Borrowing").arg(DayNumberSql)));
    CrashChildReady();
    for (bool first = true;; first = false) {
        ++n;
        const std::unique_ptr<TBorrowing> credit = WizardCredit(n, h);
        JournalledSave(db.Journal(), n, [&] {
            credit->Save();
            return QString::number(credit->Id());
        });
        if (first)
            CrashChildSays("saved");
    }
}

class CreditCrash : public TSaveCrashTest
{
protected:
    void SetUp() override
    {
        TSaveCrashTest::SetUp();
        if (HasFatalFailure())
            return;
        const TId rub = NewNamed<TMoneyType>("Российский рубль");
        H.Account = NewAccount("Зарплатная карта Сбербанка", rub);
        H.Bank = NewNamed<TOrganization>("Сбербанк России, отделение 9038");
        H.Loan = NewNamed<TCommodity>("Погашение основного долга");
        H.Percent = NewNamed<TCommodity>("Проценты по ипотечному кредиту");
        H.User = Cell("SELECT FIRST 1 Id FROM UserVL").AsInt64();
        HandOver({H.Account, H.Bank, H.Loan, H.Percent, H.User});
    }

    // Every credit whole and one the journal allows; the account holds the sums of those there.
    void Check(const TCrashJournal &journal) override
    {
        double balance = 0;
        IQueryPtr credits = Storage->CreateQuery(QStringLiteral(
            "SELECT %1, Id, CreditSum, PaymentCount FROM Borrowing ORDER BY 1").arg(DayNumberSql));
        credits->Execute();
        QSet<int> present;
        while (credits->Next()) {
            const int n = credits->GetValue(0).AsInteger();
            const TId id = credits->GetValue(1).AsInt64();
            SCOPED_TRACE(QStringLiteral("credit %1").arg(n).toStdString());
            EXPECT_FALSE(present.contains(n)) << "saved twice";
            present.insert(n);
            EXPECT_TRUE(journal.MayHave(n)) << "never saved";
            EXPECT_NEAR(credits->GetValue(2).AsDouble(), PaymentsOf(n) * PrincipalOf(n), 0.005);
            EXPECT_EQ(credits->GetValue(3).AsInteger(), PaymentsOf(n));
            balance += PaymentsOf(n) * PrincipalOf(n);
            // Payment k (from 1) falls k weeks after the credit, planned and generated.
            QStringList want;
            for (int k = 1; k <= PaymentsOf(n); ++k)
                want << QStringLiteral("%1|%2|%3|0|0|1|%4|%5|%6")
                            .arg(k)
                            .arg(n + 7 * k)
                            .arg(PrincipalOf(n), 0, 'g', 15)
                            .arg(H.Account)
                            .arg(H.Loan)
                            .arg(H.User);
            EXPECT_EQ(Rows(QStringLiteral("SELECT Indx, DATEDIFF(DAY FROM DATE '2020-01-01' TO PaymentDate), "
                                          "Principal, COALESCE(Interest, 0), Status, Generated, Account, "
                                          "PrincipalComm, UserVL FROM BorrowingPayment WHERE Credit = ? ORDER BY Indx"),
                           {id}),
                      want);
        }
        for (auto it = journal.Done.cbegin(); it != journal.Done.cend(); ++it)
            EXPECT_TRUE(present.contains(it.key())) << "credit " << it.key() << " was reported saved";
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM BorrowingPayment p LEFT JOIN Borrowing c ON c.Id = p.Credit "
                       "WHERE c.Id IS NULL"),
                  QStringList{"0"})
            << "payments without their credit";
        EXPECT_NEAR(Balance(H.Account), balance, 0.005);
    }

    THousehold H{};
};

TEST_F(CreditCrash, AKilledSaveLeavesTheCreditWithItsWholeScheduleOrNothing)
{
    KillAndCheck(QStringLiteral("CreditCrashChild.DISABLED_SaveWizardCreditsUntilKilled"), 20260411);
}

} // namespace UVLCreditCrashTest
