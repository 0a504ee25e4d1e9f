#include "UVLInfoWindowSettings.h"

#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKTranslate.h"

#include <algorithm>

namespace {

const TCoatedClassRegistrar<TInfoWindowSettings> UVLInfoWindowSettingsRegistered;
const TCoatedClassRegistrar<TInfoWindowCellsPage> UVLInfoWindowCellsPageRegistered;
const TCoatedClassRegistrar<TInfoWindowCellSettings> UVLInfoWindowCellSettingsRegistered;
const TCoatedClassRegistrar<TInfoWindowTileDimSize> UVLInfoWindowTileDimSizeRegistered;
const TCoatedClassRegistrar<TInfoWindowModuleSettings> UVLInfoWindowModuleSettingsRegistered;

} // namespace

void TInfoWindowEmbeddedObjectConsumer::ObjectChanged(TEventNotifier *, int code, int,
                                                      const TVariantDynArray &params)
{
    // Clearing the embedded object's state is no edit of the module.
    if (code == ncModifiedChanged && !params.isEmpty() && params.first().AsBoolean())
        m_module->MarkEmbeddedModified();
}

void TInfoWindowModule::MarkEmbeddedModified()
{
    m_embeddedModified = true;
    MarkModified(-1);
}

void TInfoWindowModule::ModifiedChanged(bool value)
{
    if (!value)
        m_embeddedModified = false;
}

// ---- module settings

TInfoWindowModuleSettings::~TInfoWindowModuleSettings() = default;

void TInfoWindowModuleSettings::SetModuleType(const QString &value)
{
    if (value == m_moduleType)
        return;
    m_moduleType = value;
    m_module.reset();
}

TInfoWindowModule *TInfoWindowModuleSettings::GetModule() const
{
    if (!m_module) {
        m_module = GetInfoWindowModuleRegistry().CreateModule(m_moduleType);
        m_module->SetOwner(const_cast<TInfoWindowModuleSettings *>(this));
        m_module->ClearModified(true);
    }
    return m_module.get();
}

void TInfoWindowModuleSettings::AssignTo(TCoatedObject &target) const
{
    auto *t = dynamic_cast<TInfoWindowModuleSettings *>(&target);
    if (!t) {
        TCoatedObject::AssignTo(target);
        return;
    }
    // The module attribute is read-only, so only the type is a value; the
    // module object is replaced rather than made by the getter.
    t->SetAttrValue(QStringLiteral("ModuleType"), m_moduleType);
    if (m_module) {
        std::unique_ptr<TInfoWindowModule> copy = GetInfoWindowModuleRegistry().CreateModule(m_moduleType);
        copy->SetOwner(t);
        copy->Assign(*m_module);
        // A fresh copy is unmodified: only edits made to it later count.
        copy->ClearModified(true);
        t->m_module = std::move(copy);
    }
}

// ---- modules collection

TInfoWindowModuleSettings *TInfoWindowModuleSettingsCollection::FindSettings(const QString &name) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->GetModule()->Name == name)
            return Item(i);
    return nullptr;
}

TInfoWindowModule *TInfoWindowModuleSettingsCollection::FindModule(const QString &name) const
{
    TInfoWindowModuleSettings *s = FindSettings(name);
    return s ? s->GetModule() : nullptr;
}

QString TInfoWindowModuleSettingsCollection::FreeModuleName(const QString &base, bool baseFirst,
                                                            const TInfoWindowModule *except) const
{
    const auto taken = [this, except](const QString &name) {
        for (int i = 0; i < LoadedCount(); ++i) {
            const TInfoWindowModule *m = Item(i)->GetModule();
            if (m != except && m->Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (baseFirst && !taken(base))
        return base;
    for (int n = 1;; ++n)
        if (const QString name = base + QString::number(n); !taken(name))
            return name;
}

void TInfoWindowModuleSettingsCollection::AssignTo(TCoatedCollection &target) const
{
    auto *t = dynamic_cast<TInfoWindowModuleSettingsCollection *>(&target);
    if (!t || t == this) {
        TCoatedCollection::AssignTo(target);
        return;
    }
    t->BeginUpdate();
    try {
        QList<bool> taken(LoadedCount(), false);
        for (int ti = t->LoadedCount() - 1; ti >= 0; --ti) {
            TInfoWindowModuleSettings *dest = t->Item(ti);
            int match = -1;
            for (int si = 0; si < LoadedCount() && match < 0; ++si)
                if (!taken[si] && Item(si)->ModuleType() == dest->ModuleType()
                    && Item(si)->GetModule()->Name == dest->GetModule()->Name)
                    match = si;
            if (match < 0) {
                t->Delete(ti);
                continue;
            }
            taken[match] = true;
            dest->Assign(*Item(match));
        }
        for (int si = 0; si < LoadedCount(); ++si)
            if (!taken[si])
                t->Add()->Assign(*Item(si));
    } catch (...) {
        t->EndUpdate(true);
        throw;
    }
    t->EndUpdate(true);
}

// ---- cells

int TInfoWindowCellSettingsCollection::CellOfModule(const QString &name) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->ModuleName == name)
            return Item(i)->CellIndex;
    return -1;
}

QString TInfoWindowCellSettingsCollection::ModuleNameAt(int cellIndex) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->CellIndex == cellIndex)
            return Item(i)->ModuleName;
    return QString();
}

void TInfoWindowCellSettingsCollection::PlaceModule(const TInfoWindowModule *module, int cellIndex)
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->CellIndex == cellIndex) {
            Item(i)->SetAttrValue(QStringLiteral("ModuleName"), module->Name);
            return;
        }
    TCoatedObject *cell = TCoatedCollection::Add();
    cell->SetAttrValue(QStringLiteral("CellIndex"), cellIndex);
    cell->SetAttrValue(QStringLiteral("ModuleName"), module->Name);
}

void TInfoWindowCellSettingsCollection::RemoveModule(const TInfoWindowModule *module)
{
    RemoveModuleName(module->Name);
}

void TInfoWindowCellSettingsCollection::RemoveModuleName(const QString &name)
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->ModuleName == name) {
            Delete(i);
            return;
        }
}

void TInfoWindowCellSettingsCollection::RenameModule(const QString &oldName, const QString &newName)
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->ModuleName == oldName) {
            Item(i)->SetAttrValue(QStringLiteral("ModuleName"), newName);
            return;
        }
}

// ---- sizes

QList<int> TInfoWindowTileDimSizes::Sizes() const
{
    QList<int> sizes;
    for (int i = 0; i < LoadedCount(); ++i)
        sizes.append(static_cast<TInfoWindowTileDimSize *>(GetItem(i))->Size);
    return sizes;
}

void TInfoWindowTileDimSizes::SetSizes(const QList<int> &sizes)
{
    BeginUpdate();
    Clear();
    for (int size : sizes)
        TCoatedCollection::Add()->SetAttrValue(QStringLiteral("Size"), size);
    EndUpdate(true);
}

// ---- settings

TInfoWindowCellsPage *TInfoWindowSettings::GetActivePage() const
{
    const int no = ActivePageNo();
    return no < 0 ? nullptr : Pages->Item(no);
}

int TInfoWindowSettings::ActivePageNo() const
{
    const int count = Pages->LoadedCount();
    return count == 0 ? -1 : std::clamp(int(ActivePageIndex), 0, count - 1);
}

TInfoWindowModuleSettings *TInfoWindowSettings::ModuleSettingsAt(int x, int y) const
{
    const TInfoWindowCellsPage *page = GetActivePage();
    if (!page)
        return nullptr;
    const QString name = page->Cells->ModuleNameAt(page->CellIndex(x, y));
    return name.isEmpty() ? nullptr : Modules->FindSettings(name);
}

TInfoWindowModule *TInfoWindowSettings::ModuleAt(int x, int y) const
{
    TInfoWindowModuleSettings *s = ModuleSettingsAt(x, y);
    return s ? s->GetModule() : nullptr;
}

int TInfoWindowSettings::FirstPageOfModule(const QString &name) const
{
    for (int i = 0; i < Pages->LoadedCount(); ++i)
        if (Pages->Item(i)->Cells->CellOfModule(name) >= 0)
            return i;
    return -1;
}

void TInfoWindowSettings::RenameModuleOnPages(const QString &oldName, const QString &newName)
{
    for (int i = 0; i < Pages->LoadedCount(); ++i)
        Pages->Item(i)->Cells->RenameModule(oldName, newName);
}

void TInfoWindowSettings::RemoveModuleFromPages(const QString &name)
{
    for (int i = 0; i < Pages->LoadedCount(); ++i)
        Pages->Item(i)->Cells->RemoveModuleName(name);
}

// ---- module registry

void TInfoWindowModuleRegistry::RegisterModule(const TCoatedClass *moduleClass)
{
    const std::unique_ptr<TCoatedObject> probe = moduleClass->Create();
    const QString typeName = dynamic_cast<TInfoWindowModule &>(*probe).TypeName();
    if (m_byName.contains(typeName))
        RaiseKernelErrorFmt(KTr("Модуль информационного окна с типом \"%s\" уже зарегистрирован"), {typeName});
    m_classes.append(moduleClass);
    m_byName.insert(typeName, int(m_classes.size()) - 1);
}

std::unique_ptr<TInfoWindowModule> TInfoWindowModuleRegistry::CreateModule(const QString &typeName) const
{
    const auto it = m_byName.constFind(typeName);
    if (it == m_byName.constEnd())
        RaiseKernelErrorFmt(KTr("Модуль информационного окна с типом \"%s\" не зарегистрирован"), {typeName});
    std::unique_ptr<TCoatedObject> object = m_classes.at(*it)->Create();
    return std::unique_ptr<TInfoWindowModule>(static_cast<TInfoWindowModule *>(object.release()));
}

TInfoWindowModuleRegistry &GetInfoWindowModuleRegistry()
{
    static TInfoWindowModuleRegistry registry;
    return registry;
}
