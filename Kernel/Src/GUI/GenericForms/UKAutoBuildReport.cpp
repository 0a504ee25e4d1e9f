/*
 * Builds a report's data from the names its own template uses. BeforePrepare collects those names,
 * adds them to the builder as fields, runs the query and gives the row count to a small dataset
 * that holds only a count and a position. The values stay in the builder: GetValue asks the base
 * report first, then reads the builder's row at the dataset's position.
 */
#include "UKAutoBuildReport.h"

#include <QSet>

namespace {

// Walks expressions as preparation would, writing down the names asked for.
class TNameCollector : public IReportExprContext
{
public:
    QStringList Names;

    TVariant NameValue(const QString &name) override
    {
        // Names are compared in upper case but kept in the spelling met first: "Name" followed by
        // "NAME" leaves just "Name".
        if (!m_seen.contains(name.toUpper())) {
            m_seen.insert(name.toUpper());
            Names << name;
        }
        return {};
    }
    TVariant Aggregate(const QString &, const TReportExprNode *arg) override
    {
        if (arg)
            EvalReportExpr(*arg, *this);
        return {};
    }
    TVariant UserFunction(const QString &, const TVariantDynArray &, const QStringList &) override { return {}; }
    int PageNumber() override { return 1; }
    int TotalPages() override { return 1; }

private:
    QSet<QString> m_seen;
};

// Every name node is met, whatever the operations around it would make of
// empty test values (a division by one, for instance).
void Walk(const TReportExprNode &node, TNameCollector &collector)
{
    if (node.Kind == TReportExprNode::ekName) {
        EvalReportExpr(node, collector);
        return;
    }
    for (const TReportExprNodePtr &arg : node.Args)
        Walk(*arg, collector);
}

} // namespace

class TAutoBuildReport::TUserDataset : public IReportDataSource
{
public:
    int Count = 0;
    int Current = -1;
    int RecordCount() override { return Count; }
    int RecNo() override { return Current; }
    void SetRecNo(int index) override { Current = index; }
    // Always false, since the rows live in the builder and GetValue fetches from there.
    bool GetFieldValue(const QString &, TVariant &) override { return false; }
};

TAutoBuildReport::TAutoBuildReport(const IReportTemplatePtr &reportTemplate, const IReportCalcFieldsPtr &calcFields,
                                   TReportData *builder)
    : TFreeRepBasedReport(reportTemplate, calcFields)
    , m_builder(builder)
    , m_dataset(std::make_unique<TUserDataset>())
{
}

TAutoBuildReport::~TAutoBuildReport() = default;

QStringList TAutoBuildReport::CollectNames(const TReportDocument &document)
{
    TNameCollector collector;
    for (const TReportBand &band : document.Bands) {
        if (band.Kind == TReportBandKind::GroupHeader)
            Walk(*ParseReportExpr(band.Condition), collector);
        for (const TReportItem &item : band.Items)
            if (item.Kind == TReportItemKind::Text)
                for (const TReportTextPart &part : SplitReportText(item.Text))
                    if (part.Expr)
                        Walk(*part.Expr, collector);
    }
    return collector.Names;
}

void TAutoBuildReport::BeforePrepare(TReportDocument &document)
{
    TFreeRepBasedReport::BeforePrepare(document);
    SetDataSource(m_dataset.get());
    m_builder->Prepare();
    // The fields must be added before Execute, so that the query brings them. BeforeOpenQuery runs
    // when they are all in place, and AfterOpenQuery runs before the rows are counted.
    m_builder->AddFields(CollectNames(document));
    BeforeOpenQuery(document);
    m_builder->Execute();
    AfterOpenQuery(document);
    m_dataset->Count = m_builder->RowCount();
    m_dataset->Current = -1;
}

int TAutoBuildReport::GetCurrentRow()
{
    // With 3 rows, position 3 gives row 2. With no rows, position 0 gives -1, which GetValue's
    // range check turns away.
    if (m_dataset->Current >= m_dataset->Count)
        return m_dataset->Count - 1;
    return m_dataset->Current;
}

void TAutoBuildReport::GetValue(const QString &name, TVariant &value)
{
    TFreeRepBasedReport::GetValue(name, value);
    // A value from the base wins over a column of the same name. When the builder has none either,
    // the value stays empty.
    if (!value.IsEmpty())
        return;
    const int row = GetCurrentRow();
    if (row >= 0 && row < m_builder->RowCount()) {
        TVariant v;
        if (m_builder->GetRowValue(name, *m_builder->GetRow(row), v))
            value = v;
    }
}
