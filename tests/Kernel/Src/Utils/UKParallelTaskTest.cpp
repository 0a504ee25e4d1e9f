/*
 * Exercises a worker thread that runs queued tasks one after another, and the way a task keeps the
 * exception that ended it. The tests wrap lambdas in tasks, queue or run them, and wait for the
 * result. A lambda may call back into the main thread through Synchronize, and such calls are
 * served while the main thread waits or destroys the worker. Events act as gates that hold the
 * worker at a known point, so that the checks do not hang on lucky timing.
 */
#include "UKException.h"
#include "UKParallelTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Runs a function as its work; counts HandleException calls.
class TTestTask : public TParallelTask
{
public:
    explicit TTestTask(std::function<void(TTestTask &)> work, bool failInHandler = false)
        : m_work(std::move(work))
        , m_failInHandler(failInHandler)
    {
    }
    // Atomic, so the count is well defined whichever thread runs the handler and whichever reads
    // it.
    std::atomic<int> Handled{0};
    std::atomic<int> CancelCalls{0};

protected:
    void Execute() override { m_work(*this); }
    void DoCancel() override { ++CancelCalls; }
    void HandleException() override
    {
        // Counted before the throw, so a handler that fails still shows up as called.
        ++Handled;
        if (m_failInHandler)
            throw std::runtime_error("handler failure is dropped");
    }

private:
    std::function<void(TTestTask &)> m_work;
    bool m_failInHandler;
};
using TTestTaskPtr = std::shared_ptr<TTestTask>;

TTestTaskPtr MakeTask(std::function<void(TTestTask &)> work, bool failInHandler = false)
{
    return std::make_shared<TTestTask>(std::move(work), failInHandler);
}

// An exception_ptr can't be inspected directly, so it is rethrown and caught as E. Any other class
// yields a marker text, which makes the caller's comparison fail readably instead of letting the
// exception escape. The pointer must not be null, because rethrowing a null one is undefined.
template <class E>
QString MessageOf(std::exception_ptr e)
{
    try
    {
        std::rethrow_exception(e);
    }
    catch (const E &ex)
    {
        // The branch is chosen at compile time because the standard exceptions have no Message()
        // and would not compile in the first branch.
        if constexpr (std::is_base_of_v<Exception, E>)
            return ex.Message();
        else
            return QString::fromUtf8(ex.what());
    }
    catch (...)
    {
        return QStringLiteral("<other class>");
    }
}

} // namespace

TEST(UKParallelTaskTest, TasksRunInOrderOnTheWorkerAndKeepTheirExceptions)
{
    TParallelTaskThread thread;
    std::vector<int> order;                   // touched on the main thread only
    // Sized up front so that a task writes to its own slot and the vector never reallocates while
    // the worker uses it.
    std::vector<std::thread::id> ranOn(20);
    std::vector<TTestTaskPtr> tasks;
    for (int i = 0; i < 20; ++i)
    {
        // Task 12 alone gets a failing handler, so it raises twice: once in its work and once
        // while handling that.
        tasks.push_back(MakeTask(
            [i, &order, &ranOn](TTestTask &) {
                ranOn[i] = std::this_thread::get_id();
                // Results go back to the main thread, which serves them while it waits.
                Synchronize([i, &order] {
                    EXPECT_TRUE(IsMainThread());
                    order.push_back(i);
                });
                // The failures come after the synchronized push, so 7 and 12 still appear in the
                // recorded order.
                if (i == 7)
                    RaiseGUIError(QStringLiteral("Сбой задачи номер семь"));
                if (i == 12)
                    throw std::runtime_error("plain failure");
            },
            i == 12));
        thread.AddTask(tasks.back());
    }
    for (const TTestTaskPtr &t : tasks)
        ASSERT_TRUE(t->WaitFor(WaitInfinite));

    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
    for (const std::thread::id &id : ranOn)
    {
        EXPECT_EQ(id, thread.ThreadId());
        EXPECT_NE(id, std::this_thread::get_id());
    }

    EXPECT_EQ(MessageOf<EGUIException>(tasks[7]->GetException()), QStringLiteral("Сбой задачи номер семь"));
    EXPECT_EQ(tasks[7]->Handled, 1);
    EXPECT_EQ(MessageOf<std::runtime_error>(tasks[12]->GetException()), QStringLiteral("plain failure"));
    EXPECT_EQ(tasks[12]->Handled, 1); // its handler raised; the task and the thread went on
    // The neighbours of the two failing tasks and both ends of the queue: an exception must not
    // leak into the task before or after it.
    for (int i : {0, 6, 8, 11, 13, 19})
    {
        EXPECT_FALSE(tasks[i]->GetException()) << i;
        EXPECT_EQ(tasks[i]->Handled, 0) << i;
    }

    // Taking the exception hands it over once.
    std::exception_ptr taken = tasks[7]->TakeException();
    EXPECT_EQ(MessageOf<EGUIException>(taken), QStringLiteral("Сбой задачи номер семь"));
    EXPECT_FALSE(tasks[7]->GetException());
    EXPECT_FALSE(tasks[7]->TakeException());
}

// The lambda throws on the main thread, Synchronize raises the same exception again in the worker,
// and the task ends there and stores it with its class intact.
TEST(UKParallelTaskTest, AnExceptionOfASynchronizedCallComesBackToTheTask)
{
    TParallelTaskThread thread;
    auto task = MakeTask([](TTestTask &) {
        Synchronize([] { throw EKernel(QStringLiteral("отказ на главном потоке")); });
        ADD_FAILURE() << "the task went on after the failed call";
    });
    thread.AddTask(task);
    ASSERT_TRUE(task->WaitFor(WaitInfinite));
    EXPECT_EQ(MessageOf<EKernel>(task->GetException()), QStringLiteral("отказ на главном потоке"));
}

TEST(UKParallelTaskTest, AnUnfinishedTaskIsNeverReportedFinished)
{
    TParallelTaskThread thread;
    TSyncEvent gate(true);
    auto task = MakeTask([&gate](TTestTask &) { gate.WaitFor(WaitInfinite); });
    thread.AddTask(task);

    struct Case
    {
        const char *name;
        bool onMainThread;
        int timeoutMs;
    };
    // A main-thread wait also serves synchronized calls, so both kinds of caller are tried, with a
    // zero and a short timeout.
    for (const Case &c : {Case{"main, 0 ms", true, 0}, Case{"main, 30 ms", true, 30},
                          Case{"other thread, 0 ms", false, 0}, Case{"other thread, 30 ms", false, 30}})
    {
        // Starts as true, so the check passes only if WaitFor really answered false.
        bool answer = true;
        if (c.onMainThread)
            answer = task->WaitFor(c.timeoutMs);
        else
            std::thread([&] { answer = task->WaitFor(c.timeoutMs); }).join();
        EXPECT_FALSE(answer) << c.name;
    }
    EXPECT_FALSE(task->Done());

    gate.SetEvent();
    bool fromOtherThread = false;
    // Two threads wait for one task at the same time, and its end must release both. The flag is
    // read after the join, when the other thread's write is complete.
    std::thread waiter([&] { fromOtherThread = task->WaitFor(WaitInfinite); });
    EXPECT_TRUE(task->WaitFor(WaitInfinite));
    waiter.join();
    EXPECT_TRUE(fromOtherThread);
    EXPECT_TRUE(task->Done());
}

TEST(UKParallelTaskTest, WaitingOnTheMainThreadTakesAtLeastOneSlice)
{
    TParallelTaskThread thread;
    TSyncEvent gate(true);
    auto task = MakeTask([&gate](TTestTask &) { gate.WaitFor(WaitInfinite); });
    thread.AddTask(task);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(task->WaitFor(0));
    // Even a zero timeout costs a slice on the main thread. Only a lower bound is checked, since a
    // busy machine may take longer.
    EXPECT_GE(t.elapsed(), 9);
    gate.SetEvent();
    EXPECT_TRUE(task->WaitFor(WaitInfinite));
}

// Run is called directly here, without a worker, so the plain counter needs no protection. The
// first run throws and the second does not, which shows that the old state is cleared and not
// merely overwritten by a new failure.
TEST(UKParallelTaskTest, AFinishedTaskAnswersAtOnceAndRunsAgainFresh)
{
    int runs = 0;
    auto task = MakeTask([&runs](TTestTask &) {
        if (++runs == 1)
            throw EKernel(QStringLiteral("первый запуск"));
    });
    task->Run(); // never raises
    EXPECT_TRUE(task->WaitFor(0));
    EXPECT_TRUE(task->GetException());

    // A second run forgets the earlier exception and the earlier cancel.
    task->Cancel();
    EXPECT_TRUE(task->Cancelled());
    EXPECT_EQ(task->CancelCalls, 1);
    task->Run();
    EXPECT_TRUE(task->WaitFor(0));
    EXPECT_FALSE(task->GetException());
    EXPECT_FALSE(task->Cancelled());
    EXPECT_EQ(runs, 2);
}

TEST(UKParallelTaskTest, APausedThreadTakesNoTaskUntilResumed)
{
    TParallelTaskThread thread;
    TSyncEvent started(true);
    TSyncEvent gate(true);
    auto first = MakeTask([&](TTestTask &) {
        started.SetEvent();
        gate.WaitFor(WaitInfinite);
    });
    thread.AddTask(first);
    // The first task must have left the queue before the pause. Otherwise the pause could hold it
    // back too, and the endless wait for it below would never return.
    ASSERT_TRUE(started.WaitFor(5000));

    thread.SetPaused(true);
    std::atomic<int> ran{0};
    std::vector<TTestTaskPtr> later;
    for (int i = 0; i < 3; ++i)
    {
        later.push_back(MakeTask([&ran](TTestTask &) { ++ran; }));
        thread.AddTask(later.back());
    }
    gate.SetEvent();
    ASSERT_TRUE(first->WaitFor(WaitInfinite));
    // A real wait of 50 ms gives a worker that ignored the pause time to take a task and be
    // caught.
    EXPECT_FALSE(later[0]->WaitFor(50));
    EXPECT_EQ(thread.GetPendingCount(), 3);
    EXPECT_EQ(ran, 0);

    thread.SetPaused(false);
    // Nothing waits for the three tasks individually: Stop(true) has to let the queue drain before
    // it returns.
    thread.Stop(true);
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(thread.GetPendingCount(), 0);
}

TEST(UKParallelTaskTest, AStoppingThreadRefusesNewTasks)
{
    TParallelTaskThread thread;
    thread.Stop(true);
    EXPECT_TRUE(thread.Stopping());
    EXPECT_THROW(thread.AddTask(MakeTask([](TTestTask &) {})), EKernel);
}

TEST(UKParallelTaskTest, ALongQueueIsCompactedWithoutLosingOrder)
{
    constexpr int Count = 2500; // more than two compactions
    // The tasks append on the worker itself, without Synchronize, hence the lock. It and the
    // vector stand outside the inner block because the thread's destructor still runs tasks that
    // use them.
    std::mutex lock;
    std::vector<int> order;
    {
        TParallelTaskThread thread;
        TSyncEvent started(true);
        TSyncEvent gate(true);
        thread.AddTask(MakeTask([&](TTestTask &) {
            started.SetEvent();
            gate.WaitFor(WaitInfinite);
        }));
        ASSERT_TRUE(started.WaitFor(5000));
        // Paused while the first task still blocks the worker, so all 2500 tasks pile up and the
        // pending count is exact.
        thread.SetPaused(true);
        gate.SetEvent();
        for (int i = 0; i < Count; ++i)
            thread.AddTask(MakeTask([i, &lock, &order](TTestTask &) {
                std::lock_guard guard(lock);
                order.push_back(i);
            }));
        EXPECT_EQ(thread.GetPendingCount(), Count);
        thread.SetPaused(false);
        // Destruction runs what is still queued.
    }
    // The size is asserted first, so the loop can't index past the end.
    ASSERT_EQ(int(order.size()), Count);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(order[i], i);
}

// The destructor runs on the main thread while queued tasks still need that thread. If it merely
// joined the worker, both sides would wait for each other forever.
TEST(UKParallelTaskTest, DestroyingTheThreadServesTasksThatCallTheMainThread)
{
    std::vector<int> results;
    {
        TParallelTaskThread thread;
        for (int i = 0; i < 5; ++i)
            thread.AddTask(MakeTask([i, &results](TTestTask &) { Synchronize([i, &results] { results.push_back(i); }); }));
    }
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(UKParallelTaskTest, ADelayedActionFiresOnceOnTheMainThreadUnlessEndedFirst)
{
    std::atomic<int> fired{0};
    bool onMain = false;
    {
        TDelayedAction action(5, true, [&] {
            onMain = IsMainThread();
            ++fired;
        });
        QElapsedTimer t;
        t.start();
        // The callback arrives through the main thread's event loop, so the test has to pump
        // events itself. The five-second limit turns a lost callback into a failure instead of a
        // hang.
        while (fired == 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One more pass gives a wrongly repeated firing the chance to show.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(onMain);

    {
        // Destroyed at once, long before its 60000 ms are over, so the count must stay at 1.
        TDelayedAction never(60000, false, [&] { ++fired; });
    }
    EXPECT_EQ(fired, 1);
}
