/*
 * Feeds a report from a collection in memory. BeforePrepare has the dataset run a collection query
 * and copy its rows, then makes it the report's data source. The report moves the position through
 * SetRecNo, and GetFieldValue and CurrentFieldValue read the row at that position.
 */
#include "UKCoatedCollectionReport.h"

#include "UKCoatedObjectQuery.h"

// The items' values as the collection query reads them.
class TCoatedCollectionReport::TCollectionDataset : public IReportDataSource
{
public:
    void Load(TCoatedCollection *collection)
    {
        TCoatedCollectionQuery query(collection);
        query.Execute();
        m_metaData = query.GetMetaData();
        m_rows.clear();
        while (query.Next()) {
            TVariantDynArray row;
            // Cells are stored in metadata order, so the index FindFieldIndex returns for a name
            // also picks the cell in a row.
            for (int i = 0; i < m_metaData->FieldCount(); ++i)
                row << query.GetValue(i);
            m_rows << row;
        }
        m_current = -1;
    }
    int RecordCount() override { return int(m_rows.size()); }
    int RecNo() override { return m_current; }
    void SetRecNo(int index) override { m_current = index; }
    bool GetFieldValue(const QString &name, TVariant &value) override
    {
        // Before the first Load there is no metadata, and right after it the position is -1; both
        // count as having no value.
        if (!m_metaData || m_current < 0 || m_current >= m_rows.size())
            return false;
        const int index = m_metaData->FindFieldIndex(name);
        if (index < 0)
            return false;
        value = m_rows[m_current][index];
        return true;
    }

private:
    IMetaDataPtr m_metaData;
    QList<TVariantDynArray> m_rows;
    int m_current = -1;
};

TCoatedCollectionReport::TCoatedCollectionReport(const IReportTemplatePtr &reportTemplate,
                                                 const IReportCalcFieldsPtr &calcFields, TCoatedCollection *collection)
    : TFreeRepBasedReport(reportTemplate, calcFields)
    , m_collection(collection)
    , m_dataset(std::make_unique<TCollectionDataset>())
{
}

TCoatedCollectionReport::~TCoatedCollectionReport() = default;

void TCoatedCollectionReport::BeforePrepare(TReportDocument &document)
{
    TFreeRepBasedReport::BeforePrepare(document);
    // Loading on each preparation replaces the earlier rows, so the report shows the collection as
    // it stands then.
    m_dataset->Load(m_collection);
    SetDataSource(m_dataset.get());
}

bool TCoatedCollectionReport::CurrentFieldValue(const QString &name, TVariant &value) const
{
    return m_dataset->GetFieldValue(name, value);
}
