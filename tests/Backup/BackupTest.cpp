// The backup utility run as itself, "-b" at the end of a session or from cron
// where no display is: the backup is made, and the outcome is told by the exit
// code, the standard error and the log, never by a box nobody can close.
#include "BackupTestFolder.h"

#include <QProcess>

#include <unistd.h>

namespace {

class BackupProgram : public TBackupTestFolder
{
protected:
    struct TRun
    {
        int Exit = -1; // -2: it did not end
        QString Errors;
    };

    // Backup -b for this folder's INI file, in an environment whose display
    // variables are those given.
    TRun RunUnattended(const QList<std::pair<QString, QString>> &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        for (const auto &[name, value] : display)
            env.insert(name, value);
        // Its exit code is the run's, not the leak check's.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_BACKUP_PROGRAM), {QStringLiteral("-b"), QStringLiteral("subfolder=") + Path(QString())});
        TRun run;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            run.Exit = -2;
        } else
            run.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
        run.Errors = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    QString Log() const { return QString::fromUtf8(Bytes(Path(QStringLiteral("Backup.log")))); }
};

TEST_F(BackupProgram, UnattendedWithoutADisplayMakesItsBackupAndTellsByExitCodeAndLog)
{
    const struct {
        const char *Name;
        QList<std::pair<QString, QString>> Display;
    } cases[] = {
        {"no display at all", {}},
        // As the program runs invisibly, and starts the utility at its exit.
        {"the offscreen platform", {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}},
        // At the end of a session the variable outlives the server it names.
        {"a display whose server is gone", {{QStringLiteral("DISPLAY"), QStringLiteral(":1997")}}},
        // Users of Wayland desktops ask for X11 by hand, and the program passes that on.
        {"X11 asked for, its server gone",
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), QStringLiteral(":1997")}}},
        {"Wayland asked for, its compositor gone",
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")},
          {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("velmora-gone-1997")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(BackupDir()).removeRecursively();
        WriteMainIni(QString());
        const TRun made = RunUnattended(c.Display);
        EXPECT_EQ(made.Exit, 0) << made.Errors.toStdString();
        const QStringList backups = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(RestoredRows(BackupDir() + u'/' + backups.first()), 20000);
        EXPECT_TRUE(Log().contains(QStringLiteral("Резервное копирование успешно выполнено в файл %1.")
                                       .arg(BackupDir() + u'/' + backups.first())))
            << Log().toStdString();

        // A failure: no box waits for a user who is not there.
        WriteMainIni(QString(), [](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("missing.fdb"));
        });
        const TRun failed = RunUnattended(c.Display);
        EXPECT_EQ(failed.Exit, 1) << failed.Errors.toStdString();
        const QString head = QStringLiteral("Ошибка при резервном копировании базы данных:\n");
        EXPECT_TRUE(failed.Errors.startsWith(head)) << failed.Errors.toStdString();
        EXPECT_TRUE(Log().contains(head)) << Log().toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), backups);
    }
}

// The utility keeps the engine's locks beside the database, as the program
// does: a data folder where that folder cannot be made is named, in Russian.
TEST_F(BackupProgram, ADataFolderWhereTheEngineCannotKeepItsLocksIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an unwritable folder is made with chattr by root";
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), Path(QString())}), 0);
    const TRun run = RunUnattended({});
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Path(QString())});
    EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.startsWith(
        QStringLiteral("Ошибка при резервном копировании базы данных:\nНе удается открыть файл базы данных \"%1\": не "
                       "удается создать или открыть папку блокировок \"%2/.fblock\". Возможно, папка \"%2\" доступна "
                       "только для чтения.\n")
            .arg(DatabasePath(), QFileInfo(DatabasePath()).absolutePath())))
        << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("lock files directory"))) << run.Errors.toStdString();
    EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), QStringList());
}

} // namespace
