#pragma once
// Maps: reference-counted containers keyed by text, on an AVL tree, in the
// same value kinds as the sparse arrays, built from the same templates. A key
// mode fixed at creation says how keys are kept and looked up: 0 as given,
// 1 upper-cased in ASCII only, 2 upper-cased by the full Unicode rules
// (Cyrillic included).

#include "UKBinaryTree.h"
#include "UKSparseArray.h"

// A read of a key the map does not hold.
class EMap : public Exception
{
public:
    explicit EMap(const QString &key);
    QString Key;
};

class IMap : public KernelDetail::IKeyedContainer<const QString &, TStringDynArray>
{
};
using IMapPtr = std::shared_ptr<IMap>;

namespace KernelDetail {

// The text key kind: keys pass through the key mode before they are kept or
// looked up.
struct TMapKeys
{
    using Key = QString;
    using KeyArg = const QString &;
    using Tree = TBinaryTree;
    using Interface = IMap;
    using Error = EMap;

    struct Form
    {
        int KeyMode = 0;
        QString operator()(const QString &key) const;
        template <class C, class... A>
        std::shared_ptr<C> Make(A &&...args) const
        {
            return std::make_shared<C>(std::forward<A>(args)..., KeyMode);
        }
    };

    static QString MissingText(const QString &key);
};

extern template class TKeyedContainer<TMapKeys>;

} // namespace KernelDetail

// Reads raise EMap with the caller's key when it is missing; TryGet answers false and nil.
class IObjectMap : public KernelDetail::IObjectAccess<const QString &, IObjectMap, IMap>
{
};
using IObjectMapPtr = std::shared_ptr<IObjectMap>;

class IStringMap : public KernelDetail::IStringAccess<const QString &, IStringMap, IMap>
{
};
using IStringMapPtr = std::shared_ptr<IStringMap>;

class IFloatMap : public KernelDetail::IFloatAccess<const QString &, IFloatMap, IMap>
{
};
using IFloatMapPtr = std::shared_ptr<IFloatMap>;

class IIntegerMap : public KernelDetail::IIntegerAccess<const QString &, IIntegerMap, IMap>
{
};
using IIntegerMapPtr = std::shared_ptr<IIntegerMap>;

class IInterfaceMap : public KernelDetail::IInterfaceAccess<const QString &, IInterfaceMap, IMap>
{
};
using IInterfaceMapPtr = std::shared_ptr<IInterfaceMap>;

// Creates the object of a key met for the first time; the map owns it.
// It receives the key as the caller gave it.
class IObjectMapFiller : public virtual IInterface
{
public:
    virtual TObject *CreateObject(const QString &key) = 0;
};
using IObjectMapFillerPtr = std::shared_ptr<IObjectMapFiller>;

// Gives the interface of a key met for the first time.
class IInterfaceMapFiller : public virtual IInterface
{
public:
    virtual IInterfacePtr CreateInterface(const QString &key) = 0;
};
using IInterfaceMapFillerPtr = std::shared_ptr<IInterfaceMapFiller>;

// The tree of value slots, the key mode and what does not depend on the value kind.
// Every map class takes its key mode (default 0) as the last constructor argument.
class TCustomMap : public KernelDetail::TKeyedContainer<KernelDetail::TMapKeys>
{
    K_CLASS(TCustomMap, TObject)
public:
    int KeyMode() const { return KeyForm().KeyMode; }
    // The key as the map keeps it.
    QString TransformKey(const QString &key) const { return StoredKey(key); }

protected:
    explicit TCustomMap(int keyMode = 0)
        : TKeyedContainer(KernelDetail::TMapKeys::Form{keyMode})
    {
    }
};

// Object references, not owned; nil is a value like any other.
class TObjectMap : public KernelDetail::TTypedContainer<TCustomMap, IObjectMap, TObjectMap>
{
    K_CLASS(TObjectMap, TCustomMap)
public:
    using TTypedContainer::TTypedContainer;
};

// Object references the map holds a reference to, released by ReleaseItem.
class TReferencedItemMap : public KernelDetail::TReferencedItems<TObjectMap>
{
    K_CLASS(TReferencedItemMap, TObjectMap)
protected:
    explicit TReferencedItemMap(int keyMode)
        : TReferencedItems(keyMode)
    {
    }
};

// Owns its objects: a removed or replaced object is freed; Clone raises EKernel.
class TObjectOwnerMap : public KernelDetail::TOwnedObjects<TReferencedItemMap>
{
    K_CLASS(TObjectOwnerMap, TReferencedItemMap)
public:
    explicit TObjectOwnerMap(int keyMode = 0)
        : TOwnedObjects(keyMode)
    {
    }
};

// An owning map that creates the object of a missing key on first read.
class TSelfFilledObjectMap
    : public KernelDetail::TSelfFilled<TObjectOwnerMap, IObjectMapFiller, TSelfFilledObjectMap>
{
    K_CLASS(TSelfFilledObjectMap, TObjectOwnerMap)
public:
    explicit TSelfFilledObjectMap(IObjectMapFillerPtr filler, int keyMode = 0)
        : TSelfFilled(std::move(filler), keyMode)
    {
    }

    TObject *GetItem(const QString &key) override { return Fill(key, &IObjectMapFiller::CreateObject); }
};

// Texts, each kept as the map's own copy.
class TStringMap : public KernelDetail::TTypedContainer<TCustomMap, IStringMap, TStringMap>
{
    K_CLASS(TStringMap, TCustomMap)
public:
    using TTypedContainer::TTypedContainer;
};

// A text map whose typed getter answers a default text for a missing key.
class TDefValueStringMap : public TStringMap
{
    K_CLASS(TDefValueStringMap, TStringMap)
public:
    explicit TDefValueStringMap(const QString &defValue, int keyMode = 0)
        : TStringMap(keyMode)
        , m_defValue(defValue)
    {
    }

    const QString &DefValue() const { return m_defValue; }
    QString GetString(const QString &key) override { return GetDef(key, m_defValue); }

protected:
    std::shared_ptr<TStringMap> NewEmpty() const override { return MakeEmpty<TDefValueStringMap>(m_defValue); }

private:
    QString m_defValue;
};

// Doubles, each in memory of its own.
class TFloatMap : public KernelDetail::TTypedContainer<TCustomMap, IFloatMap, TFloatMap>
{
    K_CLASS(TFloatMap, TCustomMap)
public:
    using TTypedContainer::TTypedContainer;
};

// Integers, kept in the value slot itself.
class TIntegerMap : public KernelDetail::TTypedContainer<TCustomMap, IIntegerMap, TIntegerMap>
{
    K_CLASS(TIntegerMap, TCustomMap)
public:
    using TTypedContainer::TTypedContainer;
};

// Interface references; the map holds one reference to each.
class TInterfaceMap : public KernelDetail::TTypedContainer<TCustomMap, IInterfaceMap, TInterfaceMap>
{
    K_CLASS(TInterfaceMap, TCustomMap)
public:
    using TTypedContainer::TTypedContainer;
};

// An interface map that creates the interface of a missing key on first read.
class TSelfFilledInterfaceMap
    : public KernelDetail::TSelfFilled<TInterfaceMap, IInterfaceMapFiller, TSelfFilledInterfaceMap>
{
    K_CLASS(TSelfFilledInterfaceMap, TInterfaceMap)
public:
    explicit TSelfFilledInterfaceMap(IInterfaceMapFillerPtr filler, int keyMode = 0)
        : TSelfFilled(std::move(filler), keyMode)
    {
    }

    IInterfacePtr GetInterface(const QString &key) override { return Fill(key, &IInterfaceMapFiller::CreateInterface); }
};

// A set of texts: the keys with nil values.
IObjectMapPtr CreateKeySet(const TStringDynArray &keys, int keyMode);
// True when each map holds every key of the other; a missing map counts as empty.
bool SameKeySets(const IMapPtr &a, const IMapPtr &b);
