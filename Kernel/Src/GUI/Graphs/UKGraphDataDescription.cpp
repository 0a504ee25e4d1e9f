/*
 * Lets a chart read a report's data as a query. GetQuery makes a query object that points back to
 * the description, and its DoPrepare later asks that description which key, label, value and X
 * columns to add to the report's builder.
 */
#include "UKGraphDataDescription.h"

#include "UKReportData.h"

namespace {

// The report's rows with every column the chart reads.
class TReportGraphDataAsQuery : public TReportDataAsQuery
{
public:
    TReportGraphDataAsQuery(TQueryBuilder *builder, IGraphDataDescription *description)
        : TReportDataAsQuery(builder)
        , m_description(description)
    {
    }

protected:
    void DoPrepare(TQueryBuilder *builder) override
    {
        QStringList names;
        m_description->GetKeyFields(names);
        builder->AddFields(names);
        m_description->GetLabelFields(names);
        builder->AddFields(names);
        m_description->GetValueFields(names);
        builder->AddFields(names);
        QString x;
        bool numeric = false;
        // Without an X column the name stays unused and nothing is added; the numeric flag is only
        // taken because the call requires it.
        if (m_description->GetXField(x, numeric))
            builder->AddField(x);
    }

private:
    IGraphDataDescription *m_description; // outlives the query it builds
};

} // namespace

TGraphReportDataDescription::TGraphReportDataDescription(const QString &caption, TQueryBuilder *reportData)
    : TGraphDataDescriptionBasic(caption)
    , m_reportData(reportData)
{
}

void TGraphReportDataDescription::GetQuery(IQueryPtr &query)
{
    // Runs before the query object exists, so a descendant's override can still prepare what
    // CreateGraphQuery uses.
    BeforeCreateQuery();
    query = CreateGraphQuery(m_reportData);
}

IQueryPtr TGraphReportDataDescription::CreateGraphQuery(TQueryBuilder *reportData)
{
    // The shared pointer owns the query alone: it holds this description by bare pointer and does
    // not keep it alive.
    return std::make_shared<TReportGraphDataAsQuery>(reportData, this);
}
