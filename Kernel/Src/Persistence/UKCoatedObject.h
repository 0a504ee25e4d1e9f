#pragma once
// Coated objects: published attributes with null and modified bits, checked
// assignment, change notification that bubbles to owners, nested edit levels
// and copying by attribute name; and the coated collections that own them.

#include "UKAttrInfo.h"
#include "UKAttrInfoTypes.h"
#include "UKBitArray.h"
#include "UKVariant.h"

#include <QBitArray>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

class TEventNotifier;
class TCoatedObject;
class TCoatedCollection;

// Notification codes; 0 and above name the changed value attribute.
enum : int {
    ncAllChanged = -1,
    ncDestroying = -2,
    ncInserted = -3,
    ncMoved = -4,     // params: the old index
    ncExchanged = -5, // params: the old index
    ncShownValuesChanged = -6,
    ncModifiedChanged = -7, // params: the new state
};

class IConsumer : public IInterface
{
public:
    // depth is 0 at the notifier that started the notification, one more at each owner.
    virtual void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) = 0;
};

class ISpecialConsumer : public IInterface
{
public:
    virtual void SpecialRequest(TEventNotifier *sender, int code, const TVariantDynArray &params,
                                TVariant &result) = 0;
};

// The notification core of coated objects and collections. Consumers are not
// owned: a consumer removes itself before it dies. The -2 of an object that
// is in no collection comes from its destructor, when its descendants' parts
// are gone: a consumer may compare the sender, not read it.
class TEventNotifier : public TObject
{
    K_CLASS(TEventNotifier, TObject)
public:
    TEventNotifier();
    ~TEventNotifier() override;
    TEventNotifier(const TEventNotifier &) = delete;
    TEventNotifier &operator=(const TEventNotifier &) = delete;

    void AddConsumer(IConsumer *consumer);
    // Removes every entry of the consumer; during a notification only blanks them.
    void RemoveConsumer(IConsumer *consumer);
    IConsumer *GetConsumer(int index) const;
    int ConsumerCount() const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate(bool notify = true);
    int UpdateCount() const { return m_updateCount; }

    // Tells the consumers, then the owner with depth + 1; nothing while updating.
    void Notify(TEventNotifier *sender, int code, int depth = 0, const TVariantDynArray &params = {});
    // Asks the special consumer; Unassigned when there is none.
    void CallSpecialConsumer(int code, const TVariantDynArray &params, TVariant &result);
    ISpecialConsumer *SpecialConsumer() const;
    void SetSpecialConsumer(ISpecialConsumer *consumer);

    TEventNotifier *Owner() const { return m_owner; }
    void SetOwner(TEventNotifier *owner) { m_owner = owner; }

protected:
    // What only some notifiers use (consumers, edit levels): made on first
    // use, as a list holds one notifier per row and most rows use none of it.
    struct TExtra;
    TExtra *FindExtra() const { return m_extra.get(); }
    TExtra &Extra();
    // Frees the extra part when nothing is left in it.
    void TrimExtra();

private:
    std::unique_ptr<TExtra> m_extra;
    TEventNotifier *m_owner = nullptr;
    quint16 m_updateCount = 0;
    quint16 m_notifyDepth = 0;
};

// What an edit hook may read or change of what a cancel will restore.
class IRestoreLevel
{
public:
    virtual TVariant GetValue(int index) const = 0;
    virtual void SetValue(int index, const TVariant &value) = 0;
    virtual bool GetModified(int index) const = 0;
    virtual void SetModified(int index, bool value) = 0;

protected:
    ~IRestoreLevel() = default;
};

// One flag per attribute (the modified flags an edit level restores): the
// first 64 in a word, the words past them on the heap.
class TAttrBits
{
public:
    TAttrBits() = default;
    TAttrBits(const TAttrBits &other) { *this = other; }
    TAttrBits &operator=(const TAttrBits &other);

    int size() const { return m_size; }
    bool testBit(int index) const { return (Word(index) >> (index & 63)) & 1u; }
    void setBit(int index) { Word(index) |= Mask(index); }
    void clearBit(int index) { Word(index) &= ~Mask(index); }
    void setBit(int index, bool value) { value ? setBit(index) : clearBit(index); }
    void fill(bool value);
    // Bits past the old size start clear.
    void resize(int size);

private:
    static quint64 Mask(int index) { return quint64(1) << (index & 63); }
    static int RestWords(int size) { return size > 64 ? (size - 1) / 64 : 0; }
    quint64 Word(int index) const { return index < 64 ? m_first : m_rest[index / 64 - 1]; }
    quint64 &Word(int index) { return index < 64 ? m_first : m_rest[index / 64 - 1]; }
    // Keeps the bits past the size clear.
    void ClearTail();

    quint64 m_first = 0;
    std::unique_ptr<quint64[]> m_rest;
    int m_size = 0;
};

class TRestoreLevel final : public TObject, public IRestoreLevel
{
    K_CLASS(TRestoreLevel, TObject)
public:
    TVariant GetValue(int index) const override { return Values.at(index); }
    void SetValue(int index, const TVariant &value) override { Values[index] = value; }
    bool GetModified(int index) const override { return Modified.testBit(index); }
    void SetModified(int index, bool value) override { Modified.setBit(index, value); }

    TVariantDynArray Values;
    TAttrBits Modified;
};

// The source-to-target attribute map of AssignFrom: for each own value and
// collection attribute the source's index of the same name, or -1.
struct TAssignFromMap
{
    QList<int> Values;
    QList<int> Collections;
    quint8 Kind = 0;
    static TAssignFromMap Build(const TCoatedClass *target, const TCoatedClass *source);
};

enum class TCancelResult {
    Restored, // the innermost edit level was cancelled
    Discard,  // no level was open: the object is to be discarded by its owner
};

class TCoatedObject : public TEventNotifier
{
    K_CLASS(TCoatedObject, TEventNotifier)
public:
    TCoatedObject();
    ~TCoatedObject() override;

    static const TCoatedClass *CoatedClass();
    virtual const TCoatedClass *GetCoatedClass() const { return CoatedClass(); }
    static TAttrsInfoPtr GetAttrsInfo() { return GetClassAttrsInfo(CoatedClass()); }
    // The descriptors of this object's class.
    const TAttrsInfo &AttrsInfo() const { return Info(); }

    // Class hooks, redeclared by descendants as static functions of the same name.
    static void ChooseAttrInfoClass(TAttrKind kind, const QString &propName, const TClass *&infoClass);
    static void InitAttrInfo(TAttrInfo *) {}

    // Attribute access by name (value attributes; names ignore ASCII case).
    int FindAttr(const QString &name) const { return Info().Values.Find(name); }
    int AttrIndex(const QString &name) const { return Info().Values.Index(name); }
    int AttrCount() const { return Info().Values.Count(); }
    TVariant GetAttrValue(const QString &name) const;
    void SetAttrValue(const QString &name, const TVariant &value);
    void SetAttrValueIfChanged(const QString &name, const TVariant &value);
    // For values computed from other attributes: not a direct edit.
    void SetDerivedAttrValue(const QString &name, const TVariant &value);
    TVariant AttrValue(int index) const;

    bool IsAttrNull(const QString &name) const { return IsAttrIndexNull(AttrIndex(name)); }
    bool IsAttrIndexNull(int index) const;
    void SetAttrNull(const QString &name, bool isNull);
    bool IsSettingNull(const QString &name) const { return IsSettingNullByIndex(AttrIndex(name)); }
    bool IsSettingNullByIndex(int index) const;
    // A setter that turns a Null assignment into a value calls SetSettingNull (name, false).
    void SetSettingNull(const QString &name, bool value);

    // A value read from outside (a stored row, a sum the database made) that the
    // attribute's type cannot hold: the attribute stays Null and the object
    // keeps why, so that a view shows an error in its place while the rest of
    // the read goes on. Forgotten when the attribute holds a value again.
    void SetUnreadable(int index, const QString &reason);
    void ClearUnreadable();
    // Whether any value read could not be held (the cheap question views ask first).
    bool HasUnreadable() const;
    // Why the attribute shows no value although one was read; empty when it
    // shows what it holds. A computed attribute answers for the values it is
    // computed from.
    virtual QString UnreadableReason(int index) const;

    bool IsModified() const;
    bool IsAttrModified(const QString &name) const { return IsAttrIndexModified(AttrIndex(name)); }
    void MarkModified(int index);
    void ClearModified(bool recursive = true);

    // Notifies each named attribute (";"-separated); an empty list notifies -1.
    void NotifyAttrsChanged(const QString &names);
    bool AttrIndexIn(int index, const QString &names) const;
    static bool AttrNameIn(const TAttrInfo *info, const QString &names);

    TCoatedCollection *CollectionByName(const QString &name) const;
    TCoatedObject *ObjectByName(const QString &name) const;
    TCoatedCollection *OwnerCollection() const;
    int Index() const { return m_index; }

    // Edit levels nest; each BeginEdit is matched by a CommitEdit or CancelEdit.
    void BeginEdit();
    void CommitEdit();
    // With no level open the object does not free itself: the caller, who owns
    // it or knows its owner, discards it on TCancelResult::Discard.
    [[nodiscard]] TCancelResult CancelEdit();
    int EditLevelCount() const;

    // Copies value, collection and object attributes by name inside an update bracket.
    void Assign(const TCoatedObject &source) { source.AssignTo(*this); }
    // Copies value and collection attributes by name as direct edits, with the hooks.
    void AssignFrom(const TCoatedObject &source);
    void AssignFrom(const TCoatedObject &source, const TAssignFromMap &map);
    bool IsFullAssignInProgress() const { return m_assignFromKind == 1 || m_assignFromKind == 2; }

    // Overridable operations.
    virtual void AssignTo(TCoatedObject &target) const;
    virtual bool IsCalcAttrModified(const QString &name) const;
    virtual bool IsAttrIndexModified(int index) const;
    virtual void BeforeMove(int newIndex);
    virtual void BeforeExchange(int otherIndex);
    virtual void InitNewItem() {}
    virtual void AttrChanged(int index);
    virtual void AttrEdited(int) {}
    virtual void ModifiedChanged(bool) {}
    virtual bool HasOtherModifications() const { return false; }
    virtual bool IsCalcAttrNull(const QString &name) const;
    virtual void GetAttrValueByIndex(int index, TVariant &value) const;
    virtual void SetAttrValueByIndex(int index, const TVariant &value);
    virtual TCoatedCollection *GetCollectionAttr(int index) const;
    virtual TCoatedObject *GetObjectAttr(int index) const;
    // May set bits of the two arrays (value and collection attributes) to exclude them.
    virtual void BeforeAssignFrom(const TCoatedObject &, TBitArray &, TBitArray &) {}
    virtual void AfterAssignFrom(const TCoatedObject &, TBitArray &, TBitArray &) {}
    virtual void BeforeBeginEdit() {}
    virtual void AfterBeginEdit(IRestoreLevel *) {}
    virtual void BeforeCommitEdit(IRestoreLevel *) {}
    virtual void AfterCommitEdit() {}
    virtual void BeforeCancelEdit(IRestoreLevel *) {}
    virtual void AfterCancelEdit() {}
    virtual void BeforeRemove() {}
    virtual void AfterRemove() {}
    virtual bool IsDirectEdit() const;

protected:
    bool Restoring() const { return m_restoring; }
    bool AssignTarget() const { return m_assignTarget; }
    quint8 AssignFromKind() const { return m_assignFromKind; }
    int DerivedSetDepth() const { return m_derivedSetDepth; }

private:
    friend class TCoatedCollection;

    // Descriptors are bound on first use, when the most derived class is known.
    const TAttrsInfo &Info() const
    {
        if (Q_UNLIKELY(!m_info || m_info->Class != GetCoatedClass()))
            Bind();
        return *m_info;
    }
    void Bind() const;
    void NotifyDestroying();
    TRestoreLevel *TopEditLevel() const;
    void PopEditLevel();
    // Calls the setter: with the zero value and the setting-null flag raised
    // for a Null, which the setter may clear to keep a real value.
    template <class S>
    void WriteValue(const TAttrInfo &ai, int index, const S &value, bool isNull);

    // Three flags per attribute (null, being set to null, modified): the words
    // of the first 64 attributes inside the object, those past them (a class
    // with more attributes) in the extra part, a word of each flag per 64.
    enum TFlag { fNull, fSettingNull, fModified, FlagKinds };
    int FlagCount() const { return m_info ? m_info->Values.Count() : 0; }
    bool TestFlag(TFlag f, int index) const { return (FlagWord(f, index) >> (index & 63)) & 1u; }
    void SetFlag(TFlag f, int index, bool value) const
    {
        const quint64 mask = quint64(1) << (index & 63);
        quint64 &word = FlagWord(f, index);
        word = value ? word | mask : word & ~mask;
    }
    quint64 &FlagWord(TFlag f, int index) const { return index < 64 ? m_flags[f] : RestFlagWord(f, index); }
    quint64 &RestFlagWord(TFlag f, int index) const;
    void FillFlags(TFlag f, bool value);
    // From oldCount to count attributes; the flags of added attributes start clear.
    void ResizeFlags(int oldCount, int count) const;

    // A list holds one object per row: the fields are packed (the index
    // first, into the notifier's tail), the descriptors are the cache's.
    int m_index = -1;
    mutable const TAttrsInfo *m_info = nullptr;
    mutable quint64 m_flags[FlagKinds] = {};
    quint16 m_derivedSetDepth = 0;
    bool m_restoring = false;
    bool m_assignTarget = false;
    bool m_destroyNotified = false;
    quint8 m_assignFromKind = 0;
};

// Cancels the innermost edit level, or discards the object when none is open.
template <class T>
void CancelEditOrDiscard(std::unique_ptr<T> &holder)
{
    if (holder->CancelEdit() == TCancelResult::Discard)
        holder.reset();
}

namespace KernelDetail {
template <class Self>
void PublishOwn(std::vector<TPropInfo> &props)
{
    if constexpr (requires(TPublisher<Self> &p) { Self::Published(p); }) {
        TPublisher<Self> p(props);
        Self::Published(p);
    }
}
} // namespace KernelDetail

// Declares a coated class: its class reference (K_CLASS) and its published
// properties, taken from an optional `static void Published(TPublisher<Self> &p)`.
// Put it first in the class body.
#define K_COATED(Self, Parent)                                                                         \
    K_CLASS(Self, Parent)                                                                              \
public:                                                                                                \
    static const TCoatedClass *CoatedClass()                                                           \
    {                                                                                                  \
        static const TCoatedClass cls(StaticClass(), Parent::CoatedClass(), &KernelDetail::PublishOwn<Self>, \
                                      &Self::ChooseAttrInfoClass, &Self::InitAttrInfo);                \
        return &cls;                                                                                   \
    }                                                                                                  \
    const TCoatedClass *GetCoatedClass() const override { return CoatedClass(); }                      \
    static TAttrsInfoPtr GetAttrsInfo() { return GetClassAttrsInfo(CoatedClass()); }                   \
                                                                                                       \
private:

// Descriptor of a collection attribute: the collection class of its property
// and the item class that collection class declares.
class TCoatedCollectionAttrInfo : public TObjectRefAttrInfo
{
    K_CLASS(TCoatedCollectionAttrInfo, TObjectRefAttrInfo)
public:
    const TClass *CollectionClass = nullptr;
    const TCoatedClass *ItemClass = nullptr;

    void Setup() override;
    TAttrInfo *EndConfigure() override;
    // For a property declared with a more general collection class.
    template <class C>
    void SetCollectionClass()
    {
        SetCollectionClass(C::StaticClass(), C::ItemClass());
    }
    void SetCollectionClass(const TClass *cls, const TCoatedClass *itemClass);
};

// An ordered collection of coated objects of one item class that owns them.
namespace KernelDetail {
// Resolved where the item class is complete, so an item may hold a collection of its own kind.
template <class Item>
const TCoatedClass *CoatedClassOf()
{
    return Item::CoatedClass();
}
} // namespace KernelDetail

// Declares a collection class whose items are of class Item (or a descendant
// given at creation); put it first in the class body.
#define K_COATED_COLLECTION(Self, Parent, Item)                                                        \
    K_CLASS(Self, Parent)                                                                              \
public:                                                                                                \
    static const TCoatedClass *ItemClass() { return KernelDetail::CoatedClassOf<Item>(); }             \
    explicit Self(TCoatedObject *owner = nullptr, const TCoatedClass *itemClass = nullptr)             \
        : Parent(owner, CheckedItemClass(itemClass ? itemClass : ItemClass(), ItemClass()))            \
    {                                                                                                  \
    }                                                                                                  \
                                                                                                       \
private:

using TItemCompare = std::function<int(TCoatedObject *a, TCoatedObject *b)>;

class TCoatedCollection : public TEventNotifier
{
    K_CLASS(TCoatedCollection, TEventNotifier)
public:
    // The owner is the object whose collection attribute holds the collection, or nil.
    TCoatedCollection(TCoatedObject *owner, const TCoatedClass *itemClass);
    ~TCoatedCollection() override;

    // The item class the collection class declares; nil: any coated class.
    static const TCoatedClass *ItemClass() { return nullptr; }
    const TCoatedClass *ActualItemClass() const { return m_itemClass; }
    TCoatedObject *OwnerObject() const;

    virtual bool HasItem(int index) const;
    // Whether the item may be there, answered without reading any: a view asks
    // it whenever it lays out, and reads only when it needs the rows.
    virtual bool MayHaveItem(int index) const { return HasItem(index); }
    int Count() const;
    int LoadedCount() const { return int(m_items.size()); }
    TCoatedObject *GetItem(int index) const { return m_items.at(size_t(CheckIndex(index, 0, LoadedCount() - 1))).get(); }
    int IndexOf(const TCoatedObject *item) const;

    TCoatedObject *Add() { return Insert(LoadedCount()); }
    // The new item knows its collection and index before its constructors run.
    TCoatedObject *Insert(int index);
    void Delete(int index);
    void Clear();
    void Move(int curIndex, int newIndex);
    void Exchange(int indexA, int indexB);
    // Quicksort with the middle item as pivot: items that compare equal may change order.
    void Sort(const TItemCompare &compare);

    // Index of the first item from start whose key attributes (";"-separated)
    // match the key values (one value, or an array of one per key), or -1.
    int LocateFrom(const QString &keyAttrs, const TVariant &keyValues, int start, bool caseInsensitive,
                   bool partial);
    virtual int Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive, bool partial);
    // The found item's value of the result attribute; Unassigned when none is found.
    TVariant Lookup(const QString &keyAttrs, const TVariant &keyValues, const QString &resultAttr,
                    bool caseInsensitive = false, bool partial = false);

    bool Modified() const { return m_modified; }
    void SetModified(bool value);
    virtual void ClearModified(bool recursive);
    virtual bool IsDestroying() const { return m_destroying; }
    virtual void ModifiedChanged(bool) {}
    virtual bool PropagatesModified() const { return true; }
    // A hook for descendants; the base never calls it.
    virtual void InitItem(TCoatedObject *) {}
    virtual bool TracksModified() const { return true; }

    void NotifyChanged() { Notify(this, ncAllChanged); }
    void NotifyItemsChanged() { Notify(this, ncShownValuesChanged); }
    // Grows at each item taken out while the collection's notices are held: a consumer that
    // saw another count may hold freed items until the "all changed" notice reaches it.
    quint64 QuietRemovals() const { return m_quietRemovals; }

    void Assign(const TCoatedCollection &source) { source.AssignTo(*this); }
    virtual void AssignTo(TCoatedCollection &target) const;
    void AssignFrom(const TCoatedCollection &source);

protected:
    static const TCoatedClass *CheckedItemClass(const TCoatedClass *itemClass, const TCoatedClass *declared);

private:
    void Renumber(int from);

    const TCoatedClass *m_itemClass;
    std::vector<std::unique_ptr<TCoatedObject>> m_items;
    bool m_modified = false;
    bool m_destroying = false;
    quint64 m_quietRemovals = 0;
};
