#include "UKGBak.h"

#include "UKCustomIBStorage.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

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
                   QByteArray *output)
{
    SetupFirebirdEngine(localDatabase);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never an ISC_PASSWORD this process happened to inherit.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    if (!IsUtf8Locale(env))
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!output)
        return RunAndWait(GBakProgram(), arguments, env);
    QTemporaryDir folder;
    const QString program = GBakProgram().contains(u'/') ? GBakProgram() : QStandardPaths::findExecutable(GBakProgram());
    if (!folder.isValid() || program.isEmpty() || !QFileInfo(program).isExecutable())
        return RunAndWait(GBakProgram(), arguments, env);
    // The shell only redirects; gbak replaces it, so its exit and its crash are gbak's own.
    const QString file = folder.filePath(QStringLiteral("gbak.out"));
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

QString RestoreWorkFileName(const QString &databasePath)
{
    return databasePath + QStringLiteral(".restoring.unfinished");
}

void RemoveKilledRestoreLeftover(const QString &databasePath)
{
    if (!databasePath.isEmpty())
        QFile::remove(RestoreWorkFileName(databasePath));
}
