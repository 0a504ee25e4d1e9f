#pragma once
// The backup utility's window: the backups of its folder, newest first,
// following the folder as anybody changes it; back up now, delete a backup,
// restore the database from one. The backups of a server database are the
// server's: where this computer cannot see their folder, the window says
// where they are and where they can be restored.

#include "UKCoatedDataSet.h"
#include "UKCoatedObject.h"
#include "UKFolderWatcher.h"
#include "UKSysTypes.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// One backup file of the list.
class TBackupFile : public TCoatedObject
{
    K_COATED(TBackupFile, TCoatedObject)
public:
    QString FilePath;
    qint32 FileSize = 0; // whole kilobytes

    // Null when the name is not a backup date.
    TDateTime FileDate() const;
    QString FileName() const;
    bool IsCalcAttrNull(const QString &name) const override;

    static void Published(TPublisher<TBackupFile> &p)
    {
        p.Property("FileDate", &TBackupFile::FileDate);
        p.Property("FileName", &TBackupFile::FileName);
        p.Field("FilePath", &TBackupFile::FilePath);
        p.Field("FileSize", &TBackupFile::FileSize);
    }
};

class TBackupFiles : public TCoatedCollection
{
    K_COATED_COLLECTION(TBackupFiles, TCoatedCollection, TBackupFile)
};

// The list's order: the newest backup first (names are dates and numbers).
int CompareBackupFiles(const TBackupFile *a, const TBackupFile *b);
// Empties Files and fills it with the backup folder's files, sorted; a file
// under a backup's name that is surely none is left out.
void FillBackupFiles(TCoatedCollection &files);
// Brings Shown to Fresh's content keeping the items that stay, so that a view's
// current row survives; both are sorted.
void MergeBackupFiles(TCoatedCollection &shown, const TCoatedCollection &fresh);

class TfrmMain : public QDialog
{
    Q_OBJECT
public:
    // Raises when the backup folder cannot be made or watched.
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    void RefreshBackupFiles();
    TCoatedColDataSet *BackupFilesDataSet() const { return ccdBackupFiles; }
    TCoatedCollection *BackupFiles() const { return m_files.get(); }

private:
    class TBackupFolderChangeNotifier;
    class TBackupsLink;

    void CreateControls();
    void BackupFilesChanged();
    void ViewRowChanged(int row);
    TBackupFile *CurrentFile() const;
    void btnCopyNowClick();
    void btnDeleteClick();
    void btnRestoreClick();

    std::unique_ptr<TBackupFiles> m_files;
    TCoatedColDataSet *ccdBackupFiles = nullptr;
    TDataSource *dsBackupFiles = nullptr;
    std::unique_ptr<TBackupsLink> m_link;
    std::shared_ptr<TBackupFolderChangeNotifier> m_notifier;
    QString m_folder; // absolute, as registered with the watcher
    QLineEdit *edFolder = nullptr;
    QLabel *lblServerBackups = nullptr;
    QTableView *ugBackups = nullptr;
    QPushButton *btnCopyNow = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnRestore = nullptr;
    QPushButton *btnClose = nullptr;
};
