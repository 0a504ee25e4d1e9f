/*
 * Declares the dialog and the three outputs it can produce from the same TCashFlowReportData. The
 * dialog owns the data and implements one interface per output; the report, the graph description
 * and the exporter borrow it through pointers and adapt it to their base classes. The data must
 * therefore live longer than any of them.
 */
#pragma once
// The cash flow report: its dialog, printed report, chart and export.

#include "UKAutoBuildReport.h"
#include "UKGraphDataDescription.h"
#include "UKReportDlg.h"
#include "UKReportTableExporter.h"

#include <memory>

class QGroupBox;
class TCashFlowReportData;
class TDBEditorLookup;
class TDBEditorRadioGroup;
class TfrDateRangeFilter;
class TObjectSelectList;

// Amounts one line each, formatted as the transaction registry's amounts.
QString CashFlowAmountsText(const QList<double> &values);
// The money types' display texts, one line each.
QString CashFlowMoneyTypesText(const TIdArray &moneyTypes);

// Adds the filter texts and the opening, running and closing remains to the values a template can
// name.
class TCashFlowReport : public TAutoBuildReport
{
public:
    explicit TCashFlowReport(TCashFlowReportData *data);
    TCashFlowReport(const IReportTemplatePtr &reportTemplate, TCashFlowReportData *data);
    static QString TemplateFileName(TCashFlowReportData *data);

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    TCashFlowReportData *m_data;
};

// Describes a histogram with one bar per transaction kind, the amount as its height and the kind's
// display text as its label.
class TCashFlowGraphDataDescription : public TGraphReportDataDescription
{
public:
    explicit TCashFlowGraphDataDescription(TCashFlowReportData *data);
    void GetGraphInfo(const TVariantDynArray &, const QString &, QString &title, quint32 &, TChartTypes &) override
    {
        // Clears just the title; the remaining arguments keep what the caller put in them.
        title.clear();
    }
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Amount")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("ObjectTypeDisplay")}; }
    // The kind: a transfer's two sides share their text and keep a bar each.
    bool GetXField(QString &name, bool &isNumeric) override
    {
        name = QStringLiteral("ObjectType");
        isNumeric = true;
        return true;
    }
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{AA0FADDC-1994-4D8D-8589-964561068F03}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram}; }
    bool ColorsByPoint() override { return true; }
};

// Mixes two sources of column descriptions: attributes built here for dates, kinds and remains,
// and the transaction registry's for the rest.
class TCashFlowReportTableExporter : public TReportDataTableExporter
{
public:
    explicit TCashFlowReportTableExporter(TCashFlowReportData *data);

protected:
    QString GetTitle() override;
    QStringList GetColumns() override;
    TRegistryAttr *GetFieldAttr(const QString &column) override;
    TVariant GetCalculatedValue(IQuery &query, int rowIndex, const QString &column) override;

private:
    TCashFlowReportData *m_data;
    // Keeps the attributes alive, since GetFieldAttr returns raw pointers into it. Its order is
    // fixed by the constructor.
    std::vector<std::shared_ptr<TRegistryAttr>> m_own;
};

class TfrmCashFlowReportDlg : public TfrmReportDlg, public IReportDlgReport, public IReportDlgGraph, public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmCashFlowReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    // Defined in the .cpp file, where TCashFlowReportData is complete; the unique_ptr could not
    // delete the forward-declared type here.
    ~TfrmCashFlowReportDlg() override;

    // The editors are null until InitForm builds them.
    QGroupBox *gbPeriod = nullptr;
    TfrDateRangeFilter *frDateRange = nullptr;
    TDBEditorRadioGroup *rgGroupType = nullptr;
    TDBEditorLookup *edMoneyType = nullptr;
    TObjectSelectList *oslFilters = nullptr;

    TCoatedObject *GetFilter() override;
    // Ownership stays with the dialog; null before InitForm.
    TCashFlowReportData *Data() const { return m_data.get(); }

    void GetReport(IReportPtr &report) override;
    void GetGraphData(IGraphDataDescriptionPtr &description) override;
    void FillExcelData(IExcelData &data) override;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void BeforeShowReport() override;
    void BeforeShowGraph() override;
    void BeforeExcelExport() override;

private:
    // Shared by the filter editors and all outputs, and created in InitForm rather than in the
    // constructor.
    std::unique_ptr<TCashFlowReportData> m_data;
};
