#pragma once
// Keeps the program from running twice on one database: the first instance
// holds a per-user lock under a name derived from the key text, later ones
// find it taken, hand over to the first one and end.

#include "UKObject.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class QLocalServer;

class IAppUniqueInstance : public IInterface
{
public:
    // The first instance's application handle; this instance's own when it is the first.
    virtual quint32 GetWindowHandle() const = 0;
    virtual bool IsAlreadyRunning() const = 0;
    // Asks the first instance to restore its windows and come to the front;
    // true when the request was delivered.
    virtual bool ActivateFirstInstance() = 0;
};
using IAppUniqueInstancePtr = std::shared_ptr<IAppUniqueInstance>;

// The key text of a database: the program's GUID, then the lower-cased server
// name, ":" and database path; without a server, the path of the file itself
// (links and ".." resolved).
QString GetAppUniqueInstanceKey(const QString &serverName, const QString &databaseName);

class TAppUniqueInstance : public IAppUniqueInstance
{
public:
    // The guard of Name in Folder, by default the user's lock folder
    // (PrivateUserLockFolder, UKUserLockFolder.h).
    explicit TAppUniqueInstance(const QString &name, const QString &folder = QString());
    ~TAppUniqueInstance() override;
    TAppUniqueInstance(const TAppUniqueInstance &) = delete;
    TAppUniqueInstance &operator=(const TAppUniqueInstance &) = delete;

    quint32 GetWindowHandle() const override { return m_windowHandle; }
    bool IsAlreadyRunning() const override { return m_alreadyRunning; }
    bool ActivateFirstInstance() override;

    // The local socket the first instance listens on (empty when there is none).
    const QString &SocketPath() const { return m_socketPath; }

    // The application handle a first instance publishes: a process has no
    // application window before its main window exists, so its process id names it.
    static quint32 ApplicationHandle();

private:
    void Listen();
    void OnNewConnection();

    int m_lockFd = -1;
    // The folder of the lock and the socket, through which a socket path
    // longer than an address holds is reached.
    int m_folderFd = -1;
    bool m_alreadyRunning = false;
    quint32 m_windowHandle = 0;
    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};

// A new guard for Name; every "\" in Name counts as "/".
IAppUniqueInstancePtr CreateAppUniqueInstance(const QString &name);

// The guard of a program on a database: the one of its key text and, for a
// local file that is there, one keyed on the file's device and inode. Another
// instance holds it when it holds either: one that reached the file through a
// hard link in another folder, and one whose file a restore or an interrupted
// update has since replaced under the same name. Held, it holds both, in the
// user's lock folder (RequireUserLockFolder, whose EKernel it raises) and in
// the session's runtime folder, where the previous version of the programs
// keeps them: a run of that version is found, and one started later finds this.
IAppUniqueInstancePtr CreateDatabaseInstanceGuard(const QString &serverName, const QString &databaseName);
