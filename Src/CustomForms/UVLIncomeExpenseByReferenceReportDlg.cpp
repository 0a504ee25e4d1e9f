/*
 * Supplies the report dialogs per commodity, organization, account and user with the parts they
 * are made of. The getters return descriptors for the frame, report, data, chart and table
 * exporter, and the dialog logic itself stays in the inherited classes. The second template
 * argument of ReportOf, GraphOf and ExporterOf names the data type the part is paired with:
 * TIncomeExpenseByReferenceReportData for the three reference dialogs, TIncomeExpenseReportData
 * for the user dialog. A constant at the end registers the four concrete dialogs by Id and title
 * during static initialization.
 */
#include "UVLIncomeExpenseByReferenceReportDlg.h"

#include "UVLIncomeExpenseByReferenceReport.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseByReferenceReportFrame.h"
#include "UVLStoredReportDlgRegistry.h"

// Acts as the fallback for a derived dialog without a frame of its own; the commodity,
// organization and account dialogs each replace it.
TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseByReferenceReportDlg::GetFrameClass() const
{
    // Written out as a lambda because this frame is given two strings besides the parent, both
    // empty here. It captures nothing, so the returned factory does not depend on the lifetime of
    // this dialog.
    return [](QWidget *parent) -> TfrIncomeExpenseReport * {
        return new TfrIncomeExpenseByReferenceReport(parent, QString(), QString());
    };
}

// The object name is the registration Id with a frm prefix: frmIncomeExpenseByCommReportDlg
// against IncomeExpenseByCommReportDlg. The other dialogs here keep the same pattern.
TfrmIncomeExpenseByCommReportDlg::TfrmIncomeExpenseByCommReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseByReferenceReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseByCommReportDlg"));
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseByCommReportDlg::GetFrameClass() const
{
    return FrameOf<TfrIncomeExpenseByCommReport>();
}

// Pairs the report with the shared reference data type, while GetReportDataClass names the
// commodity one. The two have to stay compatible when either is changed.
TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseByCommReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseByCommReport, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseByCommReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseByCommReportData>();
}

TfrmIncomeExpenseReportDlg::TGraphDataClass TfrmIncomeExpenseByCommReportDlg::GetGraphDataClass() const
{
    return GraphOf<TIncomeExpenseByCommGraphDataDescription, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseByCommReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseByCommReportTableExporter, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseByOrganizationReportDlg::TfrmIncomeExpenseByOrganizationReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseByReferenceReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseByOrganizationReportDlg"));
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseByOrganizationReportDlg::GetFrameClass() const
{
    return FrameOf<TfrIncomeExpenseByOrganizationReport>();
}

TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseByOrganizationReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseByOrganizationReport, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseByOrganizationReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseByOrganizationReportData>();
}

// As in the commodity dialog, the chart description is specific to the dialog while its data type
// is the shared one.
TfrmIncomeExpenseReportDlg::TGraphDataClass TfrmIncomeExpenseByOrganizationReportDlg::GetGraphDataClass() const
{
    return GraphOf<TIncomeExpenseByOrganizationGraphDataDescription, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseByOrganizationReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseByOrganizationReportTableExporter, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseByAccountReportDlg::TfrmIncomeExpenseByAccountReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseByReferenceReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseByAccountReportDlg"));
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseByAccountReportDlg::GetFrameClass() const
{
    return FrameOf<TfrIncomeExpenseByAccountReport>();
}

TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseByAccountReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseByAccountReport, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseByAccountReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseByAccountReportData>();
}

TfrmIncomeExpenseReportDlg::TGraphDataClass TfrmIncomeExpenseByAccountReportDlg::GetGraphDataClass() const
{
    return GraphOf<TIncomeExpenseByAccountGraphDataDescription, TIncomeExpenseByReferenceReportData>();
}

TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseByAccountReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseByAccountReportTableExporter, TIncomeExpenseByReferenceReportData>();
}

// Derives straight from TfrmIncomeExpenseReportDlg and has no GetFrameClass, so its frame is the
// one that base chooses, not the reference frame.
TfrmIncomeExpenseByUserVLReportDlg::TfrmIncomeExpenseByUserVLReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpenseReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseByUserVLReportDlg"));
}

TfrmIncomeExpenseReportDlg::TReportClass TfrmIncomeExpenseByUserVLReportDlg::GetReportClass() const
{
    return ReportOf<TIncomeExpenseByUserVLReport, TIncomeExpenseReportData>();
}

TfrmIncomeExpenseReportDlg::TReportDataClass TfrmIncomeExpenseByUserVLReportDlg::GetReportDataClass() const
{
    return DataOf<TIncomeExpenseByUserVLReportData>();
}

TfrmIncomeExpenseReportDlg::TGraphDataClass TfrmIncomeExpenseByUserVLReportDlg::GetGraphDataClass() const
{
    return GraphOf<TIncomeExpenseByUserVLGraphDataDescription, TIncomeExpenseReportData>();
}

// The exporter, the report and the chart of this dialog all name TIncomeExpenseReportData;
// switching one of them to the reference data type would break that match.
TfrmIncomeExpenseReportDlg::TTableExporterClass TfrmIncomeExpenseByUserVLReportDlg::GetTableExporterClass() const
{
    return ExporterOf<TIncomeExpenseByUserVLReportTableExporter, TIncomeExpenseReportData>();
}

namespace {
// The constant exists for the side effect of its initializer, which runs the registrations once.
// Title() is called at that moment too, so it must not rely on globals of other source files being
// constructed already.
const bool UVLIncomeExpenseByReferenceReportDlgRegistered = [] {
    RegisterStoredReportDlg<TfrmIncomeExpenseByCommReportDlg>(QStringLiteral("IncomeExpenseByCommReportDlg"), TIncomeExpenseByCommReportData::Title());
    RegisterStoredReportDlg<TfrmIncomeExpenseByOrganizationReportDlg>(QStringLiteral("IncomeExpenseByOrganizationReportDlg"), TIncomeExpenseByOrganizationReportData::Title());
    RegisterStoredReportDlg<TfrmIncomeExpenseByAccountReportDlg>(QStringLiteral("IncomeExpenseByAccountReportDlg"), TIncomeExpenseByAccountReportData::Title());
    RegisterStoredReportDlg<TfrmIncomeExpenseByUserVLReportDlg>(QStringLiteral("IncomeExpenseByUserVLReportDlg"), TIncomeExpenseByUserVLReportData::Title());
    return true;
}();
} // namespace

#include "moc_UVLIncomeExpenseByReferenceReportDlg.cpp"
