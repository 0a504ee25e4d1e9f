/*
 * Tests the default settings kept per user, where a manager holds one DefaultSettings row whose
 * items store nodes as text. A test fetches a node through its owner and changes an attribute,
 * which puts the node's text into an item in memory; only saving the settings writes it to the
 * database. A handler announces saves and deletes to a notifier, so that managers can drop or
 * correct what they have cached. The user id, the notifier, the collected notifications and the
 * process-wide manager are global, so SetUp and TearDown put them back.
 */
#include "SettingsTestClasses.h"
#include "UKAutoRefreshCollection.h"
#include "UKCurrentUser.h"
#include "UKDefaultSettingsManager.h"
#include "UKDefaultSettingsNodeRegistry.h"
#include "UKObjectAsString.h"
#include "UKRegistry.h"
#include "UKStoredObjectSaveNotifier.h"

#include <gtest/gtest.h>

namespace {

class TSetAccountDefaults : public TDefaultSettingsNode
{
    K_COATED(TSetAccountDefaults, TDefaultSettingsNode)
public:
    TId Account = 0;
    qint32 Lead = 0;
    QString Note;
    std::unique_ptr<TSetColumnFilter> Filter = std::make_unique<TSetColumnFilter>();
    static void Published(TPublisher<TSetAccountDefaults> &p)
    {
        p.Field<pt::TSetAccountId>("Account", &TSetAccountDefaults::Account);
        p.Field("Lead", &TSetAccountDefaults::Lead);
        p.Field("Note", &TSetAccountDefaults::Note);
        p.Field("Filter", &TSetAccountDefaults::Filter);
    }
    static QString GetNodeName() { return QStringLiteral("Account"); }
    QString NodeName() const override { return GetNodeName(); }
    // Only Lead has a built-in value. Account and Note stay unset, and the tests expect GetValue
    // to give Null for them.
    void SetDefaults() override { SetAttrValue("Lead", 3); }
};
const TCoatedClassRegistrar<TSetAccountDefaults> UKDefaultSettingsTestRegDefaults;

// Built-in defaults in a collection.
class TSetColumnDefaults : public TDefaultSettingsNode
{
    K_COATED(TSetColumnDefaults, TDefaultSettingsNode)
public:
    std::unique_ptr<TSetColumns> Columns = std::make_unique<TSetColumns>(this);
    static void Published(TPublisher<TSetColumnDefaults> &p) { p.Field("Columns", &TSetColumnDefaults::Columns); }
    static QString GetNodeName() { return QStringLiteral("Columns"); }
    QString NodeName() const override { return GetNodeName(); }
    // Adds to the collection without clearing it. Loading a stored item therefore has to replace
    // these two columns, not append to them.
    void SetDefaults() override
    {
        for (const char *caption : {"built-in 1", "built-in 2"})
            Columns->Add()->SetAttrValue("Caption", QString::fromLatin1(caption));
    }
};
const TCoatedClassRegistrar<TSetColumnDefaults> UKDefaultSettingsTestRegColumnDefaults;

// The program's save notifier is wired by its start-up; here a handler
// announces the stored objects of the database under test.
TStoredObjectSaveNotifierPtr &CurrentSaveNotifier()
{
    // Handed out by reference so the fixture can set and reset it. It is null outside the
    // fixture's tests, and the handler checks for that on each call.
    static TStoredObjectSaveNotifierPtr notifier;
    return notifier;
}
class TTestAnnouncer : public TBasicStoredRecordOperationHandler
{
public:
    // The cast to TStoredObject rests on the handler being registered for that class below.
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *) override
    {
        if (auto &n = CurrentSaveNotifier())
            n->RecordSaved(record->GetStoredClass()->GetTableName(), wasNew,
                           static_cast<TStoredObject *>(record)->Id());
    }
    // Receives key values and no object, because DeleteById can remove a row without having loaded
    // it.
    void AfterDelete(const TStoredRecordClass *cls, const IStoragePtr &, TStoredRecordState *,
                     const TVariantDynArray &keyValues) override
    {
        if (auto &n = CurrentSaveNotifier())
            n->RecordDeleted(cls->GetTableName(), keyValues);
    }
};
// The comma expression discards the result of Register and yields true, so that a constant can
// carry out the registration during static initialization. Nothing here undoes it, so the handler
// stays in place for the rest of the program.
const bool UKDefaultSettingsTestAnnouncerRegistered = (GetStoredRecordOperationHandlers()->Register(
                                      TStoredObject::StaticClass(), std::make_shared<TTestAnnouncer>()),
                                  true);

class TSetAccountLookupCollection : public TAutoRefreshCollection
{
    K_COATED_COLLECTION(TSetAccountLookupCollection, TAutoRefreshCollection, TSetAccount)
public:
    void GetLoadQuery(IQueryPtr &query) override
    {
        query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Id"), QString(), Storage());
    }
};

class DefaultSettingsTest : public ::testing::Test
{
protected:
    // The database is a member and already open here, so the notifier can be created for its
    // storage.
    void SetUp() override
    {
        SetSettingsUserId(0);
        GetNotificationCollector().Clear();
        CurrentSaveNotifier() = TStoredObjectSaveNotifier::Create(db.Storage);
    }
    // The manager is freed first, while the notifier and the database still exist; the database
    // goes only after TearDown, with the fixture.
    void TearDown() override
    {
        FreeDefaultSettingsManager();
        CurrentSaveNotifier().reset();
        GetNotificationCollector().Clear();
        SetSettingsUserId(0);
    }
    // The cast is unchecked, so pass only owners that were fetched for TSetAccountDefaults.
    TSetAccountDefaults *NodeOf(const IDefaultSettingsNodeOwnerPtr &owner)
    {
        return static_cast<TSetAccountDefaults *>(owner->GetNode());
    }

    TSettingsTestDb db;
};

} // namespace

TEST_F(DefaultSettingsTest, EachUserGetsOneRowAtFirstUseAndAfterALogin)
{
    TDefaultSettingsManager m;
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettings WHERE UserId IS NULL"), 1);
    // A second manager for the same user must find the row the first one made, not add another.
    TDefaultSettingsManager again;
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettings"), 1) << "the row is made once";
    EXPECT_EQ(again.Settings()->Id(), m.Settings()->Id());

    SetSettingsUserId(5);
    // Called for its side effect, and the result is dropped: the user, the new row and the
    // settings id are checked only after this call.
    m.GetNodeOwner(TSetAccountDefaults::StaticClass());
    EXPECT_EQ(m.UserId(), 5) << "the manager follows the login";
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettings WHERE UserId = 5"), 1);
    EXPECT_EQ(m.Settings()->Id(), GetUserDefaultSettingsId(5));
}

TEST_F(DefaultSettingsTest, NodeWithoutItemKeepsItsBuiltInDefaultsAndAddsNoItem)
{
    TDefaultSettingsManager m;
    IDefaultSettingsNodeOwnerPtr owner = m.GetNodeOwner(TSetAccountDefaults::StaticClass());
    EXPECT_EQ(owner->GetValue("Lead").AsInteger(), 3);
    // The field itself holds 0, and an id of 0 reads as Null.
    EXPECT_TRUE(owner->GetValue("Account").IsNull());
    EXPECT_TRUE(owner->GetValue("Note").IsNull());
    // Applying the built-in defaults must not count as a change, or an item would appear here.
    EXPECT_EQ(m.Settings()->Items->Count(), 0);
    EXPECT_EQ(m.GetNodeOwner(TSetAccountDefaults::StaticClass()), owner) << "the owner is cached";
}

TEST_F(DefaultSettingsTest, StoredCollectionsReplaceTheBuiltInOnes)
{
    TDefaultSettingsManager m;
    auto *node = static_cast<TSetColumnDefaults *>(m.GetNodeOwner(TSetColumnDefaults::StaticClass())->GetNode());
    ASSERT_EQ(node->Columns->Count(), 2);
    // Removes "built-in 1", leaving "built-in 2" and the new column to be stored. A load that
    // appended to the built-in columns would give four captions in the second manager instead of
    // two.
    node->Columns->Delete(0);
    node->Columns->Add()->SetAttrValue("Caption", QStringLiteral("stored"));
    m.Settings()->Save();
    TDefaultSettingsManager other;
    const auto *read = static_cast<TSetColumnDefaults *>(other.GetNodeOwner(TSetColumnDefaults::StaticClass())->GetNode());
    QStringList captions;
    for (int i = 0; i < read->Columns->Count(); ++i)
        captions << static_cast<TSetColumn *>(read->Columns->GetItem(i))->Caption;
    EXPECT_EQ(captions, QStringList({"built-in 2", "stored"}));
}

TEST_F(DefaultSettingsTest, ChangedNodesStoreIntoTheSettingsAndASaveEmptiesTheOwnerCache)
{
    TDefaultSettingsManager m;
    IDefaultSettingsNodeOwnerPtr owner = m.GetNodeOwner(TSetAccountDefaults::StaticClass());
    NodeOf(owner)->SetAttrValue("Lead", 10);
    NodeOf(owner)->Filter->SetAttrValue("Account", 44);
    ASSERT_EQ(m.Settings()->Items->Count(), 1);
    // Parses the item's text into a separate object, which shows what has been stored in memory
    // before anything reaches the database.
    TSetAccountDefaults stored;
    XmlTextToObject(m.Settings()->Items->GetSettingsItem(0)->Data, &stored);
    EXPECT_EQ(stored.Lead, 10);
    EXPECT_EQ(stored.Filter->Account, 44) << "changes inside embedded objects store the node";
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM DefaultSettingsItem"), 0) << "nodes never save by themselves";

    m.Settings()->Save();
    // Depends on the announcement that TTestAnnouncer makes when the item is saved, and so on the
    // notifier created in SetUp.
    EXPECT_EQ(m.CachedOwnerCount(), 0) << "the save of an item reloads the manager";
    IDefaultSettingsNodeOwnerPtr fresh = m.GetNodeOwner(TSetAccountDefaults::StaticClass());
    EXPECT_NE(fresh, owner);
    EXPECT_EQ(NodeOf(fresh)->Lead, 10);
    EXPECT_EQ(NodeOf(owner)->Lead, 10) << "an owner held elsewhere stays valid";

    // A new manager has to read from the database, which shows that the change inside the embedded
    // filter was saved as well.
    TDefaultSettingsManager other;
    EXPECT_EQ(NodeOf(other.GetNodeOwner(TSetAccountDefaults::StaticClass()))->Filter->Account, 44);
}

TEST_F(DefaultSettingsTest, StoredDefaultReferringToADeletedObjectReadsNull)
{
    // The lookup below keeps a pointer to this collection. Declared first, the collection is
    // destroyed after the registry items that use the lookup.
    TSetAccountLookupCollection accounts;
    auto accountItem = std::make_shared<TRegistryItem>();
    accountItem->SetRepositoryName("SetAccount");
    accountItem->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&accounts));
    // Describes the node's Account attribute as a reference into the account repository. The item
    // is named after the node, "Account", and the link lets the settings code ask whether the id
    // still exists.
    auto ref = std::make_shared<TRegistryReferenceType>();
    ref->SetLookupRepository(accountItem);
    auto nodeItem = std::make_shared<TRegistryItem>();
    nodeItem->SetRepositoryName("Account");
    nodeItem->Attrs().AddAttr("Account")->SetAttrType(ref);
    nodeItem->SetRegistry(&GetDefaultSettingsNodeRegistry());

    // Two accounts are made and only the second is referred to and deleted, so the lookup is not
    // simply empty afterwards.
    TId ids[2];
    for (TId &id : ids) {
        TSetAccount a;
        a.SetAttrValue("Name", "a");
        a.Save();
        id = a.Id();
    }
    // The accounts were saved after the collection was made, so it is read now; both ids must be
    // found before the delete.
    accounts.Reload();
    {
        // This manager lives only inside the block, so the one after it starts from the saved row.
        TDefaultSettingsManager m;
        NodeOf(m.GetNodeOwner(TSetAccountDefaults::StaticClass()))->SetAttrValue("Account", ids[1]);
        m.Settings()->Save();
    }
    TDefaultSettingsManager m;
    EXPECT_EQ(m.GetNodeOwner(TSetAccountDefaults::StaticClass())->GetValue("Account").AsInt64(), ids[1]);
    // Deletes by id, past the collection and the manager; they can learn of it only through the
    // announced key values.
    DeleteById(TSetAccount::StoredClass(), db.Storage, ids[1]);
    EXPECT_TRUE(m.GetNodeOwner(TSetAccountDefaults::StaticClass())->GetValue("Account").IsNull())
        << "also a cached owner is cleared";
    // The registry is process-wide, so an item left in it would affect later tests.
    nodeItem->SetRegistry(nullptr);
}

TEST_F(DefaultSettingsTest, ProcessWideManagerIsMadeOnceAndRemapRewritesItems)
{
    TDefaultSettingsManager *m = GetDefaultSettingsManager();
    EXPECT_EQ(GetDefaultSettingsManager(), m);
    NodeOf(m->GetNodeOwner(TSetAccountDefaults::StaticClass()))->SetAttrValue("Account", 7);
    // The remap is given a storage and works on saved rows, so the change has to be in the
    // database first.
    m->Settings()->Save();

    // The new id comes before the old one: 7 becomes 9. The test makes no account with either id,
    // as only the stored reference is rewritten.
    RemapDefaultSettingsReferences(db.Storage, TSetAccount::StoredClass(), 9, 7);
    EXPECT_EQ(m->GetNodeOwner(TSetAccountDefaults::StaticClass())->GetValue("Account").AsInt64(), 9);
}
