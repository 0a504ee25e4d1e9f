/*
 * Runs a Firebird server as a child process under a system account of its own, in a temporary root
 * folder, and puts databases and users on it for tests. Start tries StartOnce, which claims a
 * port, writes the configuration and the security database, hands the folder to the account and
 * waits until the child itself listens. These steps report with a QString, empty on success and
 * otherwise the reason. The root folder, port, password and account ids are shared state, so a
 * successful Start has to precede the database and user calls. Stop ends the process before it
 * deletes the folder.
 */
#include "TestFirebirdServer.h"
#include "UKFirebirdEngine.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

#ifndef VELMORA_FB_SERVER
#define VELMORA_FB_SERVER ""
#endif
#ifndef VELMORA_ISQL_FB
// Without a setting from the build the tools go by their bare names, so they are searched for in
// PATH.
#define VELMORA_ISQL_FB "isql-fb"
#endif
#ifndef VELMORA_GBAK
#define VELMORA_GBAK "gbak"
#endif

// Draws 20 characters from the system's random generator. The alphabet leaves out look-alikes such
// as I, O, l, 0 and 1, so that a password can be read off a failure message or typed again.
QString MakePassword()
{
    static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString p;
    // The upper bound of bounded() is exclusive, and sizeof counts the closing NUL. With 57
    // characters sizeof is 58, the bound 57 and the indexes run from 0 to 56, so the NUL is never
    // drawn.
    for (int i = 0; i < 20; ++i)
        p += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(int(sizeof Alphabet) - 1)]);
    return p;
}

// Quotes a text for SQL by doubling its single quotes: o'neil becomes 'o''neil'. It works on a
// copy because replace() changes the string in place.
QString SqlLiteral(const QString &s)
{
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Copies the files directly in the folder, not its subfolders. A missing or empty source gives no
// names and counts as a failure, so an engine folder without its files is noticed here and not
// later by the server.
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

// Gives a folder with everything in it to an account.
bool ChownTree(const QString &root, uint uid, uint gid)
{
    // lchown changes a symbolic link itself and not what it points to, so a link in the tree
    // cannot give away a file outside it.
    bool ok = ::lchown(QFile::encodeName(root).constData(), uid, gid) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // The call stands before "&& ok", so that one failure does not keep the remaining entries from
    // being handed over.
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

// The socket inodes listening on the port, on any local address, IPv4 or IPv6.
QSet<QString> ListenerInodes(quint16 port)
{
    QSet<QString> inodes;
    // The kernel's tables write the port as four capital hexadecimal digits after the address:
    // 3050 is searched for as 0BEA, in a column such as 0100007F:0BEA.
    const QString portHex = QStringLiteral("%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // header
        while (!f.atEnd()) {
            const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
            // Once the padding is collapsed, column 1 is the local address, column 3 the state and
            // column 9 the inode, hence at least ten columns.
            if (cols.size() < 10 || cols.at(3) != QLatin1String("0A")) // 0A: LISTEN
                continue;
            if (cols.at(1).section(QLatin1Char(':'), 1) == portHex)
                inodes.insert(cols.at(9));
        }
    }
    return inodes;
}

// The inodes of the sockets a process holds open, in the same form as ListenerInodes gives them,
// so that the two sets can be compared. Empty when the process is gone or its descriptors may not
// be read.
QSet<QString> SocketInodesOf(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The descriptors of sockets are links to names that no file bears. QDir::System is what makes
    // the listing include such dangling links.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        // Qt answers the link's target as an absolute path, so only the part after the last slash
        // is the kernel's name. Of "socket:[48213]", 14 characters long, mid(8, 5) keeps 48213.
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
    // Port 0 lets the system choose. The number has to be read before close(), and the listener
    // tables only afterwards, or the probe's own socket would count as a foreign listener. The
    // port is not reserved from then on; WaitUntilListening checks who really got it.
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

// The constructor and destructor are defined here because the header only declares QProcess and
// QTemporaryDir, and the unique_ptr members need the complete types to delete them.
TTestFirebirdServer::TTestFirebirdServer() = default;

TTestFirebirdServer::~TTestFirebirdServer()
{
    Stop();
}

// Empty before a start and after Stop; the paths built from it mean something only in between.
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

QString TTestFirebirdServer::NewServerFolder(const QString &name) const
{
    const QString folder = RootPath() + QStringLiteral("/folders/") + name;
    // The whole "folders" tree is handed over, not just the new folder: mkpath runs as root and
    // may also have made parents, as for a name like "a/b".
    if (!m_root || !QDir().mkpath(folder) || !ChownTree(RootPath() + QStringLiteral("/folders"), m_uid, m_gid))
        return {};
    return folder;
}

// Read from the file the child writes to, so it can be asked for while the server runs. Stop
// deletes that file, which is why the start errors carry this text themselves.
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
    // With no input the tool gets an immediate end of file instead of waiting on the test's own
    // standard input.
    if (input.isEmpty())
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
    if (!input.isEmpty()) {
        p.write(input);
        // The scripts have no QUIT; the end of the input is what makes isql finish.
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("%1 did not finish in time").arg(program);
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    // A crash counts as a failure whatever the exit code says. The text holds standard error too,
    // since the channels are merged.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed (%2): %3").arg(program).arg(p.exitCode()).arg(out);
    return {};
}

// Nothing of the test process's environment: the server's account has a home
// and a temporary folder in the root folder, and the root's configuration.
QProcessEnvironment TTestFirebirdServer::ServerEnvironment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), RootPath());
    env.insert(QStringLiteral("TMPDIR"), RootPath() + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("FIREBIRD"), RootPath());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), RootPath() + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), RootPath() + QStringLiteral("/tmp"));
    return env;
}

// Unlike ServerEnvironment this starts from the test process's environment and replaces single
// entries. The password is the current run's, so an environment fetched before Start or kept
// beyond Stop does not fit the server.
QProcessEnvironment TTestFirebirdServer::ToolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("ISC_USER"), User());
    env.insert(QStringLiteral("ISC_PASSWORD"), m_password);
    // The server's own configuration, whose wire encryption a client takes as
    // its own: the tools take what the server offers, whatever the machine's
    // firebird.conf or the program's engine configuration would insist on.
    env.insert(QStringLiteral("FIREBIRD"), RootPath());
    return env;
}

QString TTestFirebirdServer::PrepareRoot(quint16 port)
{
    const QString root = RootPath();
    for (const char *sub : {"lock", "tmp", "db", "folders", "incoming"})
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)))
            return QStringLiteral("cannot create the server's folders below %1").arg(root);
    // The character sets of the program's databases come from intl/, copied as
    // the program's own engine folder holds it (a symlinked one is not loaded).
    const QString engine = FirebirdEngineFolder();
    if (engine.isEmpty() || !CopyFolderFiles(engine + QStringLiteral("/intl"), root + QStringLiteral("/intl")))
        return QStringLiteral("cannot copy intl/ from the engine folder \"%1\"").arg(engine);
    // One name serves twice: as UserManager in the configuration and as the plugin that creates
    // SYSDBA below. The two must agree, or the user would land where the server does not look.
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
    // Has to be written and closed before isql runs: ServerEnvironment points FIREBIRD at this
    // folder, so the embedded engine reads the same file and takes its security database from it.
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
    // The four values go in with a single arg() call, so a percent sign inside one of them is not
    // taken for a place marker. The legacy tables, when there are any, are created and committed
    // before the user that is stored in them. The database is named by a plain path, without a
    // server, because none runs yet.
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

// Comes after PrepareRoot, whose files, the security database included, are made by root. What is
// added later, such as a copied database, has to be handed over on its own.
QString TTestFirebirdServer::GiveRootToAccount()
{
    if (!ChownTree(RootPath(), m_uid, m_gid))
        return QStringLiteral("the server's folder %1 could not be given to the account %2").arg(RootPath(), Account());
    return {};
}

QString TTestFirebirdServer::WaitUntilListening()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (!IsRunning())
            return QStringLiteral("the server ended at once: ") + Output();
        // Every listener on the port must be the child's. If the tables show inodes 501 and 502
        // and the child holds only 501, the start is refused, since a client could reach the other
        // process.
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
    // A port the caller asked for gets one try, because another would not be what was asked. Port
    // 0 gets up to three, each with a new port, folder and password; the last error is answered.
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
    // The entry lies in storage that the next lookup may overwrite, so the ids are copied out at
    // once.
    const passwd *account = ::getpwnam(Account().toLocal8Bit().constData());
    if (!account)
        return QStringLiteral("there is no system account \"%1\" for the server to run as: install firebird3.0-server "
                              "(scripts/install-deps.sh)")
            .arg(Account());
    m_uid = account->pw_uid;
    m_gid = account->pw_gid;
    if (::geteuid() != 0)
        return QStringLiteral("the server runs as the system account \"%1\", and only root starts a program as "
                              "another account: run the server tests as root, as CI does")
            .arg(Account());
    // In the system's temporary folder, which the server's account can pass
    // through: the test process's own one (TMPDIR) may be private to it.
    m_root = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/velmora-fbserver-XXXXXX"));
    if (!m_root->isValid())
        return QStringLiteral("no temporary folder for the server");
    m_password = MakePassword();
    // The order matters: the port goes into the configuration, the files must exist before they
    // change owner, and the server can only open them once they are its account's.
    QString error = ClaimPort(port, m_port);
    if (error.isEmpty())
        error = PrepareRoot(m_port);
    if (error.isEmpty())
        error = GiveRootToAccount();
    if (error.isEmpty())
        error = RunServer();
    // A failed start leaves no process and no folder behind, so Start can simply try again.
    if (!error.isEmpty())
        Stop();
    return error;
}

QString TTestFirebirdServer::RunServer()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(ServerEnvironment());
    m_process->setWorkingDirectory(RootPath());
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Appended, so that the output from before a Restart stays readable next to the new one.
    m_process->setStandardOutputFile(RootPath() + QStringLiteral("/server.out"), QIODevice::Append);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server's account only, and the server goes with the test process,
    // whatever way that ends (a change of user clears the signal asked for
    // before it).
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    // Runs in the child between fork and exec. The groups go first and the user last, because
    // after setuid the process may no longer change the others. _exit ends the child without
    // running the test process's exit handlers.
    m_process->setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        // Linux sends this signal when the thread that started the child ends, so the thread that
        // calls Start or Restart has to outlive the server.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // No arguments: the port and the security database come from firebird.conf in the folder that
    // FIREBIRD names.
    m_process->start(QStringLiteral(VELMORA_FB_SERVER), {});
    if (!m_process->waitForStarted(30000))
        return QStringLiteral("the server did not start: ") + m_process->errorString();
    return WaitUntilListening();
}

// Asks politely or kills, and after 15 seconds kills in either case. The process object is dropped
// at the end, so RunServer begins with a new one; without a process the call does nothing.
void TTestFirebirdServer::EndProcess(bool kill)
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        if (kill)
            m_process->kill();
        else
            m_process->terminate();
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

QString TTestFirebirdServer::Restart(bool kill)
{
    if (!m_root)
        return QStringLiteral("the server was never started");
    // The old server must be gone before ClaimPort, which would otherwise find its socket and call
    // the port taken. Configuration, password and databases are left as they are, also when the
    // restart fails.
    EndProcess(kill);
    // The port was the server's: nobody else may have taken it meanwhile.
    quint16 port = 0;
    QString error = ClaimPort(m_port, port);
    if (error.isEmpty())
        error = RunServer();
    return error;
}

void TTestFirebirdServer::Stop()
{
    // The process goes first, since it still writes into the folder that is removed next. What
    // SetOffered chose stays for the next Start.
    EndProcess(false);
    m_root.reset(); // removes the folders
    m_password.clear();
}

QString TTestFirebirdServer::RestoreDatabase(const QString &backupFile, const QString &fileName, QString &path) const
{
    // Set before anything can fail, so a filled path says nothing about success; only the answer
    // does.
    path = DatabaseFolder() + QLatin1Char('/') + fileName;
    // The server reads the backup itself: it is handed over into a folder of the
    // server's, as a household copies its file onto the server.
    const QString handed = RootPath() + QStringLiteral("/incoming/")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fbk");
    if (!QFile::copy(backupFile, handed) || ::chown(QFile::encodeName(handed).constData(), m_uid, m_gid) != 0) {
        QFile::remove(handed);
        return QStringLiteral("%1 could not be handed to the server").arg(backupFile);
    }
    // Through the service manager the server itself does the restore. Both paths are therefore
    // opened by its account, and the new database belongs to it from the start.
    const QString error = RunTool(QStringLiteral(VELMORA_GBAK),
                                  {QStringLiteral("-c"), QStringLiteral("-se"),
                                   ServerName() + QStringLiteral(":service_mgr"), handed, path},
                                  ToolEnvironment());
    QFile::remove(handed);
    return error;
}

QString TTestFirebirdServer::CopyDatabase(const QString &databaseFile, const QString &fileName, QString &path) const
{
    // The copy is made by root and takes over the source's permissions, so the owner is changed
    // and reading and writing are set explicitly; a read-only template would otherwise give a
    // database the server cannot write.
    path = DatabaseFolder() + QLatin1Char('/') + fileName;
    if (!QFile::copy(databaseFile, path) || ::chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(path);
        return QStringLiteral("%1 could not be copied to %2").arg(databaseFile, path);
    }
    return {};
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

QString TTestFirebirdServer::AddUser(const QString &path, const QString &name, const QString &password) const
{
    // A plain name, as a household types it: the server takes it in capitals.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    // The name goes into the statement without quotes, so one like "mary jane" is refused here;
    // the password is free, as it is passed as a literal. The plugin is fixed to Srp, which the
    // configuration names only when SetOffered left Srp on.
    if (!plain.match(name).hasMatch())
        return QStringLiteral("\"%1\" is not a plain user name").arg(name);
    const QByteArray script = QStringLiteral("CONNECT %1;\nCREATE USER %2 PASSWORD %3 USING PLUGIN Srp;\nCOMMIT;\n")
                                  .arg(SqlLiteral(ServerName() + QLatin1Char(':') + path), name, SqlLiteral(password))
                                  .toUtf8();
    return RunTool(QStringLiteral(VELMORA_ISQL_FB), {QStringLiteral("-q")}, ToolEnvironment(), script);
}

QString TTestFirebirdServer::SetCreateDatabaseRight(const QString &name, bool granted) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    // The name stands unquoted in this statement too. For anna it reads GRANT CREATE DATABASE TO
    // USER anna, or REVOKE CREATE DATABASE FROM USER anna.
    if (!plain.match(name).hasMatch())
        return QStringLiteral("\"%1\" is not a plain user name").arg(name);
    // The right is kept in the security database, which this server lets its SYSDBA reach.
    const QByteArray script = QStringLiteral("CONNECT %1;\n%2 CREATE DATABASE %3 USER %4;\nCOMMIT;\n")
                                  .arg(SqlLiteral(ServerName() + QLatin1Char(':') + RootPath() + QStringLiteral("/security3.fdb")),
                                       granted ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"),
                                       granted ? QStringLiteral("TO") : QStringLiteral("FROM"), name)
                                  .toUtf8();
    return RunTool(QStringLiteral(VELMORA_ISQL_FB), {QStringLiteral("-q")}, ToolEnvironment(), script);
}
