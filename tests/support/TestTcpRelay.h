#pragma once
// A TCP relay on 127.0.0.1 between the clients of a test and a server, on a
// thread of its own, that fails as a network does: it cuts every connection
// at once, refuses new ones, lets a client's request reach the server and
// loses the server's answer before it cuts the connection, loses the request
// itself and cuts, or cuts them all after a given number of packets. The
// client then reads the end of its connection, as after a reset.

#include <QString>

#include <functional>
#include <memory>
#include <thread>

class TTestTcpRelay
{
public:
    TTestTcpRelay();
    ~TTestTcpRelay();
    TTestTcpRelay(const TTestTcpRelay &) = delete;
    TTestTcpRelay &operator=(const TTestTcpRelay &) = delete;

    // Listens on a free port of 127.0.0.1 and relays to the server's port;
    // empty on success, else why not.
    QString Start(quint16 serverPort);
    quint16 Port() const { return m_port; }

    // Each returns once the relay has done it.
    // Closes every connection.
    void Cut();
    // While refused, a new connection is closed as soon as it is taken.
    void SetRefused(bool refused);
    // The client's next bytes reach the server; what the server answers is
    // dropped, and once it has said all it will, every connection is cut.
    void LoseNextAnswer();
    // The client's next bytes never reach the server: they are dropped and
    // every connection is cut, so the server ends what the client had begun.
    void LoseNextRequest();
    // While held, a cut closes only the clients' side: the server's side stays
    // open, as when the server has not noticed the cut yet, and keeps what the
    // connection had begun. Letting go closes the sides held.
    void SetHoldServerSides(bool hold);

    // A packet is what one read of either side of a connection brought, the
    // client's or the server's. From now on counts the packets relayed.
    void CountPackets();
    int Packets() const;
    // Relays the next Passed packets, then swallows the one after them and
    // cuts every connection, once.
    void CutAfter(int passed);
    // Whether the cut CutAfter armed has been made.
    bool HasCut() const;

    // How many answers were lost so, and how many bytes they had.
    int AnswersLost() const;
    qint64 BytesLost() const;
    // How many requests were lost so.
    int RequestsLost() const;

private:
    struct TState;
    void Run();
    void Command(const std::function<void(TState &)> &command);

    std::unique_ptr<TState> m_state;
    std::thread m_thread;
    quint16 m_port = 0;
};
