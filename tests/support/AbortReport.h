#pragma once
// A test program that aborts tells what aborted: the test it was in, the
// stack (library and offset at least, in a build without symbols) and what
// the database engine wrote to its log since the program started, for the
// engine logs the reason of its own aborts there and nowhere else.

#include <gtest/gtest.h>
#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace AbortReport {

// The engine names its log by how it was built (firebird.log, Debian's
// firebird3.0.log): every such log of its folder is watched.
struct TEngineLog
{
    char Path[4096] = "";
    off_t Start = 0;
};

struct TState
{
    char Test[512] = "(before the first test)";
    TEngineLog EngineLogs[4];
};

inline TState &State()
{
    static TState s;
    return s;
}

inline void Say(const char *text)
{
    if (::write(STDERR_FILENO, text, std::strlen(text)) < 0)
        return;
}

// What the engine wrote to a log since the start (its last 8 KB).
inline void SayEngineLog(const TEngineLog &engineLog)
{
    const int log = ::open(engineLog.Path, O_RDONLY | O_CLOEXEC);
    if (log < 0) {
        Say("*** the database engine's log ");
        Say(engineLog.Path);
        Say(errno == ENOENT ? " is not there\n" : " cannot be read by this user\n");
        return;
    }
    struct stat st{};
    if (::fstat(log, &st) == 0 && st.st_size > engineLog.Start) {
        Say("*** the database engine's log since the start (");
        Say(engineLog.Path);
        Say("):\n");
        off_t from = engineLog.Start;
        if (st.st_size - from > 8192)
            from = st.st_size - 8192;
        char buffer[1024];
        ssize_t n;
        while (::lseek(log, from, SEEK_SET) >= 0 && (n = ::read(log, buffer, sizeof buffer)) > 0) {
            if (::write(STDERR_FILENO, buffer, size_t(n)) < 0)
                break;
            from += n;
        }
    } else {
        Say("*** nothing new in the database engine's log ");
        Say(engineLog.Path);
        Say("\n");
    }
    ::close(log);
}

// Only calls that are safe in a signal handler, but backtrace's, which is
// loaded before (InstallAbortReport).
inline void OnAbort(int)
{
    TState &s = State();
    Say("\n*** the test program aborted (SIGABRT) in ");
    Say(s.Test);
    Say("; the stack:\n");
    void *frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    for (const TEngineLog &engineLog : s.EngineLogs)
        if (engineLog.Path[0])
            SayEngineLog(engineLog);
    // The default action ends the program as an abort, with its core if any.
    std::signal(SIGABRT, SIG_DFL);
    ::raise(SIGABRT);
}

class TTestNames : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        char *to = State().Test;
        const size_t size = sizeof State().Test;
        std::snprintf(to, size, "%s.%s", test.test_suite_name(), test.name());
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        std::snprintf(State().Test, sizeof State().Test, "(after %s.%s)", test.test_suite_name(), test.name());
    }
};

} // namespace AbortReport

// After InitGoogleTest and the engine's set-up.
inline void InstallAbortReport()
{
    AbortReport::TState &s = AbortReport::State();
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    const char *folder = master ? master->getConfigManager()->getDirectory(Firebird::IConfigManager::DIR_LOG) : nullptr;
    if (folder && *folder) {
        QStringList names = QDir(QFile::decodeName(folder)).entryList({QStringLiteral("firebird*.log")}, QDir::Files);
        // A log the engine has not made yet is made at its first line.
        if (names.isEmpty())
            names = QStringList{QStringLiteral("firebird.log"), QStringLiteral("firebird3.0.log")};
        for (qsizetype i = 0; i < names.size() && i < qsizetype(std::size(s.EngineLogs)); ++i) {
            AbortReport::TEngineLog &log = s.EngineLogs[i];
            std::snprintf(log.Path, sizeof log.Path, "%s/%s", folder, QFile::encodeName(names[i]).constData());
            struct stat st{};
            if (::stat(log.Path, &st) == 0)
                log.Start = st.st_size;
        }
    }
    // backtrace loads the unwinder at its first call, which a signal handler must not do.
    void *frame[1];
    ::backtrace(frame, 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AbortReport::TTestNames);
    struct sigaction action{};
    action.sa_handler = &AbortReport::OnAbort;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGABRT, &action, nullptr);
}
