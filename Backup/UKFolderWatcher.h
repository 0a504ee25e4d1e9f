#pragma once
// Tells registered clients, on the main thread, that something changed in a
// watched folder: a file added, removed, renamed, or a "*.fbk" file that grew
// or shrank. Bursts (gbak writes for minutes) are bounded to one call per
// 100 ms per client. Folders compare as cleaned absolute paths.

#include "UKObject.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class IFolderChangeNotifier : public IInterface
{
public:
    // Folder: the text given at registration.
    virtual void FolderChanged(const QString &folder) = 0;
};
using IFolderChangeNotifierPtr = std::shared_ptr<IFolderChangeNotifier>;

// The entries and the Qt watcher; it lives only while there are entries. No
// thread runs: Qt's watcher reports through the main thread's event loop.
class TWatcherThread : public QObject
{
public:
    TWatcherThread();
    ~TWatcherThread() override;

    // Raises EKernel with the system's message when the folder cannot be watched.
    void AddEntry(const QString &folder, const IFolderChangeNotifierPtr &notifier);
    // The first live entry of this folder and notifier, if any, goes.
    void RemoveEntry(const QString &folder, const IFolderChangeNotifier *notifier);
    int Count() const;
    // Inside a notifier's call the thread must not be freed.
    bool Notifying() const { return m_notifying > 0; }
    // The paths Qt watches, for tests.
    QStringList WatchedPaths() const;

private:
    struct TEntry;
    void DirectoryChanged(const QString &path);
    void FileChanged(const QString &path);
    void Schedule(const QString &key, bool gone);
    void Notify(TEntry *entry);
    void RenewFileWatches(const QString &key);
    void Purge();
    bool KeyWatched(const QString &key) const;

    QFileSystemWatcher m_watcher;
    std::vector<std::unique_ptr<TEntry>> m_entries;
    int m_notifying = 0;
};

class TFolderWatcher
{
public:
    TFolderWatcher() = default;
    ~TFolderWatcher();
    TFolderWatcher(const TFolderWatcher &) = delete;
    TFolderWatcher &operator=(const TFolderWatcher &) = delete;

    // Each (folder, notifier) registration is an entry of its own: two clients
    // of one folder are both told. Raises when the folder cannot be watched.
    void RegisterFolder(const QString &folder, const IFolderChangeNotifierPtr &notifier);
    void UnregisterFolder(const QString &folder, const IFolderChangeNotifier *notifier);
    // Null while no folder is registered.
    TWatcherThread *Thread() const { return m_thread; }

    // The thread tells, from its own slot, that it may have become empty.
    void ThreadIdle();

private:
    TWatcherThread *m_thread = nullptr;
};

TFolderWatcher &GetFolderWatcher();
