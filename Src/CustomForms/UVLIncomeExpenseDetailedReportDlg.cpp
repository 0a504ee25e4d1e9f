/*
 * Assembles the detailed income and expense dialog from its own frame, report, data and table
 * exporter, and registers it by Id and title during static initialization.
 */
#include "UVLIncomeExpenseDetailedReportDlg.h"

#include "UVLIncomeExpenseDetailedReport.h"
#include "UVLIncomeExpenseDetailedReportData.h"
#include "UVLIncomeExpenseDetailedReportFrame.h"
#include "UVLStoredReportDlgRegistry.h"

TfrmIncomeExpenseDetailedReportDlg::TfrmIncomeExpenseDetailedReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseDetailedReportDlg"));
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseDetailedReportDlg::GetFrameClass() const
{
    return FrameOf<TfrIncomeExpenseDetailedReport>();
}

// Report, data getter and exporter all name TIncomeExpenseDetailedReportData, so a change of the
// data type has to be made in all three places.
TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseDetailedReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseDetailedReport, TIncomeExpenseDetailedReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseDetailedReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseDetailedReportData>();
}

TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseDetailedReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseDetailedReportTableExporter, TIncomeExpenseDetailedReportData>();
}

namespace {
// The comma operator runs the registration first and then yields true, so initializing the
// constant is what performs the call. Nothing needs to read the constant afterwards.
const bool UVLIncomeExpenseDetailedReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmIncomeExpenseDetailedReportDlg>(QStringLiteral("IncomeExpenseDetailedReportDlg"),
                                                                  TIncomeExpenseDetailedReportData::Title()),
     true);
} // namespace

#include "moc_UVLIncomeExpenseDetailedReportDlg.cpp"
