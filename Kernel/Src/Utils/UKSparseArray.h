#pragma once
// Sparse arrays: reference-counted containers keyed by Int64 (object ids,
// class and type references), on an AVL tree. The value kinds: object
// references (not owned, owned, or created on first read), texts, doubles,
// integers and interface references.

#include "UKBinaryIntTree.h"
#include "UKException.h"

#include <memory>

// A read of a key the array does not hold.
class ESparseArray : public Exception
{
public:
    explicit ESparseArray(qint64 key);
    qint64 Key;
};

class ISparseArray;
class IObjectSparseArray;
class IStringSparseArray;
class IFloatSparseArray;
class IIntegerSparseArray;
class IInterfaceSparseArray;
class IObjectSparseArrayFiller;
class IStringSparseArrayFiller;
using ISparseArrayPtr = std::shared_ptr<ISparseArray>;
using IObjectSparseArrayPtr = std::shared_ptr<IObjectSparseArray>;
using IStringSparseArrayPtr = std::shared_ptr<IStringSparseArray>;
using IFloatSparseArrayPtr = std::shared_ptr<IFloatSparseArray>;
using IIntegerSparseArrayPtr = std::shared_ptr<IIntegerSparseArray>;
using IInterfaceSparseArrayPtr = std::shared_ptr<IInterfaceSparseArray>;
using IObjectSparseArrayFillerPtr = std::shared_ptr<IObjectSparseArrayFiller>;
using IStringSparseArrayFillerPtr = std::shared_ptr<IStringSparseArrayFiller>;

// What every sparse array answers whatever its value kind.
class ISparseArray : public virtual IInterface
{
public:
    virtual bool Exists(qint64 key) const = 0;
    // Deletes the key when present and answers whether it was.
    virtual bool Remove(qint64 key) = 0;
    // Raises EKernel when the key is missing.
    virtual void DeleteItem(qint64 key) = 0;
    virtual void Clear() = 0;
    // In ascending order.
    virtual TInt64DynArray Keys() const = 0;
    virtual int Count() const = 0;
};

class IObjectSparseArray : public virtual ISparseArray
{
public:
    // Raises ESparseArray when the key is missing.
    virtual TObject *GetItem(qint64 key) = 0;
    // False and nil when the key is missing.
    virtual bool TryGet(qint64 key, TObject *&value) const = 0;
    virtual TObject *GetDef(qint64 key, TObject *def) const = 0;
    virtual void Put(qint64 key, TObject *value) = 0;
    virtual IObjectSparseArrayPtr Clone() const = 0;
};

class IStringSparseArray : public virtual ISparseArray
{
public:
    virtual QString GetString(qint64 key) = 0;
    virtual bool TryGetString(qint64 key, QString &value) const = 0;
    virtual QString GetDef(qint64 key, const QString &def) const = 0;
    virtual void Put(qint64 key, const QString &value) = 0;
    virtual IStringSparseArrayPtr Clone() const = 0;
};

class IFloatSparseArray : public virtual ISparseArray
{
public:
    virtual double GetFloat(qint64 key) = 0;
    virtual bool TryGetFloat(qint64 key, double &value) const = 0;
    virtual double GetDef(qint64 key, double def) const = 0;
    virtual void Put(qint64 key, double value) = 0;
    virtual IFloatSparseArrayPtr Clone() const = 0;
};

class IIntegerSparseArray : public virtual ISparseArray
{
public:
    virtual qint32 GetInteger(qint64 key) = 0;
    virtual bool TryGetInteger(qint64 key, qint32 &value) const = 0;
    virtual qint32 GetDef(qint64 key, qint32 def) const = 0;
    virtual void Put(qint64 key, qint32 value) = 0;
    virtual IIntegerSparseArrayPtr Clone() const = 0;
};

class IInterfaceSparseArray : public virtual ISparseArray
{
public:
    virtual IInterfacePtr GetInterface(qint64 key) = 0;
    virtual bool TryGetInterface(qint64 key, IInterfacePtr &value) const = 0;
    virtual IInterfacePtr GetDef(qint64 key, const IInterfacePtr &def) const = 0;
    virtual void Put(qint64 key, const IInterfacePtr &value) = 0;
    virtual IInterfaceSparseArrayPtr Clone() const = 0;
};

// Creates the object of a key met for the first time; the array owns it.
class IObjectSparseArrayFiller : public virtual IInterface
{
public:
    virtual TObject *CreateObject(qint64 key) = 0;
};

// Gives the text of a key met for the first time.
class IStringSparseArrayFiller : public virtual IInterface
{
public:
    virtual QString GetString(qint64 key) = 0;
};

// The tree of value slots and what does not depend on the value kind.
class TCustomSparseArray : public TObject, public virtual ISparseArray
{
    K_CLASS(TCustomSparseArray, TObject)
public:
    ~TCustomSparseArray() override;

    bool Exists(qint64 key) const override;
    bool Remove(qint64 key) override;
    // Raises EKernel when missing; unlinks the node, then releases the value.
    void DeleteItem(qint64 key) override;
    // Empties the tree, then releases every value.
    void Clear() override;
    TInt64DynArray Keys() const override;
    int Count() const override;

protected:
    TCustomSparseArray();

    // Frees what a slot holds: the kinds that keep their own copy of a value
    // or own their objects override it, and call Clear in their destructor.
    virtual void ReleaseSlot(void *slot);
    bool FindSlot(qint64 key, void *&slot) const { return m_tree.Find(key, slot); }
    // Releases the slot the key had, unless it is the very slot being put.
    void PutSlot(qint64 key, void *slot);
    [[noreturn]] void RaiseMissing(qint64 key) const;

    template <class V>
    void PutValue(qint64 key, const V &value)
    {
        using S = KernelDetail::TSlot<V>;
        void *slot = nullptr;
        if constexpr (S::InPlace) {
            if (FindSlot(key, slot)) {
                S::Set(slot, value);
                return;
            }
        }
        slot = S::New(value);
        try {
            PutSlot(key, slot);
        } catch (...) {
            S::Free(slot);
            throw;
        }
    }

    template <class V>
    bool TryGetValue(qint64 key, V &value) const
    {
        void *slot = nullptr;
        if (!FindSlot(key, slot)) {
            value = V();
            return false;
        }
        value = KernelDetail::TSlot<V>::Get(slot);
        return true;
    }

    template <class V>
    V GetValue(qint64 key) const
    {
        void *slot = nullptr;
        if (!FindSlot(key, slot))
            RaiseMissing(key);
        return KernelDetail::TSlot<V>::Get(slot);
    }

private:
    TBinaryIntTree m_tree;
};

// Object references, not owned; nil is a value like any other.
class TObjectSparseArray : public TCustomSparseArray, public virtual IObjectSparseArray
{
    K_CLASS(TObjectSparseArray, TCustomSparseArray)
public:
    TObjectSparseArray();

    TObject *GetItem(qint64 key) override;
    virtual void PutItem(qint64 key, TObject *value);
    virtual void CopyItemFrom(const TObjectSparseArray &source, qint64 key);

    bool TryGet(qint64 key, TObject *&value) const override;
    TObject *GetDef(qint64 key, TObject *def) const override;
    void Put(qint64 key, TObject *value) override { PutItem(key, value); }
    IObjectSparseArrayPtr Clone() const override;

protected:
    // A new, empty array of the same class, for Clone.
    virtual std::shared_ptr<TObjectSparseArray> NewEmpty() const;
};

// Object references the array holds a reference to, released by ReleaseItem.
class TReferencedItemSparseArray : public TObjectSparseArray
{
    K_CLASS(TReferencedItemSparseArray, TObjectSparseArray)
public:
    virtual void ReleaseItem(TObject *value) = 0;

protected:
    TReferencedItemSparseArray();
    void ReleaseSlot(void *slot) override;
};

// Owns its objects: a removed or replaced object is freed. Cloning would
// share the objects between two owners, so Clone raises EKernel.
class TObjectOwnerSparseArray : public TReferencedItemSparseArray
{
    K_CLASS(TObjectOwnerSparseArray, TReferencedItemSparseArray)
public:
    TObjectOwnerSparseArray();
    ~TObjectOwnerSparseArray() override;

    void ReleaseItem(TObject *value) override;
    IObjectSparseArrayPtr Clone() const override;
};

// An owning array that creates the object of a missing key on first read.
class TSelfFilledObjectSparseArray : public TObjectOwnerSparseArray
{
    K_CLASS(TSelfFilledObjectSparseArray, TObjectOwnerSparseArray)
public:
    explicit TSelfFilledObjectSparseArray(IObjectSparseArrayFillerPtr filler);

    TObject *GetItem(qint64 key) override;

private:
    IObjectSparseArrayFillerPtr m_filler;
};

// Texts, each kept as the array's own copy.
class TStringSparseArray : public TCustomSparseArray, public virtual IStringSparseArray
{
    K_CLASS(TStringSparseArray, TCustomSparseArray)
public:
    TStringSparseArray();
    ~TStringSparseArray() override;

    QString GetString(qint64 key) override;
    virtual void PutItem(qint64 key, const QString &value);
    virtual void CopyItemFrom(const TStringSparseArray &source, qint64 key);

    bool TryGetString(qint64 key, QString &value) const override;
    QString GetDef(qint64 key, const QString &def) const override;
    void Put(qint64 key, const QString &value) override { PutItem(key, value); }
    IStringSparseArrayPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
    virtual std::shared_ptr<TStringSparseArray> NewEmpty() const;
};

// A text array that fetches the text of a missing key on first read.
class TSelfFilledStringSparseArray : public TStringSparseArray
{
    K_CLASS(TSelfFilledStringSparseArray, TStringSparseArray)
public:
    explicit TSelfFilledStringSparseArray(IStringSparseArrayFillerPtr filler);

    QString GetString(qint64 key) override;

protected:
    std::shared_ptr<TStringSparseArray> NewEmpty() const override;

private:
    IStringSparseArrayFillerPtr m_filler;
};

// Doubles, each in memory of its own.
class TFloatSparseArray : public TCustomSparseArray, public virtual IFloatSparseArray
{
    K_CLASS(TFloatSparseArray, TCustomSparseArray)
public:
    TFloatSparseArray();
    ~TFloatSparseArray() override;

    double GetFloat(qint64 key) override;
    virtual void PutItem(qint64 key, double value);
    virtual void CopyItemFrom(const TFloatSparseArray &source, qint64 key);

    bool TryGetFloat(qint64 key, double &value) const override;
    double GetDef(qint64 key, double def) const override;
    void Put(qint64 key, double value) override { PutItem(key, value); }
    IFloatSparseArrayPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
};

// Integers, kept in the value slot itself.
class TIntegerSparseArray : public TCustomSparseArray, public virtual IIntegerSparseArray
{
    K_CLASS(TIntegerSparseArray, TCustomSparseArray)
public:
    TIntegerSparseArray();

    qint32 GetInteger(qint64 key) override;
    virtual void PutItem(qint64 key, qint32 value);
    virtual void CopyItemFrom(const TIntegerSparseArray &source, qint64 key);

    bool TryGetInteger(qint64 key, qint32 &value) const override;
    qint32 GetDef(qint64 key, qint32 def) const override;
    void Put(qint64 key, qint32 value) override { PutItem(key, value); }
    IIntegerSparseArrayPtr Clone() const override;
};

// Interface references; the array holds one reference to each.
class TInterfaceSparseArray : public TCustomSparseArray, public virtual IInterfaceSparseArray
{
    K_CLASS(TInterfaceSparseArray, TCustomSparseArray)
public:
    TInterfaceSparseArray();
    ~TInterfaceSparseArray() override;

    IInterfacePtr GetInterface(qint64 key) override;
    virtual void PutItem(qint64 key, const IInterfacePtr &value);
    virtual void CopyItemFrom(const TInterfaceSparseArray &source, qint64 key);

    bool TryGetInterface(qint64 key, IInterfacePtr &value) const override;
    IInterfacePtr GetDef(qint64 key, const IInterfacePtr &def) const override;
    void Put(qint64 key, const IInterfacePtr &value) override { PutItem(key, value); }
    IInterfaceSparseArrayPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
};

// A set of ids: the ids as keys with nil values.
IObjectSparseArrayPtr CreateIdSet(const TInt64DynArray &ids);
