#pragma once
// The oldest released database (schema 1.0.0 with a few rows per table),
// built from its SQL with isql-fb and passed through gbak backup and restore,
// as an old database reaches Firebird 3 (which cannot open the old on-disk
// format itself).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace OldSchemaDetail {

// Empty on success, else what went wrong.
inline QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return program + QStringLiteral(" did not finish: ") + p.errorString();
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.trimmed().isEmpty())
        return QStringLiteral("%1 failed (%2): %3%4")
            .arg(program)
            .arg(p.exitCode())
            .arg(err, QString::fromLocal8Bit(p.readAllStandardOutput()));
    return {};
}

} // namespace OldSchemaDetail

// Builds the 1.0.0 database in the work folder and restores it into
// databasePath. Empty on success, else what went wrong.
inline QString BuildOldSchemaDatabase(const QString &workFolder, const QString &databasePath)
{
    using OldSchemaDetail::Run;
    const QString built = QDir(workFolder).filePath(QStringLiteral("vl-1.0.0-built.fdb"));
    const QString backup = QDir(workFolder).filePath(QStringLiteral("vl-1.0.0.fbk"));
    const QString script = QDir(workFolder).filePath(QStringLiteral("vl-1.0.0-create.sql"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + script;
    f.write(QStringLiteral("SET NAMES UTF8;\nSET SQL DIALECT 3;\n"
                           "CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;\n"
                           "SET AUTODDL ON;\nINPUT '%2';\nCOMMIT;\nINPUT '%3';\nCOMMIT;\n")
                .arg(built, QStringLiteral(VELMORA_OLD_SCHEMA_SQL), QStringLiteral(VELMORA_OLD_SCHEMA_DATA_SQL))
                .toUtf8());
    f.close();
    QString error =
        Run(QStringLiteral(VELMORA_ISQL_FB), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                                              QStringLiteral("SYSDBA"), QStringLiteral("-i"), script});
    if (error.isEmpty())
        error = Run(QStringLiteral(VELMORA_GBAK),
                    {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), built, backup});
    if (error.isEmpty())
        error = Run(QStringLiteral(VELMORA_GBAK),
                    {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, databasePath});
    QFile::remove(built);
    return error;
}
