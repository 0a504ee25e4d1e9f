#pragma once
// Sparse arrays: reference-counted containers keyed by Int64 (object ids,
// class and type references), on an AVL tree. The value kinds: object
// references (not owned, owned, or created on first read), texts, doubles,
// integers and interface references.
//
// The maps (UKMap) are the same containers keyed by text: the templates in
// KernelDetail below serve both key kinds, so each value kind is written once.

#include "UKBinaryIntTree.h"
#include "UKException.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace KernelDetail {

// How a typed value is kept in a tree's untyped value slot: boxed in memory
// of its own, or (object references, integers) in the slot itself.
template <class V>
struct TSlot
{
    static constexpr bool Boxed = true; // freed with the slot; an existing box is overwritten
    static void *New(const V &v) { return new V(v); }
    static V Get(const void *slot) { return *static_cast<const V *>(slot); }
    static void Set(void *slot, const V &v) { *static_cast<V *>(slot) = v; }
    static void Free(void *slot) { delete static_cast<V *>(slot); }
};

template <class T>
struct TSlot<T *>
{
    static constexpr bool Boxed = false;
    static void *New(T *v) { return const_cast<void *>(static_cast<const void *>(v)); }
    static T *Get(const void *slot) { return static_cast<T *>(const_cast<void *>(slot)); }
    static void Set(void *, T *) {}
    static void Free(void *) {}
};

template <>
struct TSlot<qint32>
{
    static constexpr bool Boxed = false;
    static void *New(qint32 v) { return reinterpret_cast<void *>(static_cast<quintptr>(static_cast<qintptr>(v))); }
    static qint32 Get(const void *slot) { return static_cast<qint32>(reinterpret_cast<qintptr>(slot)); }
    static void Set(void *, qint32) {}
    static void Free(void *) {}
};

// What every container answers whatever its value kind.
template <class KArg, class KeyArray>
class IKeyedContainer : public virtual IInterface
{
public:
    virtual bool Exists(KArg key) const = 0;
    // Deletes the key when present and answers whether it was.
    virtual bool Remove(KArg key) = 0;
    // Raises EKernel when the key is missing.
    virtual void DeleteItem(KArg key) = 0;
    virtual void Clear() = 0;
    // In ascending order (the maps: the keys as kept, after the key mode).
    virtual KeyArray Keys() const = 0;
    virtual int Count() const = 0;
};

// What every value kind answers under the same names. Self is the typed
// interface itself, Base the container interface of the key kind.
template <class KArg, class V, class Self, class Base>
class ITypedContainer : public virtual Base
{
public:
    using Value = V;
    using VArg = std::conditional_t<std::is_scalar_v<V>, V, const V &>;

    virtual V GetDef(KArg key, VArg def) const = 0;
    virtual void Put(KArg key, VArg value) = 0;
    virtual std::shared_ptr<Self> Clone() const = 0;

protected:
    // The typed getters of the kinds below read through these: ReadItem
    // raises the container's missing-key error, TryReadItem leaves nil.
    virtual V ReadItem(KArg key) = 0;
    virtual bool TryReadItem(KArg key, V &value) const = 0;
};

// The value kinds with their own getter names; the self-filling and default
// value kinds override those getters.
template <class KArg, class Self, class Base>
class IObjectAccess : public ITypedContainer<KArg, TObject *, Self, Base>
{
public:
    virtual TObject *GetItem(KArg key) { return this->ReadItem(key); }
    virtual bool TryGet(KArg key, TObject *&value) const { return this->TryReadItem(key, value); }
};

template <class KArg, class Self, class Base>
class IStringAccess : public ITypedContainer<KArg, QString, Self, Base>
{
public:
    virtual QString GetString(KArg key) { return this->ReadItem(key); }
    virtual bool TryGetString(KArg key, QString &value) const { return this->TryReadItem(key, value); }
};

template <class KArg, class Self, class Base>
class IFloatAccess : public ITypedContainer<KArg, double, Self, Base>
{
public:
    virtual double GetFloat(KArg key) { return this->ReadItem(key); }
    virtual bool TryGetFloat(KArg key, double &value) const { return this->TryReadItem(key, value); }
};

template <class KArg, class Self, class Base>
class IIntegerAccess : public ITypedContainer<KArg, qint32, Self, Base>
{
public:
    virtual qint32 GetInteger(KArg key) { return this->ReadItem(key); }
    virtual bool TryGetInteger(KArg key, qint32 &value) const { return this->TryReadItem(key, value); }
};

template <class KArg, class Self, class Base>
class IInterfaceAccess : public ITypedContainer<KArg, IInterfacePtr, Self, Base>
{
public:
    virtual IInterfacePtr GetInterface(KArg key) { return this->ReadItem(key); }
    virtual bool TryGetInterface(KArg key, IInterfacePtr &value) const { return this->TryReadItem(key, value); }
};

// The tree of value slots and what does not depend on the value kind. KT
// gives the key kind: Key, KeyArg, Tree, Interface, Error (the missing-key
// read error), MissingText, and Form, which turns a caller's key into the
// stored one and builds an empty container of the same key form.
template <class KT>
class TKeyedContainer : public TObject, public virtual KT::Interface
{
public:
    using Key = typename KT::Key;
    using KeyArg = typename KT::KeyArg;

    bool Exists(KeyArg key) const override;
    bool Remove(KeyArg key) override;
    // Raises EKernel when missing; unlinks the node, then releases the value,
    // so a destructor that looks back into the container finds a consistent tree.
    void DeleteItem(KeyArg key) override;
    // Empties the tree, then releases every value.
    void Clear() override;
    QList<Key> Keys() const override;
    int Count() const override;

protected:
    explicit TKeyedContainer(typename KT::Form form = {})
        : m_form(std::move(form))
    {
    }

    const typename KT::Form &KeyForm() const { return m_form; }
    Key StoredKey(KeyArg key) const { return m_form(key); }

    // Frees what a slot holds: the kinds that keep their own copy of a value
    // or own their objects override it, and call Clear in their destructor.
    virtual void ReleaseSlot(void *) {}
    // The Find/Put helpers take stored keys.
    bool FindSlot(KeyArg storedKey, void *&slot) const { return m_tree.Find(storedKey, slot); }
    // Releases the slot the key had, unless it is the very slot being put.
    void PutSlot(KeyArg storedKey, void *slot);
    [[noreturn]] void RaiseMissing(KeyArg key) const { throw typename KT::Error(key); }

    template <class V>
    void PutValue(KeyArg key, const V &value)
    {
        using S = TSlot<V>;
        const Key stored = StoredKey(key);
        void *slot = nullptr;
        if constexpr (S::Boxed) {
            if (FindSlot(stored, slot)) {
                S::Set(slot, value);
                return;
            }
        }
        slot = S::New(value);
        try {
            PutSlot(stored, slot);
        } catch (...) {
            S::Free(slot);
            throw;
        }
    }

    template <class V>
    bool TryGetValue(KeyArg key, V &value) const
    {
        void *slot = nullptr;
        if (!FindSlot(StoredKey(key), slot)) {
            value = V();
            return false;
        }
        value = TSlot<V>::Get(slot);
        return true;
    }

    template <class V>
    V GetValue(KeyArg key) const
    {
        void *slot = nullptr;
        if (!FindSlot(StoredKey(key), slot))
            RaiseMissing(key);
        return TSlot<V>::Get(slot);
    }

    // A new, empty container of class C and the same key form; args go to C's
    // constructor before the key form's own.
    template <class C, class... A>
    std::shared_ptr<C> MakeEmpty(A &&...args) const
    {
        return m_form.template Make<C>(std::forward<A>(args)...);
    }

private:
    [[no_unique_address]] typename KT::Form m_form;
    typename KT::Tree m_tree;
};

// The members that change or walk the tree are defined once per key kind, in
// its unit (see the explicit instantiations there), so the AVL code is not
// copied into every unit that uses a container.
template <class KT>
bool TKeyedContainer<KT>::Exists(KeyArg key) const
{
    void *slot = nullptr;
    return FindSlot(StoredKey(key), slot);
}

template <class KT>
bool TKeyedContainer<KT>::Remove(KeyArg key)
{
    if (!Exists(key))
        return false;
    DeleteItem(key);
    return true;
}

template <class KT>
void TKeyedContainer<KT>::DeleteItem(KeyArg key)
{
    const Key stored = StoredKey(key);
    void *slot = nullptr;
    if (!m_tree.Find(stored, slot))
        RaiseKernelError(KT::MissingText(key));
    m_tree.Delete(stored);
    ReleaseSlot(slot);
}

template <class KT>
void TKeyedContainer<KT>::Clear()
{
    QList<void *> released;
    released.reserve(m_tree.Count());
    m_tree.ForEach([&released](const Key &, void *slot) { released.append(slot); });
    m_tree.Clear();
    for (void *slot : released)
        ReleaseSlot(slot);
}

template <class KT>
auto TKeyedContainer<KT>::Keys() const -> QList<Key>
{
    return m_tree.Keys();
}

template <class KT>
int TKeyedContainer<KT>::Count() const
{
    return m_tree.Count();
}

template <class KT>
void TKeyedContainer<KT>::PutSlot(KeyArg storedKey, void *slot)
{
    void *old = nullptr;
    if (m_tree.Find(storedKey, old) && old != slot)
        ReleaseSlot(old);
    m_tree.Put(storedKey, slot);
}

// One value kind over a key kind: Custom is the key kind's custom container,
// Intf the typed interface, Self the class that names this kind (the type
// Clone copies into and CopyItemFrom reads from).
template <class Custom, class Intf, class Self>
class TTypedContainer : public Custom, public virtual Intf
{
public:
    using KeyArg = typename Custom::KeyArg;
    using V = typename Intf::Value;
    using VArg = typename Intf::VArg;
    using InterfacePtr = std::shared_ptr<Intf>;
    using SelfPtr = std::shared_ptr<Self>;

    // Takes what the key kind's container takes: nothing, or a map's key mode.
    template <class... A>
    explicit TTypedContainer(A... keyForm)
        : Custom(keyForm...)
    {
    }

    ~TTypedContainer() override
    {
        // Released here, while ReleaseSlot below is still the final one.
        if constexpr (TSlot<V>::Boxed)
            Custom::Clear();
    }

    // Boxed values are copied; a present key's box is overwritten, any other
    // old value released unless it is the very value being put.
    virtual void PutItem(KeyArg key, VArg value) { this->PutValue(key, value); }
    // Puts the source's value for the key (raises when the source lacks it).
    virtual void CopyItemFrom(const Self &source, KeyArg key)
    {
        PutItem(key, source.template GetValue<V>(key));
    }

    V GetDef(KeyArg key, VArg def) const override
    {
        V value{};
        return this->TryGetValue(key, value) ? value : def;
    }
    void Put(KeyArg key, VArg value) override { PutItem(key, value); }
    // A new, empty container of the same class, filled by CopyItemFrom.
    InterfacePtr Clone() const override
    {
        SelfPtr copy = NewEmpty();
        for (KeyArg key : this->Keys())
            copy->CopyItemFrom(static_cast<const Self &>(*this), key);
        return copy;
    }

protected:
    void ReleaseSlot(void *slot) override
    {
        if constexpr (TSlot<V>::Boxed)
            TSlot<V>::Free(slot);
    }
    V ReadItem(KeyArg key) override { return this->template GetValue<V>(key); }
    bool TryReadItem(KeyArg key, V &value) const override { return this->TryGetValue(key, value); }

    // A new, empty container of the same class and key form, for Clone.
    virtual SelfPtr NewEmpty() const { return this->template MakeEmpty<Self>(); }

    // The getter of the self-filling kinds: the value of a missing key is
    // fetched once and put, then read like any other.
    template <class Fetch>
    V GetOrFetch(KeyArg key, bool canFetch, Fetch fetch)
    {
        V value{};
        if (this->TryGetValue(key, value))
            return value;
        if (!canFetch)
            this->RaiseMissing(key);
        value = fetch();
        if constexpr (std::is_pointer_v<V>) {
            // A fresh object the container is to own: freed if it cannot be put.
            std::unique_ptr<std::remove_pointer_t<V>> created(value);
            PutItem(key, value);
            created.release();
        } else {
            PutItem(key, value);
        }
        return value;
    }
};

// Object references the container holds, released by ReleaseItem; Base is
// the key kind's object container.
template <class Base>
class TReferencedItems : public Base
{
public:
    virtual void ReleaseItem(TObject *value) = 0;

protected:
    using Base::Base;
    void ReleaseSlot(void *slot) override { ReleaseItem(static_cast<TObject *>(slot)); }
};

[[noreturn]] void RaiseOwnerClone();

// Owns its objects: a removed or replaced object is freed. Cloning would
// share the objects between two owners, so Clone raises EKernel.
template <class Base>
class TOwnedObjects : public Base
{
public:
    ~TOwnedObjects() override { Base::Clear(); }
    void ReleaseItem(TObject *value) override { delete value; }
    typename Base::InterfacePtr Clone() const override { RaiseOwnerClone(); }

protected:
    using Base::Base;
};

// Fetches the value of a missing key on first read from its filler; Self is
// the class deriving from this, for Clone, which shares the filler.
template <class Base, class Filler, class Self>
class TSelfFilled : public Base
{
protected:
    template <class... A>
    explicit TSelfFilled(std::shared_ptr<Filler> filler, A... baseArgs)
        : Base(baseArgs...)
        , m_filler(std::move(filler))
    {
    }

    // The self-filling getter over the filler's operation.
    template <class Op>
    auto Fill(typename Base::KeyArg key, Op op)
    {
        return this->GetOrFetch(key, m_filler != nullptr, [&] { return std::invoke(op, *m_filler, key); });
    }

    typename Base::SelfPtr NewEmpty() const override
    {
        return this->template MakeEmpty<Self>(m_filler);
    }

private:
    std::shared_ptr<Filler> m_filler;
};

} // namespace KernelDetail

// A read of a key the array does not hold.
class ESparseArray : public Exception
{
public:
    explicit ESparseArray(qint64 key);
    qint64 Key;
};

class ISparseArray : public KernelDetail::IKeyedContainer<qint64, TInt64DynArray>
{
};
using ISparseArrayPtr = std::shared_ptr<ISparseArray>;

namespace KernelDetail {

// The Int64 key kind: keys are kept as given.
struct TSparseArrayKeys
{
    using Key = qint64;
    using KeyArg = qint64;
    using Tree = TBinaryIntTree;
    using Interface = ISparseArray;
    using Error = ESparseArray;

    struct Form
    {
        qint64 operator()(qint64 key) const { return key; }
        template <class C, class... A>
        std::shared_ptr<C> Make(A &&...args) const
        {
            return std::make_shared<C>(std::forward<A>(args)...);
        }
    };

    static QString MissingText(qint64 key);
};

extern template class TKeyedContainer<TSparseArrayKeys>;

} // namespace KernelDetail

// Reads raise ESparseArray when the key is missing; TryGet answers false and nil.
class IObjectSparseArray : public KernelDetail::IObjectAccess<qint64, IObjectSparseArray, ISparseArray>
{
};
using IObjectSparseArrayPtr = std::shared_ptr<IObjectSparseArray>;

class IStringSparseArray : public KernelDetail::IStringAccess<qint64, IStringSparseArray, ISparseArray>
{
};
using IStringSparseArrayPtr = std::shared_ptr<IStringSparseArray>;

class IFloatSparseArray : public KernelDetail::IFloatAccess<qint64, IFloatSparseArray, ISparseArray>
{
};
using IFloatSparseArrayPtr = std::shared_ptr<IFloatSparseArray>;

class IIntegerSparseArray : public KernelDetail::IIntegerAccess<qint64, IIntegerSparseArray, ISparseArray>
{
};
using IIntegerSparseArrayPtr = std::shared_ptr<IIntegerSparseArray>;

class IInterfaceSparseArray : public KernelDetail::IInterfaceAccess<qint64, IInterfaceSparseArray, ISparseArray>
{
};
using IInterfaceSparseArrayPtr = std::shared_ptr<IInterfaceSparseArray>;

// Creates the object of a key met for the first time; the array owns it.
class IObjectSparseArrayFiller : public virtual IInterface
{
public:
    virtual TObject *CreateObject(qint64 key) = 0;
};
using IObjectSparseArrayFillerPtr = std::shared_ptr<IObjectSparseArrayFiller>;

// Gives the text of a key met for the first time.
class IStringSparseArrayFiller : public virtual IInterface
{
public:
    virtual QString GetString(qint64 key) = 0;
};
using IStringSparseArrayFillerPtr = std::shared_ptr<IStringSparseArrayFiller>;

// The tree of value slots and what does not depend on the value kind.
class TCustomSparseArray : public KernelDetail::TKeyedContainer<KernelDetail::TSparseArrayKeys>
{
    K_CLASS(TCustomSparseArray, TObject)
protected:
    TCustomSparseArray() = default;
};

// Object references, not owned; nil is a value like any other.
class TObjectSparseArray
    : public KernelDetail::TTypedContainer<TCustomSparseArray, IObjectSparseArray, TObjectSparseArray>
{
    K_CLASS(TObjectSparseArray, TCustomSparseArray)
};

// Object references the array holds a reference to, released by ReleaseItem.
class TReferencedItemSparseArray : public KernelDetail::TReferencedItems<TObjectSparseArray>
{
    K_CLASS(TReferencedItemSparseArray, TObjectSparseArray)
protected:
    TReferencedItemSparseArray() = default;
};

// Owns its objects: a removed or replaced object is freed; Clone raises EKernel.
class TObjectOwnerSparseArray : public KernelDetail::TOwnedObjects<TReferencedItemSparseArray>
{
    K_CLASS(TObjectOwnerSparseArray, TReferencedItemSparseArray)
public:
    TObjectOwnerSparseArray() = default;
};

// An owning array that creates the object of a missing key on first read.
class TSelfFilledObjectSparseArray
    : public KernelDetail::TSelfFilled<TObjectOwnerSparseArray, IObjectSparseArrayFiller, TSelfFilledObjectSparseArray>
{
    K_CLASS(TSelfFilledObjectSparseArray, TObjectOwnerSparseArray)
public:
    explicit TSelfFilledObjectSparseArray(IObjectSparseArrayFillerPtr filler)
        : TSelfFilled(std::move(filler))
    {
    }

    TObject *GetItem(qint64 key) override { return Fill(key, &IObjectSparseArrayFiller::CreateObject); }
};

// Texts, each kept as the array's own copy.
class TStringSparseArray
    : public KernelDetail::TTypedContainer<TCustomSparseArray, IStringSparseArray, TStringSparseArray>
{
    K_CLASS(TStringSparseArray, TCustomSparseArray)
};

// A text array that fetches the text of a missing key on first read.
class TSelfFilledStringSparseArray
    : public KernelDetail::TSelfFilled<TStringSparseArray, IStringSparseArrayFiller, TSelfFilledStringSparseArray>
{
    K_CLASS(TSelfFilledStringSparseArray, TStringSparseArray)
public:
    explicit TSelfFilledStringSparseArray(IStringSparseArrayFillerPtr filler)
        : TSelfFilled(std::move(filler))
    {
    }

    QString GetString(qint64 key) override { return Fill(key, &IStringSparseArrayFiller::GetString); }
};

// Doubles, each in memory of its own.
class TFloatSparseArray
    : public KernelDetail::TTypedContainer<TCustomSparseArray, IFloatSparseArray, TFloatSparseArray>
{
    K_CLASS(TFloatSparseArray, TCustomSparseArray)
};

// Integers, kept in the value slot itself.
class TIntegerSparseArray
    : public KernelDetail::TTypedContainer<TCustomSparseArray, IIntegerSparseArray, TIntegerSparseArray>
{
    K_CLASS(TIntegerSparseArray, TCustomSparseArray)
};

// Interface references; the array holds one reference to each.
class TInterfaceSparseArray
    : public KernelDetail::TTypedContainer<TCustomSparseArray, IInterfaceSparseArray, TInterfaceSparseArray>
{
    K_CLASS(TInterfaceSparseArray, TCustomSparseArray)
};

// A set of ids: the ids as keys with nil values.
IObjectSparseArrayPtr CreateIdSet(const TInt64DynArray &ids);
