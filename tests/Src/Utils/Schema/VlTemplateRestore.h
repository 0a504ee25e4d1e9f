#pragma once
// Restores the template database that the build made (vl.fbk) with gbak, as
// the first start does, into a new database file.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Empty on success, else what went wrong.
inline QString RestoreTemplateDatabase(const QString &databasePath)
{
    QProcess gbak;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    gbak.setProcessEnvironment(env);
    gbak.setStandardInputFile(QProcess::nullDevice());
    gbak.start(QStringLiteral(VELMORA_GBAK),
               {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                QStringLiteral(VELMORA_TEMPLATE_FBK), databasePath});
    if (!gbak.waitForFinished(120000))
        return QStringLiteral("gbak did not finish: ") + gbak.errorString();
    if (gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
        return QStringLiteral("gbak failed (%1): %2%3")
            .arg(gbak.exitCode())
            .arg(QString::fromLocal8Bit(gbak.readAllStandardError()),
                 QString::fromLocal8Bit(gbak.readAllStandardOutput()));
    return {};
}
