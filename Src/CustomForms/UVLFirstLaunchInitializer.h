#pragma once
// The first launch in a data folder: backup defaults, the database restored
// from the template, the INI file, in three visible steps.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class TBackupIni;

enum TFirstLaunchStepStatus { flsSkipped, flsError, flsDone };

class TfrmFirstLaunchInitializer : public QDialog
{
    Q_OBJECT
public:
    // Ini: the data folder's INI object (its file does not exist yet), kept by the caller.
    TfrmFirstLaunchInitializer(TBackupIni *ini, const QString &programFile, QWidget *parent = nullptr);

    QLabel *imgLogo;
    QLabel *lblBackupConfiguration;
    QLabel *lblBackupConfigurationPassed;
    QLabel *lblDBCreation;
    QLabel *lblDBCreationPassed;
    QLabel *lblDBConnection;
    QLabel *lblDBConnectionPassed;
    QPushButton *btnContinue;

    static void ShowStatus(QLabel *label, TFirstLaunchStepStatus status);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void Work();
    void ConfigureBackup();
    // False when the database was there already.
    bool CreateDatabase(const QString &databasePath);

    TBackupIni *m_ini;
    QString m_programFile;
    bool m_started = false;
    bool m_working = false;
    bool m_prepared = false;
};

// True when start-up may go on: the folder was prepared before, or now.
bool RunFirstLaunchInitializer(const QString &programFile, const QString &subfolder);

// The private folders a creation restores into ("<INI folder>/.vl-create-*");
// one a killed creation left is removed by the next.
QString FirstLaunchWorkFolderPattern();

// Called once the new database is in its place and before the INI file naming
// it is written: crash tests stretch this moment to stop the process inside it.
using TFirstLaunchDatabasePlacedHook = std::function<void()>;
void SetFirstLaunchDatabasePlacedHook(TFirstLaunchDatabasePlacedHook hook);
