#pragma once
// The repository registry: how every stored class is shown. An item per
// stored class (its table, captions, icons, display template, lookup source)
// with its attributes (caption, column, type, alignment, flags), found by
// table name without regard to case. Nothing here reads the database.

#include "UKIndexedCollection.h"
#include "UKObject.h"
#include "UKVariant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TRegistry;
class TRegistryItem;
class TRegistryAttr;
class TCoatedCollection;
using TRegistryItemPtr = std::shared_ptr<TRegistryItem>;

// Told of every item that binds into or leaves a registry.
class IRegistryListener : public IInterface
{
public:
    virtual void ItemRegistered(TRegistryItem *item) = 0;
    virtual void ItemUnregistered(TRegistryItem *item) = 0;
};
using IRegistryListenerPtr = std::shared_ptr<IRegistryListener>;

// All objects of a class for lookups, kept apart from any window: the
// window layer's collection datasets serve it, and so may plain collections.
class IRepositoryLookup : public IInterface
{
public:
    // The field of the row whose "Id" equals the id; false when there is no
    // such row or field.
    virtual bool LookupValue(const TVariant &id, const QString &fieldName, TVariant &value) = 0;
    // The objects in memory behind the rows; nil when the rows come from elsewhere.
    virtual TCoatedCollection *LookupCollection() = 0;
};
using IRepositoryLookupPtr = std::shared_ptr<IRepositoryLookup>;

// A lookup over a collection of coated objects (not owned), rows matched
// on their "Id" attribute as text.
class TCoatedCollectionLookup : public IRepositoryLookup
{
public:
    explicit TCoatedCollectionLookup(TCoatedCollection *collection)
        : m_collection(collection)
    {
    }
    bool LookupValue(const TVariant &id, const QString &fieldName, TVariant &value) override;
    TCoatedCollection *LookupCollection() override { return m_collection; }

private:
    TCoatedCollection *m_collection;
};

enum TRegistryDataAlignment { rdaDefault, rdaLeft, rdaRight, rdaCenter };
// rdaDefault and rdaLeft: left; callers apply it only for other values than rdaDefault.
Qt::Alignment RegistryAlignmentToAlignment(TRegistryDataAlignment alignment);

// ---- Attribute types: stored values to shown values and texts, and their order ----

class TRegistryAttrType : public TObject
{
    K_CLASS(TRegistryAttrType, TObject)
public:
    virtual QString DisplayText(const TVariant &value) const;
    virtual TVariant DisplayValue(const TVariant &value) const;
    virtual int Compare(const TVariant &a, const TVariant &b) const;
    // Default when the value as text is empty and Default is not.
    QString DisplayTextOrDefault(const TVariant &value, const QString &def) const;
};
using TRegistryAttrTypePtr = std::shared_ptr<TRegistryAttrType>;

// Shows the referenced object's LookupDisplay attribute, found through the
// lookup source of the LookupRepository item.
class TRegistryReferenceType : public TRegistryAttrType
{
    K_CLASS(TRegistryReferenceType, TRegistryAttrType)
public:
    int DropDownMinWidth = 0;
    QString LookupDisplay;

    TRegistryItem *LookupRepository() const { return m_lookupRepository.lock().get(); }
    void SetLookupRepository(const TRegistryItemPtr &item) { m_lookupRepository = item; }

    QString DisplayText(const TVariant &value) const override;
    TVariant DisplayValue(const TVariant &value) const override;

private:
    // The display attribute and its field value; false when something is missing.
    bool LookupDisplayValue(const TVariant &value, TRegistryAttr *&attr, TVariant &fieldValue) const;

    std::weak_ptr<TRegistryItem> m_lookupRepository; // cleared when the item goes
};

// Ids joined by ValueSeparator, each shown as a reference.
class TRegistryMultiReferenceType : public TRegistryReferenceType
{
    K_CLASS(TRegistryMultiReferenceType, TRegistryReferenceType)
public:
    QString NullText;
    QString TextSeparator = QStringLiteral(", ");
    QChar ValueSeparator = QLatin1Char(';');

    QString DisplayText(const TVariant &value) const override;
    TVariant DisplayValue(const TVariant &value) const override;

private:
    QStringList SplitIds(const TVariant &value) const;
};

class TRegistryEnum : public TIndexedItem
{
    K_CLASS(TRegistryEnum, TIndexedItem)
public:
    using TIndexedItem::TIndexedItem;
    QString DisplayText;
    const QString &FieldValue() const { return Key(); }
    void SetFieldValue(const QString &v) { SetKey(v); }
    QString DisplayName() const { return DisplayText; }
    void Assign(const TRegistryEnum &source);
};

// Enum items keyed by their field value, with regard to case.
class TRegistryEnums : public TIndexedCollection
{
    K_CLASS(TRegistryEnums, TIndexedCollection)
public:
    TRegistryEnums()
        : TIndexedCollection(true)
    {
    }
    TRegistryEnum *AddEnum(const QString &fieldValue, const QString &displayText);
    TRegistryEnum *FindEnum(const QString &fieldValue) const;
    QString DisplayTextOf(const QString &fieldValue) const; // empty when none
    TRegistryEnum *GetEnum(int index) const;
};

class TRegistryEnumType : public TRegistryAttrType
{
    K_CLASS(TRegistryEnumType, TRegistryAttrType)
public:
    TRegistryEnums Enums;
    TVariant DisplayValue(const TVariant &value) const override;
};

class TRegistryFloat : public TRegistryAttrType
{
    K_CLASS(TRegistryFloat, TRegistryAttrType)
public:
    explicit TRegistryFloat(int digits = 0)
        : Digits(digits)
    {
    }
    int Digits;
    QString DisplayText(const TVariant &value) const override;
    virtual QString GetDisplayFormat() const;
};

class TRegistryTime : public TRegistryAttrType
{
    K_CLASS(TRegistryTime, TRegistryAttrType)
public:
    explicit TRegistryTime(const QString &timeFormat = QString())
        : TimeFormat(timeFormat)
    {
    }
    QString TimeFormat;
    QString DisplayText(const TVariant &value) const override;
};

class TRegistryString : public TRegistryAttrType
{
    K_CLASS(TRegistryString, TRegistryAttrType)
public:
    explicit TRegistryString(bool caseSensitive = true)
        : CaseSensitive(caseSensitive)
    {
    }
    bool CaseSensitive;
    int Compare(const TVariant &a, const TVariant &b) const override;
};

// ---- Attributes ----

class TRegistryAttr : public TObject
{
    K_CLASS(TRegistryAttr, TObject)
public:
    TRegistryAttr() = default;
    ~TRegistryAttr() override;

    TRegistryItem *Item() const { return m_item; }

    const QString &AttrName() const { return m_attrName; }
    // EKernel when another attribute of the item has the name; DBFieldName
    // follows while it equals the old name.
    void SetAttrName(const QString &name);
    TRegistryAttrType *AttrType() const { return m_attrType.lock().get(); }
    void SetAttrType(const TRegistryAttrTypePtr &type) { m_attrType = type; }

    QString Caption;
    TRegistryDataAlignment DataAlignment = rdaDefault;
    QString DBFieldName;
    TRegistryDataAlignment HeaderAlignment = rdaDefault;
    bool Hidden = false;
    bool SkipOnCopy = false;

    TVariant DisplayValue(const TVariant &value) const;
    QString DisplayTextOrDefault(const TVariant &value, const QString &def) const;
    QStringList DisplayTexts(const TVariantDynArray &values, const QString &def) const;
    virtual int Compare(const TVariant &a, const TVariant &b) const;
    void Assign(const TRegistryAttr &source);

private:
    friend class TRegistryItem;
    friend class TRegistryAttrs;
    TRegistryItem *m_item = nullptr;
    QString m_attrName;
    std::weak_ptr<TRegistryAttrType> m_attrType; // cleared when the type goes
};

// The attributes of an item, in insertion order; the item owns them.
class TRegistryAttrs
{
public:
    explicit TRegistryAttrs(TRegistryItem *item)
        : m_item(item)
    {
    }
    // A new attribute named "Attr" and the first free number.
    TRegistryAttr *AddAttr();
    // A new attribute whose name and column are the given name (EKernel when taken).
    TRegistryAttr *AddAttr(const QString &name, const QString &caption = QString());
    int Count() const { return int(m_list.size()); }
    TRegistryAttr *GetAttr(int index) const;

private:
    friend class TRegistryItem;
    TRegistryItem *m_item;
    std::vector<std::unique_ptr<TRegistryAttr>> m_list;
    QHash<QString, TRegistryAttr *> m_map; // keys upper-cased
};

// ---- Items ----

class TRegistryItem : public TObject
{
    K_CLASS(TRegistryItem, TObject)
public:
    TRegistryItem();
    ~TRegistryItem() override; // leaves its registry first
    TRegistryItem(const TRegistryItem &) = delete;
    TRegistryItem &operator=(const TRegistryItem &) = delete;

    QString ObjectDisplayStr;
    QString ObjectLargeIcon; // icon names; the window layer loads the images
    QString ObjectSmallIcon;
    QString ObjectName;
    QString RepositoryCaption;

    TRegistry *Registry() const { return m_registry; }
    // Binds into the registry (nil: leaves it); EKernel when the registry
    // already has an item of this name, and then nothing changes.
    void SetRegistry(TRegistry *registry);
    const QString &RepositoryName() const { return m_repositoryName; }
    void SetRepositoryName(const QString &name);
    const IRepositoryLookupPtr &RepositoryLookup() const { return m_lookup; }
    void SetRepositoryLookup(const IRepositoryLookupPtr &lookup) { m_lookup = lookup; }

    TRegistryAttrs &Attrs() { return m_attrs; }
    const TRegistryAttrs &Attrs() const { return m_attrs; }
    TRegistryAttr *FindAttr(const QString &attrName) const;
    // The attribute whose upper-case mirror column the name is, or nil.
    TRegistryAttr *FindAttrByMirrorName(const QString &columnName) const;
    // AttrName "_mir", numbered from 1 while the name is taken by an attribute.
    QString MakeMirrorName(const QString &attrName) const;

private:
    friend class TRegistryAttr;
    friend class TRegistryAttrs;
    friend class TRegistry;
    void AttachAttr(std::unique_ptr<TRegistryAttr> attr);
    void CheckAttrNameFree(const QString &name) const;
    void RenameAttr(TRegistryAttr *attr, const QString &name);

    TRegistry *m_registry = nullptr;
    QString m_repositoryName;
    IRepositoryLookupPtr m_lookup;
    TRegistryAttrs m_attrs;
};

// ---- The registry ----

class TRegistry : public TObject
{
    K_CLASS(TRegistry, TObject)
public:
    TRegistry() = default;
    ~TRegistry() override; // the items left bound lose their registry
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    TRegistryItem *FindItem(const QString &repositoryName) const;
    TRegistryAttr *FindAttr(const QString &repositoryName, const QString &attrName) const;
    // Registered items in registration order.
    const QList<TRegistryItem *> &Items() const { return m_list; }
    void AddListener(const IRegistryListenerPtr &listener);

    // Called by the items themselves.
    void RegisterItem(TRegistryItem *item);
    void UnregisterItem(TRegistryItem *item);

private:
    friend class TRegistryItem;
    void CheckNotRegistered(const QString &repositoryName) const;
    void TellListeners(TRegistryItem *item, bool registered);

    QHash<QString, TRegistryItem *> m_items; // keys upper-cased
    QList<TRegistryItem *> m_list;
    QList<IRegistryListenerPtr> m_listeners;
};

// The process-wide repository registry.
TRegistry &GetRegistry();
