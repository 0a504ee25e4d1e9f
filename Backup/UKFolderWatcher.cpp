#include "UKFolderWatcher.h"

#include "UBkUtil.h"
#include "UKApplication.h"
#include "UKException.h"
#include "UKTranslate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The minimum time between two calls of one entry.
constexpr int NotifyIntervalMs = 100;

QString FolderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Qt's watcher tells no reason, so the folder is opened to learn the system's one.
void CheckFolderOpens(const QString &key)
{
    const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        RaiseSystemError(errno);
    ::close(fd);
}

} // namespace

struct TWatcherThread::TEntry
{
    QString Folder;
    QString Key;
    IFolderChangeNotifierPtr Notifier;
    bool Removed = false;
    bool Gone = false; // the folder was deleted: one last call, then the entry goes
    QTimer Timer;
    QElapsedTimer LastCall;
};

TWatcherThread::TWatcherThread()
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TWatcherThread::DirectoryChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TWatcherThread::FileChanged);
}

TWatcherThread::~TWatcherThread() = default;

bool TWatcherThread::KeyWatched(const QString &key) const
{
    for (const auto &e : m_entries)
        if (!e->Removed && !e->Gone && e->Key == key)
            return true;
    return false;
}

void TWatcherThread::AddEntry(const QString &folder, const IFolderChangeNotifierPtr &notifier)
{
    if (!notifier)
        RaiseKernelError(QStringLiteral("TWatcherThread::AddEntry: no notifier"));
    const QString key = FolderKey(folder);
    CheckFolderOpens(key);
    if (!KeyWatched(key))
    {
        if (!m_watcher.addPath(key))
            RaiseKernelErrorFmt(KTr("Не удается следить за изменениями в папке \"%s\"."), {folder});
        RenewFileWatches(key);
    }
    auto entry = std::make_unique<TEntry>();
    entry->Folder = folder;
    entry->Key = key;
    entry->Notifier = notifier;
    entry->Timer.setSingleShot(true);
    TEntry *e = entry.get();
    connect(&entry->Timer, &QTimer::timeout, this, [this, e] { Notify(e); });
    m_entries.push_back(std::move(entry));
}

void TWatcherThread::RemoveEntry(const QString &folder, const IFolderChangeNotifier *notifier)
{
    const QString key = FolderKey(folder);
    for (const auto &e : m_entries)
        if (!e->Removed && e->Key == key && e->Notifier.get() == notifier)
        {
            e->Removed = true;
            e->Timer.stop();
            break;
        }
    if (!Notifying())
        Purge();
}

int TWatcherThread::Count() const
{
    int n = 0;
    for (const auto &e : m_entries)
        n += e->Removed ? 0 : 1;
    return n;
}

QStringList TWatcherThread::WatchedPaths() const
{
    return m_watcher.directories() + m_watcher.files();
}

void TWatcherThread::Purge()
{
    QStringList keys;
    for (auto it = m_entries.begin(); it != m_entries.end();)
        if ((*it)->Removed)
        {
            keys << (*it)->Key;
            it = m_entries.erase(it);
        }
        else
            ++it;
    // A folder nobody watches any more leaves Qt's watcher with its files.
    for (const QString &key : std::as_const(keys))
        if (!KeyWatched(key))
        {
            QStringList paths;
            for (const QString &f : m_watcher.files())
                if (QFileInfo(f).absolutePath() == key)
                    paths << f;
            if (m_watcher.directories().contains(key))
                paths << key;
            if (!paths.isEmpty())
                m_watcher.removePaths(paths);
        }
}

// Qt watches a directory for names only (its inotify mask has no modify
// event), so every backup file is watched as well, to see it grow.
void TWatcherThread::RenewFileWatches(const QString &key)
{
    QStringList wanted;
    for (const QString &name : QDir(key).entryList({QStringLiteral("*.fbk")}, QDir::Files | QDir::Hidden | QDir::System))
        wanted << key + u'/' + name;
    QStringList stale;
    for (const QString &f : m_watcher.files())
        if (QFileInfo(f).absolutePath() == key && !wanted.contains(f))
            stale << f;
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    const QStringList watched = m_watcher.files();
    QStringList added;
    for (const QString &f : std::as_const(wanted))
        if (!watched.contains(f))
            added << f;
    // A file that vanished meanwhile cannot be added; the directory watch reports it.
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void TWatcherThread::DirectoryChanged(const QString &path)
{
    const bool gone = !QFileInfo(path).isDir();
    if (gone)
        m_watcher.removePath(path);
    else
        RenewFileWatches(path);
    Schedule(path, gone);
}

void TWatcherThread::FileChanged(const QString &path)
{
    const QString key = QFileInfo(path).absolutePath();
    // A file replaced by a rename loses its watch; the directory event renews it.
    Schedule(key, false);
}

void TWatcherThread::Schedule(const QString &key, bool gone)
{
    for (const auto &e : m_entries)
    {
        if (e->Removed || e->Key != key)
            continue;
        e->Gone = e->Gone || gone;
        if (e->Timer.isActive())
            continue;
        const qint64 since = e->LastCall.isValid() ? e->LastCall.elapsed() : NotifyIntervalMs;
        e->Timer.start(int(std::max<qint64>(0, NotifyIntervalMs - since)));
    }
}

void TWatcherThread::Notify(TEntry *entry)
{
    if (entry->Removed)
        return;
    entry->LastCall.start();
    const IFolderChangeNotifierPtr notifier = entry->Notifier;
    const QString folder = entry->Folder;
    if (entry->Gone)
        entry->Removed = true;
    ++m_notifying;
    // A notifier's exception goes to the application's handler, never into Qt's dispatch.
    RunGuarded(nullptr, [&] { notifier->FolderChanged(folder); });
    --m_notifying;
    if (!Notifying())
    {
        // Entries cannot be freed here: this runs in a slot of one of their timers.
        bool anyRemoved = false;
        for (const auto &e : m_entries)
            anyRemoved = anyRemoved || e->Removed;
        if (anyRemoved)
            QMetaObject::invokeMethod(this, [this] {
                if (!Notifying())
                {
                    Purge();
                    GetFolderWatcher().ThreadIdle();
                }
            }, Qt::QueuedConnection);
    }
}

TFolderWatcher::~TFolderWatcher()
{
    delete m_thread;
}

void TFolderWatcher::RegisterFolder(const QString &folder, const IFolderChangeNotifierPtr &notifier)
{
    const bool created = !m_thread;
    if (created)
        m_thread = new TWatcherThread();
    try
    {
        m_thread->AddEntry(folder, notifier);
    }
    catch (...)
    {
        if (created)
        {
            delete m_thread;
            m_thread = nullptr;
        }
        throw;
    }
}

// No linger: the Qt watcher goes with the last entry.
void TFolderWatcher::UnregisterFolder(const QString &folder, const IFolderChangeNotifier *notifier)
{
    if (!m_thread)
        return;
    m_thread->RemoveEntry(folder, notifier);
    if (m_thread->Count() == 0 && !m_thread->Notifying())
    {
        delete m_thread;
        m_thread = nullptr;
    }
}

void TFolderWatcher::ThreadIdle()
{
    // Called from the thread's own slot, so it cannot be freed at once.
    if (m_thread && m_thread->Count() == 0 && !m_thread->Notifying())
    {
        m_thread->deleteLater();
        m_thread = nullptr;
    }
}

TFolderWatcher &GetFolderWatcher()
{
    static TFolderWatcher watcher;
    return watcher;
}
