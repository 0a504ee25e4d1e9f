#pragma once
// The process-wide keeper of the settings user's default settings: hands out
// node owners by node class, clears references to objects that no longer
// exist, and reloads whenever a default-settings item is saved or the
// settings user changes.

#include "UKDefaultSettings.h"
#include "UKNotifier.h"

#include <QHash>

class IDefaultSettingsNodeOwner : public IInterface
{
public:
    virtual TDefaultSettingsNode *GetNode() = 0;
    virtual TVariant GetValue(const QString &attrName) = 0;
};
using IDefaultSettingsNodeOwnerPtr = std::shared_ptr<IDefaultSettingsNodeOwner>;

class TDefaultSettingsNodeOwner : public IDefaultSettingsNodeOwner
{
public:
    // Settings: the node's owner, kept alive while the node is held.
    TDefaultSettingsNodeOwner(std::unique_ptr<TDefaultSettingsNode> node, std::shared_ptr<TDefaultSettings> settings)
        : m_settings(std::move(settings))
        , m_node(std::move(node))
    {
    }
    TDefaultSettingsNode *GetNode() override { return m_node.get(); }
    TVariant GetValue(const QString &attrName) override { return m_node->GetAttrValue(attrName); }

private:
    std::shared_ptr<TDefaultSettings> m_settings;
    std::unique_ptr<TDefaultSettingsNode> m_node;
};

class TDefaultSettingsManager : public TObject
{
    K_CLASS(TDefaultSettingsManager, TObject)
public:
    // Loads the settings user's row, created when missing.
    TDefaultSettingsManager();
    ~TDefaultSettingsManager() override;
    TDefaultSettingsManager(const TDefaultSettingsManager &) = delete;
    TDefaultSettingsManager &operator=(const TDefaultSettingsManager &) = delete;

    IDefaultSettingsNodeOwnerPtr GetNodeOwner(const TClass *nodeClass);
    template <class T>
    T *GetNode()
    {
        return static_cast<T *>(GetNodeOwner(T::StaticClass())->GetNode());
    }
    // The settings of the user loaded last (the nodes store into it).
    TDefaultSettings *Settings() const { return m_settings.get(); }
    TId UserId() const { return m_userId; }
    int CachedOwnerCount() const { return int(m_owners.size()); }

private:
    void LoadForCurrentUser();
    void Reloaded(const TNotification &);
    void ClearMissingReferences(TDefaultSettingsNode *node) const;

    // Shared, so that nodes handed out earlier keep a live owner.
    std::shared_ptr<TDefaultSettings> m_settings;
    TId m_userId = 0;
    QHash<QString, IDefaultSettingsNodeOwnerPtr> m_owners;
    QHash<const TClass *, QString> m_names;
};

// Created on first use, in the default storage.
TDefaultSettingsManager *GetDefaultSettingsManager();
// Frees the process-wide manager (when the storage it was loaded from goes away).
void FreeDefaultSettingsManager();
