#pragma once
// A walk through the program as a person makes it: a script of steps that
// clicks, types and waits for windows. The script is a coroutine resumed from
// a timer, so it always runs on top of whatever modal loop the program is in;
// every click or key that may open a modal window is therefore posted, never
// sent, and the script then waits for what it expects to see.

#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <iostream>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

namespace Walk {

// The coroutine type of a walk script.
class TScript
{
public:
    struct promise_type
    {
        TScript get_return_object() { return TScript(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }
        std::exception_ptr Error;
    };
    explicit TScript(std::coroutine_handle<promise_type> h)
        : Handle(h)
    {
    }
    TScript(TScript &&other) noexcept
        : Handle(std::exchange(other.Handle, {}))
    {
    }
    TScript(const TScript &) = delete;
    TScript &operator=(const TScript &) = delete;
    ~TScript()
    {
        if (Handle)
            Handle.destroy();
    }
    std::coroutine_handle<promise_type> Handle;
};

// What a person sees: the active window, its caption and its visible texts.
inline QString DescribeScreen()
{
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activePopupWidget();
    if (!active)
        active = QApplication::activeWindow();
    QStringList lines;
    const auto name = [](const QWidget *w) {
        return QStringLiteral("%1 \"%2\" (%3)")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), w->objectName());
    };
    lines << QStringLiteral("active window: ") + (active ? name(active) : QStringLiteral("none"));
    QStringList others;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != active)
            others << name(w);
    if (!others.isEmpty())
        lines << QStringLiteral("other windows: ") + others.join(QStringLiteral(", "));
    if (!active)
        return lines.join(u'\n');
    QStringList texts;
    if (auto *box = qobject_cast<QMessageBox *>(active))
        texts << box->text();
    for (QWidget *w : active->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->echoMode() == QLineEdit::Normal ? e->text() : QStringLiteral("***");
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        else if (auto *s = qobject_cast<QMdiSubWindow *>(w))
            text = QStringLiteral("[") + s->windowTitle() + QStringLiteral("]");
        text = text.simplified();
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
        if (texts.size() >= 60)
            break;
    }
    lines << QStringLiteral("visible texts: ") + texts.join(QStringLiteral(" | "));
    return lines.join(u'\n');
}

// The texts a window shows: labels, editors and the cells of its lists and
// grids, thousands separators as plain spaces.
inline QString ShownTexts(const QWidget *window)
{
    QStringList texts;
    if (!window)
        return {};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            texts << e->text();
        else if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            const QAbstractItemModel *m = v->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    texts << m->data(m->index(r, c)).toString();
        }
    }
    return texts.join(u'|').replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

// The screen as it looks: the visible top-level windows painted in their places,
// the main windows first and the modal and pop-up ones last.
inline QImage GrabScreen()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    // The modal window on top of the others, itself a modal dialog at times.
    const auto rank = [](QWidget *w) {
        if (qobject_cast<QMenu *>(w) || w == QApplication::activeModalWidget())
            return 3;
        if (w->isModal())
            return 2;
        return qobject_cast<QMainWindow *>(w) ? 0 : 1;
    };
    std::stable_sort(windows.begin(), windows.end(), [&](QWidget *a, QWidget *b) { return rank(a) < rank(b); });
    QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 800, 600);
    for (QWidget *w : windows)
        area |= w->geometry();
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&image);
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return image;
}

// Runs a script and gives it its awaitables.
class TWalk : public QObject, public testing::EmptyTestEventListener
{
public:
    explicit TWalk(QString shotFolder)
        : m_shotFolder(std::move(shotFolder))
    {
        QDir().mkpath(m_shotFolder);
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        testing::UnitTest::GetInstance()->listeners().Append(this);
    }
    ~TWalk() override { testing::UnitTest::GetInstance()->listeners().Release(this); }

    // Runs the script; Start is asked to start the program (and returns when it ended).
    void Run(TScript script, const std::function<void(const QStringList &arguments)> &start, int timeoutMs)
    {
        m_script = &script;
        m_until = [] { return true; };
        m_poll.start();
        QDeadlineTimer deadline(timeoutMs);
        while (!Finished()) {
            if (m_startWanted) {
                m_startWanted = false;
                m_running = true;
                start(m_arguments);
                m_running = false;
                continue;
            }
            WindowTest::PumpEvents();
            QThread::msleep(2);
            if (deadline.hasExpired()) {
                Fail(QStringLiteral("the walk took longer than %1 s").arg(timeoutMs / 1000));
                break;
            }
        }
        m_poll.stop();
        if (script.Handle && script.Handle.done() && script.Handle.promise().Error) {
            try {
                std::rethrow_exception(script.Handle.promise().Error);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "step " << m_step.toStdString() << ": exception " << e.what();
            } catch (...) {
                ADD_FAILURE() << "step " << m_step.toStdString() << ": exception";
            }
        }
        m_script = nullptr;
    }

    // ---- awaitables

    struct TAwait
    {
        TWalk *Walk;
        std::function<bool()> Until;
        QString What;
        int TimeoutMs;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) { Walk->Wait(Until, What, TimeoutMs); }
        void await_resume() const noexcept {}
    };

    // Waits until Condition holds; a wait too long fails the step and ends the walk.
    TAwait Until(std::function<bool()> condition, const QString &what, int timeoutMs = 30000)
    {
        return TAwait{this, std::move(condition), what, timeoutMs};
    }
    // Lets the program run for a while (what a person's pause gives it).
    TAwait Pause(int ms)
    {
        QDeadlineTimer t(ms);
        return TAwait{this, [t] { return t.hasExpired(); }, QStringLiteral("a pause"), ms + 30000};
    }
    // Starts the program with these arguments; resumes while it runs.
    TAwait StartProgram(const QStringList &arguments = {})
    {
        m_startWanted = true;
        m_arguments = arguments;
        return TAwait{this, [this] { return m_running; }, QStringLiteral("the program to start"), 120000};
    }
    TAwait ProgramEnded(int timeoutMs = 60000)
    {
        return TAwait{this, [this] { return !m_running && !m_startWanted; }, QStringLiteral("the program to end"),
                      timeoutMs};
    }
    // A top-level window by objectName, visible.
    TAwait Window(const QString &objectName, QWidget **found = nullptr, int timeoutMs = 30000)
    {
        return TAwait{this,
                      [objectName, found] {
                          QWidget *w = FindVisible(objectName);
                          if (found)
                              *found = w;
                          return w != nullptr;
                      },
                      QStringLiteral("the window ") + objectName, timeoutMs};
    }
    // Gives the field the focus and waits until its window is the active one and the
    // field has the focus: a window that becomes active later refreshes its field
    // and drops what was typed before.
    TAwait Focused(QWidget *field, int timeoutMs = 10000)
    {
        QPointer<QWidget> f(field);
        return TAwait{this,
                      [f] {
                          if (!f)
                              return false;
                          if (f->window()->isActiveWindow() && f->hasFocus())
                              return true;
                          f->activateWindow();
                          f->setFocus(Qt::MouseFocusReason);
                          return false;
                      },
                      QStringLiteral("the field ") + (field ? field->objectName() : QString()) +
                          QStringLiteral(" to have the focus in the active window"),
                      timeoutMs};
    }
    TAwait MessageBox(QMessageBox **found, int timeoutMs = 30000)
    {
        return TAwait{this,
                      [found] {
                          *found = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                          return *found != nullptr && (*found)->isVisible();
                      },
                      QStringLiteral("a message box"), timeoutMs};
    }

    // ---- steps and pictures

    // Begins a step: failures from here on name it.
    void Step(int number, const QString &name)
    {
        m_step = QString::number(number) + u' ' + name;
        m_stepNo = number;
    }
    const QString &CurrentStep() const { return m_step; }
    // The screen as the step leaves it, as NN-name-what.png.
    void Shot(const QString &what)
    {
        const QString file = QStringLiteral("%1-%2.png").arg(m_stepNo, 2, 10, QLatin1Char('0')).arg(what);
        const QImage image = GrabScreen();
        EXPECT_TRUE(image.save(QDir(m_shotFolder).filePath(file), "PNG")) << file.toStdString();
        Shots << file;
    }
    QStringList Shots;
    // Run when a program that will not close ends the test at once: what the walk
    // started must not outlive it.
    std::function<void()> BeforeHardExit;

    // Ends the walk with a failure that names the step and what the screen shows.
    void Fail(const QString &what)
    {
        ADD_FAILURE() << what.toStdString();
        Abort();
    }

    // ---- driving

    // A visible top-level window by objectName, or a visible widget inside one.
    static QWidget *FindVisible(const QString &objectName)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == objectName)
                return w;
            for (QWidget *c : w->findChildren<QWidget *>(objectName))
                if (c->isVisible())
                    return c;
        }
        return nullptr;
    }

    // A click at Pos (the middle when null), delivered when the script yields.
    static void PostClickAt(QWidget *w, QPoint pos = QPoint())
    {
        if (!w)
            return;
        if (pos.isNull())
            pos = w->rect().center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QCoreApplication::postEvent(
                w, new QMouseEvent(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier));
        }
    }
    static void PostKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (!w)
            return;
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, modifiers));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
    // Types Text into an editor over what it holds, as a person who selected it all;
    // the editor has the focus already (Focused).
    static void Type(QWidget *editor, const QString &text)
    {
        if (!editor)
            return;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        // Key by key with its text, as a keyboard of any layout sends them.
        for (const QChar ch : text) {
            const int key = ch.unicode() < 0x80 ? int(QChar(ch).toUpper().unicode()) : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &release);
        }
    }

private:
    bool Finished() const { return !m_script || !m_script->Handle || m_script->Handle.done() || m_aborted; }

    void Wait(std::function<bool()> until, const QString &what, int timeoutMs)
    {
        m_until = std::move(until);
        m_waitingFor = what;
        m_deadline = QDeadlineTimer(timeoutMs);
    }

    void Poll()
    {
        if (m_aborted) {
            // A program that will not close after a failure ends the test: the failure is told already.
            if (m_abortDeadline.hasExpired()) {
                std::cout << "[walk] the program did not close after the failure; the test ends here" << std::endl;
                if (BeforeHardExit)
                    BeforeHardExit();
                std::_Exit(1);
            }
            if (m_closeThrottle.hasExpired()) {
                m_closeThrottle = QDeadlineTimer(200);
                CloseEverything();
            }
            return;
        }
        if (m_resuming || Finished() || !m_until)
            return;
        if (!m_until()) {
            if (m_deadline.hasExpired())
                Fail(QStringLiteral("waited in vain for ") + m_waitingFor);
            return;
        }
        m_until = nullptr;
        m_resuming = true;
        m_script->Handle.resume();
        m_resuming = false;
    }

    void Abort()
    {
        if (m_aborted)
            return;
        m_aborted = true;
        m_abortDeadline = QDeadlineTimer(30000);
        // Whatever loop the program hangs in, the test does not outlive the failure by long.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(45));
            std::cout << "[walk] the program did not close after the failure; the test ends here" << std::endl;
            std::_Exit(1);
        }).detach();
        m_startWanted = false;
        if (!m_poll.isActive())
            m_poll.start();
    }
    // After a failure the program is let go: its dialogs rejected, its windows closed.
    // Posted, never called from the poll: a close may open a modal question, and the
    // poll timer does not fire again while its own slot waits in that question's loop.
    static void CloseEverything()
    {
        QTimer::singleShot(0, qApp, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Changes are given up, not saved.
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel})
                        if (QAbstractButton *button = box->button(b)) {
                            button->click();
                            return;
                        }
                WindowTest::TDialogAnswerer::CloseDialog(modal);
                return;
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->close();
        });
    }

    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (!result.failed() || m_describing)
            return;
        m_describing = true;
        const QString file = QStringLiteral("failure-%1.png").arg(++m_failures);
        GrabScreen().save(QDir(m_shotFolder).filePath(file), "PNG");
        std::cout << "[walk] the failure above came in step \"" << m_step.toStdString() << "\"\n[walk] screen ("
                  << QDir(m_shotFolder).filePath(file).toStdString() << "):\n"
                  << DescribeScreen().toStdString() << std::endl;
        m_describing = false;
    }

    QString m_shotFolder;
    QTimer m_poll;
    TScript *m_script = nullptr;
    std::function<bool()> m_until;
    QString m_waitingFor;
    QDeadlineTimer m_deadline;
    QDeadlineTimer m_abortDeadline;
    QDeadlineTimer m_closeThrottle{0};
    bool m_resuming = false;
    bool m_aborted = false;
    bool m_startWanted = false;
    bool m_running = false;
    bool m_describing = false;
    QStringList m_arguments;
    QString m_step;
    int m_stepNo = 0;
    int m_failures = 0;
};

} // namespace Walk

// Ends the walk with a failure unless Condition holds (inside a script, whose walk is "walk").
#define WALK_REQUIRE(condition, what)                                                                           \
    do {                                                                                                        \
        if (!(condition)) {                                                                                     \
            walk.Fail(what);                                                                                    \
            co_return;                                                                                          \
        }                                                                                                       \
    } while (false)
