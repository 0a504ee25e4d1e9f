#pragma once
// What the paths of a benchmark produced, compared once before timing: paths
// that do different work measure nothing, so a difference stops the run with
// a message and exit code 1.

#include <QDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

class TBenchCheck
{
public:
    // What is compared, and the names of the two paths in messages.
    explicit TBenchCheck(const QString &what, const QString &first = QStringLiteral("program"),
                         const QString &second = QStringLiteral("raw"))
        : m_what(what)
        , m_first(first)
        , m_second(second)
    {
    }
    TBenchCheck(const TBenchCheck &) = delete;
    TBenchCheck &operator=(const TBenchCheck &) = delete;
    ~TBenchCheck() { Done(); }

    // One figure of both paths, equal within the tolerance.
    void Figure(const QString &name, double a, double b, double tolerance = 0)
    {
        ++m_compared;
        if (!(std::fabs(a - b) <= tolerance)) // NaN differs too
            Differs(name, QString::number(a, 'f', 4), QString::number(b, 'f', 4));
    }
    void Text(const QString &name, const QString &a, const QString &b)
    {
        ++m_compared;
        if (a == b)
            return;
        if (a.size() <= 80 && b.size() <= 80)
            return Differs(name, a, b);
        qsizetype at = 0; // long texts: where they part
        while (at < a.size() && at < b.size() && a.at(at) == b.at(at))
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 20);
        Differs(QStringLiteral("%1 from character %2").arg(name).arg(from), a.mid(from, 60), b.mid(from, 60));
    }
    // Line by line, and their counts.
    void Lines(const QString &name, const QStringList &a, const QStringList &b)
    {
        Figure(name + QStringLiteral(", lines"), double(a.size()), double(b.size()));
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            Line([&] { return QStringLiteral("%1, line %2").arg(name).arg(i + 1); }, a.at(i), b.at(i));
    }
    // One line of many, named by name() only when it differs: no name is made
    // for each of 100,000 equal lines.
    template <class Name>
    void Line(Name name, const QString &a, const QString &b)
    {
        if (a == b)
            ++m_compared;
        else
            Text(name(), a, b);
    }
    // Every key of either map, its values compared by check(name, a, b); a
    // key one map lacks differs, or compares as absent when that is given.
    template <class K, class V, class KeyText, class CheckValues>
    void Keyed(const std::map<K, V> &a, const std::map<K, V> &b, KeyText keyText, CheckValues check,
               const V *absent = nullptr)
    {
        std::set<K> keys;
        for (const auto &entry : a)
            keys.insert(entry.first);
        for (const auto &entry : b)
            keys.insert(entry.first);
        for (const K &key : keys) {
            const auto ia = a.find(key), ib = b.find(key);
            if ((ia == a.end() || ib == b.end()) && !absent) {
                ++m_compared;
                Differs(keyText(key), ia == a.end() ? QStringLiteral("none") : QStringLiteral("present"),
                        ib == b.end() ? QStringLiteral("none") : QStringLiteral("present"));
            } else {
                check(keyText(key), ia == a.end() ? *absent : ia->second, ib == b.end() ? *absent : ib->second);
            }
        }
    }

    // Says how many values agreed; on a difference ends the process.
    void Done()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_differences == 0 && m_compared > 0) {
            std::printf("%s: the paths agree on %d values\n", qPrintable(m_what), m_compared);
            std::fflush(stdout);
            return;
        }
        if (m_compared == 0)
            std::fprintf(stderr, "%s: the paths gave nothing to compare\n", qPrintable(m_what));
        else
            std::fprintf(stderr, "%s: %d of %d values differ between the paths\n", qPrintable(m_what),
                         m_differences, m_compared);
        // Without the exit handlers: the storage and engine of a run stopped half way cannot be
        // taken down in order, and the run's temporary files are left for a look.
        std::fprintf(stderr, "the files of the run are left in %s\n", qPrintable(QDir::tempPath()));
        std::fflush(nullptr);
        std::_Exit(1);
    }

private:
    void Differs(const QString &name, const QString &a, const QString &b)
    {
        if (++m_differences <= 8)
            std::fprintf(stderr, "%s: %s: %s %s, %s %s\n", qPrintable(m_what), qPrintable(name),
                         qPrintable(m_first), qPrintable(a), qPrintable(m_second), qPrintable(b));
    }

    QString m_what, m_first, m_second;
    int m_compared = 0;
    int m_differences = 0;
    bool m_done = false;
};

// BENCHMARK_MAIN, the paths compared first by check().
#define BENCH_CHECKED_MAIN(check)                                                                                      \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        check();                                                                                                       \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
