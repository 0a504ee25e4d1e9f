#pragma once
// The user-interface side of the info window's module kinds: a registry of
// one interface per type name (frames, caption, description) and the popup
// menu with which a user puts a module into a cell.

#include "UKCoatedObject.h"
#include "UKCoatedObjectRegistry.h"
#include "UKType.h"

#include <QHash>
#include <QMenu>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TInfoWindowModule;
class TInfoWindowSettings;
class TfrInfoWindowModule;
class TfrInfoWindowModuleSettings;

// Frames are made with their owner widget and given a module afterwards.
using TInfoWindowModuleFrameClass = std::function<TfrInfoWindowModule *(QWidget *owner)>;
using TInfoWindowModuleSettingsFrameClass = std::function<TfrInfoWindowModuleSettings *(QWidget *owner)>;

class IInfoModuleTypeGUI : public IInterface
{
public:
    virtual TInfoWindowModuleFrameClass GetFrameClass() = 0;
    virtual TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() = 0;
    virtual QString GetCaption() = 0;
    virtual QString GetDescription() = 0;
};
using IInfoModuleTypeGUIPtr = std::shared_ptr<IInfoModuleTypeGUI>;

class TInfoModuleTypeGUIRegistry
{
public:
    // Registers the class with the module registry first (with its error).
    void RegisterModuleGUI(const TCoatedClass *moduleClass, const IInfoModuleTypeGUIPtr &gui);
    IInfoModuleTypeGUI *GetModuleGUI(const QString &typeName) const;
    int Count() const { return int(m_typeNames.size()); }
    const QString &TypeNames(int index) const { return m_typeNames.at(index); }
    // "Name [caption of the kind]".
    QString ModuleDisplayText(const TInfoWindowModule *module) const;
    // (caption, type name) of every kind, ordered by caption (case-insensitive, locale-aware).
    QList<std::pair<QString, QString>> KindsByCaption() const;

private:
    QHash<QString, IInfoModuleTypeGUIPtr> m_guis;
    QStringList m_typeNames;
};

TInfoModuleTypeGUIRegistry &GetInfoModuleTypeGUIRegistry();

// What a module kind's unit initialization does: its interface, then its
// module class with the class-code registry so that modules can be streamed.
template <class TModule, class TGUI>
void RegisterInfoModuleType()
{
    GetInfoModuleTypeGUIRegistry().RegisterModuleGUI(TModule::CoatedClass(), std::make_shared<TGUI>());
    GetCoatedObjectRegistry().Register(TModule::StaticClass());
}

// Lists every module to put into the cell, and "Очистить"; built anew each
// time it pops up.
class TInfoModuleCellPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TInfoModuleCellPopupMenu(QWidget *parent = nullptr);

    TInfoWindowSettings *Settings = nullptr;
    int CellIndex = -1;
    // Before the items are built: the owner sets CellIndex.
    std::function<void()> OnPopup;
    std::function<void()> OnChange;

    // What aboutToShow does; public for owners that build before exec.
    virtual void BuildItems();

protected:
    void ModuleItemClick(TInfoWindowModule *module);
    void ClearCellClick(TInfoWindowModule *cellModule);
};
