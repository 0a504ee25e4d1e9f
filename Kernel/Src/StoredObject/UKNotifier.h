#pragma once
// The process-wide publish/subscribe hub that tells lists, cards and lookup
// collections to refresh. Notification ids are table names, compared without
// regard to case.

#include "UKObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>
#include <memory>

enum TNotificationKind : quint8 { nkInserted = 0, nkChanged = 1, nkDeleted = 2 };

struct TNotificationObject
{
    qint64 Id = 0;
    TNotificationKind Kind = nkInserted;
};
using TNotificationObjects = QList<TNotificationObject>;

struct TNotification
{
    QString Id;
    TNotificationObjects Objects;
};

// A handler method: the object and the code identify it, so the same method
// of the same object can be unsubscribed.
class TNotificationHandler
{
public:
    TNotificationHandler(const void *object, QByteArray code, std::function<void(const TNotification &)> call)
        : m_object(object)
        , m_code(std::move(code))
        , m_call(std::move(call))
    {
    }
    // The method of an object.
    template <class T>
    static TNotificationHandler Of(T *object, void (T::*method)(const TNotification &))
    {
        QByteArray code(sizeof(method), Qt::Uninitialized);
        std::memcpy(code.data(), &method, sizeof(method));
        return TNotificationHandler(object, code, [object, method](const TNotification &n) { (object->*method)(n); });
    }

    bool SameAs(const TNotificationHandler &other) const
    {
        return m_object == other.m_object && m_code == other.m_code;
    }
    void operator()(const TNotification &n) const { m_call(n); }

private:
    const void *m_object;
    QByteArray m_code;
    std::function<void(const TNotification &)> m_call;
};

// The handlers of one notification id in registration order.
class TConsumers : public TObject
{
    K_CLASS(TConsumers, TObject)
public:
    explicit TConsumers(const QString &id)
        : Id(id)
    {
    }
    struct TEntry
    {
        TNotificationHandler Handler;
        bool Subscribed = true;
    };
    using TEntryPtr = std::shared_ptr<TEntry>;

    const QString Id;
    QList<TEntryPtr> Entries;
};

class TNotifier : public TObject
{
    K_CLASS(TNotifier, TObject)
public:
    TNotifier() = default;
    ~TNotifier() override;
    TNotifier(const TNotifier &) = delete;
    TNotifier &operator=(const TNotifier &) = delete;

    void Subscribe(const QString &id, const TNotificationHandler &handler);
    void SubscribeMany(const QStringList &ids, const TNotificationHandler &handler);
    // Removes every registration of the handler from the id's list.
    void Unsubscribe(const QString &id, const TNotificationHandler &handler);
    void UnsubscribeMany(const QStringList &ids, const TNotificationHandler &handler);
    // Calls the handlers subscribed when the call starts, in registration
    // order, leaving out those unsubscribed meanwhile; their exceptions are dropped.
    void Notify(const TNotification &notification);

    int SubscriberCount(const QString &id) const;

private:
    TConsumers &Consumers(const QString &id);

    QHash<QString, TConsumers *> m_consumers; // keys upper-cased; owned
};

TNotifier &GetNotifier();
