#include "UKPrivateDatabaseFile.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as the settings name it and, when that is a link or passes "..",
// the file it leads to.
QString NamedFile(const QString &databaseFile)
{
    const QString real = CanonicalFilePath(databaseFile);
    if (real == databaseFile)
        return Format(u"\"%s\"", {databaseFile});
    return Format(KTr("\"%s\" (файл \"%s\")"), {databaseFile, real});
}

} // namespace

void RequirePrivateDatabaseFile(const QString &databaseFile)
{
    const QByteArray path = QFile::encodeName(databaseFile);
    struct stat st{};
    // The file a link leads to: that is where the data go.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (st.st_uid != ::geteuid())
        RaiseKernelErrorFmt(KTr("Файл базы данных %s принадлежит другому пользователю. Программа не хранит данные "
                                "в чужом файле: его владелец может их прочитать и изменить."),
                            {NamedFile(databaseFile)});
    constexpr mode_t others = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    if ((st.st_mode & others) == 0)
        return;
    if (::chmod(path.constData(), st.st_mode & S_IRWXU) != 0) {
        const int error = errno;
        RaiseKernelErrorFmt(KTr("Файл базы данных %s могут читать или изменять другие пользователи, а закрыть им "
                                "доступ не удалось (%s). Программа не хранит данные в таком файле."),
                            {NamedFile(databaseFile), QString::fromLocal8Bit(std::strerror(error))});
    }
}
