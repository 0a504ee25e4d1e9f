#pragma once
// The backup settings of the data folder's INI file ([Backup]), and the start
// of the backup utility after the main window has closed. The program never
// backs the database up itself.

#include "UDBEditor.h"
#include "UKGenericMDIDlg.h"

#include <memory>

class QGroupBox;
class QLabel;
class TBackupIni;
class TCoatedObjDataSet;
class TDBEditorCheckBox;
class TDBEditorFixedStates;
class TDBEditorNumeric;
class TDBEditorText;
class TDataSource;
class TIniBackupSection;

class TfrmBackupSettingsDlg : public TfrmGenericMDIDlg
{
    Q_OBJECT
public:
    explicit TfrmBackupSettingsDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmBackupSettingsDlg() override;

    QGroupBox *gbSettings;
    TDBEditorCheckBox *edOnExit;
    QLabel *lblFolder;
    TDBEditorText *edFolder;
    QLabel *lblPeriodicity;
    TDBEditorFixedStates *edPeriodicity;
    QLabel *lblInterval;
    TDBEditorNumeric *edInterval;
    QLabel *lblMaxFolderSize;
    TDBEditorNumeric *edMaxFolderSize;
    TCoatedObjDataSet *codBackup;
    TDataSource *dsBackup;

    // The edited copy of the [Backup] section.
    TIniBackupSection *Settings() const { return m_backup.get(); }
    const QString &IniFileName() const;
    // Where the folder button opens the browser: Folder made absolute against the INI file's folder.
    QString FolderToBrowse() const;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void DoOK() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SelectFolder();
    void UpdateInterval();
    void PlaceOnExitOverFrame();

    std::unique_ptr<TBackupIni> m_ini;
    std::unique_ptr<TIniBackupSection> m_backup;
    TEventDataLink m_dataChange;
};

// Starts the backup utility beside the program ("-b", and the data subfolder
// when one is in use) when the data folder's INI file asks for a backup on
// exit; does not wait for it. Raises EKernel when it cannot start.
void StartBackupOnExit(const QString &programFile, const QString &subfolder);
