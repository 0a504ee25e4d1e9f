// Credit payments as calendar objects, read from a restored template.
#include "CreditTestEnv.h"
#include "UKSysUtils.h"
#include "UVLCalendar.h"
#include "UVLCreditCalendarObject.h"
#include "UVLUserVL.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Saves credits through the ORM, loads their payments back through a calendar over June 2024 and
// compares the objects as text. Each test fills the database itself; SetUp only fixes the currency
// sign.
class CreditCalendarObject : public TCreditDbTest
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the update would run on a fixture that isn't ready.
        if (HasFatalFailure())
            return;
        // Object names include the formatted sum with this sign, as in "050,00 руб.", so the
        // expected texts depend on it.
        Exec("UPDATE MoneyType SET Sign = 'руб.' WHERE Id = ?", {Rub});
    }

    static TDateTime June(int day) { return Day(2024, 6, day); }

    // Every payment of the class in June 2024, all money lines asked for.
    static QList<TCalendarObject *> JuneObjects(std::unique_ptr<TCalendar> &holder, const char *kind,
                                                TCalendarArgs args = TCalendarArgs(), bool allLines = true)
    {
        // The result is checked with EXPECT, not ASSERT, because a fatal assertion needs a
        // function that returns void.
        const ICalendarObjectClassPtr cls = GetCalendarClassesRegistry().FindByName(QString::fromLatin1(kind));
        EXPECT_TRUE(cls);
        // With allLines the masks in args are overwritten. A test that sets its own masks must
        // pass false, or it gets all the lines back.
        if (allLines) {
            // Both masks hold one bit per enum value, so 1u << value asks for that source or type.
            args.FinanceSources = (1u << cfsCreditPrincipal) | (1u << cfsCreditInterest);
            args.FinanceTypes = (1u << cftPlan) | (1u << cftActual);
        }
        // The calendar goes out through holder so that it outlives this call while the caller
        // works with the raw pointers returned. Passing the same holder again destroys the
        // previous calendar.
        holder = std::make_unique<TCalendar>(args.UserIds, QList<ICalendarObjectClassPtr>{cls}, args.FinanceSources,
                                             args.FinanceTypes, args.Deleted, args.Executed, June(1), June(30));
        return holder->GetAllObjects();
    }

    // "type/source value income money-type account commodity organization" of every line.
    QStringList Lines(const TCalendarObject &o) const
    {
        QStringList lines;
        for (int i = 0; i < o.FinanceItems.Count(); ++i) {
            const TCalendarFinanceItem &f = o.FinanceItems.Item(i);
            const auto text = [](const char *t) { return QString::fromUtf8(t); };
            // The actual principal line of a borrowing reads "1/4 1000 расход руб A тело банк":
            // type, source, value, direction, currency, account, commodity, organization. Anything
            // unexpected becomes "?", so a wrong reference shows up in the text comparison.
            lines << QStringLiteral("%1/%2 %3 %4 %5%6%7%8")
                         .arg(int(f.FinanceType))
                         .arg(int(f.FinanceSource))
                         .arg(f.Val)
                         .arg(text(f.IsIncome ? "доход" : "расход"))
                         .arg(text(f.MoneyType == Rub ? "руб" : "?"))
                         .arg(text(f.Account == A ? " A" : " ?"))
                         .arg(text(f.Comm == Loan ? " тело" : f.Comm == Percent ? " проценты" : " ?"))
                         .arg(text(f.Organization == Bank ? " банк" : " ?"));
        }
        return lines;
    }

    // Values come in the order the query returns them, so a query over several rows needs an ORDER
    // BY.
    QList<int> Flags(const QString &sql)
    {
        QList<int> flags;
        for (const TVariant &v : Column(sql))
            flags << v.AsInteger();
        return flags;
    }

    // C is TLending or TBorrowing. The callback adds the payments before the single Save, so the
    // credit and its payments are stored together; the tests then go on by Id.
    template <class C>
    TId SaveCredit(const QString &name, const std::function<void(TCredit &)> &payments)
    {
        auto c = NewCredit<C>(name, A, 100000, Day(2024, 1, 15));
        payments(*c);
        c->Save();
        return c->Id();
    }
};

TEST_F(CreditCalendarObject, APaymentIsAnObjectOnItsDayWithItsMoneyLines)
{
    // The thousands separator in the names is U+00A0. It looks like a plain space in the source,
    // hence the named constant.
    const QString nbsp = QString(QChar(0x00A0));
    struct TCase
    {
        const char *What;
        bool Lending;
        TCreditPaymentStatus Status;
        double Increase; // < 0: a retirement of 1 000 and 50
        QString Name;
        bool Executed;
        QStringList Lines;
    };
    // The sum in the name is principal plus interest, 1000 + 50. For an increase it is the
    // increase alone, 2500, though 1000 and 50 are passed then too.
    const QString planned = "Ипотека (1" + nbsp + "050,00 руб.)";
    // An executed payment keeps its plan lines and gains actual ones, four in all. A written-off
    // one also counts as executed but has plan lines only, and an increase has no money lines.
    const TCase cases[] = {
        {"planned borrowing",
         false,
         cpsPlanned,
         -1,
         planned,
         false,
         {"0/5 50 расход руб A проценты банк", "0/4 1000 расход руб A тело банк"}},
        {"planned lending",
         true,
         cpsPlanned,
         -1,
         planned,
         false,
         {"0/5 50 доход руб A проценты банк", "0/4 1000 доход руб A тело банк"}},
        {"executed",
         false,
         cpsExecuted,
         -1,
         planned,
         true,
         {"0/5 50 расход руб A проценты банк", "0/4 1000 расход руб A тело банк", "1/5 50 расход руб A проценты банк",
          "1/4 1000 расход руб A тело банк"}},
        {"written off",
         false,
         cpsDecommissioned,
         -1,
         planned,
         true,
         {"0/5 50 расход руб A проценты банк", "0/4 1000 расход руб A тело банк"}},
        {"increase", false, cpsPlanned, 2500, "Ипотека (2" + nbsp + "500,00 руб.)", false, {}},
    };
    for (const TCase &c : cases) {
        // The cases share one database. Leftovers from the previous case would break the count of
        // one object and the payment Id query below, which has no WHERE.
        Exec("DELETE FROM Borrowing");
        Exec("DELETE FROM Lending");
        const auto fill = [&](TCredit &credit) { AddPayment(credit, June(10), 1000, 50, c.Status, c.Increase); };
        const TId credit = c.Lending ? SaveCredit<TLending>("Ипотека", fill) : SaveCredit<TBorrowing>("Ипотека", fill);
        std::unique_ptr<TCalendar> holder;
        const QList<TCalendarObject *> objects = JuneObjects(holder, c.Lending ? "LendingPayment" : "BorrowingPayment");
        // Must be fatal: first() on an empty list is undefined.
        ASSERT_EQ(objects.size(), 1) << c.What;
        auto *o = dynamic_cast<TCreditCalendarObject *>(objects.first());
        ASSERT_TRUE(o) << c.What;
        EXPECT_EQ(o->Name, c.Name) << c.What;
        EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn", o->DateTime), "10.06.2024 00:00") << c.What;
        EXPECT_EQ(o->Executed, c.Executed) << c.What;
        EXPECT_FALSE(o->Deleted) << c.What;
        EXPECT_EQ(o->CreditId, credit) << c.What;
        EXPECT_EQ(o->PaymentId, Cell(c.Lending ? "SELECT Id FROM LendingPayment" : "SELECT Id FROM BorrowingPayment")
                                    .AsInt64())
            << c.What;
        EXPECT_EQ(o->CreditClass, c.Lending ? TLending::StoredClass() : TBorrowing::StoredClass()) << c.What;
        EXPECT_EQ(Lines(*o), c.Lines) << c.What;
    }
}

TEST_F(CreditCalendarObject, OnlyTheLinesAskedForAreMade)
{
    SaveCredit<TBorrowing>("Ипотека", [&](TCredit &c) { AddPayment(c, June(10), 1000, 50, cpsExecuted); });
    struct TCase
    {
        TCalendarFinanceSet Sources, Types;
        QStringList Lines;
    };
    // The executed payment has four possible lines, and each mask pair cuts them down: principal
    // with actual leaves one of the four. A source that payments don't use, or an empty type mask,
    // leaves none, yet the object itself is still listed.
    const TCase cases[] = {
        {1u << cfsCreditPrincipal, 1u << cftActual, {"1/4 1000 расход руб A тело банк"}},
        {1u << cfsCreditInterest, 1u << cftPlan, {"0/5 50 расход руб A проценты банк"}},
        {1u << cfsIncome, (1u << cftPlan) | (1u << cftActual), {}},
        {(1u << cfsCreditPrincipal) | (1u << cfsCreditInterest), 0, {}},
    };
    for (const TCase &c : cases) {
        TCalendarArgs args;
        args.FinanceSources = c.Sources;
        args.FinanceTypes = c.Types;
        std::unique_ptr<TCalendar> holder;
        const QList<TCalendarObject *> objects = JuneObjects(holder, "BorrowingPayment", args, false);
        ASSERT_EQ(objects.size(), 1);
        EXPECT_EQ(Lines(*objects.first()), c.Lines) << c.Sources << " " << c.Types;
    }
}

TEST_F(CreditCalendarObject, FiltersOfHiddenExecutedAndUsers)
{
    const TId other = NewNamed<TUserVL>("Анна");
    SaveCredit<TBorrowing>("Ипотека", [&](TCredit &c) {
        // Executed payments come first; the first and the last lie outside the window.
        AddPayment(c, Day(2024, 5, 31), 700, 7, cpsExecuted);
        AddPayment(c, June(3), 100, 1, cpsExecuted);
        AddPayment(c, June(5), 200, 2);
        // AddPayment returns the new payment, so its attributes can be changed here before
        // SaveCredit stores everything.
        AddPayment(c, June(7), 300, 3)->SetAttrValue("HiddenInCalendar", true);
        AddPayment(c, June(9), 400, 4)->SetAttrValue("UserVL", other);
        AddPayment(c, June(11), 500, 5)->SetAttrValue("UserVL", TVariant::Null());
        AddPayment(c, Day(2024, 7, 1), 600, 6);
    });
    struct TCase
    {
        const char *What;
        TVariant Deleted, Executed;
        TIdArray Users;
        QStringList Days;
    };
    // A null Deleted or Executed and an empty user list mean no filtering. The payment of the 11th
    // has no user and still passes the filter by this user; only the 9th, which belongs to the
    // other user, drops out.
    const TCase cases[] = {
        {"everything", TVariant::Null(), TVariant::Null(), {}, {"03", "05", "07 скрыт", "09", "11"}},
        {"not hidden", false, TVariant::Null(), {}, {"03", "05", "09", "11"}},
        {"hidden", true, TVariant::Null(), {}, {"07 скрыт"}},
        {"not executed", TVariant::Null(), false, {}, {"05", "07 скрыт", "09", "11"}},
        {"executed", TVariant::Null(), true, {}, {"03"}},
        {"this user", TVariant::Null(), TVariant::Null(), {User}, {"03", "05", "07 скрыт", "11"}},
        {"either user", TVariant::Null(), TVariant::Null(), {User, other}, {"03", "05", "07 скрыт", "09", "11"}},
    };
    for (const TCase &c : cases) {
        TCalendarArgs args;
        args.Deleted = c.Deleted;
        args.Executed = c.Executed;
        args.UserIds = c.Users;
        // Declared outside the loop below so that the calendar lives while its objects are read.
        std::unique_ptr<TCalendar> holder;
        QStringList days;
        for (const TCalendarObject *o : JuneObjects(holder, "BorrowingPayment", args))
            days << FormatDateTime(u"dd", o->DateTime) + (o->Deleted ? " скрыт" : "");
        EXPECT_EQ(days, c.Days) << c.What;
    }
}

TEST_F(CreditCalendarObject, RemovingHidesThePaymentInItsOwnTransaction)
{
    const TId credit = SaveCredit<TLending>("Займ другу", [&](TCredit &c) {
        AddPayment(c, June(3), 100, 1);
        AddPayment(c, June(5), 200, 2);
    });
    std::unique_ptr<TCalendar> holder;
    const QList<TCalendarObject *> objects = JuneObjects(holder, "LendingPayment");
    ASSERT_EQ(objects.size(), 2);
    const TId second = static_cast<TCreditCalendarObject *>(objects.at(1))->PaymentId;
    // Read before the removal, to show that hiding one payment raises the version of its credit by
    // exactly one.
    const TId version = Cell("SELECT ObjVersion FROM Lending WHERE Id = ?", {credit}).AsInt64();
    // Takes effect in the database at once, with no Save here: only the payment of the 5th gets
    // the flag, giving {0, 1} by date.
    objects.at(1)->RemoveFromCalendar();
    EXPECT_EQ(Flags("SELECT HiddenInCalendar FROM LendingPayment ORDER BY PaymentDate"), (QList<int>{0, 1}));
    EXPECT_EQ(Cell("SELECT ObjVersion FROM Lending WHERE Id = ?", {credit}).AsInt64(), version + 1);

    // A payment deleted meanwhile, and then its credit: nothing changes, nothing is raised.
    Exec("DELETE FROM LendingPayment WHERE Id <> ?", {second});
    // This object is still in memory though its row is gone. The remaining row keeps the flag set
    // earlier.
    objects.at(0)->RemoveFromCalendar();
    EXPECT_EQ(Flags("SELECT HiddenInCalendar FROM LendingPayment"), QList<int>{1});
    Exec("DELETE FROM Lending");
    EXPECT_NO_THROW(objects.at(1)->RemoveFromCalendar());
}

TEST_F(CreditCalendarObject, TheKindsAreRegisteredAfterTheEventSubjects)
{
    const QList<ICalendarObjectClassPtr> kinds = GetCalendarClassesRegistry().GetItems();
    QStringList names;
    for (const ICalendarObjectClassPtr &k : kinds)
        names << k->GetName();
    const int borrowing = int(names.indexOf("BorrowingPayment"));
    // indexOf gives -1 for a missing name, which would make the position checks below meaningless,
    // so the test stops here.
    ASSERT_GE(borrowing, 0);
    EXPECT_EQ(names.indexOf("LendingPayment"), borrowing + 1);
    EXPECT_LT(names.indexOf("CalendarNote"), borrowing);
    const ICalendarObjectClassPtr lending = GetCalendarClassesRegistry().FindByName("LendingPayment");
    EXPECT_EQ(lending->GetObjectClass(), TLendingPayment::StaticClass());
    EXPECT_EQ(lending->GetRepositoryNames(), QStringList{"LendingPayment"});
}

} // namespace
