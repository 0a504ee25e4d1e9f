/*
 * Collects the keys of stored records to be deleted and later runs them as batched DELETE
 * statements. Queue puts a record into Top of its collection's manager; MergeSameLevel,
 * MergeDeeper and PushDown then combine managers or shift them one level down, and a merge empties
 * the chains it reads from. In each level, entries are split by whether the record existed before,
 * then kept per class in buckets ordered oldest to newest, where just the last may be partly
 * filled. ExecuteDeletes walks from the deepest level up to Top and feeds a purger, which groups
 * consecutive entries of one class and calls the delete hooks around each statement.
 */
#include "UKStoredRecordDeleteManager.h"

#include "UKStoredRecord.h"
#include "UKSysUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Class nodes and chains

void TStoredRecordClassDelete::Add(const TVariantDynArray &keyValues, const IStoredRecordStateListPtr &states)
{
    // Looking at the last bucket alone is enough, because the buckets before it are full.
    if (Buckets.empty() || Buckets.back()->IsFull())
        Buckets.push_back(std::make_unique<TStoredRecordDeleteBucket>());
    TStoredRecordDeleteBucket &b = *Buckets.back();
    b.Entries[size_t(b.Count)] = {keyValues, states};
    ++b.Count;
}

int TStoredRecordClassDelete::EntryCount() const
{
    int n = 0;
    for (const auto &b : Buckets)
        n += b->Count;
    return n;
}

// Moves the entries of the other node here and leaves it without buckets. Whole buckets change
// hands where possible; just the two newest ones have to be combined entry by entry to keep a
// single partly filled bucket at the end.
void TStoredRecordClassDelete::TakeEntries(TStoredRecordClassDelete &other)
{
    KernelAssert(other.Class == Class, QStringLiteral("Merging deletions of different classes"));
    if (other.Buckets.empty())
        return;
    if (Buckets.empty()) {
        Buckets = std::move(other.Buckets);
        other.Buckets.clear();
        return;
    }
    // Taken out first, since it may be partly filled and must not land among the full buckets at
    // the front.
    std::unique_ptr<TStoredRecordDeleteBucket> otherNewest = std::move(other.Buckets.back());
    other.Buckets.pop_back();
    // Other's older, full buckets go behind this node's oldest one.
    Buckets.insert(Buckets.begin(), std::make_move_iterator(other.Buckets.begin()),
                   std::make_move_iterator(other.Buckets.end()));
    other.Buckets.clear();
    TStoredRecordDeleteBucket &newest = *Buckets.back();
    int taken = 0;
    while (!newest.IsFull() && taken < otherNewest->Count)
        newest.Entries[size_t(newest.Count++)] = std::move(otherNewest->Entries[size_t(taken++)]);
    // If buckets held 4, with 3 entries here and 3 in the other, one entry would fill this bucket.
    // The remaining 2 then move to slots 0 and 1, slot 2 is reset, and the count becomes 2.
    if (taken < otherNewest->Count) {
        const int rest = otherNewest->Count - taken;
        for (int i = 0; i < rest; ++i)
            otherNewest->Entries[size_t(i)] = std::move(otherNewest->Entries[size_t(taken + i)]);
        for (int i = rest; i < otherNewest->Count; ++i)
            otherNewest->Entries[size_t(i)] = {};
        otherNewest->Count = rest;
        // Its remaining entries make it the newest, the only partly filled bucket.
        Buckets.push_back(std::move(otherNewest));
    }
}

// Strict order for the sorted chains: by class name, then by address, so that two distinct classes
// with equal names still have a fixed order. std::less is used because a plain < on unrelated
// pointers guarantees no total order.
bool StoredClassBefore(const TStoredRecordClass *a, const TStoredRecordClass *b)
{
    const int c = a->ClassName().compare(b->ClassName());
    if (c != 0)
        return c < 0;
    return std::less<const TStoredRecordClass *>()(a, b);
}

// Finds the node of a class or inserts it at its sorted place. The nodes are held by pointer, so a
// returned reference stays valid when later insertions shift the chain.
TStoredRecordClassDelete &TStoredRecordDeleteChain::NodeFor(const TStoredRecordClass *cls)
{
    auto it = std::lower_bound(m_nodes.begin(), m_nodes.end(), cls,
                               [](const auto &node, const TStoredRecordClass *c) { return StoredClassBefore(node->Class, c); });
    if (it != m_nodes.end() && (*it)->Class == cls)
        return **it;
    it = m_nodes.insert(it, std::make_unique<TStoredRecordClassDelete>(cls));
    return **it;
}

void TStoredRecordDeleteChain::Merge(TStoredRecordDeleteChain &other)
{
    // A class found in both chains has its entries joined; for a class missing here the node
    // itself is moved over. The search is repeated per node because each insertion changes the
    // positions.
    for (auto &node : other.m_nodes) {
        auto it = std::lower_bound(m_nodes.begin(), m_nodes.end(), node->Class, [](const auto &n, const TStoredRecordClass *c) {
            return StoredClassBefore(n->Class, c);
        });
        if (it != m_nodes.end() && (*it)->Class == node->Class)
            (*it)->TakeEntries(*node);
        else
            m_nodes.insert(it, std::move(node));
    }
    other.m_nodes.clear();
}

// ---------------------------------------------------------------------------
// The manager

void TStoredRecordDeleteManager::Queue(TStoredRecordCollection &collection, TStoredRecord &record)
{
    // A record that is still new is not queued.
    if (record.IsNew())
        return;
    const TCommitRecordAction *action = record.CommitAction();
    // A record without a commit action counts as existing before. One whose action says it was new
    // goes to the Inserted chain, which DropInserted can discard separately.
    const bool existed = !action || !action->WasNew();
    collection.EnsureDeleteManager().Add(existed, record.GetStoredClass(), record.GetKeyValues(), record.States());
}

void TStoredRecordDeleteManager::Add(bool existed, const TStoredRecordClass *cls, const TVariantDynArray &keyValues,
                                     const IStoredRecordStateListPtr &states)
{
    TStoredRecordDeleteChain &chain = existed ? Top.Existed : Top.Inserted;
    // A collection's items are of one class.
    KernelAssert(chain.IsEmpty() || chain.Nodes().front()->Class == cls,
                 QStringLiteral("A second class in the deletions of one collection: %1").arg(cls->ClassName()));
    chain.NodeFor(cls).Add(keyValues, states);
}

bool TStoredRecordDeleteManager::IsEmpty() const
{
    if (!Top.Existed.IsEmpty() || !Top.Inserted.IsEmpty())
        return false;
    // Levels can hold entries whose chains are both empty, for example after PushDown with an
    // empty Top, so the size of Levels proves nothing.
    for (const TLevel &l : Levels)
        if (!l.Existed.IsEmpty() || !l.Inserted.IsEmpty())
            return false;
    return true;
}

static void MergeLevel(TStoredRecordDeleteManager::TLevel &into, TStoredRecordDeleteManager::TLevel &from)
{
    into.Existed.Merge(from.Existed);
    into.Inserted.Merge(from.Inserted);
}

// Takes in a manager whose Top belongs one level below this Top: its Top joins Levels[0] and its
// Levels[i] joins Levels[i + 1]. If the other has 2 levels, at least 3 are needed here; with none,
// Levels[0] is still created.
void TStoredRecordDeleteManager::MergeDeeper(TStoredRecordDeleteManager &other)
{
    if (Levels.size() < other.Levels.size() + 1)
        Levels.resize(other.Levels.size() + 1);
    MergeLevel(Levels[0], other.Top);
    for (size_t i = 0; i < other.Levels.size(); ++i)
        MergeLevel(Levels[i + 1], other.Levels[i]);
}

void TStoredRecordDeleteManager::MergeSameLevel(TStoredRecordDeleteManager &other)
{
    if (Levels.size() < other.Levels.size())
        Levels.resize(other.Levels.size());
    MergeLevel(Top, other.Top);
    for (size_t i = 0; i < other.Levels.size(); ++i)
        MergeLevel(Levels[i], other.Levels[i]);
}

// Makes room for a new, empty Top: the former levels shift down by one, and merging into the fresh
// Levels[0] clears both chains of Top.
void TStoredRecordDeleteManager::PushDown()
{
    Levels.insert(Levels.begin(), TLevel());
    Levels[0].Existed.Merge(Top.Existed);
    Levels[0].Inserted.Merge(Top.Inserted);
}

void TStoredRecordDeleteManager::DropInserted()
{
    Top.Inserted.Clear();
    for (TLevel &l : Levels)
        l.Inserted.Clear();
}

static void AddNode(TStoredRecordPurger &purger, const TStoredRecordClassDelete &node)
{
    purger.SetClass(node.Class);
    // Buckets go newest first, but the entries inside a bucket keep the order in which they are
    // stored.
    for (auto b = node.Buckets.rbegin(); b != node.Buckets.rend(); ++b)
        for (int i = 0; i < (*b)->Count; ++i)
            purger.Add((*b)->Entries[size_t(i)].KeyValues, (*b)->Entries[size_t(i)].States);
}

// The two chains of a level together in class order, the existed-before node first for one class.
static void AddLevel(TStoredRecordPurger &purger, const TStoredRecordDeleteManager::TLevel &level)
{
    const auto &a = level.Existed.Nodes();
    const auto &b = level.Inserted.Nodes();
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // The negated comparison takes the existed node on a tie. Nodes of the same class thus
        // follow each other, and the purger can put them into one batch.
        if (j >= b.size() || (i < a.size() && !StoredClassBefore(b[j]->Class, a[i]->Class)))
            AddNode(purger, *a[i++]);
        else
            AddNode(purger, *b[j++]);
    }
}

void TStoredRecordDeleteManager::ExecuteDeletes(const IStoragePtr &storage) const
{
    if (IsEmpty())
        return;
    TStoredRecordPurger purger(storage, 100);
    // Levels[0] lies directly under Top, so the reverse walk starts at the deepest level and Top
    // comes last.
    for (auto l = Levels.rbegin(); l != Levels.rend(); ++l)
        AddLevel(purger, *l);
    for (const auto &n : Top.Existed.Nodes())
        AddNode(purger, *n);
    for (const auto &n : Top.Inserted.Nodes())
        AddNode(purger, *n);
    // Add flushes just at a full batch and SetClass just on a class change, so the last batch is
    // still waiting here.
    purger.Flush();
}

// ---------------------------------------------------------------------------
// The purger

TStoredRecordPurger::TStoredRecordPurger(const IStoragePtr &storage, int batchSize)
    : m_storage(storage)
    , m_batchSize(batchSize)
{
    m_batch.reserve(size_t(batchSize));
}

void TStoredRecordPurger::SetClass(const TStoredRecordClass *cls)
{
    if (cls == m_class)
        return;
    // Must run before m_class changes, because Flush takes the table, key fields and hooks of the
    // waiting entries from it.
    Flush();
    m_class = cls;
}

void TStoredRecordPurger::Add(const TVariantDynArray &keyValues, const IStoredRecordStateListPtr &states)
{
    KernelAssert(m_class != nullptr, QStringLiteral("A purger without a class"));
    m_batch.push_back({keyValues, states});
    if (int(m_batch.size()) >= m_batchSize)
        Flush();
}

void TStoredRecordPurger::Flush()
{
    if (m_batch.empty())
        return;
    const TStoredRecordOperationHandlersPtr handlers = GetStoredRecordOperationHandlers();
    // The before hooks run for the whole batch ahead of the single statement, handlers first and
    // then the class. After the statement the order is reversed.
    for (const auto &e : m_batch) {
        handlers->BeforeDelete(m_class, m_storage, e.States, e.KeyValues);
        m_class->DoBeforeDelete(m_storage, e.KeyValues);
    }

    const QStringList keys = m_class->GetKeyFields();
    QStringList params;
    TVariantDynArray paramValues;
    QString where;
    if (keys.size() == 1) {
        const QString &k = keys.first();
        QStringList texts;
        bool hasNull = false;
        for (size_t i = 0; i < m_batch.size(); ++i) {
            const TVariant v = m_batch[i].KeyValues.value(0, TVariant::Null());
            // In SQL a comparison with NULL is never true, so a null key cannot go into the IN
            // list and gets its own IS NULL condition. Keys 5, NULL, 7 of field ID give "ID IS
            // NULL OR ID IN (:Param0_0, :Param2_0)".
            if (v.IsNull()) {
                hasNull = true;
                continue;
            }
            const QString p = QStringLiteral("Param%1_0").arg(i);
            texts << QLatin1Char(':') + p;
            params << p;
            paramValues << v;
        }
        if (hasNull)
            where = QStringLiteral("%1 IS NULL").arg(k);
        if (!texts.isEmpty()) {
            const QString in = QStringLiteral("%1 IN (%2)").arg(k, texts.join(QStringLiteral(", ")));
            where = where.isEmpty() ? in : where + QStringLiteral(" OR ") + in;
        }
    } else {
        // Composite keys get one AND group per entry, joined by OR. AND binds tighter, so the
        // groups need no parentheses. Parameters are named by entry and key position: Param3_1 is
        // the second key field of the fourth entry.
        QStringList rows;
        for (size_t i = 0; i < m_batch.size(); ++i) {
            QStringList conds;
            for (int j = 0; j < keys.size(); ++j) {
                const TVariant v = m_batch[i].KeyValues.value(j, TVariant::Null());
                if (v.IsNull()) {
                    conds << QStringLiteral("%1 IS NULL").arg(keys[j]);
                } else {
                    const QString p = QStringLiteral("Param%1_%2").arg(i).arg(j);
                    conds << QStringLiteral("%1 = :%2").arg(keys[j], p);
                    params << p;
                    paramValues << v;
                }
            }
            rows << conds.join(QStringLiteral(" AND "));
        }
        where = rows.join(QStringLiteral(" OR "));
    }
    auto text = std::make_shared<TDeleteQueryText>(m_class->GetTableName());
    text->SetWhere(where);
    const QString sql = m_storage->GetSQLText(IQueryTextPtr(text));
    // Full batches of one class share their text: prepare it once.
    if (sql != m_lastSQL || !m_lastQuery) {
        m_lastQuery = m_storage->CreateQuery(sql);
        m_lastSQL = sql;
    }
    IQueryPtr q = m_lastQuery;
    // params and paramValues were filled in step, so equal indexes belong together. A reused query
    // gets each value set anew for this batch.
    for (int i = 0; i < params.size(); ++i)
        q->SetParamValueByName(params[i], paramValues[i]);
    q->Execute();

    for (const auto &e : m_batch) {
        m_class->DoAfterDelete(m_storage, e.KeyValues);
        handlers->AfterDelete(m_class, m_storage, e.States, e.KeyValues);
    }
    // Cleared last, since the conditions and both hook loops read the batch.
    m_batch.clear();
}
