/*
 * Exercises stored records and their collections against a test database whose storage logs the
 * statements it is sent, so that both the SQL and the rows left behind can be checked. The fixture
 * gives each of its tests a new database, and MakeDoc saves a document with items and parts from
 * its root. The tests go from inserts and updates over operation handlers and paged loading to the
 * undo of in-memory state on rollback and the queued deletes. Set-up writes land in the same log,
 * so it is cleared just before a step whose statements are compared. The recording handlers are
 * registered once per process, on classes that only their own tests use.
 */
#include "StoredTestClasses.h"
#include "UKCoatedObjectQuery.h"
#include "UKStoredRecordDeleteManager.h"

#include <functional>

namespace {

// The database is rebuilt for each test, so a test may leave rows behind or disconnect the storage
// without touching the next one.
class StoredRecord : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<TStoredTestDb>(); }
    void TearDown() override { db.reset(); }

    TLoggingStorage &S() { return *db->Storage; }

    // A saved document with the given number of items, each with parts.
    qint64 MakeDoc(const QString &name, int items = 0, int parts = 0)
    {
        TTestDoc d;
        d.SetAttrValue("Name", name);
        for (int i = 0; i < items; ++i) {
            auto *it = static_cast<TTestItem *>(d.Items->Add());
            it->SetAttrValue("Name", QStringLiteral("i%1").arg(i));
            for (int j = 0; j < parts; ++j)
                it->Parts->Add()->SetAttrValue("Name", QStringLiteral("p%1").arg(j));
        }
        // One Save of the root writes the whole tree: MakeDoc("gone", 3, 2) leaves one Doc row,
        // three Item rows and six Part rows.
        d.Save();
        return d.Id();
    }

    std::unique_ptr<TStoredTestDb> db;
};

} // namespace

TEST_F(StoredRecord, InsertWritesSetColumnsAndBooleansInAscendingOrder)
{
    TTestDoc d;
    d.SetAttrValue("Name", "Счёт");
    d.Save();
    const QStringList inserts = S().StartingWith("INSERT");
    ASSERT_EQ(inserts.size(), 1);
    // Rank and Note were never set and are left out; Done was never set and is written, being a Boolean of a new record.
    EXPECT_EQ(inserts[0], "INSERT INTO Doc (DONE, ID, NAME, OBJVERSION) VALUES (:Done, :Id, :Name, :ObjVersion)");
    EXPECT_GT(d.Id(), 0);
    EXPECT_FALSE(d.IsNew());
    // The condition checks the columns the test never set: Note and Rank stay NULL, Done is stored
    // as FALSE, and the version starts at 1.
    const auto row = db->Column("SELECT Name FROM Doc WHERE Id = :Id AND Note IS NULL AND Done = FALSE AND Rank IS NULL "
                                "AND ObjVersion = 1",
                                {d.Id()});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].AsString(), "Счёт");
    EXPECT_FALSE(d.IsModified()) << "the outermost commit clears the modified bits";
}

TEST_F(StoredRecord, UpdateWritesChangedColumnsOnlyAndEmptyTextAsNull)
{
    const qint64 id = MakeDoc("a");
    // Written with plain SQL, so ObjVersion stays at 1 and the save below takes it to 2.
    db->Exec("UPDATE Doc SET Note = 'memo', Rank = 4 WHERE Id = :Id", {id});
    TTestDoc d;
    ASSERT_TRUE(d.LoadById(id));
    EXPECT_EQ(d.Note, "memo");
    EXPECT_EQ(d.Rank, 4);
    S().Statements.clear();
    d.SetAttrValue("Note", "");
    d.Save();
    // Rank was loaded but not changed and is left out. The version goes along although the test
    // did not set it.
    EXPECT_EQ(S().Writes(),
              QStringList{"UPDATE Doc SET NOTE = :Note, OBJVERSION = :ObjVersion WHERE Id = :Id"});
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM Doc WHERE Id = :Id AND Note IS NULL AND Rank = 4 AND ObjVersion = 2",
                         {id})[0]
                  .AsInteger(),
              1);
}

TEST_F(StoredRecord, ClassThatSavesAllColumnsUpdatesEveryColumnItHas)
{
    const qint64 id = MakeDoc("a");
    // The row was written through TTestDoc; this class works on the same table. One changed Rank
    // is enough to write all six columns, the key included.
    TTestFullDoc d;
    ASSERT_TRUE(d.LoadById(id));
    S().Statements.clear();
    d.SetAttrValue("Rank", 2);
    d.Save();
    EXPECT_EQ(S().Writes(), QStringList{"UPDATE Doc SET DONE = :Done, ID = :Id, NAME = :Name, NOTE = :Note, "
                                        "OBJVERSION = :ObjVersion, RANK = :Rank WHERE Id = :Id"});
}

namespace {
// Logs a line for each hook it receives and hands out a numbered state on request. The state text
// in a later hook shows which state the record carried: "B1" is the first one handler B made.
class TRecordingHandler : public TBasicStoredRecordOperationHandler
{
public:
    struct TState : TStoredRecordState
    {
        QString Tag;
    };
    TRecordingHandler(QString name, QStringList *log, bool failState = false)
        : Name(std::move(name))
        , Log(log)
        , FailState(failState)
    {
    }
    QString Name;
    // Not owned. It points at the static list in HandlerLog(), which the tests clear and compare.
    QStringList *Log;
    bool FailState;
    // Counts the states this handler has made since it was registered and is never reset. Expected
    // texts such as "B3" therefore depend on how many states earlier steps created for the same
    // classes.
    int Version = 0;

    QString StateText(TStoredRecordState *s) const
    {
        // The cast relies on a handler getting back only states that it made itself. A null state
        // is a normal case and reads "nil".
        return s ? static_cast<TState *>(s)->Tag : QStringLiteral("nil");
    }
    void BeforeSave(TStoredRecord *, TStoredRecordState *s) override { *Log << Name + ".BeforeSave " + StateText(s); }
    void AfterSave(TStoredRecord *, bool wasNew, TStoredRecordState *s) override
    {
        *Log << Name + ".AfterSave " + (wasNew ? "new " : "old ") + StateText(s);
    }
    void AfterLoad(TStoredRecord *, const IReadDBObjectPtr &row) override
    {
        *Log << Name + ".AfterLoad " + (row ? "row" : "nil");
    }
    void BeforeDelete(const TStoredRecordClass *c, const IStoragePtr &, TStoredRecordState *s,
                      const TVariantDynArray &) override
    {
        *Log << Name + ".BeforeDelete " + c->ClassName() + " " + StateText(s);
    }
    void AfterDelete(const TStoredRecordClass *c, const IStoragePtr &, TStoredRecordState *,
                     const TVariantDynArray &) override
    {
        *Log << Name + ".AfterDelete " + c->ClassName();
    }
    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *) override
    {
        // Throwing here does not stop the save or load. The record merely has no state from this
        // handler, whose hooks then receive null, while the other handlers keep theirs.
        if (FailState)
            throw EKernel("no state");
        auto s = std::make_unique<TState>();
        s->Tag = Name + QString::number(++Version);
        return s;
    }
};

// Handlers registered once for the whole test process: classes only used by these tests.
class THandledObject : public TStoredObject
{
    K_STORED_RECORD(THandledObject, TStoredObject)
public:
    QString Name;
    bool Done = false;
    static void Published(TPublisher<THandledObject> &p)
    {
        p.Field("Name", &THandledObject::Name);
        p.Field("Done", &THandledObject::Done);
    }
    static QString GetTableName() { return QStringLiteral("Doc"); }
    static bool SaveModifiedOnly() { return true; }
};
// Adds no fields. It exists to have handlers of its own next to the one inherited from
// THandledObject.
class THandledDoc : public THandledObject
{
    K_STORED_RECORD(THandledDoc, THandledObject)
};
class THandledDocs : public TStoredCollection
{
    K_COATED_COLLECTION(THandledDocs, TStoredCollection, THandledDoc)
};
class THandledPair : public TTestPair
{
    K_STORED_RECORD(THandledPair, TTestPair)
};

// A local static is built on the first call, so the list exists when the registration below asks
// for it during static initialisation.
QStringList &HandlerLog()
{
    static QStringList log;
    return log;
}
// The initializer runs once, at program start. Registering in a SetUp would add the handlers anew
// for each test, and a handler registered twice is called twice.
const bool UKStoredRecordTestHandlersRegistered = [] {
    auto h = GetStoredRecordOperationHandlers();
    QStringList *log = &HandlerLog();
    auto a = std::make_shared<TRecordingHandler>("A", log);
    // A goes in first, for the base class, yet the expected logs show it last: the order of
    // registration counts only among the handlers of one class.
    h->Register(THandledObject::StaticClass(), a);
    h->Register(THandledDoc::StaticClass(), std::make_shared<TRecordingHandler>("B", log));
    h->Register(THandledDoc::StaticClass(), std::make_shared<TRecordingHandler>("F", log, true));
    h->Register(THandledDoc::StaticClass(), std::make_shared<TRecordingHandler>("C", log));
    h->Register(THandledPair::StaticClass(), a); // the same handler for a record that is no stored object
    h->Register(THandledPair::StaticClass(), a); // twice: called twice
    return true;
}();
} // namespace

TEST_F(StoredRecord, HandlersOfClassRunBeforeThoseOfAncestorsWithTheirOwnStates)
{
    HandlerLog().clear();
    THandledDoc d;
    d.SetAttrValue("Name", "x");
    d.Save();
    // Before the first save no state exists; B, F (whose state fails) and C are the class's own, A its ancestor's.
    EXPECT_EQ(HandlerLog(), (QStringList{"B.BeforeSave nil", "F.BeforeSave nil", "C.BeforeSave nil", "A.BeforeSave nil",
                                         "B.AfterSave new nil", "F.AfterSave new nil", "C.AfterSave new nil",
                                         "A.AfterSave new nil"}));
    HandlerLog().clear();
    d.SetAttrValue("Name", "y");
    d.Save();
    // The states made after the insert now reach both hooks of the second save. AfterSave still
    // shows B1, so the state of the record as it was before the save is what it gets.
    EXPECT_EQ(HandlerLog(), (QStringList{"B.BeforeSave B1", "F.BeforeSave nil", "C.BeforeSave C1", "A.BeforeSave A1",
                                         "B.AfterSave old B1", "F.AfterSave old nil", "C.AfterSave old C1",
                                         "A.AfterSave old A1"}));
    ASSERT_NE(d.States(), nullptr);
    // Four handlers but three states: F's failed creation leaves no entry, which puts index 3 out
    // of range.
    EXPECT_EQ(d.States()->Count(), 3);
    EXPECT_THROW(d.States()->Get(3), ECheckIndexException);

    // A removed item's states reach the delete hooks.
    HandlerLog().clear();
    THandledDocs docs;
    docs.LoadWhere("", "Id = " + QString::number(d.Id()));
    ASSERT_EQ(docs.Count(), 1);
    // Drops the AfterLoad lines, so that only the delete hooks are compared.
    HandlerLog().clear();
    // The removal only queues the record; the hooks and the DELETE come with SaveAll.
    docs.Delete(0);
    docs.SaveAll();
    // The loaded item carries the third state of each handler. The numbers continue from those
    // made for d, because the count belongs to the handler and not to the record.
    EXPECT_EQ(HandlerLog(), (QStringList{"B.BeforeDelete THandledDoc B3", "F.BeforeDelete THandledDoc nil",
                                         "C.BeforeDelete THandledDoc C3", "A.BeforeDelete THandledDoc A3",
                                         "B.AfterDelete THandledDoc", "F.AfterDelete THandledDoc",
                                         "C.AfterDelete THandledDoc", "A.AfterDelete THandledDoc"}));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 0);
}

TEST_F(StoredRecord, HandlerOfStoredObjectsIsNotCalledForOtherRecordsAndTwiceWhenRegisteredTwice)
{
    HandlerLog().clear();
    // TTestPair is the base of THandledPair. Handlers registered for the derived class must not
    // reach it.
    TTestPair plain; // no handler at all
    plain.SetAttrValue("K1", 1);
    plain.Save();
    EXPECT_TRUE(HandlerLog().isEmpty());
    THandledPair p;
    p.SetAttrValue("K1", 2);
    p.Save();
    EXPECT_EQ(HandlerLog().count("A.BeforeSave nil"), 2);
    // Two calls of BeforeSave and two of AfterSave make the four lines.
    EXPECT_EQ(HandlerLog().size(), 4);
}

namespace {
// A document without a version: an unchanged one has nothing to write.
class TPlainDoc : public TStoredObject
{
    K_STORED_RECORD(TPlainDoc, TStoredObject)
public:
    QString Name;
    bool Done = false;
    int AfterSaveCalls = 0;
    // The collection is created with the record as its owner. Being published below, it is loaded
    // and saved along with the record.
    std::unique_ptr<TTestItems> Items = std::make_unique<TTestItems>(this);
    static void Published(TPublisher<TPlainDoc> &p)
    {
        p.Field("Name", &TPlainDoc::Name);
        p.Field("Done", &TPlainDoc::Done);
        p.Field("Items", &TPlainDoc::Items);
    }
    static QString GetTableName() { return QStringLiteral("Doc"); }
    void DoAfterSave(bool wasNew) override
    {
        // The base is called so that its own after-save work still happens; the counter shows that
        // the hook runs even when no statement was sent.
        TStoredObject::DoAfterSave(wasNew);
        ++AfterSaveCalls;
    }
};
} // namespace

TEST_F(StoredRecord, UnchangedRecordSendsNoStatementButSavesChildrenAndRunsAfterSave)
{
    const qint64 id = MakeDoc("a", 1);
    TPlainDoc d;
    ASSERT_TRUE(d.LoadById(id));
    ASSERT_FALSE(d.IsModified());
    // Brings the child into memory before the log is cleared. The change made to it later is found
    // by saving d, not the item.
    ASSERT_EQ(d.Items->Count(), 1);
    auto *item = static_cast<TTestItem *>(d.Items->GetItem(0));
    S().Statements.clear();
    d.Save(); // nothing changed at all
    EXPECT_TRUE(S().Writes().isEmpty());
    EXPECT_EQ(d.AfterSaveCalls, 1);

    // Only a child changed: the record itself writes nothing, its collection does.
    item->SetAttrValue("Name", "renamed");
    S().Statements.clear();
    d.Save();
    EXPECT_EQ(S().Writes(), QStringList{"UPDATE Item SET NAME = :Name WHERE Id = :Id"});
    EXPECT_EQ(d.AfterSaveCalls, 2);
    EXPECT_FALSE(d.IsModified());
    EXPECT_FALSE(item->IsModified());
    EXPECT_EQ(db->Column("SELECT Name FROM Item WHERE Doc = :D", {id})[0].AsString(), "renamed");
}

TEST_F(StoredRecord, CollectionReadsRowsPageByPage)
{
    // Ids run from 1 to 120 while names run from 0 to 119, so the item at index 119 has Id 120.
    for (int i = 0; i < 120; ++i)
        db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (:Id, :N, FALSE)", {i + 1, QString::number(i)});
    TTestDocs docs;
    docs.SetPageSize(50);
    // A refused size leaves the earlier one in force: the first page below still has 50 rows.
    EXPECT_THROW(docs.SetPageSize(-1), ECheckIndexException);
    docs.Reload();
    EXPECT_EQ(docs.LoadedCount(), 0) << "the query runs when an item is first asked for";
    ASSERT_TRUE(docs.HasItem(0));
    EXPECT_EQ(docs.LoadedCount(), 50);
    // Index 49 is the last row of the first page and needs no fetch. Index 50 is the first beyond
    // it and brings the next 50.
    ASSERT_TRUE(docs.HasItem(49));
    EXPECT_EQ(docs.LoadedCount(), 50);
    ASSERT_TRUE(docs.HasItem(50));
    EXPECT_EQ(docs.LoadedCount(), 100);
    // Count covers rows not fetched yet: two full pages and the last 20.
    EXPECT_EQ(docs.Count(), 120);
    EXPECT_FALSE(docs.HasItem(120));
    auto *last = static_cast<TTestDoc *>(docs.GetItem(119));
    EXPECT_EQ(last->Id(), 120);
    EXPECT_FALSE(last->IsNew());
    EXPECT_FALSE(last->IsModified());
    EXPECT_FALSE(docs.Modified()) << "fetching rows is no modification";

    TTestDocs all; // page size 0 reads every row at once
    all.Reload();
    ASSERT_TRUE(all.HasItem(0));
    EXPECT_EQ(all.LoadedCount(), 120);
}

// Records the server has read for this connection so far, by its own count.
qint64 RecordsRead(TTestDatabaseOf<TLoggingStorage> &db)
{
    // Adds sequential and indexed reads of the current attachment. Firebird keeps the monitoring
    // tables stable within a transaction, so two calls inside the same one would give the same
    // figure.
    return db.Column("SELECT r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS a "
                     "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID "
                     "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
        .value(0)
        .AsInt64();
}

// In the order the rows lie in: no sort has to read them all before the first.
class TUnorderedDocs : public TTestDocs
{
public:
    void GetLoadQuery(IQueryPtr &query) override
    {
        query = StoredItemClass()->CreateSelectQuery(QString(), QString(), Storage());
    }
};

TEST_F(StoredRecord, PagedCollectionReadsOnlyItsPagesAndSeesWhatOthersCommit)
{
    constexpr int Rows = 1000;
    // One transaction spans the loop, so the thousand inserts are committed together.
    S().StartTransaction();
    IQueryPtr ins = S().CreateQuery("INSERT INTO Doc (Id, Name, Note, Done) VALUES (:Id, :N, :Note, FALSE)");
    for (int i = 1; i <= Rows; ++i) {
        ins->SetParamValueByName("Id", i);
        ins->SetParamValueByName("N", QString::number(i));
        // Only row 400 has a note. With 50 rows to a page it lies on the eighth, far from what the
        // first fetch brings.
        ins->SetParamValueByName("Note", i == 400 ? TVariant(QStringLiteral("заметка")) : TVariant::Null());
        ins->Execute();
    }
    S().Commit();
    // Walks from the first item, fetching pages on the way, until the id turns up. Returns null
    // when the list ends without it.
    auto doc = [](TTestDocs &docs, qint64 id) -> TTestDoc * {
        for (int i = 0; docs.HasItem(i); ++i)
            if (static_cast<TTestDoc *>(docs.GetItem(i))->Id() == id)
                return static_cast<TTestDoc *>(docs.GetItem(i));
        return nullptr;
    };

    TUnorderedDocs unordered;
    unordered.SetPageSize(50);
    unordered.Reload();
    // Taken after Reload, which does not run the query yet, so the difference covers the opening
    // of the list and its first page.
    const qint64 before = RecordsRead(*db);
    ASSERT_TRUE(unordered.HasItem(0));
    EXPECT_EQ(unordered.LoadedCount(), 50);
    // a statement of its own outside any transaction must not read the open list to its end
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Item"), 0);
    // The limit is 250 records: ample for a page of 50 and the reads around it, but well below the
    // 1000 of a full pass.
    EXPECT_LT(RecordsRead(*db) - before, Rows / 4) << "the open read the rows of pages not shown";

    // Another connection deletes rows of pages not read yet, renames one and commits.
    auto other = std::make_shared<TKernelTestStorage>();
    // A second storage on the same database file, so what it commits comes from outside the
    // fixture's connection.
    other->Connect(QString(), db->Path, QString(), QString());
    ExecSql(*other, "DELETE FROM Doc WHERE Id > 500");
    ExecSql(*other, "UPDATE Doc SET Name = 'другое' WHERE Id = 300");
    // Only 50 rows were fetched before the delete. The later pages leave out what the other
    // connection removed, so 450 more follow.
    EXPECT_EQ(unordered.Count(), 500);
    ASSERT_TRUE(doc(unordered, 300));
    // Row 300 belongs to the sixth page, which had not been read when the name was changed, so the
    // new name arrives.
    EXPECT_EQ(doc(unordered, 300)->Name, QStringLiteral("другое"));
    ASSERT_TRUE(doc(unordered, 400));
    EXPECT_EQ(doc(unordered, 400)->Note, QStringLiteral("заметка"))
        << "a BLOB of a late page is read in the transaction of its cursor";

    // A reload shows what another connection committed while the list was open.
    TTestDocs docs;
    docs.SetPageSize(50);
    docs.Reload();
    ASSERT_TRUE(docs.HasItem(0));
    ExecSql(*other, "INSERT INTO Doc (Id, Name, Done) VALUES (2000, 'новый', FALSE)");
    other->Disconnect();
    docs.Reload();
    ASSERT_TRUE(docs.HasItem(0));
    // The 500 rows that were left plus the new one; Id 2000 comes last, at index 500.
    EXPECT_EQ(docs.Count(), 501);
    EXPECT_EQ(static_cast<TTestDoc *>(docs.GetItem(500))->Id(), 2000);

    // Inside an explicit transaction the list sees its own rows not yet committed,
    // and they stay after the commit.
    docs.Reload();
    ASSERT_TRUE(docs.HasItem(0));
    S().StartTransaction();
    db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (3000, 'свой', FALSE)");
    // The list is read anew while the transaction is open. That is how it sees row 3000 before the
    // commit.
    docs.Reload();
    ASSERT_TRUE(docs.HasItem(0));
    S().Commit();
    // Only the first item had been asked for when the transaction was committed. The count still
    // reaches all 502 rows, so the commit must not cut the list short.
    EXPECT_EQ(docs.Count(), 502);
    EXPECT_EQ(static_cast<TTestDoc *>(docs.GetItem(501))->Id(), 3000);

    // A list still open when the connection ends just ends there.
    docs.Reload();
    ASSERT_TRUE(docs.HasItem(0));
    S().Disconnect();
    // The first page had arrived; the other 452 rows can no longer be fetched. The list ends after
    // the rows it has instead of raising an error.
    EXPECT_EQ(docs.Count(), 50);
}

// Walks the whole list on every notification, as a totals display does.
class TWalkingConsumer : public IConsumer
{
public:
    explicit TWalkingConsumer(TTestDocs &docs)
        : m_docs(docs)
    {
    }
    void ObjectChanged(TEventNotifier *, int, int, const TVariantDynArray &) override
    {
        // HasItem fetches what is not there yet, so this walk re-enters the list while it is still
        // busy with the row that caused the notification.
        for (int i = 0; m_docs.HasItem(i); ++i)
            ;
    }

private:
    // Held by reference, so the list must outlive the consumer.
    TTestDocs &m_docs;
};

TEST_F(StoredRecord, AnObserverWalkingAPagedListWhileARowIsReadLosesNoRow)
{
    const QStringList names{"a", "b", "c", "d", "e"};
    for (const QString &name : names)
        MakeDoc(name);
    TTestDocs docs;
    docs.SetPageSize(50);
    TWalkingConsumer walker(docs);
    docs.AddConsumer(&walker);
    // The first round fills an empty list, the second reloads one that already holds records.
    for (int load = 0; load < 2; ++load) {
        docs.Reload();
        QStringList shown;
        for (int i = 0; docs.HasItem(i); ++i) {
            auto *doc = static_cast<TTestDoc *>(docs.GetItem(i));
            // An Id of 0 would mean that the nested walk left behind a record whose row was not
            // read into it.
            EXPECT_GT(doc->Id(), 0) << "a record left blank";
            shown << doc->Name;
        }
        // Sorted because the test is about missing or repeated rows and not about their order.
        shown.sort();
        EXPECT_EQ(shown, names) << "load " << load;
    }
    // The walker is declared after the list and is destroyed before it, so it has to be detached
    // while both still exist.
    docs.RemoveConsumer(&walker);
}

TEST_F(StoredRecord, RolledBackOuterTransactionRestoresObjectsInMemory)
{
    const qint64 oldId = MakeDoc("old");
    TTestDoc loaded;
    ASSERT_TRUE(loaded.LoadById(oldId));
    ASSERT_EQ(loaded.LoadedVersion, 1);
    TTestDoc fresh;
    fresh.SetAttrValue("Name", "new");

    S().StartTransaction();
    loaded.SetAttrValue("Name", "changed");
    loaded.Save();
    loaded.SetAttrValue("Rank", 3);
    loaded.Save(); // a second save in the same transaction
    // Loaded at version 1, then raised once by each of the two saves.
    EXPECT_EQ(loaded.LoadedVersion, 3);
    fresh.Save();
    // Kept because the rollback sets the object's Id back to 0, while the number already drawn
    // must not be given out again.
    const qint64 drawn = fresh.Id();
    EXPECT_GT(drawn, 0);
    EXPECT_FALSE(fresh.IsNew());
    EXPECT_TRUE(loaded.IsModified()) << "inner commits clear nothing";
    S().Rollback();

    EXPECT_TRUE(fresh.IsNew());
    EXPECT_EQ(fresh.Id(), 0);
    // The modified bits survive the rollback. Without them the next save of this new object would
    // not know which columns were set.
    EXPECT_TRUE(fresh.IsModified());
    EXPECT_EQ(loaded.LoadedVersion, 1) << "bookkeeping fields go back to their values before the first save";
    // The rollback restores the bookkeeping but not the attribute values: Name is still "changed"
    // in memory and still marked, so the save below writes it.
    EXPECT_TRUE(loaded.IsAttrModified("Name"));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 1);

    // Saving again inserts with a new id and updates from the loaded version.
    fresh.Save();
    EXPECT_GT(fresh.Id(), drawn);
    loaded.Save();
    // The version goes from the restored 1 to 2, although the object had reached 3 inside the lost
    // transaction.
    EXPECT_EQ(db->Column("SELECT Name FROM Doc WHERE Id = :Id AND ObjVersion = 2", {oldId})[0].AsString(), "changed");
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_FALSE(fresh.IsModified());
}

TEST_F(StoredRecord, FailedSaveRollsBackAndRestoresParentAndChildren)
{
    TTestDoc d;
    d.SetAttrValue("Name", "doc");
    auto *item = static_cast<TTestItem *>(d.Items->Add());
    item->SetAttrValue("Name", "item");
    item->Parts->Add(); // Part.Name is NOT NULL
    try {
        d.Save();
        FAIL() << "a NULL in a NOT NULL column must fail";
    } catch (const EFieldRequired &e) {
        // The error names the record that failed, two levels below the document on which Save was
        // called.
        EXPECT_EQ(e.TableName, "Part");
        EXPECT_EQ(e.FieldName.toUpper(), "NAME");
        EXPECT_EQ(e.Obj, item->Parts->GetItem(0));
    }
    // The save opened its own transaction, and a failure must close it again before the error gets
    // out.
    EXPECT_EQ(S().GetTransactionLevel(), 0);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 0);
    EXPECT_TRUE(d.IsNew());
    EXPECT_EQ(d.Id(), 0);
    // Children are restored like their parent. An item that kept its Id or counted as saved would
    // be updated next time, with no row to update.
    EXPECT_TRUE(item->IsNew());
    EXPECT_EQ(item->Id(), 0);
    EXPECT_EQ(d.LoadedVersion, 0);

    item->Parts->GetItem(0)->SetAttrValue("Name", "part");
    // Only the missing name was supplied. The same objects are saved again, now as inserts of the
    // whole tree.
    d.Save();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Part P JOIN Item I ON I.Id = P.Item WHERE I.Doc = :D", {d.Id()}), 1);
    // The foreign key follows the Id drawn by the second save, not the one from the failed
    // attempt.
    EXPECT_EQ(item->Doc, d.Id());
}

TEST_F(StoredRecord, SaveAfterConcurrentDeleteFailsLoudly)
{
    const qint64 id = MakeDoc("a");
    TTestDoc d;
    ASSERT_TRUE(d.LoadById(id));
    // The row goes away without d noticing: the object still counts as loaded, so its save sends
    // an UPDATE that finds nothing.
    db->Exec("DELETE FROM Doc WHERE Id = :Id", {id});
    d.SetAttrValue("Name", "lost");
    try {
        d.Save();
        FAIL() << "an UPDATE of no row must not pass";
    } catch (const EMissingRecord &e) {
        EXPECT_EQ(e.TableName, "Doc");
        EXPECT_EQ(e.KeyValues, TVariantDynArray{id});
    }
    EXPECT_EQ(S().GetTransactionLevel(), 0);
    // After the failure the object is at its loaded version and still modified, so the unsaved
    // change is not mistaken for a stored one.
    EXPECT_EQ(d.LoadedVersion, 1);
    EXPECT_TRUE(d.IsModified());
}

TEST_F(StoredRecord, ReloadInsideTransactionKeepsUndoOfEarlierSaves)
{
    TTestDoc d;
    d.SetAttrValue("Name", "n");
    S().StartTransaction();
    d.Save();
    const qint64 id = d.Id();
    ASSERT_TRUE(d.LoadById(id)); // reload inside the open transaction
    // The reload finds the row inserted in this same transaction. It must not replace the values
    // kept for the rollback, which date from before the first save.
    EXPECT_EQ(d.LoadedVersion, 1);
    S().Rollback();
    EXPECT_TRUE(d.IsNew()) << "the insert was rolled back: the object is new again";
    EXPECT_EQ(d.Id(), 0);
    EXPECT_EQ(d.LoadedVersion, 0);
    d.Save();
    // One row and not two: the first insert vanished with the rollback and the second save made a
    // new one.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc WHERE Name = 'n'"), 1);

    // An existing record reloaded after its update: the rollback restores its
    // bookkeeping and makes the next save write its columns again.
    TTestDoc e;
    ASSERT_TRUE(e.LoadById(d.Id()));
    S().StartTransaction();
    e.SetAttrValue("Name", "m");
    e.Save();
    ASSERT_TRUE(e.LoadById(d.Id()));
    EXPECT_EQ(e.LoadedVersion, 2);
    S().Rollback();
    EXPECT_EQ(e.LoadedVersion, 1);
    EXPECT_FALSE(e.IsNew());
    // No attribute is set after the rollback. The row is back to "n" at version 1 while e holds
    // "m", and this save has to write "m" with version 2.
    e.Save();
    EXPECT_EQ(db->Column("SELECT Name FROM Doc WHERE Id = :Id AND ObjVersion = 2", {d.Id()})[0].AsString(), "m");
}

namespace {
// Rejects a name while it is set through the attribute interface.
class TPickyDoc : public TTestDoc
{
    K_STORED_RECORD(TPickyDoc, TTestDoc)
public:
    static void InitAttrInfo(TAttrInfo *info)
    {
        // Of the attribute infos handed in, only a string attribute called Name gets the check;
        // the cast leaves out infos of another type.
        if (info->Name == "Name")
            if (auto *s = dynamic_cast<TStringAttrInfo *>(info))
                s->AddProcessProc([](TCoatedObject *, int, QString &v, bool &) {
                    if (v == "bad")
                        throw EGUIException("Недопустимое имя");
                });
    }
};
} // namespace

TEST_F(StoredRecord, LoadErrorKeepsItsClassAndNamesTheColumn)
{
    db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (7, 'bad', FALSE)");
    TPickyDoc d;
    try {
        d.LoadById(7);
        FAIL();
    } catch (const EGUIException &e) {
        // The column name is appended to the message while the exception keeps its type, so a
        // caller that catches EGUIException still gets it.
        EXPECT_EQ(e.Message(), "Недопустимое имя NAME");
    }
    // The flag must be cleared on the error path too, or the object would go on behaving as if a
    // load were running.
    EXPECT_FALSE(d.Loading());
    EXPECT_THROW(d.LoadById(8), EMissingObject);
    // With false as the second argument a missing row is reported by the result instead of an
    // exception.
    EXPECT_FALSE(d.LoadById(8, false));
}

TEST_F(StoredRecord, CompositeKeyWithNullPartLoadsWithIsNull)
{
    db->Exec("INSERT INTO Pair (K1, K2, Val) VALUES (1, NULL, 'null part')");
    db->Exec("INSERT INTO Pair (K1, K2, Val) VALUES (1, 'x', 'x part')");
    TTestPair p;
    S().Statements.clear();
    // In SQL a comparison with NULL is never true, so "K2 = :K2" would miss this row. The null
    // part becomes IS NULL and takes no parameter.
    ASSERT_TRUE(p.LoadByKey({1, TVariant::Null()}));
    EXPECT_EQ(p.Val, "null part");
    EXPECT_TRUE(S().Statements.last().endsWith("WHERE Pair.K1 = :K1 AND Pair.K2 IS NULL")) << S().Statements.last().toStdString();
    p.SetAttrValue("Val", "changed");
    // The save has to address its row in the same way: it must change the row with the null key
    // part and leave the one with "x" alone.
    p.Save();
    EXPECT_EQ(db->Column("SELECT Val FROM Pair WHERE K2 IS NULL")[0].AsString(), "changed");
    EXPECT_EQ(db->Column("SELECT Val FROM Pair WHERE K2 = 'x'")[0].AsString(), "x part");
    EXPECT_THROW(p.LoadByKey({2, "y"}), EMissingRecord);
}

TEST_F(StoredRecord, RemovedRecordsAreDeletedDeepestFirstAtTheSave)
{
    const qint64 keep = MakeDoc("keep", 1, 1);
    const qint64 gone = MakeDoc("gone", 3, 2);
    TTestDocs docs;
    docs.Reload();
    ASSERT_EQ(docs.Count(), 2);
    ASSERT_EQ(static_cast<TTestDoc *>(docs.GetItem(1))->Id(), gone);
    docs.Delete(1);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 2) << "nothing is deleted before the save";
    S().Statements.clear();
    docs.SaveAll();
    const QStringList deletes = S().StartingWith("DELETE");
    // One statement per table, although three items with two parts each hang on the document.
    // Parts go before items and items before the document, so no row is deleted while others still
    // refer to it.
    ASSERT_EQ(deletes.size(), 3);
    // The first number in a parameter name counts the keys of the batch, the second the columns of
    // a key. Six parts with a single-column key give Param0_0 to Param5_0.
    EXPECT_TRUE(deletes[0].startsWith("DELETE FROM Part WHERE Id IN (:Param0_0, :Param1_0, :Param2_0, :Param3_0, "
                                      ":Param4_0, :Param5_0)"));
    EXPECT_EQ(deletes[1], "DELETE FROM Item WHERE Id IN (:Param0_0, :Param1_0, :Param2_0)");
    EXPECT_EQ(deletes[2], "DELETE FROM Doc WHERE Id IN (:Param0_0)");
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 1);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Item"), 1);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Part"), 1);
    EXPECT_EQ(db->Scalar("SELECT Doc FROM Item"), keep);

    // A record that was never saved queues nothing.
    docs.Add();
    // A record just added stands last among the loaded ones.
    docs.Delete(docs.LoadedCount() - 1);
    S().Statements.clear();
    docs.SaveAll();
    EXPECT_TRUE(S().Writes().isEmpty());
}

TEST_F(StoredRecord, DeletesGoInBatchesOfAHundredKeys)
{
    for (int i = 0; i < 250; ++i)
        db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (:Id, 'x', FALSE)", {i + 1});
    TTestDocs docs;
    docs.Reload();
    ASSERT_EQ(docs.Count(), 250);
    // The list shrinks with each removal, so deleting index 0 until nothing is left queues all 250
    // keys.
    while (docs.Count() > 0)
        docs.Delete(0);
    S().Statements.clear();
    docs.SaveAll();
    const QStringList deletes = S().StartingWith("DELETE FROM Doc");
    ASSERT_EQ(deletes.size(), 3);
    // Doc has a one-column key, so the parameters count the keys: 250 split into 100, 100 and 50.
    EXPECT_EQ(deletes[0].count(":Param"), 100);
    EXPECT_EQ(deletes[1].count(":Param"), 100);
    EXPECT_EQ(deletes[2].count(":Param"), 50);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 0);
}

TEST_F(StoredRecord, RolledBackDeletionsAreQueuedAgainButInsertedRowsAreNot)
{
    MakeDoc("a");
    MakeDoc("b");
    TTestDocs docs;
    docs.Reload();
    ASSERT_EQ(docs.Count(), 2);

    S().StartTransaction();
    auto *fresh = static_cast<TTestDoc *>(docs.Add());
    fresh->SetAttrValue("Name", "c");
    docs.SaveAll(); // inserts c
    docs.Delete(0); // a existed before the transaction
    docs.Delete(docs.IndexOf(fresh)); // c was inserted in it
    docs.SaveAll();
    // Two rows, then three with c; deleting a and c leaves b.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 1);
    S().Rollback();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 2) << "the rollback brought a back";

    S().Statements.clear();
    docs.SaveAll();
    const QStringList deletes = S().StartingWith("DELETE");
    // A single key: the removal of a is due again because its row came back, while the row of c
    // went with the transaction and needs no delete.
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0], "DELETE FROM Doc WHERE Id IN (:Param0_0)");
    EXPECT_EQ(db->Column("SELECT Name FROM Doc"), TVariantDynArray{"b"});
}

TEST_F(StoredRecord, FailedDeleteStaysQueued)
{
    const qint64 id = MakeDoc("a", 1);
    TTestDocs docs;
    docs.Reload();
    ASSERT_EQ(docs.Count(), 1);
    docs.Delete(0);
    // An item written elsewhere after the removal is unknown to the collection: its foreign key stops the delete.
    db->Exec("INSERT INTO Item (Id, Doc, Name) VALUES (999, :D, 'other')", {id});
    // The queue knows the document's own item but not row 999, so the delete of the document is
    // the statement that fails.
    EXPECT_THROW(docs.SaveAll(), EDeleteForeignKeyViolation);
    EXPECT_EQ(S().GetTransactionLevel(), 0);
    db->Exec("DELETE FROM Item WHERE Id = 999");
    // Nothing is removed a second time here. The queue survived the failure and still holds the
    // document and its item.
    docs.SaveAll();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Doc"), 0);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Item"), 0);
}

TEST_F(StoredRecord, DeleteByKeyTakesTheChildRowsAlong)
{
    const qint64 a = MakeDoc("a", 2, 2);
    const qint64 b = MakeDoc("b", 1);
    S().Statements.clear();
    // The storage argument is null; the statements still go to the fixture's storage, as its log
    // shows.
    TTestDoc::StoredClass()->DeleteByKey(nullptr, {a});
    // One statement each for Part, Item and Doc, covering four parts, two items and the document.
    EXPECT_EQ(S().StartingWith("DELETE").size(), 3);
    EXPECT_EQ(S().StartingWith("DELETE").last(), "DELETE FROM Doc WHERE Id IN (:Param0_0)");
    EXPECT_EQ(db->Column("SELECT Id FROM Doc"), TVariantDynArray{b});
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Item"), 1);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Part"), 0);
    S().Statements.clear();
    TTestDoc::StoredClass()->DeleteByKey(nullptr, {a}); // no row: nothing deleted
    EXPECT_TRUE(S().StartingWith("DELETE").isEmpty());
    // The list holds the column values of one key, not several ids. Doc has a single key column,
    // so two values are refused.
    EXPECT_THROW(TTestDoc::StoredClass()->DeleteByKey(nullptr, {a, b}), EKernel);
}

TEST_F(StoredRecord, DisconnectFreesPendingActionsWithoutFinishingThem)
{
    TTestDoc d;
    d.SetAttrValue("Name", "x");
    S().StartTransaction();
    d.Save();
    // While the transaction is open the record points to the action that will finish or undo its
    // save.
    EXPECT_NE(d.CommitAction(), nullptr);
    EXPECT_EQ(GetStoredRecordTransactionHandler()->PendingCount(S()), 2); // the record and its items
    S().Disconnect();
    // The action is freed with the connection, so the record must drop its pointer to it.
    EXPECT_EQ(d.CommitAction(), nullptr);
    EXPECT_EQ(GetStoredRecordTransactionHandler()->PendingCount(S()), 0);
    EXPECT_FALSE(d.IsNew());
    EXPECT_TRUE(d.IsModified()) << "neither finished nor undone";
}

TEST_F(StoredRecord, StoredCollectionQueryReloadsBeforeReading)
{
    MakeDoc("a");
    TTestDocs docs;
    auto q = std::make_shared<TStoredCollectionQuery>(&docs);
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValueByName("Name").AsString(), "a");
    EXPECT_FALSE(q->Next());
    // This row is written past the collection; only a new read by the second Execute can bring it
    // in.
    MakeDoc("b");
    q->Execute();
    int n = 0;
    while (q->Next())
        ++n;
    EXPECT_EQ(n, 2);
    TCoatedCollection plain(nullptr, TTestDoc::CoatedClass());
    // The constructor itself refuses a collection that is not a stored one, as there would be
    // nothing to reload.
    EXPECT_THROW(std::make_shared<TStoredCollectionQuery>(&plain), EKernel);
}

TEST_F(StoredRecord, CreateInStorageNeedsAStorage)
{
    // Without a default storage, a record or collection can have only the one it is given.
    SetDefaultStorage(nullptr);
    EXPECT_THROW(TStoredRecord::CreateInStorage<TTestDoc>(nullptr), EMissingStorage);
    auto d = TStoredRecord::CreateInStorage<TTestDoc>(db->Storage);
    EXPECT_EQ(d->Storage(), db->Storage);
    EXPECT_EQ(d->Items->Storage(), db->Storage) << "child collections take their owner's storage";
    auto item = d->Items->Add();
    EXPECT_EQ(static_cast<TStoredRecord *>(item)->Storage(), db->Storage);
    auto docs = TStoredRecordCollection::CreateInStorage<TTestDocs>(db->Storage);
    EXPECT_EQ(docs->Storage(), db->Storage);
    TTestDoc plain;
    EXPECT_EQ(plain.Storage(), nullptr);
}

namespace {
// Tells which storage it still had when it was freed.
class TWitnessDoc : public TTestDoc
{
    K_STORED_RECORD(TWitnessDoc, TTestDoc)
public:
    // Static because the collection creates and frees the records itself and no test could hand a
    // pointer to each. Null means that nothing is noted.
    static inline IStoragePtr *Seen = nullptr;
    ~TWitnessDoc() override
    {
        // The body of a destructor runs before the base parts are torn down, so Storage() can
        // still be asked here.
        if (Seen)
            *Seen = Storage();
    }
};

// Makes the loaded and added rows TWitnessDoc objects, so that their end is observed.
class TWitnessDocs : public TTestDocs
{
    K_COATED_COLLECTION(TWitnessDocs, TTestDocs, TWitnessDoc)
};
} // namespace

TEST_F(StoredRecord, RowsUseTheirCollectionsStorageAndKeepItWhenTheyLeave)
{
    db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (1, 'a', FALSE)");
    db->Exec("INSERT INTO Doc (Id, Name, Done) VALUES (2, 'b', FALSE)");
    // With the default gone, a storage found on a row can only have come from its collection.
    SetDefaultStorage(nullptr);
    const struct
    {
        const char *How;
        std::function<void(std::unique_ptr<TWitnessDocs> &)> Free;
    } cases[] = {
        {"deleted from the collection", [](std::unique_ptr<TWitnessDocs> &docs) { docs->Delete(0); }},
        {"freed with the collection", [](std::unique_ptr<TWitnessDocs> &docs) { docs.reset(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        auto docs = TStoredRecordCollection::CreateInStorage<TWitnessDocs>(db->Storage);
        docs->Reload();
        // Asking for the second row loads both, so there are real records to free.
        ASSERT_TRUE(docs->HasItem(1));
        EXPECT_EQ(docs->GetRecord(0)->Storage(), db->Storage);
        EXPECT_EQ(static_cast<TStoredRecord *>(docs->Add())->Storage(), db->Storage);
        IStoragePtr seen;
        TWitnessDoc::Seen = &seen;
        c.Free(docs);
        // Must be reset before the loop body ends: seen is declared after docs and dies first,
        // while records still in the collection would write through the pointer.
        TWitnessDoc::Seen = nullptr;
        EXPECT_EQ(seen, db->Storage);
    }
}

TEST_F(StoredRecord, LevelsMergeAndRunDeepestFirstWhateverTheClassOrder)
{
    // Two removed items' children of different classes land on one level.
    TStoredRecordDeleteManager child1, child2, top;
    TStoredRecordDeleteManager *children[] = {&child1, &child2};
    const TStoredRecordClass *classes[] = {TTestPart::StoredClass(), TTestItem::StoredClass()};
    // child1 gets a Part with key 100 and child2 an Item with key 101, so the two bring different
    // classes to the same depth.
    for (int i = 0; i < 2; ++i)
        children[i]->Top.Existed.NodeFor(classes[i]).Add({qint64(100 + i)}, nullptr);
    top.Top.Existed.NodeFor(TTestDoc::StoredClass()).Add({qint64(1)}, nullptr);
    top.MergeDeeper(child2);
    top.MergeDeeper(child1);
    // What stood at the top of either child belongs one level below top, so both share Levels[0]
    // instead of opening a level each.
    ASSERT_EQ(top.Levels.size(), 1u);
    EXPECT_EQ(top.Levels[0].Existed.Nodes().size(), 2u);
    // Merging takes the entries out of the source, so no key can be deleted twice.
    EXPECT_TRUE(child1.IsEmpty());

    TStoredRecordDeleteManager grand;
    grand.Top.Inserted.NodeFor(TTestPair::StoredClass()).Add({1, TVariant::Null()}, nullptr);
    grand.Top.Inserted.NodeFor(TTestPair::StoredClass()).Add({2, "k"}, nullptr);
    // Moves the entries of grand one level down within it. The merge then places them below the
    // items and parts, at Levels[1].
    grand.PushDown();
    top.MergeDeeper(grand);
    ASSERT_EQ(top.Levels.size(), 2u);

    S().Statements.clear();
    top.ExecuteDeletes(db->Storage);
    const QStringList deletes = S().StartingWith("DELETE");
    ASSERT_EQ(deletes.size(), 4);
    // The deepest level goes first. Keys of two columns cannot use a plain IN list: each becomes
    // an AND group, and the groups are joined by OR. AND binds tighter, so no brackets are needed.
    // The null column takes no parameter, hence no Param0_1.
    EXPECT_EQ(deletes[0], "DELETE FROM Pair WHERE K1 = :Param0_0 AND K2 IS NULL OR K1 = :Param1_0 AND K2 = :Param1_1");
    // Level 0 in the fixed class order, then the top.
    QStringList level0{deletes[1], deletes[2]};
    // Sorted because the test does not pin which of the two classes comes first within the level.
    level0.sort();
    EXPECT_EQ(level0, (QStringList{"DELETE FROM Item WHERE Id IN (:Param0_0)", "DELETE FROM Part WHERE Id IN (:Param0_0)"}));
    EXPECT_EQ(deletes[3], "DELETE FROM Doc WHERE Id IN (:Param0_0)");
    EXPECT_FALSE(top.IsEmpty()) << "executing leaves the queue to the commit action";
    // Removes the entries for rows that were inserted in the transaction itself. The level stays
    // in the list, only its Inserted part becomes empty.
    top.DropInserted();
    EXPECT_TRUE(top.Levels[1].Inserted.IsEmpty());
}

TEST_F(StoredRecord, BucketsKeepEightEntriesAndMergeWithoutLosingAny)
{
    TStoredRecordClassDelete a(TTestDoc::StoredClass()), b(TTestDoc::StoredClass());
    for (int i = 0; i < 11; ++i)
        a.Add({i}, nullptr);
    for (int i = 0; i < 13; ++i)
        b.Add({100 + i}, nullptr);
    // Eleven entries fill one bucket of eight and put three into a second.
    ASSERT_EQ(a.Buckets.size(), 2u);
    a.TakeEntries(b);
    // 11 and 13 make 24, and the emptied b shows that the entries were moved and not copied.
    EXPECT_EQ(a.EntryCount(), 24);
    EXPECT_TRUE(b.Buckets.empty());
    // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap around for an
    // empty list.
    for (size_t i = 0; i + 1 < a.Buckets.size(); ++i)
        EXPECT_TRUE(a.Buckets[i]->IsFull()) << "only the newest bucket is partly filled";
    TStoredRecordClassDelete other(TTestItem::StoredClass());
    other.Add({1}, nullptr);
    // The entries of a node are keys of one class, so keys of another cannot be taken in.
    EXPECT_THROW(a.TakeEntries(other), EKernel);

    TStoredRecordDeleteManager m;
    m.Top.Existed.NodeFor(TTestDoc::StoredClass());
    TStoredRecordPurger purger(db->Storage, 100);
    // No class was set, so the purger cannot tell which table the key belongs to.
    EXPECT_THROW(purger.Add({1}, nullptr), EKernel);
}

TEST_F(StoredRecord, NullKeyOfASingleKeyClassIsDeletedWithIsNull)
{
    TStoredRecordPurger purger(db->Storage, 100);
    purger.SetClass(TTestDoc::StoredClass());
    // The null key uses up number 0 without having a parameter, which is why the parameters in the
    // expected statement start at Param1_0.
    purger.Add({TVariant::Null()}, nullptr);
    purger.Add({5}, nullptr);
    purger.Add({6}, nullptr);
    S().Statements.clear();
    purger.Flush();
    // An IN list never matches NULL, so the null key gets a condition of its own and the other two
    // share the list.
    EXPECT_EQ(S().Statements, QStringList{"DELETE FROM Doc WHERE Id IS NULL OR Id IN (:Param1_0, :Param2_0)"});
    purger.Flush(); // an empty batch sends nothing
    EXPECT_EQ(S().Statements.size(), 1);
}

namespace {
// Records the order in which states are freed.
struct TOrderedState : TStoredRecordState
{
    // The log is only pointed to and must outlive the state, which writes to it while being
    // destroyed.
    TOrderedState(QStringList *log, QString name)
        : Log(log)
        , Name(std::move(name))
    {
    }
    ~TOrderedState() override { *Log << Name; }
    QStringList *Log;
    QString Name;
};
} // namespace

TEST(StoredRecordStateList, FreesItsStatesFromTheLastToTheFirst)
{
    // Declared outside the inner block, so that it is still there when the list and its states are
    // destroyed.
    QStringList log;
    {
        TStoredRecordStateList list;
        for (int i = 0; i < 5; ++i)
            list.Add(std::make_unique<TOrderedState>(&log, QString::number(i)));
        EXPECT_EQ(list.Count(), 5);
        // Index 4 is the last of five and holds the state added last, so positions follow the
        // order of adding.
        EXPECT_EQ(static_cast<TOrderedState *>(list.Get(4))->Name, "4");
        EXPECT_THROW(list.Get(-1), ECheckIndexException);
    }
    // Nothing is logged until the block above ends and the list frees what it owns.
    EXPECT_EQ(log, (QStringList{"4", "3", "2", "1", "0"}));
}
