#include "UKAppUniqueInstance.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

const char *const HolderVariable = "VELMORA_TEST_GUARD_HOLDER";
const char *const HolderFolderVariable = "VELMORA_TEST_GUARD_FOLDER";

// Each test gets a lock folder of its own, so that no guard of a real
// instance or of another test is in the way. A holder process started by a
// test shares its parent's folder.
class UKAppUniqueInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hadLock = qEnvironmentVariableIsSet("FIREBIRD_LOCK");
        m_oldLock = qgetenv("FIREBIRD_LOCK");
        // A holder's engine set-up puts the test process's lock folder in its place.
        if (qEnvironmentVariableIsSet(HolderVariable))
            qputenv("FIREBIRD_LOCK", qgetenv(HolderFolderVariable));
        else
        {
            m_lock.emplace();
            ASSERT_TRUE(m_lock->isValid());
            qputenv("FIREBIRD_LOCK", QFile::encodeName(m_lock->path()));
            qputenv(HolderFolderVariable, QFile::encodeName(m_lock->path()));
        }
    }
    void TearDown() override
    {
        if (m_hadLock)
            qputenv("FIREBIRD_LOCK", m_oldLock);
        else
            qunsetenv("FIREBIRD_LOCK");
        qunsetenv(HolderFolderVariable);
    }

    static QString UniqueKey(const QString &database)
    {
        return GetAppUniqueInstanceKey(QStringLiteral("localhost"),
                                       QUuid::createUuid().toString(QUuid::WithoutBraces) + database);
    }

    // Made by the parent only: a holder is killed and would leave its own behind.
    std::optional<QTemporaryDir> m_lock;
    QByteArray m_oldLock;
    bool m_hadLock = false;
};

// Runs in the child process: holds the guard, shows a minimized window and
// reports when another instance restored it.
void RunGuardHolder(const QString &name)
{
    IAppUniqueInstancePtr guard = CreateAppUniqueInstance(name);
    QWidget window;
    window.setObjectName(QStringLiteral("wndHolder"));
    window.showMinimized();
    std::printf("GUARD-HOLDER READY %u %d\n", guard->GetWindowHandle(), int(guard->IsAlreadyRunning()));
    std::fflush(stdout);
    // Bounded: the parent kills this process long before.
    if (WaitUntil([&] { return !window.isMinimized(); }, 30000))
    {
        std::printf("GUARD-HOLDER RESTORED\n");
        std::fflush(stdout);
        PumpEvents(30000);
    }
}

bool ReadLineWith(QProcess &process, const QByteArray &marker, QByteArray &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired())
    {
        while (process.canReadLine())
        {
            line = process.readLine().trimmed();
            if (line.startsWith(marker))
                return true;
        }
        process.waitForReadyRead(50);
    }
    return false;
}

} // namespace

TEST_F(UKAppUniqueInstanceTest, TheKeyTextNamesTheDatabaseWithoutRegardToCase)
{
    EXPECT_EQ(GetAppUniqueInstanceKey(QStringLiteral("LocalHost"), QStringLiteral("C:\\Data\\VL.FDB")),
              QStringLiteral("{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}localhost:c:\\data\\vl.fdb"));
    EXPECT_EQ(GetAppUniqueInstanceKey(QString(), QStringLiteral("/home/Anna/vl.fdb")),
              QStringLiteral("{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}:/home/anna/vl.fdb"));
}

// A program's guard on a local file: one instance whatever names the file, a
// hard link in another folder too, and also once the file has been replaced
// under its name (a restore, an interrupted update put back) while it runs.
TEST_F(UKAppUniqueInstanceTest, ALocalFileReachedThroughALinkAHardLinkOrDotDotIsOneInstance)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other/sub"))));
    const QString file = dir.filePath(QStringLiteral("real/vl.fdb"));
    const QString hardLink = dir.filePath(QStringLiteral("other/hard.fdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("other/vl.fdb"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("linked"))));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);
    IAppUniqueInstancePtr first = CreateDatabaseInstanceGuard(QString(), file);
    ASSERT_FALSE(first->IsAlreadyRunning());
    const struct {
        const char *Name;
        QString Path;
        bool SameInstance;
    } cases[] = {
        {"a link to the file", dir.filePath(QStringLiteral("other/vl.fdb")), true},
        {"a folder reached through a link", dir.filePath(QStringLiteral("linked/vl.fdb")), true},
        {"\"..\" out of another folder", dir.filePath(QStringLiteral("other/sub/../../real/vl.fdb")), true},
        {"a hard link in another folder", hardLink, true},
        {"another file", dir.filePath(QStringLiteral("other/else.fdb")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CreateDatabaseInstanceGuard(QString(), c.Path)->IsAlreadyRunning(), c.SameInstance);
    }
    // Replaced under its name: the name still finds the first, and so does the
    // hard link, which now names the file the first opened.
    {
        const QString replacement = dir.filePath(QStringLiteral("real/new.fdb"));
        QFile f(replacement);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()), 0);
    }
    EXPECT_TRUE(CreateDatabaseInstanceGuard(QString(), file)->IsAlreadyRunning());
    EXPECT_TRUE(CreateDatabaseInstanceGuard(QString(), hardLink)->IsAlreadyRunning());
    // A refused guard keeps none of the names it took: once the first is
    // released, a start through the hard link is the first again.
    const IAppUniqueInstancePtr refused = CreateDatabaseInstanceGuard(QString(), hardLink);
    ASSERT_TRUE(refused->IsAlreadyRunning());
    first.reset();
    EXPECT_FALSE(CreateDatabaseInstanceGuard(QString(), hardLink)->IsAlreadyRunning());
    // On a server the path is the server's, passed as written.
    EXPECT_EQ(GetAppUniqueInstanceKey(QStringLiteral("srv"), dir.filePath(QStringLiteral("other/vl.fdb"))),
              QStringLiteral("{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}srv:") + dir.filePath(QStringLiteral("other/vl.fdb")).toLower());
}

TEST_F(UKAppUniqueInstanceTest, ASecondGuardFindsTheFirstUntilItIsReleased)
{
    const QString key = UniqueKey(QStringLiteral("/data/vl.fdb"));
    IAppUniqueInstancePtr first = CreateAppUniqueInstance(key);
    EXPECT_FALSE(first->IsAlreadyRunning());
    EXPECT_EQ(first->GetWindowHandle(), quint32(QCoreApplication::applicationPid()));
    EXPECT_FALSE(first->ActivateFirstInstance());

    IAppUniqueInstancePtr second = CreateAppUniqueInstance(key);
    EXPECT_TRUE(second->IsAlreadyRunning());
    EXPECT_EQ(second->GetWindowHandle(), first->GetWindowHandle());

    second.reset();
    EXPECT_TRUE(CreateAppUniqueInstance(key)->IsAlreadyRunning());
    first.reset();
    IAppUniqueInstancePtr again = CreateAppUniqueInstance(key);
    EXPECT_FALSE(again->IsAlreadyRunning());
}

TEST_F(UKAppUniqueInstanceTest, NamesOfOneDatabaseMeetAndOthersRunSideBySide)
{
    const QString base = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Case
    {
        const char *name;
        QString first;
        QString second;
        bool sameInstance;
    };
    const Case cases[] = {
        {"backslashes against slashes", "srv:C:\\db\\vl.fdb", "srv:C:/db/vl.fdb", true},
        {"keys of differently cased names", GetAppUniqueInstanceKey("SRV", "C:\\DB\\VL.FDB"),
         GetAppUniqueInstanceKey("srv", "c:/db/vl.fdb"), true},
        {"two databases", "srv:/db/a.fdb", "srv:/db/b.fdb", false},
        {"two servers", "one:/db/vl.fdb", "two:/db/vl.fdb", false},
        // The caller lower-cases; the guard itself keeps the case.
        {"raw names differing in case", "srv:/db/VL.fdb", "srv:/db/vl.fdb", false},
    };
    for (const Case &c : cases)
    {
        IAppUniqueInstancePtr first = CreateAppUniqueInstance(base + c.first);
        IAppUniqueInstancePtr second = CreateAppUniqueInstance(base + c.second);
        EXPECT_FALSE(first->IsAlreadyRunning()) << c.name;
        EXPECT_EQ(second->IsAlreadyRunning(), c.sameInstance) << c.name;
    }
}

// Sessions of one user (a desktop, ssh, su -, cron) see different runtime
// folders, or none: the guard is found all the same.
TEST_F(UKAppUniqueInstanceTest, AGuardIsFoundWhateverRuntimeFolderTheLaterStartSees)
{
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir firstRuntime, secondRuntime;
    const struct {
        const char *Name;
        const QTemporaryDir *SecondRuntime; // none: not set
    } cases[] = {
        {"another runtime folder", &secondRuntime},
        {"no runtime folder", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString key = UniqueKey(QStringLiteral("/data/vl.fdb"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(firstRuntime.path()));
        IAppUniqueInstancePtr first = CreateAppUniqueInstance(key);
        ASSERT_FALSE(first->IsAlreadyRunning());
        if (c.SecondRuntime)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.SecondRuntime->path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(CreateAppUniqueInstance(key)->IsAlreadyRunning());
    }
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

// Whatever the lock folder's length: a home of a directory service
// (/home/<domain>/<first.last>) makes the socket's path longer than a local
// socket's address holds.
TEST_F(UKAppUniqueInstanceTest, ALaterStartBringsTheFirstInstanceToTheFrontWhateverTheFoldersLength)
{
    const QString home = m_lock->filePath(QStringLiteral("home/example.org/"));
    const struct {
        const char *Name;
        QString Folder;
    } cases[] = {
        {"a short folder", m_lock->path()},
        {"the lock folder in a home of 60 characters",
         home + QString(60 - home.size(), QLatin1Char('a')) + QStringLiteral("/.cache/velmora/fblock")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(QDir().mkpath(c.Folder));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(c.Folder));
        const QString key = UniqueKey(QStringLiteral("/data/vl.fdb"));
        auto first = std::static_pointer_cast<TAppUniqueInstance>(CreateAppUniqueInstance(key));
        ASSERT_TRUE(first->SocketPath().startsWith(c.Folder + u'/'));
        EXPECT_TRUE(QFileInfo(first->SocketPath()).exists()) << "it listens where its socket's name says";
        QWidget window;
        window.showMinimized();
        PumpEvents();
        ASSERT_TRUE(window.isMinimized());

        IAppUniqueInstancePtr second = CreateAppUniqueInstance(key);
        ASSERT_TRUE(second->IsAlreadyRunning());
        EXPECT_TRUE(second->ActivateFirstInstance());
        EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized(); }));
        EXPECT_TRUE(window.isVisible());
    }
}

// The previous version of the programs kept its guards in the session's
// runtime folder: a program there is found and brought to the front, and a
// start of it finds this one.
TEST_F(UKAppUniqueInstanceTest, ADatabaseGuardMeetsThePreviousVersionsGuardInTheRuntimeFolder)
{
    QTemporaryDir dir, runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString file = dir.filePath(QStringLiteral("vl.fdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.fdb"))).constData()), 0);
    // The names the previous version held: the key text and, for a file there, its device and inode.
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    const struct {
        QString Name;
        QString Later; // the path a later start names the file by
    } cases[] = {
        {GetAppUniqueInstanceKey(QString(), file), file},
        {QStringLiteral("{AFCBEC49-D030-4AC0-A319-28AD6A9CAA75}:file %1 %2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)),
         dir.filePath(QStringLiteral("hard.fdb"))},
    };
    for (const auto &[name, laterPath] : cases) {
        SCOPED_TRACE(name.toStdString());
        {
            TAppUniqueInstance previous(name, runtime.path());
            ASSERT_FALSE(previous.IsAlreadyRunning());
            QWidget window;
            window.showMinimized();
            PumpEvents();
            const IAppUniqueInstancePtr later = CreateDatabaseInstanceGuard(QString(), laterPath);
            EXPECT_TRUE(later->IsAlreadyRunning());
            EXPECT_TRUE(later->ActivateFirstInstance());
            EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized(); }));
        }
        const IAppUniqueInstancePtr first = CreateDatabaseInstanceGuard(QString(), file);
        ASSERT_FALSE(first->IsAlreadyRunning());
        EXPECT_TRUE(TAppUniqueInstance(name, runtime.path()).IsAlreadyRunning());
    }
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(UKAppUniqueInstanceTest, TheLockAndTheSocketArePrivateToTheUser)
{
    auto first = std::static_pointer_cast<TAppUniqueInstance>(
        CreateAppUniqueInstance(UniqueKey(QStringLiteral("/data/vl.fdb"))));
    ASSERT_FALSE(first->SocketPath().isEmpty());
    const QFileInfo socket(first->SocketPath());
    ASSERT_TRUE(socket.exists());
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(socket.permissions() & others, 0);
    EXPECT_EQ(QFileInfo(socket.absolutePath()).permissions() & others, 0);
    EXPECT_EQ(socket.ownerId(), uint(::geteuid()));
    const QStringList locks = QDir(socket.absolutePath()).entryList({QStringLiteral("*.lock")});
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(socket.absolutePath()).filePath(locks[0])).permissions() & others, 0);
}

TEST_F(UKAppUniqueInstanceTest, AChildProcessDoesNotInheritTheGuard)
{
    const QString key = UniqueKey(QStringLiteral("/data/vl.fdb"));
    IAppUniqueInstancePtr first = CreateAppUniqueInstance(key);
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("20")});
    ASSERT_TRUE(child.waitForStarted());
    first.reset();
    EXPECT_FALSE(CreateAppUniqueInstance(key)->IsAlreadyRunning());
    child.kill();
    child.waitForFinished();
}

TEST_F(UKAppUniqueInstanceTest, AnotherProcessHandsOverAndAKilledFirstInstanceNeverBlocks)
{
    if (qEnvironmentVariableIsSet(HolderVariable))
    {
        RunGuardHolder(qEnvironmentVariable(HolderVariable));
        return;
    }
    const QString key = UniqueKey(QStringLiteral("C:\\Data\\vl.fdb"));
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(HolderVariable), key);
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::SeparateChannels);
    const QString self = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                         QLatin1Char('.') +
                         QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + self});
    ASSERT_TRUE(holder.waitForStarted());

    QByteArray line;
    ASSERT_TRUE(ReadLineWith(holder, "GUARD-HOLDER READY", line, 20000)) << holder.readAllStandardError().toStdString();
    const QList<QByteArray> words = line.split(' ');
    ASSERT_EQ(words.size(), 4);
    EXPECT_EQ(words[3], "0"); // the holder was the first
    const quint32 holderHandle = words[2].toUInt();
    EXPECT_EQ(holderHandle, quint32(holder.processId()));

    // The same database, written with slashes: the holder is the first instance.
    QString sameKey = key;
    sameKey.replace(QLatin1Char('\\'), QLatin1Char('/'));
    IAppUniqueInstancePtr second = CreateAppUniqueInstance(sameKey);
    EXPECT_TRUE(second->IsAlreadyRunning());
    EXPECT_EQ(second->GetWindowHandle(), holderHandle);
    EXPECT_TRUE(second->ActivateFirstInstance());
    EXPECT_TRUE(ReadLineWith(holder, "GUARD-HOLDER RESTORED", line, 20000));
    second.reset();

    // A crash leaves the socket behind; the next start is the first all the same.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(20000));
    IAppUniqueInstancePtr next = CreateAppUniqueInstance(key);
    EXPECT_FALSE(next->IsAlreadyRunning());
    EXPECT_EQ(next->GetWindowHandle(), quint32(QCoreApplication::applicationPid()));

    // And it answers later starts.
    QWidget window;
    window.showMinimized();
    IAppUniqueInstancePtr later = CreateAppUniqueInstance(key);
    EXPECT_TRUE(later->IsAlreadyRunning());
    EXPECT_TRUE(later->ActivateFirstInstance());
    EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized(); }));
}
