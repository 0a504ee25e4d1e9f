#pragma once
// Collects, during a transaction, which objects of which tables were
// inserted, changed or deleted, and announces each table once at Flush.

#include "UKNotifier.h"

#include <QMap>

class TNotificationCollector : public TObject
{
    K_CLASS(TNotificationCollector, TObject)
public:
    enum : int { cbInserted = 1, cbChanged = 2, cbDeleted = 4 };

    // Kind: 0 insert, 1 change, 2 delete; the id 0 marks every object of the table as changed.
    void Add(const QString &table, TNotificationKind kind, qint64 id);
    void Clear();
    // Sends one notification per table (ascending upper-cased names, ids
    // ascending); what the subscribers save meanwhile is kept for a later flush.
    void Flush();
    bool IsEmpty() const { return m_tables.isEmpty(); }

    // What is collected and not yet sent: kept over a rollback that undid only
    // this program's side of a commit the database made after all.
    using TPending = QMap<QString, QMap<qint64, int>>;
    TPending Pending() const { return m_tables; }
    void AddPending(const TPending &pending);

private:
    TPending m_tables; // upper-cased table -> id -> change bits
};

TNotificationCollector &GetNotificationCollector();
