/*
 * Implements the engine-independent part of a storage, leaving the real work to the Do methods,
 * CreateMetaData and the string form of CreateQuery in derived classes. Connection and transaction
 * calls announce themselves to the handlers before and after that work. Nested transactions are
 * counted in one level, and the engine's own transaction starts and ends only with the outermost
 * pair. Table descriptions are created on first request and then kept.
 */
#include "UKStorageBase.h"
#include "UKException.h"
#include "UKQueryWorks.h"
#include "UKStorageException.h"

TStorageHandlers::TStorageHandlers(const IStorageHandlers &other)
{
    const int n = other.Count();
    m_items.reserve(n);
    for (int i = 0; i < n; ++i)
        m_items.append(other.Get(i));
}

IStorageHandlerPtr TStorageHandlers::Get(int index) const
{
    CheckIndex(index, 0, int(m_items.size()) - 1);
    return m_items.at(index);
}

void TStorageHandlers::Add(const IStorageHandlerPtr &handler)
{
    m_items.append(handler);
}

void TStorageHandlers::Remove(const IStorageHandlerPtr &handler)
{
    // Removes one entry, so a handler added twice is still called once per event; an unknown
    // handler changes nothing.
    m_items.removeOne(handler);
}

TStorageBase::TStorageBase()
    : m_handlers(std::make_shared<TStorageHandlers>())
{
}

TStorageBase::~TStorageBase() = default;

IStoragePtr TStorageBase::SelfPtr()
{
    // Unlike shared_from_this, this does not throw when no shared pointer owns the object, which
    // is the case when Disconnect runs from a destructor.
    return weak_from_this().lock();
}

void TStorageBase::DisconnectBeforeDestruction()
{
    if (m_connected)
        Disconnect();
}

void TStorageBase::Notify(TEvent event, bool reported)
{
    // Handlers may add or remove entries while being called. The copy keeps the loop's indexes
    // valid and each handler alive, and a handler removed meanwhile still gets this event.
    const TStorageHandlers handlers(*m_handlers);
    for (int i = 0; i < handlers.Count(); ++i) {
        IStorageHandler &h = *handlers.Get(i);
        try {
            switch (event) {
            case TEvent::BeforeConnect: h.BeforeConnect(*this); break;
            case TEvent::AfterConnect: h.AfterConnect(*this); break;
            case TEvent::BeforeDisconnect: h.BeforeDisconnect(*this); break;
            case TEvent::AfterDisconnect: h.AfterDisconnect(*this); break;
            case TEvent::BeforeStartTransaction: h.BeforeStartTransaction(*this); break;
            case TEvent::AfterStartTransaction: h.AfterStartTransaction(*this); break;
            case TEvent::BeforeCommit: h.BeforeCommit(*this); break;
            case TEvent::AfterCommit: h.AfterCommit(*this); break;
            case TEvent::BeforeRollback: h.BeforeRollback(*this); break;
            case TEvent::AfterRollback: h.AfterRollback(*this); break;
            }
        } catch (...) {
            // An unreported event stops at the first handler that throws, and the later ones are
            // not called. The Before events of connect, start and commit use this, so a handler
            // can prevent the operation by throwing.
            if (!reported)
                throw;
            HandleApplicationException(nullptr);
        }
    }
}

IQueryPtr TStorageBase::CreateQuery(const IQueryTextPtr &text)
{
    // Goes through the virtual GetSQLText and then the string overload that the derived class
    // supplies.
    return CreateQuery(GetSQLText(text));
}

QString TStorageBase::GetSQLText(const IQueryTextPtr &text)
{
    // The interfaces are tried in this order and the first one supported decides the rendering; a
    // text with none of the five ends in ENotImplemented.
    if (auto s = Supports<ISelectQueryText>(text))
        return RenderSelect(this, *s);
    if (auto u = Supports<IUnionSelectQueryText>(text))
        return RenderUnion(this, *u);
    if (auto i = Supports<IInsertQueryText>(text))
        return RenderInsert(*i);
    if (auto up = Supports<IUpdateQueryText>(text))
        return RenderUpdate(*up);
    if (auto d = Supports<IDeleteQueryText>(text))
        return RenderDelete(*d);
    throw ENotImplemented();
}

IMetaDataPtr TStorageBase::GetMetaData(const QString &table)
{
    // Spellings that differ only in case share one entry, described from the name as first
    // requested. If CreateMetaData throws, nothing is stored and the next call tries again.
    const QString key = table.toUpper();
    auto it = m_metaData.constFind(key);
    if (it != m_metaData.constEnd())
        return it.value();
    IMetaDataPtr md = CreateMetaData(table);
    m_metaData.insert(key, md);
    return md;
}

void TStorageBase::StartTransaction()
{
    Notify(TEvent::BeforeStartTransaction, false);
    // Two nested calls take the level from 0 to 2 but start one engine transaction. The level
    // rises only afterwards, so a failed start leaves it at 0.
    if (m_level == 0)
        DoStartTransaction();
    ++m_level;
    Notify(TEvent::AfterStartTransaction, true);
}

void TStorageBase::Commit()
{
    if (m_level == 0)
        throw ENotInTransaction();
    // An exception from a handler leaves here before DoCommit, with the level unchanged and the
    // transaction still open.
    Notify(TEvent::BeforeCommit, false);
    if (m_level == 1)
        DoCommit(); // on failure the level stays 1: the caller's Rollback ends the transaction
    --m_level;
    Notify(TEvent::AfterCommit, true);
}

void TStorageBase::Rollback()
{
    Notify(TEvent::BeforeRollback, true);
    if (m_level == 0)
        throw ENotInTransaction();
    // At level 2 a Rollback only lowers the level to 1; the engine rolls back when the outermost
    // level ends.
    if (m_level == 1)
        DoRollback();
    --m_level;
    Notify(TEvent::AfterRollback, true);
}

void TStorageBase::Connect(const QString &serverName, const QString &databaseName, const QString &userName,
                           const QString &password)
{
    Notify(TEvent::BeforeConnect, false);
    DoConnect(serverName, databaseName, userName, password);
    Notify(TEvent::AfterConnect, true);
    m_connected = true;
}

void TStorageBase::NotifyConnectionEnded()
{
    const IStoragePtr keepAlive = SelfPtr();
    Notify(TEvent::AfterDisconnect, true);
}

void TStorageBase::Disconnect()
{
    // Handlers may drop the last outside reference to this storage meanwhile.
    const IStoragePtr keepAlive = SelfPtr();
    Notify(TEvent::BeforeDisconnect, true);
    try {
        DoDisconnect();
    } catch (...) {
        // The failure goes to the application instead of the caller, so that the level and the
        // flag are still reset below and the handlers still get AfterDisconnect.
        HandleApplicationException(nullptr);
    }
    // The database transaction ends with the connection, so must its nesting.
    m_level = 0;
    Notify(TEvent::AfterDisconnect, true);
    m_connected = false;
}
