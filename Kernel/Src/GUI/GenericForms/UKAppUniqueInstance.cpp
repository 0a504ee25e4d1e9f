#include "UKAppUniqueInstance.h"
#include "UKUserLockFolder.h"
#include "UKUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const AppUniqueInstanceGuid = "{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}";
// The one request a later instance sends: restore and come to the front.
constexpr char ActivateRequest = 'A';
constexpr int ConnectTimeoutMs = 2000;

// Local socket names are limited in length, so the key text is hashed.
QString NameHash(const QString &name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

bool PeerIsSameUser(qintptr fd)
{
    struct ucred cred;
    socklen_t len = sizeof(cred);
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

bool WriteHandle(int fd, quint32 handle)
{
    uchar bytes[4];
    qToLittleEndian(handle, bytes);
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, bytes, sizeof(bytes), 0) == ssize_t(sizeof(bytes));
}

// The first instance writes its handle right after taking the lock; a later
// instance that comes in between waits for it a little.
quint32 ReadHandle(int fd)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        uchar bytes[4];
        if (::pread(fd, bytes, sizeof(bytes), 0) == ssize_t(sizeof(bytes)))
            return qFromLittleEndian<quint32>(bytes);
        QThread::msleep(10);
    }
    return 0;
}

// A local socket's address: its file's own path or, where that is longer
// than an address holds (a long home), the same file reached through this
// process's descriptor of its folder. False when neither fits.
bool SocketAddress(int folderFd, const QString &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        bytes = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + QFile::encodeName(QFileInfo(path).fileName());
    if (folderFd < 0 || bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// The previous version kept its guards in the session's runtime folder as Qt
// found it (XDG_RUNTIME_DIR, else <temp>/runtime-<user>), when that was the
// user's alone; empty when there is none such.
QString PreviousVersionGuardFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        const passwd *user = ::getpwuid(::geteuid());
        folder = QDir::tempPath() + QStringLiteral("/runtime-") + (user ? QFile::decodeName(user->pw_name) : QString());
    }
    struct stat st{};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return folder;
}

// Restores the visible windows of this instance and brings them to the front.
void ActivateApplication()
{
    QWidget *focus = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
    {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        if (!focus || qobject_cast<QMainWindow *>(w))
            focus = w;
    }
    if (QWidget *modal = QApplication::activeModalWidget())
        focus = modal;
    if (focus)
        focus->activateWindow();
}

} // namespace

QString GetAppUniqueInstanceKey(const QString &serverName, const QString &databaseName)
{
    // A local file has one key whatever path (a link, "..") names it.
    const QString database = serverName.trimmed().isEmpty() ? CanonicalFilePath(databaseName) : databaseName;
    return QLatin1String(AppUniqueInstanceGuid) + (serverName + QLatin1Char(':') + database).toLower();
}

quint32 TAppUniqueInstance::ApplicationHandle()
{
    return quint32(QCoreApplication::applicationPid());
}

TAppUniqueInstance::TAppUniqueInstance(const QString &name, const QString &folder)
{
    QString key = name;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Without the folder or a lock file there is no guard: the program starts.
    const QString place = folder.isEmpty() ? PrivateUserLockFolder() : folder;
    if (place.isEmpty())
        return;
    const QString base = place + QStringLiteral("/velmora-") + NameHash(key);
    // The kernel drops the lock with the process, so a crashed first instance
    // never blocks the next start. The lock file itself stays: removing it could
    // let two instances lock two different files under one name.
    m_lockFd = ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return;
    m_socketPath = base + QStringLiteral(".socket");
    m_folderFd = ::open(QFile::encodeName(place).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
    {
        m_windowHandle = ApplicationHandle();
        WriteHandle(m_lockFd, m_windowHandle);
        Listen();
        return;
    }
    if (errno == EWOULDBLOCK)
    {
        m_alreadyRunning = true;
        m_windowHandle = ReadHandle(m_lockFd);
    }
    else
        m_socketPath.clear();
    ::close(m_lockFd);
    m_lockFd = -1;
}

TAppUniqueInstance::~TAppUniqueInstance()
{
    // The server removes its socket through the folder's descriptor.
    m_server.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void TAppUniqueInstance::Listen()
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool listening = fd >= 0 && SocketAddress(m_folderFd, m_socketPath, address);
    if (listening) {
        // We hold the lock, so a socket left under this name is a crashed instance's.
        ::unlink(address.sun_path);
        listening = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                    && ::chmod(address.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0;
    }
    if (!listening) {
        qWarning("The single-instance socket %s cannot listen: %s", qUtf8Printable(m_socketPath), std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The server owns the socket from here on.
    m_server = std::make_unique<QLocalServer>();
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnNewConnection(); });
    if (!m_server->listen(qintptr(fd)))
        qWarning("The single-instance socket %s cannot listen: %s", qUtf8Printable(m_socketPath),
                 qUtf8Printable(m_server->errorString()));
}

void TAppUniqueInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
    {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor()))
        {
            socket->abort();
            continue;
        }
        auto serve = [socket] {
            if (socket->readAll().contains(ActivateRequest))
            {
                socket->disconnectFromServer();
                ActivateApplication();
            }
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, serve);
        if (socket->bytesAvailable() > 0)
            serve();
    }
}

bool TAppUniqueInstance::ActivateFirstInstance()
{
    sockaddr_un address;
    if (!m_alreadyRunning || m_socketPath.isEmpty() || !SocketAddress(m_folderFd, m_socketPath, address))
        return false;
    // The first instance may have taken the lock and not yet be listening.
    int fd = -1;
    for (int waited = 0;; waited += 50)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        if (waited >= ConnectTimeoutMs)
            return false;
        QThread::msleep(50);
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(fd))
    {
        ::close(fd);
        return false;
    }
    bool delivered = false;
    if (PeerIsSameUser(socket.socketDescriptor()))
    {
        socket.write(&ActivateRequest, 1);
        delivered = socket.waitForBytesWritten(ConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    return delivered;
}

IAppUniqueInstancePtr CreateAppUniqueInstance(const QString &name)
{
    return std::make_shared<TAppUniqueInstance>(name);
}

namespace {

// Several guards held together; the first one found held answers for all.
class TAppUniqueInstances : public IAppUniqueInstance
{
public:
    explicit TAppUniqueInstances(const QList<std::pair<QString, QString>> &guards)
    {
        for (const auto &[name, folder] : guards) {
            auto guard = std::make_shared<TAppUniqueInstance>(name, folder);
            if (guard->IsAlreadyRunning()) {
                m_guards = {guard}; // the names taken so far are the other instance's
                return;
            }
            m_guards.push_back(guard);
        }
    }
    quint32 GetWindowHandle() const override { return m_guards.front()->GetWindowHandle(); }
    bool IsAlreadyRunning() const override { return m_guards.front()->IsAlreadyRunning(); }
    bool ActivateFirstInstance() override { return m_guards.front()->ActivateFirstInstance(); }

private:
    std::vector<std::shared_ptr<TAppUniqueInstance>> m_guards;
};

} // namespace

IAppUniqueInstancePtr CreateDatabaseInstanceGuard(const QString &serverName, const QString &databaseName)
{
    QStringList names{GetAppUniqueInstanceKey(serverName, databaseName)};
    struct stat st{};
    if (serverName.trimmed().isEmpty() && ::stat(QFile::encodeName(databaseName).constData(), &st) == 0)
        names.append(QLatin1String(AppUniqueInstanceGuid)
                     + QStringLiteral(":file %1 %2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)));
    QList<std::pair<QString, QString>> guards;
    const QString folder = RequireUserLockFolder();
    for (const QString &name : std::as_const(names))
        guards.append({name, folder});
    // Where the previous version looks for them: a run of it in this session
    // is found there, and one started later finds this one.
    if (const QString previous = PreviousVersionGuardFolder(); !previous.isEmpty() && previous != folder)
        for (const QString &name : std::as_const(names))
            guards.append({name, previous});
    return std::make_shared<TAppUniqueInstances>(guards);
}
