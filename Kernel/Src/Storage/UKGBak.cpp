#include "UKGBak.h"

#include "UKCustomIBStorage.h"
#include "UKDatabaseFaults.h"
#include "UKEngineFileLock.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKRunFolder.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

namespace {
QString &GBakProgramSetting()
{
#ifdef VELMORA_GBAK_DEFAULT
    static QString path = QStringLiteral(VELMORA_GBAK_DEFAULT);
#else
    static QString path = QStringLiteral("gbak");
#endif
    return path;
}

// Only for the storage's default password; it never connects.
class TPasswordSource : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { throw ENotImplemented(); }
};

// A descriptor the programs started while this lives inherit.
class TKeptForChildren
{
public:
    explicit TKeptForChildren(int fd)
        : m_fd(fd)
    {
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFD, 0);
    }
    ~TKeptForChildren()
    {
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    }
    TKeptForChildren(const TKeptForChildren &) = delete;
    TKeptForChildren &operator=(const TKeptForChildren &) = delete;

private:
    int m_fd;
};

bool IsUtf8Locale(const QProcessEnvironment &env)
{
    // The first of these that is set decides, as in setlocale(3).
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString value = env.value(QLatin1String(name));
        if (!value.isEmpty()) {
            const QString v = value.toLower();
            return v.contains(QLatin1String("utf-8")) || v.contains(QLatin1String("utf8"));
        }
    }
    return false;
}
} // namespace

QString GBakProgram()
{
    return GBakProgramSetting();
}

void SetGBakProgram(const QString &path)
{
    GBakProgramSetting() = path;
}

TGBakLogin GBakLogin(const QString &userName, const QString &password)
{
    TGBakLogin login{userName, password};
    if (userName.isEmpty() && password.isEmpty())
        login.Password = TPasswordSource().DefaultAdminPassword();
    if (login.UserName.isEmpty())
        login.UserName = QStringLiteral("SYSDBA");
    return login;
}

int RunGBakProcess(const QStringList &arguments, const QString &localDatabase, const QString &password,
                   QByteArray *output, const TEngineFileLock *fileLock)
{
    SetupFirebirdEngine();
    if (!localDatabase.isEmpty())
        RequireRoomForEngineLocks();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never an ISC_PASSWORD this process happened to inherit.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    if (!IsUtf8Locale(env))
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // gbak keeps the lock's open file description, and with it the lock, as
    // long as it runs, also past this process. Nothing else of ours starts a
    // process meanwhile, which would inherit it too.
    const int kept = fileLock && fileLock->IsHeld() ? fileLock->Descriptor() : -1;
    const TKeptForChildren keep(kept);
    if (!output)
        return RunAndWait(GBakProgram(), arguments, env);
    TRunFolder folder;
    const QString program = GBakProgram().contains(u'/') ? GBakProgram() : QStandardPaths::findExecutable(GBakProgram());
    if (!folder.IsValid() || program.isEmpty() || !QFileInfo(program).isExecutable())
        return RunAndWait(GBakProgram(), arguments, env);
    // The shell only redirects; gbak replaces it, so its exit and its crash are gbak's own.
    const QString file = folder.FilePath(QStringLiteral("gbak.out"));
    env.insert(QStringLiteral("VELMORA_GBAK_OUTPUT"), file);
    const int code = RunAndWait(QStringLiteral("/bin/sh"),
                                QStringList{QStringLiteral("-c"),
                                            QStringLiteral("exec \"$0\" \"$@\" >\"$VELMORA_GBAK_OUTPUT\" 2>&1"), program}
                                    + arguments,
                                env);
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        constexpr qint64 Kept = 65536;
        if (f.size() > Kept)
            f.seek(f.size() - Kept);
        *output = f.readAll();
    }
    return code;
}

QString ServerFolderOf(const QString &databasePath)
{
    const qsizetype slash = std::max(databasePath.lastIndexOf(u'/'), databasePath.lastIndexOf(u'\\'));
    return databasePath.left(slash + 1);
}

QString ServerFolderClosedText(const QString &serverName, const QString &serverFile)
{
    QString folder = ServerFolderOf(serverFile);
    folder.chop(1);
    return Format(KTr("На сервере баз данных \"%s\" нет папки \"%s\" или в нее нельзя записывать."),
                  {serverName, folder});
}

QString RestoreWorkFolder(const QString &databasePath)
{
    return databasePath + QStringLiteral(".restoring.unfinished");
}

QString RestoreWorkFileName(const QString &databasePath)
{
    return RestoreWorkFolder(databasePath) + u'/' + QFileInfo(databasePath).fileName();
}

void RemoveKilledRestoreLeftover(const QString &databasePath)
{
    if (databasePath.isEmpty())
        return;
    const QString work = RestoreWorkFolder(databasePath);
    const QFileInfo info(work);
    if (info.isDir() && !info.isSymLink())
        QDir(work).removeRecursively();
    else // a plain file, as earlier versions left it
        QFile::remove(work);
}

namespace {

// Whether the file system of Folder has (almost) no room left: gbak killed by
// the system (SIGBUS on a mapped file) leaves no log to tell it.
bool GBakFolderIsFull(const QString &folder)
{
    struct statvfs fs{};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    return quint64(fs.f_bavail) * fs.f_frsize < 1024 * 1024;
}

// What went wrong, in the user's words and with the file or the server it
// concerns; empty when gbak's output says nothing known.
QString GBakFailureCause(int code, const QString &output, const QString &written, const QString &read, bool restoring,
                         const QString &server, const QString &user)
{
    const QString folder = QFileInfo(written).absolutePath();
    // A backup whose file cannot grow asks for the next volume (the prompt,
    // with no terminal to answer it, is all gbak says): the disk is full, or
    // the file reached the size limit this process and gbak run under. Without
    // such a limit a file that cannot grow is told as the full disk it was before.
    const bool nextVolume = !restoring && EngineWordsSayAny(output, {"Done with volume", "Press return to reopen"});
    struct rlimit fileSize{};
    const bool sizeLimited = ::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY;
    const bool tooLarge = EngineWordsSayAny(output, {"File too large"});
    const QString tooLargeText = Format(KTr("Файл \"%s\" превысил наибольший размер файла, допустимый в системе."), {written});
    if (sizeLimited && (tooLarge || (nextVolume && !GBakFolderIsFull(folder))))
        return tooLargeText;
    if (EngineWordsSayAny(output, {"No space left on device", "Disk quota exceeded"}) || nextVolume
        || (code < 0 && GBakFolderIsFull(folder)))
        return DiskFullText(folder);
    if (tooLarge)
        return tooLargeText;
    const TDatabaseFault fault = DatabaseFaultInWords(output);
    // A login that is neither the database's owner nor SYSDBA, told as the program tells a login without rights.
    if (EngineWordsSayAny(output, {"You must be either SYSDBA or owner of the database"}))
        return NoRightsText(user, server, restoring ? KTr("заменять") : KTr("читать"),
                            KTr("резервную копию делает и восстанавливает только ее владелец или SYSDBA"), false);
    if (!server.isEmpty()) {
        if (const QString text = ServerFaultText(fault, server, user); !text.isEmpty())
            return text;
        // The backup file is written by the server, into the server's folder.
        if (!restoring && EngineWordsSayAny(output, {"cannot open backup file", "Permission denied",
                                                     "No such file or directory"})) {
            return ServerFolderClosedText(server, written);
        }
    } else if (const QString text = LocalDatabaseFaultText(fault, restoring ? written : read); !text.isEmpty())
        return text;
    if (EngineWordsSayAny(output, {"Permission denied", "Read-only file system", "Operation not permitted"}))
        return Format(KTr("В папку \"%s\" нельзя записывать."), {folder});
    if (restoring && EngineWordsSayAny(output, {"Backup incomplete", "Done with volume", "unexpected end of file",
                                                "expected backup", "is not a valid backup", "could not read"}))
        return Format(KTr("Файл \"%s\" не является полной резервной копией."), {read});
    if (code < 0)
        return KTr("GBak завершился аварийно.");
    return {};
}

// gbak's own closing lines: the verbose log of a whole restore runs to thousands.
QString GBakLastLines(const QString &output, int count)
{
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString GBakFailureMessage(const QString &codeLine, int code, const QString &output, const QString &written,
                           const QString &read, bool restoring, const QString &server, const QString &user)
{
    const QString cause = GBakFailureCause(code, output, written, read, restoring, server, user);
    QString message = cause.isEmpty() ? codeLine : cause + QStringLiteral("\r\n") + codeLine;
    const QString last = GBakLastLines(output, 10);
    if (!last.isEmpty())
        message += QStringLiteral("\r\n") + last;
    return message;
}
