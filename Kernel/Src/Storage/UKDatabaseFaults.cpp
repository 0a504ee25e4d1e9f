/*
 * Turns a failed opening of a database into a sentence for the user, in two steps: the engine's
 * text is sorted into a fault, then the fault is worded with the names concerned.
 * DatabaseFaultInWords does the sorting; LocalDatabaseFaultText and ServerFaultText do the
 * wording, and an empty result from either means that it has no words for that fault. The local
 * wording looks at the file system again when it is called, so it describes what is there then,
 * which may differ from the moment of the failure. The remaining functions word missing rights and
 * exhausted space from their arguments alone. Nothing is kept between calls.
 */
#include "UKDatabaseFaults.h"

#include "UKFirebirdEngine.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUserLockFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <sys/stat.h>


namespace {

// A path the system refuses to look up, being too long; empty for any other.
QString TooLongPathText(const QString &databaseFile)
{
    struct stat st{};
    // errno is compared within the same expression as the stat call, before the temporary encoded
    // name is freed and could disturb it.
    if (::stat(QFile::encodeName(databaseFile).constData(), &st) == 0 || errno != ENAMETOOLONG)
        return {};
    // PATH_MAX counts the terminating null byte, hence the minus one: 4096 gives 4095 usable
    // bytes. NAME_MAX does not count it.
    return Format(KTr("Путь к файлу базы данных \"%s\" длиннее, чем допускает система: имя папки или файла может "
                      "занимать до %d байт, весь путь — до %d байт."),
                  {databaseFile, NAME_MAX, PATH_MAX - 1});
}

// The folder the file should be in is not there; empty when it is.
QString MissingFolderText(const QString &databaseFile)
{
    // The path is split as text, so this works for a file that does not exist; a relative name is
    // taken from the current directory.
    const QString folder = QFileInfo(databaseFile).absolutePath();
    if (QFileInfo(folder).isDir())
        return {};
    return Format(KTr("Папки \"%s\", в которой должен быть файл базы данных \"%s\", не существует."),
                  {folder, databaseFile});
}

// The engine's check of the lock folder (access) failed: it is there, but
// cannot be used (another user's, a read-only or a pseudo file system).
bool LockFolderRefusedAccess(const QString &engineText)
{
    const QString lock = FirebirdLockFolder();
    // An empty folder must be ruled out first, or the last test would look for a bare slash and
    // match nearly any path. The added slash keeps "/tmp/fb" from matching "/tmp/fb2/x".
    return !lock.isEmpty() && engineText.contains(QLatin1String("operating system directive access failed"))
           && engineText.contains(lock + QLatin1Char('/'));
}

} // namespace

bool EngineWordsSayAny(const QString &engineText, std::initializer_list<const char *> phrases)
{
    // An empty list gives false, but an empty phrase would match every text.
    for (const char *phrase : phrases)
        if (engineText.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    return false;
}

// The first match wins, so the order of the tests is part of the result. Output holding both
// "Unable to complete network request" and "Error occurred during login" gives LoginFailed, not
// Unreachable.
TDatabaseFault DatabaseFaultInWords(const QString &engineText)
{
    // The engine's messages as Firebird 3 prints them.
    if (EngineWordsSayAny(engineText, {"Can not access lock files directory"}) || LockFolderRefusedAccess(engineText))
        return TDatabaseFault::LockFolder;
    if (EngineWordsSayAny(engineText, {"is not a valid database", "appears corrupt", "File size is less than expected",
                             "wrong page type", "I/O error during \"read\"", "Error while trying to read from file"}))
        return TDatabaseFault::Damaged;
    // The quote after "open" is left out on purpose of matching: the engine's word may continue,
    // as in "open O_CREAT".
    if (EngineWordsSayAny(engineText, {"I/O error during \"open", "Error while trying to open file"}))
        return TDatabaseFault::NotOpened;
    if (EngineWordsSayAny(engineText, {"Your user name and password are not defined"}))
        return TDatabaseFault::LoginRefused;
    if (EngineWordsSayAny(engineText, {"Incompatible wire encryption levels"}))
        return TDatabaseFault::WireCrypt;
    if (EngineWordsSayAny(engineText, {"Error occurred during login"}))
        return TDatabaseFault::LoginFailed;
    if (EngineWordsSayAny(engineText, {"Unable to complete network request", "Failed to establish a connection"}))
        return TDatabaseFault::Unreachable;
    return TDatabaseFault::None;
}

QString DamagedDatabaseText(const QString &databaseFile)
{
    return Format(KTr("Файл базы данных \"%s\" поврежден или не является базой данных."), {databaseFile});
}

QString LocalDatabaseFaultText(TDatabaseFault fault, const QString &databaseFile)
{
    switch (fault) {
    case TDatabaseFault::Damaged:
    // The checks go from the path to the file. Length comes first because a path too long to look
    // up would otherwise be reported as a missing folder or file.
    case TDatabaseFault::NotOpened: {
        // What the file system shows tells more than which of the engine's steps failed.
        if (const QString tooLong = TooLongPathText(databaseFile); !tooLong.isEmpty())
            return tooLong;
        if (const QString missing = MissingFolderText(databaseFile); !missing.isEmpty())
            return missing;
        const QFileInfo file(databaseFile);
        // Must precede the existence test, which a folder passes too.
        if (file.isDir())
            return Format(KTr("Вместо файла базы данных \"%s\" указана папка."), {databaseFile});
        if (!file.exists())
            return Format(KTr("Файл базы данных \"%s\" не найден."), {databaseFile});
        // An empty file counts as damaged even when the fault was NotOpened; a file with content
        // and that fault gets the general text below.
        if (fault == TDatabaseFault::Damaged || file.size() == 0)
            return DamagedDatabaseText(databaseFile);
        return Format(KTr("Не удается открыть файл базы данных \"%s\"."), {databaseFile});
    }
    case TDatabaseFault::LockFolder: {
        QString lock = FirebirdLockFolder();
        if (lock.isEmpty())
            lock = UserLockFolder();
        // The folder that may be read-only: the lock folder when it is there, else the one to make it in.
        const QFileInfo folder(lock);
        return Format(KTr("Не удается открыть файл базы данных \"%s\": не удается создать или открыть папку "
                          "блокировок \"%s\". Возможно, папка \"%s\" доступна только для чтения."),
                      {databaseFile, lock, folder.isDir() ? lock : folder.absolutePath()});
    }
    default:
        return {};
    }
}

QString LoginText(const QString &userName, const QString &serverName)
{
    // The substitute name serves the message only.
    const QString user = userName.isEmpty() ? QStringLiteral("SYSDBA") : userName;
    return serverName.isEmpty() ? Format(KTr("Пользователю \"%s\""), {user})
                                : Format(KTr("Пользователю \"%s\" сервера баз данных \"%s\""), {user, serverName});
}

QString NoRightsText(const QString &userName, const QString &serverName, const QString &action, const QString &why,
                     bool grantable)
{
    // The sentence is left open here, because its end depends on grantable: a further clause or
    // just a full stop.
    return Format(KTr("%s не разрешено %s эту базу данных (%s). Укажите в настройках соединения (UserName и Password "
                      "в Velmora.ini) пользователя, которому принадлежит база данных"),
                  {LoginText(userName, serverName), action, why})
        + (grantable ? KTr(", или дайте этому пользователю права на нее.") : QStringLiteral("."));
}

QString DiskFullText(const QString &folder)
{
    return Format(KTr("На диске, где находится папка \"%s\", не осталось свободного места."), {folder});
}

QString DatabaseFileFullText(int osError, const QString &databaseFile)
{
    // A used-up quota (EDQUOT) is worded as a full disk.
    switch (osError) {
    case ENOSPC:
    case EDQUOT:
        return Format(KTr("На диске, где находится файл базы данных \"%s\", не осталось свободного места."),
                      {databaseFile});
    // Kept apart from a full disk, since freeing space would not help here.
    case EFBIG:
        return Format(KTr("Файл базы данных \"%s\" превысил наибольший размер файла, допустимый в системе."),
                      {databaseFile});
    default:
        return {};
    }
}

QString ServerFaultText(TDatabaseFault fault, const QString &serverName, const QString &userName)
{
    // The user name is shown as passed, with no default for an empty one, unlike LoginText.
    switch (fault) {
    case TDatabaseFault::LoginRefused:
        return Format(KTr("Сервер баз данных \"%s\" не принял имя пользователя \"%s\" или пароль."),
                      {serverName, userName});
    case TDatabaseFault::LoginFailed:
        return Format(KTr("Сервер баз данных \"%s\" отклонил вход. Программа входит только защищенным способом "
                          "(Srp) и с шифрованием соединения; возможно, сервер их не поддерживает (причину он "
                          "записывает в свой журнал: firebird.log в папке сервера, в Debian "
                          "/var/log/firebird/firebird3.0.log)."),
                      {serverName});
    case TDatabaseFault::WireCrypt:
        return Format(KTr("Сервер баз данных \"%s\" не поддерживает шифрование соединения и защищенный вход (Srp). "
                          "Соединение с ним отклонено, чтобы пароль и данные не передавались по сети открыто."),
                      {serverName});
    case TDatabaseFault::Unreachable:
        return Format(KTr("Не удалось соединиться с сервером баз данных \"%s\"."), {serverName});
    // A fault added to the enumeration without a case here yields an empty text.
    default:
        return {};
    }
}
