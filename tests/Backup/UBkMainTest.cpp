/*
 * Runs the restore window TfrmMain against files in a temporary folder and a real database, and
 * checks what its grid, labels and buttons show and do. A test lays out its files, loads the
 * settings and then builds the window, in that order, because the window works from the loaded
 * settings. Later changes are made in the folder behind the window's back, and the test waits
 * until the list catches up. Message boxes get their answers queued before the click that opens
 * them. The closing test covers the wait for a child process and needs no window.
 */
#include "UBkMain.h"

#include "BackupTestFolder.h"
#include "UBkUtil.h"
#include "UKUtil.h"
#include "WindowTestSupport.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace WindowTest;

namespace {

// Adds the window and ways to read it to the folder of the base fixture. The grid is read through
// its model, so a check sees the same texts and row order as the user.
class UBkMainTest : public TBackupTestFolder
{
protected:
    // The window goes first and the events it left are processed while the settings still exist;
    // the base TearDown then frees them. The other order would leave a living window with freed
    // settings.
    void TearDown() override
    {
        m_form.reset();
        PumpEvents();
        TBackupTestFolder::TearDown();
    }

    // Makes the backup folder if needed and a file of exactly Size bytes, with no real backup
    // content. That is enough for the list, but such a file cannot be restored. A failed ASSERT
    // leaves just this helper, not the calling test.
    void MakeFile(const QString &name, qint64 size) const
    {
        QDir().mkpath(BackupDir());
        QFile f(BackupDir() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size));
    }
    // Loads the INI as it was last written, then builds and shows the window. Files made before
    // this call are found at opening; files made after it have to come through the folder watcher.
    void Open()
    {
        Load();
        m_form = std::make_unique<TfrmMain>();
        m_form->show();
        PumpEvents();
    }
    QTableView *Grid() const { return RequireWidget<QTableView>(m_form.get(), QStringLiteral("ugBackups")); }
    QAbstractButton *Button(const char *name) const
    {
        return RequireWidget<QAbstractButton>(m_form.get(), QLatin1String(name));
    }
    // The field's index in the data set serves as the model's column, so the tests do not depend
    // on the order of the columns.
    int Column(const char *field) const { return m_form->BackupFilesDataSet()->FieldByName(QLatin1String(field))->Index(); }
    QString Cell(int row, const char *field) const
    {
        const QAbstractItemModel *m = Grid()->model();
        return m->data(m->index(row, Column(field))).toString();
    }
    QStringList Names() const
    {
        QStringList names;
        for (int r = 0; r < Grid()->model()->rowCount(); ++r)
            names << Cell(r, "FileName");
        return names;
    }
    // The current row's file name, or an empty string when there is no current row or it is not
    // highlighted. Both are checked because a view can keep a current index whose row is not
    // selected.
    QString Selected() const
    {
        const QModelIndex i = Grid()->currentIndex();
        const bool selected = Grid()->selectionModel()->isRowSelected(i.row(), QModelIndex());
        return i.isValid() && selected ? Cell(i.row(), "FileName") : QString();
    }
    // Goes to the file name's cell, since a hidden column such as FilePath is a poor place for the
    // current index.
    void Select(int row) const
    {
        Grid()->setCurrentIndex(Grid()->model()->index(row, Column("FileName")));
    }
    // The list after the folder watcher has told the window.
    bool ListBecomes(const QStringList &names) const
    {
        // Compares the whole list with its order, so a missing, extra or misplaced name keeps the
        // wait going until it times out and gives false.
        return WaitUntil([&] { return Names() == names; }, 3000);
    }
    void Shot(const QString &name) const
    {
        const QString path = ShotPath(name, Path(QStringLiteral("shots")));
        ASSERT_TRUE(GrabToPng(m_form.get(), path));
        // A window that failed to paint gives a picture of one or a few colours; more than 8 means
        // that something was drawn.
        EXPECT_GT(DistinctColours(QImage(path)), 8);
    }

    // Null until a test builds the window; TearDown destroys it.
    std::unique_ptr<TfrmMain> m_form;
};

TEST_F(UBkMainTest, ListsTheBackupsNewestFirst)
{
    MakeFile(QStringLiteral("2024-03-05 09_07.fbk"), 2048);
    // A name without a date is still listed, above the dated ones. readme.txt is left out for its
    // extension.
    MakeFile(QStringLiteral("notes.fbk"), 3000);
    MakeFile(QStringLiteral("2024-03-06 10_00.fbk"), 1023);
    MakeFile(QStringLiteral("readme.txt"), 10);
    Open();

    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Восстановление базы данных"));
    EXPECT_EQ(m_form->minimumSize(), QSize(461, 323));
    EXPECT_EQ(RequireWidget<QLineEdit>(m_form.get(), QStringLiteral("edFolder"))->text(), QStringLiteral("Backups"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("notes.fbk"), QStringLiteral("2024-03-06 10_00.fbk"),
                                    QStringLiteral("2024-03-05 09_07.fbk")}));
    const QAbstractItemModel *m = Grid()->model();
    const struct
    {
        const char *Field;
        const char *Title;
        int Width;
    } columns[] = {{"FileDate", "Дата", 107}, {"FileName", "Файл", 242}, {"FileSize", "Размер (кб)", 81}};
    for (const auto &c : columns)
    {
        EXPECT_EQ(m->headerData(Column(c.Field), Qt::Horizontal).toString(), QString::fromUtf8(c.Title));
        // The name column may give up width to the other two, down to 200. With the total kept at
        // 430, the date and size columns can gain 42 together for longer titles. QByteArray makes
        // the comparison one of text, not of pointers.
        EXPECT_GE(Grid()->columnWidth(Column(c.Field)), c.Field == QByteArray("FileName") ? 200 : c.Width);
        if (c.Field != QByteArray("FileName"))
        {
            EXPECT_GE(Grid()->columnWidth(Column(c.Field)), Grid()->horizontalHeader()->sectionSizeHint(Column(c.Field)))
                << "the title is cut";
        }
    }
    // The three columns keep their total, so that they fit the smallest window.
    EXPECT_EQ(Grid()->columnWidth(Column("FileDate")) + Grid()->columnWidth(Column("FileName"))
                  + Grid()->columnWidth(Column("FileSize")),
              107 + 242 + 81);
    EXPECT_TRUE(Grid()->isColumnHidden(Column("FilePath")));
    // Sizes are whole kilobytes rounded down: 3000 bytes give 2, 1023 give 0 and 2048 give 2.
    EXPECT_EQ(Cell(0, "FileSize"), QStringLiteral("2"));
    EXPECT_EQ(Cell(1, "FileSize"), QStringLiteral("0"));
    EXPECT_EQ(Cell(2, "FileSize"), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, "FileDate"), QString());
    // The date is taken from the file's name: the file itself was written a moment ago. For the
    // same reason notes.fbk above has an empty date.
    EXPECT_EQ(Cell(1, "FileDate"), QStringLiteral("06.03.2024 10:00"));

    auto *restore = qobject_cast<QPushButton *>(Button("btnRestore"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isDefault());
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_TRUE(Button("btnDelete")->isEnabled());
    Shot(QStringLiteral("BackupWindow-rows.png"));

    // Escape stands for "Выход".
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is sent to the grid, as when the grid has the focus, and must still close the window
    // instead of being swallowed there.
    QApplication::sendEvent(Grid(), &escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
}

// Backups of one minute come by their number, the newest first; a file under
// a backup's name that is none (an empty one, a database: what a killed
// backup left) is not offered, so the newest real backup is the one selected.
TEST_F(UBkMainTest, BackupsOfOneMinuteComeByNumberAndWhatIsNoBackupIsLeftOut)
{
    MakeFile(QStringLiteral("2024-03-05 09_07.fbk"), 2048);
    MakeFile(QStringLiteral("2024-03-05 09_07_2.fbk"), 2048);
    // Number 10 tells a numeric order from a textual one: compared as text, "_2" would come out
    // above "_10". The name without a number is the first of its minute and so stands last.
    MakeFile(QStringLiteral("2024-03-05 09_07_10.fbk"), 2048);
    // This file and the next have later dates than the real backups, so they would head the list
    // and take the selection if they were let in.
    MakeFile(QStringLiteral("2024-03-06 10_00.fbk"), 0);
    // The copy needs the backup folder to exist already; the MakeFile calls above have made it.
    ASSERT_TRUE(QFile::copy(DatabasePath(), BackupDir() + QStringLiteral("/2024-03-06 11_00.fbk")));
    Open();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("2024-03-05 09_07_10.fbk"), QStringLiteral("2024-03-05 09_07_2.fbk"),
                                    QStringLiteral("2024-03-05 09_07.fbk")}));
    EXPECT_EQ(Selected(), QStringLiteral("2024-03-05 09_07_10.fbk"));
    Shot(QStringLiteral("BackupWindow-one-minute.png"));

    // One that arrives while the window is open takes its place among them.
    MakeFile(QStringLiteral("2024-03-05 09_07_9.fbk"), 2048);
    // Number 9 has to land between 10 and 2, not at the top as the latest arrival.
    EXPECT_TRUE(ListBecomes({QStringLiteral("2024-03-05 09_07_10.fbk"), QStringLiteral("2024-03-05 09_07_9.fbk"),
                             QStringLiteral("2024-03-05 09_07_2.fbk"), QStringLiteral("2024-03-05 09_07.fbk")}))
        << Names().join(u' ').toStdString();
    EXPECT_EQ(Selected(), QStringLiteral("2024-03-05 09_07_10.fbk"));
}

TEST_F(UBkMainTest, FollowsTheFolderKeepingTheSelection)
{
    MakeFile(QStringLiteral("2024-03-05 09_07.fbk"), 1024);
    MakeFile(QStringLiteral("2024-03-06 10_00.fbk"), 1024);
    MakeFile(QStringLiteral("2024-03-04 08_00.fbk"), 1024);
    Open();
    // Row 1 is the middle date, so there are neighbours on both sides for the deletion below.
    Select(1);
    ASSERT_EQ(Selected(), QStringLiteral("2024-03-05 09_07.fbk"));

    // The main program's backup on exit, while the window is open.
    MakeFile(QStringLiteral("2024-03-07 18_30.fbk"), 4096);
    ASSERT_TRUE(ListBecomes({QStringLiteral("2024-03-07 18_30.fbk"), QStringLiteral("2024-03-06 10_00.fbk"),
                             QStringLiteral("2024-03-05 09_07.fbk"), QStringLiteral("2024-03-04 08_00.fbk")}));
    // The new file pushes the selected one from row 1 to row 2. The selection follows the file,
    // not the row number; otherwise a restore or delete would act on another backup.
    EXPECT_EQ(Selected(), QStringLiteral("2024-03-05 09_07.fbk"));

    // The selected file deleted from outside: a neighbour takes the selection.
    ASSERT_TRUE(QFile::remove(BackupDir() + QStringLiteral("/2024-03-05 09_07.fbk")));
    ASSERT_TRUE(ListBecomes({QStringLiteral("2024-03-07 18_30.fbk"), QStringLiteral("2024-03-06 10_00.fbk"),
                             QStringLiteral("2024-03-04 08_00.fbk")}));
    // The deleted file was in row 2, and the older one below it has moved up into that row.
    EXPECT_EQ(Selected(), QStringLiteral("2024-03-04 08_00.fbk"));
    // The data set's current record must agree with the row highlighted in the grid.
    EXPECT_EQ(static_cast<TBackupFile *>(m_form->BackupFilesDataSet()->CurrentObject())->FileName(),
              QStringLiteral("2024-03-04 08_00.fbk"));

    // A file growing outside, no name changing.
    {
        // The inner block closes the file, so that the added bytes are on disk before the wait
        // begins.
        QFile f(BackupDir() + QStringLiteral("/2024-03-06 10_00.fbk"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(10 * 1024, 'x'));
    }
    // 1024 bytes plus 10 * 1024 make 11264, which is 11 KB. The names stay the same, so the wait
    // has to look at the size cell.
    EXPECT_TRUE(WaitUntil([&] { return Cell(1, "FileSize") == QStringLiteral("11"); }, 3000)) << Cell(1, "FileSize").toStdString();
    EXPECT_EQ(Selected(), QStringLiteral("2024-03-04 08_00.fbk"));
}

TEST_F(UBkMainTest, DeleteAndCopyNow)
{
    MakeFile(QStringLiteral("2020-01-01 10_00.fbk"), 1024);
    MakeFile(QStringLiteral("2020-01-02 10_00.fbk"), 1024);
    Open();
    Select(0);
    {
        TDialogAnswerer answers;
        // The answer is queued first because the message box opens during the click, and the click
        // does not return until the box is closed.
        answers.ThenClick(QMessageBox::No);
        Click(Button("btnDelete"));
        EXPECT_TRUE(WaitUntil([&] { return answers.AllAnswered(); }));
        EXPECT_EQ(answers.SeenTexts(),
                  QStringList{QStringLiteral("Вы действительно хотите удалить резервную копию 2020-01-02 10_00.fbk?")});
    }
    EXPECT_TRUE(QFile::exists(BackupDir() + QStringLiteral("/2020-01-02 10_00.fbk")));
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        Click(Button("btnDelete"));
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_FALSE(QFile::exists(BackupDir() + QStringLiteral("/2020-01-02 10_00.fbk")));
    // Read without waiting for the watcher: after its own deletion the window has to show the new
    // list at once.
    EXPECT_EQ(Names(), QStringList{QStringLiteral("2020-01-01 10_00.fbk")});

    // Old backups stay: no thinning.
    QString seen;
    {
        TDialogAnswerer answers;
        answers.Then([&](QWidget *box) {
            // The text is taken before the box is closed, while the box still exists.
            seen = qobject_cast<QMessageBox *>(box)->text();
            TDialogAnswerer::CloseDialog(box);
        });
        Click(Button("btnCopyNow"));
        EXPECT_TRUE(answers.AllAnswered());
    }
    const QStringList files = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
    ASSERT_EQ(files.size(), 2) << files.join(u',').toStdString();
    // FilesIn sorts by name, and a backup made now has a later date than 2020, so the new file is
    // the last one.
    const QString made = files.last();
    EXPECT_EQ(seen, QStringLiteral("Резервное копирование успешно выполнено в файл %1.").arg(made));
    EXPECT_EQ(Names(), (QStringList{made, QStringLiteral("2020-01-01 10_00.fbk")}));
}

TEST_F(UBkMainTest, AnEmptyFolderDisablesDeleteAndRestore)
{
    Open();
    // No file was made beforehand, so the folder can exist here just because opening the window
    // made it.
    EXPECT_TRUE(QFileInfo(BackupDir()).isDir());
    EXPECT_FALSE(RequireWidget<QLabel>(m_form.get(), QStringLiteral("lblServerBackups"))->isVisible());
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_FALSE(Button("btnDelete")->isEnabled());
    EXPECT_FALSE(Button("btnRestore")->isEnabled());
    EXPECT_TRUE(Button("btnCopyNow")->isEnabled());
    Shot(QStringLiteral("BackupWindow-empty.png"));

    // The first file enables them, its removal disables them again.
    MakeFile(QStringLiteral("a.fbk"), 1);
    // One byte is enough for a file to be offered, while the empty file in the test above is not.
    EXPECT_TRUE(WaitUntil([&] { return Button("btnRestore")->isEnabled(); }, 3000));
    EXPECT_TRUE(Button("btnDelete")->isEnabled());
    QFile::remove(BackupDir() + QStringLiteral("/a.fbk"));
    EXPECT_TRUE(WaitUntil([&] { return !Button("btnRestore")->isEnabled(); }, 3000));
    EXPECT_FALSE(Button("btnDelete")->isEnabled());
}

// On a computer other than the server's, a server database's backup folder is
// not there: the window makes nothing here and says where the backups are and
// where one can be restored.
TEST_F(UBkMainTest, AServersFolderOutOfSightIsNamedWithWhereToRestore)
{
    const QString folder = Path(QStringLiteral("server-side/Velmora/Backups"));
    // The callback runs after WriteMainIni has set the local defaults, so these values replace
    // them before the settings are loaded.
    Load([&](TBackupIni &ini) {
        ini.DB->SetAttrValue(QStringLiteral("ServerName"), QStringLiteral("kuznetsovy-server/3050"));
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("/var/lib/firebird/3.0/data/velmora.fdb"));
        ini.Backup->SetAttrValue(QStringLiteral("Folder"), folder);
    });
    m_form = std::make_unique<TfrmMain>();
    m_form->show();
    PumpEvents();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the server's folder is made on this computer";
    auto *note = RequireWidget<QLabel>(m_form.get(), QStringLiteral("lblServerBackups"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(),
              QStringLiteral("Резервные копии хранятся на сервере баз данных \"kuznetsovy-server/3050\" в папке \"%1\", "
                             "которой на этом компьютере не видно. Кнопка \"Резервная копия\" делает копию туда. "
                             "Восстановить базу данных из копии можно в этом окне на компьютере, где работает сервер: "
                             "там копии видны в списке.")
                  .arg(folder));
    // The whole note shows.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    // A backup is still possible because it is made to the server's folder; restoring needs a file
    // in the list, and there is none.
    EXPECT_TRUE(Button("btnCopyNow")->isEnabled());
    EXPECT_FALSE(Button("btnRestore")->isEnabled());
    Shot(QStringLiteral("BackupWindow-serverOutOfSight.png"));
}

TEST_F(UBkMainTest, RestoreAsksRestoresAndReports)
{
    // MakeBackup works from the loaded settings, so they are loaded here, before Open loads them
    // again.
    Load();
    const QString backup = MakeBackup(false);
    const QString name = QFileInfo(backup).fileName();
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), DatabasePath(), QString(), QString());
        // IDs run from 1 to 20000, so exactly 100 rows stay. The row count then tells the current
        // database (100) from the restored one (20000). The connection is closed before the window
        // goes to work on the file.
        ExecSql(*storage, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        storage->Disconnect();
    }
    Open();
    Select(0);

    // Refused while the program holds its database's guard.
    {
        // The guard is held until the end of this block, so the later restore is not refused. The
        // assertion below makes sure that the test itself got it.
        const IAppUniqueInstancePtr program =
            CreateAppUniqueInstance(GetAppUniqueInstanceKey(QString(), DatabasePath()));
        ASSERT_FALSE(program->IsAlreadyRunning());
        // A refused restore must leave the database file the same byte for byte, which is stricter
        // than an equal row count.
        const QByteArray before = Bytes(DatabasePath());
        TDialogAnswerer answers;
        // Two boxes are expected: the question, answered with Yes, and then the refusal, which is
        // just closed.
        answers.ThenClick(QMessageBox::Yes).Then(&TDialogAnswerer::CloseDialog);
        Click(Button("btnRestore"));
        EXPECT_TRUE(answers.AllAnswered());
        ASSERT_EQ(answers.SeenTexts().size(), 2);
        EXPECT_EQ(answers.SeenTexts()[0], QStringLiteral("Перезаписать текущую базу данных из файла %1?").arg(name));
        EXPECT_TRUE(answers.SeenTexts()[1].contains(QStringLiteral("База данных используется другой программой")))
            << answers.SeenTexts()[1].toStdString();
        EXPECT_EQ(Bytes(DatabasePath()), before);
    }
    // No ends the action silently.
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        Click(Button("btnRestore"));
        EXPECT_TRUE(answers.AllAnswered());
        // Gives a late second box the time to appear; the count of answers must still be 1.
        PumpEvents(50);
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(RowCount(DatabasePath()), 100);
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes).Then(&TDialogAnswerer::CloseDialog);
        Click(Button("btnRestore"));
        EXPECT_TRUE(answers.AllAnswered());
        // value(1) gives an empty string if the second box did not come, so the test reports a
        // failure instead of reading past the list.
        EXPECT_EQ(answers.SeenTexts().value(1), QStringLiteral("База данных восстановлена из файла %1.").arg(name));
    }
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
}

} // namespace

namespace {

// gbak runs for minutes: its wait keeps timers and painting going.
TEST(BackupWait, AChildsWaitKeepsTheEventLoopGoing)
{
    // Counts the timer's calls during the wait. A wait that blocked the event loop would leave it
    // at 0.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; exit 4")}), 4);
    // About 30 ticks of 10 ms fit into the child's 0.3 seconds; the low bound leaves room for a
    // busy computer.
    EXPECT_GT(ticks, 5);
    // A crash is still told from an exit code.
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}), -1);
}

} // namespace
