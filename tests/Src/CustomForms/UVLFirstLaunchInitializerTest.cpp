// The first launch on real folders, offscreen, with Debian's gbak or a stub of it.
#include "UVLFirstLaunchInitializer.h"

#include "FirstLaunchTestFolder.h"
#include "TestQueries.h"
#include "UKGBak.h"
#include "UVLIBStorage.h"

#include <QLibrary>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The tests compare these with the status texts the window shows, three per run in a fixed order.
// The second belongs to the database, and an empty text means the step was never reached.
const QString UVLFirstLaunchInitializerTestDone = QStringLiteral("Завершено");
const QString UVLFirstLaunchInitializerTestSkipped = QStringLiteral("Пропущено");
const QString Failed = QStringLiteral("Ошибка");

// "Major.Minor.Release" of the database.
QString DatabaseVersion(const QString &file)
{
    // Opens the file directly with its own connection, so the answer comes from what is on disk
    // and not from anything the launch kept in memory.
    TIBStorage storage;
    storage.Connect(QString(), file, QString(), QString());
    const TVariantDynArray version = SqlColumn(
        storage, QStringLiteral("SELECT MajorVersion || '.' || MinorVersion || '.' || ReleaseVersion FROM DBInfo"));
    storage.Disconnect();
    // Exactly one row is expected. Any other count comes back as text such as "<0 rows>", so the
    // caller's comparison fails and shows the count.
    return version.size() == 1 ? version.first().AsString() : QStringLiteral("<%1 rows>").arg(version.size());
}

// The usual umask, which leaves new files readable by others, for one test.
class TFirstLaunchUmask
{
public:
    // umask() sets the new mask and returns the old one, so a single call both applies the mask
    // and saves what the destructor puts back.
    explicit TFirstLaunchUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~TFirstLaunchUmask() { ::umask(m_old); }
    // A copy would restore the mask a second time, possibly after someone else had changed it.
    TFirstLaunchUmask(const TFirstLaunchUmask &) = delete;
    TFirstLaunchUmask &operator=(const TFirstLaunchUmask &) = delete;

private:
    mode_t m_old;
};

// Puts the gbak program back at the end of the scope, even when an ASSERT leaves the test early.
// It must be constructed before the first SetGBakProgram, because it remembers the program current
// at that moment.
class GBakSetting
{
public:
    ~GBakSetting() { SetGBakProgram(m_gbak); }

private:
    QString m_gbak = GBakProgram();
};

TEST(FirstLaunchTest, AnEmptyFolderGetsTheDatabaseFromTheTemplateAndTheIniFileWithTheBackupDefaults)
{
    struct TCase
    {
        const char *Name;
        QString Subfolder;
        const char *Plugin; // installed as the data folder's Database.so
        QStringList Backup; // the [Backup] lines expected
        bool ByEnter;       // Enter presses "Продолжить", the default button
    };
    const QList<TCase> cases = {
        {"built-in defaults",
         {},
         nullptr,
         {"DoOnExit=TRUE", "Folder=Backup", "MaxFolderSize=1000", "Periodicity=1"},
         false},
        {"a plug-in's defaults, in a subfolder",
         QStringLiteral("Дача"),
         VELMORA_TEST_PLUGIN_NOCLOSE,
         {"DoOnExit=FALSE", "Folder=Архив", "MaxFolderSize=250", "Periodicity=3"},
         true},
    };
    // The database is the owner's alone whatever the umask.
    const TFirstLaunchUmask umask(022);
    // Each case gets its own folder, so nothing made by one case can satisfy the checks of the
    // next.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFirstLaunchFolder folder(c.Subfolder);
        folder.CopyTemplate();
        if (c.Plugin) {
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(c.Plugin), folder.ProgramDataFile(QStringLiteral("Database.so"))));
        }
        folder.SetUpDatabase();
        // What a creation killed before left behind goes.
        ASSERT_TRUE(QDir().mkpath(folder.DataFile(QStringLiteral(".vl-create-AbC123"))));
        WriteFile(folder.DataFile(QStringLiteral(".vl-create-AbC123/vl.fdb")), "half");

        // Must exist before the launch to collect its messages; an empty list afterwards means
        // that the launch reported nothing.
        TRecordedMessages shown;
        TFirstLaunchSeen seen;
        EXPECT_TRUE(RunFirstLaunch(folder, seen, c.Plugin ? QString() : QStringLiteral("first-launch.png"), c.ByEnter));
        EXPECT_EQ(shown.Messages, QStringList());
        EXPECT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Statuses, (QStringList{UVLFirstLaunchInitializerTestDone, UVLFirstLaunchInitializerTestDone, UVLFirstLaunchInitializerTestDone}));
        EXPECT_EQ(seen.Button, QStringLiteral("Продолжить"));
        EXPECT_EQ(folder.DataEntries(), (QStringList{"Velmora.ini", "db_create.log", "vl.fdb"}));

        // Whole lines are looked for, in any order, and other lines are allowed. The database is
        // named by its bare file name, not by a full path.
        const QStringList ini = FileLines(folder.DataFile(QStringLiteral("Velmora.ini")));
        EXPECT_TRUE(ini.contains(QStringLiteral("DatabaseName=vl.fdb"))) << ini.join(u'\n').toStdString();
        for (const QString &line : c.Backup)
            EXPECT_TRUE(ini.contains(line)) << line.toStdString() << " in\n" << ini.join(u'\n').toStdString();
        // The mask keeps the owner, group and other bits and drops Qt's "User" bits (0x0700),
        // which describe whoever runs the test. A file created as 0644 would give 0x6044 here and
        // fail; 0600 gives the expected 0x6000.
        EXPECT_EQ(QFile::permissions(folder.DataFile(QStringLiteral("vl.fdb"))) & (0x7000 | 0x0070 | 0x0007),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(DatabaseVersion(folder.DataFile(QStringLiteral("vl.fdb"))), QStringLiteral("1.5.9"));

        if (c.Plugin) {
            // The plug-in saw the restored file in the private folder, before it went into place.
            QLibrary plugin(folder.ProgramDataFile(QStringLiteral("Database.so")));
            ASSERT_TRUE(plugin.load());
            auto args = reinterpret_cast<const char *(*)()>(plugin.resolve("TestInitializeArgs"));
            ASSERT_NE(args, nullptr);
            // Copied into a QString before unload(), since the returned pointer may point into the
            // plug-in's own memory.
            const QString given = QString::fromUtf8(args());
            // Only the start and the end of the path are compared, because the rest of the private
            // folder's name differs from run to run.
            EXPECT_TRUE(given.startsWith(u'|' + folder.DataFile(QStringLiteral(".vl-create-"))))
                << given.toStdString();
            EXPECT_TRUE(given.endsWith(QStringLiteral("/vl.fdb"))) << given.toStdString();
            plugin.unload();
        }

        // Prepared once: the next start finds the INI file and shows nothing.
        EXPECT_TRUE(RunFirstLaunch(folder, seen));
        // The first run left Shown true in the same object, so this also needs RunFirstLaunch to
        // reset it.
        EXPECT_FALSE(seen.Shown);
    }
}

// No template is copied and the "database" is plain text, so the launch can succeed only by
// leaving the restore out.
TEST(FirstLaunchTest, ADatabaseWithoutIniFileIsKept)
{
    TFirstLaunchFolder folder;
    folder.SetUpDatabase();
    ASSERT_TRUE(QDir().mkpath(folder.DataFile(QString())));
    WriteFile(folder.DataFile(QStringLiteral("vl.fdb")), "not touched");
    TFirstLaunchSeen seen;
    TRecordedMessages shown;
    EXPECT_TRUE(RunFirstLaunch(folder, seen));
    EXPECT_EQ(shown.Messages, QStringList());
    EXPECT_EQ(seen.Statuses, (QStringList{UVLFirstLaunchInitializerTestDone, UVLFirstLaunchInitializerTestSkipped, UVLFirstLaunchInitializerTestDone}));
    EXPECT_EQ(FileLines(folder.DataFile(QStringLiteral("vl.fdb"))), QStringList{"not touched"});
    EXPECT_TRUE(FileLines(folder.DataFile(QStringLiteral("Velmora.ini"))).contains(QStringLiteral("DatabaseName=vl.fdb")));
}

// Each case is started twice in the same folder. The second start must fail in the same way, which
// shows that the first left nothing behind that passes for a finished preparation.
TEST(FirstLaunchTest, AFailedRestoreLeavesOnlyItsLogAndTheNextStartTriesAgain)
{
    struct TCase
    {
        const char *Name;
        QByteArray Template; // empty: the built one
        QString GBak;        // empty: Debian's
        QString Message;     // how the message starts
    };
    // gbak under a file-size limit of 1 MiB, told by an error instead of a signal, as a nearly full disk is.
    QTemporaryDir scripts;
    const QString limited = scripts.filePath(QStringLiteral("gbak-limited.sh"));
    // ulimit -f counts 512-byte blocks: 2048 x 512 = 1 048 576 bytes. A signal ignored by the
    // shell stays ignored across exec, so gbak's write fails with an error and does not kill it.
    // Since exec replaces the shell, the exit code seen is gbak's own.
    WriteFile(limited, "#!/bin/sh\nulimit -f 2048\ntrap '' XFSZ\nexec '" + QByteArray(VELMORA_GBAK) + "' \"$@\"\n");
    QFile::setPermissions(limited, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QList<TCase> cases = {
        {"broken template", "not a backup", {}, QStringLiteral("Файл \"%1\" не является полной резервной копией.\r\n"
                                                               "GBak вернул код ошибки: 1\r\n")},
        {"missing gbak", {}, QStringLiteral("/nonexistent/gbak"), QStringLiteral("Не удается запустить программу")},
        {"a file-size limit", {}, limited, QStringLiteral("Файл \"%2\" превысил наибольший размер файла, допустимый в системе.\r\n"
                                                          "GBak вернул код ошибки: 1\r\n")},
    };
    GBakSetting gbak;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFirstLaunchFolder folder;
        // Replaced by marker and not with arg(), which fills the lowest marker present: a message
        // holding only "%2" would then get the template's path.
        const QString expected = QString(c.Message)
                                     .replace(QStringLiteral("%1"), folder.ProgramDataFile(QStringLiteral("vl.fbk")))
                                     .replace(QStringLiteral("%2"), folder.DataFile(QStringLiteral("vl.fdb")));
        if (c.Template.isEmpty())
            folder.CopyTemplate();
        else
            WriteFile(folder.ProgramDataFile(QStringLiteral("vl.fbk")), c.Template);
        if (!c.GBak.isEmpty())
            SetGBakProgram(c.GBak);
        folder.SetUpDatabase();
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            TRecordedMessages shown;
            TFirstLaunchSeen seen;
            EXPECT_FALSE(RunFirstLaunch(folder, seen, start == 0 && c.GBak.isEmpty() ? QStringLiteral("first-launch-error.png") : QString()));
            // Fatal, because first() below needs an element.
            ASSERT_EQ(shown.Messages.size(), 1);
            EXPECT_TRUE(shown.Messages.first().startsWith(expected)) << shown.Messages.first().toStdString();
            // The empty third status shows that the launch stops at the failed step and never gets
            // to the INI file.
            EXPECT_EQ(seen.Statuses, (QStringList{UVLFirstLaunchInitializerTestDone, Failed, QString()}));
            EXPECT_EQ(seen.Button, QStringLiteral("Закрыть"));
            QStringList left = folder.DataEntries();
            // The log is allowed but not required, as removeAll() accepts a list without it.
            left.removeAll(QStringLiteral("db_create.log"));
            EXPECT_EQ(left, QStringList());
            // The template must survive a failure, or the next start would have nothing to restore
            // from.
            EXPECT_EQ(QDir(folder.ProgramDataFile(QString())).entryList(QDir::Files), QStringList{"vl.fbk"});
        }
        // A following case with an empty GBak relies on the real program being set again.
        SetGBakProgram(QString::fromUtf8(VELMORA_GBAK));
    }
}

TEST(FirstLaunchTest, GBakGetsThePasswordOnlyInItsEnvironment)
{
    GBakSetting gbak;
    TFirstLaunchFolder folder;
    folder.CopyTemplate();
    folder.SetUpDatabase();
    const QString record = folder.Dir.filePath(QStringLiteral("gbak.txt"));
    const QString stub = folder.Dir.filePath(QStringLiteral("gbak"));
    // One arg() call fills both "%1" markers. The stub writes one line per argument, then appends
    // the password variable. It exits with 3, a code the test can recognise in the message.
    WriteFile(stub, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > '%1'\n"
                                   "echo \"env:$ISC_PASSWORD\" >> '%1'\nexit 3\n")
                        .arg(record)
                        .toUtf8());
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetGBakProgram(stub);
    TRecordedMessages shown;
    TFirstLaunchSeen seen;
    EXPECT_FALSE(RunFirstLaunch(folder, seen));
    EXPECT_EQ(shown.Messages, QStringList{"GBak вернул код ошибки: 3"});

    const QStringList lines = FileLines(record);
    const QString password = GBakLogin(QString(), QString()).Password;
    // Every string contains the empty string, so with an empty password the search at the end
    // would prove nothing.
    ASSERT_FALSE(password.isEmpty());
    // Seven arguments and one environment line; fatal because lines[6] and lines[7] are read
    // below.
    ASSERT_EQ(lines.size(), 8) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(0, 6), (QStringList{"arg:-c", "arg:-user", "arg:SYSDBA", "arg:-y",
                                            "arg:" + folder.DataFile(QStringLiteral("db_create.log")),
                                            "arg:" + folder.ProgramDataFile(QStringLiteral("vl.fbk"))}));
    // Restored inside the data folder, not in the shared temporary folder.
    EXPECT_TRUE(lines[6].startsWith("arg:" + folder.DataFile(QStringLiteral(".vl-create-")))) << lines[6].toStdString();
    EXPECT_EQ(lines[7], "env:" + password);
    // Covers just the seven arguments; the eighth line is the environment, where the password
    // belongs.
    for (const QString &l : lines.mid(0, 7))
        EXPECT_FALSE(l.contains(password)) << l.toStdString();
}

} // namespace
