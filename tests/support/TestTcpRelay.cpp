/*
 * Passes bytes both ways between test clients and a server on the loopback address, and breaks the
 * traffic on request. One thread polls the listener, both sides of each pair and a pipe; the
 * test's thread changes the relay's behaviour by handing it a command through that pipe and
 * waiting until it has run. Both threads share one state under a mutex, which the counters'
 * readers also take. Start must have succeeded before a command is given, since the commands need
 * the state and the running thread it makes.
 */
#include "TestTcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The server's answer is taken as whole once it has been silent so long.
constexpr auto AnswerSilence = std::chrono::milliseconds(300);

// Repeats until every byte is out, because send may take only part of them. False means the
// connection is gone.
bool SendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would end
        // the whole test process.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

struct TTestTcpRelay::TState
{
    // LoseNextAnswer sets Armed, the client's next bytes make it Awaited, the server's first bytes
    // after them Dropping, and silence brings it back to Passed. RequestLost lasts until the next
    // read from a client.
    enum class TAnswer { Passed, Armed, Awaited, Dropping, RequestLost };
    struct TPair
    {
        int Client = -1, Server = -1;
    };

    quint16 ServerPort = 0;
    int Listener = -1;
    // Wake[0] is polled by the relay's thread, Wake[1] is written by Command.
    int Wake[2] = {-1, -1};
    std::vector<TPair> Pairs;
    TAnswer Answer = TAnswer::Passed;
    TClock::time_point LastDropped;
    bool Refused = false;
    bool Stopping = false;
    int AnswersLost = 0;
    qint64 BytesLost = 0;
    int RequestsLost = 0;
    int Packets = 0;
    int CutAfter = -1; // none armed
    bool Cut = false;
    bool Hold = false;
    std::vector<int> Held; // the servers' sides of cut connections

    // Commands of the test's thread, run by the relay's thread.
    std::mutex Mutex;
    std::condition_variable Done;
    // Empty when no command waits; emptying it is also what tells Command that its work is done.
    std::function<void(TState &)> Pending;

    // Runs on the relay's thread with the mutex held, or in the destructor after that thread has
    // been joined.
    void CloseAll()
    {
        for (const TPair &p : Pairs) {
            ::close(p.Client);
            if (Hold)
                Held.push_back(p.Server);
            else
                ::close(p.Server);
        }
        Pairs.clear();
    }
    void LetGo()
    {
        for (int fd : Held)
            ::close(fd);
        Held.clear();
    }
};

TTestTcpRelay::TTestTcpRelay() = default;

TTestTcpRelay::~TTestTcpRelay()
{
    // After a failed Start there is no thread to stop, but the state may still own descriptors to
    // close.
    if (m_thread.joinable()) {
        Command([](TState &s) { s.Stopping = true; });
        m_thread.join();
    }
    if (m_state) {
        // With Hold cleared first, CloseAll closes the server sides too instead of adding them to
        // Held.
        m_state->Hold = false;
        m_state->CloseAll();
        m_state->LetGo();
        for (int fd : {m_state->Listener, m_state->Wake[0], m_state->Wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
}

QString TTestTcpRelay::Start(quint16 serverPort)
{
    m_state = std::make_unique<TState>();
    TState &s = *m_state;
    s.ServerPort = serverPort;
    if (::pipe2(s.Wake, O_CLOEXEC) != 0)
        return QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    s.Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one into the
    // same address.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (s.Listener < 0 || ::bind(s.Listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(s.Listener, 16) != 0 || ::getsockname(s.Listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return QStringLiteral("listen: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    m_port = ntohs(a.sin_port);
    // Started last, so the thread finds the pipe and the listener ready.
    m_thread = std::thread([this] { Run(); });
    return {};
}

// Holds one command at a time and must not be called from the relay's own thread, which would wait
// for itself.
void TTestTcpRelay::Command(const std::function<void(TState &)> &command)
{
    std::unique_lock lock(m_state->Mutex);
    m_state->Pending = command;
    // The byte wakes a poll that may have no timeout; the wait below releases the mutex so that
    // the relay can run the command.
    const char c = 1;
    (void)!::write(m_state->Wake[1], &c, 1);
    m_state->Done.wait(lock, [this] { return !m_state->Pending; });
}

void TTestTcpRelay::Cut()
{
    Command([](TState &s) { s.CloseAll(); });
}

void TTestTcpRelay::SetRefused(bool refused)
{
    Command([refused](TState &s) { s.Refused = refused; });
}

void TTestTcpRelay::LoseNextAnswer()
{
    Command([](TState &s) { s.Answer = TState::TAnswer::Armed; });
}

void TTestTcpRelay::LoseNextRequest()
{
    Command([](TState &s) { s.Answer = TState::TAnswer::RequestLost; });
}

void TTestTcpRelay::SetHoldServerSides(bool hold)
{
    Command([hold](TState &s) {
        s.Hold = hold;
        if (!hold)
            s.LetGo();
    });
}

int TTestTcpRelay::RequestsLost() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->RequestsLost;
}

void TTestTcpRelay::CountPackets()
{
    Command([](TState &s) {
        s.Packets = 0;
        // Counting afresh also disarms a cut that CutAfter had set.
        s.CutAfter = -1;
    });
}

int TTestTcpRelay::Packets() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Packets;
}

void TTestTcpRelay::CutAfter(int passed)
{
    Command([passed](TState &s) {
        // The cut compares against Packets, so the count must restart for the number to mean
        // packets from now on.
        s.Packets = 0;
        s.CutAfter = passed;
        s.Cut = false;
    });
}

bool TTestTcpRelay::HasCut() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Cut;
}

int TTestTcpRelay::AnswersLost() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->AnswersLost;
}

qint64 TTestTcpRelay::BytesLost() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->BytesLost;
}

void TTestTcpRelay::Run()
{
    TState &s = *m_state;
    std::vector<char> buffer(65536);
    for (;;) {
        std::vector<pollfd> fds{{s.Wake[0], POLLIN, 0}, {s.Listener, POLLIN, 0}};
        for (const TState::TPair &p : s.Pairs) {
            fds.push_back({p.Client, POLLIN, 0});
            fds.push_back({p.Server, POLLIN, 0});
        }
        // Silence raises no event, so while dropping the poll wakes every 50 ms to check whether
        // the 300 ms have passed.
        const int timeout = s.Answer == TState::TAnswer::Dropping ? 50 : -1;
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return;

        // Taken only after poll returns, so commands and counters are not blocked while the relay
        // is idle.
        std::unique_lock lock(s.Mutex);
        if (fds[0].revents & POLLIN) {
            char c;
            (void)!::read(s.Wake[0], &c, 1);
            if (s.Pending) {
                s.Pending(s);
                s.Pending = nullptr;
                s.Done.notify_all();
            }
            if (s.Stopping)
                return;
            continue; // the pairs may have gone
        }
        const size_t polled = s.Pairs.size(); // a pair taken below was not polled yet
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(s.Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = s.Refused ? -1 : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in to = Loopback(s.ServerPort);
                if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
                    ::close(client);
                    if (server >= 0)
                        ::close(server);
                } else {
                    // Sends small pieces at once instead of letting TCP gather them.
                    const int one = 1;
                    for (int fd : {client, server})
                        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    s.Pairs.push_back({client, server});
                }
            }
        }
        std::vector<size_t> ended;
        bool cutAll = false;
        for (size_t i = 0; i < polled && !cutAll; ++i) {
            const TState::TPair p = s.Pairs[i];
            for (const bool fromClient : {true, false}) {
                // The first two entries are the pipe and the listener, so pair 1 has its client at
                // index 4 and its server at 5.
                const pollfd &f = fds[2 + 2 * i + (fromClient ? 0 : 1)];
                // A hang-up or error also goes on to recv, whose result of 0 or less ends the
                // pair.
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fromClient ? p.Client : p.Server, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    ended.push_back(i);
                    break;
                }
                if (fromClient && s.Answer == TState::TAnswer::RequestLost) {
                    ++s.RequestsLost;
                    s.Answer = TState::TAnswer::Passed;
                    cutAll = true;
                    break;
                }
                // After CutAfter(2) two reads are relayed, then the third finds Packets at 2 and
                // is swallowed uncounted.
                if (s.CutAfter >= 0 && s.Packets == s.CutAfter) {
                    s.CutAfter = -1;
                    s.Cut = true;
                    cutAll = true;
                    break;
                }
                ++s.Packets;
                if (fromClient) {
                    // Until the client sends something, server bytes still pass, so the rest of an
                    // earlier answer is not taken for the one to lose.
                    if (s.Answer == TState::TAnswer::Armed)
                        s.Answer = TState::TAnswer::Awaited;
                    if (!SendAll(p.Server, buffer.data(), n)) {
                        ended.push_back(i);
                        break;
                    }
                } else if (s.Answer == TState::TAnswer::Awaited || s.Answer == TState::TAnswer::Dropping) {
                    // Only the first read counts an answer: one arriving as 100 and 50 bytes adds
                    // 1 to AnswersLost and 150 to BytesLost.
                    if (s.Answer == TState::TAnswer::Awaited)
                        ++s.AnswersLost;
                    s.Answer = TState::TAnswer::Dropping;
                    s.LastDropped = TClock::now();
                    s.BytesLost += n;
                } else if (!SendAll(p.Client, buffer.data(), n)) {
                    ended.push_back(i);
                    break;
                }
            }
        }
        if (cutAll) {
            // This empties Pairs, so the indices in ended no longer apply and the rest of the
            // round is skipped.
            s.CloseAll();
            continue;
        }
        // Indices were gathered in rising order, each once; erasing from the back keeps the
        // remaining ones valid.
        for (auto i = ended.rbegin(); i != ended.rend(); ++i) {
            ::close(s.Pairs[*i].Client);
            ::close(s.Pairs[*i].Server);
            s.Pairs.erase(s.Pairs.begin() + std::ptrdiff_t(*i));
        }
        if (s.Answer == TState::TAnswer::Dropping && TClock::now() - s.LastDropped >= AnswerSilence) {
            s.CloseAll();
            s.Answer = TState::TAnswer::Passed;
        }
    }
}
