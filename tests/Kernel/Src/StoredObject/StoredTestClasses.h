/*
 * Builds the ground for tests of stored objects: a storage that draws ids and records SQL, a
 * database with four tables, and classes mapped onto them. A TTestDoc owns TTestItems, whose items
 * own TTestParts. A child collection loads by its owner's Id, and a new child copies that Id into
 * its parent column just before it is saved, so the parent must have its Id by then. TStoredTestDb
 * makes its storage the default one for as long as it lives, so two of them must not overlap: the
 * first to go clears the default for both.
 */
#pragma once
// Stored classes over a small schema of documents, their items and the
// items' parts, in a real embedded database that logs every statement.

#include "../Storage/FirebirdTestDb.h"
#include "LoggedQuery.h"
#include "UKStoredObject.h"
#include "UKStorageException.h"

#include <QStringList>

// Draws ids from IdGen and keeps the text of every statement it executes.
class TLoggingStorage : public TStatementLoggingStorage<TCustomIBStorage>
{
public:
    // The name passed in is ignored: one sequence serves every table, so a document and its item
    // do not get the same id.
    qint64 NewId(const QString &) override
    {
        // The qualified call goes straight to the base storage's CreateQuery, past an override in
        // the logging layer. RDB$DATABASE holds one row, so the generator steps once and a single
        // Next is enough.
        IQueryPtr q = TCustomIBStorage::CreateQuery(QStringLiteral("SELECT GEN_ID(IdGen, 1) FROM RDB$DATABASE"));
        q->Execute();
        q->Next();
        return q->GetValue(0).AsInt64();
    }
    // The statements that start with the prefix.
    QStringList StartingWith(const QString &prefix) const
    {
        // The comparison is case-sensitive, and the order of execution is kept. A prefix may match
        // more than one table: "INSERT INTO Account" also finds statements for AccountLine and
        // AccountTag.
        QStringList out;
        for (const QString &s : Statements)
            if (s.startsWith(prefix))
                out << s;
        return out;
    }
    QStringList Writes() const
    {
        // Whatever does not begin with an upper-case SELECT counts as a write, table definitions
        // included.
        QStringList out;
        for (const QString &s : Statements)
            if (!s.startsWith(QStringLiteral("SELECT")))
                out << s;
        return out;
    }
};

class TTestPart;
class TTestItem;
class TTestDoc;

// Children of a stored object, loaded by their parent column.
template <class Self>
class TTestChildren : public TStoredCollection
{
public:
    using TStoredCollection::TStoredCollection;
    void GetLoadQuery(IQueryPtr &query) override
    {
        // Without an owner, or with one that is no stored object, the cast gives null and the
        // parameter becomes 0. The condition comes from the concrete collection: TTestItems asks
        // for "Doc = :P", TTestParts for "Item = :P".
        auto *owner = dynamic_cast<TStoredObject *>(OwnerObject());
        query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Id"), Self::ParentColumn() + QStringLiteral(" = :P"),
                                                     Storage());
        query->SetParamValueByName(QStringLiteral("P"), owner ? owner->Id() : 0);
    }
};

// A child takes its parent's id before its first save.
template <class Self, class Base>
class TTestChild : public Base
{
public:
    void DoBeforeSave() override
    {
        // The base class prepares first. A child already stored returns early and keeps its parent
        // column, so it is not moved to another parent here.
        Base::DoBeforeSave();
        if (!this->IsNew())
            return;
        // A child saved outside a collection keeps the parent value it was given. In the
        // collection of a document with Id 7, a new item gets Doc = 7, which its foreign key needs
        // at the INSERT.
        if (auto *c = this->OwnerCollection())
            if (auto *p = dynamic_cast<TStoredObject *>(c->OwnerObject()))
                this->SetAttrValue(Self::ParentColumn(), p->Id());
    }
};

// The class passes itself as Self, so that the template reaches ParentColumn() without a virtual
// call; the bodies are instantiated when the class is complete.
class TTestPart : public TTestChild<TTestPart, TStoredObject>
{
    K_STORED_RECORD(TTestPart, TStoredObject)
public:
    qint64 Item = 0;
    QString Name;
    static void Published(TPublisher<TTestPart> &p)
    {
        p.Field("Item", &TTestPart::Item);
        p.Field("Name", &TTestPart::Name);
    }
    static QString GetTableName() { return QStringLiteral("Part"); }
    static QString ParentColumn() { return QStringLiteral("Item"); }
};

class TTestParts : public TTestChildren<TTestParts>
{
    K_COATED_COLLECTION(TTestParts, TTestChildren<TTestParts>, TTestPart)
public:
    // Must name the same column as TTestPart::ParentColumn(): that one is filled on insert, this
    // one filters the load, and if they differed saved parts would not be found again.
    static QString ParentColumn() { return QStringLiteral("Item"); }
};

class TTestItem : public TTestChild<TTestItem, TStoredObject>
{
    K_STORED_RECORD(TTestItem, TStoredObject)
public:
    qint64 Doc = 0;
    QString Name;
    // Passing this makes the item the owner from which the load query and the parts' DoBeforeSave
    // take the parent id.
    std::unique_ptr<TTestParts> Parts = std::make_unique<TTestParts>(this);
    static void Published(TPublisher<TTestItem> &p)
    {
        p.Field("Doc", &TTestItem::Doc);
        p.Field("Name", &TTestItem::Name);
        p.Field("Parts", &TTestItem::Parts);
    }
    static QString GetTableName() { return QStringLiteral("Item"); }
    static QString ParentColumn() { return QStringLiteral("Doc"); }
};

class TTestItems : public TTestChildren<TTestItems>
{
    K_COATED_COLLECTION(TTestItems, TTestChildren<TTestItems>, TTestItem)
public:
    static QString ParentColumn() { return QStringLiteral("Doc"); }
};

// A document with a version kept as a bookkeeping field through the state writer.
class TTestDoc : public TStoredObject
{
    K_STORED_RECORD(TTestDoc, TStoredObject)
public:
    QString Name;
    QString Note;
    bool Done = false;
    qint32 Rank = 0;
    // The number that goes to the column, while LoadedVersion is the one the next save counts
    // from.
    qint32 ObjVersion = 0;
    qint32 LoadedVersion = 0;
    int AfterSaveCalls = 0;
    std::unique_ptr<TTestItems> Items = std::make_unique<TTestItems>(this);

    static void Published(TPublisher<TTestDoc> &p)
    {
        p.Field("Name", &TTestDoc::Name);
        p.Field<pt::TMemoBlob>("Note", &TTestDoc::Note);
        p.Field("Done", &TTestDoc::Done);
        p.Field("Rank", &TTestDoc::Rank);
        p.Field("ObjVersion", &TTestDoc::ObjVersion);
        p.Field("Items", &TTestDoc::Items);
    }
    static QString GetTableName() { return QStringLiteral("Doc"); }

    // Counting from LoadedVersion rather than ObjVersion makes a repeated attempt write the same
    // number: with LoadedVersion 3 it is 4 each time until WriteState moves LoadedVersion on.
    void DoBeforeSave() override { SetAttrValue(QStringLiteral("ObjVersion"), LoadedVersion + 1); }
    void DoAfterSave(bool wasNew) override
    {
        TStoredObject::DoAfterSave(wasNew);
        ++AfterSaveCalls;
    }
    // The field to set comes first, its new value second.
    void WriteState(TStoredRecordStateWriter &writer) override { writer.WriteInteger(LoadedVersion, ObjVersion); }
};

class TTestDocs : public TStoredCollection
{
    K_COATED_COLLECTION(TTestDocs, TStoredCollection, TTestDoc)
public:
    void GetLoadQuery(IQueryPtr &query) override
    {
        // No owner is asked and no parameter bound, so this collection works without a parent
        // object.
        query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Id"), QString(), Storage());
    }
};

// A document class that writes every column on each update.
class TTestFullDoc : public TTestDoc
{
    K_STORED_RECORD(TTestFullDoc, TTestDoc)
public:
    static bool SaveModifiedOnly() { return false; }
};

// A record with a composite key that may hold a Null part; no stored object.
class TTestPair : public TStoredRecord
{
    K_STORED_RECORD(TTestPair, TStoredRecord)
public:
    qint32 K1 = 0;
    QString K2;
    QString Val;
    static void Published(TPublisher<TTestPair> &p)
    {
        p.Field("K1", &TTestPair::K1);
        p.Field("K2", &TTestPair::K2);
        p.Field("Val", &TTestPair::Val);
    }
    static QString GetTableName() { return QStringLiteral("Pair"); }
    static QStringList GetKeyFields() { return {QStringLiteral("K1"), QStringLiteral("K2")}; }
};

class TTestPairs : public TStoredRecordCollection
{
    K_COATED_COLLECTION(TTestPairs, TStoredRecordCollection, TTestPair)
};

class TStoredTestDb : public TTestDatabaseOf<TLoggingStorage>
{
public:
    TStoredTestDb()
    {
        // Tables are created parents first, as Item refers to Doc and Part to Item.
        Exec("CREATE SEQUENCE IdGen");
        Exec("CREATE TABLE Doc (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40), Note BLOB SUB_TYPE TEXT, "
             "Done BOOLEAN NOT NULL, Rank INTEGER, ObjVersion INTEGER)");
        Exec("CREATE TABLE Item (Id BIGINT NOT NULL PRIMARY KEY, Doc BIGINT NOT NULL REFERENCES Doc (Id), "
             "Name VARCHAR(40))");
        Exec("CREATE TABLE Part (Id BIGINT NOT NULL PRIMARY KEY, Item BIGINT NOT NULL REFERENCES Item (Id), "
             "Name VARCHAR(40) NOT NULL)");
        // Pair has no primary key, because key columns could not hold the Null that K2 may have.
        Exec("CREATE TABLE Pair (K1 INTEGER NOT NULL, K2 VARCHAR(10), Val VARCHAR(20))");
        SetDefaultStorage(Storage);
        // Drops the definitions above from the log, so that a test starts with an empty one.
        Storage->Statements.clear();
    }
    // The body runs before the base class is destroyed, so the default is withdrawn while the
    // storage still exists.
    ~TStoredTestDb() { SetDefaultStorage(nullptr); }

    qint64 Scalar(const QString &sql, const TVariantDynArray &params = {})
    {
        // value(0) instead of an index: a query without rows gives a default variant, not an
        // access out of range.
        return Column(sql, params).value(0).AsInt64();
    }
};
