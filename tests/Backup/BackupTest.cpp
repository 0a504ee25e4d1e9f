// The backup utility run as itself, "-b" at the end of a session or from cron
// where no display is: the backup is made, and the outcome is told by the exit
// code, the standard error and the log, never by a box nobody can close.
#include "BackupTestFolder.h"
#include "SmallDisk.h"
#include "TestXServer.h"
#include "UKFirebirdEngine.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <utime.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>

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
        return RunUnattendedIn(env);
    }

    // Backup -b for this folder's INI file in Env; Modifier runs in the child before it starts.
    TRun RunUnattendedIn(const QProcessEnvironment &env, const std::function<void()> &modifier = {},
                         const QString &program = QStringLiteral(VELMORA_BACKUP_PROGRAM))
    {
        QProcess p;
        p.setProcessEnvironment(env);
        if (modifier)
            p.setChildProcessModifier(modifier);
        p.start(program, {QStringLiteral("-b"), QStringLiteral("subfolder=") + Path(QString())});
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

    // Backup -b for this folder as User, whose home, by the user database
    // knowing none, is the data folder; with FIREBIRD_LOCK when one is given.
    TRun RunUnattendedAs(uid_t user, const QString &firebirdLock = QString())
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), Path(QString()));
        if (!firebirdLock.isEmpty())
            env.insert(QStringLiteral("FIREBIRD_LOCK"), firebirdLock);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return RunUnattendedIn(env, [user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(127);
        });
    }

    QString Log() const { return QString::fromUtf8(Bytes(Path(QStringLiteral("Backup.log")))); }

    // As cron starts it: nothing of the session's environment, no display;
    // only the lock folder, as a crontab of a household that sets FIREBIRD_LOCK
    // sets it too (without it the run's locks go to the real account's home).
    QProcessEnvironment CronEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_LOCK"));
        env.insert(QStringLiteral("HOME"), Path(QString()));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

    static bool Stopped(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2).startsWith('T');
    }

    // Count runs of Backup -b for this folder, released at one instant: each
    // stops itself before it becomes the utility, and all go on together.
    QList<TRun> RunTogether(int count)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < count; ++i) {
            auto &p = processes.emplace_back(std::make_unique<QProcess>());
            p->setProcessEnvironment(CronEnvironment());
            p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -STOP $$ && exec \"$0\" \"$@\""),
                                                 QStringLiteral(VELMORA_BACKUP_PROGRAM), QStringLiteral("-b"),
                                                 QStringLiteral("subfolder=") + Path(QString())});
        }
        const QDeadlineTimer deadline(60000);
        for (const auto &p : processes) {
            while (!Stopped(p->processId()) && !deadline.hasExpired())
                QThread::msleep(1);
            EXPECT_TRUE(Stopped(p->processId())) << "a run did not get to the start line";
        }
        for (const auto &p : processes)
            ::kill(pid_t(p->processId()), SIGCONT);
        QList<TRun> runs;
        for (const auto &p : processes) {
            TRun run;
            if (!p->waitForFinished(180000)) {
                p->kill();
                p->waitForFinished();
                run.Exit = -2;
            } else
                run.Exit = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -3;
            run.Errors = QString::fromUtf8(p->readAllStandardError());
            runs << run;
        }
        return runs;
    }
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
        // A platform that aborts without its device: the run needs no platform at all.
        {"eglfs, no display device", {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("eglfs")}}},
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

// Where a display is, a refused unattended run shows no box either (cron with
// DISPLAY set, the end of a session: nobody would press OK and it would wait
// for ever): it ends with 1 and tells its standard error and its log.
TEST_F(BackupProgram, ARefusalUnderADisplayEndsWithoutABoxAndReachesTheStandardErrorAndTheLog)
{
    if (!TTestXServer::Available())
        GTEST_SKIP() << "an X server of the test's own (Xvfb)";
    TTestXServer xvfb;
    ASSERT_FALSE(xvfb.Display().isEmpty()) << xvfb.Errors().toStdString();
    WriteMainIni(QString(), [](TBackupIni &ini) {
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("missing.fdb"));
    });
    const TRun run = RunUnattended({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                    {QStringLiteral("DISPLAY"), xvfb.Display()}});
    EXPECT_EQ(run.Exit, 1) << (run.Exit == -2 ? "it waits, for a box nobody presses\n" : "") << run.Errors.toStdString();
    const QString head = QStringLiteral("Ошибка при резервном копировании базы данных:\n");
    EXPECT_TRUE(run.Errors.startsWith(head)) << run.Errors.toStdString();
    EXPECT_TRUE(Log().contains(head)) << Log().toStdString();
}

// Two runs released together (two sessions ending at once, cron beside the
// program's exit): one makes its backup, the other is refused and spoils
// nothing of the first one's, and each tells how it went in the log.
TEST_F(BackupProgram, RunsStartedAtOneInstantLeaveOneBackupAndOneRefusalEach)
{
    WriteMainIni(QString(), [](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpEachExit));
    });
    const QString refusal = QStringLiteral("Ошибка при резервном копировании базы данных:\nВ папку \"%1\" уже выполняется "
                                           "резервное копирование другой программой. Повторите его, когда оно закончится.")
                                .arg(BackupDir());
    // On a busy machine one run may start only after the other has ended: then both
    // make a whole backup of their own, and the pair shows nothing of the refusal.
    int together = 0;
    int refusals = 0;
    for (int pair = 1; pair <= 20; ++pair) {
        SCOPED_TRACE(pair);
        const QStringList before = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
        const QList<TRun> runs = RunTogether(2);
        ASSERT_EQ(runs.size(), 2);
        const std::string errors = (runs[0].Errors + runs[1].Errors).toStdString();
        const std::pair<int, int> exits = std::minmax(runs[0].Exit, runs[1].Exit);
        QStringList added = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
        for (const QString &name : before)
            added.removeOne(name);
        if (exits == std::make_pair(0, 0)) {
            ASSERT_EQ(added.size(), 2) << added.join(u',').toStdString();
        } else {
            EXPECT_EQ(exits, std::make_pair(0, 1)) << errors;
            const TRun &refused = runs[0].Exit == 0 ? runs[1] : runs[0];
            EXPECT_TRUE(refused.Errors.contains(refusal + u'\n')) << errors;
            ASSERT_EQ(added.size(), 1) << added.join(u',').toStdString();
            ++together;
            ++refusals;
        }
        EXPECT_EQ(Unfinished(BackupDir()), QStringList());
        const QString log = Log();
        for (const QString &name : std::as_const(added)) {
            const QString backup = BackupDir() + u'/' + name;
            EXPECT_EQ(RestoredRows(backup), 20000);
            EXPECT_EQ(log.count(QStringLiteral(" Резервное копирование успешно выполнено в файл %1.\n").arg(backup)), 1)
                << log.toStdString();
        }
        EXPECT_EQ(log.count(u' ' + refusal + u'\n'), refusals) << log.toStdString();
    }
    EXPECT_GE(together, 5) << "too few of the pairs ran at one instant to show anything";
}

// Without HOME (env -i, as the tester's user "nobody", whose home is
// "/nonexistent") the data folder is looked for in the home the user database
// names, as a login would have set it, not in the root folder.
TEST_F(BackupProgram, WithoutHomeTheUsersHomeFromTheUserDatabaseIsTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's run is started by root";
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || QByteArray(nobody->pw_dir) != "/nonexistent" || QFileInfo::exists(QStringLiteral("/nonexistent")))
        GTEST_SKIP() << "the user nobody with the home /nonexistent, which is not there";
    constexpr uid_t unknown = 61997;
    if (::getpwuid(unknown))
        GTEST_SKIP() << "a user id without an entry in the user database";
    const QString noFolder = QStringLiteral("Не удается создать папку \"/nonexistent/Documents/Quorvane/Velmora/\".");
    const QString noHome = QStringLiteral("Не удается определить домашнюю папку пользователя: переменная окружения HOME не задана.");
    const struct {
        const char *Name;
        uid_t User;
        bool HomeEmpty; // else unset
        QString Expected;
    } cases[] = {
        {"nobody, HOME unset", 65534, false, noFolder},
        {"nobody, HOME empty", 65534, true, noFolder},
        {"a user the user database does not know", unknown, false, noHome},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env;
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (c.HomeEmpty)
            env.insert(QStringLiteral("HOME"), QString());
        QProcess p;
        p.setProcessEnvironment(env);
        // Never on as root: its run could make folders in "/".
        p.setChildProcessModifier([user = c.User] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(127);
        });
        p.start(QStringLiteral(VELMORA_BACKUP_PROGRAM), {QStringLiteral("-b")});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith(c.Expected + u'\n')) << errors.toStdString();
    }
}

// The engine's lock folder of a user is his alone, and so is every folder on
// its way: one that another user made first, or one that others may write to,
// or a folder above it that another user could rename (~/.cache a link to his
// folder), is refused with its name and what to do, before the engine maps
// the lock tables of the user's database there.
TEST_F(BackupProgram, AUsersLockFolderOrAFolderOnItsWayThatIsNotHisAloneIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's run is started by root";
    constexpr uid_t user = 61998, other = 61999;
    if (::getpwuid(user) || ::getpwuid(other))
        GTEST_SKIP() << "user ids without an entry in the user database";
    // His data folder, as the household's user has it, and his home.
    for (const QString &name : {QString(), QStringLiteral("Velmora.ini"), QStringLiteral("vl.fdb")})
        ASSERT_EQ(::chown(QFile::encodeName(Path(name)).constData(), user, user), 0);
    const QString cache = Path(QStringLiteral(".cache")), theirs = Path(QStringLiteral("theirs"));
    const QString lock = cache + QStringLiteral("/velmora/fblock");
    const QString advice = QStringLiteral("укажите другую папку блокировок в переменной окружения FIREBIRD_LOCK, одну и "
                                          "ту же для программы, утилиты резервного копирования и заданий cron.\n");
    const auto notHisLock = [&](const QString &folder) {
        return QStringLiteral("Папка блокировок \"%1\" принадлежит другому пользователю или открыта для записи другим. "
                              "Программа не открывает базу данных с такой папкой блокировок. Удалите её (если она "
                              "чужая, то с правами администратора) или ")
                   .arg(folder)
               + advice;
    };
    // Where the guard had switched itself off without a word.
    const QString given = Path(QStringLiteral("locks"));
    const auto notHisOnTheWay = [&](const QString &folder, const QString &of = QString()) {
        return QStringLiteral("Папка \"%1\" на пути к папке блокировок \"%2\" принадлежит другому пользователю или "
                              "открыта для записи другим: он может подменить папку блокировок. Программа не открывает "
                              "базу данных с такой папкой блокировок. Закройте эту папку от других (если она чужая, то с "
                              "правами администратора) или ")
                   .arg(folder, of.isEmpty() ? lock : of)
               + advice;
    };
    // His own folder reached through a link in a folder of another user's,
    // who could point the link at a folder of his own between the check and
    // the engine's use.
    const QString throughTheirs = theirs + QStringLiteral("/ln/lk");
    // Folder made with its owner and mode.
    const auto make = [](const QString &folder, uid_t owner, mode_t mode) {
        return QDir().mkpath(folder) && ::chown(QFile::encodeName(folder).constData(), owner, owner) == 0
               && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
    };
    const struct {
        const char *Name;
        std::function<bool()> Make;
        QString Expected;
        QString FirebirdLock; // empty: not set
    } cases[] = {
        {"the lock folder made by another user first",
         [&] { return make(cache + QStringLiteral("/velmora"), user, 0700) && make(lock, 0, 0700); }, notHisLock(lock), {}},
        {"the lock folder open to others' writing",
         [&] { return make(cache + QStringLiteral("/velmora"), user, 0700) && make(lock, user, 0777); }, notHisLock(lock), {}},
        {"FIREBIRD_LOCK naming a folder open to others' writing", [&] { return make(given, user, 0777); },
         notHisLock(given), given},
        {"~/.cache a link to another user's folder",
         [&] {
             return make(theirs, other, 0755) && make(theirs + QStringLiteral("/velmora"), user, 0700)
                    && make(theirs + QStringLiteral("/velmora/fblock"), user, 0700) && QFile::link(theirs, cache);
         },
         notHisOnTheWay(theirs), {}},
        {"velmora/ of another user",
         [&] { return make(cache, user, 0700) && make(cache + QStringLiteral("/velmora"), other, 0755) && make(lock, user, 0700); },
         notHisOnTheWay(cache + QStringLiteral("/velmora")), {}},
        {"~/.cache open to others' writing", [&] { return make(cache, user, 0777); }, notHisOnTheWay(cache), {}},
        {"FIREBIRD_LOCK through a link in another user's folder",
         [&] {
             return make(theirs, other, 0755) && make(given, user, 0700)
                    && QFile::link(given, theirs + QStringLiteral("/ln"));
         },
         notHisOnTheWay(theirs, throughTheirs), throughTheirs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Make());
        const TRun run = RunUnattendedAs(user, c.FirebirdLock);
        QFile::remove(cache);
        for (const QString &folder : {cache, theirs, given})
            QDir(folder).removeRecursively();
        EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.startsWith(c.Expected)) << run.Errors.toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), QStringList());
    }
}

// The lock folder's old place in /tmp, whose name anybody could foresee and
// take first, stops nobody: whatever another user left there, the backup is made.
TEST_F(BackupProgram, WhatAnotherUserPutAtTheOldLockPlaceInTmpStopsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's run is started by root";
    constexpr uid_t user = 61996;
    if (::getpwuid(user))
        GTEST_SKIP() << "a user id without an entry in the user database";
    for (const QString &name : {QString(), QStringLiteral("Velmora.ini"), QStringLiteral("vl.fdb")})
        ASSERT_EQ(::chown(QFile::encodeName(Path(name)).constData(), user, user), 0);
    // Nobody's but this test's: what an earlier run left goes.
    const QByteArray old = QFile::encodeName(QStringLiteral("/tmp/velmora-fblock-%1").arg(user));
    const auto clear = [&old] {
        ::unlink(old.constData());
        QDir(QFile::decodeName(old)).removeRecursively();
    };
    clear();
    const struct {
        const char *Name;
        std::function<bool()> Make;
    } cases[] = {
        {"another user's folder", [&old] { return ::mkdir(old.constData(), 0700) == 0; }},
        {"another user's file",
         [&old] {
             const int fd = ::open(old.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd >= 0 && ::close(fd) == 0;
         }},
        {"a link to another user's folder", [&old] { return ::symlink("/root", old.constData()) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Make());
        const TRun run = RunUnattendedAs(user);
        clear();
        EXPECT_EQ(run.Exit, 0) << run.Errors.toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")).size(), 1) << run.Errors.toStdString();
        for (const QString &made : FilesIn(BackupDir(), QStringLiteral("*.fbk")))
            QFile::remove(BackupDir() + u'/' + made);
    }
}

// The utility keeps the engine's locks in the user's lock folder, as the
// program does: one that cannot be made is named, in Russian, before anything
// starts, as a refused lock folder is; one on a full disk, where gbak died of
// SIGBUS mapping its lock files, is named as the backup fails.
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
         QStringLiteral("Не удается создать папку блокировок \"%1/fblock\". Проверьте, что папка \"%1\" существует и "
                        "доступна вам для записи, или укажите другую папку блокировок в переменной окружения "
                        "FIREBIRD_LOCK, одну и ту же для программы, утилиты резервного копирования и заданий cron.\n")
             .arg(locked),
         ""},
        {"on a full disk", disk.FilePath(QStringLiteral("fblock")),
         QStringLiteral("Ошибка при резервном копировании базы данных:\nНа диске, где находится папка \"%1/fblock\", не "
                        "осталось свободного места.\n")
             .arg(disk.Path()),
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunUnattended({{QStringLiteral("FIREBIRD_LOCK"), c.LockFolder}});
        EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.startsWith(c.Expected)) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(QLatin1String(c.EngineWords))) << run.Errors.toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), QStringList());
    }
}

// cron sets no runtime folder: a run that succeeds says nothing, or cron
// mails its words after every run.
TEST_F(BackupProgram, ACronRunWithoutARuntimeFolderThatSucceedsSaysNothing)
{
    QProcessEnvironment env = CronEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const TRun run = RunUnattendedIn(env);
    EXPECT_EQ(run.Exit, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Errors.toStdString(), "");
    EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")).size(), 1);
}

// Killed runs leave their private folders in /tmp: the next run removes its
// own user's folders that no live run holds, and nothing else.
TEST_F(BackupProgram, ARunRemovesTheTemporaryFoldersKilledRunsLeft)
{
    const auto age = [](const QString &folder, qint64 seconds) {
        const time_t when = ::time(nullptr) - seconds;
        const struct utimbuf times{when, when};
        return ::utime(QFile::encodeName(folder).constData(), &times) == 0;
    };
    const auto make = [](const QString &folder, bool held) {
        if (!QDir().mkpath(folder))
            return false;
        if (!held)
            return true;
        const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/.held")).constData(), O_RDWR | O_CREAT, 0600);
        return fd >= 0 && ::close(fd) == 0;
    };
    struct TCase
    {
        const char *Name;
        bool Hold;      // the folder has a hold file
        bool HeldNow;   // a live run holds it
        qint64 AgeSecs; // how long ago it was last changed
        bool Foreign;   // another user's
        bool Removed;
    };
    const TCase cases[] = {
        {"a killed run's", true, false, 600, false, true},
        {"a live run's", true, true, 600, false, false},
        {"a run's just made, not yet held", true, false, 0, false, false},
        {"an earlier version's, two days old", false, false, 2 * 86400, false, true},
        {"an earlier version's, an hour old", false, false, 3600, false, false},
        {"another user's", true, false, 600, true, false},
    };
    QList<QString> folders;
    std::vector<int> holds;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Foreign && ::geteuid() != 0)
            continue;
        QTemporaryDir reserved(QDir::tempPath() + QStringLiteral("/Backup-XXXXXX"));
        ASSERT_TRUE(reserved.isValid());
        reserved.setAutoRemove(false);
        const QString folder = reserved.path();
        folders << folder;
        ASSERT_TRUE(make(folder, c.Hold));
        if (c.HeldNow) {
            const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/.held")).constData(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            holds.push_back(fd);
        }
        if (c.Foreign) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        ASSERT_TRUE(age(folder, c.AgeSecs));
    }
    const TRun run = RunUnattended({});
    EXPECT_EQ(run.Exit, 0) << run.Errors.toStdString();
    int i = 0;
    for (const TCase &c : cases) {
        if (c.Foreign && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.Name);
        const QString folder = folders.at(i++);
        EXPECT_EQ(!QFileInfo::exists(folder), c.Removed) << folder.toStdString();
        QDir(folder).removeRecursively();
    }
    for (const int fd : holds)
        ::close(fd);
}

// A full home on a first start (no engine folder beside the program, none in
// the cache yet): the folder is named in Russian, and no half-written file of
// the engine stays to take the room of the next start.
TEST_F(BackupProgram, AFullHomeWhileTheEngineFolderIsPreparedIsNamedAndLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an unwritable folder is made with chattr, a small disk mounted, by root";
    // The utility in a folder of its own that nobody can write, so that its
    // engine folder goes to the user's cache.
    QTemporaryDir programs;
    const QString program = programs.filePath(QStringLiteral("Backup"));
    ASSERT_EQ(::link(VELMORA_BACKUP_PROGRAM, QFile::encodeName(program).constData()), 0);
    {
        QFile ini(programs.filePath(QStringLiteral("Backup.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\nIniFile=" + QFile::encodeName(Path(QStringLiteral("Velmora.ini")))
                  + "\nTargetProductName=Velmora\n");
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), programs.path()}), 0);
    const struct TUnlock
    {
        QString Folder;
        ~TUnlock() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), Folder}); }
    } unlock{programs.path()};
    TSmallDisk disk(1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    const QString engine = disk.FilePath(QStringLiteral(".cache/velmora/firebird"));
    ASSERT_TRUE(QDir().mkpath(engine + QStringLiteral("/intl")));
    ASSERT_TRUE(disk.Fill());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("HOME"), disk.Path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const TRun run = RunUnattendedIn(env, {}, program);
    EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.startsWith(
        QStringLiteral("На диске, где находится папка \"%1\", не осталось свободного места.\n").arg(engine)))
        << run.Errors.toStdString();
    EXPECT_EQ(QDir(engine + QStringLiteral("/intl")).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(engine).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A file-size limit (ulimit -f) below the backup, or below the engine's lock
// tables (a megabyte each), where gbak died of SIGBUS unseen: the limit and
// the file are named.
TEST_F(BackupProgram, AFileSizeLimitBelowTheBackupOrTheEnginesLockTablesIsNamed)
{
    // A whole backup first, to learn its size.
    ASSERT_EQ(RunUnattended({}).Exit, 0);
    const QStringList whole = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
    ASSERT_EQ(whole.size(), 1);
    const qint64 size = QFileInfo(BackupDir() + u'/' + whole.first()).size();
    ASSERT_TRUE(QFile::remove(BackupDir() + u'/' + whole.first()));
    const struct {
        const char *Name;
        qint64 Limit;
        QString Expected;
    } cases[] = {
        {"below the backup, above the lock tables", size - 128 * 1024,
         QStringLiteral("превысил наибольший размер файла, допустимый в системе.")},
        {"ulimit -f 100, below the lock tables", 100 * 1024,
         QStringLiteral("Ошибка при резервном копировании базы данных:\nНаибольший размер файла, допустимый для программы "
                        "(ulimit -f), — 100 КБ, а ядру базы данных нужны файлы блокировок по 1024 КБ в папке \"%1\". "
                        "Увеличьте это ограничение (например, ulimit -f unlimited) и запустите программу снова.\n")
             .arg(FirebirdLockFolder())},
    };
    ASSERT_GT(cases[0].Limit, 1100 * 1024) << "a backup too small to fall between";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunUnattendedIn(env, [limit = c.Limit] {
            const struct rlimit fileSize{rlim_t(limit), rlim_t(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
                ::_exit(127);
        });
        EXPECT_EQ(run.Exit, 1) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(c.Expected)) << run.Errors.toStdString();
        EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")), QStringList());
    }
}

} // namespace
