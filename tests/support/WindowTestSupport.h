#pragma once
// Helpers for tests of windows (offscreen): finding widgets by objectName,
// pumping the event loop, clicking, answering modal dialogs, grabbing to PNG.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>

namespace WindowTest {

// Processes what is pending, deferred deletions included; with Ms > 0 keeps
// doing so for that long.
inline void PumpEvents(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (ms > 0)
            QThread::msleep(1);
    } while (t.elapsed() < ms);
}

// Pumps events until Condition holds; false when TimeoutMs passed first.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition())
    {
        if (deadline.hasExpired())
            return condition();
        PumpEvents();
        QThread::msleep(2);
    }
    return true;
}

// The window manager the run's windows are under (tests/cmake/RunUnderWindowManager.sh
// names it), empty where none is (the offscreen platform).
inline QString WindowManager()
{
    return qEnvironmentVariable("VELMORA_TEST_WINDOW_MANAGER");
}

// Under a window manager, its answer to a top-level window just shown: the window on the
// screen in the manager's frame (whose size the manager tells only after it mapped the
// window), and what Granted asks of its place and size. Empty when it came, or where no
// manager runs; else what the window got instead, as the reason of a failure.
inline QString AwaitWindowManager(QWidget *window, const std::function<bool()> &granted = {}, int timeoutMs = 30000)
{
    if (WindowManager().isEmpty())
        return QString();
    const auto framed = [window] {
        return window->windowHandle() && window->windowHandle()->isExposed() && window->frameGeometry() != window->geometry();
    };
    if (WaitUntil([&] { return framed() && (!granted || granted()); }, timeoutMs))
        return QString();
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("%1 got no answer from %2 in %3 s that it asked for: %4, frame %5, inside %6, state 0x%7")
        .arg(window->objectName(), WindowManager())
        .arg(timeoutMs / 1000)
        .arg(!window->windowHandle() || !window->windowHandle()->isExposed() ? QStringLiteral("not shown")
             : framed()                                                       ? QStringLiteral("framed")
                                                                              : QStringLiteral("no frame"),
             text(window->frameGeometry()), text(window->geometry()))
        .arg(int(window->windowState()), 0, 16);
}

// The widget that has the keyboard, once it has come: a window just shown or an
// editor just opened gets it a moment later (on a busy machine, later still),
// as a person waits to see it before typing. Null when none came in time.
inline QWidget *KeyboardFocus(int timeoutMs = 10000)
{
    WaitUntil([] { return QApplication::focusWidget() != nullptr; }, timeoutMs);
    return QApplication::focusWidget();
}

// A top-level widget by objectName, or null.
template <class W = QWidget>
W *FindTopLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            if (W *typed = qobject_cast<W *>(w))
                return typed;
    return nullptr;
}

// A child widget by objectName, searched at any depth, or null.
template <class W = QWidget>
W *FindWidget(const QObject *parent, const QString &objectName)
{
    return parent ? parent->findChild<W *>(objectName) : nullptr;
}

// The same; a missing widget fails the test (and returns null).
template <class W = QWidget>
W *RequireWidget(const QObject *parent, const QString &objectName)
{
    W *w = FindWidget<W>(parent, objectName);
    if (!w)
        ADD_FAILURE() << "no widget named " << objectName.toStdString();
    return w;
}

// A button by objectName or by its text (without the "&" accelerator marks).
inline QAbstractButton *FindButton(const QObject *parent, const QString &nameOrText)
{
    if (!parent)
        return nullptr;
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
    {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (b->objectName() == nameOrText || text == nameOrText)
            return b;
    }
    return nullptr;
}

namespace Detail {
inline void SendClick(QWidget *w, bool posted)
{
    const QPointF local = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(local);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        if (posted)
            QCoreApplication::postEvent(w, new QMouseEvent(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier));
        else
        {
            QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    }
}
} // namespace Detail

// A left click in the middle of the widget, delivered now, as the mouse would.
inline void Click(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    Detail::SendClick(w, false);
}

// The same click, delivered when the event loop next runs (from inside code
// that processes events itself, such as a procedure under a progress window).
inline void PostClick(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    Detail::SendClick(w, true);
}

// Answers modal dialogs as they appear, in order: each answer gets the modal
// widget and must close it (click a button, accept, reject ...). Create it
// before the code that shows the dialogs; it answers while that code runs its
// modal loops. A modal dialog beyond the answers fails the test and is closed,
// so that a test never hangs on it.
class TDialogAnswerer : public QObject
{
public:
    using TAnswer = std::function<void(QWidget *dialog)>;

    TDialogAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    ~TDialogAnswerer() override
    {
        m_timer.stop();
        if (m_lastAnswered)
            m_lastAnswered->removeEventFilter(this);
    }
    TDialogAnswerer(const TDialogAnswerer &) = delete;
    TDialogAnswerer &operator=(const TDialogAnswerer &) = delete;

    TDialogAnswerer &Then(TAnswer answer)
    {
        m_answers.append(std::move(answer));
        return *this;
    }
    // Clicks the button with this objectName or text.
    TDialogAnswerer &ThenClick(const QString &nameOrText)
    {
        return Then([nameOrText](QWidget *dialog) {
            QAbstractButton *b = FindButton(dialog, nameOrText);
            if (!b)
            {
                ADD_FAILURE() << "no button " << nameOrText.toStdString() << " in "
                              << dialog->objectName().toStdString();
                CloseDialog(dialog);
                return;
            }
            Click(b);
        });
    }
    // Clicks a standard button of a message box.
    TDialogAnswerer &ThenClick(QMessageBox::StandardButton button)
    {
        return Then([button](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QAbstractButton *b = box ? box->button(button) : nullptr;
            if (!b)
            {
                ADD_FAILURE() << "no such message box button";
                CloseDialog(dialog);
                return;
            }
            Click(b);
        });
    }

    int Answered() const { return m_next; }
    bool AllAnswered() const { return m_next == m_answers.size(); }
    // The texts of the message boxes answered so far, for checking what the user saw.
    const QStringList &SeenTexts() const { return m_seenTexts; }

    // Closes the dialog as the Escape key would.
    static void CloseDialog(QWidget *dialog)
    {
        // A message box closes through the button Escape stands for.
        if (qobject_cast<QMessageBox *>(dialog))
            dialog->close();
        else if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
        else
            dialog->close();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A dialog that is shown again counts as a new one.
        if (watched == m_lastAnswered && event->type() == QEvent::Hide)
        {
            m_lastAnswered->removeEventFilter(this);
            m_lastAnswered = nullptr;
        }
        return false;
    }

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_lastAnswered || !modal)
            m_openSince.invalidate();
        if (!modal || !modal->isVisible())
            return;
        if (modal == m_lastAnswered) {
            // An answer that did not close its dialog would leave the test waiting for ever.
            if (!m_openSince.isValid())
                m_openSince.start();
            else if (m_openSince.hasExpired(StillOpenMs)) {
                ADD_FAILURE() << "the answer left the dialog " << modal->objectName().toStdString() << " ("
                              << modal->windowTitle().toStdString() << ") open";
                m_openSince.invalidate();
                CloseDialog(modal);
            }
            return;
        }
        // Answered once in front, as a person answers it: typed into before, its fields see
        // no focus leave them, and what was typed is not taken. One that never comes to the
        // front is answered after a while all the same.
        if (QApplication::activeWindow() != modal) {
            if (m_waiting != modal) {
                m_waiting = modal;
                m_waitingSince.start();
            }
            if (!m_waitingSince.hasExpired(InFrontMs))
                return;
        }
        m_waiting = nullptr;
        if (m_lastAnswered)
            m_lastAnswered->removeEventFilter(this);
        m_lastAnswered = modal;
        modal->installEventFilter(this);
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            m_seenTexts.append(box->text());
        if (m_next >= m_answers.size())
        {
            ADD_FAILURE() << "unexpected modal dialog " << modal->objectName().toStdString();
            CloseDialog(modal);
            return;
        }
        const TAnswer answer = m_answers[m_next++];
        answer(modal);
    }

    static constexpr qint64 StillOpenMs = 60000;
    static constexpr qint64 InFrontMs = 5000;
    QTimer m_timer;
    QElapsedTimer m_openSince;
    QPointer<QWidget> m_waiting;
    QElapsedTimer m_waitingSince;
    QList<TAnswer> m_answers;
    int m_next = 0;
    QPointer<QWidget> m_lastAnswered;
    QStringList m_seenTexts;
};

// Renders the widget offscreen into a PNG file.
inline bool GrabToPng(QWidget *w, const QString &path)
{
    if (!w)
        return false;
    w->ensurePolished();
    const QPixmap pixmap = w->grab();
    return !pixmap.isNull() && pixmap.save(path, "PNG");
}

// Where tests leave their pictures for a person to look at: the folder named by
// VELMORA_TEST_SHOTS, or else the given fallback (usually a temporary folder).
inline QString ShotPath(const QString &fileName, const QString &fallbackFolder)
{
    const QString folder = qEnvironmentVariableIsSet("VELMORA_TEST_SHOTS")
                               ? qEnvironmentVariable("VELMORA_TEST_SHOTS")
                               : fallbackFolder;
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}

// The same, with a folder of the process's own as the fallback: a run leaves no
// pictures in the shared temporary folder unless asked to.
inline QString ShotPath(const QString &fileName)
{
    static const QTemporaryDir folder;
    return ShotPath(fileName, folder.path());
}

// Whether a table view shows the text whole in a column of that width: a cell (or, with
// Title, the header) keeps the style's margins on both sides of it.
inline bool TextFitsColumn(const QTableView *view, const QString &text, int width, bool bold, bool title = false)
{
    QFont font = title ? view->horizontalHeader()->font() : view->font();
    font.setBold(bold);
    const int margin = title ? view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view)
                             : view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int gridLine = !title && view->showGrid() ? 1 : 0;
    return QFontMetrics(font).horizontalAdvance(text) + 2 * margin + gridLine <= width;
}

// Whether a line edit shows its whole text, within its frame and margins.
inline bool TextFitsLineEdit(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Qt keeps two pixels on each side of the text besides.
    const int room = contents.width() - margins.left() - margins.right() - 4;
    return edit->fontMetrics().horizontalAdvance(edit->displayText()) <= room;
}

// Counts the distinct colours of an image, to tell a rendered window from a blank one.
inline int DistinctColours(const QImage &image, int limit = 64)
{
    QList<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            if (!seen.contains(c))
            {
                seen.append(c);
                if (seen.size() >= limit)
                    return limit;
            }
        }
    return int(seen.size());
}

} // namespace WindowTest
