#pragma once
// An index of a coated collection's items by the text of one value
// attribute, kept current through the collection's notifications.

#include "UKCoatedObject.h"

#include <QHash>
#include <QMap>
#include <memory>

using TCoatedObjectArray = QList<TCoatedObject *>;

class TCoatedCollectionIndex : public TObject
{
    K_CLASS(TCoatedCollectionIndex, TObject)
public:
    // Key modes: 0 text unchanged, 1 ASCII upper case, 2 locale upper case.
    TCoatedCollectionIndex(TCoatedCollection *collection, const QString &attrName, int keyMode = 0);
    ~TCoatedCollectionIndex() override;

    TCoatedObject *FindFirst(const QString &key) const;
    // In the order of the items' reference texts, not the collection order.
    TCoatedObjectArray FindAll(const QString &key) const;
    // Indexes the items the collection holds now, without loading more.
    void Rebuild();
    // Nil once the collection was destroyed.
    TCoatedCollection *Collection() const { return m_collection; }

private:
    class TUpdate;
    using TTree = QMap<QString, TCoatedObject *>; // reference text -> item

    QString KeyOf(const TCoatedObject *item) const;
    QString ApplyMode(const QString &key) const;
    void AddItem(TCoatedObject *item);
    void RemoveItem(TCoatedObject *item);
    void ClearMaps();
    void Changed(TEventNotifier *sender, int code, int depth);

    TCoatedCollection *m_collection;
    int m_attrIndex;
    int m_keyMode;
    QHash<QString, TCoatedObject *> m_single;
    QHash<QString, TTree> m_multi;
    QHash<QString, QString> m_reverse; // reference text -> key
    std::unique_ptr<TUpdate> m_consumer;
};
