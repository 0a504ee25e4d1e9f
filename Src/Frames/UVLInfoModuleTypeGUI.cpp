/*
 * Keeps the interface objects of the module kinds by type name and builds the popup menu that puts
 * a module into a cell or clears it. Kinds register once at startup; frames and captions are then
 * looked up by a module's TypeName. The menu reads the modules and the active page from Settings,
 * changes that page's cells on a click and reports through OnChange.
 */
#include "UVLInfoModuleTypeGUI.h"

#include "UKApplication.h"
#include "UKCollation.h"
#include "UKException.h"
#include "UKKernelImages.h"
#include "UKStoredImage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLInfoWindowSettings.h"

#include <algorithm>

namespace {

QIcon UVLInfoModuleTypeGUIImage(const char *name)
{
    // An image missing from the kernel images gives an empty icon, so the menu item still appears.
    const TStoredImage *image = GetKernelImages().Find(QLatin1String(name));
    return image ? image->GetIcon() : QIcon();
}

} // namespace

// ---- registry

void TInfoModuleTypeGUIRegistry::RegisterModuleGUI(const TCoatedClass *moduleClass, const IInfoModuleTypeGUIPtr &gui)
{
    GetInfoWindowModuleRegistry().RegisterModule(moduleClass);
    // TypeName is a virtual method of an instance, so a temporary module is made just to ask for
    // it. A class that is not a TInfoWindowModule makes the reference cast throw.
    const std::unique_ptr<TCoatedObject> probe = moduleClass->Create();
    const QString typeName = dynamic_cast<TInfoWindowModule &>(*probe).TypeName();
    if (m_guis.contains(typeName))
        RaiseKernelErrorFmt(KTr("Интерфейс модуля информационного окна с типом \"%s\" уже зарегистрирован"), {typeName});
    m_guis.insert(typeName, gui);
    // The hash has no stable order, so this list keeps the order of registration for TypeNames and
    // KindsByCaption.
    m_typeNames.append(typeName);
}

IInfoModuleTypeGUI *TInfoModuleTypeGUIRegistry::GetModuleGUI(const QString &typeName) const
{
    // An unknown type name raises an error rather than returning null, so callers use the result
    // unchecked.
    const auto it = m_guis.constFind(typeName);
    if (it == m_guis.constEnd())
        RaiseKernelErrorFmt(KTr("Интерфейс модуля информационного окна с типом \"%s\" не зарегистрирован"), {typeName});
    return it->get();
}

QString TInfoModuleTypeGUIRegistry::ModuleDisplayText(const TInfoWindowModule *module) const
{
    return Format(u"%s [%s]", {module->Name, GetModuleGUI(module->TypeName())->GetCaption()});
}

QList<std::pair<QString, QString>> TInfoModuleTypeGUIRegistry::KindsByCaption() const
{
    QList<std::pair<QString, QString>> kinds;
    for (const QString &typeName : m_typeNames)
        kinds.append({GetModuleGUI(typeName)->GetCaption(), typeName});
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    std::stable_sort(kinds.begin(), kinds.end(),
                     [&collator](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
    return kinds;
}

TInfoModuleTypeGUIRegistry &GetInfoModuleTypeGUIRegistry()
{
    // Built on the first call, so kinds registered from static initializers of other units find it
    // ready in whatever order those run.
    static TInfoModuleTypeGUIRegistry registry;
    return registry;
}

// ---- cell popup menu

TInfoModuleCellPopupMenu::TInfoModuleCellPopupMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("pmCell"));
    // OnPopup must come first: it sets CellIndex, on which the enabled state and the default item
    // depend. An owner calling BuildItems directly has to set CellIndex itself.
    connect(this, &QMenu::aboutToShow, this, Guarded([this] {
                if (OnPopup)
                    OnPopup();
                BuildItems();
            }));
}

void TInfoModuleCellPopupMenu::BuildItems()
{
    // Drops the items of the previous popup, which would otherwise pile up.
    clear();
    if (!Settings)
        return;
    TInfoWindowCellsPage *page = Settings->GetActivePage();
    const QString cellModuleName = page ? page->Cells->ModuleNameAt(CellIndex) : QString();
    TInfoWindowModule *cellModule = cellModuleName.isEmpty() ? nullptr : Settings->Modules->FindModule(cellModuleName);
    TInfoModuleTypeGUIRegistry &registry = GetInfoModuleTypeGUIRegistry();
    QList<std::pair<QString, TInfoWindowModule *>> entries;
    for (int i = 0; i < Settings->Modules->LoadedCount(); ++i) {
        TInfoWindowModule *module = Settings->Modules->Item(i)->GetModule();
        entries.append({registry.ModuleDisplayText(module), module});
    }
    if (!entries.isEmpty()) {
        const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
        std::stable_sort(entries.begin(), entries.end(),
                         [&collator](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
        for (const auto &[text, module] : entries) {
            QAction *item = addAction(text);
            // The active page is checked before the others, so a module placed both here and
            // elsewhere shows as placed here.
            const char *image = "BMP_INF_WIN_FREE_MODULE";
            if (page && page->Cells->CellOfModule(module->Name) >= 0)
                image = "BMP_INF_WIN_PLACED_MODULE";
            else if (Settings->FirstPageOfModule(module->Name) >= 0)
                image = "BMP_INF_WIN_PLACED_OUTSIDE_MODULE";
            item->setIcon(UVLInfoModuleTypeGUIImage(image));
            item->setEnabled(CellIndex != -1);
            // The module already in the cell stands out as the menu's default item.
            if (module == cellModule)
                setDefaultAction(item);
            // A plain copy, since a structured binding cannot be captured by a lambda before
            // C++20.
            TInfoWindowModule *target = module;
            connect(item, &QAction::triggered, this, Guarded([this, target] { ModuleItemClick(target); }));
        }
        addSeparator();
    }
    QAction *clearItem = addAction(KTr("Очистить"));
    clearItem->setObjectName(QStringLiteral("miClearCell"));
    clearItem->setIcon(UVLInfoModuleTypeGUIImage("BMP_INF_WIN_CLEAR_CELL"));
    // With an empty cell the item is disabled, so ClearCellClick is not triggered with a null
    // module.
    clearItem->setEnabled(cellModule != nullptr);
    connect(clearItem, &QAction::triggered, this, Guarded([this, cellModule] { ClearCellClick(cellModule); }));
}

void TInfoModuleCellPopupMenu::ModuleItemClick(TInfoWindowModule *module)
{
    if (TInfoWindowCellsPage *page = Settings->GetActivePage()) {
        // Taking the module out first makes this a move within the page rather than a second
        // placement; other pages are not touched.
        page->Cells->RemoveModule(module);
        page->Cells->PlaceModule(module, CellIndex);
    }
    if (OnChange)
        OnChange();
}

void TInfoModuleCellPopupMenu::ClearCellClick(TInfoWindowModule *cellModule)
{
    if (TInfoWindowCellsPage *page = Settings->GetActivePage())
        page->Cells->RemoveModule(cellModule);
    if (OnChange)
        OnChange();
}

#include "moc_UVLInfoModuleTypeGUI.cpp"
