/*
 * Runs the income and expense report dialog on one filter and one data object, leaving concrete
 * dialogs to supply factories for the frame, report, chart and export. InitForm makes the data
 * before the base initialises, because the base binds to the filter returned by GetFilter.
 * AfterConstruction then gives the same filter to the frame, and reports, charts and exports are
 * built over that data on request.
 */
#include "UVLIncomeExpenseReportDlg.h"

#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKUtil.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLIncomeExpenseReportFrame.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These two constants exist for their initialisers, which run at program start: one registers the
// settings class, the other ties it to the dialog class.
const TCoatedClassRegistrar<TIncomeExpenseReportDlgSettings> UVLIncomeExpenseReportDlgSettingsRegistrar;
const bool UVLIncomeExpenseReportDlgAssociated =
    (AssociateFormSettings<TfrmIncomeExpenseReportDlg, TIncomeExpenseReportDlgSettings>(), true);
} // namespace

TfrmIncomeExpenseReportDlg::TfrmIncomeExpenseReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpenseReportDlg"));
    setMinimumSize(503, 352);
    resize(503, 352);
}

TfrmIncomeExpenseReportDlg::~TfrmIncomeExpenseReportDlg()
{
    // The frame watches the data's filter, so it goes first.
    delete m_frame;
    m_frame = nullptr;
    // The dataset lets go of the filter while the data still exists; m_data is destroyed only
    // after this body has run.
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

bool TfrmIncomeExpenseReportDlg::ClassOf(const QString &formId, TDialogClass &dialogClass)
{
    TRegInfo *registration = GetFormManager().FindRegInfo(formId);
    if (!registration || !registration->FormClass)
        return false;
    // A form class is known by its factory alone: an instance that is never set up (no InitForm, no
    // manager) answers the class operations, which depend on the class only.
    TFormContext context;
    context.Registration = registration;
    // The probe is destroyed on return with InitForm never run, so the destructor must cope with a
    // null m_frame.
    const std::unique_ptr<TfrmUnique> probe(registration->FormClass(context));
    const auto *dialog = dynamic_cast<const TfrmIncomeExpenseReportDlg *>(probe.get());
    if (!dialog)
        return false;
    dialogClass.Report = dialog->GetReportClass();
    dialogClass.ReportData = dialog->GetReportDataClass();
    dialogClass.GraphData = dialog->GetGraphDataClass();
    return true;
}

TCoatedObject *TfrmIncomeExpenseReportDlg::GetFilter()
{
    return m_data ? m_data->Filter() : nullptr;
}

TfrmIncomeExpenseReportDlg::TFrameClass TfrmIncomeExpenseReportDlg::GetFrameClass() const
{
    return [](QWidget *parent) { return new TfrIncomeExpenseReport(parent); };
}

void TfrmIncomeExpenseReportDlg::InitForm()
{
    // The base binds its filter dataset to the data's filter.
    m_data = GetReportDataClass()();
    TfrmReportDlg::InitForm();
    setWindowTitle(m_data->GetTitle());
    m_frame = GetFrameClass()(pnlClient);
    m_frame->setObjectName(QString());
    ClientLayout()->insertWidget(0, m_frame, 1);
    ApplyScale(m_frame, false);
    // The frame's editors come first in the Tab order, the buttons after them.
    QWidget *last = m_frame;
    // The focus chain is a ring, so the walk stops when it leaves the frame or comes back to it.
    for (QWidget *w = m_frame->nextInFocusChain(); w != m_frame && m_frame->isAncestorOf(w); w = w->nextInFocusChain())
        last = w;
    for (QWidget *button : std::initializer_list<QWidget *>{btnGraph, btnExcel, abExtra, btnOK, btnCancel}) {
        QWidget::setTabOrder(last, button);
        last = button;
    }
}

void TfrmIncomeExpenseReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    m_frame->SetFilter(m_data->Filter());
}

IReportDlgGraph *TfrmIncomeExpenseReportDlg::GraphCapability()
{
    // An empty factory converts to false, and the null result tells the base there is no chart.
    return GetGraphDataClass() ? this : nullptr;
}

IReportDlgExcel *TfrmIncomeExpenseReportDlg::ExcelCapability()
{
    return GetTableExporterClass() ? this : nullptr;
}

void TfrmIncomeExpenseReportDlg::GetReport(IReportPtr &report)
{
    // The first call fetches the factory, the second runs it on data the dialog goes on owning.
    report = GetReportClass()(m_data.get());
}

void TfrmIncomeExpenseReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    description = GetGraphDataClass()(m_data.get());
}

void TfrmIncomeExpenseReportDlg::FillExcelData(IExcelData &data)
{
    GetTableExporterClass()(m_data.get())->ExportTable(data);
}

bool TIncomeExpenseReportDlgSettings::KeepsFilter() const
{
    // The filter is kept only if the form is of this family, the base agrees and the opener
    // brought no filter.
    const auto *dialog = dynamic_cast<const TfrmIncomeExpenseReportDlg *>(Form());
    return dialog && TReportDlgSettings::KeepsFilter() && !dialog->OpenedWithFilter;
}

#include "moc_UVLIncomeExpenseReportDlg.cpp"
