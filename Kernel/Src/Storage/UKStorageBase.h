#pragma once
// What every storage shares whatever its database engine: the listeners,
// the nesting of transactions, the table-description cache and the
// rendering of SQL text objects.

#include "UKStorage.h"

#include <QHash>

class TStorageHandlers : public IStorageHandlers
{
public:
    TStorageHandlers() = default;
    // A copy of another list, entries in order.
    explicit TStorageHandlers(const IStorageHandlers &other);

    int Count() const override { return int(m_items.size()); }
    IStorageHandlerPtr Get(int index) const override;
    void Add(const IStorageHandlerPtr &handler) override;
    void Remove(const IStorageHandlerPtr &handler) override;

private:
    QList<IStorageHandlerPtr> m_items;
};

// Listeners derive from it and override the events they need.
class TBasicStorageHandler : public IStorageHandler
{
public:
    void BeforeConnect(IStorage &) override {}
    void AfterConnect(IStorage &) override {}
    void BeforeDisconnect(IStorage &) override {}
    void AfterDisconnect(IStorage &) override {}
    void BeforeStartTransaction(IStorage &) override {}
    void AfterStartTransaction(IStorage &) override {}
    void BeforeCommit(IStorage &) override {}
    void AfterCommit(IStorage &) override {}
    void BeforeRollback(IStorage &) override {}
    void AfterRollback(IStorage &) override {}
};

class TStorageBase : public IStorage, public std::enable_shared_from_this<TStorageBase>
{
public:
    TStorageBase();
    ~TStorageBase() override;
    TStorageBase(const TStorageBase &) = delete;
    TStorageBase &operator=(const TStorageBase &) = delete;

    IStorageHandlersPtr GetHandlers() override { return m_handlers; }
    IQueryPtr CreateQuery(const QString &sql) override = 0;
    IQueryPtr CreateQuery(const IQueryTextPtr &text) override;
    QString GetSQLText(const IQueryTextPtr &text) override;
    IMetaDataPtr GetMetaData(const QString &table) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    int GetTransactionLevel() const override { return m_level; }
    void Connect(const QString &serverName, const QString &databaseName, const QString &userName,
                 const QString &password) override;
    void Disconnect() override;
    void ClearMetaDataCache() override { m_metaData.clear(); }

    bool IsConnected() const { return m_connected; }
    // This storage as a counted reference; empty when it is not held by one.
    IStoragePtr SelfPtr();

protected:
    virtual IMetaDataPtr CreateMetaData(const QString &table) = 0;
    virtual void DoStartTransaction() = 0;
    virtual void DoCommit() = 0;
    virtual void DoRollback() = 0;
    virtual void DoConnect(const QString &serverName, const QString &databaseName, const QString &userName,
                           const QString &password) = 0;
    virtual void DoDisconnect() = 0;

    // The most derived class calls it from its destructor, while its
    // overrides can still run: disconnects when the connected flag is set.
    void DisconnectBeforeDestruction();
    // The connection ended without Disconnect (it was lost): AfterDisconnect
    // of each handler, each reported. The connected flag stays: the storage
    // connects again with Connect.
    void NotifyConnectionEnded();

private:
    enum class TEvent {
        BeforeConnect,
        AfterConnect,
        BeforeDisconnect,
        AfterDisconnect,
        BeforeStartTransaction,
        AfterStartTransaction,
        BeforeCommit,
        AfterCommit,
        BeforeRollback,
        AfterRollback
    };
    // Calls the event on a copy of the handler list; reported events hand
    // each handler's exception to the application and go on.
    void Notify(TEvent event, bool reported);

    IStorageHandlersPtr m_handlers;
    QHash<QString, IMetaDataPtr> m_metaData; // keys upper-cased
    int m_level = 0;
    bool m_connected = false;
};
