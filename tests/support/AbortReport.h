#pragma once
// A test program that aborts tells what aborted: the test it was in, the
// stack (library and offset at least, in a build without symbols) and what
// the database engine wrote to its log since the program started, for the
// engine logs the reason of its own aborts there and nowhere else.

#include <gtest/gtest.h>
#include <firebird/Interface.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AbortReport {

struct TState
{
    char Test[512] = "(before the first test)";
    char EngineLog[4096] = "";
    off_t EngineLogStart = 0;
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
    const int log = s.EngineLog[0] ? ::open(s.EngineLog, O_RDONLY | O_CLOEXEC) : -1;
    if (log >= 0) {
        struct stat st{};
        if (::fstat(log, &st) == 0 && st.st_size > s.EngineLogStart) {
            Say("*** the database engine's log since the start (");
            Say(s.EngineLog);
            Say("):\n");
            off_t from = s.EngineLogStart;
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
            Say(s.EngineLog);
            Say("\n");
        }
        ::close(log);
    } else if (s.EngineLog[0]) {
        Say("*** the database engine's log ");
        Say(s.EngineLog);
        Say(errno == ENOENT ? " is not there\n" : " cannot be read by this user\n");
    }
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
        std::snprintf(s.EngineLog, sizeof s.EngineLog, "%s/firebird.log", folder);
        struct stat st{};
        if (::stat(s.EngineLog, &st) == 0)
            s.EngineLogStart = st.st_size;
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
