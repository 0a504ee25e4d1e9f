#pragma once
// A local HTTP server for the client tests: it records each request and
// answers what the test's responder says, on the main thread's event loop.

#include "UKParallelTask.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

struct THttpStubRequest
{
    QByteArray RequestLine; // "POST /services/x.php HTTP/1.1"
    QByteArray Headers;     // the header lines as received
    QByteArray Body;

    QByteArray Method() const { return RequestLine.split(' ').value(0); }
    QByteArray Target() const { return RequestLine.split(' ').value(1); }
    // The value of a header, names compared without regard to case.
    QByteArray Header(const QByteArray &name) const
    {
        for (const QByteArray &line : Headers.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

class THttpStubServer
{
public:
    // The raw response to send; an empty one leaves the client waiting.
    using TResponder = std::function<QByteArray(const THttpStubRequest &)>;

    explicit THttpStubServer(TResponder responder) : m_responder(std::move(responder))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++Connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    quint16 Port() const { return m_server.serverPort(); }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

    static QByteArray Response(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
               "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nContent-Type: text/plain\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }
    // The service answer format: key=Base64 lines and "end".
    static QByteArray ServiceAnswer(const QList<std::pair<QByteArray, QByteArray>> &values)
    {
        QByteArray text;
        for (const auto &[key, value] : values)
            text += key + '=' + value.toBase64() + "\r\n";
        return text + "end\r\n";
    }

    QList<THttpStubRequest> Requests;
    int Connections = 0;

private:
    void Read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        THttpStubRequest r;
        const QByteArray head = buf.left(end);
        const qsizetype firstBreak = head.indexOf("\r\n");
        r.RequestLine = firstBreak < 0 ? head : head.left(firstBreak);
        r.Headers = firstBreak < 0 ? QByteArray() : head.mid(firstBreak + 2);
        const qsizetype length = r.Header("Content-Length").toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        r.Body = buf.mid(end + 4, length);
        m_buffers.remove(s);
        Requests.append(r);
        const QByteArray answer = m_responder(r);
        if (!answer.isEmpty()) {
            s->write(answer);
            s->disconnectFromHost();
        }
    }

    TResponder m_responder;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Runs a task on a thread of its own while the main thread serves the stubs;
// the task's exception is raised again here.
inline void RunTaskServingEvents(const IParallelTaskPtr &task)
{
    TParallelTaskThread thread;
    thread.AddTask(task);
    while (!task->WaitFor(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    thread.Stop(true);
    if (std::exception_ptr e = task->TakeException())
        std::rethrow_exception(e);
}
