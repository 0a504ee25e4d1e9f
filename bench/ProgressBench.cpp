// Reporting progress for every item of a long loop must stay cheap: compare
// IProgress::Step with updating a bar and processing events on every item, and
// the task thread's cost per task with running the same task in place.
#include "UKParallelTask.h"
#include "UKProgress.h"

#include <QApplication>
#include <QProgressBar>
#include <benchmark/benchmark.h>
#include <climits>

static void BM_ProgressStep(benchmark::State &state)
{
    TfrmProgress form(nullptr);
    TProgressWindowController progress(&form);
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
        bar.setValue(++i % 10000);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RawBarUpdateWithEvents);

namespace {
class TEmptyTask : public TParallelTask
{
protected:
    void Execute() override { benchmark::ClobberMemory(); }
};
} // namespace

static void BM_TaskOnWorkerThread(benchmark::State &state)
{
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
