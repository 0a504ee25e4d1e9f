// The backup utility run as itself, "-b" at the end of a session or from cron
// where no display is: the backup is made, and the outcome is told by the exit
// code, the standard error and the log, never by a box nobody can close.
#include "BackupTestFolder.h"
#include "SmallDisk.h"

#include <QProcess>
#include <QTemporaryDir>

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

// The utility keeps the engine's locks in the user's lock folder, as the
// program does: one where the engine cannot keep them is named, in Russian,
// also one on a full disk, where gbak died of SIGBUS mapping its lock files.
TEST_F(BackupProgram, ALockFolderWhereTheEngineCannotKeepItsLocksIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an unwritable folder is made with chattr, a small disk mounted, by root";
    ASSERT_TRUE(QDir().mkpath(BackupDir()));
    QTemporaryDir root;
    const QString locked = root.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}), 0);
    const struct TUnlock
    {
        QString Folder;
        ~TUnlock() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Folder}); }
    } unlock{locked};
    TSmallDisk disk(1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    ASSERT_TRUE(disk.Fill());
    const struct {
        const char *Name;
        QString LockFolder;
        QString Expected;
        const char *EngineWords;
    } cases[] = {
        {"in a folder that cannot be written", locked + QStringLiteral("/fblock"),
         QStringLiteral("Не удается открыть файл базы данных \"%1\": не удается создать или открыть папку блокировок "
                        "\"%2/fblock\". Возможно, папка \"%2\" доступна только для чтения.\n")
             .arg(DatabasePath(), locked),
         "lock files directory"},
        {"on a full disk", disk.FilePath(QStringLiteral("fblock")),
         QStringLiteral("На диске, где находится папка \"%1/fblock\", не осталось свободного места.\n").arg(disk.Path()),
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunUnattended({{QStringLiteral("FIREBIRD_LOCK"), c.LockFolder}});
        EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\n") + c.Expected))
            << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(QLatin1String(c.EngineWords))) << run.Errors.toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), QStringList());
    }
}

} // namespace
