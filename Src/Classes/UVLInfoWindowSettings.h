#pragma once
// The info window's settings: pages of cells, the configured modules and the
// registry of module kinds by type name. Class and attribute names and their
// order are those of the XML stored under the user setting "InfoWindow".

#include "UKCoatedObject.h"

#include <QHash>
#include <QList>
#include <memory>

// The base of every module kind's settings object.
class TInfoWindowModule : public TCoatedObject
{
    K_COATED(TInfoWindowModule, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    QString Name;
    static void Published(TPublisher<TInfoWindowModule> &p) { p.Field("Name", &TInfoWindowModule::Name); }
    // The kind's type name, the key of both registries.
    virtual QString TypeName() const = 0;
    // An edit inside an object the module owns: the module is modified until it is cleared.
    void MarkEmbeddedModified();

protected:
    // A mark on no attribute sets no attribute's bit: the embedded edit is kept here.
    bool HasOtherModifications() const override { return m_embeddedModified; }
    void ModifiedChanged(bool value) override;

private:
    bool m_embeddedModified = false;
};

// Attached by a module to an object it owns inside itself (a report filter):
// that object becoming modified marks the module modified, so the settings
// card and the window see edits made inside it.
class TInfoWindowEmbeddedObjectConsumer : public IConsumer
{
public:
    explicit TInfoWindowEmbeddedObjectConsumer(TInfoWindowModule *module)
        : m_module(module)
    {
    }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

private:
    TInfoWindowModule *m_module;
};

class TInfoWindowModuleSettings : public TCoatedObject
{
    K_COATED(TInfoWindowModuleSettings, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    ~TInfoWindowModuleSettings() override;

    const QString &ModuleType() const { return m_moduleType; }
    // A different type frees the module object; the next GetModule makes one of the new kind.
    void SetModuleType(const QString &value);
    // Made on first use by the module registry; raises for an unregistered type.
    TInfoWindowModule *GetModule() const;
    bool HasModule() const { return m_module != nullptr; }

    static void Published(TPublisher<TInfoWindowModuleSettings> &p)
    {
        p.Property("ModuleType", &TInfoWindowModuleSettings::ModuleType, &TInfoWindowModuleSettings::SetModuleType);
        p.Property("Module", &TInfoWindowModuleSettings::GetModule);
    }
    void AssignTo(TCoatedObject &target) const override;

private:
    QString m_moduleType;
    mutable std::unique_ptr<TInfoWindowModule> m_module;
};

class TInfoWindowModuleSettingsCollection : public TCoatedCollection
{
    K_COATED_COLLECTION(TInfoWindowModuleSettingsCollection, TCoatedCollection, TInfoWindowModuleSettings)
public:
    TInfoWindowModuleSettings *Item(int index) const
    {
        return static_cast<TInfoWindowModuleSettings *>(GetItem(index));
    }
    TInfoWindowModuleSettings *Add() { return static_cast<TInfoWindowModuleSettings *>(TCoatedCollection::Add()); }
    // Exact comparison of names; nil when none.
    TInfoWindowModuleSettings *FindSettings(const QString &name) const;
    TInfoWindowModule *FindModule(const QString &name) const;
    // The base followed by the first number from 1 that makes a name no other module has
    // (compared without regard to case); the base alone first when asked and free.
    QString FreeModuleName(const QString &base, bool baseFirst, const TInfoWindowModule *except = nullptr) const;
    // Into another modules collection: items matched by kind and name keep
    // their place and identity, unmatched targets go, new sources are appended.
    void AssignTo(TCoatedCollection &target) const override;
};

class TInfoWindowCellSettings : public TCoatedObject
{
    K_COATED(TInfoWindowCellSettings, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    qint32 CellIndex = 0;
    QString ModuleName;
    static void Published(TPublisher<TInfoWindowCellSettings> &p)
    {
        p.Field("CellIndex", &TInfoWindowCellSettings::CellIndex);
        p.Field("ModuleName", &TInfoWindowCellSettings::ModuleName);
    }
};

class TInfoWindowCellSettingsCollection : public TCoatedCollection
{
    K_COATED_COLLECTION(TInfoWindowCellSettingsCollection, TCoatedCollection, TInfoWindowCellSettings)
public:
    TInfoWindowCellSettings *Item(int index) const { return static_cast<TInfoWindowCellSettings *>(GetItem(index)); }
    // -1 when no cell names the module.
    int CellOfModule(const QString &name) const;
    // Empty when the cell has no item.
    QString ModuleNameAt(int cellIndex) const;
    void PlaceModule(const TInfoWindowModule *module, int cellIndex);
    void RemoveModule(const TInfoWindowModule *module);
    void RemoveModuleName(const QString &name);
    void RenameModule(const QString &oldName, const QString &newName);
};

class TInfoWindowTileDimSize : public TCoatedObject
{
    K_COATED(TInfoWindowTileDimSize, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    qint32 Size = 0;
    static void Published(TPublisher<TInfoWindowTileDimSize> &p) { p.Field("Size", &TInfoWindowTileDimSize::Size); }
};

class TInfoWindowTileDimSizes : public TCoatedCollection
{
    K_COATED_COLLECTION(TInfoWindowTileDimSizes, TCoatedCollection, TInfoWindowTileDimSize)
public:
    QList<int> Sizes() const;
    void SetSizes(const QList<int> &sizes);
};

class TInfoWindowCellsPage : public TCoatedObject
{
    K_COATED(TInfoWindowCellsPage, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    qint32 BaseHeight = 0;
    qint32 BaseWidth = 0;
    QString PageName;
    qint32 XDim = 2;
    qint32 YDim = 2;
    std::unique_ptr<TInfoWindowCellSettingsCollection> Cells =
        std::make_unique<TInfoWindowCellSettingsCollection>(this);
    std::unique_ptr<TInfoWindowTileDimSizes> Heights = std::make_unique<TInfoWindowTileDimSizes>(this);
    std::unique_ptr<TInfoWindowTileDimSizes> Widths = std::make_unique<TInfoWindowTileDimSizes>(this);

    static void Published(TPublisher<TInfoWindowCellsPage> &p)
    {
        p.Field("BaseHeight", &TInfoWindowCellsPage::BaseHeight);
        p.Field("BaseWidth", &TInfoWindowCellsPage::BaseWidth);
        p.Field("PageName", &TInfoWindowCellsPage::PageName);
        p.Field("XDim", &TInfoWindowCellsPage::XDim);
        p.Field("YDim", &TInfoWindowCellsPage::YDim);
        p.Field("Cells", &TInfoWindowCellsPage::Cells);
        p.Field("Heights", &TInfoWindowCellsPage::Heights);
        p.Field("Widths", &TInfoWindowCellsPage::Widths);
    }
    int CellIndex(int x, int y) const { return x + y * XDim; }
};

class TInfoWindowCellsPages : public TCoatedCollection
{
    K_COATED_COLLECTION(TInfoWindowCellsPages, TCoatedCollection, TInfoWindowCellsPage)
public:
    TInfoWindowCellsPage *Item(int index) const { return static_cast<TInfoWindowCellsPage *>(GetItem(index)); }
    TInfoWindowCellsPage *Add() { return static_cast<TInfoWindowCellsPage *>(TCoatedCollection::Add()); }
};

class TInfoWindowSettings : public TCoatedObject
{
    K_COATED(TInfoWindowSettings, TCoatedObject)
public:
    // Every value reads as its value, never as Null.
    static void InitAttrInfo(TAttrInfo *info) { info->NeverNull = true; }
    qint32 ActivePageIndex = 0;
    bool ShowOnAppStart = false;
    std::unique_ptr<TInfoWindowModuleSettingsCollection> Modules =
        std::make_unique<TInfoWindowModuleSettingsCollection>(this);
    std::unique_ptr<TInfoWindowCellsPages> Pages = std::make_unique<TInfoWindowCellsPages>(this);

    static void Published(TPublisher<TInfoWindowSettings> &p)
    {
        p.Field("ActivePageIndex", &TInfoWindowSettings::ActivePageIndex);
        p.Field("ShowOnAppStart", &TInfoWindowSettings::ShowOnAppStart);
        p.Field("Modules", &TInfoWindowSettings::Modules);
        p.Field("Pages", &TInfoWindowSettings::Pages);
    }

    // ActivePageIndex clamped into the pages; nil without pages.
    TInfoWindowCellsPage *GetActivePage() const;
    int ActivePageNo() const;
    TInfoWindowModule *ModuleAt(int x, int y) const;
    TInfoWindowModuleSettings *ModuleSettingsAt(int x, int y) const;
    // The first page whose cells name the module, -1 when none.
    int FirstPageOfModule(const QString &name) const;
    // On every page: a module's cells are renamed or removed with it.
    void RenameModuleOnPages(const QString &oldName, const QString &newName);
    void RemoveModuleFromPages(const QString &name);
};

// The open parameter of the settings card: the window's settings.
class TInfoWindowSettingsRef : public IInterface
{
public:
    explicit TInfoWindowSettingsRef(TInfoWindowSettings *settings)
        : Settings(settings)
    {
    }
    TInfoWindowSettings *Settings;
};

// What the info window asks of its settings card.
class IInfoWindowSettingsEditor
{
public:
    virtual TInfoWindowSettings *EditedSettings() const = 0;
    virtual void SelectCell(int cellIndex) = 0;

protected:
    ~IInfoWindowSettingsEditor() = default;
};

class TInfoWindowModuleRegistry
{
public:
    // Raises EKernel for a type name registered already (case matters).
    void RegisterModule(const TCoatedClass *moduleClass);
    // Raises EKernel for a type name not registered.
    std::unique_ptr<TInfoWindowModule> CreateModule(const QString &typeName) const;
    bool IsRegistered(const QString &typeName) const { return m_byName.contains(typeName); }

private:
    QList<const TCoatedClass *> m_classes;
    QHash<QString, int> m_byName;
};

TInfoWindowModuleRegistry &GetInfoWindowModuleRegistry();
