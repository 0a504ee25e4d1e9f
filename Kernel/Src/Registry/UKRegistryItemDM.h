#pragma once
// Registry data modules: plain classes that describe one stored class (or a
// set of shared attribute types) in their constructors. Each unit registers
// its module class in a static initializer; the program creates all of them
// at start-up (after the registry listeners are in place), and a module that
// uses another one's types gets it through DataModule<T>(), which creates it
// first when needed.

#include "UKRegistry.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TRegistryDataModule : public TObject
{
    K_CLASS(TRegistryDataModule, TObject)
public:
    // Runs once the most derived constructor is done: binds the items.
    virtual void AfterConstruction() {}
};

// Base of every module that describes a stored class: the item riRepository,
// bound into the repository registry once the module is constructed.
class TdmRegistryItem : public TRegistryDataModule
{
    K_CLASS(TdmRegistryItem, TRegistryDataModule)
public:
    TdmRegistryItem();
    ~TdmRegistryItem() override;

    const TRegistryItemPtr riRepository;

    void AfterConstruction() override;

protected:
    // The registry the item binds into.
    virtual TRegistry &TargetRegistry() const { return GetRegistry(); }
};

// Creates a module and runs its AfterConstruction.
template <class T>
std::unique_ptr<T> CreateDataModule()
{
    auto dm = std::make_unique<T>();
    dm->AfterConstruction();
    return dm;
}

// The module classes the units registered, and the modules created from them.
class TRegistryDataModules
{
public:
    using Factory = std::function<std::unique_ptr<TRegistryDataModule>()>;

    void Register(const TClass *cls, Factory factory);
    // Creates every registered module not created yet, in registration order.
    void CreateAll();
    // Creates the registered modules named in Order (class names) in that
    // order, names nobody registered skipped, then the rest as CreateAll.
    void CreateAll(const QStringList &order);
    // Frees the created modules, the last created first.
    void FreeAll();
    // The created module of the class, created now when it is registered but not yet created; else nil.
    TRegistryDataModule *Get(const TClass *cls);
    bool IsCreated(const TClass *cls) const;
    // The created modules' classes, the first created first.
    QList<const TClass *> CreatedClasses() const;

private:
    struct TEntry
    {
        const TClass *Class;
        Factory Create;
    };
    QList<TEntry> m_registered;
    QList<const TClass *> m_creating; // a module that needs itself, directly or not, is refused
    std::vector<std::pair<const TClass *, std::unique_ptr<TRegistryDataModule>>> m_created;
};

TRegistryDataModules &GetRegistryDataModules();

template <class T>
void RegisterDataModule()
{
    GetRegistryDataModules().Register(T::StaticClass(), [] { return CreateDataModule<T>(); });
}

// The module of class T (registered with RegisterDataModule<T>).
template <class T>
T *DataModule()
{
    return static_cast<T *>(GetRegistryDataModules().Get(T::StaticClass()));
}
