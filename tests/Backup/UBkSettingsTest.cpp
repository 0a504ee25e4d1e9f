/*
 * Runs the backup utility inside the test process and checks which arguments start an unattended
 * backup, which ini it loads, what it tells on failure and what it leaves on disk. The tests lay
 * out ini and database files in the fixture's folder, make a run, then compare the exit code, the
 * captured error text and the files. Most go through Run, which swaps the process's standard error
 * for a file; the argument and ini-choice tests call the utility or the settings loader directly.
 * Loaded settings outlive the call that loaded them and are read back through BackupSettings().
 */
#include "UBkSettings.h"

#include "BackupTestFolder.h"
#include "RaisedMessage.h"
#include "UBkUtil.h"
#include "WindowTestSupport.h"

#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

#include <functional>
#include <unistd.h>

using namespace WindowTest;

namespace {

class UBkSettingsTest : public TBackupTestFolder
{
protected:
    // Runs the utility unattended ("-b" first); Told gets what it wrote to its
    // standard error. It shows no box: one would be answered, and fail the test.
    int Run(const QStringList &arguments, QString *told = nullptr)
    {
        TDialogAnswerer answerer;
        answerer.ThenClick(QMessageBox::Ok);
        QTemporaryFile errors;
        EXPECT_TRUE(errors.open());
        // Flushed before the swap, so text already buffered goes to the real standard error and
        // not into the captured message.
        std::fflush(stderr);
        // The swap is made on the descriptor, not the stream, so writes that bypass stdio are
        // caught too. The saved copy is the only way back to the real standard error.
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(errors.handle(), STDERR_FILENO);
        const int code = RunBackupUtility(ProgramFile(), arguments);
        // Flushed again while descriptor 2 still points to the file; otherwise buffered text would
        // come out after the swap back and be missing from told.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        EXPECT_EQ(answerer.SeenTexts(), QStringList()) << "a box for the unattended run";
        // Read by name: the descriptor made by dup2 shares its offset with errors, which the
        // writing has moved to the end.
        if (told)
            *told = QString::fromUtf8(Bytes(errors.fileName()));
        return code;
    }
};

TEST_F(UBkSettingsTest, UnattendedBackupMakesARestorableVerifiedBackup)
{
    WriteMainIni(QString(), [](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Verify"), true); });
    ASSERT_EQ(Run({QStringLiteral("-b")}), 0);
    const QStringList made = FilesIn(BackupDir());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.unfinished")), QStringList());
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());

    const QString restored = Path(QStringLiteral("restored.fdb"));
    QProcess gbak;
    // With the null device as input, gbak meets end of file instead of waiting for someone to
    // type.
    gbak.setStandardInputFile(QProcess::nullDevice());
    // -c creates a new database from the backup, so the backup is proved by gbak itself and not by
    // the utility's own check.
    gbak.start(GBakProgram(), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                               BackupDir() + u'/' + made.first(), restored});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    EXPECT_EQ(RowCount(restored), 20000);
}

// Case and surrounding spaces do not matter, but position does: "-b" after "x" opens the window,
// as no arguments do. Run is not used here, since it fails on anything shown.
TEST_F(UBkSettingsTest, OnlyAFirstMinusBMakesTheUnattendedBackup)
{
    const struct {
        QStringList Arguments;
        int Backups;
    } cases[] = {
        {{"-b"}, 1},
        {{"-B"}, 1},
        {{" -b "}, 1},
        {{"-b", "subfolder="}, 1},
        {{"x", "-b"}, 0},
        {{}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u'|').toStdString());
        // Each case counts from an absent folder, or an earlier case's backup would be counted
        // again.
        QDir(BackupDir()).removeRecursively();
        // Without the unattended backup the window opens; "Выход" ends the run.
        TDialogAnswerer answerer;
        QString window;
        if (c.Backups == 0)
            answerer.Then([&](QWidget *w) {
                window = w->objectName();
                Click(FindButton(w, QStringLiteral("btnClose")));
            });
        EXPECT_EQ(RunBackupUtility(ProgramFile(), c.Arguments), 0);
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(window, c.Backups == 0 ? QStringLiteral("frmMain") : QString());
        EXPECT_EQ(FilesIn(BackupDir()).size(), c.Backups);
    }
}

TEST_F(UBkSettingsTest, ASubfolderBacksUpItsOwnDatabase)
{
    WriteMainIni(QStringLiteral("Мои данные"));
    // QFile::copy makes no folders, so the subfolder has to exist by now; the ini is written
    // first.
    ASSERT_TRUE(QFile::copy(DatabasePath(), Path(QStringLiteral("Мои данные/vl.fdb"))));
    ASSERT_EQ(Run({QStringLiteral("-b"), QStringLiteral("subfolder=Мои данные")}), 0);
    EXPECT_EQ(FilesIn(Path(QStringLiteral("Мои данные/Backups"))).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(BackupDir()));
}

TEST_F(UBkSettingsTest, AFailedUnattendedBackupTellsItsMessageAndEndsWithAnError)
{
    // The ini holds a relative name, while the message expected below gives the full path in the
    // test folder.
    WriteMainIni(QString(), [](TBackupIni &ini) { ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("missing.fdb")); });
    QString shown;
    EXPECT_EQ(Run({QStringLiteral("-b")}, &shown), 1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\nФайл базы данных \"%1\" не "
                                                "найден.\nGBak вернул код ошибки")
                                     .arg(Path(QStringLiteral("missing.fdb")))))
        << shown.toStdString();
}

TEST_F(UBkSettingsTest, ADatabaseFileOfAnotherUserIsNotBackedUp)
{
    // Skipped before the chown, which needs root to give a file away.
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made by root only";
    ASSERT_EQ(::chown(QFile::encodeName(DatabasePath()).constData(), 65534, 65534), 0);
    QString shown;
    EXPECT_EQ(Run({QStringLiteral("-b")}, &shown), 1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Файл базы данных \"%1\" принадлежит другому пользователю.").arg(DatabasePath())))
        << shown.toStdString();
    // The refusal comes before the backup folder is even made.
    EXPECT_FALSE(QFileInfo::exists(BackupDir()));
}

TEST_F(UBkSettingsTest, AKilledRestoresLeftoverIsRemovedAtStartWhenNoRestoreRuns)
{
    const QString leftover = DatabasePath() + QStringLiteral(".restoring.unfinished");
    const struct {
        const char *Name;
        bool GuardHeld;
        bool Removed;
    } cases[] = {
        {"nothing else runs", false, true},
        // The program or a restoring utility holds the database's guard.
        {"the guard is held", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The work folder with the file gbak was building.
        WriteText(QStringLiteral("vl.fdb.restoring.unfinished/vl.fdb"), QByteArray(4096, 'x'));
        // Declared outside the if so that the guard is held through the run and let go when the
        // case ends.
        IAppUniqueInstancePtr guard;
        if (c.GuardHeld) {
            guard = CreateAppUniqueInstance(GetAppUniqueInstanceKey(QString(), DatabasePath()));
            // Unless this process really got the guard, the case would prove nothing about a held
            // one.
            ASSERT_FALSE(guard->IsAlreadyRunning());
        }
        // A held guard spares the leftover but does not stop the backup: both cases end with 0.
        ASSERT_EQ(Run({QStringLiteral("-b")}), 0);
        EXPECT_EQ(QFileInfo::exists(leftover), !c.Removed);
        FreeBackupSettings();
    }
}

TEST_F(UBkSettingsTest, ABrokenIniIsNamedInsteadOfTheEnginesWordsAboutADirectory)
{
    const QString ini = Path(QStringLiteral("Velmora.ini"));
    const struct {
        const char *Name;
        std::function<void()> Break;
        QString Shown;
    } cases[] = {
        {"junk instead of sections",
         [this] {
             // The size is passed because the text has a zero byte inside, where a plain C string
             // would end; the - 1 drops only the closing zero.
             static const char junk[] = "\x01\xff\xfe junk \0 more junk";
             WriteText(QStringLiteral("Velmora.ini"), QByteArray(junk, sizeof junk - 1));
         },
         QStringLiteral("Не удается прочитать файл настроек \"%1\": в нем не указана база данных.").arg(ini)},
        {"a folder in the file's place",
         [&] {
             // The previous case left a file of this name, and mkpath cannot make a folder in its
             // place.
             QFile::remove(ini);
             QDir().mkpath(ini);
         },
         QStringLiteral("Не удалось прочитать файл настроек \"%1\":\n").arg(ini)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Break();
        QString shown;
        EXPECT_EQ(Run({QStringLiteral("-b")}, &shown), 1);
        // Only the beginning is compared: the second message goes on after its line break with a
        // reason not fixed here.
        EXPECT_TRUE(shown.startsWith(c.Shown)) << shown.toStdString();
        EXPECT_FALSE(QFileInfo::exists(BackupDir()));
    }
}

TEST_F(UBkSettingsTest, WhichMainIniFileIsLoaded)
{
    const struct {
        const char *Name;
        QByteArray BackupIni;
        QStringList Arguments;
        QString Expected; // relative to the test folder
    } cases[] = {
        {"as installed", "[Main]\nIniFile=Velmora.ini\nTargetProductName=Velmora\n", {}, "Velmora.ini"},
        {"only the product: its name with .ini", "[Main]\nTargetProductName=Other\n", {}, "Other.ini"},
        {"only the file", "[Main]\nIniFile=Other.ini\n", {}, "Other.ini"},
        {"the subfolder's", "[Main]\nTargetProductName=Other\n", {"-b", "subfolder=sub"}, "sub/Other.ini"},
    };
    WriteText(QStringLiteral("Other.ini"), "[DB]\nDatabaseName=other.fdb\n");
    WriteText(QStringLiteral("sub/Other.ini"), "[DB]\nDatabaseName=sub.fdb\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteText(QStringLiteral("Backup.ini"), c.BackupIni);
        // Only loads the settings, so "-b" in the last case makes no backup and the database files
        // named in the inis need not exist.
        LoadBackupSettings(ProgramFile(), c.Arguments);
        EXPECT_EQ(BackupSettings().FileName(), Path(c.Expected));
        EXPECT_EQ(BackupProgramFile(), ProgramFile());
    }
    // Relies on the subfolder case staying last: its settings are still loaded, and sub.fdb is
    // resolved against the folder of its ini, giving sub/sub.fdb.
    EXPECT_EQ(BackupSettings().DB->GetDatabasePath(), Path(QStringLiteral("sub/sub.fdb")));
}

TEST_F(UBkSettingsTest, BackupIniWithoutKeysIsAnError)
{
    // Keys that are absent and keys present without a value must end in the same error.
    for (const QByteArray &text : {QByteArray("[Main]\n"), QByteArray("[Main]\nIniFile=\nTargetProductName=\n")}) {
        WriteText(QStringLiteral("Backup.ini"), text);
        QString shown;
        EXPECT_EQ(Run({QStringLiteral("-b")}, &shown), 1);
        // Compared whole, unlike the other messages: nothing else may reach standard error, and
        // the text ends with one line break.
        EXPECT_EQ(shown, QStringLiteral("Не задан файл настроек подключения к базе данных\n"));
        EXPECT_FALSE(QFileInfo::exists(BackupDir()));
    }
}

} // namespace
