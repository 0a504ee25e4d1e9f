#pragma once
// Background work: events, calls handed to the main thread, interfaced tasks
// run one after another on a worker thread, and an action that fires after a
// delay on a thread of its own.

#include "UKObject.h"

#include <QList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

inline constexpr int WaitInfinite = -1;

// A waitable flag. A manual-reset event stays set until reset; an auto-reset
// event lets one waiter through and resets itself.
class TSyncEvent
{
public:
    explicit TSyncEvent(bool manualReset, bool initiallySet = false);
    TSyncEvent(const TSyncEvent &) = delete;
    TSyncEvent &operator=(const TSyncEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // True when the event was set within the timeout (WaitInfinite: no limit).
    bool WaitFor(int timeoutMs);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_cond;
    const bool m_manualReset;
    bool m_set;
};

bool IsMainThread();

// Runs Call on the main thread and waits for it; its exception comes back to
// the calling thread. On the main thread the call runs at once.
void Synchronize(const std::function<void()> &call);
// Hands Call to the main thread without waiting. Its exceptions cannot reach
// anyone and are reported as warnings.
void Queue(std::function<void()> call);
// Runs the calls handed to the main thread; true when one ran. The main event
// loop serves them by itself; loops that wait on the main thread call this.
bool CheckSynchronize();

class IParallelTask : public IInterface
{
public:
    virtual void Run() = 0;
    virtual void Cancel() = 0;
    // Timeout in ms, WaitInfinite for none; true when the task has finished.
    virtual bool WaitFor(int timeoutMs) = 0;
    // The exception the last run ended with, or none.
    virtual std::exception_ptr GetException() const = 0;
    // The same, and the task forgets it.
    virtual std::exception_ptr TakeException() = 0;
};
using IParallelTaskPtr = std::shared_ptr<IParallelTask>;

class TParallelTask : public IParallelTask
{
public:
    TParallelTask();
    ~TParallelTask() override;

    // Never raises: the exception of Execute is kept for the waiting side.
    void Run() override;
    void Cancel() override;
    bool WaitFor(int timeoutMs) override;
    std::exception_ptr GetException() const override;
    std::exception_ptr TakeException() override;

    bool Cancelled() const { return m_cancelled.load(); }
    bool Done() const;

protected:
    virtual void Execute() = 0;
    // Called by Cancel after the cancelled flag is set.
    virtual void DoCancel() {}
    // Called after an exception of Execute was kept; its own exceptions are dropped.
    virtual void HandleException() {}

private:
    mutable std::mutex m_lock;
    std::exception_ptr m_exception;
    std::unique_ptr<TSyncEvent> m_completed; // created by the first wait
    bool m_done = false;
    std::atomic<bool> m_cancelled{false};
};

class TParallelTaskThread
{
public:
    // The thread starts at once.
    TParallelTaskThread();
    // Runs what is still queued, then ends the thread.
    ~TParallelTaskThread();
    TParallelTaskThread(const TParallelTaskThread &) = delete;
    TParallelTaskThread &operator=(const TParallelTaskThread &) = delete;

    // Raises EKernel once the thread is stopping.
    void AddTask(const IParallelTaskPtr &task);
    // No task may be added afterwards; with Wait, returns when the queue is empty.
    void Stop(bool wait);
    int GetPendingCount() const;
    // A paused thread finishes the task at hand and takes no new one.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused.load(); }
    bool Stopping() const { return m_stopping.load(); }
    // The thread has run its last task and is about to end.
    bool Finished() const { return m_finished.IsSet(); }
    std::thread::id ThreadId() const { return m_thread.get_id(); }

private:
    void Body();
    bool RunNextTask();
    IParallelTaskPtr TakeNextTask();
    bool HasPending() const;

    mutable std::mutex m_queueLock;
    QList<IParallelTaskPtr> m_queue;
    int m_taken = 0;
    IParallelTaskPtr m_current;
    TSyncEvent m_wake{false};
    TSyncEvent m_idle{true, true};
    TSyncEvent m_resume{false};
    TSyncEvent m_finished{true};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_terminated{false};
    std::thread m_thread;
};

// Stops the thread without waiting and hands it to the keeper, which joins it
// on the main thread once it has ended; KeepAlive (what its tasks still write
// into) goes with it. No thread frees itself.
void StopAndRelease(std::unique_ptr<TParallelTaskThread> thread, std::shared_ptr<void> keepAlive = {});
// Joins the released threads that have ended (with WaitAll: all of them, after
// they ended); answers how many are left. The keeper's timer calls it.
int JoinReleasedThreads(bool waitAll = false);

// Calls Callback once after Delay ms unless destroyed earlier. The callback
// runs on the action's own thread or, when synchronized, on the main thread.
class TDelayedAction
{
public:
    TDelayedAction(int delayMs, bool synchronized, std::function<void()> callback);
    // Ends the thread and waits for it.
    ~TDelayedAction();
    TDelayedAction(const TDelayedAction &) = delete;
    TDelayedAction &operator=(const TDelayedAction &) = delete;

private:
    void Body();

    const int m_delayMs;
    const bool m_synchronized;
    std::function<void()> m_callback;
    TSyncEvent m_terminate{true};
    TSyncEvent m_finished{true};
    std::thread m_thread;
};
