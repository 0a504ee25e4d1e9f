/*
 * Declares the parts that turn one account remains filter into a printed report, a chart and a
 * spreadsheet export, and the dialog in which that filter is set. The dialog owns the filter and
 * offers the three outputs through its report, graph and Excel interfaces. The chart description
 * and the exporter keep a bare pointer to the filter, so neither may be used after that filter is
 * gone.
 */
#pragma once
// The account remains report: its dialog, printed report, chart and export.

#include "UKCoatedCollectionReport.h"
#include "UKGraphDataDescription.h"
#include "UKReportDlg.h"
#include "UKReportTableExporter.h"

#include <memory>
#include <vector>

class QGroupBox;
class TAccountRemainsDataItems;
class TAccountRemainsFilter;
class TDBEditorLookup;
class TDBEditorRadioGroup;
class TfrDateRangeFilter;
class TObjectSelectList;

// The report owns its data items and holds the texts as a member. The filter is a constructor
// argument and no member of this class keeps it.
class TAccountRemainsReport : public TCoatedCollectionReport
{
public:
    // The texts are the dialog's: accounts, period and money type as shown.
    TAccountRemainsReport(const IReportTemplatePtr &reportTemplate, const TAccountRemainsFilter *filter,
                          const QStringList &filterTexts);
    TAccountRemainsReport(const TAccountRemainsFilter *filter, const QStringList &filterTexts);
    // Defined out of line because m_items points to a type that is just forward declared here, and
    // unique_ptr needs the complete type where it deletes.
    ~TAccountRemainsReport() override;

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    // Takes the items ready made. C++ builds the base class before m_items, so items that the base
    // needs during its own construction have to exist before this constructor starts.
    TAccountRemainsReport(const IReportTemplatePtr &reportTemplate, std::unique_ptr<TAccountRemainsDataItems> items,
                          const TAccountRemainsFilter *filter, const QStringList &filterTexts);
    std::unique_ptr<TAccountRemainsDataItems> m_items;
    qint32 m_valueType;
    QStringList m_filterTexts;
};

class TAccountRemainsGraphDataDescription : public TGraphDataDescriptionBasic
{
public:
    // The filter is not owned; every query copies it.
    TAccountRemainsGraphDataDescription(const QString &caption, const TAccountRemainsFilter *filter);
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    // No key fields: the series differ by value field, "Min" or "Max", and not by a key.
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Min"), QStringLiteral("Max")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("PeriodName")}; }
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{ED269EA2-7CBB-41D7-8FE7-F99A2461CACD}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram, ctGraph}; }
    bool LegendShowsPercent() override { return false; }
    void GetQuery(IQueryPtr &query) override;
    void GraphsBuilt(TGraphBuilder *builder) override;

    // "<caption> (<period>, <money type>)".
    static QString ChartTitle(const QString &caption, const TAccountRemainsFilter *filter);

private:
    // Not owned, so the filter has to outlive this description.
    const TAccountRemainsFilter *m_filter;
};

class TAccountRemainsReportTableExporter : public TReportTableExporter
{
public:
    explicit TAccountRemainsReportTableExporter(const TAccountRemainsFilter *filter);
    ~TAccountRemainsReportTableExporter() override;

protected:
    QString GetTitle() override;
    void PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount) override;
    TRegistryAttr *GetFieldAttr(const QString &column) override;
    // "PeriodDate": the day of a line of days, a date in the sheet.
    TVariant GetCalculatedValue(IQuery &query, int rowIndex, const QString &column) override;

private:
    const TAccountRemainsFilter *m_filter;
    // Holds the attributes for as long as the exporter lives, since GetFieldAttr hands out bare
    // pointers.
    std::vector<std::shared_ptr<TRegistryAttr>> m_attrs;
};

// TfrmReportDlg stands first among the bases because moc requires the QObject base to come first;
// the interfaces follow it.
class TfrmAccountRemainsReportDlg : public TfrmReportDlg,
                                    public IReportDlgReport,
                                    public IReportDlgGraph,
                                    public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmAccountRemainsReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmAccountRemainsReportDlg() override;

    QGroupBox *gbPeriod = nullptr;
    TfrDateRangeFilter *frDateRange = nullptr;
    TDBEditorRadioGroup *rgGroupType = nullptr;
    TDBEditorRadioGroup *rgValueType = nullptr;
    TDBEditorLookup *edMoneyType = nullptr;
    TObjectSelectList *oslFilters = nullptr;

    TCoatedObject *GetFilter() override;
    QString GetGraphFormId() override { return QStringLiteral("AccountRemainsGraph"); }
    // The pointer stays the dialog's property and ends with it.
    TAccountRemainsFilter *Filter() const { return m_filter.get(); }

    void GetReport(IReportPtr &report) override;
    void GetGraphData(IGraphDataDescriptionPtr &description) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    QStringList FilterTexts() const;
    // Forward declared type again, which is why the destructor is declared here and defined
    // elsewhere.
    std::unique_ptr<TAccountRemainsFilter> m_filter;
};
