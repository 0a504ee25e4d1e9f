/*
 * Declares the dialog that gathers the settings of the account balance report, together with the
 * classes that print, chart and export its result. The report, the chart description and the
 * exporter each take a pointer to a TAccountBalanceReportData and keep it, while the dialog holds
 * one in a unique_ptr. The dialog implements one interface per kind of output, each answered by
 * one method, and can override a step that comes before each of them.
 */
#pragma once
// The account balance report: its dialog, printed report, chart and export.

#include "UKAutoBuildReport.h"
#include "UKGraphDataDescription.h"
#include "UKQueryDataGroups.h"
#include "UKReportDlg.h"
#include "UKReportTableExporter.h"

#include <memory>

class QSpinBox;
// Only declared here, which is enough for pointers; code that deletes or uses the data needs its
// full definition.
class TAccountBalanceReportData;
class TDBEditorLookup;
class TDBEditorNumeric;
class TDBEditorRadioGroup;
class TObjectSelectList;

class TAccountBalanceReport : public TAutoBuildReport
{
public:
    explicit TAccountBalanceReport(TAccountBalanceReportData *data);
    TAccountBalanceReport(const IReportTemplatePtr &reportTemplate, TAccountBalanceReportData *data);
    static QString TemplateFileName(TAccountBalanceReportData *data);

protected:
    void BeforePrepare(TReportDocument &document) override;
    void AfterOpenQuery(TReportDocument &document) override;
    void GetValue(const QString &name, TVariant &value) override;
    void DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2, const TVariant &arg3,
                        TVariant &value) override;

private:
    // The balances or the signs of a group's rows, one line per money type.
    QString Totals(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keys, int level, bool signs) const;

    // A plain pointer that owns nothing by itself, so the data has to live at least as long as the
    // report.
    TAccountBalanceReportData *m_data;
    IQueryDataGroupsPtr m_totals;
    IQueryDataGroupsPtr m_groupTotals;
};

class TAccountBalanceGraphDataDescription : public TGraphReportDataDescription
{
public:
    TAccountBalanceGraphDataDescription(const QString &caption, TAccountBalanceReportData *data);
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    // The chart has no key fields, so whatever the list held on entry is dropped.
    void GetKeyFields(QStringList &names) override { names.clear(); }
    // Assigning replaces the list: Balance is the single value field, however many names came in.
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Balance")}; }
    void GetLabelFields(QStringList &names) override;
    // The account or group itself, so that two of one name keep a bar each.
    bool GetXField(QString &name, bool &isNumeric) override;
    void GetValueFormats(QStringList &formats) override;
    QString GetSettingsId() override { return QStringLiteral("{5BFDEC0A-8DD3-444B-B203-47D87CD2C905}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram, ctPie}; }
    // With one value field and no keys there is one series, and a colour per point is what tells
    // its bars or slices apart.
    bool ColorsByPoint() override { return true; }
    bool AllowGraphSelection() override { return false; }

private:
    TAccountBalanceReportData *m_data;
};

class TAccountBalanceReportTableExporter : public TReportDataTableExporter
{
public:
    explicit TAccountBalanceReportTableExporter(TAccountBalanceReportData *data);

protected:
    QString GetTitle() override;
    QStringList GetColumns() override;

private:
    TAccountBalanceReportData *m_data;
};

class TfrmAccountBalanceReportDlg : public TfrmReportDlg,
                                    public IReportDlgReport,
                                    public IReportDlgGraph,
                                    public IReportDlgExcel
{
    Q_OBJECT
public:
    explicit TfrmAccountBalanceReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    // Defined in the source file, because the unique_ptr can destroy the data only where its type
    // is complete.
    ~TfrmAccountBalanceReportDlg() override;

    TDBEditorLookup *edMoneyType = nullptr;
    TDBEditorRadioGroup *rgGroupping = nullptr;
    TDBEditorRadioGroup *rgSorting = nullptr;
    TDBEditorNumeric *edGroupLevel = nullptr;
    TObjectSelectList *oslFilters = nullptr;

    TCoatedObject *GetFilter() override;
    // Lends the pointer; ownership stays with m_data, so it must not be deleted or kept after the
    // dialog is gone.
    TAccountBalanceReportData *Data() const { return m_data.get(); }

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
    std::unique_ptr<TAccountBalanceReportData> m_data;
};
