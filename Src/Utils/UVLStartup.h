#pragma once
// The main program's start-up and shutdown: data folder, single instance,
// storage, registry data modules, schema update, login, the main window and,
// after it closes, the way back down. Velmora.cpp is only main over this,
// so tests run the whole program in their own process.

#include <QString>
#include <QStringList>
#include <functional>

class TfrmMain;

struct TStartupOptions
{
    // The data subfolder is made absolute against the program's folder once.
    bool Portable = false;
    // Nobody sees the program's windows (the offscreen platform): what ends the
    // start goes to the standard error alone, never to a box that would wait.
    bool Unseen = false;
};

// Runs the program for ProgramFile (the folder its data subfolder and INI file
// are found in) with its command-line arguments; answers the exit code: 0 when
// the main window ran or another instance's came to the front, 1 for every
// other end before it (refused, failed, the update or the login not done).
int RunMainProgram(const QString &programFile, const QStringList &arguments,
                   const TStartupOptions &options = TStartupOptions());

// The 78 registry data modules in the order start-up creates them.
const QStringList &RegistryDataModuleOrder();

// Who is told of the start-up's progress (benchmarks, tests); one at a time.
class IStartupObserver
{
public:
    virtual ~IStartupObserver() = default;
    virtual void MainWindowShown(TfrmMain *) {}
    // Named steps of the shutdown as they are done, e.g. "Disconnect".
    virtual void ShutdownStep(const QString &) {}
};
void SetStartupObserver(IStartupObserver *observer);

// The backup on exit that start-up runs after the disconnect; the backup
// settings register it (none: no backup). An error it raises is shown.
using TBackupOnExitStarter = std::function<void(const QString &programFile, const QString &subfolder)>;
void RegisterBackupOnExitStarter(TBackupOnExitStarter starter);
