/*
 * Builds one UNION ALL query from parts, runs it and holds the resulting rows in memory.
 * ApplyParts comes first, then the fields, groupings, sorts, aggregates and conversions are added,
 * then Execute is called; the reading methods work on what it leaves. A dotted field path is
 * resolved either to columns reached through SQL references or to a key column whose value is
 * fetched from lookup datasets after the query has run. Every added field puts one column into all
 * parts, so their select lists stay parallel. Execute lays out the columns, reads, filters,
 * converts, groups and sorts, with hooks for subclasses between the steps.
 */
#include "UKQueryBuilder.h"

#include "UKAttrTypeToFieldTypeLink.h"
#include "UKCoatedObject.h"
#include "UKException.h"
#include "UKFetchOnDemand.h"
#include "UKObjectDisplayCache.h"
#include "UKRegistry.h"
#include "UKSQLTokenizer.h"
#include "UKStorageException.h"
#include "UKUtil.h"

#include <unordered_map>

TValueChain::~TValueChain() = default;

TQueryPart *TQueryParts::AddPart()
{
    // The part is held through a pointer, so the address returned stays good when more parts are
    // added.
    m_parts.push_back(std::make_unique<TQueryPart>());
    return m_parts.back().get();
}

TQueryPart *TQueryParts::GetPart(int index) const
{
    return m_parts.at(size_t(CheckIndex(index, 0, Count() - 1))).get();
}

namespace {

// The merge of the type so far with the next part's type.
TAttrType MergeTypes(TAttrType soFar, TAttrType next)
{
    // Rows and columns are indexed by the enum's values, so TAttrType must keep the order of the
    // row labels. The result is whichever type stands later in boolean, integer, int64, datetime,
    // currency, float, string, blob; the order of the parts therefore does not change it.
    static const TAttrType table[8][8] = {
        /* int   */ {atInteger, atInt64, atInteger, atString, atFloat, atDateTime, atCurrency, atBlob},
        /* int64 */ {atInt64, atInt64, atInt64, atString, atFloat, atDateTime, atCurrency, atBlob},
        /* bool  */ {atInteger, atInt64, atBoolean, atString, atFloat, atDateTime, atCurrency, atBlob},
        /* str   */ {atString, atString, atString, atString, atString, atString, atString, atBlob},
        /* float */ {atFloat, atFloat, atFloat, atString, atFloat, atFloat, atFloat, atBlob},
        /* dt    */ {atDateTime, atDateTime, atDateTime, atString, atFloat, atDateTime, atCurrency, atBlob},
        /* curr  */ {atCurrency, atCurrency, atCurrency, atString, atFloat, atDateTime, atCurrency, atBlob},
        /* blob  */ {atBlob, atBlob, atBlob, atBlob, atBlob, atBlob, atBlob, atBlob},
    };
    return table[soFar][next];
}

// The width of a value of the type as text, for the size of a merged text column.
int TextWidth(TAttrType type, int size)
{
    // The widths leave room for the sign: -2147483648 takes 11 characters and -9223372036854775808
    // takes 20. A blob's 0 does no harm to a merged size, since anything merged with a blob is a
    // blob and not a string.
    switch (type) {
    case atInteger: return 11;
    case atInt64: return 20;
    case atBoolean: return 1;
    case atString: return size;
    case atFloat: return 32;
    case atDateTime: return 32;
    case atCurrency: return 20;
    case atBlob: return 0;
    }
    return 0;
}

// The names of the columns a select list gives: the last word before each
// comma at depth 0 and at the end.
QStringList SelectListNames(const QString &fields)
{
    QStringList names;
    TSQLTokenizer tokenizer(fields);
    // Words inside parentheses are passed over, so "Id, CAST (A AS INTEGER) Total" gives Id and
    // Total.
    int depth = 0;
    QString lastWord;
    while (tokenizer.Next()) {
        const TSQLToken &t = *tokenizer.Token();
        switch (t.Kind()) {
        case tkOpenParen: ++depth; break;
        case tkCloseParen: --depth; break;
        case tkWord:
            if (depth == 0)
                lastWord = tokenizer.TokenText(t);
            break;
        case tkComma:
            if (depth == 0) {
                if (!lastWord.isEmpty())
                    names << lastWord;
                // Cleared so that an item without a word of its own does not repeat the name
                // before it.
                lastWord.clear();
            }
            break;
        default: break;
        }
    }
    if (!lastWord.isEmpty())
        names << lastWord;
    return names;
}

TCoatedCollection *LookupRows(const TRegistryItem *item)
{
    // Null also means a lookup that has no collection of objects; callers use that to tell lookups
    // indexed by row from those asked value by value.
    return item && item->RepositoryLookup() ? item->RepositoryLookup()->LookupCollection() : nullptr;
}

// The attribute descriptor of a lookup dataset's field, or nil.
TAttrInfo *LookupFieldInfo(const TRegistryItem *item, const QString &field)
{
    TCoatedCollection *rows = LookupRows(item);
    if (!rows)
        return nullptr;
    // The collection may not name its class; then the first loaded row tells it. With neither, the
    // field counts as unknown.
    const TCoatedClass *cls = rows->ActualItemClass();
    if (!cls && rows->LoadedCount() > 0)
        cls = rows->GetItem(0)->GetCoatedClass();
    if (!cls)
        return nullptr;
    const TAttrsInfoPtr info = GetClassAttrsInfo(cls);
    return info->FindAttr(field) >= 0 ? info->AttrInfoByName(field) : nullptr;
}

// A lookup without objects reads the field from its table: the column's type,
// so that numbers stay numbers (sorting, formats). Text when there is no column.
TAttrType LookupColumnType(IStorage &storage, const TRegistryItem *item, const QString &field)
{
    if (!item || !item->RepositoryLookup() || item->RepositoryName().isEmpty())
        return atString;
    // The registry may store the attribute under another column name; without one the field's own
    // name is tried.
    const TRegistryAttr *attr = item->FindAttr(field);
    const QString column = attr && !attr->DBFieldName.isEmpty() ? attr->DBFieldName : field;
    const IMetaDataPtr meta = storage.GetMetaData(item->RepositoryName());
    const int index = meta ? meta->FindFieldIndex(column) : -1;
    return index >= 0 ? meta->FieldInfo(index).FieldType : atString;
}

bool LookupHasField(const TRegistryItem *item, const QString &field)
{
    if (!item || !item->RepositoryLookup())
        return false;
    if (LookupRows(item))
        return LookupFieldInfo(item, field) != nullptr;
    return item->FindAttr(field) != nullptr; // a lookup without objects: its item tells the fields
}

// The item a lookup moves on to after fetching the field: the referenced class's.
TRegistryItem *NextLookupItem(const TRegistryItem *item, const QString &field)
{
    TRegistryAttr *attr = item ? item->FindAttr(field) : nullptr;
    auto *ref = attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
    // Null for a field that is not a reference, which makes any further step of a lookup route
    // fail.
    return ref ? ref->LookupRepository() : nullptr;
}

// Keyed access to the rows of one lookup dataset, made once per Execute.
class TLookupIndex
{
public:
    // Whether the lookup has rows to index is settled here once. Without them Lookup asks the
    // repository for each value.
    explicit TLookupIndex(TRegistryItem *item)
        : m_item(item)
    {
        if (LookupRows(item)) {
            m_indexed = true;
            Build();
        }
    }
    // Lookup through a cache of the field's values by key: many rows share their keys.
    TVariant CachedLookup(const TVariant &key, const QString &field, std::unordered_map<qint64, TVariant> &cache)
    {
        // The cache is keyed by number alone, so keys of other types bypass it, and the caller
        // must keep a separate cache for each field. Empty results are remembered too, which
        // spares a missing id from being searched for again on every row.
        if (key.Type() != TVarType::Int64 && key.Type() != TVarType::Integer)
            return Lookup(key, field);
        const qint64 id = key.AsInt64();
        const auto found = cache.find(id);
        if (found != cache.end())
            return found->second;
        return cache.emplace(id, Lookup(key, field)).first->second;
    }
    TVariant Lookup(const TVariant &key, const QString &field)
    {
        // An empty key gives null before the name check at the end, so only a row that does refer
        // to something gets the missing object's text.
        if (key.IsNullOrEmpty() || !m_item || !m_item->RepositoryLookup())
            return TVariant::Null();
        TVariant value = TVariant::Null();
        if (m_indexed) {
            TCoatedObject *o = Find(key.AsInt64());
            if (!o) {
                // An object saved since the lookup's rows were read, on another computer say: the
                // lookup asks the database, and may read its rows again.
                LookupRows(m_item)->Locate(QStringLiteral("Id"), key, true, false);
                // Locate may have changed the rows, which makes the stored positions stale; they
                // are read again before the last try.
                Build();
                o = At(key.AsInt64());
            }
            if (o && o->FindAttr(field) >= 0)
                value = o->GetAttrValue(field);
        } else if (!m_item->RepositoryLookup()->LookupValue(key, field, value)) {
            value = TVariant::Null();
        }
        // A row of a report is never left without a name.
        if (value.IsNullOrEmpty() && field.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            return MissingObjectText(*m_item, key.AsInt64());
        return value;
    }

private:
    // By the rows' positions, which a reload of the rows changes: each use checks the id.
    void Build()
    {
        // Only loaded rows are indexed, and rows without an Id are left out. When an id occurs
        // twice, the first position stays, because emplace does not replace.
        m_byId.clear();
        TCoatedCollection *rows = LookupRows(m_item);
        for (int i = 0; i < rows->LoadedCount(); ++i) {
            TCoatedObject *o = rows->GetItem(i);
            if (o->FindAttr(QStringLiteral("Id")) >= 0)
                m_byId.emplace(o->GetAttrValue(QStringLiteral("Id")).AsInt64(), i);
        }
    }
    // The row of the id, checked, reading the positions again when the rows were read again since.
    TCoatedObject *Find(qint64 id)
    {
        if (TCoatedObject *o = At(id))
            return o;
        Build();
        return At(id);
    }
    TCoatedObject *At(qint64 id) const
    {
        const TCoatedCollection *rows = LookupRows(m_item);
        const auto it = m_byId.find(id);
        // After a reload the collection may be shorter than the stored position, or hold another
        // object there. Both count as not found, and Find then rebuilds the index.
        if (it == m_byId.end() || it->second >= rows->LoadedCount())
            return nullptr;
        TCoatedObject *o = rows->GetItem(it->second);
        return o->GetAttrValue(QStringLiteral("Id")).AsInt64() == id ? o : nullptr;
    }

    TRegistryItem *m_item;
    bool m_indexed = false;
    std::unordered_map<qint64, int> m_byId;
};

// The walk of one part along a path.
struct TPartWalk
{
    // Column names joined by "->", such as "Account->Owner"; it doubles as the key expression when
    // a lookup route starts partway.
    QString SQLPath;
    QString Table;        // the table reached; empty when the walk ended or dropped out
    IMetaDataPtr MetaData; // of Table
    TAttrType Type = atInteger;
    int Size = 0;
    bool Dropped = false;  // supplies NULL
    bool Ended = false;    // reached a column without reference table and keeps it
    QString RouteKey;      // the key of the lookup route in this part
    // Where the lookup route stands now. StartItem remains where it began, since ReadRows walks
    // the links again from there.
    TRegistryItem *LookupItem = nullptr;
    TRegistryItem *StartItem = nullptr;
    TAttrType KeyType = atInteger;
    int KeySize = 0;
    bool InRoute = false; // takes part in the lookup route
};

} // namespace

TQueryBuilder::TQueryBuilder() = default;
TQueryBuilder::~TQueryBuilder() = default;

void TQueryBuilder::Reset()
{
    // Everything added to the builder goes, along with the alias counter. ApplyParts calls this
    // first, so fields, sorts and conversions set before it are lost.
    m_parts.clear();
    m_columnMaps.clear();
    m_partMetaData.clear();
    m_partRegistryItems.clear();
    m_knownColumns.clear();
    m_fields.clear();
    m_fieldOrder.clear();
    m_aliasCounter = 0;
    m_partIndexAlias.clear();
    m_groupFields.clear();
    m_sortFields.clear();
    m_descending.clear();
    m_aggregates.clear();
    m_conversions.clear();
    m_calcFields.clear();
    m_calcOrder.clear();
}

void TQueryBuilder::ApplyParts(const TQueryParts &parts)
{
    Reset();
    KernelAssert(parts.Count() > 0, QStringLiteral("The query builder needs at least one part"));
    IStoragePtr storage = GetStorage();
    // The four lists are parallel: the same index means the same part in each of them, and
    // AddField relies on that.
    for (int i = 0; i < parts.Count(); ++i) {
        const TQueryPart *part = parts.GetPart(i);
        m_parts << part->Rec;
        m_columnMaps << part->ColumnMap;
        m_partMetaData << storage->GetMetaData(part->Rec.From);
        m_partRegistryItems << GetRegistry().FindItem(part->Rec.From);
    }
    // The first part alone is read, because the first select of a union names its columns.
    for (const QString &name : SelectListNames(m_parts.first().Fields))
        m_knownColumns.insert(name.toUpper());
}

QString TQueryBuilder::NewAlias()
{
    // The counter runs on until Reset, so within one set of parts an alias is not given out twice.
    return QStringLiteral("Alias_%1").arg(++m_aliasCounter);
}

void TQueryBuilder::AddColumnToParts(const QList<TPartColumn> &columns, const QString &alias)
{
    // Expects one entry per part; an empty expression means that the part supplies NULL. The
    // selects of a union need matching columns, so the common type is found first and each part is
    // then cast to it where it differs.
    bool first = true;
    TAttrType common = atInteger;
    int size = 0;
    for (const TPartColumn &c : columns) {
        if (c.Expression.isEmpty())
            continue;
        // The first real column sets the type as it is, instead of being merged with the starting
        // integer; a field that is boolean in all its parts thus stays boolean.
        if (first) {
            common = c.Type;
            size = c.Type == atString ? c.Size : 0;
            first = false;
            continue;
        }
        const TAttrType merged = MergeTypes(common, c.Type);
        // Uses the common type from before this step, so it must come before the assignment below.
        // An integer followed by a string of 5 gives max(11, 5) = 11.
        size = merged == atString ? std::max(TextWidth(common, size), TextWidth(c.Type, c.Size)) : 0;
        common = merged;
    }
    IStoragePtr storage = GetStorage();
    const QString typeText = storage->GetSQLTypeName(common, size);
    // If no part has an expression, the type is still integer here and all parts get a NULL cast
    // to it.
    for (int i = 0; i < m_parts.size(); ++i) {
        const TPartColumn &c = columns.at(i);
        QString item;
        if (c.Expression.isEmpty())
            item = QStringLiteral("CAST (NULL AS %1)").arg(typeText);
        else if (c.Type != common || (common == atString && c.Size != size))
            item = QStringLiteral("CAST (%1 AS %2)").arg(c.Expression, typeText);
        else
            item = c.Expression;
        QString &fields = m_parts[i].Fields;
        // A part that begins with an empty select list gets no leading comma.
        if (!TrimSQL(fields).isEmpty())
            fields += QLatin1Char(',');
        fields += item + QLatin1Char(' ') + alias;
    }
}

void TQueryBuilder::AddField(const QString &path)
{
    KernelAssert(!m_parts.isEmpty(), QStringLiteral("The query builder has no parts"));
    const QString name = path;
    const QString key = name.toUpper();
    // Names are compared without regard to case. A calculated field has to be added before a sort
    // or group on its name, otherwise that name is walked here as a path.
    if (path.isEmpty() || m_fields.contains(key) || m_knownColumns.contains(key) || m_calcFields.contains(key))
        return;

    IStoragePtr storage = GetStorage();
    // The path is followed by two routes at once. The lookup route carries a key and a list of
    // links; the SQL route carries a column path for each part. Either may die on the way, and the
    // field is given up only when both have.
    const QStringList steps = path.split(QLatin1Char('.'));
    const int partCount = int(m_parts.size());
    QList<TPartWalk> walks(partCount);
    for (int p = 0; p < partCount; ++p) {
        walks[p].Table = m_parts.at(p).From;
        walks[p].MetaData = m_partMetaData.at(p);
    }

    // The lookup route from the parts' own lookup datasets, keyed by their ids.
    bool sqlAlive = true;
    bool lookupAlive = true;
    // All parts must have a lookup and an Id column for this route to start; one without them ends
    // it for the whole field.
    for (int p = 0; p < partCount && lookupAlive; ++p) {
        TRegistryItem *item = m_partRegistryItems.at(p);
        if (!item || !item->RepositoryLookup()) {
            lookupAlive = false;
            break;
        }
        TPartWalk &w = walks[p];
        w.LookupItem = w.StartItem = item;
        w.RouteKey = QStringLiteral("Id");
        w.InRoute = true;
        const int idIndex = w.MetaData->FindFieldIndex(QStringLiteral("Id"));
        if (idIndex < 0)
            lookupAlive = false;
        else {
            w.KeyType = w.MetaData->FieldInfo(idIndex).FieldType;
            w.KeySize = w.MetaData->FieldInfo(idIndex).Size;
        }
    }
    QStringList links;
    TRegistryAttr *lookupAttr = nullptr;
    TRegistryAttr *sqlAttr = nullptr;

    for (int s = 0; s < steps.size(); ++s) {
        QList<QStringList> subSteps;
        for (int p = 0; p < partCount; ++p) {
            QString stepName = steps.at(s);
            // Only the first step goes through the part's column map. The mapped name may itself
            // be a path, so a step mapped to "Account.Owner" becomes two sub-steps for that part
            // alone.
            if (s == 0)
                stepName = m_columnMaps.at(p).value(stepName.toUpper(), stepName);
            subSteps << stepName.split(QLatin1Char('.'));
        }

        // A lookup route that died may start again from where the SQL route stands.
        if (!lookupAlive && sqlAlive && s > 0) {
            // The key is now the column path walked so far and the links start anew. If the route
            // died at the first step of "Account.Owner.Name" and Account's lookup holds Owner, the
            // key is Account and the links become Owner, then Name.
            const QString field = steps.at(s);
            bool any = false;
            for (int p = 0; p < partCount; ++p) {
                TPartWalk &w = walks[p];
                // Marks left by the route that died are removed; a part that cannot join the new
                // one supplies NULL if this route serves the field.
                w.InRoute = false;
                w.LookupItem = w.StartItem = nullptr;
                if (w.Dropped || w.Ended || !w.MetaData)
                    continue;
                TRegistryItem *item = GetRegistry().FindItem(w.Table);
                if (!LookupHasField(item, field))
                    continue;
                w.InRoute = true;
                w.LookupItem = w.StartItem = item;
                w.RouteKey = w.SQLPath;
                w.KeyType = w.Type;
                w.KeySize = w.Size;
                any = true;
            }
            if (any) {
                lookupAlive = true;
                links.clear();
            }
        }

        // The lookup route survives the step when every part of it names the
        // step alike and its dataset holds that field.
        if (lookupAlive) {
            // The names can differ between parts only at the first step, where the maps apply. The
            // links are shared by all parts, so a difference there ends the route.
            const QString field = subSteps.first().join(QLatin1Char('.'));
            bool ok = true;
            TRegistryAttr *attr = nullptr;
            for (int p = 0; p < partCount && ok; ++p) {
                const TPartWalk &w = walks[p];
                if (!w.InRoute)
                    continue;
                if (subSteps.at(p).join(QLatin1Char('.')).compare(field, Qt::CaseInsensitive) != 0
                    || !LookupHasField(w.LookupItem, field))
                    ok = false;
                else if (!attr)
                    attr = w.LookupItem->FindAttr(field);
            }
            if (ok) {
                links << field;
                lookupAttr = attr;
                // After a plain field the item becomes null, so one more step finds nothing and
                // ends the route.
                for (TPartWalk &w : walks)
                    if (w.InRoute)
                        w.LookupItem = NextLookupItem(w.LookupItem, field);
            } else
                lookupAlive = false;
        }

        // The SQL route: each part walks its own table's columns.
        if (sqlAlive) {
            // One part getting through the step is enough to keep the SQL route alive.
            bool resolved = false;
            TRegistryAttr *attr = nullptr;
            for (int p = 0; p < partCount; ++p) {
                TPartWalk &w = walks[p];
                if (w.Dropped || w.Ended)
                    continue;
                for (const QString &sub : subSteps.at(p)) {
                    const int index = w.MetaData ? w.MetaData->FindFieldIndex(sub) : -1;
                    // This part will supply NULL while the others go on. A sub-step past a plain
                    // column ends here too, because that column leaves no metadata behind.
                    if (index < 0) {
                        w.SQLPath.clear();
                        w.Dropped = true;
                        w.MetaData.reset();
                        break;
                    }
                    // The first part whose registry entry is found describes the field for all.
                    if (!attr)
                        attr = GetRegistry().FindAttr(w.Table, sub);
                    const TFieldInfo &info = w.MetaData->FieldInfo(index);
                    w.SQLPath += (w.SQLPath.isEmpty() ? QString() : QStringLiteral("->")) + sub;
                    w.Type = info.FieldType;
                    w.Size = info.Size;
                    // No reference table means there is nothing further to walk. If that was the
                    // last sub-step, the part is marked as ended below and keeps this column even
                    // when other parts walk on.
                    if (info.ReferenceTable.isEmpty()) {
                        w.MetaData.reset();
                        w.Table.clear();
                    } else {
                        w.Table = info.ReferenceTable;
                        w.MetaData = storage->GetMetaData(info.ReferenceTable);
                    }
                }
                if (!w.Dropped) {
                    resolved = true;
                    if (!w.MetaData)
                        w.Ended = true;
                }
            }
            sqlAttr = attr;
            sqlAlive = resolved;
        }
        // The path is passed over without an error here. If the result has no column of that name
        // either, a sort or group on it raises EUnknownFieldName in Execute.
        if (!sqlAlive && !lookupAlive)
            return;
    }

    auto field = std::make_shared<TFieldValueChain>();
    QList<TPartColumn> columns;
    // When both routes reached the end the lookup is preferred: the query then needs to fetch only
    // the key.
    if (lookupAlive && !links.isEmpty()) {
        // A part outside the route counts as a null item, so it also makes the starts differ.
        bool sameItem = true;
        TRegistryItem *firstItem = nullptr;
        bool firstSeen = false;
        for (const TPartWalk &w : std::as_const(walks)) {
            if (!firstSeen) {
                firstItem = w.InRoute ? w.StartItem : nullptr;
                firstSeen = true;
            } else if ((w.InRoute ? w.StartItem : nullptr) != firstItem)
                sameItem = false;
        }
        // When parts start from different items, a row must tell which part it came from. Each
        // part selects its own number as a constant, 0, 1 and so on, and that number picks the
        // entry of RegistryItems. The column is added once and serves all such fields.
        if (partCount > 1 && !sameItem && m_partIndexAlias.isEmpty()) {
            m_partIndexAlias = NewAlias();
            QList<TPartColumn> indexes;
            for (int p = 0; p < partCount; ++p)
                indexes << TPartColumn{QString::number(p), atInteger, 0};
            AddColumnToParts(indexes, m_partIndexAlias);
        }
        for (const TPartWalk &w : std::as_const(walks)) {
            columns << (w.InRoute ? TPartColumn{w.RouteKey, w.KeyType, w.KeySize} : TPartColumn{});
            if (!sameItem)
                field->RegistryItems << (w.InRoute ? w.StartItem : nullptr);
        }
        if (sameItem)
            field->RegistryItems << firstItem;
        // The links are appended at the tail, since they have to be followed in path order.
        std::unique_ptr<TLocalDataValueChain> *tail = &field->Next;
        for (const QString &link : std::as_const(links)) {
            *tail = std::make_unique<TLocalDataValueChain>(link);
            tail = &(*tail)->Next;
        }
        field->RegistryAttr = lookupAttr;
    } else {
        for (const TPartWalk &w : std::as_const(walks))
            columns << (w.Dropped || w.SQLPath.isEmpty() ? TPartColumn{} : TPartColumn{w.SQLPath, w.Type, w.Size});
        field->RegistryAttr = sqlAttr;
    }
    field->Alias = NewAlias();
    AddColumnToParts(columns, field->Alias);
    m_fields.insert(key, field);
    // The path keeps its own spelling here and the order of adding; the uppercase key serves only
    // for finding it.
    m_fieldOrder << name;
}

void TQueryBuilder::AddFields(const QStringList &paths)
{
    for (const QString &path : paths)
        AddField(path);
}

void TQueryBuilder::AddCalcField(const QString &name, TAttrType attrType)
{
    KernelAssert(!m_calcFields.contains(name.toUpper()), QStringLiteral("Calc field added twice: ") + name);
    // Only a name and a type: the query supplies no value, and the column stays unset after
    // ReadRows until something else writes it.
    m_calcFields.insert(name.toUpper(), attrType);
    m_calcOrder << name;
}

void TQueryBuilder::AddGroupField(const QString &path)
{
    // Makes sure that the column exists, because Execute looks group fields up by name.
    // AddSortField and AddAggregate do the same.
    AddField(path);
    m_groupFields << path;
}

void TQueryBuilder::AddSortField(const QString &path, bool descending)
{
    AddField(path);
    m_sortFields << path;
    // Kept parallel to m_sortFields: the comparison in SortRows uses one index for both.
    m_descending << descending;
}

void TQueryBuilder::AddAggregate(const QString &path, const IQueryFieldAggregatePtr &aggregate,
                                 const QString &groupName)
{
    AddField(path);
    TQueryAggregateEntry e;
    e.Aggregate = aggregate;
    e.Path = path;
    e.GroupName = groupName;
    m_aggregates << e;
}

void TQueryBuilder::SetConversion(const QString &name, const IQueryFieldConversionPtr &conversion)
{
    // One conversion per name. The name need not be a column yet; ConvertRows passes over names
    // the result lacks.
    KernelAssert(!m_conversions.contains(name.toUpper()), QStringLiteral("Conversion set twice: ") + name);
    m_conversions.insert(name.toUpper(), conversion);
}

// ------------------------------------------------------------------ execution

void TQueryBuilder::FilterRow(TAttrList &, bool &) {}
// Zero leaves the order to the sort fields; any other result from an override comes before them.
int TQueryBuilder::CompareRows(const TAttrList &, const TAttrList &) { return 0; }
void TQueryBuilder::DoPrepareSelect(ISelectQueryText &, const TQueryColumnMap &) {}
void TQueryBuilder::DoSetParams(IQuery &) {}
void TQueryBuilder::DoPrepareUnion(TUnionSelectQueryText &) {}

void TQueryBuilder::Execute()
{
    KernelAssert(!m_parts.isEmpty(), QStringLiteral("The query builder has no parts"));
    DoBeforeExecute();
    auto unionText = std::make_shared<TUnionSelectQueryText>();
    for (int i = 0; i < m_parts.size(); ++i) {
        auto select = std::make_shared<TSelectQueryText>();
        select->SetFields(m_parts.at(i).Fields);
        select->SetFrom(m_parts.at(i).From);
        select->SetWhere(m_parts.at(i).Where);
        DoPrepareSelect(*select, m_columnMaps.at(i));
        // UNION ALL keeps equal rows, which may be separate records that happen to look alike.
        unionText->AddPart(select, ukUnionAll);
    }
    DoPrepareUnion(*unionText);

    IStoragePtr storage = GetStorage();
    IQueryPtr query = storage->CreateQuery(unionText);
    // The rows are read once, straight into the result: buffered first, they
    // were all held twice.
    if (auto *onDemand = dynamic_cast<IFetchOnDemand *>(query.get()))
        onDemand->SetFetchOnDemand(true);
    DoSetParams(*query);
    query->Execute();
    m_resultMetaData = query->GetMetaData();
    KernelAssert(m_resultMetaData != nullptr, QStringLiteral("The query gives no columns"));

    // The order of the steps below matters. FilterRow sees values as read, with lookups filled in
    // but not converted, while grouping and sorting work on converted values. Sorting comes last,
    // so it orders the grouped rows.
    LayOutColumns(*storage);
    ReadRows(*query);
    FilterRows();
    DoAfterLoad();
    ConvertRows();
    if (!m_groupFields.isEmpty() && !m_rows.empty()) {
        QList<int> keys;
        for (const QString &name : std::as_const(m_groupFields))
            keys << FieldIndex(name);
        m_rows = GroupRows(std::move(m_rows), keys, m_columnNames, m_aggregates, this);
    }
    if (!m_sortFields.isEmpty())
        SortRows();
    DoAfterExecute();
}

void TQueryBuilder::LayOutColumns(IStorage &storage)
{
    m_columnNames.clear();
    m_columnIndex.clear();
    m_lookupFields.clear();
    QList<TAttrType> types;
    // The row is laid out as SQL columns, then lookup fields, then calculated ones. With 3 SQL
    // columns, 2 lookup fields and 1 calculated field they take indexes 0 to 2, 3 to 4, and 5.
    // ReadRows counts on lookup fields following the SQL columns directly.
    for (int i = 0; i < m_resultMetaData->FieldCount(); ++i) {
        m_columnNames << m_resultMetaData->FieldInfo(i).Name;
        types << m_resultMetaData->FieldInfo(i).FieldType;
    }
    const int partIndexColumn = m_partIndexAlias.isEmpty() ? -1 : m_resultMetaData->FindFieldIndex(m_partIndexAlias);
    for (const QString &name : std::as_const(m_fieldOrder)) {
        const auto &field = m_fields.value(name.toUpper());
        field->SQLColumn = m_resultMetaData->FieldIndex(field->Alias);
        field->PartIndexColumn = partIndexColumn;
        // The SQL column of such a field holds the key and keeps its alias as name; the value gets
        // a column of its own below.
        if (field->ServedByLookup())
            continue;
        m_columnNames[field->SQLColumn] = name;
        m_columnIndex.insert(name.toUpper(), field->SQLColumn);
    }
    for (const QString &name : std::as_const(m_fieldOrder)) {
        const auto &field = m_fields.value(name.toUpper());
        if (!field->ServedByLookup())
            continue;
        // The type of the last link's field in each starting item's chain.
        TAttrType type = atInteger;
        // Each starting item may lead to a field of another type, so the types are merged; a null
        // start adds nothing. Merging begins at integer, so a boolean lookup field gets an integer
        // column.
        for (TRegistryItem *start : std::as_const(field->RegistryItems)) {
            TRegistryItem *item = start;
            for (const TLocalDataValueChain *link = field->Next.get(); link && item; link = link->Next.get()) {
                // Links before the last only lead on to the referenced item; the last one alone
                // decides the type.
                if (link->Next) {
                    item = NextLookupItem(item, link->FieldName);
                    continue;
                }
                if (TAttrInfo *info = LookupFieldInfo(item, link->FieldName)) {
                    TAttrType linkType = atInteger;
                    KernelAssert(GetAttrTypeToFieldTypeLink().FieldTypeToAttrType(
                                     GetAttrTypeToFieldTypeLink().GetFieldType(info), linkType),
                                 QStringLiteral("A lookup field without attribute type: ") + link->FieldName);
                    type = MergeTypes(type, linkType);
                } else if (!LookupRows(item))
                    type = MergeTypes(type, LookupColumnType(storage, item, link->FieldName));
            }
        }
        m_columnIndex.insert(name.toUpper(), int(m_columnNames.size()));
        m_columnNames << name;
        types << type;
        m_lookupFields << field;
    }
    for (const QString &name : std::as_const(m_calcOrder)) {
        m_columnIndex.insert(name.toUpper(), int(m_columnNames.size()));
        m_columnNames << name;
        types << m_calcFields.value(name.toUpper());
    }
    // Shared by all rows, including those inserted later.
    m_rowDescription = std::make_shared<TAttrListDescription>(types);
}

void TQueryBuilder::ReadRows(IQuery &query)
{
    m_rows.clear();
    const int sqlColumns = m_resultMetaData->FieldCount();
    // One index per lookup dataset met along the chains, made once.
    std::unordered_map<TRegistryItem *, std::unique_ptr<TLookupIndex>> indexes;
    auto indexOf = [&indexes](TRegistryItem *item) -> TLookupIndex & {
        auto &slot = indexes[item];
        // Fields that pass through the same dataset share its index, so its rows are not indexed
        // again for each field. The cached values remain separate for each link.
        if (!slot)
            slot = std::make_unique<TLookupIndex>(item);
        return *slot;
    };
    // The items each link fetches from, per starting item.
    struct TLinkStep
    {
        TLookupIndex *Index;
        QString Field;
        std::unordered_map<qint64, TVariant> Values; // by key, as looked up so far
    };
    struct TLinkPlan
    {
        QList<TRegistryItem *> Starts;
        std::vector<std::vector<TLinkStep>> Steps; // per start
    };
    QList<TLinkPlan> plans;
    for (const auto &field : std::as_const(m_lookupFields)) {
        TLinkPlan plan;
        plan.Starts = field->RegistryItems;
        for (TRegistryItem *start : std::as_const(field->RegistryItems)) {
            std::vector<TLinkStep> steps;
            TRegistryItem *item = start;
            for (const TLocalDataValueChain *link = field->Next.get(); link; link = link->Next.get()) {
                // A link without an item gets no index, and rows that arrive at it end with null.
                steps.push_back({item ? &indexOf(item) : nullptr, link->FieldName, {}});
                item = NextLookupItem(item, link->FieldName);
            }
            plan.Steps.push_back(std::move(steps));
        }
        plans << std::move(plan);
    }

    // The numbers go straight from the fetched message into the row where the query can.
    auto *direct = dynamic_cast<IAttrListColumnSource *>(&query);
    // CopyColumn answers false for a column it did not copy, which is then read through a variant.
    // Nulls are not written: a fresh row's value is left as it was made.
    while (query.Next()) {
        auto row = std::make_unique<TAttrList>(m_rowDescription);
        for (int c = 0; c < sqlColumns; ++c) {
            if (direct && direct->CopyColumn(c, *row, c))
                continue;
            const TVariant v = query.GetValue(c);
            if (!v.IsNull())
                row->SetValue(c, v);
        }
        for (int f = 0; f < m_lookupFields.size(); ++f) {
            const TFieldValueChain &field = *m_lookupFields.at(f);
            TLinkPlan &plan = plans[f];
            int start = 0;
            if (plan.Starts.size() > 1) {
                const TVariant part = field.PartIndexColumn >= 0 ? query.GetValue(field.PartIndexColumn) : TVariant();
                // Several starts but no part number gives -1, which leaves the value null instead
                // of picking a wrong dataset.
                start = part.IsNullOrEmpty() ? -1 : part.AsInteger();
            }
            TVariant value = TVariant::Null();
            if (start >= 0 && size_t(start) < plan.Steps.size()) {
                value = query.GetValue(field.SQLColumn);
                // The result of one link is the key of the next: key 5 may give the reference 12,
                // and 12 the name wanted. An empty result ends the chain.
                for (TLinkStep &step : plan.Steps[size_t(start)]) {
                    if (!step.Index) {
                        value = TVariant::Null();
                        break;
                    }
                    value = step.Index->CachedLookup(value, step.Field, step.Values);
                    if (value.IsNullOrEmpty())
                        break;
                }
            }
            if (!value.IsNullOrEmpty())
                row->SetValue(sqlColumns + f, value);
        }
        m_rows.push_back(std::move(row));
    }
}

void TQueryBuilder::FilterRows()
{
    DoBeforeFilter();
    // Goes from the end so that an erased row does not shift those still to be visited. FilterRow
    // therefore meets the rows last to first.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        bool keep = true;
        FilterRow(*m_rows[size_t(i)], keep);
        if (!keep)
            m_rows.erase(m_rows.begin() + i);
    }
    DoAfterFilter();
}

void TQueryBuilder::ConvertRows()
{
    struct TPending
    {
        int Column;
        std::vector<TVariant> Values;
    };
    // Results are collected first, so a conversion that reads other columns of the row gets the
    // same input whatever order the conversions run in. The cost is one extra value per row for
    // each conversion.
    std::vector<TPending> pending;
    for (auto it = m_conversions.cbegin(); it != m_conversions.cend(); ++it) {
        const int column = FindFieldIndex(it.key());
        if (column < 0)
            continue;
        it.value()->Prepare(this);
        TPending p{column, {}};
        p.Values.reserve(m_rows.size());
        for (const auto &row : m_rows) {
            TVariant result;
            it.value()->Convert(row->GetValue(column), *row, result);
            p.Values.push_back(std::move(result));
        }
        pending.push_back(std::move(p));
    }
    // Each conversion saw the values as read; only now are they written.
    for (const TPending &p : pending)
        for (size_t r = 0; r < m_rows.size(); ++r) {
            // A conversion that sets no result leaves its column null, not the value it had.
            if (p.Values[r].IsEmpty())
                m_rows[r]->SetValue(p.Column, TVariant::Null());
            else
                m_rows[r]->SetValue(p.Column, p.Values[r]);
        }
}

void TQueryBuilder::SortRows()
{
    m_sortKeyColumns.clear();
    for (const QString &name : std::as_const(m_sortFields))
        m_sortKeyColumns << FieldIndex(name);
    const TAttrListComparer comparer(m_sortKeyColumns);
    std::vector<TAttrList *> rows;
    rows.reserve(m_rows.size());
    for (const auto &row : m_rows)
        rows.push_back(row.get());
    const TAttrListSortKeys keys(rows, comparer);
    struct TContext
    {
        TQueryBuilder *Builder;
        const std::vector<TAttrList *> &Rows;
        const TAttrListSortKeys &Keys;
    };
    // Positions are sorted, not rows, because the prepared keys are addressed by a row's original
    // position. With an order of 2, 0, 1 the old row 2 comes first.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The flag is up only while the comparisons run, and is lowered on an exception too. The rows
    // are moved after the sort, so a comparison that throws leaves them in their former order.
    m_finalSort = true;
    try {
        SortList(
            order.begin(), order.end(),
            [](const TContext &c, size_t a, size_t b) {
                // The subclass's comparison decides first. Sort fields follow in the order they
                // were added, each turned round by its own descending flag.
                if (const int own = c.Builder->CompareRows(*c.Rows[a], *c.Rows[b]))
                    return own;
                for (int k = 0; k < c.Builder->m_descending.size(); ++k)
                    if (const int r = c.Keys.CompareColumn(a, b, k))
                        return c.Builder->m_descending.at(k) ? -r : r;
                return 0;
            },
            TContext{this, rows, keys});
    } catch (...) {
        m_finalSort = false;
        throw;
    }
    m_finalSort = false;
    TAttrListRows sorted;
    sorted.reserve(m_rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
}

// ------------------------------------------------------------------ reading

void TQueryBuilder::CheckExecuted() const
{
    KernelAssert(Executed(), QStringLiteral("The query builder has not been executed"));
}

TAttrList *TQueryBuilder::GetRow(int index) const
{
    CheckExecuted();
    return m_rows.at(size_t(CheckIndex(index, 0, RowCount() - 1))).get();
}

void TQueryBuilder::DeleteRow(int index)
{
    CheckIndex(index, 0, RowCount() - 1);
    // Pointers to this row end here; those to other rows remain good, since each row is held
    // through its own pointer.
    m_rows.erase(m_rows.begin() + index);
}

TAttrList *TQueryBuilder::InsertRow(int index)
{
    CheckExecuted();
    // An index equal to the row count is allowed and appends.
    CheckIndex(index, 0, RowCount());
    auto it = m_rows.insert(m_rows.begin() + index, std::make_unique<TAttrList>(m_rowDescription));
    return it->get();
}

QList<TAttrList *> TQueryBuilder::InsertRowsAfter(const QList<int> &after)
{
    CheckExecuted();
    TAttrListRows rows;
    rows.reserve(m_rows.size() + size_t(after.size()));
    QList<TAttrList *> added;
    qsizetype next = 0;
    // Starting at -1 lets an entry of -1 put a row before the first. Entries must ascend and may
    // repeat: with three rows, -1, 1, 1 gives new, 0, 1, new, new, 2. One pass places them all,
    // without moving the tail for each insertion.
    for (int i = -1; i < RowCount(); ++i) {
        if (i >= 0)
            rows.push_back(std::move(m_rows[size_t(i)]));
        for (; next < after.size() && after.at(next) == i; ++next) {
            rows.push_back(std::make_unique<TAttrList>(m_rowDescription));
            added << rows.back().get();
        }
    }
    // An entry is left over when the list does not ascend or names no row. For 2, 0 the pass takes
    // 2 at the last row and never meets 0.
    if (next < after.size()) {
        // Nothing changed yet for the caller: the rows go back as they were.
        TAttrListRows restored;
        for (auto &row : rows)
            if (!added.contains(row.get()))
                restored.push_back(std::move(row));
        m_rows = std::move(restored);
        KernelAssert(false, QStringLiteral("InsertRowsAfter: the indexes are not ascending row indexes"));
    }
    m_rows = std::move(rows);
    return added;
}

int TQueryBuilder::FindFieldIndex(const QString &name) const
{
    CheckExecuted();
    // Paths and calculated names are looked for first; the parts' own columns and the generated
    // aliases are found through the result's metadata.
    const auto it = m_columnIndex.constFind(name.toUpper());
    if (it != m_columnIndex.cend())
        return it.value();
    return m_resultMetaData->FindFieldIndex(name);
}

int TQueryBuilder::FieldIndex(const QString &name) const
{
    const int index = FindFieldIndex(name);
    if (index < 0)
        throw EUnknownFieldName(name);
    return index;
}

QString TQueryBuilder::GetFieldName(int index) const
{
    CheckExecuted();
    // The key column of a lookup field answers with its alias here, not with the field's path.
    return m_columnNames.at(CheckIndex(index, 0, int(m_columnNames.size()) - 1));
}

int TQueryBuilder::FieldCount() const
{
    CheckExecuted();
    return int(m_columnNames.size());
}

bool TQueryBuilder::GetRowValue(const QString &name, const TAttrList &row, TVariant &value) const
{
    const int index = FindFieldIndex(name);
    // An unknown name is not an error here, and the caller's value is left unchanged.
    if (index < 0)
        return false;
    value = row.GetValue(index);
    return true;
}

TRegistryAttr *TQueryBuilder::FindRegistryAttr(const QString &name) const
{
    // An added field answers with what AddField found, even if that is null; only other names are
    // searched for in the parts' tables, where the first match wins.
    if (const auto field = m_fields.value(name.toUpper()))
        return field->RegistryAttr;
    for (const TQueryPartRec &part : m_parts)
        if (TRegistryAttr *attr = GetRegistry().FindAttr(part.From, name))
            return attr;
    return nullptr;
}

QString TQueryBuilder::FieldAlias(const QString &name) const
{
    const auto field = m_fields.value(name.toUpper());
    // For a field served by a lookup this names the key column of the query, not the value shown.
    // A field not added gives an empty string.
    return field ? field->Alias : QString();
}

IQueryDataGroupsPtr TQueryBuilder::CreateGroups(const QStringList &keyFields)
{
    CheckExecuted();
    // Groups by the given keys, whatever AddGroupField was told, over the rows as they now stand,
    // including any inserted or deleted since Execute. An unknown key name raises
    // EUnknownFieldName.
    QList<int> keys;
    for (const QString &name : keyFields)
        keys << FieldIndex(name);
    return CreateQueryDataGroups(this, m_rows, keys, m_columnNames, m_aggregates);
}
