#pragma once
// Redirects the references kept in streamed objects after two stored objects
// were merged: a hosted write assistant that replaces the removed id by the
// kept one in id and id-list attributes, and a search that tells whether a
// coated class can hold references to a stored class at all.

#include "UKCoatedObjectStreamer.h"
#include "UKStoredObject.h"

#include <QHash>
#include <QSet>

class TCoatedObjectStreamMergeRefsWriteAssistant : public TCoatedObjectHostedWriteAssistant
{
public:
    TCoatedObjectStreamMergeRefsWriteAssistant(ICoatedObjectWriteAssistantPtr hosted,
                                               const TStoredRecordClass *storedClass, TId oldId, TId newId,
                                               const TCoatedClass *rootClass);

    void BeginCollection(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                         const QString &name) override;
    void BeginObject(int localClassNo, quint16 regCode, const TCoatedClass *&objClass,
                     const QString &name) override;
    void EndCollection() override;
    void EndObject() override;
    void WriteValue(const QString &name, const TVariant &value) override;

    bool Changed() const { return m_changed; }

private:
    struct TEntry
    {
        const TCoatedClass *Class = nullptr;
        TAttrsInfoPtr Info;
        bool IsCollection = false;
    };
    void PushClass(const TCoatedClass *cls, bool isCollection);
    const TEntry *TopEntry() const { return m_stack.empty() ? nullptr : &m_stack.back(); }

    std::vector<TEntry> m_stack;
    const TStoredRecordClass *m_storedClass;
    TId m_oldId;
    TId m_newId;
    const TCoatedClass *m_rootClass;
    bool m_changed = false;
};

// Replays the source into the write assistant through a merge assistant; tells whether an id was replaced.
bool MergeRefsInStream(const ICoatedObjectReadAssistantPtr &readAssistant,
                       const ICoatedObjectWriteAssistantPtr &writeAssistant, const TCoatedClass *rootClass,
                       TId newId, TId oldId, const TStoredRecordClass *storedClass);

// Whether a coated class can refer to the stored class through its id and
// id-list attributes, directly or through collection items and sub-objects.
// The answers are cached: make one per merge and reuse it for all rows.
class TCoatedObjectRefSearch : public TObject
{
    K_CLASS(TCoatedObjectRefSearch, TObject)
public:
    explicit TCoatedObjectRefSearch(const TStoredRecordClass *storedClass);
    bool HasRefs(const TCoatedClass *cls);

private:
    bool Search(const TCoatedClass *cls, const TCoatedClass *parent);

    const TStoredRecordClass *m_storedClass;
    QHash<const TCoatedClass *, bool> m_cache;
    QSet<const TCoatedClass *> m_path;
    QList<QPair<const TCoatedClass *, const TCoatedClass *>> m_pairs;
};

// Whether a value descriptor is an id or id-list attribute referring to the stored class.
bool IsRefAttrOf(const TAttrInfo *info, const TStoredRecordClass *storedClass);
// The item class of a collection descriptor, the class of an object descriptor; nil when unknown.
const TCoatedClass *CollectionItemClassOf(const TAttrInfo *info);
const TCoatedClass *ObjectAttrClassOf(const TAttrInfo *info);
