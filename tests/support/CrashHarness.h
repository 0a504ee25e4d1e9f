#pragma once
// Work killed at random moments: the test program starts itself again to run
// one disabled test that does the work in a loop, and kills that process with
// SIGKILL, together with anything it started (gbak), as a power cut would stop
// them. The moments come from a seeded generator, so a failing run repeats.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <functional>
#include <cstdio>
#include <unistd.h>

// Where a child finds its work; set only in children.
inline QString CrashChildFolder()
{
    return qEnvironmentVariable("VELMORA_CRASH_DIR");
}

// A line the parent waits for: the child tells where its work has got to.
inline void CrashChildSays(const char *word)
{
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Told by the child once its set-up is done and the work starts, so that the
// kill falls into the work, not into the start of the test program.
inline void CrashChildReady()
{
    CrashChildSays("ready");
}

// Holds the child where it is until the parent lets it go on (TCrashChild::Release),
// so that a kill lands there however fast the child would have gone on.
inline void CrashChildWaitsForRelease()
{
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        std::fputs("no release: the parent closed the child's input\n", stderr);
}

// How long a child holds still where it says so (VELMORA_CRASH_PAUSE_MS).
inline int CrashChildPauseMs()
{
    return qEnvironmentVariableIntValue("VELMORA_CRASH_PAUSE_MS");
}

// Appends one line to a journal and leaves it in the system's hands before
// going on: a killed process loses nothing it wrote.
inline void AppendJournal(const QString &file, const QString &line)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        f.write((line + u'\n').toUtf8());
}

inline QStringList ReadJournal(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A line cut by the kill has no end and does not count.
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    lines.removeLast();
    return lines;
}

// Save N of a child, bracketed in its journal: "begin N" before it, "done N"
// and what Save answers (the ids it made) once it returned.
inline void JournalledSave(const QString &journal, int n, const std::function<QString()> &save)
{
    AppendJournal(journal, QStringLiteral("begin %1").arg(n));
    const QString made = save();
    AppendJournal(journal, QStringLiteral("done %1 %2").arg(n).arg(made));
}

// What a child's journal tells of its numbered saves: "begin N" goes before
// save N, "done N ..." once the save reported success, "failed ..." after a
// save that raised (which leaves nothing).
struct TCrashJournal
{
    explicit TCrashJournal(const QString &file)
    {
        int inFlight = -1;
        for (const QString &line : ReadJournal(file)) {
            QStringList words = line.split(u' ');
            const QString word = words.takeFirst();
            if (word == QLatin1String("begin")) {
                if (inFlight >= 0)
                    Cut.insert(inFlight);
                inFlight = words.value(0).toInt();
            } else if (word == QLatin1String("done")) {
                Done.insert(words.takeFirst().toInt(), words);
                inFlight = -1;
            } else if (word == QLatin1String("failed")) {
                inFlight = -1;
            }
        }
        LastCut = inFlight >= 0;
        if (LastCut)
            Cut.insert(inFlight);
    }

    // Save N may have left its work: it was reported done, or a kill cut it.
    bool MayHave(int n) const { return Done.contains(n) || Cut.contains(n); }

    // The words after "done N" of every save reported done (its ids).
    QMap<int, QStringList> Done;
    // Saves begun and never reported either way: a kill, this one or an earlier one, cut them.
    QSet<int> Cut;
    // The last save begun was cut: the latest kill fell inside a save.
    bool LastCut = false;
};

class TCrashChild
{
public:
    // Test: "Suite.DISABLED_Name" of this program.
    TCrashChild(const QString &test, const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_CRASH_DIR"), folder);
        // A lock folder of its own: the engine's shared mutexes are not robust, so
        // one held by the killed child would hang every later attachment made
        // through the same folder while this process keeps it mapped. The child
        // and this process never use the database at the same time.
        static int children = 0;
        m_lockFolder = QDir::tempPath()
                       + QStringLiteral("/velmora-tests-fblock-crash-%1-%2").arg(::getpid()).arg(++children);
        env.insert(QStringLiteral("VELMORA_TEST_FBLOCK"), m_lockFolder);
        // Temporary files of its own, which a kill leaves behind: removed with it.
        if (m_temp.isValid())
            env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // A group of its own, so that one kill also stops what it started.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    }
    ~TCrashChild()
    {
        if (m_process.state() != QProcess::NotRunning)
            Kill();
        QDir(m_lockFolder).removeRecursively();
        for (const int fd : {m_terminal, m_terminalSide})
            if (fd >= 0)
                ::close(fd);
    }

    // A terminal of its own as the child's controlling terminal, as a program
    // started from a terminal window has; before Start. Nobody types into it.
    bool GiveTerminal()
    {
        m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0)
            return false;
        const char *name = ::ptsname(m_terminal);
        m_terminalSide = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (m_terminalSide < 0)
            return false;
        // A session of its own (so also a group of its own), the terminal its controlling one.
        m_process.setChildProcessModifier([side = m_terminalSide] {
            ::setsid();
            ::ioctl(side, TIOCSCTTY, 0);
        });
        return true;
    }

    // How long the child holds still where it says so; before Start.
    void SetPauseMs(int ms) { SetVariable(QStringLiteral("VELMORA_CRASH_PAUSE_MS"), QString::number(ms)); }
    // One more variable of the child's environment; before Start.
    void SetVariable(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }

    // Starts the child; true once it is at work.
    bool Start()
    {
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return false;
        return WaitFor("ready", 120000);
    }

    // Lets a child held in CrashChildWaitsForRelease go on.
    void Release()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(30000);
    }

    // Waits until the child says the word; false when it ended or took too long.
    bool WaitFor(const QByteArray &word, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                if (line.trimmed() == word)
                    return true;
                m_said += line;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    // Waits until Reached holds (the child's work has got that far, as seen
    // in its files); false when the child ended or took too long.
    bool WaitUntil(const std::function<bool()> &reached, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (reached())
                return true;
            if (m_process.waitForFinished(2) || m_process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    // Kills it after the delay; false when it had ended by itself before.
    bool KillAfter(int ms)
    {
        const bool ended = m_process.waitForFinished(std::max(ms, 1));
        if (!ended)
            Kill();
        return !ended;
    }

    // The child's process id, 0 when it does not run.
    pid_t ProcessId() const { return pid_t(m_process.processId()); }

    // Sends the child alone a signal, as the system does at a logout.
    void Signal(int signal)
    {
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(pid_t(pid), signal);
    }

    // Waits for the child to end by itself; its exit code, -1 when it did not.
    int WaitForEnd(int ms)
    {
        if (!m_process.waitForFinished(ms)) {
            Kill();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // What the child wrote, for a failure's message.
    std::string Output()
    {
        return (m_said + m_process.readAllStandardOutput() + m_process.readAllStandardError()).toStdString();
    }

private:
    void Kill()
    {
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process.waitForFinished(30000);
        if (pid > 0)
            WaitForGroupGone(pid_t(pid), 30000);
    }

    // The child's own end says nothing of what it started: a process it had forked
    // dies a moment later and, until then, holds what it inherited (a folder's lock).
    static void WaitForGroupGone(pid_t group, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (GroupHasLiving(group) && t.elapsed() < ms)
            QThread::msleep(2);
    }

    static bool GroupHasLiving(pid_t group)
    {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : pids) {
            bool number = false;
            name.toInt(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid pgrp ...": the command may hold spaces and parentheses.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X")
                return true;
        }
        return false;
    }

    QProcess m_process;
    QString m_lockFolder;
    int m_terminal = -1;     // the terminal's master side, kept open while the child lives
    int m_terminalSide = -1; // the side the child gets
    QTemporaryDir m_temp;
    // Lines read while waiting for a word, for Output.
    QByteArray m_said;
};

// Seeded kill moments in [0, MaxMs). VELMORA_CRASH_SEED, when set, replaces
// the test's seed, to repeat a failure seen elsewhere or to try other moments.
class TKillSchedule
{
public:
    explicit TKillSchedule(quint32 seed) : m_random(Seed(seed)) {}
    static quint32 Seed(quint32 standing)
    {
        bool ok = false;
        const quint32 given = qEnvironmentVariable("VELMORA_CRASH_SEED").toUInt(&ok);
        return ok ? given : standing;
    }
    int NextDelay(int maxMs) { return int(m_random.bounded(quint32(std::max(maxMs, 1)))); }

private:
    QRandomGenerator m_random;
};

// Kills children that run Test on the folder, one after another, each at a
// seeded moment up to WindowMs into its work, and runs Check on what each
// left behind. The first child dies only after it said "saved", so that
// however slow the machine, some work is there. Stops at the first failure.
inline void KillChildrenAtSeededMoments(const QString &test, const QString &folder, quint32 seed, int kills,
                                        int windowMs, const std::function<void()> &check)
{
    TKillSchedule schedule(seed);
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE(QStringLiteral("kill %1 of seed %2").arg(k).arg(TKillSchedule::Seed(seed)).toStdString());
        TCrashChild child(test, folder);
        ASSERT_TRUE(child.Start()) << child.Output();
        if (k == 0) {
            ASSERT_TRUE(child.WaitFor("saved", 300000)) << child.Output();
        }
        ASSERT_TRUE(child.KillAfter(schedule.NextDelay(windowMs))) << "ended by itself: " << child.Output();
        check();
        if (::testing::Test::HasFailure())
            return;
    }
}

// The errors gfix's full validation finds in a database's structure (pages,
// records, indexes); empty when there are none. Warnings (pages a killed
// process had allocated and not yet used) do no harm. gfix lives beside gbak.
inline QString ValidationErrors(const QString &gbak, const QString &database)
{
    QProcess gfix;
    gfix.setStandardInputFile(QProcess::nullDevice());
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QFileInfo(gbak).absolutePath() + QStringLiteral("/gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), database});
    if (!gfix.waitForFinished(300000))
        return QStringLiteral("gfix did not finish");
    const QString out = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    if (gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        return out.isEmpty() ? QStringLiteral("gfix failed") : out;
    QStringList errors;
    for (const QString &line : out.split(u'\n'))
        if (line.contains(QLatin1String("errors\t:")) && !line.trimmed().endsWith(QLatin1String(": 0")))
            errors << line.trimmed();
    return errors.join(u'\n');
}
