/*
 * Declares three consumers of one TPriceDynamicsReportData, which they point to and do not delete.
 * The chart description also implements IPriceDynamicsTotals, so a window can read the totals
 * without knowing the data class. The figures behind that interface are computed while the data
 * loads, so they mean something only after the query has run.
 */
#pragma once
// The printed report, chart and spreadsheet export of the price dynamics.

#include "UKAutoBuildReport.h"
#include "UKGraphDataDescription.h"
#include "UKReportTableExporter.h"
#include "UKType.h"

class TPriceDynamicsReportData;

class TPriceDynamicsReport : public TAutoBuildReport
{
public:
    explicit TPriceDynamicsReport(TPriceDynamicsReportData *data);
    // Takes a template chosen by the caller; the other constructor ends here too, with the default
    // one.
    TPriceDynamicsReport(const IReportTemplatePtr &reportTemplate, TPriceDynamicsReportData *data);

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    // The same object the base class receives, kept under its own type to reach Filter().
    TPriceDynamicsReportData *m_data;
};

// The totals the chart window shows beside the lines.
class IPriceDynamicsTotals : public IInterface
{
public:
    // Taken in DoAfterLoad, before DoAfterExecute appends the copies per trade place, so that a
    // purchase counts once.
    virtual double GetTotalSum() = 0;
    virtual double GetTotalQty() = 0;
    // Weighted by quantity: the total sum divided by the total quantity, not the mean of the row
    // prices.
    virtual double GetAvgPrice() = 0;
    // Without rows both bounds are 0, which can also be a real price.
    virtual double GetMinPrice() = 0;
    virtual double GetMaxPrice() = 0;
    virtual TId GetMoneyType() = 0;
    virtual TId GetUnitType() = 0;
};

// One line per trade place and one for all of them, that one with a trend.
class TPriceDynamicsGraphDataDescription : public TGraphReportDataDescription, public IPriceDynamicsTotals
{
public:
    TPriceDynamicsGraphDataDescription(const QString &caption, TPriceDynamicsReportData *data);
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    // Rows with equal GroupTradePlace form one line, and the empty value gathers all purchases.
    void GetKeyFields(QStringList &names) override { names = {QStringLiteral("GroupTradePlace")}; }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Price")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("TransferDate")}; }
    bool GetXField(QString &name, bool &isNumeric) override;
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{96406703-71CC-4FF8-9892-21CFD4C3DA61}"); }
    TChartTypes GetChartTypes() override { return {ctGraph}; }
    // Prices along a line do not add up to a whole, so a share of it would mean nothing.
    bool LegendShowsPercent() override { return false; }
    void GraphsBuilt(TGraphBuilder *builder) override;

    double GetTotalSum() override;
    double GetTotalQty() override;
    double GetAvgPrice() override;
    double GetMinPrice() override;
    double GetMaxPrice() override;
    TId GetMoneyType() override;
    TId GetUnitType() override;

    // "Динамика цен (<commodity>, <period>, <money type>)".
    static QString ChartTitle(TPriceDynamicsReportData *data);

private:
    TPriceDynamicsReportData *m_data;
};

class TPriceDynamicsReportTableExporter : public TReportDataTableExporter
{
public:
    explicit TPriceDynamicsReportTableExporter(TPriceDynamicsReportData *data);

protected:
    QString GetTitle() override;
    QStringList GetColumns() override;
    // The purchase day is captioned as the expense's date.
    TRegistryAttr *GetFieldAttr(const QString &column) override;

private:
    TPriceDynamicsReportData *m_data;
};
