/*
 * Keeps a list of handlers for each upper-cased id and calls them when that id is notified. Notify
 * walks a copy of the list, but the entries are shared, so the flag that Unsubscribe clears is
 * seen by a walk already under way.
 */
#include "UKNotifier.h"

TNotifier::~TNotifier()
{
    qDeleteAll(m_consumers);
}

TConsumers &TNotifier::Consumers(const QString &id)
{
    const QString key = id.toUpper();
    // A reference to the slot itself: a new key starts as null, and the assignment below stores
    // the list in the hash.
    TConsumers *&c = m_consumers[key];
    if (!c)
        c = new TConsumers(id);
    return *c;
}

void TNotifier::Subscribe(const QString &id, const TNotificationHandler &handler)
{
    // Duplicates are not filtered: a handler subscribed twice is called twice per notification,
    // until one Unsubscribe removes both entries.
    Consumers(id).Entries.append(std::make_shared<TConsumers::TEntry>(TConsumers::TEntry{handler}));
}

void TNotifier::SubscribeMany(const QStringList &ids, const TNotificationHandler &handler)
{
    for (const QString &id : ids)
        Subscribe(id, handler);
}

void TNotifier::Unsubscribe(const QString &id, const TNotificationHandler &handler)
{
    TConsumers *c = m_consumers.value(id.toUpper(), nullptr);
    if (!c)
        return;
    for (auto it = c->Entries.begin(); it != c->Entries.end();) {
        if ((*it)->Handler.SameAs(handler)) {
            (*it)->Subscribed = false; // a notification under way passes it over
            it = c->Entries.erase(it);
        } else {
            ++it;
        }
    }
}

void TNotifier::UnsubscribeMany(const QStringList &ids, const TNotificationHandler &handler)
{
    for (qsizetype i = ids.size() - 1; i >= 0; --i)
        Unsubscribe(ids.at(i), handler);
}

void TNotifier::Notify(const TNotification &notification)
{
    TConsumers *c = m_consumers.value(notification.Id.toUpper(), nullptr);
    if (!c)
        return;
    // The handlers of this call are fixed when it starts: one that
    // unsubscribes (itself or another) cannot make a later one miss it.
    const QList<TConsumers::TEntryPtr> entries = c->Entries;
    for (const TConsumers::TEntryPtr &entry : entries) {
        // Looked at just before each call, since an earlier handler of this loop may have
        // unsubscribed this one and destroyed its object.
        if (!entry->Subscribed)
            continue;
        try {
            entry->Handler(notification);
        } catch (...) {
            // Subscribers' failures are dropped without a message.
        }
    }
}

int TNotifier::SubscriberCount(const QString &id) const
{
    const TConsumers *c = m_consumers.value(id.toUpper(), nullptr);
    return c ? int(c->Entries.size()) : 0;
}

TNotifier &GetNotifier()
{
    static TNotifier notifier;
    return notifier;
}
