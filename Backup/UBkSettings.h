#pragma once
// The backup utility's start-up and its settings: its own small INI file
// ("Backup.ini" beside it) names the main program's INI file and product, whose
// [DB] and [Backup] sections it loads once per run.

#include "UKBackupIni.h"

#include <QStringList>
#include <functional>

class TIniBackupTargetMainSection : public TCoatedObject
{
    K_COATED(TIniBackupTargetMainSection, TCoatedObject)
public:
    QString IniFile;
    QString TargetProductName;

    static void Published(TPublisher<TIniBackupTargetMainSection> &p)
    {
        p.Field("IniFile", &TIniBackupTargetMainSection::IniFile);
        p.Field("TargetProductName", &TIniBackupTargetMainSection::TargetProductName);
    }
};

class TBackupTargetIni : public TObjectAsIni
{
    K_COATED(TBackupTargetIni, TObjectAsIni)
public:
    std::unique_ptr<TIniBackupTargetMainSection> Main = std::make_unique<TIniBackupTargetMainSection>();

    static void Published(TPublisher<TBackupTargetIni> &p) { p.Field("Main", &TBackupTargetIni::Main); }
};

// Reads the utility's INI file (ProgramFile's name with ".ini", beside it) and
// loads the main INI file it names, for the "subfolder" of Arguments, as the
// process-wide settings. Raises on failure; the previous settings then stay.
void LoadBackupSettings(const QString &programFile, const QStringList &arguments);

// The loaded settings; raises EKernel before LoadBackupSettings.
TBackupIni &BackupSettings();
// The utility's program file the settings were loaded for (Backup.log is named after it).
QString BackupProgramFile();
// Takes Ini as the process-wide settings, for ProgramFile.
void SetBackupSettings(std::unique_ptr<TBackupIni> ini, const QString &programFile);
void FreeBackupSettings();

// The utility's window, run when it is started without "-b"; its unit
// registers it. Answers the exit code.
using TBackupWindowRunner = std::function<int()>;
void RegisterBackupWindowRunner(TBackupWindowRunner runner);

// Whether Arguments (without the program itself) ask for the unattended backup:
// "-b" first, trimmed, in any case.
bool IsUnattendedBackup(const QStringList &arguments);

// The program block for ProgramFile started with Arguments (without the
// program itself): "-b" first makes one thinned backup unattended and adds
// its outcome to the backup log. Answers the exit code; an error answers 1
// and is written to the standard error (and the unattended run's log), and
// for the window's run shown in a message box too.
int RunBackupUtility(const QString &programFile, const QStringList &arguments);
