/*
 * Caches one node owner per node name for the user whose settings are loaded. GetNodeOwner
 * switches to another user's settings when the current user id has changed, creates and loads a
 * node that is not cached, and checks its references on every call. A notification about settings
 * items empties the cache and rereads the row. The settings object is shared with the owners
 * handed out, so older nodes still have a live object to store into.
 */
#include "UKDefaultSettingsManager.h"

#include "UKCurrentUser.h"
#include "UKDefaultSettingsNodeRegistry.h"
#include "UKRegistry.h"

TDefaultSettingsManager::TDefaultSettingsManager()
{
    LoadForCurrentUser();
    GetNotifier().Subscribe(QStringLiteral("DefaultSettingsItem"),
                            TNotificationHandler::Of(this, &TDefaultSettingsManager::Reloaded));
}

TDefaultSettingsManager::~TDefaultSettingsManager()
{
    GetNotifier().Unsubscribe(QStringLiteral("DefaultSettingsItem"),
                              TNotificationHandler::Of(this, &TDefaultSettingsManager::Reloaded));
}

void TDefaultSettingsManager::LoadForCurrentUser()
{
    const TId userId = SettingsUserId();
    auto settings = std::shared_ptr<TDefaultSettings>(TStoredRecord::CreateInStorage<TDefaultSettings>(nullptr));
    // Loading is done before any member changes, so an exception here leaves the manager with its
    // previous user and cache.
    settings->LoadById(GetUserDefaultSettingsId(userId));
    // Owners handed out before keep the settings they were made with.
    m_settings = std::move(settings);
    m_userId = userId;
    m_owners.clear();
}

void TDefaultSettingsManager::Reloaded(const TNotification &)
{
    m_owners.clear();
    // Unlike a change of user, this rereads the same settings object. Owners handed out earlier go
    // on pointing to it, but their nodes keep the values they had.
    m_settings->LoadById(m_settings->Id());
}

IDefaultSettingsNodeOwnerPtr TDefaultSettingsManager::GetNodeOwner(const TClass *nodeClass)
{
    // Settings asked for after a login belong to the user who logged in.
    if (SettingsUserId() != m_userId)
        LoadForCurrentUser();
    // The name is learned from an instance once and then remembered by class, which saves creating
    // a node on later calls. The instance made for it is used below if no owner is cached.
    auto nameIt = m_names.constFind(nodeClass);
    QString name;
    std::unique_ptr<TDefaultSettingsNode> node;
    if (nameIt == m_names.constEnd()) {
        node = TDefaultSettingsNode::CreateNode(nodeClass, m_settings.get());
        name = node->NodeName();
        m_names.insert(nodeClass, name);
    } else {
        name = nameIt.value();
    }
    IDefaultSettingsNodeOwnerPtr owner = m_owners.value(name);
    if (!owner) {
        if (!node)
            node = TDefaultSettingsNode::CreateNode(nodeClass, m_settings.get());
        node->Load();
        owner = std::make_shared<TDefaultSettingsNodeOwner>(std::move(node), m_settings);
        m_owners.insert(name, owner);
    }
    // Cached nodes are checked too, since an object they refer to may have been deleted since the
    // last call.
    ClearMissingReferences(owner->GetNode());
    return owner;
}

void TDefaultSettingsManager::ClearMissingReferences(TDefaultSettingsNode *node) const
{
    TRegistryItem *item = GetDefaultSettingsNodeRegistry().FindItem(node->NodeName());
    if (!item)
        return;
    for (int i = 0; i < node->AttrCount(); ++i) {
        const QString name = node->AttrsInfo().Values.Get(i)->Name;
        TRegistryAttr *attr = item->FindAttr(name);
        auto *ref = attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
        // Only reference attributes whose target offers a lookup get past this chain; for the rest
        // it ends in null and the value is left alone.
        TRegistryItem *target = ref ? ref->LookupRepository() : nullptr;
        const IRepositoryLookupPtr lookup = target ? target->RepositoryLookup() : nullptr;
        if (!lookup || node->IsAttrIndexNull(i))
            continue;
        TVariant found;
        // Only whether the lookup succeeds matters here; the found id is not used.
        if (!lookup->LookupValue(node->AttrValue(i), QStringLiteral("Id"), found))
            node->SetAttrNull(name, true);
    }
}

namespace {
std::unique_ptr<TDefaultSettingsManager> &ManagerSlot()
{
    // The notifier is made first, so that it outlives the manager at exit.
    (void)GetNotifier();
    static std::unique_ptr<TDefaultSettingsManager> manager;
    return manager;
}
} // namespace

TDefaultSettingsManager *GetDefaultSettingsManager()
{
    auto &slot = ManagerSlot();
    if (!slot)
        slot = std::make_unique<TDefaultSettingsManager>();
    return slot.get();
}

void FreeDefaultSettingsManager()
{
    // The next GetDefaultSettingsManager call builds a new manager, so pointers from earlier calls
    // must not be kept. Node owners still held elsewhere live on with their shared settings.
    ManagerSlot().reset();
}
