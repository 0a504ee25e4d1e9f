/*
 * Implements column lookup, rows and forward-only queries on top of a few operations that a
 * concrete query supplies. A caller runs Execute, then Next until it returns false, reading values
 * from the query or from the row that GetCurrentRow returns. That row reads through to the query
 * while it is current. If a caller still holds it when Next is called, it first takes its own copy
 * of the values, so rows can outlive the query's position. The classes at the end serve metadata
 * and values given in code through the same interfaces.
 */
#include "UKStorageUtil.h"
#include "UKException.h"
#include "UKStorageException.h"

TBasicMetaData::TBasicMetaData(const TFieldInfoArray &fieldInfos)
    : m_fields(fieldInfos)
{
    // Names are indexed in upper case, so lookup ignores case. A repeated name keeps its last
    // position: with Id at 0 and ID at 2, a lookup gives 2, while column 0 can still be reached by
    // index.
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields.at(i).Name.toUpper(), i);
}

const TFieldInfo &TBasicMetaData::FieldInfo(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw EUnknownFieldIndex(index);
    return m_fields.at(index);
}

const TFieldInfo &TBasicMetaData::FieldInfo(const QString &name) const
{
    return m_fields.at(FieldIndex(name));
}

// Gives -1 for an unknown name, where FieldIndex throws.
int TBasicMetaData::FindFieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

int TBasicMetaData::FieldIndex(const QString &name) const
{
    const int i = FindFieldIndex(name);
    if (i < 0)
        throw EUnknownFieldName(name);
    return i;
}

QList<int> TBasicMetaData::FieldIndexes(const QStringList &names) const
{
    QList<int> result;
    result.reserve(names.size());
    for (const QString &n : names)
        result << FieldIndex(n);
    return result;
}

TVariant TBasicData::GetValueByName(const QString &name)
{
    return GetValue(GetMetaData()->FieldIndex(name));
}

qint64 TBasicData::GetId()
{
    const IMetaDataPtr md = GetMetaData();
    const TVariant v = GetValue(md->FieldIndex(md->KeyFieldName()));
    // An empty value counts as no id, just like Null.
    return v.IsNullOrEmpty() ? 0 : v.AsInt64();
}

TLockCurrentRow::TLockCurrentRow(TBasicQuery *query)
    : m_query(query)
    , m_metaData(query->GetMetaData())
    , m_storage(query->GetStorage())
{
}

TVariant TLockCurrentRow::GetValue(int index)
{
    if (m_detached) {
        CheckIndex(index, 0, int(m_values.size()) - 1);
        return m_values.at(index);
    }
    return m_query->GetValue(index);
}

void TLockCurrentRow::Detach()
{
    if (m_detached)
        return;
    const int n = m_metaData ? m_metaData->FieldCount() : 0;
    m_values.reserve(n);
    // The copy must come before the two assignments below: it needs the query pointer, and once
    // the row is marked detached GetValue answers from m_values.
    for (int i = 0; i < n; ++i)
        m_values.append(m_query->GetValue(i));
    m_detached = true;
    m_query = nullptr;
}

// Leaves m_values empty, so the index range checked in GetValue becomes 0 to -1, and the dead
// query is not touched.
void TLockCurrentRow::Orphan()
{
    m_detached = true;
    m_query = nullptr;
}

TBasicQuery::~TBasicQuery()
{
    // A concrete query that did not detach its rows leaves them without values
    // rather than reading a half-destroyed object.
    if (m_currentRow && !m_currentRow->Detached())
        m_currentRow->Orphan();
    for (const auto &w : m_liveRows)
        if (auto r = w.lock())
            r->Orphan();
}

void TBasicQuery::DetachCurrentRow()
{
    // A count above 1 means that someone outside holds the row too; otherwise copying the values
    // would be wasted work.
    if (m_currentRow && m_currentRow.use_count() > 1)
        m_currentRow->Detach();
    m_currentRow.reset();
}

void TBasicQuery::Execute()
{
    m_liveRows.removeIf([](const std::weak_ptr<TLockCurrentRow> &w) { return w.expired(); });
    // A row still held by a caller is not copied here and keeps its pointer to this query. The
    // weak reference lets the destructor cut that pointer without prolonging the row's life.
    if (m_currentRow && m_currentRow.use_count() > 1 && !m_currentRow->Detached())
        m_liveRows.append(m_currentRow);
    m_currentRow.reset();
    DoExecute();
    m_atEnd = false;
    m_executed = true;
}

bool TBasicQuery::Next()
{
    if (!m_executed)
        throw EQueryNotExecuted();
    if (m_atEnd)
        return false;
    // The held row must copy its values before DoNext moves the query on. A row nobody else holds
    // is reused, so a plain loop creates no object per record.
    if (m_currentRow && m_currentRow.use_count() > 1) {
        m_currentRow->Detach();
        m_currentRow.reset();
    }
    if (!m_currentRow)
        m_currentRow = std::make_shared<TLockCurrentRow>(this);
    const bool result = DoNext();
    // Once the end is met, later calls return false without reaching DoNext, until Execute clears
    // the flag.
    m_atEnd = !result;
    return result;
}

IReadDBObjectPtr TBasicQuery::GetCurrentRow()
{
    if (!m_currentRow)
        m_currentRow = std::make_shared<TLockCurrentRow>(this);
    return m_currentRow;
}

int TBasicQuery::ParamIndex(const QString &name)
{
    const int i = FindParam(name);
    if (i < 0)
        throw EQueryParamNotFound(name);
    return i;
}

TVariant TBasicQuery::GetParamValueByName(const QString &name)
{
    return GetParamValue(ParamIndex(name));
}

void TBasicQuery::SetParamValueByName(const QString &name, const TVariant &value)
{
    SetParamValue(ParamIndex(name), value);
}

static TFieldInfoArray UserDefinedFields(const QStringList &names, const QList<TAttrType> &types)
{
    // Checked first, because the loop below indexes both lists by the position in names.
    if (names.size() != types.size())
        RaiseKernelError(QStringLiteral("TUserDefinedMetaData: names and types differ in number"));
    TFieldInfoArray fields;
    for (int i = 0; i < names.size(); ++i) {
        TFieldInfo f;
        f.Name = names.at(i);
        f.FieldType = types.at(i);
        fields << f;
    }
    return fields;
}

TUserDefinedMetaData::TUserDefinedMetaData(const QStringList &names, const QList<TAttrType> &types)
    : TBasicMetaData(UserDefinedFields(names, types))
{
}

TUserDefinedData::TUserDefinedData(const IMetaDataPtr &metaData)
    : m_metaData(metaData)
{
}

TVariant TUserDefinedData::GetValue(int index)
{
    CheckIndex(index, 0, m_metaData->FieldCount() - 1);
    const TVariantDynArray values = GetValues();
    // A row may be shorter than the metadata: with 3 columns and 2 values, index 2 gives Null.
    return index < values.size() ? values.at(index) : TVariant::Null();
}

TUserDefinedReadDBObject::TUserDefinedReadDBObject(const IMetaDataPtr &metaData, const TVariantDynArray &values)
    : TUserDefinedData(metaData)
    , m_values(values)
{
}

TUserDefinedQuery::TUserDefinedQuery(const IMetaDataPtr &metaData, const TVariantDynMatrix &rows)
    : m_metaData(metaData)
    , m_rows(rows)
{
}

TUserDefinedQuery::~TUserDefinedQuery()
{
    // Has to happen here: in the base destructor m_rows is already gone and GetValue no longer
    // resolves to this class.
    DetachCurrentRow();
}

TVariant TUserDefinedQuery::GetValue(int index)
{
    CheckIndex(index, 0, m_metaData->FieldCount() - 1);
    if (m_position < 0 || m_position >= m_rows.size())
        return TVariant::Null();
    const TVariantDynArray &row = m_rows.at(m_position);
    return index < row.size() ? row.at(index) : TVariant::Null();
}

bool TUserDefinedQuery::DoNext()
{
    // The position starts at -1 and stops at the row count. With 2 rows it goes 0, 1, 2, and the
    // last step returns false.
    if (m_position < m_rows.size())
        ++m_position;
    return m_position < m_rows.size();
}

static IMetaDataPtr IdMetaData()
{
    // The column name matches KeyFieldName of the base metadata, so GetId works on these rows:
    // CreateIdRow(5) gives 5.
    return std::make_shared<TUserDefinedMetaData>(QStringList{QStringLiteral("Id")}, QList<TAttrType>{atInt64});
}

IReadDBObjectPtr CreateIdRow(qint64 id)
{
    return std::make_shared<TUserDefinedReadDBObject>(IdMetaData(), TVariantDynArray{TVariant(id)});
}

IQueryPtr CreateEmptyIdQuery()
{
    return std::make_shared<TUserDefinedQuery>(IdMetaData(), TVariantDynMatrix{});
}
