/*
 * Runs a dialog that edits a filter object and turns it into a report, a chart or a spreadsheet,
 * depending on which capabilities it offers. InitForm shows the matching buttons and opens the
 * filter's dataset. OK and the extra buttons go through RunThroughButton, which makes the focused
 * editor post, stores the wanted action and calls PerformOK; DoOK then runs that action, or the
 * report when none is stored. The settings class carries the filter's values between the dialog
 * and its stored settings.
 */
#include "UKReportDlg.h"

#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDelayedCursor.h"
#include "UKGUIUtils.h"
#include "UKGraph.h"
#include "UKReportNamedError.h"
#include "UKTranslate.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {
const TCoatedClassRegistrar<TReportDlgSettings> UKReportDlgRegReportDlgSettings;
// The comma expression runs the association during static initialisation; the constant itself is
// always true.
const bool ReportDlgSettingsAssociated = (AssociateFormSettings<TfrmReportDlg, TReportDlgSettings>(), true);
} // namespace

TfrmReportDlg::TfrmReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmReportDlg"));
    // A report dialog saves nothing: its refusals are the report's.
    bhError->DefaultHeader = KTr("Невозможно построить отчет");
    aOK->setText(KTr("Отчет"));
    btnOK->setText(aOK->text());
    // Null when the panel has another kind of layout; the buttons are then created but not
    // inserted.
    auto *buttons = qobject_cast<QHBoxLayout *>(pnlOKCancel->layout());
    auto makeButton = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, pnlOKCancel);
        b->setObjectName(QString::fromLatin1(name));
        // Hidden until InitForm has asked which outputs exist.
        b->setVisible(false);
        return b;
    };
    btnGraph = makeButton("btnGraph", KTr("График"));
    btnExcel = makeButton("btnExcel", KTr("В Excel"));
    abExtra = new QToolButton(pnlOKCancel);
    abExtra->setObjectName(QStringLiteral("abExtra"));
    // A click on the button itself makes the chart, and the arrow opens the menu with both
    // outputs.
    abExtra->setPopupMode(QToolButton::MenuButtonPopup);
    abExtra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    abExtra->setVisible(false);
    pmExtra = new QMenu(abExtra);
    pmExtra->setObjectName(QStringLiteral("pmExtra"));
    miGraph = pmExtra->addAction(KTr("График"));
    miGraph->setObjectName(QStringLiteral("miGraph"));
    miExcel = pmExtra->addAction(KTr("В Excel"));
    miExcel->setObjectName(QStringLiteral("miExcel"));
    pmExtra->setDefaultAction(miGraph);
    abExtra->setMenu(pmExtra);
    abExtra->setText(KTr("График"));
    abExtra->setMinimumHeight(btnOK->sizeHint().height());
    // The extra outputs stand before OK and Cancel.
    if (buttons) {
        // Each insertion pushes OK one place to the right, so asking for its index again gives the
        // order chart, spreadsheet, combined button, OK.
        buttons->insertWidget(buttons->indexOf(btnOK), btnGraph);
        buttons->insertWidget(buttons->indexOf(btnOK), btnExcel);
        buttons->insertWidget(buttons->indexOf(btnOK), abExtra);
    }
    codFilter = new TCoatedObjDataSet(this);
    codFilter->setObjectName(QStringLiteral("codFilter"));
    dsFilter = new TDataSource(this);
    dsFilter->setObjectName(QStringLiteral("dsFilter"));
    dsFilter->SetDataSet(codFilter);
    connect(btnGraph, &QPushButton::clicked, this, Guarded([this] { RunGraph(); }));
    connect(abExtra, &QToolButton::clicked, this, Guarded([this] { RunGraph(); }));
    connect(miGraph, &QAction::triggered, this, Guarded([this] { RunGraph(); }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { RunExcel(); }));
    connect(miExcel, &QAction::triggered, this, Guarded([this] { RunExcel(); }));
}

TfrmReportDlg::~TfrmReportDlg()
{
    // Detaches the source before the base destructor deletes the two child objects.
    dsFilter->SetDataSet(nullptr);
}

void TfrmReportDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    m_closeOnOK = false;
    const bool report = ReportCapability() != nullptr;
    const bool graph = GraphCapability() != nullptr;
    const bool excel = ExcelCapability() != nullptr;
    btnOK->setVisible(report);
    // Hiding the button does not switch off its action, so the action is disabled as well.
    aOK->setEnabled(report);
    // Two extra outputs share the combined button, and a single one gets its own: with only a
    // chart, btnGraph shows and the other two stay hidden.
    abExtra->setVisible(graph && excel);
    btnGraph->setVisible(graph && !excel);
    btnExcel->setVisible(excel && !graph);
    codFilter->SetObject(GetFilter());
    codFilter->Open();
    // OK too runs only when the focused editor gives up its value.
    disconnect(aOK, &QAction::triggered, this, nullptr);
    // The earlier connections to this dialog are dropped first, or one trigger would also run the
    // old handler. The empty action stands for the report.
    connect(aOK, &QAction::triggered, this, Guarded([this] { RunThroughButton(btnOK, {}); }));
}

void TfrmReportDlg::showEvent(QShowEvent *event)
{
    // A least size set by the dialog's class, or left by the user, below what its options need
    // would press its groups into strips where the options stand over one another: the dialog
    // grows to what its layout needs (the manager then keeps it within the area).
    if (!m_grownToLayout) {
        // Set at the first show, so later shows leave a size chosen by the user alone.
        m_grownToLayout = true;
        // Brings the layout up to date, since the size hint below is taken from it.
        if (layout())
            layout()->activate();
        // The larger value wins in each direction: a minimum of 300 x 200 with a hint of 260 x 240
        // becomes 300 x 240.
        setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
        // Inside an MDI area the subwindow with its frame has to grow; a dialog standing alone
        // resizes itself.
        if (QMdiSubWindow *sub = SubWindow())
            sub->resize(sub->size().expandedTo(sub->minimumSizeHint()));
        else
            resize(size().expandedTo(minimumSize()));
    }
    TfrmGenericMDIDlg::showEvent(event);
}

void TfrmReportDlg::RunGraph()
{
    // The combined button and the menu come here too. btnGraph is hidden then, and the focus goes
    // to the panel instead.
    RunThroughButton(btnGraph, [this] { ShowGraph(); });
}

void TfrmReportDlg::RunExcel()
{
    RunThroughButton(btnExcel, [this] { ExportToExcel(); });
}

void TfrmReportDlg::RunThroughButton(QWidget *button, const std::function<void()> &action)
{
    QWidget *target = button->isVisible() ? button : pnlButtons;
    // The target must be able to take the focus, because moving it there is what makes the editor
    // post.
    target->setFocusPolicy(Qt::StrongFocus);
    // An editor that keeps the focus has not given up its value, so nothing is run.
    if (!MoveFocusToPostEditors(target))
        return;
    // PerformOK takes no argument, so the action reaches DoOK through this member.
    m_pendingAction = action;
    try {
        PerformOK();
    } catch (...) {
        // Cleared on failure too; otherwise a PerformOK called from elsewhere would run the old
        // action.
        m_pendingAction = nullptr;
        throw;
    }
    m_pendingAction = nullptr;
}

void TfrmReportDlg::DoOK()
{
    // The inherited OK work comes first, and an exception from it stops the output before it
    // starts.
    TfrmGenericMDIDlg::DoOK();
    // Held in a local, so it is released on return and on an exception alike.
    const ICursorHolderPtr cursor = GetDelayedCursor();
    try {
        if (m_pendingAction)
            m_pendingAction();
        else
            ShowReport();
    } catch (IReportNamedError &e) {
        // The title is written into the caught exception itself, and the bare throw passes that
        // same object on.
        e.NameReport(windowTitle());
        throw;
    }
}

void TfrmReportDlg::ShowReport()
{
    IReportDlgReport *capability = ReportCapability();
    // Fails with a clear message when the method is called in a dialog without this capability.
    KernelAssert(capability != nullptr, QStringLiteral("The dialog offers no report"));
    BeforeShowReport();
    IReportPtr report;
    capability->GetReport(report);
    report->Preview();
    // Not reached when building or previewing throws, so it can count on a report that was shown.
    AfterShowReport();
}

void TfrmReportDlg::ShowGraph()
{
    IReportDlgGraph *capability = GraphCapability();
    KernelAssert(capability != nullptr, QStringLiteral("The dialog offers no chart"));
    BeforeShowGraph();
    IGraphDataDescriptionPtr description;
    capability->GetGraphData(description);
    // The dialog's key and the form id go along with the data to the chart form.
    TfrmGraph::ShowGraph(description, nullptr, Key(), GetGraphFormId());
    AfterShowGraph();
}

void TfrmReportDlg::ExportToExcel()
{
    IReportDlgExcel *capability = ExcelCapability();
    KernelAssert(capability != nullptr, QStringLiteral("The dialog offers no spreadsheet"));
    BeforeExcelExport();
    TExcelData data;
    capability->FillExcelData(data);
    data.Show();
    AfterExcelExport();
}

// Creates a fresh filter of the same class as the dialog's, so that the two can be assigned to
// each other later. A dialog without a filter leaves Filter as it was.
void TReportDlgSettings::SetForm(TfrmUnique *form)
{
    TUniqueFormSizePosSettings::SetForm(form);
    if (auto *dialog = dynamic_cast<TfrmReportDlg *>(form))
        if (TCoatedObject *filter = dialog->GetFilter())
            Filter.reset(static_cast<TCoatedObject *>(filter->ClassType()->Create()));
}

// A form opened with a key neither receives the stored filter nor overwrites it; only a form with
// an empty key shares it. With no form attached the answer is true.
bool TReportDlgSettings::KeepsFilter() const
{
    return !Form() || Form()->Key().isEmpty();
}

void TReportDlgSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    auto *dialog = dynamic_cast<TfrmReportDlg *>(Form());
    // Without the Found test, a first opening would replace the dialog's initial filter with the
    // blank one made in SetForm.
    if (dialog && Found() && KeepsFilter() && dialog->GetFilter())
        dialog->GetFilter()->Assign(*Filter);
}

void TReportDlgSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    auto *dialog = dynamic_cast<TfrmReportDlg *>(Form());
    // Found is not asked here, since the values go into the settings and may be the first ones
    // kept.
    if (dialog && KeepsFilter() && dialog->GetFilter())
        Filter->Assign(*dialog->GetFilter());
}

#include "moc_UKReportDlg.cpp"
