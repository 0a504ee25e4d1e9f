#pragma once
// Deletions of rows removed from stored collections, queued until the
// collection is saved: the collection's own rows on top, the rows of their
// children one level deeper per generation, so that the deepest rows go
// first; one DELETE per class and batch of keys.

#include "UKStoredRecordStateList.h"
#include "UKStorage.h"

#include <array>
#include <memory>
#include <vector>

class TStoredRecord;
class TStoredRecordClass;
class TStoredRecordCollection;

class TStoredRecordDeleteChainItem : public TObject
{
    K_CLASS(TStoredRecordDeleteChainItem, TObject)
};

// The key values and the state list of up to 8 rows.
class TStoredRecordDeleteBucket : public TStoredRecordDeleteChainItem
{
    K_CLASS(TStoredRecordDeleteBucket, TStoredRecordDeleteChainItem)
public:
    static constexpr int Capacity = 8;
    struct TEntry
    {
        TVariantDynArray KeyValues;
        IStoredRecordStateListPtr States;
    };
    std::array<TEntry, Capacity> Entries;
    int Count = 0;
    bool IsFull() const { return Count == Capacity; }
};

// The queued deletions of one stored class; buckets kept from the oldest to
// the newest, only the newest one partly filled.
class TStoredRecordClassDelete : public TStoredRecordDeleteChainItem
{
    K_CLASS(TStoredRecordClassDelete, TStoredRecordDeleteChainItem)
public:
    explicit TStoredRecordClassDelete(const TStoredRecordClass *cls)
        : Class(cls)
    {
    }
    void Add(const TVariantDynArray &keyValues, const IStoredRecordStateListPtr &states);
    // Moves Other's entries in; Other must be of the same class and is left empty.
    void TakeEntries(TStoredRecordClassDelete &other);
    int EntryCount() const;

    const TStoredRecordClass *Class;
    std::vector<std::unique_ptr<TStoredRecordDeleteBucket>> Buckets;
};

// Class nodes in the fixed order of classes, each class once.
class TStoredRecordDeleteChain
{
public:
    bool IsEmpty() const { return m_nodes.empty(); }
    const std::vector<std::unique_ptr<TStoredRecordClassDelete>> &Nodes() const { return m_nodes; }
    TStoredRecordClassDelete &NodeFor(const TStoredRecordClass *cls);
    // Takes Other's nodes, merging those of a class this chain holds already.
    void Merge(TStoredRecordDeleteChain &other);
    void Clear() { m_nodes.clear(); }

private:
    std::vector<std::unique_ptr<TStoredRecordClassDelete>> m_nodes;
};

// The fixed total order of classes within one level.
bool StoredClassBefore(const TStoredRecordClass *a, const TStoredRecordClass *b);

class TStoredRecordDeleteManager : public TObject
{
    K_CLASS(TStoredRecordDeleteManager, TObject)
public:
    struct TLevel
    {
        TStoredRecordDeleteChain Existed;  // rows that existed before the transaction
        TStoredRecordDeleteChain Inserted; // rows inserted in the current transaction
    };

    // Queues the row of a removed record (nothing for a new one).
    static void Queue(TStoredRecordCollection &collection, TStoredRecord &record);

    bool IsEmpty() const;
    void ExecuteDeletes(const IStoragePtr &storage) const;
    // Other's top chains go to this level 0, Other's level i to this level i + 1.
    void MergeDeeper(TStoredRecordDeleteManager &other);
    void MergeSameLevel(TStoredRecordDeleteManager &other);
    // Every level one deeper, the top chains becoming level 0.
    void PushDown();
    void DropInserted();

    TLevel Top;
    std::vector<TLevel> Levels; // 0: children of removed items, 1: grandchildren ...

private:
    void Add(bool existed, const TStoredRecordClass *cls, const TVariantDynArray &keyValues,
             const IStoredRecordStateListPtr &states);
};

// Deletes rows of one class at a time in batches.
class TStoredRecordPurger : public TObject
{
    K_CLASS(TStoredRecordPurger, TObject)
public:
    TStoredRecordPurger(const IStoragePtr &storage, int batchSize);
    void SetClass(const TStoredRecordClass *cls);
    void Add(const TVariantDynArray &keyValues, const IStoredRecordStateListPtr &states);
    void Flush();

private:
    IStoragePtr m_storage;
    const TStoredRecordClass *m_class = nullptr;
    int m_batchSize;
    std::vector<TStoredRecordDeleteBucket::TEntry> m_batch;
    QString m_lastSQL;
    IQueryPtr m_lastQuery;
};
