/*
 * Pins down the order of events, database steps and level changes in a storage, with a recording
 * storage in place of a database. The storage and its handlers write to one Log, so their order
 * can be read from a single list. Injected faults show which exceptions reach the caller and which
 * go to the application exception handler, which the fixture redirects into reported. The last
 * tests cover the metadata cache, the default storage and the copying of query parameters.
 */
#include "TestStorage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>

namespace {
// Logs every event into the storage's own log; throws in the events named in Faults.
class TLogHandler : public TBasicStorageHandler
{
public:
    // Holds the storage by reference: the storage's handler list shares ownership of the handler,
    // so a shared pointer back would form a cycle and neither would be destroyed.
    TLogHandler(TRecordingStorage &log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    QStringList Faults;
    std::function<void(const QString &event)> OnEvent;

    void BeforeConnect(IStorage &) override { Event("BeforeConnect"); }
    void AfterConnect(IStorage &) override { Event("AfterConnect"); }
    void BeforeDisconnect(IStorage &) override { Event("BeforeDisconnect"); }
    void AfterDisconnect(IStorage &) override { Event("AfterDisconnect"); }
    void BeforeStartTransaction(IStorage &) override { Event("BeforeStart"); }
    void AfterStartTransaction(IStorage &s) override { Event("AfterStart" + QString::number(s.GetTransactionLevel())); }
    // After commit and rollback the level tells a listener whether the outermost transaction ended.
    void BeforeCommit(IStorage &) override { Event("BeforeCommit"); }
    void AfterCommit(IStorage &s) override { Event("AfterCommit" + QString::number(s.GetTransactionLevel())); }
    void BeforeRollback(IStorage &) override { Event("BeforeRollback"); }
    void AfterRollback(IStorage &s) override { Event("AfterRollback" + QString::number(s.GetTransactionLevel())); }

private:
    // The entry is written before OnEvent and the fault check, so an event that throws still shows
    // in the log.
    void Event(const QString &event)
    {
        m_log.Log << m_name + QLatin1Char('.') + event;
        if (OnEvent)
            OnEvent(event);
        // Matching by prefix lets a fault named AfterCommit hit AfterCommit0 and AfterCommit1
        // alike, since the level is part of the event text.
        for (const QString &f : Faults)
            if (event.startsWith(f))
                throw EKernel(m_name + QLatin1Char(' ') + event);
    }
    TRecordingStorage &m_log;
    QString m_name;
};

class StorageBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s = std::make_shared<TRecordingStorage>();
        h = std::make_shared<TLogHandler>(*s, "h");
        s->GetHandlers()->Add(h);
        // The lambda captures the fixture, so it must be uninstalled in TearDown before the
        // fixture is destroyed.
        oldHandler = SetApplicationExceptionHandler([this](TObject *, std::exception_ptr e) {
            reported << GetExceptionMessage(e);
        });
    }
    // The process's own handler comes back for the suites that follow in the same process.
    void TearDown() override { SetApplicationExceptionHandler(oldHandler); }

    TApplicationExceptionHandler oldHandler;

    std::shared_ptr<TRecordingStorage> s;
    std::shared_ptr<TLogHandler> h;
    QStringList reported;
};
} // namespace

TEST_F(StorageBase, OnlyTheOutermostTransactionReachesTheDatabase)
{
    QList<int> levels;
    s->StartTransaction();
    levels << s->GetTransactionLevel();
    s->StartTransaction();
    levels << s->GetTransactionLevel();
    s->Commit();
    levels << s->GetTransactionLevel();
    s->Commit();
    levels << s->GetTransactionLevel();
    EXPECT_EQ(levels, (QList<int>{1, 2, 1, 0}));
    // Handlers run for the inner pair too, yet start and commit appear once. The level has already
    // changed when an After handler reads it: 1 then 2 going up, 1 then 0 coming down.
    EXPECT_EQ(s->Log, (QStringList{"h.BeforeStart", "start", "h.AfterStart1", "h.BeforeStart", "h.AfterStart2",
                                   "h.BeforeCommit", "h.AfterCommit1", "h.BeforeCommit", "commit", "h.AfterCommit0"}));
}

TEST_F(StorageBase, InnerRollbackOnlyCountsDown)
{
    s->StartTransaction();
    s->StartTransaction();
    // Takes the level from 2 to 1 without a database rollback, so the Commit that follows is the
    // outermost one and does commit.
    s->Rollback();
    s->Commit();
    // The pattern keeps entries made of lower-case letters alone, which drops the handler entries
    // with their dot and capitals and leaves the database steps.
    EXPECT_EQ(s->Log.filter(QRegularExpression("^[a-z]+$")), (QStringList{"start", "commit"}));
    EXPECT_EQ(s->GetTransactionLevel(), 0);
}

TEST_F(StorageBase, NotInTransactionBeforeOrAfterHandlers)
{
    // Commit checks the level before it calls handlers, Rollback after BeforeRollback; neither
    // lets the level fall below 0.
    EXPECT_THROW(s->Commit(), ENotInTransaction);
    EXPECT_TRUE(s->Log.isEmpty()); // no handler ran
    EXPECT_THROW(s->Rollback(), ENotInTransaction);
    EXPECT_EQ(s->Log, QStringList{"h.BeforeRollback"}); // handlers ran first
    EXPECT_EQ(s->GetTransactionLevel(), 0);
}

TEST_F(StorageBase, FailedDatabaseCommitKeepsTheLevelForRollback)
{
    // The fault strikes before a commit step is logged. Because the level stays at 1, the Rollback
    // below still counts as the outermost and reaches the database; a level lowered too early
    // would make it throw ENotInTransaction.
    s->CommitFault = [] { throw EKernel("lost connection"); };
    s->StartTransaction();
    EXPECT_THROW(s->Commit(), EKernel);
    EXPECT_EQ(s->GetTransactionLevel(), 1);
    s->Rollback();
    EXPECT_EQ(s->GetTransactionLevel(), 0);
    EXPECT_EQ(s->Log.filter(QRegularExpression("^[a-z]+$")), (QStringList{"start", "rollback"}));
    EXPECT_FALSE(s->Log.contains("h.AfterCommit0"));
}

TEST_F(StorageBase, BeforeHandlersStopAfterHandlersAreReported)
{
    const struct
    {
        const char *fault;
        std::function<void(TRecordingStorage &)> run;
        // True when the exception must reach the caller and end the operation; otherwise it is
        // reported and the operation goes on.
        bool stops;
        const char *dbStep; // expected in the log whether or not it stops
        // Level left at the end: a stopped BeforeCommit leaves 1, since the transaction is still
        // open, while a failing AfterCommit finds the commit done and leaves 0.
        int level;
    } cases[] = {
        {"BeforeStart", [](TRecordingStorage &st) { st.StartTransaction(); }, true, nullptr, 0},
        {"AfterStart", [](TRecordingStorage &st) { st.StartTransaction(); }, false, "start", 1},
        {"BeforeCommit", [](TRecordingStorage &st) { st.StartTransaction(); st.Commit(); }, true, "start", 1},
        {"AfterCommit", [](TRecordingStorage &st) { st.StartTransaction(); st.Commit(); }, false, "commit", 0},
        {"BeforeRollback", [](TRecordingStorage &st) { st.StartTransaction(); st.Rollback(); }, false, "rollback", 0},
        {"AfterRollback", [](TRecordingStorage &st) { st.StartTransaction(); st.Rollback(); }, false, "rollback", 0},
        {"BeforeConnect", [](TRecordingStorage &st) { st.Connect("", "db", "", ""); }, true, nullptr, 0},
        {"AfterConnect", [](TRecordingStorage &st) { st.Connect("", "db", "", ""); }, false, "connect |db||", 0},
        {"BeforeDisconnect", [](TRecordingStorage &st) { st.Disconnect(); }, false, "disconnect", 0},
        {"AfterDisconnect", [](TRecordingStorage &st) { st.Disconnect(); }, false, "disconnect", 0},
    };
    for (const auto &c : cases) {
        // A fresh storage per case keeps logs and levels apart; reported belongs to the fixture
        // and has to be cleared by hand.
        auto st = std::make_shared<TRecordingStorage>();
        auto first = std::make_shared<TLogHandler>(*st, "a");
        auto second = std::make_shared<TLogHandler>(*st, "b");
        // Only the first handler fails, so the second one's entry shows whether the event went on
        // after the exception.
        first->Faults << c.fault;
        st->GetHandlers()->Add(first);
        st->GetHandlers()->Add(second);
        reported.clear();
        bool raised = false;
        try {
            c.run(*st);
        } catch (const EKernel &) {
            raised = true;
        }
        EXPECT_EQ(raised, c.stops) << c.fault;
        EXPECT_EQ(reported.size(), c.stops ? 0 : 1) << c.fault;
        // a stopping handler keeps the next one from running; a reported one does not
        const QString next = QStringLiteral("b.") + c.fault;
        EXPECT_EQ(std::any_of(st->Log.cbegin(), st->Log.cend(), [&](const QString &l) { return l.startsWith(next); }),
                  !c.stops)
            << c.fault;
        if (c.dbStep) {
            EXPECT_TRUE(st->Log.contains(QString::fromUtf8(c.dbStep))) << c.fault;
        }
        EXPECT_EQ(st->GetTransactionLevel(), c.level) << c.fault;
        if (c.stops && QString(c.fault) == "BeforeConnect") {
            EXPECT_FALSE(st->IsConnected());
        }
    }
}

TEST_F(StorageBase, HandlerRemovedDuringAnEventIsCalledUntilItEnds)
{
    auto other = std::make_shared<TLogHandler>(*s, "o");
    s->GetHandlers()->Add(other);
    TLogHandler *o = other.get();
    h->OnEvent = [this, o](const QString &event) {
        if (event.startsWith("AfterCommit")) {
            s->GetHandlers()->Remove(h);
            // The local shared pointer is gone by the time this runs, so the list is searched by
            // address for the entry to pass to Remove.
            for (int i = 0; i < s->GetHandlers()->Count(); ++i)
                if (s->GetHandlers()->Get(i).get() == o)
                    s->GetHandlers()->Remove(s->GetHandlers()->Get(i));
            s->GetHandlers()->Add(std::make_shared<TLogHandler>(*s, "n"));
        }
    };
    // Leaves the list as the owner of "o", so once Remove has run, the event in progress must
    // itself keep the handler alive.
    other.reset();
    s->StartTransaction();
    s->Commit();
    // the running event still reaches "o", removed meanwhile; "n" waits for the next event
    EXPECT_TRUE(s->Log.contains("o.AfterCommit0"));
    EXPECT_FALSE(s->Log.join(',').contains("n.AfterCommit"));
    s->Log.clear();
    s->StartTransaction();
    EXPECT_EQ(s->Log, (QStringList{"n.BeforeStart", "start", "n.AfterStart1"}));
}

TEST_F(StorageBase, ConnectAndDisconnect)
{
    s->Connect("srv", "db.fdb", "user", "pw");
    EXPECT_TRUE(s->IsConnected());
    s->StartTransaction();
    s->Disconnect();
    EXPECT_FALSE(s->IsConnected());
    // Disconnect drops the open transaction: the level returns to 0 with no rollback step or
    // rollback event in the log.
    EXPECT_EQ(s->GetTransactionLevel(), 0);
    EXPECT_EQ(s->Log, (QStringList{"h.BeforeConnect", "connect srv|db.fdb|user|pw", "h.AfterConnect",
                                   "h.BeforeStart", "start", "h.AfterStart1", "h.BeforeDisconnect", "disconnect",
                                   "h.AfterDisconnect"}));
}

TEST_F(StorageBase, DestroyingAConnectedStorageDisconnects)
{
    // Lives outside the block because the storage's own Log is destroyed with the storage.
    QStringList log;
    {
        auto st = std::make_shared<TRecordingStorage>();
        class TKeep : public TBasicStorageHandler
        {
        public:
            explicit TKeep(QStringList &l) : m_l(l) {}
            void AfterDisconnect(IStorage &) override { m_l << "after disconnect"; }
            QStringList &m_l;
        };
        st->GetHandlers()->Add(std::make_shared<TKeep>(log));
        st->Connect("", "db", "", "");
    }
    EXPECT_EQ(log, QStringList{"after disconnect"});
}

TEST_F(StorageBase, MetaDataIsReadOncePerTableUntilCleared)
{
    s->AddTable("Account", {"Id", "Name"});
    auto a = s->GetMetaData("Account");
    auto b = s->GetMetaData("ACCOUNT");
    // Compares pointers: names differing in case share one cached object, so the count below stays
    // at 1.
    EXPECT_EQ(a, b);
    EXPECT_EQ(s->MetaDataReads, 1);
    s->Disconnect(); // disconnecting keeps the cache
    s->GetMetaData("account");
    EXPECT_EQ(s->MetaDataReads, 1);
    // The cached entry still describes two fields, so the cache is cleared to make the next
    // request read the table again, the second read counted.
    s->AddTable("Account", {"Id", "Name", "Extra"});
    s->ClearMetaDataCache();
    EXPECT_EQ(s->GetMetaData("Account")->FieldCount(), 3);
    EXPECT_EQ(s->MetaDataReads, 2);
    EXPECT_THROW(s->GetMetaData("Nothing"), ERepositoryNotFound);
}

TEST_F(StorageBase, DefaultStorageAndQueryParams)
{
    // The default is shared by the whole process, so it is emptied here and again after use to
    // keep tests independent.
    SetDefaultStorage(nullptr);
    EXPECT_THROW(GetStorage(), EMissingStorage);
    EXPECT_EQ(GetStorage(s), s);
    SetDefaultStorage(s);
    EXPECT_EQ(GetStorage(nullptr), s);
    SetDefaultStorage(nullptr);

    class TTwoParams : public TUserDefinedQuery
    {
    public:
        TTwoParams() : TUserDefinedQuery(std::make_shared<TUserDefinedMetaData>(QStringList{}, QList<TAttrType>{}), {}) {}
        TVariantDynArray Params{TVariant("a"), TVariant("b")};
        int GetParamCount() override { return 2; }
        void SetParamValue(int i, const TVariant &v) override { Params[i] = v; }
    } q;
    // Copies as many values as both sides have: the surplus 3 is dropped here, and the shorter
    // list below changes the first parameter and leaves the second at 2.
    CopyQueryParams(q, {1, 2, 3});
    EXPECT_EQ(q.Params, (TVariantDynArray{1, 2}));
    CopyQueryParams(q, {7});
    EXPECT_EQ(q.Params, (TVariantDynArray{7, 2}));
}
