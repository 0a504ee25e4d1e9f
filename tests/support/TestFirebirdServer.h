#pragma once
// A real Firebird 3 server for tests that share a database over TCP, run as a
// child of the test process: its own root folder (firebird.conf, intl/, lock
// folder, security database with a SYSDBA password made for the run) and a
// database folder. It listens on 127.0.0.1 only, requires wire encryption (unless
// told to offer less) and
// never talks to a server it did not start: a port that is taken is refused,
// and the listening socket must belong to the child. The child dies with the
// test process, also when that crashes.
//
// Like a household's server it runs as a system user of its own (the
// "firebird" account Debian's firebird3.0-server makes), never as the test
// process's user: it reaches its root folder, which becomes that account's,
// and nothing of the client's (its temporary folders, a test's data folder).
// Starting it so takes root, as the tests run in CI. Neither it nor the tools
// run against it read the machine's Firebird configuration.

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
    // Stops the server, as a restart does (Kill: as a crash does), and starts
    // it again on the same port with its folders and databases; empty on success.
    QString Restart(bool kill = false);

    // The system account the server runs as.
    static QString Account() { return QStringLiteral("firebird"); }

    quint16 Port() const { return m_port; }
    // The server as the [DB] section names it: "127.0.0.1/<port>".
    QString ServerName() const;
    QString DatabaseFolder() const;
    // Makes a new folder of the server's account below its root folder, for
    // its backups, say: the server's own, which this computer reaches only as
    // root. Empty when it cannot be made.
    QString NewServerFolder(const QString &name) const;
    static QString User() { return QStringLiteral("SYSDBA"); }
    const QString &Password() const { return m_password; }

    // Restores a backup into a new database of the database folder through the
    // server's service manager; empty on success. Path receives the database path.
    QString RestoreDatabase(const QString &backupFile, const QString &fileName, QString &path) const;

    // Copies a database file that nothing has attached (the build's restored template, or a
    // database of this server's that every connection has left) into a new database of the
    // database folder, the server's account's, as fast as files copy; empty on success. Path
    // receives the new database's path.
    QString CopyDatabase(const QString &databaseFile, const QString &fileName, QString &path) const;

    // Creates an empty database (character set WIN1251, as the program's) in the
    // database folder through the server; empty on success.
    QString CreateDatabase(const QString &fileName, QString &path) const;

    // Makes a login of the server (Srp) with no rights on any database, through
    // the database at Path; empty on success.
    QString AddUser(const QString &path, const QString &name, const QString &password) const;
    // Gives a login the right to create databases on the server (Granted), or
    // takes it back; empty on success.
    QString SetCreateDatabaseRight(const QString &name, bool granted) const;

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
    QString RunServer();
    QString RootPath() const;
    QString PrepareRoot(quint16 port);
    QString GiveRootToAccount();
    QString WaitUntilListening();
    QProcessEnvironment ServerEnvironment() const;
    void EndProcess(bool kill);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_password;
    TWireCrypt m_wireCrypt = TWireCrypt::Required;
    bool m_srp = true;
    uint m_uid = 0, m_gid = 0; // of the account
};
