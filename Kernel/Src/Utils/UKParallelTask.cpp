/*
 * Runs work off the main thread and brings results back to it. A worker takes tasks from its queue
 * one at a time, and a task keeps its exception for whoever waits on it. Calls meant for the main
 * thread go into one shared queue, which CheckSynchronize empties. Waits for a worker or task on
 * the main thread therefore run in 10 ms slices with CheckSynchronize in between, or a worker
 * blocked in Synchronize would never finish. Shutdown goes from stopping to an idle queue, then
 * the finished event, then the join.
 */
#include "UKParallelTask.h"
#include "UKException.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

// ---------------------------------------------------------------- TSyncEvent

TSyncEvent::TSyncEvent(bool manualReset, bool initiallySet)
    : m_manualReset(manualReset)
    , m_set(initiallySet)
{
}

void TSyncEvent::SetEvent()
{
    {
        std::lock_guard guard(m_lock);
        m_set = true;
    }
    if (m_manualReset)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void TSyncEvent::ResetEvent()
{
    std::lock_guard guard(m_lock);
    m_set = false;
}

bool TSyncEvent::IsSet() const
{
    std::lock_guard guard(m_lock);
    return m_set;
}

bool TSyncEvent::WaitFor(int timeoutMs)
{
    std::unique_lock guard(m_lock);
    // The predicate covers spurious wake-ups and an event set before the wait; with a timeout of 0
    // it makes the call a plain poll.
    const auto isSet = [this] { return m_set; };
    bool result;
    if (timeoutMs < 0)
    {
        m_cond.wait(guard, isSet);
        result = true;
    }
    else
        result = m_cond.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSet);
    // Reset under the lock that saw the flag set, so two waiters cannot consume one signal.
    if (result && !m_manualReset)
        m_set = false;
    return result;
}

// ------------------------------------------------------- calls to the main thread

namespace {

struct TSyncCall
{
    std::function<void()> Call;
    bool Blocking = false;
    std::exception_ptr Error;
    TSyncEvent Done{true};
};
using TSyncCallPtr = std::shared_ptr<TSyncCall>;

struct TSyncQueue
{
    std::mutex Lock;
    QList<TSyncCallPtr> Calls;
};

TSyncQueue &SyncQueue()
{
    static TSyncQueue queue;
    return queue;
}

// Static initialisation runs on the main thread; used before the application object exists.
const std::thread::id MainThreadAtStart = std::this_thread::get_id();

void PostCall(const TSyncCallPtr &call)
{
    {
        TSyncQueue &q = SyncQueue();
        std::lock_guard guard(q.Lock);
        q.Calls.append(call);
    }
    // Wakes the main event loop; loops that wait on the main thread serve the queue themselves.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

// Waits for a thread's end; on the main thread the calls the thread hands over
// are served meanwhile, so that a thread blocked in Synchronize can finish.
void JoinServing(std::thread &thread, TSyncEvent &finished)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
    {
        thread.detach();
        return;
    }
    if (IsMainThread())
        while (!finished.WaitFor(10))
            CheckSynchronize();
    thread.join();
}

} // namespace

bool IsMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == MainThreadAtStart;
}

void Synchronize(const std::function<void()> &call)
{
    if (IsMainThread())
    {
        call();
        return;
    }
    auto request = std::make_shared<TSyncCall>();
    request->Call = call;
    request->Blocking = true;
    PostCall(request);
    request->Done.WaitFor(WaitInfinite);
    // Error was stored before Done was set, so it can be read without a lock.
    if (request->Error)
        std::rethrow_exception(request->Error);
}

void Queue(std::function<void()> call)
{
    auto request = std::make_shared<TSyncCall>();
    request->Call = std::move(call);
    PostCall(request);
}

bool CheckSynchronize()
{
    if (!IsMainThread())
        return false;
    QList<TSyncCallPtr> calls;
    {
        TSyncQueue &q = SyncQueue();
        std::lock_guard guard(q.Lock);
        // Calls run after the lock is released, because one that queues another would otherwise
        // lock the same mutex twice; the new call lands in the fresh list, not in this batch.
        calls.swap(q.Calls);
    }
    for (const TSyncCallPtr &c : calls)
    {
        try
        {
            c->Call();
        }
        catch (...)
        {
            if (c->Blocking)
                c->Error = std::current_exception();
            else
                qWarning("A call handed to the main thread failed: %s", qUtf8Printable(GetExceptionMessage()));
        }
        // Set after a failure too: Synchronize waits without a limit.
        c->Done.SetEvent();
    }
    return !calls.isEmpty();
}

// ------------------------------------------------------------- TParallelTask

TParallelTask::TParallelTask() = default;
TParallelTask::~TParallelTask() = default;

void TParallelTask::Run()
{
    {
        // Puts the task back to unfinished, so the same object can run again and later waits do
        // not return on the previous result.
        std::lock_guard guard(m_lock);
        m_exception = nullptr;
        m_done = false;
        if (m_completed)
            m_completed->ResetEvent();
    }
    m_cancelled = false;
    try
    {
        Execute();
    }
    catch (...)
    {
        {
            std::lock_guard guard(m_lock);
            m_exception = std::current_exception();
        }
        try
        {
            // The exception is already stored and m_lock is free, so an override may call
            // GetException or TakeException.
            HandleException();
        }
        catch (...)
        {
        }
    }
    // m_done and the event change under one lock: a concurrent WaitFor either sees m_done or has
    // already created the event that is set here.
    std::lock_guard guard(m_lock);
    m_done = true;
    if (m_completed)
        m_completed->SetEvent();
}

void TParallelTask::Cancel()
{
    m_cancelled = true;
    DoCancel();
}

bool TParallelTask::Done() const
{
    std::lock_guard guard(m_lock);
    return m_done;
}

bool TParallelTask::WaitFor(int timeoutMs)
{
    // A task that has not run counts as unfinished. The pointer is used after unlocking, since Run
    // needs m_lock to finish; the event lives as long as the task.
    TSyncEvent *completed;
    {
        std::lock_guard guard(m_lock);
        if (m_done)
            return true;
        if (!m_completed)
            m_completed = std::make_unique<TSyncEvent>(true);
        completed = m_completed.get();
    }
    if (!IsMainThread())
        return completed->WaitFor(timeoutMs);

    // The main thread keeps serving the calls the task hands to it.
    QElapsedTimer started;
    started.start();
    for (;;)
    {
        if (completed->WaitFor(10))
            return true;
        CheckSynchronize();
        // Checked once per slice, so the wait can overrun: a timeout of 25 typically ends after
        // the third 10 ms slice, at about 30 ms, plus the time the served calls take.
        if (timeoutMs != WaitInfinite && started.elapsed() > timeoutMs)
            break;
    }
    // Only a set event means the task has finished; a timed-out wait does not.
    return completed->IsSet();
}

std::exception_ptr TParallelTask::GetException() const
{
    std::lock_guard guard(m_lock);
    return m_exception;
}

std::exception_ptr TParallelTask::TakeException()
{
    std::lock_guard guard(m_lock);
    std::exception_ptr result = m_exception;
    m_exception = nullptr;
    return result;
}

// ------------------------------------------------------- TParallelTaskThread

namespace {
// Taking a task stays constant time: the queue is compacted only now and then.
constexpr int CompactAfterTaken = 1000;
} // namespace

// m_thread is declared last because Body starts here and uses the queue, events and flags at once;
// a member added after it would not be constructed yet.
TParallelTaskThread::TParallelTaskThread()
    : m_thread(&TParallelTaskThread::Body, this)
{
}

TParallelTaskThread::~TParallelTaskThread()
{
    Stop(true);
    // Set only after Stop has waited for the queue to drain, because Body drops pending tasks once
    // it sees m_terminated. The two events end its waits without the 100 ms delay.
    m_terminated = true;
    m_wake.SetEvent();
    m_resume.SetEvent();
    JoinServing(m_thread, m_finished);
}

void TParallelTaskThread::AddTask(const IParallelTaskPtr &task)
{
    if (m_stopping)
        throw EKernel(QStringLiteral("TParallelTaskThread::AddTask: the thread is stopping"));
    {
        std::lock_guard guard(m_queueLock);
        m_idle.ResetEvent();
        m_queue.append(task);
    }
    m_wake.SetEvent();
}

void TParallelTaskThread::Stop(bool wait)
{
    m_stopping = true;
    m_paused = false;
    m_resume.SetEvent();
    m_wake.SetEvent();
    // The worker itself sets m_idle, so waiting for it from inside a task would never return.
    if (!wait || std::this_thread::get_id() == m_thread.get_id())
        return;
    if (IsMainThread())
        while (!m_idle.WaitFor(10))
            CheckSynchronize();
    else
        m_idle.WaitFor(WaitInfinite);
}

int TParallelTaskThread::GetPendingCount() const
{
    std::lock_guard guard(m_queueLock);
    return int(m_queue.size()) - m_taken;
}

bool TParallelTaskThread::HasPending() const
{
    return GetPendingCount() > 0;
}

void TParallelTaskThread::SetPaused(bool paused)
{
    m_paused = paused;
    if (!paused)
        m_resume.SetEvent();
}

void TParallelTaskThread::Body()
{
    while (!m_terminated && !(m_stopping && !HasPending()))
    {
        while (!m_terminated && RunNextTask())
        {
        }
        // m_wake keeps a signal sent before this wait, so an AddTask just after the empty check is
        // not missed.
        m_wake.WaitFor(100);
    }
    // From here AddTask refuses tasks nobody would run. m_finished comes last, as Finished() tells
    // the keeper that joining will be short.
    m_stopping = true;
    m_idle.SetEvent();
    m_finished.SetEvent();
}

bool TParallelTaskThread::RunNextTask()
{
    while (m_paused && !m_terminated)
        m_resume.WaitFor(100);
    IParallelTaskPtr task = TakeNextTask();
    if (task)
    {
        // Tasks keep their own exceptions; anything else must not end the thread.
        try
        {
            task->Run();
        }
        catch (...)
        {
        }
    }
    std::lock_guard guard(m_queueLock);
    // guard is destroyed before task, so the last reference can drop, and the task's destructor
    // run, without the queue lock held.
    m_current.reset();
    return bool(task);
}

IParallelTaskPtr TParallelTaskThread::TakeNextTask()
{
    std::lock_guard guard(m_queueLock);
    if (m_taken >= CompactAfterTaken)
    {
        // Both values change under the lock, so the pending count stays the same: 1500 - 1000
        // before, 500 - 0 after.
        m_queue.remove(0, m_taken);
        m_taken = 0;
    }
    if (m_taken < m_queue.size())
    {
        IParallelTaskPtr task = std::move(m_queue[m_taken]);
        m_queue[m_taken].reset();
        ++m_taken;
        m_current = task;
        return task;
    }
    // Set under the queue's lock, so that a task added meanwhile cannot be
    // followed by a stale idle signal.
    m_idle.SetEvent();
    return nullptr;
}

// ------------------------------------------------------------ TDelayedAction

TDelayedAction::TDelayedAction(int delayMs, bool synchronized, std::function<void()> callback)
    : m_delayMs(delayMs)
    , m_synchronized(synchronized)
    , m_callback(std::move(callback))
    , m_thread(&TDelayedAction::Body, this)
{
}

TDelayedAction::~TDelayedAction()
{
    m_terminate.SetEvent();
    JoinServing(m_thread, m_finished);
}

void TDelayedAction::Body()
{
    // True means the destructor ran before the delay was over, so the callback is skipped.
    if (!m_terminate.WaitFor(m_delayMs))
    {
        try
        {
            if (m_synchronized)
                Synchronize([this] {
                    // The action may be destroyed on the main thread while this call is still
                    // queued; the destructor serves the queue, and the call then finds m_terminate
                    // set.
                    if (!m_terminate.IsSet())
                        m_callback();
                });
            else
                m_callback();
        }
        catch (...)
        {
            qWarning("A delayed action failed: %s", qUtf8Printable(GetExceptionMessage()));
        }
    }
    // Manual-reset, so this returns at once when the destructor has already begun; otherwise the
    // thread idles here until then.
    m_terminate.WaitFor(WaitInfinite);
    m_finished.SetEvent();
}

// ------------------------------------------------------------ thread keeper

namespace {

struct TReleasedThread
{
    std::shared_ptr<void> KeepAlive;
    std::unique_ptr<TParallelTaskThread> Thread; // joined first, before what its tasks write into
};

class TThreadKeeper
{
public:
    ~TThreadKeeper()
    {
        // At exit: every released thread ends and is joined before its data goes.
        std::lock_guard guard(Lock);
        Threads.clear();
    }

    std::mutex Lock;
    std::vector<TReleasedThread> Threads;
    QPointer<QTimer> Timer;
};

TThreadKeeper &Keeper()
{
    static TThreadKeeper keeper;
    return keeper;
}

} // namespace

void StopAndRelease(std::unique_ptr<TParallelTaskThread> thread, std::shared_ptr<void> keepAlive)
{
    if (!thread)
        return;
    thread->Stop(false);
    TThreadKeeper &k = Keeper();
    {
        std::lock_guard guard(k.Lock);
        k.Threads.push_back({std::move(keepAlive), std::move(thread)});
    }
    // The timer can be started only on its own thread. A thread released elsewhere waits for a
    // timer already running, another JoinReleasedThreads call or the keeper's destructor.
    if (!IsMainThread() || !QCoreApplication::instance())
        return;
    if (!k.Timer) {
        k.Timer = new QTimer(QCoreApplication::instance());
        k.Timer->setInterval(100);
        QObject::connect(k.Timer, &QTimer::timeout, k.Timer, [] {
            if (JoinReleasedThreads() == 0 && Keeper().Timer)
                Keeper().Timer->stop();
        });
    }
    k.Timer->start();
}

int JoinReleasedThreads(bool waitAll)
{
    TThreadKeeper &k = Keeper();
    std::vector<TReleasedThread> ended;
    int left = 0;
    {
        std::lock_guard guard(k.Lock);
        for (auto it = k.Threads.begin(); it != k.Threads.end();) {
            if (waitAll || it->Thread->Finished()) {
                ended.push_back(std::move(*it));
                it = k.Threads.erase(it);
            } else {
                ++it;
            }
        }
        left = int(k.Threads.size());
    }
    ended.clear(); // joins, outside the lock: a task may still call Synchronize
    return left;
}
