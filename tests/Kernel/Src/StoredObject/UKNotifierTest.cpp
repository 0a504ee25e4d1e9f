/*
 * Checks how changes of table rows reach their subscribers. TNotifier calls the handlers
 * registered for a table name, and TNotificationCollector merges the changes added to it and sends
 * them through the notifier on Flush. A TSubscriber writes what it receives as text into a log, so
 * a test compares contents and order in one step. The collector tests work on the process-wide
 * notifier and collector, so their fixture must subscribe before each test, then unsubscribe and
 * clear after it.
 */
#include "UKNotificationCollector.h"
#include "UKNotifier.h"
#include "UKException.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// A subscriber that logs what it receives and may act while it is called.
class TSubscriber
{
public:
    // The log is held by reference, so it must outlive the subscriber. Several subscribers share
    // one log, which shows the order between them.
    TSubscriber(QString name, QStringList &log)
        : Name(std::move(name))
        , m_log(log)
    {
    }
    // Writes "name:table id/kind", with the kind as its number: 0 inserted, 1 changed, 2 deleted.
    // A subscriber "a" told of a change of object 7 in ACCOUNT logs "a:ACCOUNT 7/1"; without
    // objects the entry ends after the table.
    void Handle(const TNotification &n)
    {
        QString entry = Name + QLatin1Char(':') + n.Id;
        for (const TNotificationObject &o : n.Objects)
            entry += QStringLiteral(" %1/%2").arg(o.Id).arg(int(o.Kind));
        // Logged before OnCall runs, so a handler that throws still leaves its entry.
        m_log << entry;
        if (OnCall)
            OnCall();
    }
    // Each call makes a new handler value. Unsubscribing works because two handlers of the same
    // object and method count as equal.
    TNotificationHandler Handler() { return TNotificationHandler::Of(this, &TSubscriber::Handle); }

    QString Name;
    std::function<void()> OnCall;

private:
    QStringList &m_log;
};

TNotification Note(const QString &id)
{
    // One changed object with id 7, which shows up as " 7/1" in the logs.
    return TNotification{id, {{7, nkChanged}}};
}

} // namespace

TEST(NotifierTest, IdsAreTableNamesComparedWithoutRegardToCase)
{
    TNotifier notifier;
    QStringList log;
    TSubscriber a(QStringLiteral("a"), log);
    notifier.Subscribe(QStringLiteral("Account"), a.Handler());
    notifier.Notify(Note(QStringLiteral("ACCOUNT")));
    notifier.Notify(Note(QStringLiteral("Expense")));
    // The entry keeps the sender's spelling, not the subscriber's, and the Expense notification
    // reaches nobody.
    EXPECT_EQ(log, QStringList({"a:ACCOUNT 7/1"}));
}

TEST(NotifierTest, HandlersRunInRegistrationOrderAndAFailureIsDropped)
{
    TNotifier notifier;
    QStringList log;
    TSubscriber a(QStringLiteral("a"), log), b(QStringLiteral("b"), log);
    // The throw comes after a's entry is logged; Notify has to swallow it and still go on to b.
    a.OnCall = [] { throw EKernel(QStringLiteral("refresh failed")); };
    notifier.Subscribe(QStringLiteral("Account"), a.Handler());
    notifier.Subscribe(QStringLiteral("Account"), b.Handler());
    EXPECT_NO_THROW(notifier.Notify(Note(QStringLiteral("Account"))));
    EXPECT_EQ(log, QStringList({"a:Account 7/1", "b:Account 7/1"}));
}

TEST(NotifierTest, UnsubscribeRemovesEveryRegistrationOfThatHandlerOnly)
{
    TNotifier notifier;
    QStringList log;
    TSubscriber a(QStringLiteral("a"), log), b(QStringLiteral("b"), log);
    const QStringList ids{"Account", "Expense"};
    // With the next two lines this makes three registrations for Account, two of a and one of b: a
    // repeated one is kept, not merged.
    notifier.SubscribeMany(ids, a.Handler());
    notifier.Subscribe(QStringLiteral("Account"), a.Handler());
    notifier.Subscribe(QStringLiteral("Account"), b.Handler());
    EXPECT_EQ(notifier.SubscriberCount(QStringLiteral("account")), 3);

    // One call takes away both of a's registrations for Account as well as the one for Expense.
    notifier.UnsubscribeMany(ids, a.Handler());
    notifier.Notify(Note(QStringLiteral("Account")));
    notifier.Notify(Note(QStringLiteral("Expense")));
    EXPECT_EQ(log, QStringList({"b:Account 7/1"}));
    EXPECT_EQ(notifier.SubscriberCount(QStringLiteral("Expense")), 0);
}

// Subscribers that leave while a notification is sent must not make another one miss it.
TEST(NotifierTest, LeavingDuringANotificationMakesNoOtherSubscriberMissIt)
{
    struct Case
    {
        const char *name;
        int leaving;   // the subscriber that unsubscribes, when it is called
        int whom;      // the subscriber it unsubscribes
        QStringList expected;
    } cases[] = {
        {"first leaves", 0, 0, {"s0", "s1", "s2"}},
        {"middle leaves", 1, 1, {"s0", "s1", "s2"}},
        {"first removes the last", 0, 2, {"s0", "s1"}},
        {"last removes the first", 2, 0, {"s0", "s1", "s2"}},
    };
    // If s0 leaves during its own call, s1 moves to the first place, and a plain walk by index
    // would go on with s2 and skip s1. A subscriber removed before its turn is no longer called,
    // which is why "first removes the last" expects no s2.
    for (const Case &c : cases) {
        TNotifier notifier;
        QStringList log;
        std::vector<std::unique_ptr<TSubscriber>> subs;
        for (int i = 0; i < 3; ++i) {
            subs.push_back(std::make_unique<TSubscriber>(QStringLiteral("s%1").arg(i), log));
            notifier.Subscribe(QStringLiteral("Account"), subs.back()->Handler());
        }
        TSubscriber *whom = subs[size_t(c.whom)].get();
        // The lambda captures loop locals by reference; this holds because Notify runs within the
        // same pass.
        subs[size_t(c.leaving)]->OnCall = [&] { notifier.Unsubscribe(QStringLiteral("Account"), whom->Handler()); };
        notifier.Notify(TNotification{QStringLiteral("Account"), {}});
        // Cuts the entry down to the name: "s1:Account" becomes "s1".
        for (QString &entry : log)
            entry = entry.section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(notifier.SubscriberCount(QStringLiteral("Account")), 2) << c.name;
    }
}

TEST(NotifierTest, ASubscriberAddedDuringANotificationHearsTheNextOne)
{
    TNotifier notifier;
    QStringList log;
    TSubscriber a(QStringLiteral("a"), log), b(QStringLiteral("b"), log);
    a.OnCall = [&] {
        notifier.Subscribe(QStringLiteral("Account"), b.Handler());
        a.OnCall = nullptr;
    };
    notifier.Subscribe(QStringLiteral("Account"), a.Handler());
    notifier.Notify(Note(QStringLiteral("Account")));
    notifier.Notify(Note(QStringLiteral("Account")));
    // The first round logs a alone, although b was registered during it; the second calls both in
    // order of registration.
    EXPECT_EQ(log, QStringList({"a:Account 7/1", "a:Account 7/1", "b:Account 7/1"}));
}

namespace {
class NotificationCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other tests in the process may have left changes behind, which would otherwise come out
        // in this test's first Flush.
        GetNotificationCollector().Clear();
        for (const char *table : {"ACCOUNT", "EXPENSE", "INCOME"})
            GetNotifier().Subscribe(QString::fromLatin1(table), Sub.Handler());
    }
    void TearDown() override
    {
        // The notifier outlives the fixture, so the handler must go before Sub is destroyed, or a
        // later notification would call a dead object.
        GetNotifier().UnsubscribeMany({"ACCOUNT", "EXPENSE", "INCOME"}, Sub.Handler());
        GetNotificationCollector().Clear();
    }
    // Declared before Sub, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    QStringList Log;
    TSubscriber Sub{QStringLiteral("s"), Log};
};
} // namespace

TEST_F(NotificationCollectorTest, EachObjectIsAnnouncedOnceWithItsStrongestChange)
{
    // The highest kind wins, so inserted (0) followed by changed (1) is told as 5/1. An object
    // both inserted and deleted before the flush cancels out, and no notification is sent at all.
    struct Case
    {
        const char *name;
        QList<TNotificationKind> kinds; // of the object 5
        QStringList expected;
    } cases[] = {
        {"inserted", {nkInserted}, {"s:ACCOUNT 5/0"}},
        {"inserted then changed", {nkInserted, nkChanged}, {"s:ACCOUNT 5/1"}},
        {"changed twice", {nkChanged, nkChanged}, {"s:ACCOUNT 5/1"}},
        {"changed then deleted", {nkChanged, nkDeleted}, {"s:ACCOUNT 5/2"}},
        {"inserted then deleted", {nkInserted, nkChanged, nkDeleted}, {}},
    };
    for (const Case &c : cases) {
        Log.clear();
        for (TNotificationKind k : c.kinds)
            GetNotificationCollector().Add(QStringLiteral("Account"), k, 5);
        GetNotificationCollector().Flush();
        EXPECT_EQ(Log, c.expected) << c.name;
        // Flush leaves the collector empty even when everything cancelled out.
        EXPECT_TRUE(GetNotificationCollector().IsEmpty()) << c.name;
    }
}

TEST_F(NotificationCollectorTest, TablesAndIdsComeInAscendingOrder)
{
    TNotificationCollector &c = GetNotificationCollector();
    // Names differing in case fall under one upper-case table name, and ids are sorted as numbers:
    // 30, 4 and 12 for Expense come out as 4, 12, 30.
    c.Add(QStringLiteral("income"), nkInserted, 9);
    c.Add(QStringLiteral("Expense"), nkChanged, 30);
    c.Add(QStringLiteral("EXPENSE"), nkInserted, 4);
    c.Add(QStringLiteral("Account"), nkDeleted, 2);
    c.Add(QStringLiteral("Expense"), nkDeleted, 12);
    c.Flush();
    c.Flush(); // nothing left
    EXPECT_EQ(Log, QStringList({"s:ACCOUNT 2/2", "s:EXPENSE 4/0 12/2 30/1", "s:INCOME 9/0"}));
}

TEST_F(NotificationCollectorTest, IdZeroMarksTheWholeTableAsChanged)
{
    TNotificationCollector &c = GetNotificationCollector();
    // The mark with id 0 swallows the insert before it and the delete after it, leaving a single
    // "0/1".
    c.Add(QStringLiteral("Account"), nkInserted, 4);
    c.Add(QStringLiteral("Account"), nkChanged, 0);
    c.Add(QStringLiteral("Account"), nkDeleted, 8); // the table is marked already
    c.Flush();
    EXPECT_EQ(Log, QStringList({"s:ACCOUNT 0/1"}));
}

TEST_F(NotificationCollectorTest, ClearForgetsEverything)
{
    GetNotificationCollector().Add(QStringLiteral("Account"), nkInserted, 4);
    GetNotificationCollector().Clear();
    GetNotificationCollector().Flush();
    EXPECT_TRUE(Log.isEmpty());
}
