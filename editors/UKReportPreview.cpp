/*
 * Puts the pages of a prepared report on screen and sends them to a printer or a PDF file. The
 * constructor builds the toolbar and the preview widget; InitForm then takes the report and its
 * settings key from the form parameters, connects the actions and starts the first painting.
 * Screen and printer both go through PaintPreparedPages over the same m_report->Pages(), while the
 * PDF is written by the report itself. First, prior, next and last page all meet in ShowPage,
 * which keeps the number in range and refreshes the label.
 */
#include "UKReportPreview.h"

#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKKernelImages.h"
#include "UKReportPainter.h"
#include "UKTranslate.h"

#include <QAction>
#include "UKFileDialog.h"
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const TCoatedClassRegistrar<TReportPreviewSettings> UKReportPreviewRegPreviewSettings;
// The comma expression exists for its side effect: the association is made while static objects
// are initialised, and the bool merely gives it a place to run.
const bool PreviewSettingsAssociated = (AssociateFormSettings<TfrmReportPreview, TReportPreviewSettings>(), true);
// Registration also happens during static initialisation. The Id is the text the form is
// registered under, so a change here must be matched wherever the form is asked for by it.
const bool UKReportPreviewRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("ReportPreviewer");
    info.FormClass = FormClassOf<TfrmReportPreview>();
    info.Register();
    return true;
}();
} // namespace

TfrmReportPreview::TfrmReportPreview(const TFormContext &context)
    : TfrmUnique(context)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(KTr("Предварительный просмотр"));
    m_centerOnOpen = true;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbPreview = new QToolBar(this);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    tbPreview->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [&](const char *name, const QString &text, const QKeySequence &key) {
        QAction *a = tbPreview->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return a;
    };
    aPrint = action("aPrint", KTr("Печать..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    aSavePdf = action("aSavePdf", KTr("В PDF..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    tbPreview->addSeparator();
    aZoomIn = action("aZoomIn", KTr("Крупнее"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    aZoomOut = action("aZoomOut", KTr("Мельче"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    aFitWidth = action("aFitWidth", KTr("По ширине"), QKeySequence());
    aFitPage = action("aFitPage", KTr("Целиком"), QKeySequence());
    tbPreview->addSeparator();
    aFirstPage = action("aFirstPage", QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    aPriorPage = action("aPriorPage", QStringLiteral("<"), QKeySequence(Qt::Key_PageUp));
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setContentsMargins(6, 0, 6, 0);
    tbPreview->addWidget(lblPage);
    aNextPage = action("aNextPage", QStringLiteral(">"), QKeySequence(Qt::Key_PageDown));
    aLastPage = action("aLastPage", QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End));
    tbPreview->addSeparator();
    aClose = action("aClose", KTr("Закрыть"), QKeySequence());
    layout->addWidget(tbPreview);

    // Full page puts the painter's origin at the corner of the paper instead of the printable
    // area. PrintWithDialog sets the same on its own printer, so the pages are laid out from the
    // same origin in both places.
    m_printer.setFullPage(true);
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    pvReport = new QPrintPreviewWidget(&m_printer, this);
    pvReport->setObjectName(QStringLiteral("pvReport"));
    layout->addWidget(pvReport, 1);
    resize(800, 560);
}

TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::InitForm()
{
    TfrmUnique::InitForm();
    if (TStoredImage *image = GetKernelImages().siReportPreview)
        setWindowIcon(image->GetIcon());
    // Parameter 0 is the report and parameter 1 its settings key. The shared pointer keeps the
    // report alive while the window repaints, prints or saves it.
    m_report = std::dynamic_pointer_cast<TFreeRepBasedReport>(GetParam(0).AsInterface());
    // The handlers below dereference m_report without a check, so a missing report or one of
    // another class has to be stopped here.
    KernelAssert(m_report != nullptr, QStringLiteral("The preview needs a report"));
    m_reportSettingsKey = GetParam(1).AsString();
    connect(pvReport, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { PaintPreparedPages(*printer, m_report->Pages()); });
    connect(pvReport, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });
    // Printing and saving run through Guarded because they can fail with an exception, such as the
    // EGUIException for a missing printer, and an exception must not escape into Qt's signal code.
    connect(aPrint, &QAction::triggered, this, Guarded([this] { PrintWithDialog(); }));
    connect(aSavePdf, &QAction::triggered, this, Guarded([this] { SaveAsPdf(); }));
    connect(aZoomIn, &QAction::triggered, pvReport, [this] { pvReport->zoomIn(); });
    connect(aZoomOut, &QAction::triggered, pvReport, [this] { pvReport->zoomOut(); });
    connect(aFitWidth, &QAction::triggered, pvReport, &QPrintPreviewWidget::fitToWidth);
    connect(aFitPage, &QAction::triggered, pvReport, &QPrintPreviewWidget::fitInView);
    connect(aFirstPage, &QAction::triggered, this, [this] { ShowPage(1); });
    // No check for the first or last page is needed here or for the next page: ShowPage brings the
    // number back into range.
    connect(aPriorPage, &QAction::triggered, this, [this] { ShowPage(pvReport->currentPage() - 1); });
    connect(aNextPage, &QAction::triggered, this, [this] { ShowPage(pvReport->currentPage() + 1); });
    connect(aLastPage, &QAction::triggered, this, [this] { ShowPage(pvReport->pageCount()); });
    connect(aClose, &QAction::triggered, this, [this] { CloseForm(); });
    pvReport->fitToWidth();
    // This asks for the pages through paintRequested, so it has to come after that signal is
    // connected and m_report is set.
    pvReport->updatePreview();
}

void TfrmReportPreview::ShowPage(int page)
{
    // With 5 pages, a request for 0 becomes 1 and a request for 6 becomes 5. The inner max keeps
    // the upper bound at 1 when there are no pages, since std::clamp needs a lower bound that does
    // not exceed the upper one.
    pvReport->setCurrentPage(std::clamp(page, 1, std::max(1, pvReport->pageCount())));
    UpdatePageLabel();
}

void TfrmReportPreview::UpdatePageLabel()
{
    lblPage->setText(KTr("Страница %1 из %2").arg(pvReport->currentPage()).arg(pvReport->pageCount()));
}

void TfrmReportPreview::PrintWithDialog()
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw EGUIException(KTr("Принтер не установлен. Отчет не напечатан."));
    // A printer of its own takes what the user picks in the dialog, so m_printer, and with it the
    // preview's layout, stays as it was.
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_report->Working().Name);
    QPrintDialog dialog(&printer, this);
    // Limits the page range the user can enter to the pages the report has.
    dialog.setMinMax(1, m_report->GetPageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A range picked in the dialog is handed on as its first and last page, for example 2 and 4.
    // Any other choice passes 0 and 0.
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!PaintPreparedPages(printer, m_report->Pages(), range ? printer.fromPage() : 0, range ? printer.toPage() : 0))
        throw EGUIException(KTr("Не удалось напечатать отчет."));
}

void TfrmReportPreview::SaveAsPdf()
{
    const QString fileName = AskSaveFileName(this, KTr("Сохранить отчет"), QString(), KTr("Документы PDF (*.pdf)"),
                                              QStringLiteral("pdf"));
    // An empty name means there is nothing to save to, and the method ends without a message.
    if (!fileName.isEmpty())
        m_report->SavePreparedReport(fileName);
}

// With the base key "K" and the report key "R" the result is "K R". When the form is not a
// preview, the base key stays unchanged. The report key is empty until InitForm has read it, so
// the full key can be had only after that.
void TReportPreviewSettings::GetSettingsKey(QString &key) const
{
    TUniqueFormSizePosSettings::GetSettingsKey(key);
    if (auto *preview = dynamic_cast<TfrmReportPreview *>(Form()))
        key += u' ' + preview->ReportSettingsKey();
}

#include "moc_UKReportPreview.cpp"
