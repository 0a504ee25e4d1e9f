/*
 * Builds a small owner-and-thing world for card tests. The records publish their fields, and a
 * registration run at static initialization ties the Owner field's type to the owner class. The
 * database fixture combines a test storage with registry items: the storage comes first, then the
 * items, then the tables, and they go in reverse. Tests add rows through the fixture's helpers,
 * which save real records, and open the card form, whose single editor is bound to the thing's
 * Name.
 */
#pragma once
// A versioned stored class with a registry item (captions, an enumeration,
// a reference) in a real embedded database, and a card that edits it.
#include "../Kernel/Src/StoredObject/StoredTestClasses.h"
#include "UDBEditor.h"
#include "UKCard.h"
#include "UKNamedObject.h"
#include "UKRegistry.h"
#include <QVBoxLayout>

namespace pt {
// A type of its own, so that reference rules can be registered for owner ids without touching
// other TId fields.
K_DECLARE_TYPE(TCardOwnerId, ::TId);
}

namespace CardTest {

class TCardOwner : public TNamedObject
{
    K_STORED_RECORD(TCardOwner, TNamedObject)
public:
    static QString GetTableName() { return QStringLiteral("CardOwner"); }
};

class TCardOwners : public TStoredCollection
{
    K_COATED_COLLECTION(TCardOwners, TStoredCollection, TCardOwner)
public:
    void GetLoadQuery(IQueryPtr &query) override
    {
        query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Id"), QString(), Storage());
    }
};

// Owners are looked up in the database row by row.
class TCardOwnerLookup : public IRepositoryLookup
{
public:
    // A null result counts as not found, so an owner whose field is NULL gives the same answer as
    // a missing owner. The output is overwritten either way.
    bool LookupValue(const TVariant &id, const QString &fieldName, TVariant &value) override
    {
        value = ReadFieldById(TCardOwner::StoredClass(), fieldName, nullptr, id.AsInt64());
        return !value.IsNull();
    }
    TCoatedCollection *LookupCollection() override { return nullptr; }
};

class TCardThing : public TNamedObject
{
    K_STORED_RECORD(TCardThing, TNamedObject)
public:
    qint32 Kind = 0;
    qint64 Owner = 0;
    qint32 Amount = 0;
    static void Published(TPublisher<TCardThing> &p)
    {
        p.Field("Kind", &TCardThing::Kind);
        // The member is a plain qint64; the published type is what links it to the reference
        // initializer registered below.
        p.Field<pt::TCardOwnerId>("Owner", &TCardThing::Owner);
        p.Field("Amount", &TCardThing::Amount);
    }
    static QString GetTableName() { return QStringLiteral("CardThing"); }
};

class TCardThings : public TStoredCollection
{
    K_COATED_COLLECTION(TCardThings, TStoredCollection, TCardThing)
public:
    void GetLoadQuery(IQueryPtr &query) override
    {
        query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Id"), QString(), Storage());
    }
};

// An inline variable has one instance however many sources include this header, so the
// registration runs once per program. The returned value only gives the variable something to be
// initialized with.
inline const bool CardTestClassesRegistered = [] {
    GetAttrInfoTypeRegistry().RegisterInitializer(
        TypeInfoOf<pt::TCardOwnerId>(), TObject::StaticClass(),
        std::make_shared<TReferenceAttrInfoInitializer>(TCardOwner::StoredClass()), TypeInfoOf<pt::TId>());
    return true;
}();

// The tables of the card tests, in the storage given.
inline void CreateCardTestTables(IStorage &storage)
{
    // Order matters: a table named in REFERENCES must exist first, so CardOwner precedes CardThing
    // and UserSettings precedes UserSettingsCode. The unique index makes the database refuse a
    // second thing of the same name.
    for (const char *ddl :
         {"CREATE TABLE CardOwner (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, ObjVersion INTEGER)",
          "CREATE TABLE CardThing (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, Kind INTEGER, "
          "Owner BIGINT REFERENCES CardOwner (Id), Amount INTEGER, ObjVersion INTEGER)",
          "CREATE UNIQUE INDEX UNQ_CARDTHING_NAME ON CardThing (Name)",
          "CREATE TABLE UserSettings (Id BIGINT NOT NULL PRIMARY KEY, Data BLOB SUB_TYPE 0 SEGMENT SIZE 8192, "
          "SettingsKey VARCHAR(128), UserId BIGINT)",
          "CREATE TABLE UserSettingsCode (Id BIGINT NOT NULL PRIMARY KEY, UserSettings BIGINT NOT NULL "
          "REFERENCES UserSettings (Id) ON UPDATE CASCADE ON DELETE CASCADE, RegCode INTEGER NOT NULL)"})
        ExecSql(storage, QLatin1String(ddl));
}

// The registry items of the card tests; they leave the registry with it.
class TCardTestRegistry
{
public:
    TCardTestRegistry()
    {
        OwnerItem->SetRepositoryName("CardOwner");
        OwnerItem->ObjectName = "Владелец";
        OwnerItem->Attrs().AddAttr("Name", "Наименование");
        OwnerItem->SetRepositoryLookup(std::make_shared<TCardOwnerLookup>());
        OwnerItem->SetRegistry(&GetRegistry());

        // Keys are the text of the stored number: a thing with Kind 1 matches key "1" and its
        // caption "Срочная".
        KindType->Enums.AddEnum("0", "Обычная");
        KindType->Enums.AddEnum("1", "Срочная");
        KindType->Enums.AddEnum("2", "Отложенная");
        OwnerType->SetLookupRepository(OwnerItem);
        OwnerType->LookupDisplay = "Name";

        ThingItem->SetRepositoryName("CardThing");
        ThingItem->ObjectName = "Вещь";
        ThingItem->Attrs().AddAttr("Name", "Наименование");
        ThingItem->Attrs().AddAttr("Kind", "Вид")->SetAttrType(KindType);
        ThingItem->Attrs().AddAttr("Owner", "Владелец")->SetAttrType(OwnerType);
        TRegistryAttr *amount = ThingItem->Attrs().AddAttr("Amount", "Количество");
        amount->DataAlignment = rdaCenter;
        amount->HeaderAlignment = rdaRight;
        ThingItem->SetRegistry(&GetRegistry());
    }
    // Takes the items out while the members still own them, the referring item before the one it
    // refers to.
    ~TCardTestRegistry()
    {
        ThingItem->SetRegistry(nullptr);
        OwnerItem->SetRegistry(nullptr);
    }
    // A copy would share the same items, and whichever object died first would unregister them for
    // both.
    TCardTestRegistry(const TCardTestRegistry &) = delete;
    TCardTestRegistry &operator=(const TCardTestRegistry &) = delete;

    std::shared_ptr<TRegistryItem> OwnerItem = std::make_shared<TRegistryItem>();
    std::shared_ptr<TRegistryItem> ThingItem = std::make_shared<TRegistryItem>();
    std::shared_ptr<TRegistryEnumType> KindType = std::make_shared<TRegistryEnumType>();
    std::shared_ptr<TRegistryReferenceType> OwnerType = std::make_shared<TRegistryReferenceType>();
};

// The tables and the registry items; both go with the fixture.
class TCardTestDb : public TStoredTestDb, public TCardTestRegistry
{
public:
    // Both bases are complete before this body runs, so Storage can already be used. On
    // destruction the registry items leave before the storage does.
    TCardTestDb() { CreateCardTestTables(*Storage); }

    TId AddOwner(const QString &name)
    {
        TCardOwner o;
        o.SetAttrValue("Name", name);
        o.Save();
        return o.Id();
    }
    TId AddThing(const QString &name, int kind = 0, TId owner = 0, int amount = 0)
    {
        TCardThing t;
        t.SetAttrValue("Name", name);
        t.SetAttrValue("Kind", kind);
        // Zero means no owner, and the attribute is then left unassigned. Any other id must belong
        // to a saved owner, such as one returned by AddOwner, because the column is a foreign key.
        if (owner)
            t.SetAttrValue("Owner", owner);
        t.SetAttrValue("Amount", amount);
        t.Save();
        return t.Id();
    }
    QStringList Names()
    {
        // Sorted by the database, so expected lists must be in name order, not in the order of
        // adding.
        QStringList out;
        for (const TVariant &v : Column("SELECT Name FROM CardThing ORDER BY Name"))
            out << v.AsString();
        return out;
    }
};

class TfrmThingCard : public TfrmCard
{
public:
    explicit TfrmThingCard(const TFormContext &context)
        : TfrmCard(context)
    {
        setObjectName("frmThingCard");
        edName = new TDBEditor(pnlCard);
        edName->setObjectName("edName");
        edName->SetDataSource(dsCardData);
        edName->SetDataField("Name");
        CardLayout()->addWidget(edName);
        // The stretch takes the spare height and keeps the editor at the top of the card.
        CardLayout()->addStretch();
        resize(320, 130);
    }
    const TStoredRecordClass *ObjectClass() const override { return TCardThing::StoredClass(); }
    // The cast relies on ObjectClass naming TCardThing; change the two together.
    TCardThing *Thing() const { return static_cast<TCardThing *>(Object()); }
    TDBEditor *edName;
};

} // namespace CardTest
