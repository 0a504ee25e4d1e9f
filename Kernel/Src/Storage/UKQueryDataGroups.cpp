/*
 * Turns a flat list of rows into grouped report data. CreateQueryDataGroups clones the rows it is
 * given, and GroupRows sorts the clones by the key columns, folds each run of equal keys into one
 * row and writes the aggregate totals into it. TAttrListSortKeys reads the keys out once as plain
 * numbers, so that sorting and run splitting don't go back to the row values; TAttrListComparer
 * sets the order those numbers must reproduce. The folded rows then go into a store shared by a
 * lazily built tree, which GetGroup walks one key value per level.
 */
#include "UKQueryDataGroups.h"

#include "UKException.h"
#include "UKUtil.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {
bool IsTextColumn(const TAttrList &row, int column)
{
    const TAttrType t = row.Description()->GetAttrType(column);
    return t == atString || t == atBlob;
}
} // namespace

// Texts are ordered by Russian collation without regard to case, so "abc" and "ABC" compare as
// equal and end up in one group.
TAttrListComparer::TAttrListComparer(QList<int> keyColumns)
    : m_keys(std::move(keyColumns))
    , m_collator(QLocale(QLocale::Russian))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

// Answers -1, 0 or 1 for text columns. The column's type is taken from row a alone, so b has to
// hold the same kind of value there.
int TAttrListComparer::CompareColumn(const TAttrList &a, const TAttrList &b, int column) const
{
    if (IsTextColumn(a, column)) {
        const int c = m_collator.compare(a.GetValue(column).AsString(), b.GetValue(column).AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return a.CompareValues(column, b);
}

// The answer is a position in the key list, not a column number; -1 means that all keys are equal.
// GroupRows relies on this position as the level at which two groups part.
int TAttrListComparer::FirstDifference(const TAttrList &a, const TAttrList &b) const
{
    for (int k = 0; k < m_keys.size(); ++k)
        if (CompareColumn(a, b, m_keys.at(k)) != 0)
            return k;
    return -1;
}

int TAttrListComparer::Compare(const TAttrList &a, const TAttrList &b) const
{
    const int k = FirstDifference(a, b);
    return k < 0 ? 0 : CompareColumn(a, b, m_keys.at(k));
}

// Fills one cell per row and key, row after row: with 3 keys, key 1 of row 2 is cell 2 * 3 + 1 =
// 7. The cells are a snapshot, so a key value changed in a row afterwards is not seen by
// comparisons that use them.
TAttrListSortKeys::TAttrListSortKeys(const std::vector<TAttrList *> &rows, const TAttrListComparer &comparer)
    : m_rows(rows)
    , m_comparer(comparer)
    , m_keyCount(int(comparer.KeyColumns().size()))
{
    if (rows.empty())
        return;
    const IAttrListDescriptionPtr &description = rows.front()->Description();
    // The kind of each key is taken once, from the first row's description, which is right only if
    // all rows share that very object. Otherwise no cells are made and CompareColumn falls back to
    // the comparer.
    for (const TAttrList *row : rows)
        if (row->Description() != description) {
            m_uniform = false;
            return;
        }
    for (int column : comparer.KeyColumns()) {
        switch (description->GetAttrType(column)) {
        case atInteger:
        case atInt64:
        case atBoolean:
        case atCurrency: m_kinds << kInt; break;
        case atFloat:
        case atDateTime: m_kinds << kFloat; break;
        case atString:
        case atBlob: m_kinds << kText; break;
        }
    }
    m_cells.resize(rows.size() * size_t(m_keyCount));
    QHash<QString, qint64> textSlots; // report rows repeat few texts: one collation key each
    std::vector<QCollatorSortKey> texts;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int k = 0; k < m_keyCount; ++k) {
            const int column = comparer.KeyColumns().at(k);
            const TVariant v = rows[r]->GetValue(column);
            TCell &cell = m_cells[r * size_t(m_keyCount) + size_t(k)];
            cell = {v.IsNull(), 0, 0};
            switch (m_kinds.at(k)) {
            case kInt:
                if (!cell.Null)
                    cell.Int = description->GetAttrType(column) == atCurrency ? v.AsCurrency().Raw : v.AsInt64();
                break;
            case kFloat:
                if (!cell.Null)
                    cell.Float = v.AsDouble();
                break;
            case kText: { // Null reads as the empty text, as the comparer has it
                const QString text = v.AsString();
                auto it = textSlots.constFind(text);
                if (it == textSlots.cend()) {
                    // The cell first holds the text's slot, its index in texts; the slot is
                    // replaced by a rank once all texts are known. Slots tell case apart, so "Ab"
                    // and "AB" get two slots here and become equal only through their ranks.
                    it = textSlots.insert(text, qint64(texts.size()));
                    texts.push_back(comparer.Collator().sortKey(text));
                }
                cell.Int = it.value();
                break;
            }
            }
        }
    if (texts.empty())
        return;
    // Each distinct text's rank in the collation order, texts that collate alike
    // sharing one: sorting then compares numbers, in the very same order.
    std::vector<qint64> byKey(texts.size());
    for (size_t i = 0; i < byKey.size(); ++i)
        byKey[i] = qint64(i);
    std::sort(byKey.begin(), byKey.end(), [&texts](qint64 a, qint64 b) { return texts[size_t(a)].compare(texts[size_t(b)]) < 0; });
    std::vector<qint64> ranks(texts.size());
    // Going upwards through the sorted order means the previous text's rank is already set when it
    // is copied. For "b", "a", "B" in slots 0, 1, 2 the order is a, b, B (or a, B, b): "a" gets
    // rank 0 and both others get 1, while a further text after them would get 3. Gaps do no harm,
    // as only the order of ranks matters.
    for (size_t i = 0; i < byKey.size(); ++i)
        ranks[size_t(byKey[i])] = i > 0 && texts[size_t(byKey[i - 1])].compare(texts[size_t(byKey[i])]) == 0
                                      ? ranks[size_t(byKey[i - 1])]
                                      : qint64(i);
    for (int k = 0; k < m_keyCount; ++k)
        if (m_kinds.at(k) == kText)
            for (size_t r = 0; r < rows.size(); ++r) {
                qint64 &slot = m_cells[r * size_t(m_keyCount) + size_t(k)].Int;
                slot = ranks[size_t(slot)];
            }
}

// Here a and b are positions in the row list given to the constructor, and key is a position in
// the key list. The check of m_uniform has to come first, because without uniform rows there are
// no kinds or cells to index.
int TAttrListSortKeys::CompareColumn(size_t a, size_t b, int key) const
{
    if (!m_uniform)
        return m_comparer.CompareColumn(*m_rows[a], *m_rows[b], m_comparer.KeyColumns().at(key));
    const size_t ia = a * size_t(m_keyCount) + size_t(key), ib = b * size_t(m_keyCount) + size_t(key);
    switch (m_kinds.at(key)) {
    case kText: { // collation ranks; Null reads as the empty text
        const qint64 x = m_cells[ia].Int, y = m_cells[ib].Int;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case kInt:
    case kFloat: {
        const TCell &x = m_cells[ia], &y = m_cells[ib];
        // Null sorts before every value, and two Nulls are equal, so rows with a Null key form a
        // group of their own.
        if (x.Null || y.Null)
            return x.Null == y.Null ? 0 : (x.Null ? -1 : 1);
        if (m_kinds.at(key) == kInt)
            return x.Int < y.Int ? -1 : (x.Int > y.Int ? 1 : 0);
        return x.Float < y.Float ? -1 : (x.Float > y.Float ? 1 : 0);
    }
    }
    return 0;
}

int TAttrListSortKeys::FirstDifference(size_t a, size_t b) const
{
    for (int k = 0; k < m_keyCount; ++k)
        if (CompareColumn(a, b, k) != 0)
            return k;
    return -1;
}

int TAttrListSortKeys::Compare(size_t a, size_t b) const
{
    const int k = FirstDifference(a, b);
    return k < 0 ? 0 : CompareColumn(a, b, k);
}

// Takes the rows over and answers one row per distinct key combination, in key order; columns
// without an aggregate keep the values of the group's first row. The entries are changed in place:
// their Column and Level are worked out anew, and their aggregates are reset and run.
TAttrListRows GroupRows(TAttrListRows rows, const QList<int> &keyColumns, const QStringList &columnNames,
                        TQueryAggregateEntries &entries, TQueryBuilder *builder)
{
    const int lastKey = int(keyColumns.size()) - 1;
    for (TQueryAggregateEntry &e : entries) {
        // An entry whose path matches no column keeps -1 and is passed over in all the steps
        // below.
        e.Column = -1;
        for (int i = 0; i < columnNames.size() && e.Column < 0; ++i)
            if (columnNames.at(i).compare(e.Path, Qt::CaseInsensitive) == 0)
                e.Column = i;
        // Level is the key whose change ends the entry's total. A group name that matches no key
        // leaves the last one, which gives a total for each output row.
        e.Level = lastKey;
        for (int k = 0; k <= lastKey; ++k)
            if (columnNames.value(keyColumns.at(k)).compare(e.GroupName, Qt::CaseInsensitive) == 0) {
                e.Level = k;
                break;
            }
    }

    const TAttrListComparer comparer(keyColumns);
    std::vector<TAttrList *> input;
    input.reserve(rows.size());
    for (const auto &row : rows)
        input.push_back(row.get());
    const TAttrListSortKeys keys(input, comparer);
    // Positions are sorted instead of the rows, because the sort keys are addressed by a row's
    // place in the input.
    std::vector<size_t> order(input.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    SortList(
        order.begin(), order.end(),
        [](const TAttrListSortKeys &k, size_t a, size_t b) { return k.Compare(a, b); }, keys);
    std::vector<TAttrList *> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(input[i]);

    // Runs are split by the very comparison that sorted them, so rows that
    // sort as equal (texts differing only in case) make one group.
    TAttrListRows output;
    QList<int> pendingFrom(entries.size(), 0); // first output row not yet given the entry's total
    // breakLevel is the first key at which the current group differs from the one before. It
    // starts at 0 so that every entry with a column is reset before the first group.
    size_t start = 0;
    int breakLevel = 0;
    while (start < sorted.size()) {
        size_t end = start + 1;
        while (end < sorted.size() && keys.FirstDifference(order[start], order[end]) < 0)
            ++end;
        // A change at one key also ends the totals of all deeper keys, while totals of outer keys
        // run on. With keys region and city, going from (A, x) to (A, y) gives level 1: city
        // totals restart and the region total keeps adding.
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].Column >= 0 && entries[i].Level >= breakLevel)
                entries[i].Aggregate->Reset(builder);
        for (size_t r = start; r < end; ++r)
            for (const TQueryAggregateEntry &e : std::as_const(entries))
                if (e.Column >= 0)
                    e.Aggregate->Add(*sorted[r], sorted[r]->GetDouble(e.Column));
        // The group's first row becomes its output row: the rows are ours, and
        // every later read is of rows of later groups.
        output.push_back(std::move(rows[order[start]]));

        // Must be worked out before the totals are written, since rows that are not uniform are
        // compared by their live values and a total may land in a key column. After the last group
        // the level is 0, which closes every entry still open.
        const int endLevel = end < sorted.size() ? keys.FirstDifference(order[start], order[end]) : 0;
        for (int i = 0; i < entries.size(); ++i) {
            const TQueryAggregateEntry &e = entries[i];
            if (e.Column < 0 || e.Level < endLevel)
                continue;
            e.Aggregate->Finish();
            const double total = e.Aggregate->Result();
            // An outer total is known only at its last group, so it is written back to all output
            // rows it covers. For groups (A, x), (A, y), (B, x) the region total of A goes to rows
            // 0 and 1 after the second group, and pendingFrom becomes 2 for B.
            for (size_t o = size_t(pendingFrom[i]); o < output.size(); ++o)
                output[o]->SetValue(e.Column, total);
            pendingFrom[i] = int(output.size());
        }
        breakLevel = endLevel;
        start = end;
    }
    return output;
}

namespace {

using TSharedRows = std::shared_ptr<TAttrListRows>;

class TQueryDataGroup : public IQueryDataGroup
{
public:
    TQueryDataGroup(TSharedRows store, QList<TAttrList *> rows)
        : m_store(std::move(store))
        , m_rows(std::move(rows))
    {
    }
    TAttrList *GetRow(int index) override { return m_rows.at(CheckIndex(index, 0, GetCount() - 1)); }
    int GetCount() override { return int(m_rows.size()); }

private:
    TSharedRows m_store; // keeps the rows alive while the group is held
    QList<TAttrList *> m_rows;
};

// A node of the group tree; its children are made on the first request below it.
class TQueryDataGroupHolder
{
public:
    TQueryDataGroupHolder(int depth, const QList<int> &keyColumns)
        : m_depth(depth)
        , m_keys(keyColumns)
    {
    }
    QList<TAttrList *> Rows;

    // The group object is made once and handed out again on later requests. It takes the list of
    // rows as it stands, so Rows must be complete before the first call.
    IQueryDataGroupPtr Group(const TSharedRows &store)
    {
        if (!m_group)
            m_group = std::make_shared<TQueryDataGroup>(store, Rows);
        return m_group;
    }
    // Splits this node's rows by the key at its depth, on the first call only, and then looks the
    // value up. An unknown value gives nullptr and adds no node. The depth must be below the
    // number of keys, which GetGroup ensures by its check of the level.
    TQueryDataGroupHolder *Child(const TVariant &keyValue, bool textKey)
    {
        if (!m_childrenMade) {
            for (TAttrList *row : std::as_const(Rows)) {
                const int column = m_keys.at(m_depth);
                auto &child = m_children[KeyText(row->GetValue(column), IsTextColumn(*row, column))];
                if (!child)
                    child = std::make_unique<TQueryDataGroupHolder>(m_depth + 1, m_keys);
                child->Rows << row;
            }
            m_childrenMade = true;
        }
        const auto it = m_children.find(KeyText(keyValue, textKey));
        return it == m_children.end() ? nullptr : it->second.get();
    }
    // Tells the caller how to spell the key it looks up, so that it matches the spelling the
    // children were filed under. Without rows the answer doesn't matter, as there are no children
    // to find.
    bool KeyIsText() const { return !Rows.isEmpty() && IsTextColumn(*Rows.first(), m_keys.at(m_depth)); }

private:
    // Texts fall together as the grouping compares them: without regard to case.
    static QString KeyText(const TVariant &v, bool textKey) { return textKey ? v.AsString().toUpper() : v.AsString(); }

    int m_depth;
    QList<int> m_keys;
    bool m_childrenMade = false;
    std::map<QString, std::unique_ptr<TQueryDataGroupHolder>> m_children;
    IQueryDataGroupPtr m_group;
};

class TQueryDataGroups : public IQueryDataGroups
{
public:
    TQueryDataGroups(TQueryBuilder *builder, TAttrListRows rows, const QList<int> &keyColumns)
        : m_builder(builder)
        , m_store(std::make_shared<TAttrListRows>(std::move(rows)))
        , m_keys(keyColumns)
        , m_root(0, keyColumns)
    {
        for (const auto &row : *m_store)
            m_root.Rows << row.get();
    }

    // Level counts from 0 and uses the key values 0 to level: level 1 goes down by two values.
    // Missing key values are taken as Null, a level beyond the last key gives nullptr, and level
    // -1 skips the descent and answers the group of all rows.
    IQueryDataGroupPtr GetGroup(const TVariantDynArray &keyValues, int level) override
    {
        if (level + 1 > m_keys.size())
            return nullptr;
        TQueryDataGroupHolder *node = &m_root;
        for (int d = 0; d <= level && node; ++d)
            node = node->Child(keyValues.value(d, TVariant::Null()), node->KeyIsText());
        return node ? node->Group(m_store) : nullptr;
    }

    // When there is no such group, values is left as it was; otherwise its former content is
    // replaced, one value per row in group order.
    void GetColumnValues(const TVariantDynArray &keyValues, int level, TVariantDynArray &values, int column) override
    {
        const IQueryDataGroupPtr group = GetGroup(keyValues, level);
        if (!group)
            return;
        TVariantDynArray result;
        for (int i = 0; i < group->GetCount(); ++i)
            result << group->GetRow(i)->GetValue(column);
        values = result;
    }

private:
    TQueryBuilder *m_builder;
    TSharedRows m_store;
    QList<int> m_keys;
    TQueryDataGroupHolder m_root;
};

} // namespace

IQueryDataGroupsPtr CreateQueryDataGroups(TQueryBuilder *builder, const TAttrListRows &rows,
                                          const QList<int> &keyColumns, const QStringList &columnNames,
                                          TQueryAggregateEntries &entries)
{
    // With no keys the tree would have no levels, and GetGroup would answer nullptr for level 0
    // and above.
    if (keyColumns.isEmpty())
        RaiseKernelError(QStringLiteral("Groups need at least one key column"));
    // Grouping writes totals into the rows and takes them out of the list, so it works on clones
    // and the caller's rows stay unchanged.
    TAttrListRows copies;
    copies.reserve(rows.size());
    for (const auto &row : rows)
        copies.push_back(row->Clone());
    return std::make_shared<TQueryDataGroups>(builder, GroupRows(std::move(copies), keyColumns, columnNames, entries,
                                                                 builder),
                                              keyColumns);
}
