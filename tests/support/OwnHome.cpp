#include "OwnHome.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Written once at the start, before any thread, and read by every lookup.
char RunHome[4096];

const char *const RunHomeVariable = "VELMORA_OWN_HOME";

// Set by a desktop session to the real folders; unset, they follow HOME.
const char *const XdgFolders[] = {
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_MUSIC_DIR",
    "XDG_PICTURES_DIR", "XDG_PUBLICSHARE_DIR", "XDG_TEMPLATES_DIR", "XDG_VIDEOS_DIR",
};

void SetRunHome(const QString &home)
{
    const QByteArray path = QFile::encodeName(home);
    if (path.isEmpty() || size_t(path.size()) >= sizeof(RunHome))
        qFatal("a run's home of %d bytes", int(path.size()));
    std::memcpy(RunHome, path.constData(), size_t(path.size()) + 1);
}

// This account's entry, and only its, names the run's home.
passwd *Answer(passwd *entry)
{
    if (entry && RunHome[0] && (entry->pw_uid == ::getuid() || entry->pw_uid == ::geteuid()))
        entry->pw_dir = RunHome;
    return entry;
}

template <class F>
F Next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The user database as this process and the libraries in it read it (the
// programs it starts read their own; HOME is set for them).
extern "C" passwd *getpwuid(uid_t uid)
{
    static const auto next = Next<passwd *(*)(uid_t)>("getpwuid");
    return Answer(next(uid));
}

extern "C" int getpwuid_r(uid_t uid, passwd *entry, char *buffer, size_t size, passwd **result)
{
    static const auto next = Next<int (*)(uid_t, passwd *, char *, size_t, passwd **)>("getpwuid_r");
    const int error = next(uid, entry, buffer, size, result);
    if (error == 0)
        Answer(*result);
    return error;
}

extern "C" passwd *getpwnam(const char *name)
{
    static const auto next = Next<passwd *(*)(const char *)>("getpwnam");
    return Answer(next(name));
}

extern "C" int getpwnam_r(const char *name, passwd *entry, char *buffer, size_t size, passwd **result)
{
    static const auto next = Next<int (*)(const char *, passwd *, char *, size_t, passwd **)>("getpwnam_r");
    const int error = next(name, entry, buffer, size, result);
    if (error == 0)
        Answer(*result);
    return error;
}

void MoveIntoOwnHome(const QString &home)
{
    if (!QDir().mkpath(home) || !QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot make the run's home %s", qPrintable(home));
    SetRunHome(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv(RunHomeVariable, QFile::encodeName(home));
    for (const char *name : XdgFolders)
        qunsetenv(name);
    // A session's runtime folder, which a shell without a desktop session (as
    // test.sh makes one) lacks: the programs started would begin their
    // standard error with Qt's warning about it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = home + QStringLiteral("/runtime");
        if (!QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot make the run's runtime folder %s", qPrintable(runtime));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

bool KeepInheritedOwnHome()
{
    const QString inherited = qEnvironmentVariable(RunHomeVariable);
    if (inherited.isEmpty())
        return false;
    SetRunHome(inherited);
    return true;
}

QString OwnHome()
{
    return QFile::decodeName(RunHome);
}
