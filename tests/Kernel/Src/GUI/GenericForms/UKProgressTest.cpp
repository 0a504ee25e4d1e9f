/*
 * Runs short procedures through RunWithProgress and checks the modal window that exists around
 * them. Each procedure gets an IProgressPtr to report with, while the test looks up the live
 * window by its object name and reads its label, bar and button directly. Control comes back once
 * the procedure returns or throws, so widget checks sit inside the lambda and checks that the
 * window is gone sit after the call. Exceptions, including the EAbort that follows a click on the
 * button, are expected to travel through RunWithProgress to the caller.
 */
#include "UKException.h"
#include "UKProgress.h"
#include "WindowTestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace WindowTest;

namespace {

TfrmProgress *ProgressWindow()
{
    // Gives null when there is no such window, which the tests use as the sign that
    // RunWithProgress has taken it down.
    return FindTopLevel<TfrmProgress>(QStringLiteral("frmProgress"));
}

} // namespace

TEST(UKProgressTest, RunsTheProcedureUnderAModalWindowUntilItReturns)
{
    bool ran = false;
    RunWithProgress([&](const IProgressPtr &progress) {
        ran = true;
        TfrmProgress *form = ProgressWindow();
        // A failed ASSERT inside the lambda leaves just the lambda, and the test body carries on
        // after RunWithProgress.
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isModal());
        EXPECT_EQ(form->size(), QSize(373, 69));
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        auto *button = RequireWidget<QPushButton>(form, QStringLiteral("btnInterrupt"));
        auto *label = RequireWidget<QLabel>(form, QStringLiteral("lblStatus"));
        auto *bar = RequireWidget<QProgressBar>(form, QStringLiteral("pbStatus"));
        RequireWidget<QFrame>(form, QStringLiteral("pnlProgress"));
        ASSERT_TRUE(button && label && bar);
        EXPECT_EQ(button->text(), QStringLiteral("Прервать"));

        progress->Start(3, QStringLiteral("Обновление базы данных"));
        EXPECT_EQ(label->text(), QStringLiteral("Обновление базы данных"));
        EXPECT_EQ(bar->maximum(), 3);
        progress->SetText(QStringLiteral("Шаг 2"));
        EXPECT_EQ(label->text(), QStringLiteral("Шаг 2"));

        // Escape does not close the window under a running procedure.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns; pumping afterwards lets a close that was
        // merely queued take effect before visibility is checked.
        QApplication::sendEvent(form, &escape);
        PumpEvents();
        EXPECT_TRUE(form->isVisible());

        // After Finish the procedure may go on; the window closes when it returns.
        progress->Finish();
        // No step was reported, so the value 3 comes from Finish alone, which moves the bar to the
        // count given to Start.
        EXPECT_EQ(bar->value(), 3);
        PumpEvents();
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST(UKProgressTest, TheProceduresExceptionReachesTheCallerWithItsClassAndText)
{
    struct Case
    {
        const char *name;
        bool finishFirst;
        std::function<void()> raise;
        // Takes the stored exception and rethrows it, because the catch clauses are what tell its
        // class; the text is compared as well.
        std::function<bool(std::exception_ptr)> matches;
    };
    const Case cases[] = {
        {"user error", false, [] { throw EGUIException(QStringLiteral("Неверная сумма: %s")); },
         [](std::exception_ptr e) {
             try
             {
                 std::rethrow_exception(e);
             }
             catch (const EGUIException &ex)
             {
                 // The %s must come through as it stands, which shows that the message is not used
                 // as a format string on the way.
                 return ex.Message() == QStringLiteral("Неверная сумма: %s");
             }
             catch (...)
             {
                 return false;
             }
         }},
        {"kernel error after Finish", true, [] { throw EKernel(QStringLiteral("Сбой ядра")); },
         [](std::exception_ptr e) {
             try
             {
                 std::rethrow_exception(e);
             }
             catch (const EGUIException &)
             {
                 // This handler stands before the one for EKernel, so an error that arrives as
                 // EGUIException counts as a mismatch even if its text is right.
                 return false;
             }
             catch (const EKernel &ex)
             {
                 return ex.Message() == QStringLiteral("Сбой ядра");
             }
             catch (...)
             {
                 return false;
             }
         }},
        {"foreign exception", false, [] { throw std::runtime_error("disk full"); },
         [](std::exception_ptr e) {
             try
             {
                 std::rethrow_exception(e);
             }
             catch (const std::runtime_error &ex)
             {
                 return std::string(ex.what()) == "disk full";
             }
             catch (...)
             {
                 return false;
             }
         }},
    };
    for (const Case &c : cases)
    {
        // Starts null for each case, so a null value after the call means that nothing was thrown.
        std::exception_ptr caught;
        try
        {
            RunWithProgress([&](const IProgressPtr &progress) {
                progress->Start(10, QStringLiteral("Работа"));
                if (c.finishFirst)
                    progress->Finish();
                c.raise();
            });
        }
        catch (...)
        {
            // Keeps the exception object alive after the handler ends, so it can be examined
            // outside.
            caught = std::current_exception();
        }
        // Must stop the test here, since rethrowing a null exception_ptr inside matches is
        // undefined behaviour.
        ASSERT_TRUE(caught) << c.name;
        EXPECT_TRUE(c.matches(caught)) << c.name;
        EXPECT_EQ(ProgressWindow(), nullptr) << c.name;
    }
}

TEST(UKProgressTest, TheInterruptButtonEndsTheWorkSilently)
{
    // Declared outside the lambda so that the count survives the exception that ends the loop.
    int steps = 0;
    bool buttonDisabled = false;
    bool aborted = false;
    try
    {
        RunWithProgress([&](const IProgressPtr &progress) {
            progress->Start(1000000, QStringLiteral("Долгая работа"));
            auto *button = RequireWidget<QPushButton>(ProgressWindow(), QStringLiteral("btnInterrupt"));
            ASSERT_NE(button, nullptr);
            // The click arrives when the window next processes its messages.
            PostClick(button);
            try
            {
                // The limit ends the loop even if the click is never noticed: 100000 steps of at
                // least 100 microseconds take ten seconds or more, and steps then equals 100000
                // and fails the last check.
                for (steps = 0; steps < 100000; ++steps)
                {
                    progress->Step(1);
                    QThread::usleep(100);
                }
            }
            catch (const EAbort &)
            {
                // The button has to be read here, while the window still exists; the rethrow then
                // lets the test see whether EAbort also gets out of RunWithProgress.
                buttonDisabled = !button->isEnabled();
                throw;
            }
        });
    }
    catch (const EAbort &)
    {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(buttonDisabled);
    EXPECT_LT(steps, 100000);
}

TEST(UKProgressTest, TheBarScalesLargeCountsAndKeepsPositionsWithinTheCount)
{
    struct Case
    {
        int count;
        int position;
        int expectedPosition;
        int expectedBarMax;
        int expectedBarValue;
    };
    // Up to 10000 the bar counts one to one; above that its maximum stays 10000 and the value is
    // scaled, so 12500 of 25000 gives 12500 * 10000 / 25000 = 5000. The result is not truncated: 1
    // of 10001 is 0.9999 and must show 1, and INT_MAX / 2 of INT_MAX must show 5000, not 4999.
    // That product also exceeds a 32-bit integer. A count of zero or less gives a maximum of 1, as
    // QProgressBar shows a busy indicator when minimum and maximum are both 0.
    const Case cases[] = {
        {0, 5, 0, 1, 0}, // nothing to count: an empty bar, no division by zero
        {-3, 1, 0, 1, 0},
        {1, 1, 1, 1, 1},
        {7, 3, 3, 7, 3},
        {10000, 10000, 10000, 10000, 10000},
        {10001, 10001, 10001, 10000, 10000},
        {10001, 1, 1, 10000, 1},
        {25000, 12500, 12500, 10000, 5000},
        {25000, -5, 0, 10000, 0},
        {25000, 30000, 25000, 10000, 10000},
        {INT_MAX, INT_MAX / 2, INT_MAX / 2, 10000, 5000},
        {INT_MAX, INT_MAX, INT_MAX, 10000, 10000},
    };
    RunWithProgress([&](const IProgressPtr &progress) {
        auto *controller = dynamic_cast<TProgressWindowController *>(progress.get());
        ASSERT_NE(controller, nullptr);
        auto *bar = RequireWidget<QProgressBar>(ProgressWindow(), QStringLiteral("pbStatus"));
        ASSERT_NE(bar, nullptr);
        for (const Case &c : cases)
        {
            progress->Start(c.count, QStringLiteral("Счёт"));
            progress->SetPosition(c.position);
            // Repainting explicitly means the checks do not depend on SetPosition updating the bar
            // at once.
            controller->Repaint();
            EXPECT_EQ(controller->Position(), c.expectedPosition) << c.count << " " << c.position;
            EXPECT_EQ(bar->maximum(), c.expectedBarMax) << c.count << " " << c.position;
            EXPECT_EQ(bar->value(), c.expectedBarValue) << c.count << " " << c.position;
        }

        // Steps stay within 0..count, even past the integer range.
        progress->Start(INT_MAX, QStringLiteral("Шаги"));
        progress->SetPosition(INT_MAX - 1);
        // INT_MAX - 1 plus INT_MAX does not fit an int, so the sum has to be limited to the count
        // without overflowing.
        progress->Step(INT_MAX);
        EXPECT_EQ(controller->Position(), INT_MAX);
        // INT_MAX + INT_MIN is -1, which is held at 0; the further -10 then starts from 0 and must
        // stay there.
        progress->Step(INT_MIN);
        progress->Step(-10);
        EXPECT_EQ(controller->Position(), 0);

        // Finish puts the bar at its end.
        progress->Start(25000, QStringLiteral("Конец"));
        progress->Finish();
        // Read without a Repaint, so Finish itself must bring the bar to its scaled end, 10000 for
        // a count of 25000.
        EXPECT_EQ(bar->value(), 10000);
    });
}

TEST(UKProgressTest, TheWindowRendersItsRussianTexts)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = ShotPath(QStringLiteral("frmProgress.png"), tmp.path());
    RunWithProgress([&](const IProgressPtr &progress) {
        progress->Start(4, QStringLiteral("Обновление структуры базы данных..."));
        progress->SetPosition(2);
        // Casting to a reference throws std::bad_cast on a wrong type instead of giving null. The
        // repaint puts position 2 of 4 on the bar before the picture is taken.
        dynamic_cast<TProgressWindowController &>(*progress).Repaint();
        ASSERT_TRUE(GrabToPng(ProgressWindow(), path));
    });
    QImage image(path);
    // Also stops the test when the grab failed, because the ASSERT in the lambda could not.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(373, 69));
    // Text, bar, frame and button: far more than a blank window's few colours.
    EXPECT_GE(DistinctColours(image), 16);
}
