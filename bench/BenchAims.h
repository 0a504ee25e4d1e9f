#pragma once
// The aims of a benchmark program: each measured figure against its limit,
// printed with whether it was met. A missed aim makes the program exit with 1.
// The aims are set for an optimised build without sanitizers; a Debug or
// sanitized build prints its figures against them too, but they bind nothing
// there and its clean run exits with 0. A time aim decides on CPU time: the
// machine is shared, and another's load stretches the real time of a run (a
// figure that decides nothing is printed beside it, as told).

#include "BenchProcessMemory.h"

#include <cstdio>
#include <cstring>

#if defined(NDEBUG) && !defined(VELMORA_ASAN_HEAP)
inline constexpr bool BenchAimsBind = true;
#else
inline constexpr bool BenchAimsBind = false;
#endif

class TBenchAims
{
public:
    // value <= limit; unit follows both numbers ("MB", "times").
    bool AtMost(const char *what, double value, double limit, const char *unit)
    {
        const bool met = value <= limit; // NaN misses
        m_missed += met ? 0 : 1;
        const int digits = DigitsApart(value, limit);
        std::printf("aim %s: %s: %.*f %s, at most %.*f\n", met ? "met" : "MISSED", what, digits, value, unit, digits,
                    limit);
        std::fflush(stdout);
        return met;
    }
    // A figure printed beside an aim, deciding nothing.
    void Told(const char *what, double value, const char *unit, const char *why)
    {
        std::printf("not an aim: %s: %.2f %s (%s)\n", what, value, unit, why);
        std::fflush(stdout);
    }
    int Missed() const { return m_missed; }
    // 1 when an aim was missed in a build they bind; says so once.
    int ExitCode() const
    {
        if (m_missed == 0)
            return 0;
        if (!BenchAimsBind) {
            std::printf("aims missed: %d, not binding in a Debug or sanitized build\n", m_missed);
            std::fflush(stdout);
            return 0;
        }
        std::fprintf(stderr, "aims missed: %d\n", m_missed);
        return 1;
    }

private:
    // Two decimals, or as many more as it takes (up to six) for a value that is
    // not its limit to read apart from it: a miss of 1.103 against 1.10 shows.
    static int DigitsApart(double value, double limit)
    {
        int digits = 2;
        char a[64], b[64];
        for (; digits < 6 && value != limit; ++digits) {
            std::snprintf(a, sizeof a, "%.*f", digits, value);
            std::snprintf(b, sizeof b, "%.*f", digits, limit);
            if (std::strcmp(a, b) != 0)
                break;
        }
        return digits;
    }

    int m_missed = 0;
};

// The aims of this process.
inline TBenchAims &BenchAims()
{
    static TBenchAims aims;
    return aims;
}
