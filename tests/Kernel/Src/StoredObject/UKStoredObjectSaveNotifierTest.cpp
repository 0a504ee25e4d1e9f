/*
 * Checks against a Firebird test database that saves and deletes recorded with the notifier reach
 * subscribers only once the outermost transaction commits, merged into one notification. The
 * fixture's Save writes a row and records it within one transaction; Handle turns the notification
 * that comes back into a line of Log, which the tests compare. The collector and the subscriptions
 * are reached through global accessors, so set-up and tear-down have to leave both empty of this
 * test's traces.
 */
#include "../Storage/FirebirdTestDb.h"
#include "UKStorageException.h"
#include "UKStoredObjectSaveNotifier.h"

#include <gtest/gtest.h>

namespace {

class StoredObjectSaveNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The collector is shared by the process: entries left by an earlier test could otherwise
        // turn up in this one's Log.
        GetNotificationCollector().Clear();
        Notifier = TStoredObjectSaveNotifier::Create(Db.Storage);
        Db.Exec(QStringLiteral("CREATE TABLE Account (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40))"));
        GetNotifier().SubscribeMany(Tables, Handler());
    }
    void TearDown() override
    {
        GetNotifier().UnsubscribeMany(Tables, Handler());
        GetNotificationCollector().Clear();
    }

    // One Log entry per notification: its id, then id/kind for each object. In the expected texts
    // kind 0 goes with an insert, 1 with an update and 2 with a delete.
    void Handle(const TNotification &n)
    {
        QString entry = n.Id;
        for (const TNotificationObject &o : n.Objects)
            entry += QStringLiteral(" %1/%2").arg(o.Id).arg(int(o.Kind));
        Log << entry;
        // Called after the entry is logged, so a save made from here logs behind the one that
        // caused it.
        if (OnNotification)
            OnNotification(n);
    }
    // SetUp and TearDown each build a handler from the same object and method; unsubscribing
    // relies on the two counting as equal.
    TNotificationHandler Handler() { return TNotificationHandler::Of(this, &StoredObjectSaveNotifierTest::Handle); }

    // A row written inside a transaction of its own, as a save does.
    void Save(qint64 id, const QString &name, bool isNew)
    {
        IStorage &s = *Db.Storage;
        s.StartTransaction();
        try {
            if (isNew)
                Db.Exec(QStringLiteral("INSERT INTO Account (Id, Name) VALUES (:Id, :Name)"), {id, name});
            else
                Db.Exec(QStringLiteral("UPDATE Account SET Name = :Name WHERE Id = :Id"), {name, id});
            // Recorded between the statement and the commit: a failing statement skips it, and the
            // commit is what releases the announcement.
            Notifier->RecordSaved(QStringLiteral("Account"), isNew, id);
            s.Commit();
        } catch (...) {
            s.Rollback();
            throw;
        }
    }

    const QStringList Tables{"Account", "Expense"};
    TTestDatabase Db;
    TStoredObjectSaveNotifierPtr Notifier;
    QStringList Log;
    std::function<void(const TNotification &)> OnNotification;
};

} // namespace

TEST_F(StoredObjectSaveNotifierTest, SavesInsideAnOuterTransactionAreAnnouncedOnceAfterItCommits)
{
    IStorage &s = *Db.Storage;
    s.StartTransaction();
    Save(1, QStringLiteral("Наличные"), true);
    Save(2, QStringLiteral("Карта"), true);
    Save(1, QStringLiteral("Кошелёк"), false);
    Save(3, QStringLiteral("Вклад"), true);
    EXPECT_TRUE(Log.isEmpty()); // the inner commits announce nothing
    s.Commit();
    // Row 1 was inserted and then updated, yet it appears once, with the later kind 1.
    EXPECT_EQ(Log, QStringList({"ACCOUNT 1/1 2/0 3/0"}));
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT COUNT(*) FROM Account")), TVariantDynArray({qint64(3)}));
}

TEST_F(StoredObjectSaveNotifierTest, NothingIsAnnouncedAfterARollback)
{
    IStorage &s = *Db.Storage;
    s.StartTransaction();
    Save(1, QStringLiteral("Наличные"), true);
    Save(2, QStringLiteral("Карта"), true);
    s.Rollback();
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_TRUE(GetNotificationCollector().IsEmpty());
    EXPECT_TRUE(Db.Column(QStringLiteral("SELECT Id FROM Account")).isEmpty());

    Save(4, QStringLiteral("Вклад"), true); // the next transaction starts clean
    EXPECT_EQ(Log, QStringList({"ACCOUNT 4/0"}));
}

TEST_F(StoredObjectSaveNotifierTest, AFailedSaveInsideAnOuterTransactionWithdrawsTheWholeAnnouncement)
{
    IStorage &s = *Db.Storage;
    s.StartTransaction();
    Save(1, QStringLiteral("Наличные"), true);
    EXPECT_THROW(Save(1, QStringLiteral("Дубль"), true), EStorage); // the key is taken
    // Save has already rolled back its inner level. This call closes the outer one, and row 1,
    // recorded before the failure, must not surface either.
    s.Rollback();
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(StoredObjectSaveNotifierTest, DeletesAreAnnouncedByTheirFirstKeyValue)
{
    Save(1, QStringLiteral("Наличные"), true);
    // Drops "ACCOUNT 1/0" from the preparing save, so that only the delete is compared.
    Log.clear();
    IStorage &s = *Db.Storage;
    s.StartTransaction();
    Db.Exec(QStringLiteral("DELETE FROM Account WHERE Id = 1"));
    Notifier->RecordDeleted(QStringLiteral("Account"), {qint64(1)});
    s.Commit();
    EXPECT_EQ(Log, QStringList({"ACCOUNT 1/2"}));
}

TEST_F(StoredObjectSaveNotifierTest, ASaveMadeByASubscriberIsAnnouncedAfterItsOwnCommit)
{
    OnNotification = [this](const TNotification &n) {
        // The nested save notifies this handler again with id 2; without the condition it would
        // try to insert row 2 a second time.
        if (n.Objects.first().Id == 1)
            Save(2, QStringLiteral("Копия"), true);
    };
    Save(1, QStringLiteral("Наличные"), true);
    EXPECT_EQ(Log, QStringList({"ACCOUNT 1/0", "ACCOUNT 2/0"}));
}

TEST_F(StoredObjectSaveNotifierTest, TheNotifierListensToItsStorage)
{
    const IStorageHandlersPtr handlers = Db.Storage->GetHandlers();
    bool found = false;
    for (int i = 0; i < handlers->Count(); ++i)
        found = found || handlers->Get(i) == Notifier;
    EXPECT_TRUE(found);
}
