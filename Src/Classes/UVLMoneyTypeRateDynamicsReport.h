/*
 * Declares three outputs driven by one kind of filter: a printed report, a chart description and a
 * table exporter. Each keeps a raw pointer to the filter, not a copy, so the filter must stay
 * alive while they work. The report also owns a collection of rates, while the chart and the
 * exporter supply their rows through a query they fill in on request.
 */
#pragma once
// The printed report, chart and spreadsheet export of the exchange-rate dynamics.

#include "UKCoatedCollectionReport.h"
#include "UKGraphDataDescription.h"
#include "UKReportTableExporter.h"

#include <memory>

class TMoneyTypeRateDynamicsData;
class TMoneyTypeRateDynamicsReportFilter;

class TMoneyTypeRateDynamicsReport : public TCoatedCollectionReport
{
public:
    explicit TMoneyTypeRateDynamicsReport(const TMoneyTypeRateDynamicsReportFilter *filter);
    TMoneyTypeRateDynamicsReport(const IReportTemplatePtr &reportTemplate,
                                 const TMoneyTypeRateDynamicsReportFilter *filter);
    // Only declared here because TMoneyTypeRateDynamicsData is an incomplete type in this header,
    // and unique_ptr needs the full type to delete it.
    ~TMoneyTypeRateDynamicsReport() override;

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    // Base classes are constructed before members, so taking the collection as a parameter makes
    // it available to the base constructor before m_data takes it over.
    TMoneyTypeRateDynamicsReport(const IReportTemplatePtr &reportTemplate,
                                 std::unique_ptr<TMoneyTypeRateDynamicsData> data,
                                 const TMoneyTypeRateDynamicsReportFilter *filter);
    // The other money type of the pair of the report's current row.
    qint64 EffBuyMoneyType();

    std::unique_ptr<TMoneyTypeRateDynamicsData> m_data;
    const TMoneyTypeRateDynamicsReportFilter *m_filter;
};

class TMoneyTypeRateDynamicsGraphDataDescription : public TGraphDataDescriptionBasic
{
public:
    // The filter is not owned; every query reads it.
    TMoneyTypeRateDynamicsGraphDataDescription(const QString &text, const TMoneyTypeRateDynamicsReportFilter *filter);
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override { names = {QStringLiteral("EffBuyMoneyType")}; }
    // EffInvRate is the price of one unit of the money type bought, in the money type sold: a
    // rising line means the bought one gets dearer.
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("EffInvRate")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("RateDate")}; }
    bool GetXField(QString &name, bool &isNumeric) override;
    void GetValueFormats(QStringList &formats) override;
    // One fixed id, the same for every filter, whatever pair or period is chosen.
    QString GetSettingsId() override { return QStringLiteral("{D4373D80-99B6-4BFE-8977-FCE7C7A88294}"); }
    TChartTypes GetChartTypes() override { return {ctGraph}; }
    void GetQuery(IQueryPtr &query) override;
    void GraphsBuilt(TGraphBuilder *builder) override;

private:
    const TMoneyTypeRateDynamicsReportFilter *m_filter;
};

class TMoneyTypeRateDynamicsReportTableExporter : public TReportTableExporter
{
public:
    explicit TMoneyTypeRateDynamicsReportTableExporter(const TMoneyTypeRateDynamicsReportFilter *filter);

protected:
    QString GetTitle() override;
    void PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount) override;
    TRegistryAttr *GetFieldAttr(const QString &column) override;

private:
    const TMoneyTypeRateDynamicsReportFilter *m_filter;
};
