/*
 * Runs a report's query builder and presents its rows through the query interface. Executing
 * prepares the builder, gives DoPrepare its turn, executes the builder and only then describes its
 * columns. After that DoNext moves an index over the builder's rows and GetValue reads the row at
 * that index.
 */
#include "UKReportData.h"

#include "UKException.h"

void TReportData::Prepare()
{
    TQueryParts parts;
    DefineParts(parts);
    ApplyParts(parts);
    AfterPrepare();
}

namespace {
TFieldInfoArray BuilderColumns(const TQueryBuilder &builder)
{
    TFieldInfoArray fields;
    for (int i = 0; i < builder.FieldCount(); ++i) {
        TFieldInfo f;
        f.Name = builder.GetFieldName(i);
        f.FieldType = builder.RowDescription()->GetAttrType(i);
        fields << f;
    }
    return fields;
}
} // namespace

TReportDataMetaData::TReportDataMetaData(const TQueryBuilder &builder)
    : TBasicMetaData(BuilderColumns(builder))
{
}

TReportDataAsQuery::TReportDataAsQuery(TQueryBuilder *builder)
    : m_builder(builder)
{
}

TReportDataAsQuery::~TReportDataAsQuery()
{
    DetachCurrentRow();
}

TVariant TReportDataAsQuery::GetValue(int index)
{
    if (!m_metaData || m_current < 0 || m_current >= m_builder->RowCount())
        return TVariant::Null();
    CheckIndex(index, 0, m_metaData->FieldCount() - 1);
    return m_builder->GetRow(m_current)->GetValue(index);
}

// With two rows the index goes from -1 to 0, 1 and 2, then stays at 2 however often this is
// called.
bool TReportDataAsQuery::DoNext()
{
    // Past the last row the values read Null.
    if (m_current < m_builder->RowCount())
        ++m_current;
    return m_current < m_builder->RowCount();
}

void TReportDataAsQuery::DoExecute()
{
    auto *reportData = dynamic_cast<TReportData *>(m_builder);
    KernelAssert(reportData != nullptr, QStringLiteral("The query needs report data"));
    // Cleared before Prepare and Execute, so that after a failure in either GetValue gives Null.
    m_metaData.reset();
    m_current = -1;
    reportData->Prepare();
    DoPrepare(m_builder);
    m_builder->Execute();
    m_metaData = std::make_shared<TReportDataMetaData>(*m_builder);
}
