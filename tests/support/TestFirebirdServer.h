#pragma once
// A real Firebird 3 server for tests that share a database over TCP, run as a
// child of the test process: its own root folder (firebird.conf, intl/, lock
// folder, security database with a SYSDBA password made for the run) and a
// database folder. It listens on 127.0.0.1 only, requires wire encryption (unless
// told to offer less) and
// never talks to a server it did not start: a port that is taken is refused,
// and the listening socket must belong to the child. The child dies with the
// test process, also when that crashes.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

class TTestFirebirdServer
{
public:
    TTestFirebirdServer();
    ~TTestFirebirdServer();
    TTestFirebirdServer(const TTestFirebirdServer &) = delete;
    TTestFirebirdServer &operator=(const TTestFirebirdServer &) = delete;

    // What the server offers a client, before Start: by default wire
    // encryption required and Srp only; a weak server may offer neither
    // (WireCrypt = Disabled, Legacy_Auth only), as an old or a posing one does.
    void SetOffered(bool wireEncryption, bool srp)
    {
        SetOffered(wireEncryption ? TWireCrypt::Required : TWireCrypt::Disabled, srp);
    }
    // Wire encryption offered but not insisted on (Enabled), as Firebird's default.
    enum class TWireCrypt { Disabled, Enabled, Required };
    void SetOffered(TWireCrypt wireCrypt, bool srp)
    {
        m_wireCrypt = wireCrypt;
        m_srp = srp;
    }

    // Empty on success, else why the server did not start. Port 0 takes a free one.
    QString Start(quint16 port = 0);
    // Stops the server and removes its folders.
    void Stop();
    bool IsRunning() const;

    quint16 Port() const { return m_port; }
    // The server as the [DB] section names it: "127.0.0.1/<port>".
    QString ServerName() const;
    QString DatabaseFolder() const;
    static QString User() { return QStringLiteral("SYSDBA"); }
    const QString &Password() const { return m_password; }

    // Restores a backup into a new database of the database folder through the
    // server's service manager; empty on success. Path receives the database path.
    QString RestoreDatabase(const QString &backupFile, const QString &fileName, QString &path) const;

    // Creates an empty database (character set WIN1251, as the program's) in the
    // database folder through the server; empty on success.
    QString CreateDatabase(const QString &fileName, QString &path) const;

    // The environment of the server's tools (gbak, isql-fb) run against it:
    // the credentials travel in ISC_USER and ISC_PASSWORD, never on a command line.
    QProcessEnvironment ToolEnvironment() const;

    // What the server wrote to its output, for failure messages.
    QString Output() const;

    // Runs a tool to its end; empty on success, else its exit and output.
    static QString RunTool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                           const QByteArray &input = QByteArray(), int timeoutMs = 120000);

private:
    QString StartOnce(quint16 port);
    QString RootPath() const;
    QString PrepareRoot(quint16 port);
    QString WaitUntilListening();
    QProcessEnvironment ServerEnvironment() const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_password;
    TWireCrypt m_wireCrypt = TWireCrypt::Required;
    bool m_srp = true;
};
