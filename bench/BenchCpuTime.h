#pragma once
// CPU time spent so far, for benchmarks that time part of an iteration or
// whose work runs in programs they start (TRatioReporter's "cpu_ms").

#include <ctime>
#include <sys/resource.h>

// This process's CPU time (every thread, the engine's too), in milliseconds.
inline double BenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU time of the children that ended and were waited for, in milliseconds.
inline double BenchChildrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}
