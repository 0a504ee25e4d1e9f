#pragma once
// Maps: reference-counted containers keyed by text, on an AVL tree, in the
// same value kinds as the sparse arrays. A key mode fixed at creation says
// how keys are kept and looked up: 0 as given, 1 upper-cased in ASCII only,
// 2 upper-cased by the full Unicode rules (Cyrillic included).

#include "UKBinaryTree.h"
#include "UKException.h"

#include <memory>

// A read of a key the map does not hold.
class EMap : public Exception
{
public:
    explicit EMap(const QString &key);
    QString Key;
};

class IMap;
class IObjectMap;
class IStringMap;
class IFloatMap;
class IIntegerMap;
class IInterfaceMap;
class IObjectMapFiller;
class IInterfaceMapFiller;
using IMapPtr = std::shared_ptr<IMap>;
using IObjectMapPtr = std::shared_ptr<IObjectMap>;
using IStringMapPtr = std::shared_ptr<IStringMap>;
using IFloatMapPtr = std::shared_ptr<IFloatMap>;
using IIntegerMapPtr = std::shared_ptr<IIntegerMap>;
using IInterfaceMapPtr = std::shared_ptr<IInterfaceMap>;
using IObjectMapFillerPtr = std::shared_ptr<IObjectMapFiller>;
using IInterfaceMapFillerPtr = std::shared_ptr<IInterfaceMapFiller>;

// What every map answers whatever its value kind.
class IMap : public virtual IInterface
{
public:
    virtual bool Exists(const QString &key) const = 0;
    // Deletes the key when present and answers whether it was.
    virtual bool Remove(const QString &key) = 0;
    // Raises EKernel when the key is missing.
    virtual void DeleteItem(const QString &key) = 0;
    virtual void Clear() = 0;
    // The keys as kept (after the key mode), in ascending order.
    virtual TStringDynArray Keys() const = 0;
    virtual int Count() const = 0;
};

class IObjectMap : public virtual IMap
{
public:
    // Raises EMap when the key is missing.
    virtual TObject *GetItem(const QString &key) = 0;
    // False and nil when the key is missing.
    virtual bool TryGet(const QString &key, TObject *&value) const = 0;
    virtual TObject *GetDef(const QString &key, TObject *def) const = 0;
    virtual void Put(const QString &key, TObject *value) = 0;
    virtual IObjectMapPtr Clone() const = 0;
};

class IStringMap : public virtual IMap
{
public:
    virtual QString GetString(const QString &key) = 0;
    virtual bool TryGetString(const QString &key, QString &value) const = 0;
    virtual QString GetDef(const QString &key, const QString &def) const = 0;
    virtual void Put(const QString &key, const QString &value) = 0;
    virtual IStringMapPtr Clone() const = 0;
};

class IFloatMap : public virtual IMap
{
public:
    virtual double GetFloat(const QString &key) = 0;
    virtual bool TryGetFloat(const QString &key, double &value) const = 0;
    virtual double GetDef(const QString &key, double def) const = 0;
    virtual void Put(const QString &key, double value) = 0;
    virtual IFloatMapPtr Clone() const = 0;
};

class IIntegerMap : public virtual IMap
{
public:
    virtual qint32 GetInteger(const QString &key) = 0;
    virtual bool TryGetInteger(const QString &key, qint32 &value) const = 0;
    virtual qint32 GetDef(const QString &key, qint32 def) const = 0;
    virtual void Put(const QString &key, qint32 value) = 0;
    virtual IIntegerMapPtr Clone() const = 0;
};

class IInterfaceMap : public virtual IMap
{
public:
    virtual IInterfacePtr GetInterface(const QString &key) = 0;
    virtual bool TryGetInterface(const QString &key, IInterfacePtr &value) const = 0;
    virtual IInterfacePtr GetDef(const QString &key, const IInterfacePtr &def) const = 0;
    virtual void Put(const QString &key, const IInterfacePtr &value) = 0;
    virtual IInterfaceMapPtr Clone() const = 0;
};

// Creates the object of a key met for the first time; the map owns it.
// It receives the key as the caller gave it.
class IObjectMapFiller : public virtual IInterface
{
public:
    virtual TObject *CreateObject(const QString &key) = 0;
};

// Gives the interface of a key met for the first time.
class IInterfaceMapFiller : public virtual IInterface
{
public:
    virtual IInterfacePtr CreateInterface(const QString &key) = 0;
};

// The tree of value slots, the key mode and what does not depend on the value kind.
class TCustomMap : public TObject, public virtual IMap
{
    K_CLASS(TCustomMap, TObject)
public:
    ~TCustomMap() override;

    int KeyMode() const { return m_keyMode; }
    // The key as the map keeps it.
    QString TransformKey(const QString &key) const;

    bool Exists(const QString &key) const override;
    bool Remove(const QString &key) override;
    // Raises EKernel when missing; unlinks the node, then releases the value.
    void DeleteItem(const QString &key) override;
    // Empties the tree, then releases every value.
    void Clear() override;
    TStringDynArray Keys() const override;
    int Count() const override;

protected:
    explicit TCustomMap(int keyMode);

    // Frees what a slot holds: the kinds that keep their own copy of a value
    // or own their objects override it, and call Clear in their destructor.
    virtual void ReleaseSlot(void *slot);
    // The Find/Put helpers take keys already transformed.
    bool FindSlot(const QString &storedKey, void *&slot) const { return m_tree.Find(storedKey, slot); }
    // Releases the slot the key had, unless it is the very slot being put.
    void PutSlot(const QString &storedKey, void *slot);
    [[noreturn]] void RaiseMissing(const QString &key) const;

    template <class V>
    void PutValue(const QString &key, const V &value)
    {
        using S = KernelDetail::TSlot<V>;
        const QString storedKey = TransformKey(key);
        void *slot = nullptr;
        if constexpr (S::InPlace) {
            if (FindSlot(storedKey, slot)) {
                S::Set(slot, value);
                return;
            }
        }
        slot = S::New(value);
        try {
            PutSlot(storedKey, slot);
        } catch (...) {
            S::Free(slot);
            throw;
        }
    }

    template <class V>
    bool TryGetValue(const QString &key, V &value) const
    {
        void *slot = nullptr;
        if (!FindSlot(TransformKey(key), slot)) {
            value = V();
            return false;
        }
        value = KernelDetail::TSlot<V>::Get(slot);
        return true;
    }

    template <class V>
    V GetValue(const QString &key) const
    {
        void *slot = nullptr;
        if (!FindSlot(TransformKey(key), slot))
            RaiseMissing(key);
        return KernelDetail::TSlot<V>::Get(slot);
    }

private:
    int m_keyMode;
    TBinaryTree m_tree;
};

// Object references, not owned; nil is a value like any other.
class TObjectMap : public TCustomMap, public virtual IObjectMap
{
    K_CLASS(TObjectMap, TCustomMap)
public:
    explicit TObjectMap(int keyMode = 0);

    TObject *GetItem(const QString &key) override;
    virtual void PutItem(const QString &key, TObject *value);
    virtual void CopyItemFrom(const TObjectMap &source, const QString &key);

    bool TryGet(const QString &key, TObject *&value) const override;
    TObject *GetDef(const QString &key, TObject *def) const override;
    void Put(const QString &key, TObject *value) override { PutItem(key, value); }
    IObjectMapPtr Clone() const override;

protected:
    // A new, empty map of the same class and key mode, for Clone.
    virtual std::shared_ptr<TObjectMap> NewEmpty() const;
};

// Object references the map holds a reference to, released by ReleaseItem.
class TReferencedItemMap : public TObjectMap
{
    K_CLASS(TReferencedItemMap, TObjectMap)
public:
    virtual void ReleaseItem(TObject *value) = 0;

protected:
    explicit TReferencedItemMap(int keyMode);
    void ReleaseSlot(void *slot) override;
};

// Owns its objects: a removed or replaced object is freed. Cloning would
// share the objects between two owners, so Clone raises EKernel.
class TObjectOwnerMap : public TReferencedItemMap
{
    K_CLASS(TObjectOwnerMap, TReferencedItemMap)
public:
    explicit TObjectOwnerMap(int keyMode = 0);
    ~TObjectOwnerMap() override;

    void ReleaseItem(TObject *value) override;
    IObjectMapPtr Clone() const override;
};

// An owning map that creates the object of a missing key on first read.
class TSelfFilledObjectMap : public TObjectOwnerMap
{
    K_CLASS(TSelfFilledObjectMap, TObjectOwnerMap)
public:
    explicit TSelfFilledObjectMap(IObjectMapFillerPtr filler, int keyMode = 0);

    TObject *GetItem(const QString &key) override;

private:
    IObjectMapFillerPtr m_filler;
};

// Texts, each kept as the map's own copy.
class TStringMap : public TCustomMap, public virtual IStringMap
{
    K_CLASS(TStringMap, TCustomMap)
public:
    explicit TStringMap(int keyMode = 0);
    ~TStringMap() override;

    QString GetString(const QString &key) override;
    virtual void PutItem(const QString &key, const QString &value);
    virtual void CopyItemFrom(const TStringMap &source, const QString &key);

    bool TryGetString(const QString &key, QString &value) const override;
    QString GetDef(const QString &key, const QString &def) const override;
    void Put(const QString &key, const QString &value) override { PutItem(key, value); }
    IStringMapPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
    virtual std::shared_ptr<TStringMap> NewEmpty() const;
};

// A text map whose typed getter answers a default text for a missing key.
class TDefValueStringMap : public TStringMap
{
    K_CLASS(TDefValueStringMap, TStringMap)
public:
    explicit TDefValueStringMap(const QString &defValue, int keyMode = 0);

    const QString &DefValue() const { return m_defValue; }
    QString GetString(const QString &key) override;

protected:
    std::shared_ptr<TStringMap> NewEmpty() const override;

private:
    QString m_defValue;
};

// Doubles, each in memory of its own.
class TFloatMap : public TCustomMap, public virtual IFloatMap
{
    K_CLASS(TFloatMap, TCustomMap)
public:
    explicit TFloatMap(int keyMode = 0);
    ~TFloatMap() override;

    double GetFloat(const QString &key) override;
    virtual void PutItem(const QString &key, double value);
    virtual void CopyItemFrom(const TFloatMap &source, const QString &key);

    bool TryGetFloat(const QString &key, double &value) const override;
    double GetDef(const QString &key, double def) const override;
    void Put(const QString &key, double value) override { PutItem(key, value); }
    IFloatMapPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
};

// Integers, kept in the value slot itself.
class TIntegerMap : public TCustomMap, public virtual IIntegerMap
{
    K_CLASS(TIntegerMap, TCustomMap)
public:
    explicit TIntegerMap(int keyMode = 0);

    qint32 GetInteger(const QString &key) override;
    virtual void PutItem(const QString &key, qint32 value);
    virtual void CopyItemFrom(const TIntegerMap &source, const QString &key);

    bool TryGetInteger(const QString &key, qint32 &value) const override;
    qint32 GetDef(const QString &key, qint32 def) const override;
    void Put(const QString &key, qint32 value) override { PutItem(key, value); }
    IIntegerMapPtr Clone() const override;
};

// Interface references; the map holds one reference to each.
class TInterfaceMap : public TCustomMap, public virtual IInterfaceMap
{
    K_CLASS(TInterfaceMap, TCustomMap)
public:
    explicit TInterfaceMap(int keyMode = 0);
    ~TInterfaceMap() override;

    IInterfacePtr GetInterface(const QString &key) override;
    virtual void PutItem(const QString &key, const IInterfacePtr &value);
    virtual void CopyItemFrom(const TInterfaceMap &source, const QString &key);

    bool TryGetInterface(const QString &key, IInterfacePtr &value) const override;
    IInterfacePtr GetDef(const QString &key, const IInterfacePtr &def) const override;
    void Put(const QString &key, const IInterfacePtr &value) override { PutItem(key, value); }
    IInterfaceMapPtr Clone() const override;

protected:
    void ReleaseSlot(void *slot) override;
    virtual std::shared_ptr<TInterfaceMap> NewEmpty() const;
};

// An interface map that creates the interface of a missing key on first read.
class TSelfFilledInterfaceMap : public TInterfaceMap
{
    K_CLASS(TSelfFilledInterfaceMap, TInterfaceMap)
public:
    explicit TSelfFilledInterfaceMap(IInterfaceMapFillerPtr filler, int keyMode = 0);

    IInterfacePtr GetInterface(const QString &key) override;

protected:
    std::shared_ptr<TInterfaceMap> NewEmpty() const override;

private:
    IInterfaceMapFillerPtr m_filler;
};

// A set of texts: the keys with nil values.
IObjectMapPtr CreateKeySet(const TStringDynArray &keys, int keyMode);
// True when each map holds every key of the other; a missing map counts as empty.
bool SameKeySets(const IMapPtr &a, const IMapPtr &b);
