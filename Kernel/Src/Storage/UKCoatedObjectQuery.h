#pragma once
// Queries over the items of a coated collection, so that lists, lookups and
// reports read a collection the way they read the database.

#include "UKCoatedObject.h"
#include "UKStorageUtil.h"

// One column per value attribute of a coated class, in attribute order.
class TCoatedObjectMetaData : public TBasicMetaData
{
public:
    explicit TCoatedObjectMetaData(const TCoatedClass *coatedClass);
};

class TCoatedCollectionQuery : public TBasicQuery
{
public:
    // The collection is not owned; it must outlive the query.
    TCoatedCollectionQuery(TCoatedCollection *collection, bool backwards = false);
    ~TCoatedCollectionQuery() override;

    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }

protected:
    bool DoNext() override;
    void DoExecute() override;
    TCoatedCollection *Collection() const { return m_collection; }

private:
    TCoatedCollection *m_collection;
    bool m_backwards;
    int m_position = -1;
    IMetaDataPtr m_metaData;
};

// A query over a stored collection: executing it reloads the collection first.
class TStoredCollectionQuery : public TCoatedCollectionQuery
{
public:
    // The collection must be a stored collection.
    explicit TStoredCollectionQuery(TCoatedCollection *collection, bool backwards = false);

protected:
    void DoExecute() override;
};
