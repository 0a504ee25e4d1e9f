/*
 * Checks the naming, thinning, size limiting, making and restoring of Firebird backups on real
 * files in a test folder. The deletion rules are called directly on files of chosen names and
 * sizes, while MakeBackup and RestoreDatabase run the real gbak or a shell script put in its place
 * with SetGBakProgram. A test sets its settings through Load and its program before the call, then
 * judges by the files left, the rows restored, the file modes or the text of the error raised.
 * Scripts that wrap gbak must take GBakProgram() before it is replaced, or they would call
 * themselves. Scripts, umask and modes tie these tests to Unix.
 */
#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "RaisedMessage.h"
#include "UKSysUtils.h"

#include <QDateTime>
#include <QThread>

#include <thread>

#include <sys/stat.h>

namespace {

// Adds the time to the date as a fraction of a day, so 9:07 adds 547/1440. Seconds stay zero
// because backup names go no finer than the minute.
TDateTime At(int y, int m, int d, int h, int n)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, 0, 0).Value;
}

class UBkUtilTest : public TBackupTestFolder
{
protected:
    // Files of the given names and sizes in the backup folder.
    void MakeFiles(const QList<std::pair<QString, qint64>> &files) const
    {
        // Several tests remove the whole folder between cases, so it is made again here; mkpath
        // also succeeds when the folder is already there. Files from earlier calls stay, which
        // lets a test add backups one by one.
        QDir().mkpath(BackupDir());
        for (const auto &[name, size] : files) {
            QFile f(BackupDir() + u'/' + name);
            // ASSERT_TRUE needs a function returning void, and on failure it leaves just this
            // helper, not the test that called it.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(size)); // sparse: gigabytes cost no disk
        }
    }
    QStringList Backups() const { return FilesIn(BackupDir()); }

    // A shell script standing in for gbak: it records its arguments and
    // password, writes the backup file, and fails restores with code 3.
    QString StubGBak() const
    {
        const QString stub = Path(QStringLiteral("gbak-stub.sh"));
        // The argument after -y is the log, so the first loop remembers the previous argument to
        // find it and notes the mode of its folder. The second loop does nothing but leave the
        // last argument in $last, which for a backup (-t) is the output file. A call whose first
        // argument is not -t counts as a restore and exits with 3.
        WriteText(QStringLiteral("gbak-stub.sh"),
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/gbak-args.txt\"\n"
                  "printf '%s' \"$ISC_PASSWORD\" > \"$(dirname \"$0\")/gbak-password.txt\"\n"
                  // Who may reach the folder of gbak's log while it runs.
                  "prev=; for a; do [ \"$prev\" = -y ] && stat -c '%a' \"$(dirname \"$a\")\" > \"$(dirname \"$0\")/gbak-log-folder.txt\"; prev=$a; done\n"
                  "for last; do :; done\n"
                  "case \"$1\" in -t) printf 'backup' > \"$last\"; exit 0;; *) exit 3;; esac\n");
        // Without the owner's execute bit the script could not be started as a program.
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return stub;
    }
};

TEST_F(UBkUtilTest, BackupFileNamesAndTheirDates)
{
    EXPECT_EQ(BackupFileName(At(2024, 3, 5, 9, 7)), QStringLiteral("2024-03-05 09_07.fbk"));
    // The digits are read by position: year at 0, month at 5, day at 8, hour at 11, minute at 14,
    // so a suffix such as _1 does not disturb them. The refused names sit just past a limit: month
    // 13, hour 24, minute 60, year 0, 29 February in a year that is not a leap year, and a minute
    // one digit short.
    const struct {
        const char *Name;
        bool Valid;
        TDateTime Expected;
    } cases[] = {
        {"2024-03-05 09_07.fbk", true, At(2024, 3, 5, 9, 7)},
        {"/some/folder/2024-03-05 09_07_1.fbk", true, At(2024, 3, 5, 9, 7)},
        {"2024x03y05z23w59.fbk", true, At(2024, 3, 5, 23, 59)}, // separators are not looked at
        {"2024-02-29 00_00.fbk", true, At(2024, 2, 29, 0, 0)},
        {"notes.fbk", false, {}},
        {"2024-13-05 09_07.fbk", false, {}},
        {"2023-02-29 09_07.fbk", false, {}},
        {"2024-03-05 24_00.fbk", false, {}},
        {"2024-03-05 09_60.fbk", false, {}},
        {"0000-03-05 09_07.fbk", false, {}},
        {"2024-03-05 09_0.fbk", false, {}},
    };
    for (const auto &c : cases) {
        TDateTime d;
        EXPECT_EQ(TryGetBackupFileDate(QString::fromUtf8(c.Name), d), c.Valid) << c.Name;
        // The date is compared for valid names alone; for the others only the false result counts.
        if (c.Valid) {
            EXPECT_EQ(d, c.Expected) << c.Name;
        }
    }
}

TEST_F(UBkUtilTest, BackupsOfOneMinuteGetSuffixesAndDailyThinningKeepsTheNewest)
{
    Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily)); });
    // The expected name is built from Now() after two backups have run, so these calls must fall
    // within one minute or the base would differ.
    AwayFromMinuteEnd();
    const QString first = MakeBackup(false);
    const QString second = MakeBackup(false);
    // chopped(4) takes off ".fbk", so that the suffixes can be put between the minute and the
    // extension.
    const QString base = BackupDir() + u'/' + BackupFileName(Now()).chopped(4);
    EXPECT_EQ(first, base + QStringLiteral(".fbk"));
    EXPECT_EQ(second, base + QStringLiteral("_1.fbk"));
    TDateTime d1, d2;
    ASSERT_TRUE(TryGetBackupFileDate(first, d1));
    ASSERT_TRUE(TryGetBackupFileDate(second, d2));
    EXPECT_EQ(d1, d2);
    // The third of the minute thins: the two before it fall on its day.
    const QString third = MakeBackup(true);
    // The number _2 also shows that the first two backups were still there when the third took its
    // name: MakeBackup(false) had not thinned them, and thinning comes after naming.
    EXPECT_EQ(third, base + QStringLiteral("_2.fbk"));
    EXPECT_EQ(Backups(), QStringList{QFileInfo(third).fileName()});
}

// The name is taken once the backup is whole, and only where nothing has it:
// another computer's backup that the server made under it meanwhile (out of
// reach of this computer's lock) stays as it is, and this one takes the next.
TEST_F(UBkUtilTest, ABackupMadeUnderTheNameMeanwhileIsKept)
{
    Load();
    AwayFromMinuteEnd();
    // Here base keeps its extension, since it is the very path the script will occupy. It is
    // worked out before the backup starts, so the minute must not change in between.
    const QString base = BackupDir() + u'/' + BackupFileName(Now());
    const QString gbak = GBakProgram();
    const QString racing = Path(QStringLiteral("gbak-racing.sh"));
    // The script first puts a foreign file under the final name, when the backup is already under
    // way, and then becomes the real gbak with the same arguments, so MakeBackup sees gbak's own
    // exit code.
    WriteText(QStringLiteral("gbak-racing.sh"),
              "#!/bin/sh\nprintf 'theirs' > '" + base.toUtf8() + "'\nexec '" + gbak.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(racing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetGBakProgram(racing);
    const QString made = MakeBackup(false);
    // The real gbak goes back before the checks, so that nothing run from here on writes to base
    // again.
    SetGBakProgram(gbak);
    EXPECT_EQ(made, base.chopped(4) + QStringLiteral("_1.fbk"));
    EXPECT_EQ(Bytes(base), QByteArray("theirs"));
    // 20000 is the row count of the untouched test database, so the backup under the second name
    // is whole and not merely present.
    EXPECT_EQ(RestoredRows(made), 20000);
    EXPECT_EQ(Unfinished(BackupDir()), QStringList());
}

TEST_F(UBkUtilTest, TwoOverlappingBackupsLeaveRestorableFilesOrAClearRefusal)
{
    // gbak that lingers after writing, with its file still unfinished, as a
    // large database's backup keeps it for minutes.
    const QString slow = Path(QStringLiteral("gbak-slow.sh"));
    // Only a backup (-t) lingers, for one second after gbak has ended; the exit code is saved
    // before the test and the sleep, which would otherwise replace it.
    WriteText(QStringLiteral("gbak-slow.sh"),
              "#!/bin/sh\n'" + GBakProgram().toUtf8() + "' \"$@\"\ncode=$?\n[ \"$1\" = -t ] && sleep 1\nexit $code\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily)); });
    // Keeps the backups away from a change of minute, and so from midnight, where daily thinning
    // would no longer count the earlier one as being of the same day.
    AwayFromMinuteEnd();
    const QString earlier = MakeBackup(false);
    SetGBakProgram(slow);

    QString firstMessage;
    // RaisedMessage turns an exception into text inside the thread; one that left the thread's
    // function would end the whole process.
    std::thread first([&] { firstMessage = RaisedMessage([] { MakeBackup(true); }); });
    // The unfinished file is the sign that the first run has its gbak at work. Starting the second
    // run sooner could let it get in first and swap the expected outcomes.
    while (Unfinished(BackupDir()).isEmpty())
        QThread::msleep(1);
    const QString secondMessage = RaisedMessage([] { MakeBackup(true); });
    // The join must come before firstMessage is read, as the other thread writes it.
    first.join();

    EXPECT_EQ(firstMessage, QString());
    EXPECT_EQ(secondMessage, QStringLiteral("Ошибка при резервном копировании базы данных:\r\nВ папку \"") + BackupDir()
                                 + QStringLiteral("\" уже выполняется резервное копирование другой программой. "
                                                  "Повторите его, когда оно закончится."));
    // The first run's backup replaced the earlier one of the day, and is whole.
    const QStringList left = Backups();
    // An ASSERT, because left.first() below needs an element.
    ASSERT_EQ(left.size(), 1);
    EXPECT_NE(BackupDir() + u'/' + left.first(), earlier);
    EXPECT_EQ(RestoredRows(BackupDir() + u'/' + left.first()), 20000);
    EXPECT_EQ(Unfinished(BackupDir()), QStringList());
}

TEST_F(UBkUtilTest, BackupsAndTheirFolderAreTheOwnersAloneWhateverTheUmask)
{
    // With 022 a plain new folder would come out as 755 and a plain new file as 644, so the modes
    // expected below can only come from the backup code setting them itself.
    const mode_t oldMask = ::umask(022);
    // On Unix, Qt reports the rights of the owner and of the current user separately. The test's
    // user owns these files, so both sets of flags appear for what is simply 700, or 600 for the
    // file.
    const QFileDevice::Permissions folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const QFileDevice::Permissions fileMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const struct {
        const char *Name;
        bool FolderExists;
    } cases[] = {{"a new folder", false}, {"a folder left open by an earlier version", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(BackupDir()).removeRecursively();
        if (c.FolderExists) {
            ASSERT_TRUE(QDir().mkpath(BackupDir()));
            // Makes sure the folder really starts out readable by others; otherwise the second
            // case would prove no more than the first.
            ASSERT_EQ(QFile::permissions(BackupDir()) & QFile::ReadOther, QFile::ReadOther);
        }
        // Verification is on so that the modes are looked at after the trial restore has come and
        // gone as well.
        Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Verify"), true); });
        const QString made = MakeBackup(true);
        EXPECT_EQ(QFile::permissions(BackupDir()), folderMode);
        EXPECT_EQ(QFile::permissions(made), fileMode);
    }
    ::umask(oldMask);
}

TEST_F(UBkUtilTest, ThinningByPeriodicity)
{
    const QStringList files = {"2024-02-29 23_00.fbk", "2024-03-01 08_00.fbk", "2024-03-03 09_00.fbk",
                               "2024-03-04 00_00.fbk", "2024-03-05 09_07.fbk", "2024-03-06 08_00.fbk",
                               "2024-03-06 08_00_1.fbk", "2024-03-06 12_00.fbk", "notes.fbk"};
    const QString newFile = QStringLiteral("2024-03-06 10_00.fbk"); // a Wednesday
    // The new backup is of Wednesday 6 March, 10:00. Daily looks back to midnight and removes both
    // 08_00 files; weekly to Monday the 4th, whose 00_00 file goes too; monthly to 1 March, so 29
    // February stays. Custom with 3 days starts at the 3rd and spares the oldest in that span,
    // 2024-03-03 09_00. The 12_00 file is later than the new one and notes.fbk has no date, so no
    // rule touches them. Interval counts for custom alone: the 7 given to "each exit" changes
    // nothing.
    const struct {
        const char *Name;
        TBackupPeriodicity Periodicity;
        int Interval;
        QStringList Remaining;
    } cases[] = {
        {"each exit", TBackupPeriodicity::bpEachExit, 7, files},
        {"daily: the same day before the new one",
         TBackupPeriodicity::bpDaily,
         0,
         {"2024-02-29 23_00.fbk", "2024-03-01 08_00.fbk", "2024-03-03 09_00.fbk", "2024-03-04 00_00.fbk",
          "2024-03-05 09_07.fbk", "2024-03-06 12_00.fbk", "notes.fbk"}},
        {"weekly: from Monday on, Sunday is the week before",
         TBackupPeriodicity::bpWeekly,
         0,
         {"2024-02-29 23_00.fbk", "2024-03-01 08_00.fbk", "2024-03-03 09_00.fbk", "2024-03-06 12_00.fbk",
          "notes.fbk"}},
        {"monthly",
         TBackupPeriodicity::bpMonthly,
         0,
         {"2024-02-29 23_00.fbk", "2024-03-06 12_00.fbk", "notes.fbk"}},
        {"custom 3 days: only the oldest since the start of 3 March stays",
         TBackupPeriodicity::bpCustom,
         3,
         {"2024-02-29 23_00.fbk", "2024-03-01 08_00.fbk", "2024-03-03 09_00.fbk", "2024-03-06 12_00.fbk",
          "notes.fbk"}},
        {"custom without interval", TBackupPeriodicity::bpCustom, 0, files},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs the full set again, as the one before it has deleted files.
        QDir(BackupDir()).removeRecursively();
        QList<std::pair<QString, qint64>> all;
        for (const QString &f : files + QStringList{newFile})
            all.append({f, 10});
        MakeFiles(all);
        Load([&](TBackupIni &ini) {
            ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(c.Periodicity));
            ini.Backup->SetAttrValue(QStringLiteral("Interval"), c.Interval);
        });
        ThinOutBackups(BackupDir() + u'/' + newFile);
        QStringList expected = c.Remaining + QStringList{newFile};
        // The new file was appended last but belongs before 12_00 in the name order in which
        // Backups() is compared.
        expected.sort();
        EXPECT_EQ(Backups(), expected);
    }
}

TEST_F(UBkUtilTest, CustomThinningOfDailyBackupsKeepsTheOldestOfTheLastDays)
{
    Load([](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpCustom));
        ini.Backup->SetAttrValue(QStringLiteral("Interval"), 7);
    });
    // Thinning after each day matters, as every step works on what the last one left. On the 3rd
    // the folder holds 1 and 2, the 1st is the oldest and the 2nd goes. On the 9th the span starts
    // at the 2nd, so the 8th is now its oldest and stays, while the 1st is out of reach. One
    // backup about every seven days is thus left behind.
    for (int day = 1; day <= 20; ++day) {
        const QString name = BackupFileName(At(2024, 3, day, 20, 0));
        MakeFiles({{name, 10}});
        ThinOutBackups(BackupDir() + u'/' + name);
        EXPECT_TRUE(Backups().contains(name)) << "day " << day;
    }
    // The 1st leaves the week when the 9th comes, the 8th when the 16th comes;
    // the 15th is the oldest of the last week.
    QStringList expected;
    for (int day : {1, 8, 15, 20})
        expected << BackupFileName(At(2024, 3, day, 20, 0));
    EXPECT_EQ(Backups(), expected);
}

TEST_F(UBkUtilTest, SizeLimitDeletesOldestFirstAndKeepsNewAndEmptyFiles)
{
    // The constants are 64-bit because the larger cases pass the 32-bit range: 2048 MiB is 2^31
    // bytes and 4096 MiB is 2^32, which would wrap to 0 in 32 bits.
    constexpr qint64 MiB = 1048576;
    constexpr qint64 GiB = 1024 * MiB;
    // MaxFolderSize is in MiB, and a folder exactly at the limit is left alone. In the first case
    // 3 MiB must come down to 1: the files of 2 and 3 January go, while the empty one is spared
    // because deleting it frees nothing. In the third case even notes.fbk, which has no date, is
    // deleted, and the folder still stays at 2 MiB because the new file is exempt. In the last
    // case plain text order would delete _10 first; by number it is _2.
    const struct {
        const char *Name;
        int MaxFolderSize;
        QList<std::pair<QString, qint64>> Files;
        QString NewFile;
        QStringList Remaining;
    } cases[] = {
        {"oldest first, the empty one and the new one stay",
         1,
         {{"2024-01-01 00_00.fbk", 0}, {"2024-01-02 00_00.fbk", MiB}, {"2024-01-03 00_00.fbk", MiB},
          {"2024-01-04 00_00.fbk", MiB}},
         "2024-01-04 00_00.fbk",
         {"2024-01-01 00_00.fbk", "2024-01-04 00_00.fbk"}},
        {"stops once within the limit",
         2,
         {{"2024-01-02 00_00.fbk", MiB}, {"2024-01-03 00_00.fbk", MiB}, {"2024-01-04 00_00.fbk", MiB}},
         "2024-01-04 00_00.fbk",
         {"2024-01-03 00_00.fbk", "2024-01-04 00_00.fbk"}},
        {"the new file survives even when it is the oldest and over the limit",
         1,
         {{"2024-01-01 00_00.fbk", 2 * MiB}, {"2024-01-02 00_00.fbk", MiB}, {"notes.fbk", MiB}},
         "2024-01-01 00_00.fbk",
         {"2024-01-01 00_00.fbk"}},
        {"4096 is 4 GiB: 3 GiB stay",
         4096,
         {{"2024-01-01 00_00.fbk", GiB}, {"2024-01-02 00_00.fbk", GiB}, {"2024-01-03 00_00.fbk", GiB}},
         "2024-01-03 00_00.fbk",
         {"2024-01-01 00_00.fbk", "2024-01-02 00_00.fbk", "2024-01-03 00_00.fbk"}},
        {"2048 is 2 GiB: the oldest of 3 GiB goes",
         2048,
         {{"2024-01-01 00_00.fbk", GiB}, {"2024-01-02 00_00.fbk", GiB}, {"2024-01-03 00_00.fbk", GiB}},
         "2024-01-03 00_00.fbk",
         {"2024-01-02 00_00.fbk", "2024-01-03 00_00.fbk"}},
        {"0 is no limit", 0, {{"2024-01-01 00_00.fbk", 3 * MiB}}, "", {"2024-01-01 00_00.fbk"}},
        {"backups of one minute go by their number, _2 before _10",
         2,
         {{"2024-01-01 10_00_10.fbk", MiB}, {"2024-01-01 10_00_11.fbk", MiB}, {"2024-01-01 10_00_2.fbk", MiB}},
         "2024-01-01 10_00_11.fbk",
         {"2024-01-01 10_00_10.fbk", "2024-01-01 10_00_11.fbk"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(BackupDir()).removeRecursively();
        MakeFiles(c.Files);
        Load([&](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("MaxFolderSize"), c.MaxFolderSize); });
        LimitBackupFolderSize(BackupDir() + u'/' + c.NewFile);
        EXPECT_EQ(Backups(), c.Remaining);
    }
}

TEST_F(UBkUtilTest, AFailingGBakReportsItsLogAndLeavesNoBackup)
{
    // The relative name is resolved against the test folder, as the full path in the expected
    // message shows.
    Load([](TBackupIni &ini) {
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("missing.fdb"));
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily));
    });
    MakeFiles({{"2024-01-01 00_00.fbk", 10}});
    const QString message = RaisedMessage([] { MakeBackup(true); });
    // The order is fixed: what failed, the likely cause, gbak's exit code, then the log. Only the
    // head is compared exactly, since the rest is gbak's own wording.
    const QString head = QStringLiteral("Ошибка при резервном копировании базы данных:\r\nФайл базы данных \"%1\" не найден.\r\n"
                                        "GBak вернул код ошибки 1\r\n")
                             .arg(Path(QStringLiteral("missing.fdb")));
    EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No such file or directory"))) << message.toStdString(); // from the log
    EXPECT_EQ(Backups(), QStringList{"2024-01-01 00_00.fbk"});

    // A program that cannot be started at all gives no exit code and no log, so it has a message
    // of its own. It is compared up to the bracket, where the system's reason begins.
    SetGBakProgram(Path(QStringLiteral("no-such-gbak")));
    EXPECT_TRUE(RaisedMessage([] { MakeBackup(false); })
                    .startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\r\nНе удалось запустить GBak (")));
}

TEST_F(UBkUtilTest, GBakGetsThePasswordOnlyThroughItsEnvironment)
{
    SetGBakProgram(StubGBak());
    // The built-in password is used only when both settings are empty. A user without a password
    // gets an empty one, and a password without a user goes with the default user. The quotes and
    // percent sign must arrive unchanged, neither read by a shell nor taken as a format.
    const struct {
        const char *User;
        const char *Password;
        const char *GBakUser;
        const char *GBakPassword;
    } cases[] = {
        {"", "", "SYSDBA", "plumbvise"},
        {"anna", "", "anna", ""},
        {"", "s3cret \"%s\"", "SYSDBA", "s3cret \"%s\""},
        {"anna", "s3cret", "anna", "s3cret"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        Load([&](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("UserName"), QString::fromUtf8(c.User));
            ini.DB->SetAttrValue(QStringLiteral("Password"), QString::fromUtf8(c.Password));
        });
        const QString file = MakeBackup(false);
        QStringList args = QString::fromUtf8(Bytes(Path(QStringLiteral("gbak-args.txt")))).split(u'\n', Qt::SkipEmptyParts);
        // gbak's log is its run's own, in a folder only its owner reaches,
        // gone with the run: never the log beside the INI file that other runs add to.
        const QString log = args.value(4);
        // Index 4 comes after -t, -user, the user name and -y. The log's path differs from run to
        // run, so it is replaced before the lists are compared.
        args[4] = QStringLiteral("<log>");
        // Comparing the whole list also shows that no argument carries the password. The output
        // name shows that gbak writes under the unfinished suffix, while MakeBackup returns the
        // name without it.
        EXPECT_EQ(args, (QStringList{"-t", "-user", QString::fromUtf8(c.GBakUser), "-y", "<log>", DatabasePath(),
                                     file + UnfinishedSuffix()}));
        EXPECT_NE(QFileInfo(log).absolutePath(), Path(QString()));
        // The stub noted this mode while it ran; by now the folder is gone, as the next check
        // confirms.
        EXPECT_EQ(Bytes(Path(QStringLiteral("gbak-log-folder.txt"))).trimmed(), QByteArray("700"));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(log).absolutePath())) << log.toStdString();
        EXPECT_EQ(QString::fromUtf8(Bytes(Path(QStringLiteral("gbak-password.txt")))), QString::fromUtf8(c.GBakPassword));
        QFile::remove(file);
    }
}

TEST_F(UBkUtilTest, AFailedVerificationKeepsTheBackupRemovesItsTemporaryDatabaseAndThinsNothing)
{
    // With the stub the backup itself succeeds and the restore that verifies it fails with 3, so
    // the error arises between making the backup and thinning.
    SetGBakProgram(StubGBak());
    Load([](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Verify"), true);
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpMonthly));
        ini.Backup->SetAttrValue(QStringLiteral("MaxFolderSize"), 1);
    });
    // TDateTime counts in days, so 1.0 / 24 / 60 * 2 is two minutes. At 2 MiB this file is over
    // the 1 MiB limit and normally of the same month too, so thinning or limiting after the
    // failure would delete it.
    const QString older = BackupFileName(Now() - 1.0 / 24 / 60 * 2);
    MakeFiles({{older, 2 * 1048576}});
    EXPECT_TRUE(RaisedMessage([] { MakeBackup(true); })
                    .startsWith(QStringLiteral("Ошибка при проверке резервной копии:\r\nGBak вернул код ошибки 3")));
    const QStringList left = Backups();
    // Both files must be there: the older one because nothing was thinned, and the new one because
    // a failed check does not discard the backup.
    ASSERT_EQ(left.size(), 2) << left.join(u',').toStdString();
    EXPECT_TRUE(left.contains(older));
    EXPECT_TRUE(FilesIn(BackupDir(), QStringLiteral("*.unfinished")).isEmpty());
}

TEST_F(UBkUtilTest, VerifiedBackupRestoresTheDatabase)
{
    Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Verify"), true); });
    const QString file = MakeBackup(true);
    EXPECT_EQ(FilesIn(BackupDir()), QStringList{QFileInfo(file).fileName()}); // no temporary database left

    {
        // The block releases the connection before the restore, which is refused while the
        // database is in use.
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), DatabasePath(), QString(), QString());
        ExecSql(*storage, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        storage->Disconnect();
    }
    // Confirms that the deletion reached the database; without it the 20000 rows found later would
    // not prove that anything was restored.
    ASSERT_EQ(RowCount(DatabasePath()), 100);
    // Sets a known mode, because the restored database is expected to carry the same one although
    // it is a newly built file.
    QFile::setPermissions(DatabasePath(), QFile::ReadOwner | QFile::WriteOwner);
    RestoreDatabase(file);
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
    EXPECT_EQ(QFile::permissions(DatabasePath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
}

TEST_F(UBkUtilTest, ARestoreBuildsTheNewDatabaseWhereOnlyItsOwnerCanReachIt)
{
    const mode_t oldMask = ::umask(022);
    Load();
    const QString file = MakeBackup(false);
    // gbak as it is, telling what the restore's work looked like when it was done.
    const QString work = DatabasePath() + QStringLiteral(".restoring.unfinished");
    const QString script = Path(QStringLiteral("gbak-modes.sh"));
    // The script looks at the restore's work right after gbak ends, before RestoreDatabase can
    // move or remove it, and passes on the exit code it saved, as stat would otherwise replace it.
    WriteText(QStringLiteral("gbak-modes.sh"), "#!/bin/sh\n'" + GBakProgram().toUtf8() + "' \"$@\"\nrc=$?\nstat -c '%a' '" +
                                                   work.toUtf8() + "' > '" + Path(QStringLiteral("modes.txt")).toUtf8() +
                                                   "'\nexit $rc\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Put in place after MakeBackup, so that only the restore runs through the script.
    SetGBakProgram(script);
    // The database is made the owner's alone beforehand, so the final mode can be told apart from
    // the wider one that umask 022 gives a plain new file.
    QFile::setPermissions(DatabasePath(), QFile::ReadOwner | QFile::WriteOwner);
    RestoreDatabase(file);
    ::umask(oldMask);
    // Nobody but the owner reaches what gbak wrote (the engine itself gives its files to their group).
    EXPECT_EQ(Bytes(Path(QStringLiteral("modes.txt"))).trimmed(), QByteArray("700"));
    EXPECT_EQ(QFile::permissions(DatabasePath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
}

TEST_F(UBkUtilTest, ACutBackupLeavesTheDatabaseByteForByte)
{
    Load();
    const QString file = MakeBackup(false);
    QFile f(file);
    // Half of the file keeps a valid beginning, so gbak starts on the restore and fails only when
    // the data runs out.
    ASSERT_TRUE(f.resize(f.size() / 2));
    // Read after the backup, so that whatever that run did to the database file is not counted
    // against the restore.
    const QByteArray before = Bytes(DatabasePath());
    const QString message = RaisedMessage([&] { RestoreDatabase(file); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при восстановлении базы данных:\r\nФайл \"%1\" не является "
                                                  "полной резервной копией.\r\nGBak вернул код ошибки 1")
                                       .arg(file)))
        << message.toStdString();
    // Equal bytes mean that the restore did its work elsewhere and had not touched the database
    // when gbak failed.
    EXPECT_EQ(Bytes(DatabasePath()), before);
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
}

TEST_F(UBkUtilTest, RestoreIsRefusedWhileTheDatabaseIsInUse)
{
    Load();
    const QString file = MakeBackup(false);
    const QString refused = QStringLiteral(
        "Ошибка при восстановлении базы данных:\r\nБаза данных используется другой программой. Закройте ее и "
        "повторите восстановление.");
    {
        // The running program holds the guard of its database.
        const QByteArray before = Bytes(DatabasePath());
        // The guard lasts as long as this object, so the block's end lets it go before the next
        // case. Its key is made from the database path, which is how the restore comes to meet it.
        const IAppUniqueInstancePtr program =
            CreateAppUniqueInstance(GetAppUniqueInstanceKey(QString(), DatabasePath()));
        // The guard must be ours; were it held elsewhere, the refusal below would say nothing
        // about this object.
        ASSERT_FALSE(program->IsAlreadyRunning());
        EXPECT_EQ(RaisedMessage([&] { RestoreDatabase(file); }), refused);
        EXPECT_EQ(Bytes(DatabasePath()), before);
    }
    {
        // Another connection without the guard (isql, another tool) that has
        // changed the data since the backup.
        auto other = std::make_shared<TKernelTestStorage>();
        other->Connect(QString(), DatabasePath(), QString(), QString());
        // Leaves 100 rows against the backup's 20000, so a restore that went ahead despite the
        // connection would show in the count.
        ExecSql(*other, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        EXPECT_EQ(RaisedMessage([&] { RestoreDatabase(file); }), refused);
        // Asked through the same connection, which shows that the refused restore has also left it
        // working.
        EXPECT_EQ(SqlColumn(*other, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64(), 100);
        other->Disconnect();
    }
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
    // Once both are gone the restore goes ahead.
    RestoreDatabase(file);
    // The 20000 rows are the backup's: the deletion made by the other connection has been
    // replaced, so the refusals left no lasting block.
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
}

} // namespace
