/*
 * Merges what happens to each object into one mask of bits and turns the mask into a single
 * notification kind at Flush. Id 0 stands for the whole table: it displaces the single ids and
 * absorbs later ones.
 */
#include "UKNotificationCollector.h"

void TNotificationCollector::Add(const QString &table, TNotificationKind kind, qint64 id)
{
    QMap<qint64, int> &ids = m_tables[table.toUpper()];
    if (ids.contains(0))
        return; // the whole table is marked already
    if (id != 0) {
        // Bits add up: a change and then a deletion give 2 | 4 = 6, which Flush sends as
        // nkDeleted.
        ids[id] |= 1 << int(kind);
        return;
    }
    ids.clear();
    ids.insert(0, cbChanged);
}

// Replays each bit through Add, so the pending changes merge with those collected since.
void TNotificationCollector::AddPending(const TPending &pending)
{
    for (auto t = pending.cbegin(); t != pending.cend(); ++t)
        for (auto i = t.value().cbegin(); i != t.value().cend(); ++i)
            for (const TNotificationKind kind : {nkInserted, nkChanged, nkDeleted})
                if (i.value() & (1 << int(kind)))
                    Add(t.key(), kind, i.key());
}

void TNotificationCollector::Clear()
{
    m_tables.clear();
}

void TNotificationCollector::Flush()
{
    if (m_tables.isEmpty())
        return;
    // Emptied before sending, so that what handlers add meanwhile goes into a fresh map and not
    // the one being walked.
    const QMap<QString, QMap<qint64, int>> taken = std::exchange(m_tables, {});
    for (auto t = taken.cbegin(); t != taken.cend(); ++t) {
        TNotification n;
        n.Id = t.key();
        for (auto i = t.value().cbegin(); i != t.value().cend(); ++i) {
            const int bits = i.value();
            if ((bits & cbInserted) && (bits & cbDeleted))
                continue; // created and removed between two flushes
            const TNotificationKind kind = (bits & cbDeleted) ? nkDeleted : (bits & cbChanged) ? nkChanged : nkInserted;
            n.Objects.append({i.key(), kind});
        }
        if (!n.Objects.isEmpty())
            GetNotifier().Notify(n);
    }
}

TNotificationCollector &GetNotificationCollector()
{
    static TNotificationCollector collector;
    return collector;
}
