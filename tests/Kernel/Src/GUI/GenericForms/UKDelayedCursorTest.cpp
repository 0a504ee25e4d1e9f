/*
 * Checks when the wait cursor appears and that it is taken back exactly once. The state observed
 * is Qt's application-wide stack of override cursors, so a test must leave it empty for the next
 * one. A holder asks for the cursor after a delay, the main thread sets it while serving events or
 * waiting for a task, and releasing the last holder removes it.
 */
#include "UKBusyIndicator.h"
#include "UKDelayedCursor.h"
#include "UKParallelTask.h"
#include "WindowTestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

bool BusyCursorShown()
{
    // Qt returns null when no override cursor is set, so the pointer is tested before its shape.
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

class TSynchronizingTask : public TParallelTask
{
public:
    explicit TSynchronizingTask(std::function<void()> work)
        : m_work(std::move(work))
    {
    }

protected:
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

} // namespace

TEST(UKDelayedCursorTest, NestedOperationsShareOneCursorUntilBothRelease)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ICursorHolderPtr outer = GetDelayedCursor(Qt::WaitCursor, 5);
    ICursorHolderPtr inner = GetDelayedCursor(Qt::WaitCursor, 5);
    EXPECT_EQ(outer, inner);

    ASSERT_TRUE(WaitUntil(BusyCursorShown));
    // Gives a second cursor time to arrive, in case the nested request had started one of its own.
    PumpEvents(30);
    outer.reset();
    PumpEvents();
    EXPECT_TRUE(BusyCursorShown());
    inner.reset();
    PumpEvents();
    // One cursor was set, one taken back: nothing is left over.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The next operation gets a fresh cursor.
    ICursorHolderPtr next = GetDelayedCursor(Qt::WaitCursor, 5);
    EXPECT_TRUE(WaitUntil(BusyCursorShown));
    next.reset();
    // No events are pumped in between: a release on the main thread takes the cursor back at once.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UKDelayedCursorTest, AnOperationEndedBeforeTheCursorArrivedLeavesNoCursor)
{
    ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, 0);
    // The delay has passed and the cursor is on its way to the main thread.
    QThread::msleep(30);
    // Sleeping runs no event loop, so the cursor cannot have been set yet; the request must come
    // to nothing when the events are pumped afterwards.
    cursor.reset();
    PumpEvents(30);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UKDelayedCursorTest, TheCursorAppearsWhileTheMainThreadWaitsForATask)
{
    TParallelTaskThread thread;
    ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, 5);
    bool seen = false;
    auto task = std::make_shared<TSynchronizingTask>([&seen] {
        // At most 500 tries, 5 ms apart, so the task ends after some seconds even if the cursor
        // never shows.
        for (int i = 0; i < 500 && !seen; ++i)
        {
            Synchronize([&seen] { seen = BusyCursorShown(); });
            QThread::msleep(5);
        }
    });
    thread.AddTask(task);
    // No event loop runs here: the wait alone serves the calls handed to the main thread.
    ASSERT_TRUE(task->WaitFor(WaitInfinite));
    EXPECT_TRUE(seen);
    cursor.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UKDelayedCursorTest, LongWorkOfTheLayersBelowShowsTheHourglassAtOnce)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    IInterfacePtr busy = ShowBusyIndicator();
    EXPECT_TRUE(BusyCursorShown());
    busy.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
