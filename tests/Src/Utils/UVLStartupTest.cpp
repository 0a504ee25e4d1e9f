// The whole program started in the test process on restored template
// databases, offscreen; second instances run as the real program beside it.
#include "UVLStartup.h"

#include "../CustomForms/FirstLaunchTestFolder.h"
#include "CrashHarness.h"
#include "SmallDisk.h"
#include "TemplateStorage.h"
#include "TestAccount.h"
#include "TestQueries.h"
#include "TestXServer.h"
#include "UKAppUniqueInstance.h"
#include "UKCard.h"
#include "UKCoatedDataSet.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKStorage.h"
#include "UVLDM.h"
#include "UVLIBStorage.h"
#include "UVLLoginDlg.h"
#include "UVLMain.h"
#include "UKCurrentUser.h"
#include "UVLUserVL.h"
#include "UnlockedAttachment.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace WindowTest;

// A data folder as the first launch leaves it: the restored template and the INI file.
class TDataFolder
{
public:
    // Inside: the folder to make it in (a disk of the test's own), else the temporary one.
    explicit TDataFolder(const QString &inside = QString())
        : Dir(inside.isEmpty() ? QDir::temp().filePath(QCoreApplication::applicationName() + QStringLiteral("-XXXXXX"))
                               : inside + QStringLiteral("/data-XXXXXX"))
    {
        EXPECT_TRUE(Dir.isValid());
        const QString error = CopyTemplateDatabase(Dir.filePath(QStringLiteral("vl.fdb")));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QFile ini(Dir.filePath(QStringLiteral("Velmora.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DB]\nServerName=\nDatabaseName=vl.fdb\nUserName=\nPassword=\n");
    }
    // The program file an in-process run stands for: the data folder is its own folder.
    QString ProgramFile() const { return Dir.filePath(QStringLiteral("Velmora")); }
    QString Path() const { return Dir.path(); }

    // Runs SQL on the database while nobody else is attached.
    void Exec(const QString &sql)
    {
        TIBStorage storage;
        storage.Connect(QString(), Dir.filePath(QStringLiteral("vl.fdb")), QString(), QString());
        storage.StartTransaction();
        ExecSql(storage, sql);
        storage.Commit();
        storage.Disconnect();
    }

    QTemporaryDir Dir;
};

// Whether Path, opened with Flags, is there and somebody holds a lock on it.
enum class TLockProbe { Missing, Free, Held };
TLockProbe ProbeLock(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return TLockProbe::Missing;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free ? TLockProbe::Free : TLockProbe::Held;
}

// Whether an engine has the database open: each holds a lock on its file.
bool EngineHolds(const QString &database)
{
    return ProbeLock(database, O_RDONLY) == TLockProbe::Held;
}

// Records what the run shows and does, and runs the test's checks on the main window.
class TRecorder : public IStartupObserver
{
public:
    explicit TRecorder(std::function<void(TfrmMain *)> onShown = {})
        : m_onShown(std::move(onShown))
    {
        SetStartupObserver(this);
    }
    ~TRecorder() override { SetStartupObserver(nullptr); }

    void MainWindowShown(TfrmMain *window) override
    {
        ++Shown;
        if (m_onShown)
            m_onShown(window);
        // The checks are done; the user closes the window.
        if (CloseWhenShown)
            QTimer::singleShot(0, window, [window] { window->close(); });
    }
    void ShutdownStep(const QString &step) override { Steps.append(step); }

    int Shown = 0;
    QStringList Steps;
    bool CloseWhenShown = true;

private:
    std::function<void(TfrmMain *)> m_onShown;
};

QStringList CreatedModuleNames()
{
    QStringList names;
    for (const TClass *c : GetRegistryDataModules().CreatedClasses())
        names.append(c->ClassName());
    return names;
}

// Starts the program itself on the data folder, with the variables given
// (an empty value removes one).
std::unique_ptr<QProcess> StartProgram(const QString &dataFolder, const QList<QPair<QString, QString>> &variables = {})
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // The program's own leak check is not what these tests are about.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const auto &[name, value] : variables) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("subfolder=") + dataFolder});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

// The program's runs (these and those of other suites) free the registry's
// modules at their end; the suites after them find them made again, as when they run alone.
class TStartupTestModulesBack : public ::testing::EmptyTestEventListener
{
    void OnTestSuiteEnd(const ::testing::TestSuite &) override
    {
        if (GetRegistryDataModules().CreatedClasses().isEmpty())
            GetRegistryDataModules().CreateAll();
    }
};
const bool StartupTestModulesBackRegistered =
    (::testing::UnitTest::GetInstance()->listeners().Append(new TStartupTestModulesBack), true);

TEST(StartupTest, ReachesTheMainWindowWithTheDataModuleAndShutsDownInOrder)
{
    // The order is the start-up's own: modules earlier tests made go first, as the run frees them at its end.
    GetRegistryDataModules().FreeAll();
    TDataFolder folder;
    QStringList modules;
    TRecorder recorder([&](TfrmMain *window) {
        modules = CreatedModuleNames();
        ASSERT_NE(DM(), nullptr);
        // Loaded at creation: the template's user and service commodities are rows already.
        EXPECT_EQ(DM()->ccdUserVL->RecordCount(), 1);
        EXPECT_GT(DM()->ccdCommodities->RecordCount(), 0);
        EXPECT_EQ(DM()->ccdUserVL->objectName(), QStringLiteral("ccdUserVL"));
        EXPECT_NE(CurrentUserId(), 0) << "the only user without password is logged in";
        // References are looked up in the module's collections, not row by row.
        for (const auto &[repository, dataSet] :
             {std::pair{"UserVL", DM()->ccdUserVL}, std::pair{"Account", DM()->ccdAccounts},
              std::pair{"Commodity", DM()->ccdCommodities}, std::pair{"MoneyType", DM()->ccdMoneyTypes},
              std::pair{"StoredReportGroup", DM()->ccdStoredReportGroups}}) {
            TRegistryItem *item = GetRegistry().FindItem(QString::fromLatin1(repository));
            ASSERT_NE(item, nullptr) << repository;
            ASSERT_TRUE(item->RepositoryLookup()) << repository;
            EXPECT_EQ(item->RepositoryLookup()->LookupCollection(), dataSet->Collection()) << repository;
        }
        TVariant name;
        EXPECT_TRUE(GetRegistry().FindItem(QStringLiteral("UserVL"))->RepositoryLookup()->LookupValue(
            TVariant(CurrentUserId()), QStringLiteral("Name"), name));
        EXPECT_EQ(name.AsString(), QStringLiteral("Пользователь"));
        EXPECT_EQ(window->objectName(), QStringLiteral("frmMain"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
        EXPECT_TRUE(GrabToPng(window, ShotPath(QStringLiteral("startup-main.png"), folder.Path())));
    });
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    EXPECT_EQ(DM(), nullptr);
    EXPECT_EQ(DefaultStorage(), nullptr);
    EXPECT_TRUE(GetRegistryDataModules().CreatedClasses().isEmpty());
    // Nobody stays logged in: a later start, or what runs after it in the process, starts from no user.
    EXPECT_EQ(CurrentUserId(), 0);
    EXPECT_EQ(SettingsUserId(), 0);
    // The settings manager holds a stored object of the storage: it goes before the disconnect.
    EXPECT_EQ(recorder.Steps, (QStringList{"MainWindow", "TDM", "FreeDefaultSettingsManager", "Disconnect", "FreeAll",
                                           "StartBackupOnExit"}));

    // The table's order: the shared pictures, the kernel's modules, then the users' module before
    // those registered ahead of it; each module needed by another may come earlier.
    ASSERT_GE(modules.size(), 9);
    EXPECT_EQ(modules.mid(0, 8), (QStringList{"TdmIcons", "TdmRegistryTypes", "TdmUserSettingsRegistry",
                                               "TdmUserSettingsCodeRegistry", "TdmDefaultSettingsRegistry",
                                               "TdmDefaultSettingsItemRegistry", "TdmVLRegistryTypes",
                                               "TdmUserVLRegistry"}));
    EXPECT_LT(modules.indexOf("TdmIncomeRegistry"), modules.indexOf("TdmExpenseRegistry"));
    EXPECT_LT(modules.indexOf("TdmExpenseItemRegistry"), modules.indexOf("TdmDBInfoRegistry"));
    // Those the table leaves out come after all it lists.
    const QStringList order = RegistryDataModuleOrder();
    qsizetype listed = 0;
    while (listed < modules.size() && order.contains(modules[listed]))
        ++listed;
    ASSERT_GT(listed, 0);
    // The last in the table, pulled ahead by the stored reports that need it.
    EXPECT_LT(modules.indexOf("TdmStoredReportGroupRegistry"), modules.indexOf("TdmStoredReportRegistry"));
    EXPECT_EQ(modules[listed - 1], QStringLiteral("TdmLendingDefaultSettingsRegistry"));
    for (qsizetype i = listed; i < modules.size(); ++i)
        EXPECT_FALSE(order.contains(modules[i])) << modules[i].toStdString();
}

// The program run in a child of the test program on the parent's data folder,
// until the parent sends it a signal: it says "ready" with a card holding a
// change not saved and a question not answered.
TEST(StartupSignalChild, DISABLED_RunUntilSignalled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StartupTest only";
    bool answer = true, cardOpened = false;
    TRecorder recorder([&](TfrmMain *window) {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(GetFormManager(), QStringLiteral("AccountCard"), 0, nullptr, &card);
        PumpEvents();
        cardOpened = card != nullptr;
        if (card) {
            if (card->codCardData->State() == TDataSetState::dsBrowse)
                card->codCardData->Edit();
            card->codCardData->FieldByName(QStringLiteral("Name"))->SetValue(TVariant(QStringLiteral("Несохраненный")));
            card->codCardData->Post();
        }
        QTimer::singleShot(0, window, [&] {
            // The signal is handled in the message loop, which the question's box runs by then.
            CrashChildReady();
            answer = AskYesNo(QStringLiteral("Вопрос?"));
        });
    });
    recorder.CloseWhenShown = false;
    // The program file is the real one, so that the backup utility beside it makes the backup on exit.
    const int code = RunMainProgram(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("subfolder=") + folder});
    // The run is over: what follows is this test's own checking.
    CrashChildSays("closed");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(cardOpened);
    EXPECT_FALSE(answer) << "the question was dismissed";
    EXPECT_EQ(recorder.Steps, (QStringList{"MainWindow", "TDM", "FreeDefaultSettingsManager", "Disconnect", "FreeAll",
                                           "StartBackupOnExit"}));
    TIBStorage storage;
    storage.Connect(QString(), folder + QStringLiteral("/vl.fdb"), QString(), QString());
    EXPECT_TRUE(SqlColumn(storage, QStringLiteral("SELECT Id FROM Account WHERE Name = 'Несохраненный'")).isEmpty());
    storage.Disconnect();
}

// Whether the backup utility has ended its work in Folder: it holds the folder's lock until then.
bool StartupTestBackupFolderFree(const QString &folder)
{
    return ProbeLock(folder, O_RDONLY | O_DIRECTORY) == TLockProbe::Free;
}

TEST(StartupTest, SigtermAndSigintCloseTheRunAsExitDoesWithTheBackupOnExit)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TDataFolder folder;
        {
            QFile ini(folder.Dir.filePath(QStringLiteral("Velmora.ini")));
            ASSERT_TRUE(ini.open(QIODevice::Append));
            ini.write("[Backup]\nDoOnExit=TRUE\nFolder=Backups\n");
        }
        TCrashChild child(QStringLiteral("StartupSignalChild.DISABLED_RunUntilSignalled"), folder.Path());
        // Its exit code is the run's, not the leak check's.
        child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        ASSERT_TRUE(child.Start()) << child.Output();
        child.Signal(signal);
        // Unloaded, the run closes within five seconds; the bound only tells a
        // close from a run left going on a dead attachment, also on a busy machine.
        EXPECT_TRUE(child.WaitFor("closed", 60000)) << child.Output();
        EXPECT_EQ(child.WaitForEnd(120000), 0) << child.Output();
        const QString backups = folder.Dir.filePath(QStringLiteral("Backups"));
        EXPECT_TRUE(WaitUntil(
            [&] {
                return !QDir(backups).entryList({QStringLiteral("*.fbk")}, QDir::Files).isEmpty()
                       && StartupTestBackupFolderFree(backups);
            },
            120000))
            << "the backup on exit was made";
    }
}

// The program run in a child until its start fails: it says "ready" while the
// error box is shown, and leaves the box to the signal the parent sends.
TEST(StartupSignalChild, DISABLED_ErrorBoxUntilSignalled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StartupTest only";
    TDialogAnswerer answers;
    answers.Then([](QWidget *) { CrashChildReady(); });
    const int code = RunMainProgram(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("subfolder=") + folder});
    CrashChildSays("closed");
    EXPECT_EQ(code, 1);
}

TEST(StartupTest, ASignalWhileAStartupErrorIsShownClosesTheBoxAndEndsTheRun)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TDataFolder folder;
        {
            // A database the engine cannot open: the start ends with its error.
            QFile db(folder.Dir.filePath(QStringLiteral("vl.fdb")));
            ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
            db.write(QByteArray("not a database\n").repeated(4096));
        }
        TCrashChild child(QStringLiteral("StartupSignalChild.DISABLED_ErrorBoxUntilSignalled"), folder.Path());
        child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        ASSERT_TRUE(child.Start()) << child.Output();
        child.Signal(signal);
        EXPECT_TRUE(child.WaitFor("closed", 60000)) << child.Output();
        EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
    }
}

// The program run in a child until a termination signal closes it, while
// another program's attachment holds the saved settings its closing writes:
// it says "ready" with the rows held, and tells the boxes the closing showed.
TEST(StartupSignalChild, DISABLED_ConflictWhileClosingUntilSignalled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StartupTest only";
    TIBStorage other;
    // Every box's text as it shows: the run may close it before any answerer looks.
    struct TBoxTexts : QObject
    {
        QStringList Texts;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                if (auto *box = qobject_cast<QMessageBox *>(watched))
                    Texts << box->text();
            return false;
        }
    } boxes;
    qApp->installEventFilter(&boxes);
    TRecorder recorder([&](TfrmMain *window) {
        // Another size than the last run saved: the closing has to write it.
        window->resize(window->width() + 40, window->height() + 30);
        other.Connect(QString(), folder + QStringLiteral("/vl.fdb"), QString(), QString());
        other.StartTransaction();
        ExecSql(other, QStringLiteral("UPDATE UserSettings SET SettingsKey = SettingsKey"));
        CrashChildReady();
    });
    recorder.CloseWhenShown = false;
    const int code = RunMainProgram(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("subfolder=") + folder});
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(boxes.Texts.join(u'\n').toUtf8());
    f.close();
    qApp->removeEventFilter(&boxes);
    other.Rollback();
    other.Disconnect();
    CrashChildSays("closed");
    EXPECT_EQ(code, 0);
}

// Two programs on one database closing together: the one whose saving of its
// settings meets the other's is told so in Russian, and a termination signal,
// which began the closing, ends it all the same, the box dismissed.
TEST(StartupTest, AConflictWhileClosingOnASignalIsToldInRussianAndTheRunEnds)
{
    TDataFolder folder;
    {
        // A run that saved its window's settings: the next one's closing updates them.
        TRecorder recorder;
        ASSERT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    }
    TCrashChild child(QStringLiteral("StartupSignalChild.DISABLED_ConflictWhileClosingUntilSignalled"), folder.Path());
    child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    ASSERT_TRUE(child.Start()) << child.Output();
    child.Signal(SIGTERM);
    EXPECT_TRUE(child.WaitFor("closed", 60000)) << child.Output();
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
    QFile message(folder.Dir.filePath(QStringLiteral("message.txt")));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(message.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось сохранить \""))
                && text.contains(QStringLiteral("в это же время их изменила другая программа"))
                && !text.contains(QLatin1String("deadlock")))
        << text.toStdString();
}

// The program run in a child on the data folder the parent names, until its
// start ends: it answers the error box it shows and tells what the box said.
TEST(StartupFullDiskChild, DISABLED_StartUntilItEnds)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StartupTest only";
    TDialogAnswerer answers;
    answers.Then([&](QWidget *box) {
        GrabToPng(box, ShotPath(QStringLiteral("startup-full-disk.png"), folder));
        TDialogAnswerer::CloseDialog(box);
    });
    CrashChildReady();
    // ulimit -f, as the parent asks.
    if (const qint64 limit = qEnvironmentVariable("VELMORA_TEST_FILE_LIMIT").toLongLong(); limit > 0) {
        const struct rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &fileSize), 0);
    }
    const int code = RunMainProgram(QStringLiteral(VELMORA_PROGRAM),
                                    {QStringLiteral("subfolder=") + qEnvironmentVariable("VELMORA_TEST_DATA_FOLDER")});
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(answers.SeenTexts().join(u'\n').toUtf8());
    CrashChildSays("done");
    EXPECT_EQ(code, 1);
}

// A data folder on a full disk, the engine's lock folder with it: the start
// ends with a box naming the folder, where the engine died of SIGBUS mapping
// its lock files; the database is left as it was.
TEST(StartupTest, AFullDiskAtTheStartIsToldInRussianNamingTheLockFolder)
{
    const qint64 databaseSize = [] {
        TDataFolder probe;
        return QFileInfo(probe.Dir.filePath(QStringLiteral("vl.fdb"))).size();
    }();
    TSmallDisk disk(databaseSize + 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    TDataFolder folder(disk.Path());
    const QString database = folder.Dir.filePath(QStringLiteral("vl.fdb"));
    const QByteArray before = [&] {
        QFile f(database);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(disk.Fill());
    QTemporaryDir told;
    TCrashChild child(QStringLiteral("StartupFullDiskChild.DISABLED_StartUntilItEnds"), told.path());
    child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), database);
    child.SetVariable(QStringLiteral("FIREBIRD_LOCK"), disk.FilePath(QStringLiteral("fblock")));
    child.SetVariable(QStringLiteral("VELMORA_TEST_DATA_FOLDER"), folder.Path());
    ASSERT_TRUE(child.Start()) << child.Output();
    EXPECT_TRUE(child.WaitFor("done", 120000)) << child.Output();
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
    QFile message(told.filePath(QStringLiteral("message.txt")));
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(message.readAll()),
              QStringLiteral("На диске, где находится папка \"%1/fblock\", не осталось свободного места.").arg(disk.Path()));
    QFile f(database);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before) << "the database is as it was";
}

// A file-size limit (ulimit -f) below the database's size, or below the
// engine's lock tables (a megabyte each): the start ends with a box naming the
// file and the limit, where the program died of SIGXFSZ or SIGBUS unseen.
TEST(StartupTest, AFileSizeLimitBelowTheDatabaseOrTheEnginesLockTablesIsToldInRussian)
{
    TDataFolder folder;
    const QString database = folder.Dir.filePath(QStringLiteral("vl.fdb"));
    const qint64 size = QFileInfo(database).size();
    const struct {
        const char *Name;
        qint64 Limit;
        QString Expected;
    } cases[] = {
        {"below the database", size / 2,
         QStringLiteral("Файл базы данных \"%1\" превысил наибольший размер файла, допустимый в системе.").arg(database)},
        {"ulimit -f 512, below the lock tables", 512 * 1024,
         QStringLiteral("Наибольший размер файла, допустимый для программы (ulimit -f), — 512 КБ, а ядру базы данных "
                        "нужны файлы блокировок по 1024 КБ в папке \"%1\". Увеличьте это ограничение (например, "
                        "ulimit -f unlimited) и запустите программу снова.")
             .arg(qEnvironmentVariable("FIREBIRD_LOCK"))},
    };
    ASSERT_GT(cases[0].Limit, 1100 * 1024) << "a database too small to fall above the lock tables";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir told;
        TCrashChild child(QStringLiteral("StartupFullDiskChild.DISABLED_StartUntilItEnds"), told.path());
        child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), database);
        child.SetVariable(QStringLiteral("VELMORA_TEST_DATA_FOLDER"), folder.Path());
        child.SetVariable(QStringLiteral("VELMORA_TEST_FILE_LIMIT"), QString::number(c.Limit));
        ASSERT_TRUE(child.Start()) << child.Output();
        EXPECT_TRUE(child.WaitFor("done", 120000)) << child.Output();
        EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
        QFile message(told.filePath(QStringLiteral("message.txt")));
        ASSERT_TRUE(message.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(message.readAll());
        EXPECT_TRUE(text.startsWith(c.Expected)) << text.toStdString();
    }
}

TEST(StartupTest, WhatAKilledRestoreLeftIsRemoved)
{
    TDataFolder folder;
    const QString leftover = folder.Dir.filePath(QStringLiteral("vl.fdb.restoring.unfinished"));
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    bool goneWhenShown = false;
    TRecorder recorder([&](TfrmMain *) { goneWhenShown = !QFileInfo::exists(leftover); });
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    EXPECT_TRUE(goneWhenShown);
}

TEST(StartupTest, ASecondStartActivatesTheFirstAndAnotherFolderRunsBeside)
{
    TDataFolder folder, other;
    int secondExit = -1;
    bool restored = false, besideRunning = false;
    TRecorder recorder([&](TfrmMain *window) {
        window->showMinimized();
        PumpEvents(50);
        auto second = StartProgram(folder.Path());
        // The later instance hands over and ends at once, before touching the database.
        while (second->state() != QProcess::NotRunning)
            PumpEvents(20);
        secondExit = second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -2;
        restored = WaitUntil([window] { return !window->isMinimized(); }, 10000);

        // Another data folder is another database: that program passes the guard and opens its engine.
        auto beside = StartProgram(other.Path());
        const QString database = other.Dir.filePath(QStringLiteral("vl.fdb"));
        const bool opened = WaitUntil([&] { return EngineHolds(database) || beside->state() == QProcess::NotRunning; }, 120000);
        PumpEvents(1000);
        besideRunning = opened && beside->state() == QProcess::Running;
        beside->kill();
        beside->waitForFinished(10000);
    });
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    EXPECT_EQ(secondExit, 0);
    EXPECT_TRUE(restored) << "the first instance came back from minimized";
    EXPECT_TRUE(besideRunning);
}

// Sessions of one user (a desktop, ssh, su -, cron) see different runtime
// folders, or none: a second start from any of them does not run beside the first.
TEST(StartupTest, ASecondStartFromAnotherSessionDoesNotRun)
{
    TDataFolder folder;
    QTemporaryDir runtime;
    const struct {
        const char *Name;
        QString Runtime; // empty: not set
    } cases[] = {
        {"another runtime folder", runtime.path()},
        {"no runtime folder", QString()},
    };
    int exits[std::size(cases)] = {-1, -1};
    TRecorder recorder([&](TfrmMain *) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            auto second = StartProgram(folder.Path(), {{QStringLiteral("XDG_RUNTIME_DIR"), cases[i].Runtime}});
            if (WaitUntil([&] { return second->state() == QProcess::NotRunning; }, 60000))
                exits[i] = second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -2;
            else {
                second->kill();
                second->waitForFinished(10000);
            }
        }
    });
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(exits[i], 0) << cases[i].Name << ": the second start ends as another instance";
}

// Starts the program itself on the data folder in Env alone, as Become makes
// it run (none: as this process); its standard error is kept apart.
std::unique_ptr<QProcess> StartProgramIn(const QString &dataFolder, const QProcessEnvironment &env,
                                         const std::function<void()> &become = {})
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->setProcessEnvironment(env);
    if (become)
        p->setChildProcessModifier(become);
    p->start(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("subfolder=") + dataFolder});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

// This process's environment for a start of the program, with the variables given.
QProcessEnvironment ProgramEnvironment(const QList<QPair<QString, QString>> &variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its exit code is the run's, not the leak check's.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    return env;
}

// How a start of the program ended, by itself within the bound: offscreen a
// refused start says why on its standard error and ends with exit code 1.
struct TEnded
{
    int Exit = -1; // -1: it did not end (killed), -2: it crashed
    QString Errors;
};
TEnded EndOf(QProcess &p)
{
    TEnded ended;
    if (WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000))
        ended.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    else {
        p.kill();
        p.waitForFinished(10000);
    }
    ended.Errors += QString::fromUtf8(p.readAllStandardError());
    return ended;
}

// Whether an engine has the file attached (each holds a lock on it), seen in
// the system's list of locks: a test that takes a lock itself would make an
// engine attaching at that moment fail.
bool EngineAttached(const QString &database)
{
    struct stat st{};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(database).constData(), &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino)) + ' ';
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains(" FLOCK ") && line.contains(inode))
            return true;
    return false;
}

// A data folder whose database has a table T for the rows runs save, and a
// runtime folder of another session of the user.
class TTwoSessionsFolder : public TDataFolder
{
public:
    TTwoSessionsFolder()
    {
        Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
        EXPECT_EQ(::mkdir(QFile::encodeName(OtherRuntime).constData(), 0700), 0);
    }
    QString Database() const { return Dir.filePath(QStringLiteral("vl.fdb")); }
    // The rows of T, once nobody is attached; the database is checked whole.
    qint64 SavedRows() const
    {
        EXPECT_EQ(ValidationErrors(VELMORA_GBAK, Database()).toStdString(), "");
        TIBStorage storage;
        storage.Connect(QString(), Database(), QString(), QString());
        const qint64 rows = SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64();
        storage.Disconnect();
        return rows;
    }

    QTemporaryDir Elsewhere;
    const QString OtherRuntime = Elsewhere.filePath(QStringLiteral("runtime"));
};

// Two starts on one database whose engines would keep their locks in two
// folders (another FIREBIRD_LOCK: a desktop session with it, a terminal or
// cron without it): the second does not run beside the first, which loses no
// row it saves. In the same session it brings the first to the front (their
// guards meet in the session's runtime folder too); from another one it is
// refused with the reason on its standard error, and, where nobody sees its
// windows (offscreen), ends with exit code 1 instead of waiting on a box.
TEST(StartupTest, ASecondStartWithAnotherLockFolderDoesNotRunAndTheFirstLosesNoRow)
{
    TTwoSessionsFolder folder;
    const QString database = folder.Database();
    const struct {
        const char *Name;
        QString Runtime;
        QString Refusal; // empty: it hands over to the first
    } cases[] = {
        {"in the same session", qEnvironmentVariable("XDG_RUNTIME_DIR"), {}},
        {"from another session", folder.OtherRuntime,
         QStringLiteral("База данных \"%1\" уже открыта другой программой, ядро которой ведет блокировки в другой папке")
             .arg(database)},
    };
    TEnded seconds[std::size(cases)];
    int saved = 0;
    TRecorder recorder([&](TfrmMain *) {
        const IStoragePtr storage = DefaultStorage();
        const auto save = [&] {
            for (int i = 0; i < 10; ++i) {
                storage->StartTransaction();
                ExecSql(*storage, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), {TVariant(++saved)});
                storage->Commit();
            }
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            save();
            auto second = StartProgramIn(folder.Path(),
                                         ProgramEnvironment({{QStringLiteral("FIREBIRD_LOCK"), folder.Elsewhere.filePath(QStringLiteral("fblock"))},
                                                             {QStringLiteral("XDG_RUNTIME_DIR"), cases[i].Runtime}}));
            seconds[i] = EndOf(*second);
            save();
        }
    });
    // No box: one would fail the test, closed.
    const TDialogAnswerer none;
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(seconds[i].Exit, cases[i].Refusal.isEmpty() ? 0 : 1) << seconds[i].Errors.toStdString();
        if (!cases[i].Refusal.isEmpty()) {
            EXPECT_TRUE(seconds[i].Errors.startsWith(cases[i].Refusal)) << seconds[i].Errors.toStdString();
        }
    }
    EXPECT_EQ(folder.SavedRows(), 40);
}

// The previous version run in a child on the data folder the parent names: its
// guard's names in the session's runtime folder, its engine (with a lock folder
// of the child's own) attached with no lock on the file, a minimized window. It
// saves rows 1-20 and says "ready", "restored" once a later start brings it to
// the front, and saves rows 21-40 when the parent makes "more"; it ends when
// the parent makes "end".
TEST(StartupPreviousVersionChild, DISABLED_RunAsThePreviousVersion)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StartupTest only";
    const QString database = folder + QStringLiteral("/vl.fdb");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(database).constData(), &st), 0);
    TAppUniqueInstance byName(GetAppUniqueInstanceKey(QString(), database), runtime);
    TAppUniqueInstance byFile(QStringLiteral("{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}:file %1 %2")
                                  .arg(quint64(st.st_dev))
                                  .arg(quint64(st.st_ino)),
                              runtime);
    ASSERT_FALSE(byName.IsAlreadyRunning() || byFile.IsAlreadyRunning());
    TUnlockedAttachment engine(database);
    const auto save = [&](int first) {
        for (int id = first; id < first + 20; ++id)
            engine.Exec(QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(id));
    };
    save(1);
    QWidget window;
    window.showMinimized();
    PumpEvents(50);
    CrashChildReady();
    bool restored = false, more = false;
    while (!QFileInfo::exists(folder + QStringLiteral("/end"))) {
        PumpEvents(20);
        if (!restored && !window.isMinimized()) {
            restored = true;
            CrashChildSays("restored");
        }
        if (!more && QFileInfo::exists(folder + QStringLiteral("/more"))) {
            more = true;
            save(21);
            CrashChildSays("saved");
        }
    }
}

// A run of the previous version on the database (its engine's locks in a
// folder of its own, its guard in the session's runtime folder): a start in
// that session brings it to the front; one from another session, which cannot
// see that guard, is refused with the reason, told by the engine's lock on the
// file without the lock every start of this version takes. The old run loses
// no row. And this version's run holds the names where the previous version
// looks: a start of it finds the run and brings it to the front.
TEST(StartupTest, AStartBesideARunOfThePreviousVersionDoesNotRunAndFindsOrIsFoundByIt)
{
    TTwoSessionsFolder folder;
    const QString database = folder.Database();
    {
        TCrashChild previous(QStringLiteral("StartupPreviousVersionChild.DISABLED_RunAsThePreviousVersion"), folder.Path());
        previous.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        ASSERT_TRUE(previous.Start()) << previous.Output();
        const struct {
            const char *Name;
            QString Runtime;
            QString Refusal; // empty: it hands over to the old run
        } cases[] = {
            {"in the same session", qEnvironmentVariable("XDG_RUNTIME_DIR"), {}},
            {"from another session", folder.OtherRuntime,
             QStringLiteral("База данных \"%1\" уже открыта другой программой, которая ведет блокировки ядра не так, как эта")
                 .arg(database)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            auto start = StartProgramIn(folder.Path(), ProgramEnvironment({{QStringLiteral("XDG_RUNTIME_DIR"), c.Runtime}}));
            const TEnded ended = EndOf(*start);
            EXPECT_EQ(ended.Exit, c.Refusal.isEmpty() ? 0 : 1) << ended.Errors.toStdString();
            if (c.Refusal.isEmpty()) {
                EXPECT_TRUE(previous.WaitFor("restored", 60000)) << previous.Output();
            } else {
                EXPECT_TRUE(ended.Errors.startsWith(c.Refusal)) << ended.Errors.toStdString();
            }
        }
        QFile(folder.Dir.filePath(QStringLiteral("more"))).open(QIODevice::WriteOnly);
        EXPECT_TRUE(previous.WaitFor("saved", 60000)) << previous.Output();
        QFile(folder.Dir.filePath(QStringLiteral("end"))).open(QIODevice::WriteOnly);
        EXPECT_EQ(previous.WaitForEnd(60000), 0) << previous.Output();
    }
    EXPECT_EQ(folder.SavedRows(), 40);

    bool found = false, restored = false;
    TRecorder recorder([&](TfrmMain *window) {
        window->showMinimized();
        PumpEvents(50);
        // As a start of the previous version looks for a run.
        TAppUniqueInstance previous(GetAppUniqueInstanceKey(QString(), database), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        found = previous.IsAlreadyRunning();
        previous.ActivateFirstInstance();
        restored = WaitUntil([window] { return !window->isMinimized(); }, 10000);
    });
    const TDialogAnswerer none;
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_TRUE(found);
    EXPECT_TRUE(restored);
}

// Every session of an account meets one lock folder whatever its home: an
// account whose home in the user database is missing or cannot be written
// (its HOME elsewhere) runs with /tmp/velmora-fblock-<uid>, and one with a
// long home (a directory service's, /home/<domain>/<first.last>) reaches the
// guard's socket all the same. A second start from another session ends at
// once, the first brought to the front.
TEST(StartupTest, EverySessionOfAnAccountMeetsTheFirstRunWhateverItsHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as other users are started by root";
    constexpr uid_t unknown = 61995;
    if (::getpwuid(unknown))
        GTEST_SKIP() << "a user id without an entry in the user database";
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString domain = root.filePath(QStringLiteral("home/example.org/"));
    const QString longHome = domain + QString(60 - domain.size(), QLatin1Char('a'));
    ASSERT_EQ(longHome.size(), 60);
    const struct {
        const char *Name;
        QString AccountHome; // in the user database; empty: the account has no entry there
        bool MakeHome;       // made, root's and not writable by the account
        QString SessionHomes[2];
    } cases[] = {
        {"a home of 60 characters", {}, false, {longHome, longHome}},
        {"a read-only home in the user database", root.filePath(QStringLiteral("readonly")), true,
         {root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b"))}},
        {"a home missing from the disk", root.filePath(QStringLiteral("missing")), false,
         {root.filePath(QStringLiteral("c")), root.filePath(QStringLiteral("d"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TTestAccount> account;
        uid_t uid = unknown;
        std::function<void()> become = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(unknown) != 0 || ::setuid(unknown) != 0)
                ::_exit(127);
        };
        if (!c.AccountHome.isEmpty()) {
            if (c.MakeHome) {
                ASSERT_EQ(::mkdir(QFile::encodeName(c.AccountHome).constData(), 0555), 0);
            }
            account = std::make_unique<TTestAccount>(c.AccountHome);
            ASSERT_TRUE(account->Made()) << "useradd " << account->Name.toStdString();
            uid = account->Uid;
            become = account->Become();
        }
        const QString lockFolder = c.AccountHome.isEmpty() ? longHome + QStringLiteral("/.cache/velmora/fblock")
                                                           : QStringLiteral("/tmp/velmora-fblock-%1").arg(uid);
        QDir(lockFolder).removeRecursively();
        TDataFolder data;
        QStringList owned{data.Path(), data.Dir.filePath(QStringLiteral("vl.fdb")), data.Dir.filePath(QStringLiteral("Velmora.ini"))};
        QProcessEnvironment envs[2];
        for (int i = 0; i < 2; ++i) {
            const QString runtime = root.filePath(QStringLiteral("runtime-%1-%2").arg(uid).arg(i));
            for (const QString &folder : {c.SessionHomes[i], runtime}) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
                owned << folder;
            }
            envs[i].insert(QStringLiteral("HOME"), c.SessionHomes[i]);
            envs[i].insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            for (const char *name : {"PATH", "LANG", "QT_QPA_PLATFORM"})
                envs[i].insert(QLatin1String(name), qEnvironmentVariable(name));
            envs[i].insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        }
        for (const QString &path : std::as_const(owned))
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0) << path.toStdString();
        const QString database = data.Dir.filePath(QStringLiteral("vl.fdb"));
        auto first = StartProgramIn(data.Path(), envs[0], become);
        EXPECT_TRUE(WaitUntil([&] { return EngineAttached(database) || first->state() == QProcess::NotRunning; }, 120000));
        ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
        auto second = StartProgramIn(data.Path(), envs[1], become);
        const TEnded ended = EndOf(*second);
        EXPECT_EQ(ended.Exit, 0) << ended.Errors.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        // Its guard is where both sessions looked.
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(lockFolder).constData(), &st), 0) << lockFolder.toStdString();
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
        EXPECT_FALSE(QDir(lockFolder).entryList({QStringLiteral("velmora-*.socket")}, QDir::System).isEmpty());
        first->kill();
        first->waitForFinished(10000);
        QDir(lockFolder).removeRecursively();
    }
}

// A database file of another user, and one newer than the program, under
// X11: the refusal reaches the screen (a box of the program's, mapped on the
// display) and the standard error, where the program had ended with nothing
// said; closed (by a logout), the start ends with exit code 1.
TEST(StartupTest, TheRefusalOfAnotherUsersDatabaseReachesTheScreenAndTheStandardError)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made by root only";
    if (!TTestXServer::Available() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "an X server of the test's own (Xvfb) and xwininfo";
    TTestXServer xvfb;
    const QString display = xvfb.Display();
    ASSERT_FALSE(display.isEmpty()) << xvfb.Errors().toStdString();
    // The program's windows on the display: "<id> ... ("Velmora" "Velmora")  <w>x<h>+...".
    const auto shownWindows = [&display] {
        QProcess list;
        list.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-children")});
        list.waitForFinished(10000);
        int shown = 0;
        for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
            if (!line.contains(QLatin1String("(\"Velmora\" \"Velmora\")")))
                continue;
            QProcess state;
            state.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-id"),
                                                     line.trimmed().section(u' ', 0, 0)});
            state.waitForFinished(10000);
            shown += state.readAllStandardOutput().contains("Map State: IsViewable") ? 1 : 0;
        }
        return shown;
    };
    const struct {
        const char *Name;
        std::function<QString(TDataFolder &)> Make; // answers the refusal
    } cases[] = {
        {"another user's database",
         [](TDataFolder &f) {
             const QString database = f.Dir.filePath(QStringLiteral("vl.fdb"));
             EXPECT_EQ(::chown(QFile::encodeName(database).constData(), 65534, 65534), 0);
             return QStringLiteral("Файл базы данных \"%1\" принадлежит другому пользователю.").arg(database);
         }},
        {"a database newer than the program",
         [](TDataFolder &f) {
             f.Exec(QStringLiteral("UPDATE DBInfo SET MinorVersion = 9"));
             return QStringLiteral("Версия базы данных больше версии программы.");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDataFolder folder;
        const QString refusal = c.Make(folder);
        QProcessEnvironment env = ProgramEnvironment({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                                      {QStringLiteral("DISPLAY"), display}});
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        auto start = StartProgramIn(folder.Path(), env);
        QString errors;
        const bool onScreen = WaitUntil([&] {
            errors += QString::fromUtf8(start->readAllStandardError());
            return (errors.contains(refusal) && shownWindows() == 1) || start->state() == QProcess::NotRunning;
        }, 60000);
        EXPECT_TRUE(onScreen && start->state() == QProcess::Running) << "the box waits for the user";
        EXPECT_TRUE(errors.startsWith(refusal)) << errors.toStdString();
        // A logout closes the box.
        ::kill(pid_t(start->processId()), SIGTERM);
        const TEnded ended = EndOf(*start);
        EXPECT_EQ(ended.Exit, 1) << ended.Errors.toStdString();
    }
}

// Every start refused before the main window, offscreen as where nobody sees
// a box: the reason first on the standard error, in Russian where the program
// has words for it, and exit code 1, where some ended with 0 and others said
// only the engine's English.
TEST(StartupTest, EveryRefusedStartSaysWhyOnTheStandardErrorAndEndsWithExitCode1)
{
    const qint64 templateSize = [] {
        TDataFolder probe;
        return QFileInfo(probe.Dir.filePath(QStringLiteral("vl.fdb"))).size();
    }();
    const auto database = [](const TDataFolder &f) { return f.Dir.filePath(QStringLiteral("vl.fdb")); };
    const auto damaged = [&](const TDataFolder &f) {
        return QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.\n").arg(database(f));
    };
    // Cut where the engine opens the file and a later read fails, and where the opening fails itself.
    const auto cutAt = [&](qint64 eighths) {
        return [&, eighths](TDataFolder &f) {
            EXPECT_TRUE(QFile::resize(database(f), templateSize * eighths / 8 / 16384 * 16384));
            return damaged(f);
        };
    };
    std::unique_ptr<TAppUniqueInstance> unreachable;
    const struct {
        const char *Name;
        std::function<QString(TDataFolder &)> Make; // answers what the standard error begins with
        QString LockFolder;                         // FIREBIRD_LOCK; empty: the run's own
    } cases[] = {
        {"a database of a newer version",
         [](TDataFolder &f) {
             f.Exec(QStringLiteral("UPDATE DBInfo SET MinorVersion = 9"));
             return QStringLiteral("Версия базы данных больше версии программы.");
         },
         {}},
        {"an update that fails",
         [](TDataFolder &f) {
             // Its last step made an index that is there: made again, it fails.
             f.Exec(QStringLiteral("UPDATE DBInfo SET MinorVersion = 5, ReleaseVersion = 8"));
             return QStringLiteral("unsuccessful metadata update\n");
         },
         {}},
        {"a run on the database that cannot be reached",
         [&](TDataFolder &f) {
             unreachable = std::make_unique<TAppUniqueInstance>(GetAppUniqueInstanceKey(QString(), database(f)));
             EXPECT_TRUE(QFile::remove(unreachable->SocketPath()));
             return QStringLiteral("База данных \"%1\" уже открыта программой, запущенной ранее (возможно, в другом "
                                   "сеансе). Закройте ту программу и запустите снова.\n")
                 .arg(database(f));
         },
         {}},
        {"a database cut at a quarter", cutAt(2), {}},
        {"a database cut at half", cutAt(4), {}},
        {"a database cut at three quarters", cutAt(6), {}},
        {"a database name longer than the system allows",
         [](TDataFolder &f) {
             const QString name = QString(300, u'a') + QStringLiteral(".fdb");
             QFile ini(f.Dir.filePath(QStringLiteral("Velmora.ini")));
             EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ini.write("[DB]\nServerName=\nDatabaseName=" + name.toUtf8() + "\nUserName=\nPassword=\n");
             return QStringLiteral("Путь к файлу базы данных \"%1\" длиннее, чем допускает система: имя папки или файла "
                                   "может занимать до 255 байт, весь путь — до 4095 байт.\n")
                 .arg(f.Dir.filePath(name));
         },
         {}},
        {"a lock folder that cannot be made",
         [](TDataFolder &) {
             return QStringLiteral("Не удается создать папку блокировок \"/proc/velmora-lock\". Проверьте, что папка "
                                   "\"/proc\" существует и доступна вам для записи, или укажите другую папку "
                                   "блокировок в переменной окружения FIREBIRD_LOCK");
         },
         QStringLiteral("/proc/velmora-lock")},
        // The engine's lock files cannot be made there.
        {"a lock folder on the process file system, no disk to fill",
         [&](TDataFolder &f) {
             return QStringLiteral("Не удается открыть файл базы данных \"%1\": не удается создать или открыть папку "
                                   "блокировок \"/proc/")
                 .arg(database(f));
         },
         QStringLiteral("/proc/self")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDataFolder folder;
        const QString expected = c.Make(folder);
        QList<QPair<QString, QString>> variables;
        if (!c.LockFolder.isEmpty())
            variables.append({QStringLiteral("FIREBIRD_LOCK"), c.LockFolder});
        auto start = StartProgramIn(folder.Path(), ProgramEnvironment(variables));
        const TEnded ended = EndOf(*start);
        unreachable.reset();
        EXPECT_EQ(ended.Exit, 1) << ended.Errors.toStdString();
        EXPECT_TRUE(ended.Errors.startsWith(expected)) << ended.Errors.toStdString();
        EXPECT_FALSE(ended.Errors.contains(QLatin1String("не осталось свободного места"))) << ended.Errors.toStdString();
    }
}

// A second data folder whose INI names the first one's database through a link,
// a hard link in another folder or "..": one database, so one instance, refused
// before it opens an engine.
TEST(StartupTest, ASecondStartOnTheSameFileThroughALinkAHardLinkOrDotDotIsTheSameInstance)
{
    TDataFolder folder;
    QTemporaryDir others;
    const struct {
        const char *Name;
        QString DatabaseName; // as the second folder's INI names it
    } cases[] = {
        {"a link to the file", others.filePath(QStringLiteral("link.fdb"))},
        {"a hard link in another folder", others.filePath(QStringLiteral("hard.fdb"))},
        {"\"..\" up to the first folder", QStringLiteral("../") + QFileInfo(folder.Path()).fileName() + QStringLiteral("/vl.fdb")},
    };
    ASSERT_TRUE(QFile::link(folder.Dir.filePath(QStringLiteral("vl.fdb")), cases[0].DatabaseName));
    ASSERT_EQ(::link(QFile::encodeName(folder.Dir.filePath(QStringLiteral("vl.fdb"))).constData(),
                     QFile::encodeName(cases[1].DatabaseName).constData()),
              0);
    struct TSecond
    {
        QString Folder;
        int Exit = -1;
    };
    QList<TSecond> seconds;
    for (const auto &c : cases) {
        // Beside the first folder, so that ".." leads into it.
        const QString second = QFileInfo(folder.Path()).absolutePath() + QStringLiteral("/") +
                               QFileInfo(folder.Path()).fileName() + QStringLiteral("-second-") + QString::number(seconds.size());
        ASSERT_TRUE(QDir().mkpath(second));
        QFile ini(second + QStringLiteral("/Velmora.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DB]\nServerName=\nDatabaseName=" + c.DatabaseName.toUtf8() + "\nUserName=\nPassword=\n");
        seconds.append({second});
    }
    TRecorder recorder([&](TfrmMain *) {
        for (TSecond &s : seconds) {
            auto second = StartProgram(s.Folder);
            // A second instance ends at once; one that runs beside would still run.
            if (WaitUntil([&] { return second->state() == QProcess::NotRunning; }, 60000))
                s.Exit = second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -2;
            else {
                second->kill();
                second->waitForFinished(10000);
            }
        }
    });
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 0);
    EXPECT_EQ(recorder.Shown, 1);
    for (int i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(seconds[i].Exit, 0) << "the second start ends as another instance";
        QDir(seconds[i].Folder).removeRecursively();
    }
}

// The household's file only: another user's file, also one reached through a
// link and open to all, is refused with its name; an own file open to others is
// made the owner's alone, or refused when that cannot be done.
TEST(StartupTest, ADatabaseFileOfAnotherUserOrOpenToOthersIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made by root only";
    const uid_t nobody = 65534;
    struct TCase
    {
        const char *Name;
        std::function<QString(TDataFolder &)> Make; // answers the file as the message names it
        QString Refusal;                            // empty: the program starts
        QFileDevice::Permissions After;
    };
    QTemporaryDir elsewhere;
    const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto database = [](TDataFolder &f) { return f.Dir.filePath(QStringLiteral("vl.fdb")); };
    const TCase cases[] = {
        {"another user's file",
         [&](TDataFolder &f) {
             EXPECT_EQ(::chown(QFile::encodeName(database(f)).constData(), nobody, nobody), 0);
             return QStringLiteral("\"%1\"").arg(database(f));
         },
         QStringLiteral("принадлежит другому пользователю"), owner},
        {"a link to another user's file open to all",
         [&](TDataFolder &f) {
             const QString target = elsewhere.filePath(QStringLiteral("theirs.fdb"));
             EXPECT_TRUE(QFile::rename(database(f), target));
             EXPECT_TRUE(QFile::link(target, database(f)));
             EXPECT_EQ(::chown(QFile::encodeName(target).constData(), nobody, nobody), 0);
             QFile::setPermissions(target, all);
             return QStringLiteral("\"%1\" (файл \"%2\")").arg(database(f), target);
         },
         QStringLiteral("принадлежит другому пользователю"), all},
        {"an own file open to all",
         [&](TDataFolder &f) {
             QFile::setPermissions(database(f), all);
             return QString();
         },
         QString(), owner},
        {"an own file open to all that cannot be made private",
         [&](TDataFolder &f) {
             QFile::setPermissions(database(f), all);
             EXPECT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), database(f)}), 0);
             return QStringLiteral("\"%1\"").arg(database(f));
         },
         QStringLiteral("могут читать или изменять другие пользователи"), all},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDataFolder folder;
        const QString named = c.Make(folder);
        const QByteArray before = [&] {
            QFile f(database(folder));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TRecorder recorder;
        TDialogAnswerer answers;
        if (!c.Refusal.isEmpty())
            answers.ThenClick(QMessageBox::Ok);
        EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), c.Refusal.isEmpty() ? 0 : 1);
        EXPECT_EQ(recorder.Shown, c.Refusal.isEmpty() ? 1 : 0);
        EXPECT_EQ(QFile::permissions(database(folder)) & all, c.After);
        if (!c.Refusal.isEmpty()) {
            ASSERT_EQ(answers.SeenTexts().size(), 1);
            const QString shown = answers.SeenTexts().first();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Файл базы данных ") + named)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(c.Refusal)) << shown.toStdString();
            QFile f(database(folder));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before) << "nothing written";
        }
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), database(folder)});
    }
}

TEST(StartupTest, ANewerDatabaseIsRefusedBeforeTheLogin)
{
    TDataFolder folder;
    folder.Exec(QStringLiteral("UPDATE DBInfo SET MinorVersion = 9"));
    SetCurrentUserId(0);
    TRecorder recorder;
    TDialogAnswerer answers;
    answers.ThenClick(QMessageBox::Ok);
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 1);
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_EQ(answers.SeenTexts().size(), 1);
    EXPECT_TRUE(answers.SeenTexts().first().startsWith(QStringLiteral("Версия базы данных больше версии программы")));
    EXPECT_EQ(recorder.Shown, 0);
    EXPECT_EQ(CurrentUserId(), 0);
}

TEST(StartupTest, AnIniThatNamesNoDatabaseIsNamedInsteadOfTheEnginesWordsAboutADirectory)
{
    TDataFolder folder;
    const QString ini = folder.Dir.filePath(QStringLiteral("Velmora.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        static const char junk[] = "\x01\xff\xfe junk \0 more junk";
        file.write(junk, sizeof junk - 1);
    }
    TRecorder recorder;
    TDialogAnswerer answers;
    answers.ThenClick(QMessageBox::Ok);
    EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), 1);
    ASSERT_EQ(answers.SeenTexts().size(), 1);
    EXPECT_TRUE(answers.SeenTexts().first().startsWith(
        QStringLiteral("Не удается прочитать файл настроек \"%1\": в нем не указана база данных.").arg(ini)))
        << answers.SeenTexts().first().toStdString();
    EXPECT_EQ(recorder.Shown, 0);
}

// What one start's login dialog shows and what the user types into it.
struct TLoginStep
{
    QString ShownName;      // edUserName as the dialog opens
    bool FocusOnPassword;   // where the focus is then
    QString TypedName;
    QString TypedPassword;
    QString ErrorStart;     // the box an OK answers with; empty: OK logs in
};

struct TLoginCase
{
    const char *Name;
    bool SecondUser;         // "Второй", password "2"
    bool FirstHasPassword;   // "Пользователь", password "1"
    QString ByParam;         // the user named by "user="
    QList<TLoginStep> Steps; // none: nobody sees a dialog
    QString LoggedIn;        // empty: the start is cancelled
};

class TLoginRun
{
public:
    TLoginRun()
    {
        // The last logged user is kept per desktop user; the tests keep theirs apart.
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, Settings.path());
    }
    ~TLoginRun()
    {
        const QString home = QDir::homePath() + QStringLiteral("/.config");
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, home);
    }

    void Prepare(const TLoginCase &c)
    {
        if (c.FirstHasPassword)
            Folder.Exec(QStringLiteral("UPDATE UserVL SET PasswordHash = '%1'").arg(HashPassword(QStringLiteral("1"))));
        if (c.SecondUser) {
            Folder.Exec(QStringLiteral("INSERT INTO UserVL (Id, ObjVersion, Name, Name_mir, PasswordHash) "
                                       "VALUES (GEN_ID(IdGen, 1), 1, 'Второй', 'ВТОРОЙ', '%1')")
                            .arg(HashPassword(QStringLiteral("2"))));
        }
    }

    TId UserId(const QString &name)
    {
        TIBStorage storage;
        storage.Connect(QString(), Folder.Dir.filePath(QStringLiteral("vl.fdb")), QString(), QString());
        const TVariantDynArray r =
            SqlColumn(storage, QStringLiteral("SELECT Id FROM UserVL WHERE Name = '%1'").arg(name));
        storage.Disconnect();
        return r.isEmpty() ? 0 : r.first().AsInt64();
    }

    // One start with the dialog answered step by step; the last step's OK is the login
    // (or, with no name to type, Cancel). Answers whom the main window saw.
    QString Start(const QStringList &arguments, const QList<TLoginStep> &steps, const QString &shot = QString())
    {
        SetCurrentUserId(0);
        QString loggedIn;
        TRecorder recorder([&](TfrmMain *) {
            TVariant name;
            GetRegistry().FindItem(QStringLiteral("UserVL"))->RepositoryLookup()->LookupValue(
                TVariant(CurrentUserId()), QStringLiteral("Name"), name);
            loggedIn = name.AsString();
        });
        TDialogAnswerer answers;
        for (const TLoginStep &step : steps) {
            answers.Then([step, shot](QWidget *w) {
                auto *dlg = qobject_cast<TfrmLoginDlg *>(w);
                ASSERT_NE(dlg, nullptr) << w->objectName().toStdString();
                EXPECT_EQ(dlg->edUserName->text(), step.ShownName);
                EXPECT_EQ(dlg->focusWidget(), step.FocusOnPassword ? dlg->edPassword : dlg->edUserName);
                EXPECT_TRUE(dlg->edPassword->text().isEmpty());
                if (!step.FocusOnPassword) {
                    EXPECT_EQ(dlg->edUserName->selectedText(), step.ShownName) << "a name to type over";
                }
                if (!shot.isEmpty()) {
                    EXPECT_TRUE(GrabToPng(dlg, ShotPath(shot)));
                }
                if (step.TypedName.isNull()) {
                    PostClick(dlg->btnCancel);
                    return;
                }
                dlg->edUserName->setText(step.TypedName);
                dlg->edPassword->setText(step.TypedPassword);
                PostClick(dlg->btnOk);
            });
            if (!step.ErrorStart.isEmpty())
                answers.ThenClick(QMessageBox::Ok);
        }
        const int code = RunMainProgram(Folder.ProgramFile(), arguments);
        // A cancelled login ends the start as a refusal does.
        EXPECT_EQ(code, loggedIn.isEmpty() ? 1 : 0);
        EXPECT_TRUE(answers.AllAnswered());
        int box = 0;
        for (const TLoginStep &step : steps) {
            if (step.ErrorStart.isEmpty())
                continue;
            if (box < answers.SeenTexts().size()) {
                EXPECT_TRUE(answers.SeenTexts()[box].startsWith(step.ErrorStart))
                    << answers.SeenTexts()[box].toStdString();
            }
            ++box;
        }
        EXPECT_EQ(answers.SeenTexts().size(), box);
        EXPECT_EQ(recorder.Shown, loggedIn.isEmpty() ? 0 : 1);
        EXPECT_EQ(DefaultStorage(), nullptr);
        return loggedIn;
    }

    TDataFolder Folder;
    QTemporaryDir Settings;
};

TEST(StartupTest, LogsInAutomaticallyOrThroughTheLoginDialog)
{
    const QString user = QStringLiteral("Пользователь");
    const QString second = QStringLiteral("Второй");
    const QString cancel; // a null name: Cancel
    const QString wrongPassword = QStringLiteral("Введен неверный пароль");
    const QList<TLoginCase> cases = {
        {"one user without password", false, false, {}, {}, user},
        {"one user with password", false, true, {}, {{user, true, user, "1", {}}}, user},
        {"user= without password", true, false, user, {}, user},
        {"user= with password", true, true, second, {{second, true, second, "2", {}}}, second},
        {"two users: empty dialog", true, false, {}, {{"", false, second, "2", {}}}, second},
        {"cancel ends the start", true, false, {}, {{"", false, cancel, "", {}}}, ""},
        {"wrong password, then right",
         false,
         true,
         {},
         {{user, true, user, "x", wrongPassword}, {user, true, user, "1", {}}},
         user},
        {"unknown name, then known",
         true,
         false,
         {},
         {{"", false, "Никто", "", "Пользователь"}, {"Никто", false, second, "2", {}}},
         second},
    };
    for (const TLoginCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLoginRun run;
        run.Prepare(c);
        QStringList arguments;
        if (!c.ByParam.isEmpty())
            arguments << QStringLiteral("user=") + QString::number(run.UserId(c.ByParam));
        EXPECT_EQ(run.Start(arguments, c.Steps, QString::fromLatin1(c.Name) == QLatin1String("one user with password")
                                                     ? QStringLiteral("login-dialog.png")
                                                     : QString()),
                  c.LoggedIn);
    }
}

TEST(StartupTest, TheLoginDialogOffersTheLastLoggedUser)
{
    TLoginRun run;
    run.Prepare({"", true, false, {}, {}, {}});
    const QString second = QStringLiteral("Второй");
    EXPECT_EQ(run.Start({}, {{"", false, second, "2", {}}}), second);
    EXPECT_EQ(run.Start({}, {{second, true, second, "2", {}}}), second);
    // A cancelled start does not change it.
    EXPECT_EQ(run.Start({}, {{second, true, QString(), "", {}}}), QString());
    EXPECT_EQ(run.Start({}, {{second, true, second, "2", {}}}), second);
}

// A clean folder: the first launch prepares it, then the program starts on it.
// One whose first launch failed is closed by its only button, and the start
// ends there, with exit code 1.
TEST(StartupTest, AFolderWithoutIniFileIsPreparedByTheFirstLaunchAndStarts)
{
    const QString done = QStringLiteral("Завершено");
    const struct {
        const char *Name;
        QByteArray Template; // empty: the built one
        int Exit;
        QStringList Statuses;
        QString Message; // how the box of the failure starts (%1: the template); empty: none
    } cases[] = {
        {"the template", {}, 0, {done, done, done}, {}},
        {"a template that is no backup", "not a backup", 1, {done, QStringLiteral("Ошибка"), QString()},
         QStringLiteral("Файл \"%1\" не является полной резервной копией.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFirstLaunchFolder folder;
        if (c.Template.isEmpty())
            folder.CopyTemplate();
        else
            WriteFile(folder.ProgramDataFile(QStringLiteral("vl.fbk")), c.Template);
        // The first launch asks for a backup at exit: a utility that does nothing.
        {
            QFile backup(folder.Dir.filePath(QStringLiteral("Backup")));
            ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
            backup.write("#!/bin/sh\nexit 0\n");
            backup.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        SetCurrentUserId(0);
        TRecorder recorder;
        TRecordedMessages shown;
        QTimer poll;
        QStringList statuses;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *form = qobject_cast<TfrmFirstLaunchInitializer *>(QApplication::activeModalWidget());
            if (form && form->btnContinue->isEnabled() && !form->lblBackupConfigurationPassed->text().isEmpty()) {
                statuses = {form->lblBackupConfigurationPassed->text(), form->lblDBCreationPassed->text(),
                            form->lblDBConnectionPassed->text()};
                PostClick(form->btnContinue);
            }
        });
        poll.start(10);
        EXPECT_EQ(RunMainProgram(folder.ProgramFile(), {}), c.Exit);
        poll.stop();
        EXPECT_EQ(statuses, c.Statuses);
        EXPECT_EQ(recorder.Shown, c.Exit == 0 ? 1 : 0);
        if (c.Message.isEmpty()) {
            EXPECT_EQ(shown.Messages, QStringList());
            EXPECT_TRUE(QFileInfo::exists(folder.DataFile(QStringLiteral("vl.fdb"))));
        } else {
            ASSERT_EQ(shown.Messages.size(), 1);
            EXPECT_TRUE(shown.Messages.first().startsWith(c.Message.arg(folder.ProgramDataFile(QStringLiteral("vl.fbk")))))
                << shown.Messages.first().toStdString();
        }
    }
}

} // namespace
