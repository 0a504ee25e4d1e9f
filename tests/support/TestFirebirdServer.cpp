#include "TestFirebirdServer.h"
#include "UKFirebirdEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

#ifndef VELMORA_FB_SERVER
#define VELMORA_FB_SERVER ""
#endif
#ifndef VELMORA_ISQL_FB
#define VELMORA_ISQL_FB "isql-fb"
#endif
#ifndef VELMORA_GBAK
#define VELMORA_GBAK "gbak"
#endif

QString MakePassword()
{
    static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString p;
    for (int i = 0; i < 20; ++i)
        p += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof Alphabet) - 1)]);
    return p;
}

QString SqlLiteral(const QString &s)
{
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

bool CopyFolderFiles(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QStringList names = QDir(from).entryList(QDir::Files);
    for (const QString &n : names)
        if (!QFile::copy(from + QLatin1Char('/') + n, to + QLatin1Char('/') + n))
            return false;
    return !names.isEmpty();
}

// The socket inodes listening on the port, on any local address, IPv4 or IPv6.
QSet<QString> ListenerInodes(quint16 port)
{
    QSet<QString> inodes;
    const QString portHex = QStringLiteral("%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // header
        while (!f.atEnd()) {
            const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
            if (cols.size() < 10 || cols.at(3) != QLatin1String("0A")) // 0A: LISTEN
                continue;
            if (cols.at(1).section(QLatin1Char(':'), 1) == portHex)
                inodes.insert(cols.at(9));
        }
    }
    return inodes;
}

QSet<QString> SocketInodesOf(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        const QString name = target.section(QLatin1Char('/'), -1);
        if (name.startsWith(QLatin1String("socket:[")))
            inodes.insert(name.mid(8, name.size() - 9));
    }
    return inodes;
}

// A port nobody listens on now: taken from the system, or the one asked for when it is free.
QString ClaimPort(quint16 asked, quint16 &port)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, asked))
        return QStringLiteral("port %1 on 127.0.0.1 is taken; no server is started on it").arg(asked);
    port = probe.serverPort();
    probe.close();
    if (!ListenerInodes(port).isEmpty())
        return QStringLiteral("port %1 is taken on another address; no server is started on it").arg(port);
    return {};
}
} // namespace

TTestFirebirdServer::TTestFirebirdServer() = default;

TTestFirebirdServer::~TTestFirebirdServer()
{
    Stop();
}

QString TTestFirebirdServer::RootPath() const
{
    return m_root ? m_root->path() : QString();
}

QString TTestFirebirdServer::ServerName() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

QString TTestFirebirdServer::DatabaseFolder() const
{
    return RootPath() + QStringLiteral("/db");
}

QString TTestFirebirdServer::Output() const
{
    QFile f(RootPath() + QStringLiteral("/server.out"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

bool TTestFirebirdServer::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString TTestFirebirdServer::RunTool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                                     const QByteArray &input, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (input.isEmpty())
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("%1 did not finish in time").arg(program);
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed (%2): %3").arg(program).arg(p.exitCode()).arg(out);
    return {};
}

QProcessEnvironment TTestFirebirdServer::ServerEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("FIREBIRD"), RootPath());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), RootPath() + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), RootPath() + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

QProcessEnvironment TTestFirebirdServer::ToolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("ISC_USER"), User());
    env.insert(QStringLiteral("ISC_PASSWORD"), m_password);
    // The programs' own engine configuration refuses a weak server; the
    // system's default one takes what it offers.
    if (m_wireCrypt != TWireCrypt::Required || !m_srp)
        env.remove(QStringLiteral("FIREBIRD"));
    return env;
}

QString TTestFirebirdServer::PrepareRoot(quint16 port)
{
    const QString root = RootPath();
    for (const char *sub : {"lock", "tmp", "db"})
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            return QStringLiteral("cannot create the server's folders below %1").arg(root);
    // The character sets of the program's databases come from intl/, copied as
    // the program's own engine folder holds it (a symlinked one is not loaded).
    const QString engine = FirebirdEngineFolder();
    if (engine.isEmpty() || !CopyFolderFiles(engine + QStringLiteral("/intl"), root + QStringLiteral("/intl")))
        return QStringLiteral("cannot copy intl/ from the engine folder \"%1\"").arg(engine);
    const QString plugin = m_srp ? QStringLiteral("Srp") : QStringLiteral("Legacy_UserManager");
    const QString conf = QStringLiteral("# A server of one test run only.\n"
                                        "RemoteBindAddress = 127.0.0.1\n"
                                        "RemoteServicePort = %1\n"
                                        "ServerMode = Super\n"
                                        "WireCrypt = %3\n"
                                        "AuthServer = %4\n"
                                        "UserManager = %5\n"
                                        "SecurityDatabase = %2/security3.fdb\n")
                             .arg(port)
                             .arg(root)
                             .arg(m_wireCrypt == TWireCrypt::Required  ? QStringLiteral("Required")
                                  : m_wireCrypt == TWireCrypt::Enabled ? QStringLiteral("Enabled")
                                                                       : QStringLiteral("Disabled"))
                             .arg(m_srp ? QStringLiteral("Srp") : QStringLiteral("Legacy_Auth"))
                             .arg(plugin);
    QFile f(root + QStringLiteral("/firebird.conf"));
    if (!f.open(QIODevice::WriteOnly) || f.write(conf.toUtf8()) < 0)
        return QStringLiteral("cannot write %1").arg(f.fileName());
    f.close();
    // The security database, made with the embedded engine before the server runs.
    // Legacy_UserManager keeps its users in tables of its own, which Firebird 3's
    // security database lacks (they are those of the engine's security.sql).
    const QString legacyTables = m_srp ? QString() : QStringLiteral(
        "CREATE DOMAIN PLG$PASSWD AS VARCHAR(64) CHARACTER SET BINARY;\n"
        "CREATE DOMAIN PLG$ID AS INTEGER;\n"
        "CREATE TABLE PLG$USERS (PLG$USER_NAME SEC$USER_NAME NOT NULL PRIMARY KEY, PLG$GROUP_NAME SEC$USER_NAME, "
        "PLG$UID PLG$ID, PLG$GID PLG$ID, PLG$PASSWD PLG$PASSWD NOT NULL, PLG$COMMENT RDB$DESCRIPTION, "
        "PLG$FIRST_NAME SEC$NAME_PART, PLG$MIDDLE_NAME SEC$NAME_PART, PLG$LAST_NAME SEC$NAME_PART);\n"
        "CREATE VIEW PLG$VIEW_USERS AS SELECT * FROM PLG$USERS;\n"
        "GRANT ALL ON PLG$USERS TO VIEW PLG$VIEW_USERS;\n"
        "COMMIT;\n");
    const QByteArray script = QStringLiteral("CREATE DATABASE %1;\n"
                                             "%4"
                                             "CREATE OR ALTER USER SYSDBA PASSWORD %2 USING PLUGIN %3;\n"
                                             "COMMIT;\n")
                                  .arg(SqlLiteral(root + QStringLiteral("/security3.fdb")), SqlLiteral(m_password), plugin,
                                       legacyTables)
                                  .toUtf8();
    const QString error = RunTool(QStringLiteral(VELMORA_ISQL_FB), {QStringLiteral("-q"), QStringLiteral("-user"), User()},
                                  ServerEnvironment(), script);
    return error.isEmpty() ? QString() : QStringLiteral("the security database was not made: ") + error;
}

QString TTestFirebirdServer::WaitUntilListening()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (!IsRunning())
            return QStringLiteral("the server ended at once: ") + Output();
        const QSet<QString> listeners = ListenerInodes(m_port);
        if (!listeners.isEmpty()) {
            const QSet<QString> own = SocketInodesOf(m_process->processId());
            for (const QString &inode : listeners)
                if (!own.contains(inode))
                    return QStringLiteral("another process listens on port %1; it is not used").arg(m_port);
            return {};
        }
        QThread::msleep(20);
    }
    return QStringLiteral("the server did not listen on port %1 in 30 s: %2").arg(m_port).arg(Output());
}

QString TTestFirebirdServer::Start(quint16 port)
{
    // Another process may take a free port before the server binds it: then another port.
    QString error;
    for (int attempt = 0; attempt < (port ? 1 : 3); ++attempt)
        if ((error = StartOnce(port)).isEmpty())
            break;
    return error;
}

QString TTestFirebirdServer::StartOnce(quint16 port)
{
    Stop();
    const QString server = QStringLiteral(VELMORA_FB_SERVER);
    if (server.isEmpty() || !QFile::exists(server))
        return QStringLiteral("the Firebird server program is missing: install firebird3.0-server "
                              "(scripts/install-deps.sh)");
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-fbserver-XXXXXX"));
    if (!m_root->isValid())
        return QStringLiteral("no temporary folder for the server");
    m_password = MakePassword();
    QString error = ClaimPort(port, m_port);
    if (error.isEmpty())
        error = PrepareRoot(m_port);
    if (!error.isEmpty()) {
        Stop();
        return error;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(ServerEnvironment());
    m_process->setWorkingDirectory(RootPath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(RootPath() + QStringLiteral("/server.out"));
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the test process, whatever way that ends.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(server, {});
    if (!m_process->waitForStarted(30000)) {
        error = QStringLiteral("the server did not start: ") + m_process->errorString();
        Stop();
        return error;
    }
    error = WaitUntilListening();
    if (!error.isEmpty())
        Stop();
    return error;
}

void TTestFirebirdServer::Stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(15000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    m_root.reset(); // removes the folders
    m_password.clear();
}

QString TTestFirebirdServer::RestoreDatabase(const QString &backupFile, const QString &fileName, QString &path) const
{
    path = DatabaseFolder() + QLatin1Char('/') + fileName;
    return RunTool(QStringLiteral(VELMORA_GBAK),
                   {QStringLiteral("-c"), QStringLiteral("-se"), ServerName() + QStringLiteral(":service_mgr"),
                    backupFile, path},
                   ToolEnvironment());
}

QString TTestFirebirdServer::CreateDatabase(const QString &fileName, QString &path) const
{
    path = DatabaseFolder() + QLatin1Char('/') + fileName;
    const QByteArray script =
        QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET WIN1251;\n")
            .arg(SqlLiteral(ServerName() + QLatin1Char(':') + path))
            .toUtf8();
    return RunTool(QStringLiteral(VELMORA_ISQL_FB), {QStringLiteral("-q")}, ToolEnvironment(), script);
}
