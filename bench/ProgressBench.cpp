// Reporting progress for every item of a long loop must stay cheap: compare
// IProgress::Step with updating a bar and processing events on every item, and
// the task thread's cost per task with running the same task in place.
#include "BenchCheck.h"
#include "UKParallelTask.h"
#include "UKProgress.h"

#include <QApplication>
#include <QProgressBar>
#include <benchmark/benchmark.h>
#include <atomic>
#include <climits>

// Measures two costs of long work: reporting progress for each item, and handing small tasks to a
// worker thread. Each has a plain counterpart, a progress bar with event processing and the same
// task run in place. CheckPaths runs before the benchmarks and compares the final bar positions
// and the number of tasks executed. The task part shares the counter TasksRun, which the empty
// tasks increase on whichever thread runs them.
static void BM_ProgressStep(benchmark::State &state)
{
    TfrmProgress form(nullptr);
    TProgressWindowController progress(&form);
    // The largest int as the total keeps the loop from reaching the end of the range.
    progress.Start(INT_MAX, QStringLiteral("Обработка"));
    for (auto _ : state)
        progress.Step(1);
}
BENCHMARK(BM_ProgressStep);

static void BM_RawBarUpdateWithEvents(benchmark::State &state)
{
    QProgressBar bar;
    bar.setRange(0, 10000);
    int i = 0;
    for (auto _ : state)
    {
        // The value changes on every pass and wraps to 0 after 9999, so the bar always has
        // something new to show.
        bar.setValue(++i % 10000);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RawBarUpdateWithEvents);

namespace {
std::atomic<int> TasksRun{0};

class TEmptyTask : public TParallelTask
{
protected:
    // Relaxed order is enough, as the counter guards no other data.
    void Execute() override { TasksRun.fetch_add(1, std::memory_order_relaxed); }
};

// Where each bar ends after the same steps, as a share of its range; how many
// tasks ran on each path.
void CheckPaths()
{
    constexpr int Steps = 1000;
    TBenchCheck check(QStringLiteral("the bar and the tasks"), QStringLiteral("kernel"), QStringLiteral("plain"));
    TfrmProgress form(nullptr);
    TProgressWindowController progress(&form);
    progress.Start(Steps, QStringLiteral("Обработка"));
    QProgressBar bar;
    bar.setRange(0, Steps);
    for (int i = 1; i <= Steps; ++i) {
        progress.Step(1);
        bar.setValue(i);
        QCoreApplication::processEvents();
    }
    progress.Repaint();
    // A share does not depend on the range of the bar: 500 of 0 to 1000 gives 0.5, as does 50 of 0
    // to 100.
    const auto share = [](const QProgressBar &b) { return double(b.value() - b.minimum()) / (b.maximum() - b.minimum()); };
    check.Figure(QStringLiteral("the bar's share"), share(*form.pbStatus), share(bar));

    TasksRun = 0;
    {
        TParallelTaskThread thread;
        IParallelTaskPtr last;
        for (int i = 0; i < Steps; ++i) {
            last = std::make_shared<TEmptyTask>();
            thread.AddTask(last);
        }
        // Waiting for the last task stands for waiting for all, which relies on the thread running
        // them in the order they were added.
        last->WaitFor(WaitInfinite);
    }
    // Takes the count and zeroes it for the second path.
    const int onThread = TasksRun.exchange(0);
    for (int i = 0; i < Steps; ++i)
        std::make_shared<TEmptyTask>()->Run();
    check.Figure(QStringLiteral("tasks run"), onThread, TasksRun.load());
}
} // namespace

static void BM_TaskOnWorkerThread(benchmark::State &state)
{
    // Created outside the loop, so starting the thread is not timed.
    TParallelTaskThread thread;
    const int batch = int(state.range(0));
    for (auto _ : state)
    {
        IParallelTaskPtr last;
        for (int i = 0; i < batch; ++i)
        {
            last = std::make_shared<TEmptyTask>();
            thread.AddTask(last);
        }
        last->WaitFor(WaitInfinite);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TaskOnWorkerThread)->Arg(100)->Arg(5000);

static void BM_TaskInPlace(benchmark::State &state)
{
    const int batch = int(state.range(0));
    // Each task is allocated here as well, so the difference from the worker thread is the cost of
    // the handover.
    for (auto _ : state)
        for (int i = 0; i < batch; ++i)
            std::make_shared<TEmptyTask>()->Run();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TaskInPlace)->Arg(100)->Arg(5000);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
