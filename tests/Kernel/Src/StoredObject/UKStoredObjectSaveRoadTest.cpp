// The save road as start-up wires it: the registry's mirror handler and the
// save notifier hooked into every stored object's save and delete.
#include "StoredTestClasses.h"
#include "UKNamedObject.h"
#include "UKNotifier.h"
#include "UKRegistryUpperMirror.h"
#include "UKStoredObjectSaveNotifier.h"

namespace {

// An account that adds only Note; Name comes from TNamedObject. The tests change both through
// SetAttrValue, which marks the column as modified for the next save.
class TRoadAccount : public TNamedObject
{
    K_STORED_RECORD(TRoadAccount, TNamedObject)
public:
    QString Note;
    static void Published(TPublisher<TRoadAccount> &p) { p.Field("Note", &TRoadAccount::Note); }
    static QString GetTableName() { return QStringLiteral("Account"); }
};

class StoredObjectSaveRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db->Exec("CREATE TABLE Account (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, "
                 "Name_mir VARCHAR(64), Note VARCHAR(20), ObjVersion INTEGER)");
        Mirrors = TRegistryUpperMirrorChangeHandler::Install(Registry);
        // The item gets its table name and its caseless Name attribute before it joins the
        // registry, where the mirror handler is already installed.
        Item->SetRepositoryName(QStringLiteral("Account"));
        Item->Attrs().AddAttr(QStringLiteral("Name"))->SetAttrType(Caseless);
        Item->SetRegistry(&Registry);
        GetNotificationCollector().Clear();
        Notifier = TStoredObjectSaveNotifier::Create(db->Storage);
        GetNotifier().Subscribe(QStringLiteral("Account"), Handler());
        // Drops the statements sent during set-up, so that Writes() holds those of the test alone.
        db->Storage->Statements.clear();
    }
    void TearDown() override
    {
        GetNotifier().Unsubscribe(QStringLiteral("Account"), Handler());
        // Create put the notifier among the storage's handlers; it is taken out again before the
        // fixture lets go of both.
        db->Storage->GetHandlers()->Remove(Notifier);
        GetNotificationCollector().Clear();
    }
    void Handle(const TNotification &n) { Log << QStringLiteral("%1:%2").arg(n.Id).arg(n.Objects.size()); }
    TNotificationHandler Handler() { return TNotificationHandler::Of(this, &StoredObjectSaveRoad::Handle); }
    // With no write logged the index is -1, and value() then gives an empty string instead of
    // failing.
    QString LastWrite() const { return db->Storage->Writes().value(db->Storage->Writes().size() - 1); }

    std::unique_ptr<TStoredTestDb> db = std::make_unique<TStoredTestDb>();
    std::shared_ptr<TRegistryString> Caseless = std::make_shared<TRegistryString>(false);
    TRegistry Registry;
    TRegistryItemPtr Item = std::make_shared<TRegistryItem>();
    TRegistryUpperMirrorChangeHandlerPtr Mirrors;
    TStoredObjectSaveNotifierPtr Notifier;
    QStringList Log;
};

} // namespace

TEST_F(StoredObjectSaveRoad, MirrorIsWrittenOnlyWithItsColumnAndFindsCyrillicWithoutCase)
{
    TRoadAccount a;
    a.SetAttrValue("Name", "Кошелёк Мамы");
    a.Save();
    // The server does the upper-casing: the mirror column takes the same :Name parameter as the
    // name itself.
    EXPECT_TRUE(LastWrite().contains(QStringLiteral("UPPER(:Name)"))) << db->Storage->Writes().join("\n").toStdString();

    a.SetAttrValue("Note", "n");
    a.Save();
    // Only Note changed, and the mirror follows Name, so its column stays out of the UPDATE.
    EXPECT_FALSE(LastWrite().contains(QStringLiteral("NAME_MIR"))) << LastWrite().toStdString();

    a.SetAttrValue("Name", "Карта");
    a.Save();
    EXPECT_TRUE(LastWrite().contains(QStringLiteral("NAME_MIR = UPPER(:Name)"))) << LastWrite().toStdString();
    // The search text passes through the same UPPER as the mirror did: "кАРТА" and the saved
    // "Карта" both become "КАРТА".
    EXPECT_EQ(db->Column("SELECT Id FROM Account WHERE Name_mir = UPPER(:n)", {QStringLiteral("кАРТА")}).value(0),
              TVariant(a.Id()));
}

TEST_F(StoredObjectSaveRoad, OneAnnouncementPerTableAfterTheOuterCommitAndNoneAfterRollback)
{
    IStorage &s = *db->Storage;
    s.StartTransaction();
    TRoadAccount a, b;
    a.SetAttrValue("Name", "A");
    a.Save();
    b.SetAttrValue("Name", "B");
    b.Save();
    EXPECT_TRUE(Log.isEmpty()) << "nothing before the outermost commit";
    s.Commit();
    // Two saved records make one entry, and the 2 is the number of objects it carries.
    EXPECT_EQ(Log, QStringList{QStringLiteral("ACCOUNT:2")});

    Log.clear();
    s.StartTransaction();
    // a was committed above, so this save is an update; its rollback must withdraw the
    // announcement just as for an insert.
    a.SetAttrValue("Note", "x");
    a.Save();
    s.Rollback();
    EXPECT_TRUE(Log.isEmpty());

    // No outer transaction is open, so the announcement is there as soon as the call returns.
    DeleteById(TRoadAccount::StoredClass(), db->Storage, b.Id());
    EXPECT_EQ(Log, QStringList{QStringLiteral("ACCOUNT:1")});
}
