/*
 * Checks that registry data modules describe their tables and that a module list creates and frees
 * them in a usable order. The first tests create modules directly and look their items up in the
 * global or the node registry. The later ones register factories in a local TRegistryDataModules,
 * where a constructor may ask for another module through Get. Those constructors reach the list
 * through g_modules, which must be set before CreateAll, and report to g_moduleLog, whose order
 * the tests compare.
 */
#include "UKDefaultSettingsItemRegistry.h"
#include "UKException.h"
#include "UKDefaultSettingsNodeRegistry.h"
#include "UKDefaultSettingsRegistry.h"
#include "UKNamedObjectRegistry.h"
#include "UKRegistryTypes.h"
#include "UKUserSettingsCodeRegistry.h"
#include "UKUserSettingsRegistry.h"

#include <gtest/gtest.h>

namespace {

// The base constructor runs first and has already made riRepository with its inherited attributes,
// so Balance is added after them.
class TdmTestAccountRegistry : public TdmNamedObjectRegistry
{
    K_CLASS(TdmTestAccountRegistry, TdmNamedObjectRegistry)
public:
    TdmTestAccountRegistry()
    {
        riRepository->SetRepositoryName(QStringLiteral("TestAccount"));
        riRepository->ObjectName = QStringLiteral("Счет");
        riRepository->Attrs().AddAttr(QStringLiteral("Balance"), QStringLiteral("Остаток"))->SetAttrType(
            dmRegistryTypes()->rfMoney);
    }
};

QStringList AttrNames(const TRegistryItem &item)
{
    QStringList names;
    for (int i = 0; i < item.Attrs().Count(); ++i)
        names << item.Attrs().GetAttr(i)->AttrName();
    return names;
}

} // namespace

TEST(RegistryDataModuleTest, ANamedClassModuleBindsItsItemWithTheInheritedAttributes)
{
    auto dm = CreateDataModule<TdmTestAccountRegistry>();
    // The name is given in lower case on purpose: the search ignores case. The result must be the
    // module's own item, not a copy.
    TRegistryItem *item = GetRegistry().FindItem(QStringLiteral("testaccount"));
    ASSERT_EQ(item, dm->riRepository.get());
    EXPECT_EQ(AttrNames(*item), QStringList({"ObjVersion", "Name", "Balance"}));
    // The test class sets no template; this one is inherited.
    EXPECT_EQ(item->ObjectDisplayStr, "[Name]");

    const TRegistryAttr *version = item->FindAttr(QStringLiteral("ObjVersion"));
    EXPECT_EQ(version->Caption, "Версия объекта");
    EXPECT_EQ(version->DBFieldName, "ObjVersion");
    EXPECT_TRUE(version->Hidden);
    EXPECT_TRUE(version->SkipOnCopy);

    const TRegistryAttr *name = item->FindAttr(QStringLiteral("Name"));
    EXPECT_EQ(name->Caption, "Название");
    EXPECT_EQ(name->DBFieldName, "Name");
    const auto *nameType = dynamic_cast<const TRegistryString *>(name->AttrType());
    // ASSERT stops the test here, because the next line would dereference a null pointer if the
    // type were not a string type.
    ASSERT_NE(nameType, nullptr);
    EXPECT_FALSE(nameType->CaseSensitive);

    EXPECT_EQ(item->FindAttr(QStringLiteral("Balance"))->DisplayTextOrDefault(12.5, QString()), "12,50");

    // The raw pointers item, version and name must not be used after this, as they point into what
    // the module held.
    dm.reset(); // destroying the module unregisters its item
    EXPECT_EQ(GetRegistry().FindItem(QStringLiteral("TestAccount")), nullptr);
}

TEST(RegistryDataModuleTest, KernelModulesDescribeTheSettingsTables)
{
    // The modules stay in locals because their items are registered only while the modules live.
    auto userSettings = CreateDataModule<TdmUserSettingsRegistry>();
    auto userSettingsCode = CreateDataModule<TdmUserSettingsCodeRegistry>();
    auto defaults = CreateDataModule<TdmDefaultSettingsRegistry>();
    auto defaultItems = CreateDataModule<TdmDefaultSettingsItemRegistry>();

    struct Case
    {
        const char *table;
        const char *objectName;
        const char *caption;
        QStringList attrs;
    } cases[] = {
        {"UserSettings", "Настройки пользователя", "Настройки пользователя", {"UserID", "SettingsKey", "Data"}},
        {"UserSettingsCode", "Используемый класс в настройках пользователя",
         "Используемые классы в настройках пользователя", {"RegCode"}},
        {"DefaultSettings", "Значения по умолчанию", "Значения по умолчанию", {"UserId"}},
        {"DefaultSettingsItem", "Элемент значений по умолчанию", "Элементы значений по умолчанию", {"Name", "Data"}},
    };
    for (const Case &c : cases) {
        // Upper case again shows that the table name is matched without regard to case.
        const TRegistryItem *item = GetRegistry().FindItem(QString::fromUtf8(c.table).toUpper());
        ASSERT_NE(item, nullptr) << c.table;
        EXPECT_EQ(item->ObjectName, QString::fromUtf8(c.objectName));
        EXPECT_EQ(item->RepositoryCaption, QString::fromUtf8(c.caption));
        // The whole list is compared, so an extra attribute or a changed order fails too.
        EXPECT_EQ(AttrNames(*item), c.attrs);
        for (int i = 0; i < item->Attrs().Count(); ++i)
            EXPECT_EQ(item->Attrs().GetAttr(i)->DBFieldName, item->Attrs().GetAttr(i)->AttrName());
    }
    EXPECT_EQ(GetRegistry().FindAttr(QStringLiteral("UserSettings"), QStringLiteral("SettingsKey"))->Caption, "Ключ");
    EXPECT_EQ(GetRegistry().FindItem(QStringLiteral("DefaultSettings"))->ObjectSmallIcon, "siDefaultSettings");
    EXPECT_EQ(GetRegistry().FindItem(QStringLiteral("DefaultSettingsItem"))->ObjectDisplayStr, "[Name]");
}

TEST(RegistryDataModuleTest, NodeModulesBindIntoTheirOwnRegistry)
{
    // The derived constructor only names the node; the base has already created riNode.
    class TdmTestNode : public TdmDefaultSettingsNodeRegistry
    {
    public:
        TdmTestNode() { riNode->SetRepositoryName(QStringLiteral("TestNode")); }
    };
    auto dm = CreateDataModule<TdmTestNode>();
    EXPECT_EQ(GetDefaultSettingsNodeRegistry().FindItem(QStringLiteral("TESTNODE")), dm->riNode.get());
    // The two registries are separate, so a node's name must not turn up among the repository
    // items.
    EXPECT_EQ(GetRegistry().FindItem(QStringLiteral("TestNode")), nullptr);
    dm.reset();
    EXPECT_EQ(GetDefaultSettingsNodeRegistry().FindItem(QStringLiteral("TestNode")), nullptr);
}

namespace {
// Shared by the logging modules below. Destructors write to it too, so a test clears it before it
// starts.
QStringList g_moduleLog;

class TdmLogTypes : public TRegistryDataModule
{
    K_CLASS(TdmLogTypes, TRegistryDataModule)
public:
    TdmLogTypes() { g_moduleLog << QStringLiteral("create types"); }
    ~TdmLogTypes() override { g_moduleLog << QStringLiteral("free types"); }
};
// Module constructors take no arguments, so they find the list under test here. It points to a
// local of the running test and is set back to null before that local goes away.
TRegistryDataModules *g_modules = nullptr;

class TdmLogUser : public TRegistryDataModule
{
    K_CLASS(TdmLogUser, TRegistryDataModule)
public:
    TdmLogUser()
    {
        // Uses the types module, which is registered after it.
        Types = static_cast<TdmLogTypes *>(g_modules->Get(TdmLogTypes::StaticClass()));
        g_moduleLog << QStringLiteral("create user");
    }
    ~TdmLogUser() override { g_moduleLog << QStringLiteral("free user"); }
    // Not owned. It stays valid in the destructor because the types module is freed after this
    // one.
    TdmLogTypes *Types;
};
} // namespace

TEST(RegistryDataModuleTest, ModulesAreCreatedOnceDependenciesFirstAndFreedInReverse)
{
    g_moduleLog.clear();
    TRegistryDataModules modules;
    g_modules = &modules;
    // Register only stores the factory; the check below shows that nothing has been created yet.
    modules.Register(TdmLogUser::StaticClass(), [] { return CreateDataModule<TdmLogUser>(); });
    modules.Register(TdmLogTypes::StaticClass(), [] { return CreateDataModule<TdmLogTypes>(); });
    EXPECT_FALSE(modules.IsCreated(TdmLogTypes::StaticClass()));

    // The user module is first in line, but its constructor asks for the types, so the types
    // module is finished first. When its own turn comes it already exists and is not created
    // again.
    modules.CreateAll();
    EXPECT_EQ(static_cast<TdmLogUser *>(modules.Get(TdmLogUser::StaticClass()))->Types,
              modules.Get(TdmLogTypes::StaticClass()));
    modules.CreateAll(); // nothing more to create
    // Get matches the exact class: the common base is not registered, so the result is null
    // although derived modules exist.
    EXPECT_EQ(modules.Get(TRegistryDataModule::StaticClass()), nullptr);
    modules.FreeAll();
    g_modules = nullptr;

    // Freeing reverses the order in which modules were finished, not the order of registration:
    // user goes first, then the types it points to.
    EXPECT_EQ(g_moduleLog, QStringList({"create types", "create user", "free user", "free types"}));
}

namespace {
class TdmSelfNeeding : public TRegistryDataModule
{
    K_CLASS(TdmSelfNeeding, TRegistryDataModule)
public:
    // Asks for its own class while its factory is still running, the shortest possible cycle.
    TdmSelfNeeding() { g_modules->Get(TdmSelfNeeding::StaticClass()); }
};
} // namespace

TEST(RegistryDataModuleTest, AModuleThatNeedsItselfIsRefused)
{
    TRegistryDataModules modules;
    g_modules = &modules;
    modules.Register(TdmSelfNeeding::StaticClass(), [] { return CreateDataModule<TdmSelfNeeding>(); });
    // The cycle must end in an exception instead of endless recursion, and the failed module must
    // not count as created.
    EXPECT_THROW(modules.CreateAll(), EKernel);
    EXPECT_FALSE(modules.IsCreated(TdmSelfNeeding::StaticClass()));
    g_modules = nullptr;
}

namespace {
class TdmLogPlain : public TRegistryDataModule
{
    K_CLASS(TdmLogPlain, TRegistryDataModule)
public:
    TdmLogPlain() { g_moduleLog << QStringLiteral("create plain"); }
};
// Left out of the name list below, to show that such modules are still created, after the listed
// ones.
class TdmLogUnlisted : public TRegistryDataModule
{
    K_CLASS(TdmLogUnlisted, TRegistryDataModule)
public:
    TdmLogUnlisted() { g_moduleLog << QStringLiteral("create unlisted"); }
};
} // namespace

TEST(RegistryDataModuleTest, AnOrderOfNamesComesBeforeRegistrationOrder)
{
    g_moduleLog.clear();
    TRegistryDataModules modules;
    g_modules = &modules;
    modules.Register(TdmLogUnlisted::StaticClass(), [] { return CreateDataModule<TdmLogUnlisted>(); });
    modules.Register(TdmLogTypes::StaticClass(), [] { return CreateDataModule<TdmLogTypes>(); });
    modules.Register(TdmLogUser::StaticClass(), [] { return CreateDataModule<TdmLogUser>(); });
    modules.Register(TdmLogPlain::StaticClass(), [] { return CreateDataModule<TdmLogPlain>(); });

    // The user module needs the types listed after it; a name nobody registered is skipped.
    modules.CreateAll({"TdmLogPlain", "TdmNobody", "TdmLogUser", "TdmLogTypes"});
    // Plain comes first by the list, then user pulls in types. The unlisted module comes last
    // although it was registered first. The log is compared before FreeAll, which would add the
    // "free" entries.
    EXPECT_EQ(g_moduleLog, QStringList({"create plain", "create types", "create user", "create unlisted"}));
    QStringList created;
    // CreatedClasses follows the order of completion, so the types stand before the user module
    // that asked for them.
    for (const TClass *c : modules.CreatedClasses())
        created << c->ClassName();
    EXPECT_EQ(created, QStringList({"TdmLogPlain", "TdmLogTypes", "TdmLogUser", "TdmLogUnlisted"}));
    modules.FreeAll();
    g_modules = nullptr;
}
