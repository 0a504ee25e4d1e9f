// The test run's own home: every way the program finds a home or a folder in
// it answers the run's, in the test process, in a test process it starts
// again and in any other program it starts, so that no run reads or changes
// the household, settings or caches of whoever runs the tests.
#include "CrashHarness.h"
#include "OwnHome.h"
#include "UKUtil.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <pwd.h>
#include <unistd.h>

namespace {

// What a process sees as its home, one way per line.
QStringList OwnHomeSeenHere()
{
    const passwd *account = ::getpwuid(::geteuid());
    return {
        QStringLiteral("HOME ") + qEnvironmentVariable("HOME"),
        QStringLiteral("home folder ") + QDir::homePath(),
        QStringLiteral("user database ") + UserDatabaseHomeFolder(::getuid()),
        QStringLiteral("account ") + QFile::decodeName(account ? account->pw_dir : ""),
        QStringLiteral("documents ") + QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("settings ") + QSettings(QStringLiteral("Quorvane"), QStringLiteral("Velmora")).fileName(),
        QStringLiteral("cache ") + QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
        QStringLiteral("data ") + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
    };
}

QStringList OwnHomeExpected(const QString &home)
{
    return {
        QStringLiteral("HOME ") + home,
        QStringLiteral("home folder ") + home,
        QStringLiteral("user database ") + home,
        QStringLiteral("account ") + home,
        QStringLiteral("documents ") + home + QStringLiteral("/Documents"),
        QStringLiteral("settings ") + home + QStringLiteral("/.config/Quorvane/Velmora.conf"),
        QStringLiteral("cache ") + home + QStringLiteral("/.cache"),
        QStringLiteral("data ") + home + QStringLiteral("/.local/share"),
    };
}

TEST(OwnHome, EveryWayToTheHomeLeadsToTheRunsOwn)
{
    const QString home = OwnHome();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(home.startsWith(QDir::tempPath() + u'/')) << home.toStdString();
    EXPECT_EQ(OwnHomeSeenHere(), OwnHomeExpected(home));
    // The household's data folder, as the program's first start makes it.
    EXPECT_EQ(GetSpecialFolderFileName(QStringLiteral("Velmora.ini"), QStandardPaths::DocumentsLocation,
                                       QStringLiteral("Velmora"), QStringLiteral("Quorvane")),
              home + QStringLiteral("/Documents/Quorvane/Velmora/Velmora.ini"));
}

// Child: tells whether it sees the home its parent expects.
TEST(OwnHomeChild, DISABLED_SeesTheRunsHome)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by OwnHome only";
    CrashChildReady();
    const QStringList seen = OwnHomeSeenHere();
    const QStringList expected = OwnHomeExpected(qEnvironmentVariable("VELMORA_EXPECTED_HOME"));
    std::cout << seen.join(u'\n').toStdString() << std::endl;
    CrashChildSays(seen == expected ? "same" : "differ");
}

TEST(OwnHome, ATestProcessStartedAgainKeepsTheRunsHome)
{
    QTemporaryDir folder;
    TCrashChild child(QStringLiteral("OwnHomeChild.DISABLED_SeesTheRunsHome"), folder.path());
    child.SetVariable(QStringLiteral("VELMORA_EXPECTED_HOME"), OwnHome());
    ASSERT_TRUE(child.Start()) << child.Output();
    EXPECT_TRUE(child.WaitFor("same", 60000)) << child.Output();
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
}

TEST(OwnHome, AnotherProgramStartedFindsTheRunsHome)
{
    // A desktop session names its folders; the run's home leaves none of them.
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"),
              QStringLiteral("printf '%s|' \"$HOME\" \"${XDG_CONFIG_HOME-unset}\" \"${XDG_DATA_HOME-unset}\" "
                             "\"${XDG_CACHE_HOME-unset}\" \"${XDG_STATE_HOME-unset}\" \"${XDG_DOCUMENTS_DIR-unset}\"")});
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(QString::fromLocal8Bit(sh.readAllStandardOutput()),
              OwnHome() + QStringLiteral("|unset|unset|unset|unset|unset|"));
}

} // namespace
