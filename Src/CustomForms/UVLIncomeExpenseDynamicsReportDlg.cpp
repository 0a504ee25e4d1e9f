/*
 * Assembles the dynamics dialog from its own frame, report, data, chart description and table
 * exporter, and registers it by Id and title during static initialization.
 */
#include "UVLIncomeExpenseDynamicsReportDlg.h"

#include "UVLIncomeExpenseDynamicsReport.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLIncomeExpenseDynamicsReportFrame.h"
#include "UVLStoredReportDlgRegistry.h"

TfrmIncomeExpenseDynamicsReportDlg::TfrmIncomeExpenseDynamicsReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseDynamicsReportDlg"));
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseDynamicsReportDlg::GetFrameClass() const
{
    return FrameOf<TfrIncomeExpenseDynamicsReport>();
}

// The report is paired with the general TIncomeExpenseReportData, as are the chart and the
// exporter, while GetReportDataClass names the dynamics data; the types must remain compatible.
TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseDynamicsReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseDynamicsReport, TIncomeExpenseReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseDynamicsReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseDynamicsReportData>();
}

TfrmIncomeExpenseReportDlg::TGraphDataClass TfrmIncomeExpenseDynamicsReportDlg::GetGraphDataClass() const
{
    return GraphOf<TIncomeExpenseDynamicsGraphDataDescription, TIncomeExpenseReportData>();
}

TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseDynamicsReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseDynamicsReportTableExporter, TIncomeExpenseReportData>();
}

namespace {
// Registration is the left side of the comma operator and true the right side, so the call runs
// while the constant is being initialized. Title() is evaluated then as well, before the program's
// normal work starts.
const bool UVLIncomeExpenseDynamicsReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmIncomeExpenseDynamicsReportDlg>(QStringLiteral("IncomeExpenseDynamicsReportDlg"),
                                                                  TIncomeExpenseDynamicsReportData::Title()),
     true);
} // namespace

#include "moc_UVLIncomeExpenseDynamicsReportDlg.cpp"
