/*
 * Finds and holds the settings of one run and drives that run from start-up to exit code. The
 * utility's own INI leads to the main one, whose loaded object is kept in a single process-wide
 * state together with the program file and the registered window runner. RunBackupUtility loads
 * them first, then sets up the engine, clears leftovers and finally makes a backup or runs the
 * window. Errors raised on that path end in its one handler.
 */
#include "UBkSettings.h"

#include "UBkUtil.h"
#include "UKAppUniqueInstance.h"
#include "UKRunFolder.h"
#include "UKCommandLineParams.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKGBak.h"
#include "UKSysUtils.h"
#include "UKPrivateDatabaseFile.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {
struct TSettingsState
{
    std::unique_ptr<TBackupIni> Ini;
    QString ProgramFile;
    TBackupWindowRunner WindowRunner;
};

// Built on first use, because the window's unit registers its runner during static initialisation,
// when a global defined here might not be constructed yet.
TSettingsState &State()
{
    static TSettingsState s;
    return s;
}

QString FileNameWithoutExtension(const QString &fileName)
{
    const int slash = fileName.lastIndexOf(u'/');
    const int dot = fileName.lastIndexOf(u'.');
    // Drops only a dot inside the last path part and not at its start: "conf/Main.ini" gives
    // "conf/Main", while ".ini" and "conf.d/Main" stay whole.
    return dot > slash + 1 ? fileName.left(dot) : fileName;
}
} // namespace

void LoadBackupSettings(const QString &programFile, const QStringList &arguments)
{
    QString iniFile;
    QString productName;
    {
        TBackupTargetIni target;
        target.SetFileName(TObjectAsIni::LocateIniFileFor(programFile, programFile, QString()));
        target.Load();
        iniFile = target.Main->IniFile;
        productName = target.Main->TargetProductName;
    }
    if (iniFile.isEmpty() && productName.isEmpty())
        RaiseKernelError(KTr("Не задан файл настроек подключения к базе данных"));
    // Either name yields the other: product "Shop" gives "Shop.ini", and "Shop.ini" alone gives
    // product "Shop".
    if (iniFile.isEmpty())
        iniFile = productName + QStringLiteral(".ini");
    else if (productName.isEmpty())
        productName = FileNameWithoutExtension(iniFile);

    const QString subfolder = TCommandLineParams::CreateFromArguments(arguments)->Value(QStringLiteral("subfolder"));
    auto ini = std::make_unique<TBackupIni>();
    ini->SetFileName(TObjectAsIni::LocateIniFileFor(programFile, iniFile, subfolder, productName));
    ini->Load();
    SetBackupSettings(std::move(ini), programFile);
}

TBackupIni &BackupSettings()
{
    if (!State().Ini)
        RaiseKernelError(QStringLiteral("The backup settings are not loaded"));
    return *State().Ini;
}

QString BackupProgramFile()
{
    return State().ProgramFile;
}

// Destroys the previous settings, so references obtained from BackupSettings() before this call
// must not be used after it.
void SetBackupSettings(std::unique_ptr<TBackupIni> ini, const QString &programFile)
{
    State().Ini = std::move(ini);
    State().ProgramFile = programFile;
}

// The window runner stays registered.
void FreeBackupSettings()
{
    State().Ini.reset();
    State().ProgramFile.clear();
}

void RegisterBackupWindowRunner(TBackupWindowRunner runner)
{
    State().WindowRunner = std::move(runner);
}

bool IsUnattendedBackup(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first().trimmed().compare(QLatin1String("-b"), Qt::CaseInsensitive) == 0;
}

namespace {
// The error goes to the standard error, which cron mails and a session logs,
// and, for the window's run, into a box too. The unattended run shows none,
// even under a display: nobody may be there to press OK (cron with DISPLAY
// set, the end of a session), and it would wait for ever.
void ShowError(const QString &programFile, const QString &message, bool unattended)
{
    WriteToStandardError(message);
    // A message box needs a QApplication; under a plain QCoreApplication the cast gives null and
    // the text goes to the standard error alone.
    if (!unattended && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QFileInfo(programFile).completeBaseName(), message);
}
} // namespace

int RunBackupUtility(const QString &programFile, const QStringList &arguments)
{
    const bool unattended = IsUnattendedBackup(arguments);
    RemoveStaleRunFolders();
    try {
        LoadBackupSettings(programFile, arguments);
        const TIniDBSection &db = *BackupSettings().DB;
        const QString databasePath = db.RequiredDatabasePath();
        const QString localDatabase = db.LocalDatabaseFile();
        if (!localDatabase.isEmpty())
            RequirePrivateDatabaseFile(databasePath);
        // Before anything opens the database, so that this process and every gbak
        // it starts share the main program's lock folder.
        SetupFirebirdEngine();
        // A running restore holds such a guard, and its work file must not be taken for a
        // leftover. The guard is released with this block, before the window can start a restore
        // that takes its own.
        if (!localDatabase.isEmpty()) {
            const IAppUniqueInstancePtr guard = CreateDatabaseInstanceGuard(db.ServerName, localDatabase);
            if (!guard->IsAlreadyRunning())
                RemoveKilledRestoreLeftover(localDatabase);
        }
        if (unattended) {
            const QString made = MakeBackup(true);
            AppendToBackupLog(Format(KTr("Резервное копирование успешно выполнено в файл %s."), {made}));
            return 0;
        }
        return State().WindowRunner ? State().WindowRunner() : 0;
    } catch (...) {
        // Reads the exception being handled, so it must be called inside the handler.
        const QString message = GetExceptionMessage();
        // If loading the settings failed and none were set, the log has no place and this writes
        // nothing; the standard error still gets the message.
        if (unattended)
            AppendToBackupLog(message);
        ShowError(programFile, message, unattended);
        return 1;
    }
}
