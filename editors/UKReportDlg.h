#pragma once
// The base of the report dialogs: a child-window dialog that edits the
// report's filter and stays open after each output, so the user may change
// the filter and run again. The outputs it offers (printed report, chart,
// spreadsheet) follow from the capability interfaces its class implements.
// The filter last used is kept per user with the dialog's window settings.

#include "UKCoatedDataSet.h"
#include "UKExcelData.h"
#include "UKFormSettings.h"
#include "UKGenericMDIDlg.h"
#include "UKGraphDataDescription.h"
#include "UKReport.h"

#include <functional>

class QMenu;
class QToolButton;

class IReportDlgReport
{
public:
    virtual ~IReportDlgReport() = default;
    virtual void GetReport(IReportPtr &report) = 0;
};

class IReportDlgGraph
{
public:
    virtual ~IReportDlgGraph() = default;
    virtual void GetGraphData(IGraphDataDescriptionPtr &description) = 0;
};

class IReportDlgExcel
{
public:
    virtual ~IReportDlgExcel() = default;
    virtual void FillExcelData(IExcelData &data) = 0;
};

class TfrmReportDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmReportDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmReportDlg() override;

    QPushButton *btnGraph;
    QPushButton *btnExcel;
    QToolButton *abExtra;
    QMenu *pmExtra;
    QAction *miGraph;
    QAction *miExcel;
    TCoatedObjDataSet *codFilter;
    TDataSource *dsFilter;

    // The dialog's filter (owned by the dialog).
    virtual TCoatedObject *GetFilter() = 0;
    virtual QString GetGraphFormId() { return QStringLiteral("GraphForm"); }

    // "График" and "В Excel" as the user runs them.
    void RunGraph();
    void RunExcel();

protected:
    void InitForm() override;
    void DoOK() override;
    void showEvent(QShowEvent *event) override;

    virtual void BeforeShowGraph() {}
    virtual void AfterShowGraph() {}
    virtual void BeforeShowReport() {}
    virtual void AfterShowReport() {}
    virtual void BeforeExcelExport() {}
    virtual void AfterExcelExport() {}

    void ShowReport();
    void ShowGraph();
    void ExportToExcel();

    // The outputs the dialog answers: by default the interfaces its class implements.
    virtual IReportDlgReport *ReportCapability() { return dynamic_cast<IReportDlgReport *>(this); }
    virtual IReportDlgGraph *GraphCapability() { return dynamic_cast<IReportDlgGraph *>(this); }
    virtual IReportDlgExcel *ExcelCapability() { return dynamic_cast<IReportDlgExcel *>(this); }

private:
    // The OK path through a button, unless an editor keeps the focus.
    void RunThroughButton(QWidget *button, const std::function<void()> &action);

    std::function<void()> m_pendingAction;
    bool m_grownToLayout = false;
};

class TReportDlgSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TReportDlgSettings, TUniqueFormSizePosSettings)
public:
    // An object of the dialog's filter class.
    std::unique_ptr<TCoatedObject> Filter = std::make_unique<TCoatedObject>();
    static void Published(TPublisher<TReportDlgSettings> &p) { p.Field("Filter", &TReportDlgSettings::Filter); }
    void SetForm(TfrmUnique *form) override;
    void ApplyToForm() override;
    void ReadFromForm() override;
    // A dialog with a key shows a stored report: it neither takes nor overwrites the user's last filter.
    virtual bool KeepsFilter() const;
};
