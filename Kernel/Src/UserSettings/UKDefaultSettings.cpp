/*
 * Keeps settings nodes as XML text in the items of one settings object per user. CreateNode fills
 * a node's defaults and links it to its owner, Load replaces them with the stored text, and a node
 * that becomes modified is written back into its item by StoreNode. That write changes only the
 * objects in memory; saving the settings object is a separate step. Two further functions work on
 * the database: one finds or creates a user's row, the other rewrites stored references after a
 * merge.
 */
#include "UKDefaultSettings.h"

#include <QSet>

#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamMergeRefs.h"
#include "UKObjectAsString.h"
#include "UKXmlCoatedObjectStreamer.h"

namespace {
const TCoatedClassRegistrar<TDefaultSettings> UKDefaultSettingsRegSettings;
const TCoatedClassRegistrar<TDefaultSettingsItem> UKDefaultSettingsRegItem;
// The comma expression yields true whatever Register returns, so the call can run as the
// initializer of a constant.
const bool UKDefaultSettingsParentRegistered = (GetParentedObjectRegistry().Register(TDefaultSettingsItem::StaticClass(),
                                                                    QStringLiteral("DefaultSettings")),
                               true);
} // namespace

TDefaultSettingsItem *TDefaultSettings::FindItem(const TDefaultSettingsNode *node) const
{
    const int i = Items->Locate(QStringLiteral("Name"), node->NodeName(), true, false);
    return i >= 0 ? Items->GetSettingsItem(i) : nullptr;
}

void TDefaultSettings::StoreNode(const TDefaultSettingsNode *node)
{
    TDefaultSettingsItem *item = FindItem(node);
    if (!item) {
        item = static_cast<TDefaultSettingsItem *>(Items->Add());
        // The name is the key FindItem searches by, so the next store of this node finds the item
        // instead of adding a second one.
        item->SetAttrValue(QStringLiteral("Name"), node->NodeName());
    }
    // The text is written whole each time, not just the attribute that changed.
    item->SetAttrValue(QStringLiteral("Data"), ObjectToXmlText(node));
}

// ---------------------------------------------------------------------------

namespace {
// The nodes reading their stored text (main thread only).
QSet<const TDefaultSettingsNode *> &UKDefaultSettingsLoadingNodes()
{
    static QSet<const TDefaultSettingsNode *> nodes;
    return nodes;
}
} // namespace

TDefaultSettingsNode::TDefaultSettingsNode() = default;

TDefaultSettingsNode::~TDefaultSettingsNode()
{
    // The embedded objects hold a pointer to m_embeddedConsumer, a member of this node, so they
    // must let go of it before it is destroyed.
    DetachEmbedded();
}

std::unique_ptr<TDefaultSettingsNode> TDefaultSettingsNode::CreateNode(const TClass *nodeClass,
                                                                       TDefaultSettings *owner)
{
    KernelAssert(nodeClass && nodeClass->InheritsFrom(TDefaultSettingsNode::StaticClass()) && nodeClass->CanCreate(),
                 QStringLiteral("A default-settings node class is needed"));
    std::unique_ptr<TDefaultSettingsNode> node(static_cast<TDefaultSettingsNode *>(nodeClass->Create()));
    KernelAssert(!node->NodeName().isEmpty(), QStringLiteral("%1 has no node name").arg(nodeClass->ClassName()));
    // Defaults are filled while the node has no owner, so ModifiedChanged stores nothing for them.
    // The embedded objects are attached last, which also covers those that SetDefaults creates.
    node->SetDefaults();
    node->m_owner = owner;
    node->AttachEmbedded();
    return node;
}

void TDefaultSettingsNode::AttachEmbedded()
{
    const TAttrsInfo &info = AttrsInfo();
    for (int i = 0; i < info.Objects.Count(); ++i)
        if (TCoatedObject *obj = GetObjectAttr(i)) {
            obj->AddConsumer(&m_embeddedConsumer);
            m_embedded << obj;
        }
}

void TDefaultSettingsNode::DetachEmbedded()
{
    for (TCoatedObject *obj : std::as_const(m_embedded))
        obj->RemoveConsumer(&m_embeddedConsumer);
    m_embedded.clear();
}

void TDefaultSettingsNode::TEmbeddedConsumer::ObjectChanged(TEventNotifier *sender, int code, int,
                                                            const TVariantDynArray &)
{
    // An object being destroyed is taken off the list, or DetachEmbedded would later call into a
    // dead object. The cast pointer is only compared, not used.
    if (code == ncDestroying) {
        m_node->m_embedded.removeAll(static_cast<TCoatedObject *>(sender));
        return;
    }
    m_node->MarkModified(-1);
}

void TDefaultSettingsNode::Load()
{
    const TDefaultSettingsItem *item = m_owner ? m_owner->FindItem(this) : nullptr;
    // With no owner, no item or an empty text, the defaults from CreateNode stay, and the
    // collections are not cleared.
    if (!item || item->Data.isEmpty())
        return;
    // Reading appends to collections: the stored items replace the built-in ones. The node
    // stores itself back once it is read whole, not halfway into the text it is reading.
    const QString text = item->Data;
    UKDefaultSettingsLoadingNodes().insert(this);
    try {
        for (int i = 0; i < AttrsInfo().Collections.Count(); ++i)
            if (TCoatedCollection *c = GetCollectionAttr(i))
                c->Clear();
        XmlTextToObject(text, this);
    } catch (...) {
        // The mark is removed on failure too. A node left in the set would no longer store its
        // changes, and a later node at the same address would be taken for one that is loading.
        UKDefaultSettingsLoadingNodes().remove(this);
        throw;
    }
    UKDefaultSettingsLoadingNodes().remove(this);
    // ModifiedChanged skipped storing while the node was marked, so a change made during the read
    // is stored here, once. The owner is not null, since the item came from it.
    if (IsModified())
        m_owner->StoreNode(this);
}

void TDefaultSettingsNode::ModifiedChanged(bool modified)
{
    TCoatedObject::ModifiedChanged(modified);
    // Only a change to modified stores the node; clearing the flag, having no owner or being in
    // the middle of Load does not.
    if (modified && m_owner && !UKDefaultSettingsLoadingNodes().contains(this))
        m_owner->StoreNode(this);
}

// ---------------------------------------------------------------------------

TId GetUserDefaultSettingsId(TId userId)
{
    const IStoragePtr storage = GetStorage();
    const TStoredRecordClass *cls = TDefaultSettings::StoredClass();
    // User 0 needs its own condition, because in SQL a comparison with NULL by the equals sign
    // matches no row. The parameter is therefore bound only for a real user.
    IQueryPtr q = cls->CreateSelectQuery(QStringLiteral("Id"),
                                         userId != 0 ? QStringLiteral("UserId = :UserId")
                                                     : QStringLiteral("UserId IS NULL"),
                                         storage, {QStringLiteral("Id")});
    if (userId != 0)
        q->SetParamValueByName(QStringLiteral("UserId"), userId);
    q->Execute();
    if (q->Next()) {
        const TId id = q->GetValue(0).AsInt64();
        if (id != 0)
            return id;
    }
    auto settings = TStoredRecord::CreateInStorage<TDefaultSettings>(storage);
    settings->SetAttrValue(QStringLiteral("UserId"), userId);
    // Saving at once gives the caller a stored row's id and lets the next call find the row
    // instead of adding another.
    settings->Save();
    return settings->Id();
}

void RemapDefaultSettingsReferences(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId,
                                    TId oldId)
{
    TCoatedObjectRefSearch search(storedClass);
    QHash<QString, const TCoatedClass *> nodeClasses; // keys upper-cased
    QStringList names;
    for (TCoatedObjectClass cls : GetCoatedObjectRegistry().GetClasses(TDefaultSettingsNode::StaticClass())) {
        const TCoatedClass *coated = FindCoatedClass(cls);
        // Only classes that can be created and can hold a reference to the merged class are of
        // interest; the others cannot have a text to rewrite.
        if (!coated || !cls->CanCreate() || !search.HasRefs(coated))
            continue;
        // NodeName is a virtual method, so an instance is needed to ask for it.
        std::unique_ptr<TObject> probe(cls->Create());
        const QString name = static_cast<TDefaultSettingsNode *>(probe.get())->NodeName();
        // For names that differ only in case, the first class found is kept.
        if (name.isEmpty() || nodeClasses.contains(name.toUpper()))
            continue;
        nodeClasses.insert(name.toUpper(), coated);
        names << name;
    }
    // Without names the condition below would be an empty IN list, which is no valid SQL.
    if (names.isEmpty())
        return;
    const IStoragePtr st = GetStorage(storage);
    QStringList params;
    // Two names give the list :N0,:N1, and the names themselves are bound as parameters below.
    for (int i = 0; i < names.size(); ++i)
        params << QStringLiteral(":N%1").arg(i);
    IQueryPtr q = st->CreateQuery(
        QStringLiteral("SELECT DISTINCT DefaultSettings FROM DefaultSettingsItem WHERE Name IN (%1)")
            .arg(params.join(QLatin1Char(','))));
    for (int i = 0; i < names.size(); ++i)
        q->SetParamValueByName(QStringLiteral("N%1").arg(i), names.at(i));
    q->Execute();
    TIdArray ids;
    // All ids are read out before the first settings object is loaded and saved, so the result is
    // not read while its tables change.
    while (q->Next())
        ids << q->GetValue(0).AsInt64();
    for (TId id : std::as_const(ids)) {
        auto settings = TStoredRecord::CreateInStorage<TDefaultSettings>(st);
        settings->LoadById(id);
        for (int i = 0; i < settings->Items->Count(); ++i) {
            TDefaultSettingsItem *item = settings->Items->GetSettingsItem(i);
            // The loaded settings hold all items of the row, including those the query did not ask
            // for; these have no class here and are passed over.
            const TCoatedClass *nodeClass = nodeClasses.value(item->Name.toUpper());
            if (!nodeClass)
                continue;
            // Each item has its own try block, so a text that cannot be read does not keep the
            // remaining items from being rewritten.
            try {
                QString text;
                auto xml = std::make_shared<TXmlCoatedObjectWriteAssistant>(&text);
                const bool changed = MergeRefsInStream(std::make_shared<TXmlCoatedObjectReadAssistant>(item->Data),
                                                       xml, nodeClass, newId, oldId, storedClass);
                xml->Finish();
                // The copy is taken over only when a reference was replaced, so other items stay
                // unmodified and cause no save.
                if (changed)
                    item->SetAttrValue(QStringLiteral("Data"), text);
            } catch (...) {
                // An item that cannot be copied keeps its text.
            }
        }
        if (settings->IsModified() || settings->Items->Modified())
            settings->Save();
    }
}
