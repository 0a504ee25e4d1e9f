/*
 * Runs a long procedure on the main thread inside the modal loop of a small window.
 * RunWithProgress executes the dialog, which queues RunProcedure once it is shown; that calls the
 * procedure with a controller driving the bar and label. Painting and clicks are handled only when
 * the controller pumps events, so the procedure must report regularly to stay interruptible. An
 * interrupt click merely sets a flag, which the next CheckInterrupt turns into an abort exception.
 * Exceptions are stored in the window and rethrown after the modal loop has ended.
 */
#include "UKProgress.h"
#include "UKException.h"
#include "UKTranslate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The bar never has more steps than this, whatever the count.
constexpr int MaxBarSteps = 10000;
// Reporting every item of a long loop stays cheap: the window repaints at most this often.
constexpr auto RepaintInterval = std::chrono::milliseconds(500);
} // namespace

// --------------------------------------------------------------- TfrmProgress

TfrmProgress::TfrmProgress(TProgressProc proc, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_proc(std::move(proc))
{
    setObjectName(QStringLiteral("frmProgress"));
    setFixedSize(373, 69);

    pnlProgress = new QFrame(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlProgress->setFrameShape(QFrame::Panel);
    pnlProgress->setFrameShadow(QFrame::Raised);

    lblStatus = new QLabel(pnlProgress);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    pbStatus = new QProgressBar(pnlProgress);
    pbStatus->setObjectName(QStringLiteral("pbStatus"));
    pbStatus->setTextVisible(false);
    pbStatus->setRange(0, 100);
    pbStatus->setValue(0);

    btnInterrupt = new QPushButton(KTr("Прервать"), pnlProgress);
    btnInterrupt->setObjectName(QStringLiteral("btnInterrupt"));
    btnInterrupt->setAutoDefault(false);
    connect(btnInterrupt, &QPushButton::clicked, this, &TfrmProgress::btnInterruptClick);

    auto *row = new QHBoxLayout;
    row->addWidget(pbStatus, 1);
    row->addWidget(btnInterrupt);
    auto *panelLayout = new QVBoxLayout(pnlProgress);
    panelLayout->setContentsMargins(8, 6, 8, 8);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(lblStatus);
    panelLayout->addLayout(row);
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(pnlProgress);
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Centres the window in the usable area of its screen: with that centre at (960, 520) and a local
// centre of (186, 34), the top left corner goes to (774, 486).
void TfrmProgress::FormShow()
{
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // The procedure starts once the modal loop runs, so that the window is on screen first.
    if (!m_started)
        QMetaObject::invokeMethod(this, &TfrmProgress::RunProcedure, Qt::QueuedConnection);
}

void TfrmProgress::RunProcedure()
{
    // More than one call may be queued if the window is shown again before the first one runs; the
    // flag lets the procedure run just once.
    if (m_started || !m_proc)
        return;
    m_started = true;
    m_running = true;
    bool completed = false;
    try
    {
        m_proc(std::make_shared<TProgressWindowController>(this));
        completed = true;
    }
    catch (...)
    {
        // An exception must not travel through Qt's event dispatch, so it is kept here for
        // RunWithProgress. The abort raised by an interrupt takes this path too.
        m_exception = std::current_exception();
    }
    // Cleared before done, since reject and closeEvent refuse to close the window while it is set.
    m_running = false;
    done(completed ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmProgress::btnInterruptClick()
{
    // Nothing is stopped here: the procedure is further up the call stack and sees the flag at its
    // next CheckInterrupt. Pumping events shows the disabled button at once.
    m_interrupted = true;
    btnInterrupt->setEnabled(false);
    QCoreApplication::processEvents();
}

void TfrmProgress::reject()
{
    // Escape must not close the window under a running procedure.
    if (!m_running)
        QDialog::reject();
}

void TfrmProgress::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// --------------------------------------------------- TProgressWindowController

TProgressWindowController::TProgressWindowController(TfrmProgress *window)
    : m_window(window)
    , m_lastRepaint(std::chrono::steady_clock::now())
{
}

void TProgressWindowController::Start(int count, const QString &text)
{
    // A count of 0 (or less) has nothing to show: an empty bar, never a division by zero.
    m_count = std::max(count, 0);
    SetText(text);
    const int barMax = std::min(MaxBarSteps, m_count);
    // Maps positions to bar steps. A count of 50000 gives 10000 steps and a scale of 0.2, so
    // position 25000 shows as 5000; counts up to 10000 map one to one.
    m_scale = m_count > 0 ? double(barMax) / m_count : 0.0;
    if (m_window)
    {
        // The upper limit is at least 1 because QProgressBar shows a range of 0 to 0 as a busy
        // indicator.
        m_window->pbStatus->setRange(0, std::max(barMax, 1));
        m_window->pbStatus->setValue(0);
    }
    m_position = 0;
    Repaint();
}

void TProgressWindowController::SetText(const QString &text)
{
    // An unchanged text costs nothing, so callers may set it on every item. A changed one is
    // painted at once, without waiting for the repaint interval.
    if (text == m_text)
        return;
    m_text = text;
    if (m_window)
        m_window->lblStatus->setText(text);
    Repaint();
}

void TProgressWindowController::Step(int delta)
{
    // Summed wide: a step past the integer range still lands on the count.
    const qint64 target = qint64(m_position) + delta;
    SetPosition(int(std::clamp<qint64>(target, 0, m_count)));
}

void TProgressWindowController::SetPosition(int position)
{
    // Clamping keeps the position within 0 and the count, so after Start(0, ...) it stays 0. The
    // bar itself moves only when a repaint is due.
    m_position = std::clamp(position, 0, m_count);
    CheckInterrupt();
}

void TProgressWindowController::Finish()
{
    // This still checks for an interrupt, so a click seen before the end aborts even here. The
    // explicit repaint shows the full bar without waiting for the interval.
    SetPosition(m_count);
    Repaint();
    // The window closes when the procedure returns.
    if (m_window)
        m_window->setResult(QDialog::Accepted);
}

void TProgressWindowController::CheckInterrupt()
{
    if (m_window && m_window->Interrupted())
        Abort();
    if (std::chrono::steady_clock::now() - m_lastRepaint > RepaintInterval)
        Repaint();
}

void TProgressWindowController::Repaint()
{
    if (m_window)
        m_window->pbStatus->setValue(int(std::lround(m_position * m_scale)));
    // Delivers pending events, including the interrupt click, so handlers may run in the middle of
    // the procedure. The time is taken afterwards, so that slow handlers do not use up the next
    // interval.
    QCoreApplication::processEvents();
    m_lastRepaint = std::chrono::steady_clock::now();
}

// ------------------------------------------------------------ RunWithProgress

void RunWithProgress(const TProgressProc &proc)
{
    TfrmProgress form(proc);
    if (form.exec() == QDialog::Accepted)
        return;
    // No stored exception means the window was dismissed before the procedure ran, which counts as
    // an abort.
    if (std::exception_ptr e = form.CapturedException())
        std::rethrow_exception(e);
    Abort();
}

#include "moc_UKProgress.cpp"
