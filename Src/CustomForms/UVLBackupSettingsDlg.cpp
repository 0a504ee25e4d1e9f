/*
 * Edits the backup section of the data folder's INI file and starts the separate backup program on
 * exit. InitForm locates the file, AfterConstruction loads it and copies the section into
 * m_backup, and the editors work on that copy through codBackup. DoOK loads the file afresh,
 * replaces that one section and saves, so cancelling leaves the file untouched. StartBackupOnExit
 * works without the dialog and reads the same INI file for itself.
 */
#include "UVLBackupSettingsDlg.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKBackupIni.h"
#include "UKCoatedDataSet.h"
#include "UKException.h"
#include "UKKernelImages.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDatabase.h"
#include "UVLStartup.h"

#include <QDir>
#include "UKFileDialog.h"
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <class W>
W *BackupSettingsNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TfrmBackupSettingsDlg::TfrmBackupSettingsDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmBackupSettingsDlg"));
    setWindowTitle(KTr("Резервное копирование"));

    codBackup = BackupSettingsNamed(new TCoatedObjDataSet(this), "codBackup");
    dsBackup = BackupSettingsNamed(new TDataSource(this), "dsBackup");
    dsBackup->SetDataSet(codBackup);

    // The check box stands over the frame's caption, which only keeps its place.
    gbSettings = BackupSettingsNamed(new QGroupBox(pnlClient), "gbSettings");
    edOnExit = BackupSettingsNamed(new TDBEditorCheckBox(gbSettings), "edOnExit");
    edOnExit->setText(KTr("Выполнять резервное копирование при выходе из программы"));
    // The box is drawn over the frame's top line, so it fills its own background to hide what lies
    // beneath.
    edOnExit->setAutoFillBackground(true);
    edOnExit->SetDataSource(dsBackup);
    edOnExit->SetDataField(QStringLiteral("DoOnExit"));

    lblFolder = BackupSettingsNamed(new QLabel(KTr("Папка:"), gbSettings), "lblFolder");
    edFolder = BackupSettingsNamed(new TDBEditorText(gbSettings), "edFolder");
    edFolder->SetShowButton(true);
    edFolder->OnButtonClick = [this](TDBEditorText *) { SelectFolder(); };
    lblPeriodicity = BackupSettingsNamed(new QLabel(KTr("Периодичность:"), gbSettings), "lblPeriodicity");
    edPeriodicity = BackupSettingsNamed(new TDBEditorFixedStates(gbSettings), "edPeriodicity");
    // Each state is stored under the enum's number as text, and texts is indexed by that number.
    // The array therefore has to follow the enum's order and hold an entry for every value up to
    // bpCustom; 1 shows "Ежедневно", for example.
    edPeriodicity->UpdateStates([](TDBEditorStates &states) {
        const char *const texts[] = {"При каждом выходе", "Ежедневно", "Еженедельно", "Ежемесячно", "Произвольно"};
        for (int i = 0; i <= int(TBackupPeriodicity::bpCustom); ++i)
            states.AddState(QString::number(i), KTr(texts[i]));
    });
    lblInterval = BackupSettingsNamed(new QLabel(KTr("Интервал:"), gbSettings), "lblInterval");
    edInterval = BackupSettingsNamed(new TDBEditorNumeric(gbSettings), "edInterval");
    lblMaxFolderSize = BackupSettingsNamed(new QLabel(KTr("Максимальный суммарный размер файлов (мб):"), gbSettings), "lblMaxFolderSize");
    edMaxFolderSize = BackupSettingsNamed(new TDBEditorNumeric(gbSettings), "edMaxFolderSize");
    // The casts to TDBEditor give the four tuples one common type, which the braced list needs for
    // the loop.
    for (auto [label, editor, field] : {std::tuple{lblFolder, static_cast<TDBEditor *>(edFolder), "Folder"},
                                        std::tuple{lblPeriodicity, static_cast<TDBEditor *>(edPeriodicity), "Periodicity"},
                                        std::tuple{lblInterval, static_cast<TDBEditor *>(edInterval), "Interval"},
                                        std::tuple{lblMaxFolderSize, static_cast<TDBEditor *>(edMaxFolderSize),
                                                   "MaxFolderSize"}}) {
        label->setBuddy(editor);
        editor->SetDataSource(dsBackup);
        editor->SetDataField(QLatin1String(field));
    }
    // A lower bound of 0 is the sole range option set, so these editors put no upper limit on the
    // number.
    for (TDBEditorNumeric *e : {edInterval, edMaxFolderSize}) {
        e->MinValue = 0;
        e->RangeOptions = nroUseMinValue;
        e->setMaximumWidth(120);
    }
    edFolder->setMinimumWidth(260);

    auto *grid = new QGridLayout(gbSettings);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setVerticalSpacing(8);
    grid->addWidget(lblFolder, 0, 0);
    grid->addWidget(edFolder, 0, 1);
    grid->addWidget(lblPeriodicity, 1, 0);
    grid->addWidget(edPeriodicity, 1, 1);
    grid->addWidget(lblInterval, 2, 0);
    grid->addWidget(edInterval, 2, 1, Qt::AlignLeft);
    grid->addWidget(lblMaxFolderSize, 3, 0);
    grid->addWidget(edMaxFolderSize, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    ClientLayout()->setContentsMargins(8, 8, 8, 8);
    ClientLayout()->addWidget(gbSettings);
    ClientLayout()->addStretch(1);

    setTabOrder(edOnExit, edFolder);
    setTabOrder(edFolder, edPeriodicity);
    setTabOrder(edPeriodicity, edInterval);
    setTabOrder(edInterval, edMaxFolderSize);
    setTabOrder(edMaxFolderSize, btnOK);
    setTabOrder(btnOK, btnCancel);

    // Any of the three events can change whether the interval applies: an edited field, another
    // record, or the data set opening and closing. The source is attached last, when the handlers
    // are in place.
    m_dataChange.OnRecordChanged = [this](TField *) { UpdateInterval(); };
    m_dataChange.OnDataSetChanged = [this] { UpdateInterval(); };
    m_dataChange.OnActiveChanged = [this] { UpdateInterval(); };
    m_dataChange.SetDataSource(dsBackup);
}

// The link is cut first, so closing the data set no longer calls UpdateInterval. The close is
// needed here because m_backup is destroyed with the members, before QObject deletes the child
// data set that shows it.
TfrmBackupSettingsDlg::~TfrmBackupSettingsDlg()
{
    m_dataChange.SetDataSource(nullptr);
    codBackup->Close();
}

// Valid after InitForm, which creates m_ini.
const QString &TfrmBackupSettingsDlg::IniFileName() const
{
    return m_ini->FileName();
}

// Finds the INI file from the open database's program file and path, and so asserts that a
// database is there. The file is not read yet; AfterConstruction does that.
void TfrmBackupSettingsDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    const IDatabasePtr db = GetDatabase();
    KernelAssert(db != nullptr, QStringLiteral("TfrmBackupSettingsDlg: no data folder"));
    m_ini = std::make_unique<TBackupIni>();
    m_ini->SetFileName(TObjectAsIni::LocateIniFileFor(db->GetProgramFile(), db->GetProgramFile(), db->GetPath()));
    m_backup = std::make_unique<TIniBackupSection>();
    if (TStoredImage *image = GetKernelImages().Find(QStringLiteral("Backup")))
        setWindowIcon(image->GetIcon());
}

void TfrmBackupSettingsDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    m_ini->Load();
    // A copy, so edits do not reach m_ini.
    m_backup->Assign(*m_ini->Backup);
    codBackup->SetObject(m_backup.get());
    codBackup->Open();
    adjustSize();
    PlaceOnExitOverFrame();
}

void TfrmBackupSettingsDlg::resizeEvent(QResizeEvent *event)
{
    TfrmGenericMDIDlg::resizeEvent(event);
    PlaceOnExitOverFrame();
}

// The number of spaces is rounded up: a check box 350 pixels wide and spaces of 4 give (350 + 3) /
// 4 = 88 spaces, or 352 pixels. The lower bound of 1 prevents a division by zero. The title is set
// just when it differs, as this also runs on every resize.
void TfrmBackupSettingsDlg::PlaceOnExitOverFrame()
{
    // A caption of spaces as wide as the check box keeps the frame's line open under it.
    const int width = edOnExit->sizeHint().width();
    const int space = std::max(1, gbSettings->fontMetrics().horizontalAdvance(u' '));
    const QString caption((width + space - 1) / space, u' ');
    if (gbSettings->title() != caption)
        gbSettings->setTitle(caption);
    edOnExit->setGeometry(8, 0, width, edOnExit->sizeHint().height());
    edOnExit->raise();
}

// The interval counts for the custom periodicity alone. The null test is separate because the
// Periodicity member has a value to compare even when the attribute is null.
void TfrmBackupSettingsDlg::UpdateInterval()
{
    edInterval->setEnabled(codBackup->Active()
                           && m_backup->Periodicity == TBackupPeriodicity::bpCustom
                           && !m_backup->IsAttrNull(QStringLiteral("Periodicity")));
}

QString TfrmBackupSettingsDlg::FolderToBrowse() const
{
    return ExpandRelativePath(edFolder->text(), m_ini->FileName());
}

// An empty answer means no folder was chosen and changes nothing. Otherwise the folder is written
// through the data set's field, after Edit(), and is stored as a clean absolute path.
void TfrmBackupSettingsDlg::SelectFolder()
{
    const QString folder = AskExistingDirectory(this, QString(), FolderToBrowse());
    if (folder.isEmpty())
        return;
    codBackup->Edit();
    codBackup->FieldByName(QStringLiteral("Folder"))->SetValue(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

void TfrmBackupSettingsDlg::DoOK()
{
    // Finishes a pending edit first, since m_backup is what gets copied into the file below.
    codBackup->CheckBrowseMode();
    // Read again, so that [DB] and whatever changed meanwhile stay as they are.
    TBackupIni ini;
    ini.SetFileName(m_ini->FileName());
    ini.Load();
    ini.Backup->Assign(*m_backup);
    ini.Save();
}

// Does nothing when DoOnExit is off. The periodicity is not looked at here; the program is started
// with "-b" on each exit.
void StartBackupOnExit(const QString &programFile, const QString &subfolder)
{
    TBackupIni ini;
    ini.SetFileName(TObjectAsIni::LocateIniFileFor(programFile, programFile, subfolder));
    ini.Load();
    if (!ini.Backup->DoOnExit)
        return;
    // With the subfolder "home" the arguments are "-b" and "subfolder=home".
    QStringList arguments{QStringLiteral("-b")};
    if (!subfolder.isEmpty())
        arguments << QStringLiteral("subfolder=") + subfolder;
    QProcess process;
    // Resolved against the program's own file, so the current directory plays no part.
    process.setProgram(ExpandRelativePath(QStringLiteral("Backup"), programFile));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached returns once the process is launched, and the child goes on after this program
    // ends. A failed start is raised with the path and the system's reason.
    if (!process.startDetached())
        RaiseKernelErrorFmt(KTr("Не удается запустить программу \"%s\": %s"), {process.program(), process.errorString()});
}

namespace {
// Registers the form, the image that InitForm looks up by the same name "Backup", and the starter
// used on exit. It runs during static initialisation.
const bool UVLBackupSettingsDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("BackupSettingsDlg");
    info.FormClass = FormClassOf<TfrmBackupSettingsDlg>();
    info.Register();
    RegisterKernelImage(QStringLiteral("Backup"), QStringLiteral(":/vl/icons/<size>/media-floppy.png"));
    RegisterBackupOnExitStarter(StartBackupOnExit);
    return true;
}();
} // namespace

#include "moc_UVLBackupSettingsDlg.cpp"
