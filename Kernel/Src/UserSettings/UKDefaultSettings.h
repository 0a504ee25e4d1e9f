#pragma once
// Default settings: the values a user wants filled into new objects, grouped
// into nodes (one node class per kind of object). All nodes of one user live
// in one DefaultSettings row with one DefaultSettingsItem row per node, which
// holds the node's XML text.

#include "UKParentedObject.h"
#include "UKVersionedObject.h"

class TDefaultSettingsItem : public TStoredObject
{
    K_STORED_RECORD(TDefaultSettingsItem, TStoredObject)
public:
    QString Data;
    QString Name;
    static void Published(TPublisher<TDefaultSettingsItem> &p)
    {
        p.Field<pt::TBlob>("Data", &TDefaultSettingsItem::Data);
        p.Field("Name", &TDefaultSettingsItem::Name);
    }
    static void InitAttrInfo(TAttrInfo *info) { SetStringAttrLengths(info, {QStringLiteral("Name")}, {64}); }
    static QString GetTableName() { return QStringLiteral("DefaultSettingsItem"); }
};

class TDefaultSettingsItems : public TParentedCollection
{
    K_COATED_COLLECTION(TDefaultSettingsItems, TParentedCollection, TDefaultSettingsItem)
public:
    TDefaultSettingsItem *GetSettingsItem(int index) const { return static_cast<TDefaultSettingsItem *>(GetItem(index)); }
};

class TDefaultSettingsNode;

class TDefaultSettings : public TVersionedObject
{
    K_STORED_RECORD(TDefaultSettings, TVersionedObject)
public:
    TId UserId = 0;
    std::unique_ptr<TDefaultSettingsItems> Items = std::make_unique<TDefaultSettingsItems>(this);

    static void Published(TPublisher<TDefaultSettings> &p)
    {
        p.Field<pt::TId>("UserId", &TDefaultSettings::UserId);
        p.Field("Items", &TDefaultSettings::Items);
    }
    static QString GetTableName() { return QStringLiteral("DefaultSettings"); }

    // The item named as the node (case ignored), nil when none.
    TDefaultSettingsItem *FindItem(const TDefaultSettingsNode *node) const;
    // Finds or adds the node's item and writes the node into it; saves nothing.
    void StoreNode(const TDefaultSettingsNode *node);
};

// The base of every node class. A node class declares
// `static QString GetNodeName()` and returns it from NodeName().
class TDefaultSettingsNode : public TCoatedObject
{
    K_COATED(TDefaultSettingsNode, TCoatedObject)
public:
    TDefaultSettingsNode();
    ~TDefaultSettingsNode() override;

    // A node of the class, with its built-in defaults, stored into Owner when it changes.
    static std::unique_ptr<TDefaultSettingsNode> CreateNode(const TClass *nodeClass, TDefaultSettings *owner);
    template <class T>
    static std::unique_ptr<T> CreateNode(TDefaultSettings *owner)
    {
        return std::unique_ptr<T>(static_cast<T *>(CreateNode(T::StaticClass(), owner).release()));
    }

    // Fills the built-in defaults; called once when the node is created.
    virtual void SetDefaults() {}
    // The key of the node's item row and of its node-registry item.
    virtual QString NodeName() const { return QString(); }

    TDefaultSettings *Owner() const { return m_owner; }
    // Reads the node from its owner's item; with nothing stored the node keeps its values.
    void Load();

    void ModifiedChanged(bool modified) override;

private:
    class TEmbeddedConsumer : public IConsumer
    {
    public:
        explicit TEmbeddedConsumer(TDefaultSettingsNode *node)
            : m_node(node)
        {
        }
        void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

    private:
        TDefaultSettingsNode *m_node;
    };
    void AttachEmbedded();
    void DetachEmbedded();

    TDefaultSettings *m_owner = nullptr;
    TEmbeddedConsumer m_embeddedConsumer{this};
    QList<TCoatedObject *> m_embedded;
};

// The id of the user's DefaultSettings row, created when missing (user 0: the row with a Null user).
TId GetUserDefaultSettingsId(TId userId);

// After a merge of two objects of the stored class: rewrites the default
// settings items that refer to the removed one. Runs inside the merge's transaction.
void RemapDefaultSettingsReferences(const IStoragePtr &storage, const TStoredRecordClass *storedClass, TId newId,
                                    TId oldId);
