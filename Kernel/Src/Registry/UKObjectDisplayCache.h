#pragma once
// Display texts of stored objects by id, one cache per stored class, filled
// on first request from the class's lookup collection when it has one, else
// from its table; a class without registry item shows "#" and the id.

#include "UKObjectDisplayStr.h"
#include "UKSparseArray.h"

#include <QHash>

class TObjectDisplayCache;

class IObjectDisplayById : public IInterface
{
public:
    virtual QString GetText(qint64 id) = 0;
};
using IObjectDisplayByIdPtr = std::shared_ptr<IObjectDisplayById>;

class TObjectDisplayById : public IObjectDisplayById
{
public:
    TObjectDisplayById(TObjectDisplayCache *cache, IStringSparseArrayFillerPtr filler, const QString &repositoryName);
    ~TObjectDisplayById() override; // leaves the cache's map

    QString GetText(qint64 id) override { return m_texts->GetString(id); }
    const QString &RepositoryName() const { return m_repositoryName; }

private:
    friend class TObjectDisplayCache;
    QString m_repositoryName;
    TObjectDisplayCache *m_cache; // cleared when the cache goes
    std::shared_ptr<TSelfFilledStringSparseArray> m_texts;
};

class TObjectDisplayCache : public TObject
{
    K_CLASS(TObjectDisplayCache, TObject)
public:
    TObjectDisplayCache() = default;
    ~TObjectDisplayCache() override;
    TObjectDisplayCache(const TObjectDisplayCache &) = delete;
    TObjectDisplayCache &operator=(const TObjectDisplayCache &) = delete;

    // The live cache of the class, or a new one; the map holds no reference.
    IObjectDisplayByIdPtr GetDisplayById(const QString &repositoryName);

private:
    friend class TObjectDisplayById;
    QHash<QString, std::weak_ptr<TObjectDisplayById>> m_live; // keys upper-cased
};

TObjectDisplayCache &GetObjectDisplayCache();

// "#" and the id.
class TDirectDisplayFiller : public IStringSparseArrayFiller
{
public:
    QString GetString(qint64 id) override;
};

// The object of the item's lookup collection with that "Id", by the item's template.
class TLookupDisplayFiller : public IStringSparseArrayFiller
{
public:
    explicit TLookupDisplayFiller(const TRegistryItem *item);
    QString GetString(qint64 id) override;

private:
    const TRegistryItem *m_item;
    TObjectDisplayStr m_display;
};

// The row of the item's table with that "Id", by the item's template; one
// query prepared once on the process-wide storage.
class TQueryDisplayFiller : public IStringSparseArrayFiller
{
public:
    explicit TQueryDisplayFiller(const TRegistryItem *item);
    QString GetString(qint64 id) override;

private:
    const TRegistryItem *m_item;
    TObjectDisplayStr m_display;
    IQueryPtr m_query; // nil when the template has no field
    IStringMapPtr m_columns; // field path -> the column that brings it
};

// "<object name> #<id>", the text of an object that cannot be found.
QString MissingObjectText(const TRegistryItem &item, qint64 id);
