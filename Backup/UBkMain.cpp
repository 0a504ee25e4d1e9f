/*
 * Shows the backup folder as a grid and runs the user's backup, delete and restore commands on it.
 * Data flows one way: the folder is read into a fresh sorted collection, which is merged into the
 * one the dataset serves, and the grid displays the dataset through a proxy that adds titles. The
 * current row is kept equal in dataset and grid by two handlers that call each other until both
 * agree. A folder watcher and the commands themselves trigger the merge. A static object registers
 * the window with the start-up code, which runs it when no unattended backup is asked for.
 */
#include "UBkMain.h"

#include "UBkSettings.h"
#include "UBkUtil.h"
#include "UKApplication.h"
#include "UKDelayedCursor.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// ---------------------------------------------------------------------------
// TBackupFile

TDateTime TBackupFile::FileDate() const
{
    // The date is parsed from the name's first 16 characters, so a numbered backup such as
    // "2024-05-01 18_30_2.fbk" gives 18:30 like its unnumbered sibling. The file's own time stamp
    // plays no part.
    TDateTime date;
    return TryGetBackupFileDate(FilePath, date) ? date : TDateTime();
}

QString TBackupFile::FileName() const
{
    return QFileInfo(FilePath).fileName();
}

// Has to agree with FileDate(): that getter can only answer an empty TDateTime for a name without
// a date, and this is what tells the dataset that the value is null. Names are matched in any
// case; attributes not computed here go to the base class.
bool TBackupFile::IsCalcAttrNull(const QString &name) const
{
    if (name.compare(QLatin1String("FileDate"), Qt::CaseInsensitive) == 0)
    {
        TDateTime date;
        return !TryGetBackupFileDate(FilePath, date);
    }
    if (name.compare(QLatin1String("FileName"), Qt::CaseInsensitive) == 0)
        return false;
    return TCoatedObject::IsCalcAttrNull(name);
}

// Negating the name order puts the newest first. Of one minute's backups "_2" and "_10", the name
// comparison gives -1 because numbers compare as numbers; negated it is 1, so "_10" is listed
// above "_2".
int CompareBackupFiles(const TBackupFile *a, const TBackupFile *b)
{
    return -CompareBackupFileNames(a->FilePath, b->FilePath);
}

namespace {

// Adapts the typed comparison to the signature Sort takes. The casts hold only for collections
// whose items are TBackupFile, as TBackupFiles declares.
int CompareItems(TCoatedObject *a, TCoatedObject *b)
{
    return CompareBackupFiles(static_cast<TBackupFile *>(a), static_cast<TBackupFile *>(b));
}

TBackupFile *FileAt(const TCoatedCollection &files, int index)
{
    return static_cast<TBackupFile *>(files.GetItem(index));
}

} // namespace

void FillBackupFiles(TCoatedCollection &files)
{
    files.Clear();
    const QStringList names = ListBackupFiles();
    // Sizes are taken for the whole list before any name is skipped, so that sizes[i] belongs to
    // names[i] throughout the loop.
    const QList<qint64> sizes = GetFileSizes(names);
    for (int i = 0; i < names.size(); ++i)
    {
        // Nothing to restore from.
        if (IsSurelyNoBackup(names[i]))
            continue;
        auto *file = static_cast<TBackupFile *>(files.Add());
        file->SetAttrValue(QStringLiteral("FilePath"), names[i]);
        // Rounds down: 5000 bytes show as 4 and anything under 1024 as 0. A file that cannot be
        // opened also counts as 0.
        file->SetAttrValue(QStringLiteral("FileSize"), qint32(sizes[i] / 1024));
    }
    // The directory listing comes unsorted, and MergeBackupFiles relies on this order.
    files.Sort(CompareItems);
}

// One pass over two lists in the same order. With shown C, A and fresh D, C, B: D is inserted
// before C, C is kept as the same object, B is inserted before A, and A falls to the final
// trimming. Clearing and refilling instead would destroy the items a view stands on.
void MergeBackupFiles(TCoatedCollection &shown, const TCoatedCollection &fresh)
{
    for (int i = 0; i < fresh.LoadedCount(); ++i)
    {
        const TBackupFile *f = FileAt(fresh, i);
        // Shown items sorting before the fresh one have vanished.
        while (i < shown.LoadedCount() && CompareBackupFiles(FileAt(shown, i), f) < 0)
            shown.Delete(i);
        // Either the shown list has ended or its item sorts after the fresh one, so the fresh file
        // is new here. The inserted item is blank and gets its values just below.
        if (i >= shown.LoadedCount() || CompareBackupFiles(FileAt(shown, i), f) > 0)
            shown.Insert(i);
        TBackupFile *s = FileAt(shown, i);
        // True for an item just inserted, and for a kept one whose name changed only in letter
        // case, which the comparison treats as equal.
        if (s->FilePath != f->FilePath)
        {
            s->SetAttrValue(QStringLiteral("FilePath"), f->FilePath);
            // Both attributes are computed from FilePath and have no setter of their own, so their
            // change must be announced explicitly.
            s->NotifyAttrsChanged(QStringLiteral("FileDate;FileName"));
        }
        s->SetAttrValueIfChanged(QStringLiteral("FileSize"), f->FileSize);
    }
    // Everything past the fresh count sorts after the last fresh file and is gone from the folder.
    // With an empty fresh list the loop above never runs and this removes all items.
    while (shown.LoadedCount() > fresh.LoadedCount())
        shown.Delete(shown.LoadedCount() - 1);
}

// ---------------------------------------------------------------------------
// TfrmMain

class TfrmMain::TBackupFolderChangeNotifier : public IFolderChangeNotifier
{
public:
    explicit TBackupFolderChangeNotifier(TfrmMain *form)
        : m_form(form)
    {
    }
    void FolderChanged(const QString &) override
    {
        if (m_form)
            m_form->RefreshBackupFiles();
    }

private:
    // Becomes null when the form is destroyed, so a notification arriving later does nothing
    // instead of reaching a dead window.
    QPointer<TfrmMain> m_form;
};

// Passes every dataset event to one handler, which works out the buttons and the grid row from the
// present state and so needs no details of the event.
class TfrmMain::TBackupsLink : public TDataLink
{
public:
    explicit TBackupsLink(TfrmMain *form)
        : m_form(form)
    {
    }
    void ActiveChanged() override { m_form->BackupFilesChanged(); }
    void DataSetChanged() override { m_form->BackupFilesChanged(); }
    void DataSetScrolled(int) override { m_form->BackupFilesChanged(); }

private:
    // A plain pointer: the form owns this link and resets it first in its destructor.
    TfrmMain *m_form;
};

namespace {

// The grid's column titles over the dataset's rows, which stay the dataset's own.
class TBackupColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Titles are chosen by field name rather than by section number, so reordering the published
    // properties cannot mislabel a column. Other roles, the vertical header and unknown fields
    // fall through to the base class.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            if (auto *ds = qobject_cast<TCoatedDataSet *>(sourceModel()); ds && section < ds->FieldCount())
            {
                const QString name = ds->Field(section)->FieldName();
                if (name == QLatin1String("FileDate"))
                    return KTr("Дата");
                if (name == QLatin1String("FileName"))
                    return KTr("Файл");
                if (name == QLatin1String("FileSize"))
                    return KTr("Размер (кб)");
            }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

// The order matters: the dataset must exist before CreateControls gives it to the grid's model,
// and it must be open before columns are looked up by field. The watcher is registered last, when
// a refresh finds everything in place.
TfrmMain::TfrmMain(QWidget *parent)
    : QDialog(parent)
    , m_files(std::make_unique<TBackupFiles>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(KTr("Восстановление базы данных"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(461, 323);
    resize(461, 323);

    ccdBackupFiles = new TCoatedColDataSet(this);
    ccdBackupFiles->setObjectName(QStringLiteral("ccdBackupFiles"));
    ccdBackupFiles->SetReadOnly(true);
    dsBackupFiles = new TDataSource(this);
    dsBackupFiles->setObjectName(QStringLiteral("dsBackupFiles"));
    dsBackupFiles->SetDataSet(ccdBackupFiles);
    CreateControls();

    edFolder->setText(BackupSettings().Backup->Folder);
    FillBackupFiles(*m_files);
    ccdBackupFiles->SetCollection(m_files.get());
    ccdBackupFiles->Open();
    const struct
    {
        const char *Field;
        int Width;
    } widths[] = {{"FileDate", 107}, {"FileName", 242}, {"FileSize", 81}};
    // Hides every column first, so that a field published later, like FilePath now, stays out of
    // the grid until it is given a width here.
    for (int i = 0; i < ccdBackupFiles->FieldCount(); ++i)
        ugBackups->setColumnHidden(i, true);
    for (const auto &w : widths)
    {
        const int column = ccdBackupFiles->FieldByName(QLatin1String(w.Field))->Index();
        ugBackups->setColumnHidden(column, false);
        ugBackups->setColumnWidth(column, w.Width);
    }
    // Backups are named to the minute, so the date shows no seconds. Qt's default
    // font is wider than the one the widths were drawn for: the date and size columns
    // take what their texts and titles need from the name column, whose names are short.
    TField *date = ccdBackupFiles->FieldByName(QStringLiteral("FileDate"));
    // For a null date the text is left as it was passed in.
    date->OnGetText = [](const TField *, const TVariant &value, bool, QString &text) {
        if (!value.IsNullOrEmpty())
            text = FormatDateTime(u"dd.mm.yyyy hh:nn", value.AsDateTime());
    };
    const int name = ccdBackupFiles->FieldByName(QStringLiteral("FileName"))->Index();
    const struct
    {
        const char *Field;
        QString Widest;
    } needs[] = {{"FileDate", QStringLiteral("00.00.0000 00:00")}, {"FileSize", QString()}};
    for (const auto &n : needs)
    {
        const int column = ccdBackupFiles->FieldByName(QLatin1String(n.Field))->Index();
        // The need is the larger of the sample text plus 12 pixels and the title's own hint;
        // FileSize has no sample, so its title decides. If the date needs 120 pixels instead of
        // 107, the name column drops from 242 to 229 and the total stays 430.
        const int need = std::max(ugBackups->fontMetrics().horizontalAdvance(n.Widest) + 12,
                                  ugBackups->horizontalHeader()->sectionSizeHint(column));
        if (need > ugBackups->columnWidth(column))
        {
            ugBackups->setColumnWidth(name, ugBackups->columnWidth(name) - (need - ugBackups->columnWidth(column)));
            ugBackups->setColumnWidth(column, need);
        }
    }
    m_link = std::make_unique<TBackupsLink>(this);
    m_link->SetDataSource(dsBackupFiles);
    // The dataset was opened before the link existed, so the buttons and the grid row are brought
    // up to date here once.
    BackupFilesChanged();

    m_notifier = std::make_shared<TBackupFolderChangeNotifier>(this);
    m_folder = BackupFolder();
    // A server's folder is neither made nor watched from here; on another
    // computer than the server's it is not there at all.
    const QString server = BackupSettings().DB->ServerName.trimmed();
    if (server.isEmpty())
        MakeBackupFolder(m_folder);
    if (server.isEmpty() || BackupFolderInSight(m_folder))
    {
        GetFolderWatcher().RegisterFolder(m_folder, m_notifier);
        return;
    }
    // Reached only for a server database whose folder this computer cannot use; the label stays
    // hidden otherwise.
    lblServerBackups->setText(
        Format(KTr("Резервные копии хранятся на сервере баз данных \"%s\" в папке \"%s\", которой на этом "
                   "компьютере не видно. Кнопка \"Резервная копия\" делает копию туда. Восстановить базу данных "
                   "из копии можно в этом окне на компьютере, где работает сервер: там копии видны в списке."),
               {server, m_folder}));
    lblServerBackups->show();
}

// The link goes first, so that closing the dataset no longer calls into the form. The collection
// is detached because m_files is destroyed with the members, while the dataset, a child object,
// lives on until the QObject base is destroyed.
TfrmMain::~TfrmMain()
{
    GetFolderWatcher().UnregisterFolder(m_folder, m_notifier.get());
    m_link.reset();
    ccdBackupFiles->Close();
    ccdBackupFiles->SetCollection(nullptr);
}

void TfrmMain::CreateControls()
{
    auto *root = new QVBoxLayout(this);

    auto *pnlFolder = new QWidget(this);
    pnlFolder->setObjectName(QStringLiteral("pnlFolder"));
    auto *folderRow = new QHBoxLayout(pnlFolder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    auto *lblFolder = new QLabel(KTr("Папка:"), pnlFolder);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    edFolder = new QLineEdit(pnlFolder);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setReadOnly(true);
    lblFolder->setBuddy(edFolder);
    folderRow->addWidget(lblFolder);
    folderRow->addWidget(edFolder, 1);
    root->addWidget(pnlFolder);

    lblServerBackups = new QLabel(this);
    lblServerBackups->setObjectName(QStringLiteral("lblServerBackups"));
    lblServerBackups->setWordWrap(true);
    lblServerBackups->hide();
    root->addWidget(lblServerBackups);

    ugBackups = new QTableView(this);
    ugBackups->setObjectName(QStringLiteral("ugBackups"));
    auto *columns = new TBackupColumns(ugBackups);
    columns->setSourceModel(ccdBackupFiles);
    ugBackups->setModel(columns);
    ugBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ugBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    ugBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    ugBackups->verticalHeader()->hide();
    ugBackups->setWordWrap(false);
    root->addWidget(ugBackups, 1);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the old one.
    connect(ugBackups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { ViewRowChanged(current.row()); });

    auto *pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    const auto makeButton = [&](QPushButton *&button, const char *name, const QString &text) {
        button = new QPushButton(text, pnlButtons);
        button->setObjectName(QLatin1String(name));
        // Buttons in a dialog are auto-default otherwise, and the focused one would then take
        // Enter from btnRestore.
        button->setAutoDefault(false);
    };
    makeButton(btnCopyNow, "btnCopyNow", KTr("Резервная копия"));
    makeButton(btnDelete, "btnDelete", KTr("Удалить"));
    makeButton(btnRestore, "btnRestore", KTr("Восстановить"));
    makeButton(btnClose, "btnClose", KTr("Выход"));
    btnRestore->setDefault(true);
    buttons->addWidget(btnCopyNow);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    root->addWidget(pnlButtons);

    connect(btnCopyNow, &QPushButton::clicked, this, Guarded([this] { btnCopyNowClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnRestore, &QPushButton::clicked, this, Guarded([this] { btnRestoreClick(); }));
    // Escape rejects the dialog, as the cancel button would.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edFolder, ugBackups);
    setTabOrder(ugBackups, btnCopyNow);
    setTabOrder(btnCopyNow, btnDelete);
    setTabOrder(btnDelete, btnRestore);
    setTabOrder(btnRestore, btnClose);
}


// Null when the dataset has no current record, so callers check it.
TBackupFile *TfrmMain::CurrentFile() const
{
    return static_cast<TBackupFile *>(ccdBackupFiles->CurrentObject());
}

// Reads the folder into a temporary collection and merges it, so running it again with nothing
// changed alters no item. The watcher's notifier and the copy and delete commands all come here.
void TfrmMain::RefreshBackupFiles()
{
    TBackupFiles fresh;
    FillBackupFiles(fresh);
    MergeBackupFiles(*m_files, fresh);
}

// Moving the grid's current index leads to ViewRowChanged, which sets the dataset's row. The row
// comparison ends the circle: when the user moved in the grid, both rows are already equal and
// nothing is set again.
void TfrmMain::BackupFilesChanged()
{
    const bool any = ccdBackupFiles->Active() && !ccdBackupFiles->IsEmpty();
    btnDelete->setEnabled(any);
    btnRestore->setEnabled(any);
    // The grid follows the dataset's current record, which survives refreshes.
    const int row = ccdBackupFiles->CurrentRow();
    const QModelIndex current = ugBackups->currentIndex();
    if (row >= 0 && current.row() != row)
    {
        const QModelIndex index = ugBackups->model()->index(row, current.isValid() ? current.column() : 0);
        ugBackups->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TfrmMain::ViewRowChanged(int row)
{
    // The row is -1 when the view has no current index; the dataset then keeps its own record.
    if (row >= 0)
        ccdBackupFiles->SetCurrentRow(row);
}

void TfrmMain::btnCopyNowClick()
{
    QString file;
    {
        // The inner block ends the busy cursor before the message box opens, also when MakeBackup
        // raises.
        const ICursorHolderPtr cursor = GetDelayedCursor();
        // False skips the thinning by periodicity, but the folder's size limit still applies, so
        // older backups may be removed here too.
        file = MakeBackup(false);
    }
    ShowMessageOK(Format(KTr("Резервное копирование успешно выполнено в файл %s."), {QFileInfo(file).fileName()}));
    // Needed where no watcher is registered, as with a server's folder out of sight.
    RefreshBackupFiles();
}

void TfrmMain::btnDeleteClick()
{
    TBackupFile *file = CurrentFile();
    if (!file)
        return;
    // Copied before the question: while it is open a refresh may delete the item that file points
    // to.
    const QString path = file->FilePath;
    if (!AskYesNo(Format(KTr("Вы действительно хотите удалить резервную копию %s?"), {file->FileName()})))
        return;
    // A file that vanished meanwhile fails here as well; the raise then skips the refresh.
    if (std::remove(QFile::encodeName(path).constData()) != 0)
        RaiseSystemError(errno);
    RefreshBackupFiles();
}

void TfrmMain::btnRestoreClick()
{
    TBackupFile *file = CurrentFile();
    if (!file)
        return;
    // The row may go while the question is open; the file chosen is the one asked about.
    const QString path = file->FilePath;
    const QString name = file->FileName();
    if (!AskYesNo(Format(KTr("Перезаписать текущую базу данных из файла %s?"), {name})))
        return;
    {
        const ICursorHolderPtr cursor = GetDelayedCursor();
        // Raises on failure, also when the database is in use, so the success message is reached
        // only with the new database in place.
        RestoreDatabase(path);
    }
    ShowMessageOK(Format(KTr("База данных восстановлена из файла %s."), {name}));
}

namespace {
// Its constructor runs during static initialisation, before main, so the start-up code can open
// the window without knowing its class. An exception from the form's constructor passes through
// the runner to RunBackupUtility, which reports it and answers 1.
const struct TBkMainRegistrar
{
    TBkMainRegistrar()
    {
        RegisterBackupWindowRunner([] {
            TfrmMain form;
            form.exec();
            return 0;
        });
    }
} bkMainRegistrar;
} // namespace

#include "moc_UBkMain.cpp"
