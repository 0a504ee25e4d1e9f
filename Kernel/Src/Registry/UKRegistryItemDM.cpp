/*
 * Creates registry data modules on demand and owns them until FreeAll. Register only stores a
 * class with its factory; Get runs the factory on the first request and keeps the result. Both
 * CreateAll forms go through Get, so a module already pulled in by another is not built twice.
 */
#include "UKRegistryItemDM.h"

#include "UKAppException.h"
#include "UKException.h"

TdmRegistryItem::TdmRegistryItem()
    : riRepository(std::make_shared<TRegistryItem>())
{
}

TdmRegistryItem::~TdmRegistryItem()
{
    // Leaves the registry before the item may be kept alive by a reference.
    try {
        riRepository->SetRegistry(nullptr);
    } catch (...) {
        HandleApplicationException(this);
    }
}

// Binding waits until here because TargetRegistry is virtual: called from the base constructor, it
// would not reach an override, and derived constructors would not yet have filled the item.
void TdmRegistryItem::AfterConstruction()
{
    riRepository->SetRegistry(&TargetRegistry());
}

void TRegistryDataModules::Register(const TClass *cls, Factory factory)
{
    m_registered.append({cls, std::move(factory)});
}

bool TRegistryDataModules::IsCreated(const TClass *cls) const
{
    for (const auto &c : m_created)
        if (c.first == cls)
            return true;
    return false;
}

TRegistryDataModule *TRegistryDataModules::Get(const TClass *cls)
{
    for (const auto &c : m_created)
        if (c.first == cls)
            return c.second.get();
    for (const TEntry &e : std::as_const(m_registered))
        if (e.Class == cls) {
            if (m_creating.contains(cls))
                RaiseKernelError(QStringLiteral("The data module %1 needs itself").arg(cls->ClassName()));
            m_creating.append(cls);
            std::unique_ptr<TRegistryDataModule> dm;
            try {
                dm = e.Create();
            } catch (...) {
                // Without this, a later Get after a failed creation would be refused as a module
                // that needs itself.
                m_creating.removeOne(cls);
                throw;
            }
            m_creating.removeOne(cls);
            TRegistryDataModule *p = dm.get();
            // Stored only once fully built, so the modules it asked for come before it. If A needs
            // B, the list becomes B, A, and FreeAll frees A while B still exists.
            m_created.emplace_back(cls, std::move(dm));
            return p;
        }
    return nullptr;
}

void TRegistryDataModules::CreateAll()
{
    // Modules may create others on demand, so the list is walked by index.
    for (int i = 0; i < m_registered.size(); ++i)
        Get(m_registered.at(i).Class);
}

void TRegistryDataModules::CreateAll(const QStringList &order)
{
    for (const QString &name : order)
        for (int i = 0; i < m_registered.size(); ++i)
            if (m_registered.at(i).Class->ClassName() == name) {
                Get(m_registered.at(i).Class);
                break;
            }
    CreateAll();
}

QList<const TClass *> TRegistryDataModules::CreatedClasses() const
{
    QList<const TClass *> classes;
    for (const auto &c : m_created)
        classes.append(c.first);
    return classes;
}

void TRegistryDataModules::FreeAll()
{
    while (!m_created.empty()) {
        std::unique_ptr<TRegistryDataModule> dm = std::move(m_created.back().second);
        // The entry goes before the module does, so a lookup from its destructor no longer finds
        // it.
        m_created.pop_back();
        dm.reset();
    }
}

TRegistryDataModules &GetRegistryDataModules()
{
    // The registry outlives the modules that bind into it.
    GetRegistry();
    static TRegistryDataModules modules;
    return modules;
}
