/*
 * Replaces references to one stored record by references to another while an object stream is
 * copied, and tells whether a class can hold such references at all. The write assistant stands
 * between a reader and a hosted writer: it keeps a stack of the classes being written, finds each
 * value's attribute info through the top entry, and passes on every call, changing only matching
 * ids. TCoatedObjectRefSearch answers from class information alone, without a stream. Both rely on
 * IsRefAttrOf, so they agree on what a reference is.
 */
#include "UKCoatedObjectStreamMergeRefs.h"

#include "UKAttrInfoTypes.h"
#include "UKUtil.h"

namespace {
TAttrInfo *FindIn(const TAttrInfoHolder &holder, const QString &name)
{
    const int i = holder.Find(name);
    return i >= 0 ? holder.Get(i) : nullptr;
}
} // namespace

// Two kinds of attribute count as references: a single id and a list of ids, each asked whether it
// refers to the class. A null argument gives false, so callers may pass the result of a failed
// lookup.
bool IsRefAttrOf(const TAttrInfo *info, const TStoredRecordClass *storedClass)
{
    if (!info || !storedClass)
        return false;
    if (auto *id = dynamic_cast<const TIdAttrInfo *>(info))
        return id->RefersTo(storedClass);
    if (auto *list = dynamic_cast<const TIdListAttrInfo *>(info))
        return list->RefersTo(storedClass);
    return false;
}

const TCoatedClass *CollectionItemClassOf(const TAttrInfo *info)
{
    return info && info->PropInfo && info->PropInfo->ItemClassProc ? info->PropInfo->ItemClassProc() : nullptr;
}

// Null when the attribute is no object reference, or when its class is not a registered coated
// one.
const TCoatedClass *ObjectAttrClassOf(const TAttrInfo *info)
{
    auto *ref = dynamic_cast<const TObjectRefAttrInfo *>(info);
    const TClass *cls = ref ? ref->GetObjectClass() : nullptr;
    return cls ? FindCoatedClass(cls) : nullptr;
}

// ---------------------------------------------------------------------------

TCoatedObjectStreamMergeRefsWriteAssistant::TCoatedObjectStreamMergeRefsWriteAssistant(
    ICoatedObjectWriteAssistantPtr hosted, const TStoredRecordClass *storedClass, TId oldId, TId newId,
    const TCoatedClass *rootClass)
    : TCoatedObjectHostedWriteAssistant(std::move(hosted))
    , m_storedClass(storedClass)
    , m_oldId(oldId)
    , m_newId(newId)
    , m_rootClass(rootClass)
{
}

// An entry is pushed even for an unknown class, since each End call pops one. Its Info then stays
// empty, and the values below it pass unchanged.
void TCoatedObjectStreamMergeRefsWriteAssistant::PushClass(const TCoatedClass *cls, bool isCollection)
{
    TEntry e;
    e.IsCollection = isCollection;
    e.Class = cls;
    if (cls)
        e.Info = GetClassAttrsInfo(cls);
    m_stack.push_back(std::move(e));
}

void TCoatedObjectStreamMergeRefsWriteAssistant::BeginCollection(int localClassNo, quint16 regCode,
                                                                 const TCoatedClass *&objClass,
                                                                 const QString &name)
{
    // The class is sought in order: the caller's, the one of the registration code, then the item
    // class the enclosing object's attribute declares. The result goes back through objClass, so
    // the hosted writer gets it too.
    const TCoatedClass *cls = objClass;
    if (!cls)
        cls = FindCoatedClassOfCode(regCode);
    if (!cls)
        if (const TEntry *top = TopEntry(); top && top->Info)
            cls = CollectionItemClassOf(FindIn(top->Info->Collections, name));
    objClass = cls;
    TCoatedObjectHostedWriteAssistant::BeginCollection(localClassNo, regCode, objClass, name);
    PushClass(cls, true);
}

void TCoatedObjectStreamMergeRefsWriteAssistant::BeginObject(int localClassNo, quint16 regCode,
                                                             const TCoatedClass *&objClass, const QString &name)
{
    const TCoatedClass *cls = objClass;
    if (!cls)
        cls = FindCoatedClassOfCode(regCode);
    // Without a class or a known code the position decides: the outermost object takes the root
    // class, a collection item the class on its collection's entry, and a named object the class
    // its attribute declares.
    if (!cls) {
        const TEntry *top = TopEntry();
        if (!top)
            cls = m_rootClass;
        else if (top->IsCollection || name.isEmpty())
            cls = top->Class; // a collection item (the XML reader names items "Object")
        else
            cls = top->Info ? ObjectAttrClassOf(FindIn(top->Info->Objects, name)) : nullptr;
    }
    objClass = cls;
    TCoatedObjectHostedWriteAssistant::BeginObject(localClassNo, regCode, objClass, name);
    PushClass(cls, false);
}

void TCoatedObjectStreamMergeRefsWriteAssistant::EndCollection()
{
    // Popping mirrors the push of the matching Begin call; the next values then belong to the
    // enclosing entry again.
    if (!m_stack.empty())
        m_stack.pop_back();
    TCoatedObjectHostedWriteAssistant::EndCollection();
}

void TCoatedObjectStreamMergeRefsWriteAssistant::EndObject()
{
    if (!m_stack.empty())
        m_stack.pop_back();
    TCoatedObjectHostedWriteAssistant::EndObject();
}

void TCoatedObjectStreamMergeRefsWriteAssistant::WriteValue(const QString &name, const TVariant &value)
{
    const TEntry *top = TopEntry();
    const TAttrInfo *info = top && top->Info ? FindIn(top->Info->Values, name) : nullptr;
    // Null, an unknown attribute, or one that refers to another class is passed on untouched.
    if (value.IsNull() || !IsRefAttrOf(info, m_storedClass)) {
        TCoatedObjectHostedWriteAssistant::WriteValue(name, value);
        return;
    }
    TVariant out = value;
    if (dynamic_cast<const TIdAttrInfo *>(info)) {
        if (value.AsInt64() == m_oldId) {
            out = TVariant(qint64(m_newId));
            m_changed = true;
        }
    } else {
        // The new id takes the old one's place unless the list already holds it, which would make
        // a duplicate. Replacing 5 by 9 turns 3, 5, 7 into 3, 9, 7, but 3, 5, 9 into 3, 9.
        TIdArray ids = TextToIds(value.AsString());
        const int pos = IndexOfId(ids, m_oldId);
        if (pos >= 0) {
            if (IndexOfId(ids, m_newId) < 0)
                ids[pos] = m_newId;
            else
                DeleteIdAt(ids, pos);
            out = TVariant(IdsToText(ids));
            m_changed = true;
        }
    }
    TCoatedObjectHostedWriteAssistant::WriteValue(name, out);
}

// The new id comes before the old one here, while the assistant's constructor takes them the other
// way round. True means at least one value was changed.
bool MergeRefsInStream(const ICoatedObjectReadAssistantPtr &readAssistant,
                       const ICoatedObjectWriteAssistantPtr &writeAssistant, const TCoatedClass *rootClass,
                       TId newId, TId oldId, const TStoredRecordClass *storedClass)
{
    auto merge = std::make_shared<TCoatedObjectStreamMergeRefsWriteAssistant>(writeAssistant, storedClass, oldId,
                                                                              newId, rootClass);
    readAssistant->Replay(merge);
    return merge->Changed();
}

// ---------------------------------------------------------------------------

TCoatedObjectRefSearch::TCoatedObjectRefSearch(const TStoredRecordClass *storedClass)
    : m_storedClass(storedClass)
{
}

// Path and pairs belong to one call, while the cache stays for later calls on the same stored
// class.
bool TCoatedObjectRefSearch::HasRefs(const TCoatedClass *cls)
{
    m_path.clear();
    m_pairs.clear();
    const bool result = Search(cls, nullptr);
    // A class met again on its own path took False there; it inherits the answer of the class it led to.
    for (const auto &pair : std::as_const(m_pairs))
        if (pair.first && !m_cache.value(pair.first, false))
            m_cache.insert(pair.first, m_cache.value(pair.second, false));
    return result;
}

bool TCoatedObjectRefSearch::Search(const TCoatedClass *cls, const TCoatedClass *parent)
{
    if (!cls)
        return false;
    // Classes may contain each other, so a class still being searched ends the recursion with a
    // provisional false. The pair records which class got that answer, for HasRefs to settle
    // afterwards.
    if (m_path.contains(cls)) {
        m_pairs.append(qMakePair(parent, cls));
        return false;
    }
    auto it = m_cache.constFind(cls);
    if (it != m_cache.constEnd())
        return it.value();
    m_path.insert(cls);
    const TAttrsInfoPtr info = GetClassAttrsInfo(cls);
    bool result = false;
    // The class's own values come first because they need no recursion; the first hit ends all
    // three loops.
    for (int i = 0; !result && i < info->Values.Count(); ++i)
        result = IsRefAttrOf(info->Values.Get(i), m_storedClass);
    for (int i = 0; !result && i < info->Collections.Count(); ++i)
        result = Search(CollectionItemClassOf(info->Collections.Get(i)), cls);
    for (int i = 0; !result && i < info->Objects.Count(); ++i)
        result = Search(ObjectAttrClassOf(info->Objects.Get(i)), cls);
    m_cache.insert(cls, result);
    // Off the path again, the class is answered from the cache when a sibling branch reaches it,
    // not taken for a cycle.
    m_path.remove(cls);
    return result;
}
