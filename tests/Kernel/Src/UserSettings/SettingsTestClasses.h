/*
 * Provides the object classes and the database schema that the settings tests share. A field that
 * holds an id is published under an alias type, and the registration near the end ties each alias
 * to the stored class its ids belong to. Code that walks the attributes can then tell which ids
 * refer to which class, at the top level, in lists, in collection items and in sub-objects.
 * TSettingsTestDb adds the tables in which settings and accounts are kept.
 */
#pragma once
// Stored classes to refer to, and settings nodes that refer to them through
// id and id-list attributes, directly, in collection items and in sub-objects.

#include "../StoredObject/StoredTestClasses.h"
#include "UKCoatedObjectRegistry.h"
#include "UKStoredObject.h"
#include "UKUserSettings.h"

namespace pt {
// Two aliases of the same id type are needed because the value alone does not tell its class: a 5
// in TSetLayoutNode::Account and a 5 in Other mean different objects.
K_DECLARE_TYPE(TSetAccountId, ::TId);
K_DECLARE_TYPE(TSetAccountIdList, ::TIdList);
K_DECLARE_TYPE(TSetOtherId, ::TId);
} // namespace pt

class TSetAccount : public TStoredObject
{
    K_STORED_RECORD(TSetAccount, TStoredObject)
public:
    QString Name;
    static void Published(TPublisher<TSetAccount> &p) { p.Field("Name", &TSetAccount::Name); }
    static QString GetTableName() { return QStringLiteral("SetAccount"); }
};

// A second class to refer to, used to show that work on account ids leaves other ids alone. The
// constructor of TSettingsTestDb makes no table for it.
class TSetOther : public TStoredObject
{
    K_STORED_RECORD(TSetOther, TStoredObject)
public:
    static QString GetTableName() { return QStringLiteral("SetOther"); }
};

// A column of a layout: refers to an account only through its sub-object.
class TSetColumnFilter : public TCoatedObject
{
    K_COATED(TSetColumnFilter, TCoatedObject)
public:
    TId Account = 0;
    static void Published(TPublisher<TSetColumnFilter> &p)
    {
        p.Field<pt::TSetAccountId>("Account", &TSetColumnFilter::Account);
    }
};

class TSetColumn : public TCoatedObject
{
    K_COATED(TSetColumn, TCoatedObject)
public:
    QString Caption;
    // Exists from construction, so a column given only a caption still brings a TSetColumnFilter
    // into the saved settings.
    std::unique_ptr<TSetColumnFilter> Filter = std::make_unique<TSetColumnFilter>();
    static void Published(TPublisher<TSetColumn> &p)
    {
        p.Field("Caption", &TSetColumn::Caption);
        p.Field("Filter", &TSetColumn::Filter);
    }
};

class TSetColumns : public TCoatedCollection
{
    K_COATED_COLLECTION(TSetColumns, TCoatedCollection, TSetColumn)
};

class TSetLayoutNode : public TUserSettingsNode
{
    K_COATED(TSetLayoutNode, TUserSettingsNode)
public:
    qint32 Width = 0;
    double Ratio = 0;
    TId Account = 0;
    TIdList Accounts;
    TId Other = 0;
    std::unique_ptr<TSetColumns> Columns = std::make_unique<TSetColumns>(this);
    static void Published(TPublisher<TSetLayoutNode> &p)
    {
        p.Field("Width", &TSetLayoutNode::Width);
        p.Field("Ratio", &TSetLayoutNode::Ratio);
        p.Field<pt::TSetAccountId>("Account", &TSetLayoutNode::Account);
        p.Field<pt::TSetAccountIdList>("Accounts", &TSetLayoutNode::Accounts);
        p.Field<pt::TSetOtherId>("Other", &TSetLayoutNode::Other);
        p.Field("Columns", &TSetLayoutNode::Columns);
    }
};

// A structure that holds itself through a collection, and refers to nothing.
class TSetFolders;
// The folder and its collection need each other's type. The constructor and Published are
// therefore only declared here and defined once TSetFolders is complete, which make_unique
// requires.
class TSetFolder : public TCoatedObject
{
    K_COATED(TSetFolder, TCoatedObject)
public:
    QString Name;
    std::unique_ptr<TSetFolders> Folders;
    TSetFolder();
    static void Published(TPublisher<TSetFolder> &p);
};
class TSetFolders : public TCoatedCollection
{
    K_COATED_COLLECTION(TSetFolders, TCoatedCollection, TSetFolder)
};
// Makes an empty collection and no folder, so construction ends after one level although the
// structure can nest to any depth.
inline TSetFolder::TSetFolder()
    : Folders(std::make_unique<TSetFolders>(this))
{
}
inline void TSetFolder::Published(TPublisher<TSetFolder> &p)
{
    p.Field("Name", &TSetFolder::Name);
    p.Field("Folders", &TSetFolder::Folders);
}

// The lambda is called at once, so the registration runs during static initialization. Being
// inline, the variable is shared by the test files that include this header, and the registration
// happens once per program.
inline const bool SettingsTestClassesRegistered = [] {
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // One initializer serves both the single id and the id list, as both refer to accounts.
    // TSetOtherId gets its own below; sharing this one would make the ids in Other look like
    // account ids.
    const auto account = std::make_shared<TReferenceAttrInfoInitializer>(TSetAccount::StoredClass());
    r.RegisterInitializer(TypeInfoOf<pt::TSetAccountId>(), TObject::StaticClass(), account, TypeInfoOf<pt::TId>());
    r.RegisterInitializer(TypeInfoOf<pt::TSetAccountIdList>(), TObject::StaticClass(), account,
                          TypeInfoOf<pt::TIdList>());
    r.RegisterInitializer(TypeInfoOf<pt::TSetOtherId>(), TObject::StaticClass(),
                          std::make_shared<TReferenceAttrInfoInitializer>(TSetOther::StoredClass()),
                          TypeInfoOf<pt::TId>());
    const TCoatedClassRegistrar<TSetLayoutNode> a;
    const TCoatedClassRegistrar<TSetColumn> b;
    const TCoatedClassRegistrar<TSetColumnFilter> c;
    return true;
}();

// The settings tables of the schema, with ids drawn from IdGen.
class TSettingsTestDb : public TStoredTestDb
{
public:
    // Tables that are referred to are created before those that refer to them.
    TSettingsTestDb()
    {
        // UserId may be Null, which stands for settings without a user. No unique index covers
        // UserId and SettingsKey, so keeping one row per pair is up to the code that saves.
        Exec("CREATE TABLE UserSettings (Id BIGINT NOT NULL PRIMARY KEY, Data BLOB SUB_TYPE 0 SEGMENT SIZE 8192, "
             "SettingsKey VARCHAR(128), UserId BIGINT)");
        // The cascade removes the codes together with their settings row. The index below allows
        // each code once per row, so a save that inserted an existing code again would fail.
        Exec("CREATE TABLE UserSettingsCode (Id BIGINT NOT NULL PRIMARY KEY, UserSettings BIGINT NOT NULL "
             "REFERENCES UserSettings (Id) ON UPDATE CASCADE ON DELETE CASCADE, RegCode INTEGER NOT NULL)");
        Exec("CREATE UNIQUE INDEX UNQ_USER_SETTINGS_CODE ON UserSettingsCode (RegCode, UserSettings)");
        Exec("CREATE TABLE DefaultSettings (Id BIGINT NOT NULL PRIMARY KEY, UserId BIGINT, ObjVersion INTEGER)");
        Exec("CREATE TABLE DefaultSettingsItem (Id BIGINT NOT NULL PRIMARY KEY, Data BLOB SUB_TYPE 0 SEGMENT SIZE "
             "8192, Name VARCHAR(64), DefaultSettings BIGINT NOT NULL REFERENCES DefaultSettings (Id) "
             "ON UPDATE CASCADE ON DELETE CASCADE)");
        Exec("CREATE TABLE SetAccount (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40))");
        // Drops what creating the schema recorded, so a test starts with an empty list.
        Storage->Statements.clear();
    }
};
