// Test entry: a QApplication so that window tests can run, offscreen unless a
// display is asked for, in a UTF-8 locale (the database engine needs it), in
// a home of the run's own.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <clocale>
#include <optional>
#include <vector>
#include "AbortReport.h"
#include "OwnHome.h"
#include "TestFirebirdEngine.h"
#include "UKApplication.h"

int main(int argc, char **argv)
{
    // First of all, before anything asks for a folder: the run's own home.
    std::optional<QTemporaryDir> ownHome;
    if (!KeepInheritedOwnHome()) {
        ownHome.emplace(QDir::tempPath() + QStringLiteral("/velmora-tests-home-XXXXXX"));
        if (!ownHome->isValid())
            qFatal("no home for the run in %s", qPrintable(QDir::tempPath()));
        MoveIntoOwnHome(ownHome->path());
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's screens: a desktop's, where windows placed for a laptop's screen
    // stay as placed, and beside it the small 1024x700 and the laptop's 1280x800. Given on the
    // command line, so that the program and tools a test starts keep the platform's one screen.
    std::vector<char *> args(argv, argv + argc);
    QByteArray platform;
    if (ownHome && qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile screens(ownHome->filePath(QStringLiteral("offscreen-screens.json")));
        if (!screens.open(QIODevice::WriteOnly) ||
            screens.write(R"({"screens": [
  {"name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Small", "x": 1920, "y": 0, "width": 1024, "height": 700, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "Laptop", "x": 2944, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
            qFatal("cannot write %s", qPrintable(screens.fileName()));
        screens.close();
        platform = "offscreen:configfile=" + QFile::encodeName(screens.fileName());
        static char platformOption[] = "-platform";
        args.insert(args.begin() + 1, {platformOption, platform.data()});
    }
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    // The engine needs a UTF-8 locale for non-ASCII paths, whatever the caller has.
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "");
    // The program's own application class: its notify is the last net for exceptions.
    TKApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Every test, and every gbak it starts, runs the engine as the program does.
    const QString ownLockFolder = SetupTestFirebirdEngine();
    // After the engine's set-up, which the engine's configuration must not precede.
    InstallAbortReport();
    const int rc = RUN_ALL_TESTS();
    // Stop the engine's threads before exit, so that the leak check at exit
    // does not meet them half-way through their own shutdown.
    ShutdownFirebirdEngine();
    if (!ownLockFolder.isEmpty())
        QDir(ownLockFolder).removeRecursively();
    return rc;
}
