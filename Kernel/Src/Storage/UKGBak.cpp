#include "UKGBak.h"

#include "UKCustomIBStorage.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKUtil.h"

#include <QProcessEnvironment>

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

int RunGBakProcess(const QStringList &arguments, const QString &localDatabase, const QString &password)
{
    SetupFirebirdEngine(localDatabase);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never an ISC_PASSWORD this process happened to inherit.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    if (!IsUtf8Locale(env))
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return RunAndWait(GBakProgram(), arguments, env);
}
