// The backup settings dialog on a real INI file, offscreen, and the backup
// utility's start at exit with a stub of the utility.
#include "UVLBackupSettingsDlg.h"

#include "../../editors/MdiTestHost.h"
#include "FirstLaunchTestFolder.h"
#include "../Utils/TemplateStorage.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKBackupIni.h"
#include "UKCoatedDataSet.h"
#include "UKException.h"
#include "UVLDatabase.h"
#include "UVLMain.h"
#include "UVLStartup.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QFileDialog>
#include <QPushButton>
#include <QGroupBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using namespace WindowTest;

// Both suites start from this text and vary it with QByteArray::replace on exact pieces such as
// "DoOnExit=FALSE" or "DatabaseName=vl.fdb". A replace that finds nothing changes nothing and
// reports nothing, so a reworded line here has to be reworded there too.
const QByteArray IniText = "[DB]\nServerName=\nDatabaseName=vl.fdb\nUserName=\nPassword=\n"
                           "[Backup]\nDoOnExit=FALSE\nFolder=Копии\nInterval=0\nMaxFolderSize=1000\n"
                           "Periodicity=1\nVerify=TRUE\n";

// Gives each test its own folder with a fresh INI file and a database object whose program path
// lies in that folder. The dialog is given no file name: it has to arrive at the same path as
// Ini() by itself, which the first test checks.
class BackupSettingsDlgTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        WriteFile(Ini(), IniText);
        SetDatabase(std::make_shared<TDatabase>(QString(), Dir.filePath(QStringLiteral("Velmora")), false));
        ShowMdiHost(800, 560);
        // As the unit registered it with the program's manager.
        RegisterProgramForms({"BackupSettingsDlg"});
    }
    // The forms close while the database is still set, and only then is it taken away. The
    // temporary folder goes last, with the fixture object.
    void TearDown() override
    {
        CloseAllForms();
        SetDatabase(nullptr);
    }
    QString Ini() const { return Dir.filePath(QStringLiteral("Velmora.ini")); }

    // Returns null when the manager produced no dialog, so callers assert the result before using
    // it. Events are pumped so that the dialog is laid out and its fields are filled before a test
    // reads them.
    TfrmBackupSettingsDlg *Open()
    {
        TfrmBackupSettingsDlg *dlg = nullptr;
        manager.OpenForm(QStringLiteral("BackupSettingsDlg"), QString(), nullptr, dlg);
        PumpEvents();
        return dlg;
    }
    // Goes through the dataset instead of typing into an editor. Edit, SetValue and Post have to
    // come in this order; the callers then look at what the dialog makes of the posted record.
    void SetField(TfrmBackupSettingsDlg *dlg, const QString &field, const TVariant &value)
    {
        dlg->codBackup->Edit();
        dlg->codBackup->FieldByName(field)->SetValue(value);
        dlg->codBackup->Post();
    }

    QTemporaryDir Dir;
};

TEST_F(BackupSettingsDlgTest, ShowsTheSectionAndOffersTheIntervalOnlyForACustomPeriod)
{
    TfrmBackupSettingsDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Резервное копирование"));
    EXPECT_EQ(dlg->IniFileName(), Ini());
    EXPECT_FALSE(dlg->edOnExit->isChecked());
    EXPECT_EQ(dlg->edFolder->text(), QStringLiteral("Копии"));
    EXPECT_EQ(dlg->edPeriodicity->text(), QStringLiteral("Ежедневно"));
    EXPECT_EQ(dlg->edMaxFolderSize->text(), QStringLiteral("1000"));
    EXPECT_FALSE(dlg->windowIcon().isNull());
    EXPECT_TRUE(GrabToPng(dlg, ShotPath(QStringLiteral("backup-settings.png"))));
    // The check box stands over the frame, inside the window.
    EXPECT_TRUE(dlg->gbSettings->rect().contains(dlg->edOnExit->geometry()));

    // Walks the periods from 0 up to bpCustom, which the file stores as 4 according to the next
    // test. So 0 to 3 must leave the interval disabled and 4 must enable it; the loop ends on 4,
    // which the caption check below relies on.
    for (int period = 0; period <= int(TBackupPeriodicity::bpCustom); ++period) {
        SCOPED_TRACE(period);
        SetField(dlg, QStringLiteral("Periodicity"), period);
        EXPECT_EQ(dlg->edInterval->isEnabled(), period == int(TBackupPeriodicity::bpCustom));
    }
    EXPECT_EQ(dlg->edPeriodicity->text(), QStringLiteral("Произвольно"));
}

TEST_F(BackupSettingsDlgTest, OKWritesTheSectionAndKeepsWhatElseTheFileHolds)
{
    TfrmBackupSettingsDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Changed by someone else while the dialog is open.
    WriteFile(Ini(), QByteArray(IniText).replace("DatabaseName=vl.fdb", "DatabaseName=other.fdb") + "[Extra]\nKey=1\n");
    // The file said DoOnExit=FALSE, so one click makes it TRUE.
    Click(dlg->edOnExit);
    SetField(dlg, QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpCustom));
    SetField(dlg, QStringLiteral("Interval"), 10);
    SetField(dlg, QStringLiteral("MaxFolderSize"), 250);
    // The guarded pointer turns null when the dialog is destroyed, so closing can be checked
    // without touching a deleted object.
    QPointer<TfrmBackupSettingsDlg> alive(dlg);
    Click(dlg->btnOK);
    PumpEvents();
    EXPECT_TRUE(alive.isNull()) << "OK closes the dialog";

    const QStringList lines = FileLines(Ini());
    // Whole lines are compared, in any order. The list mixes values changed on disk behind the
    // dialog (DatabaseName, Extra), values edited in it (DoOnExit, Interval, MaxFolderSize,
    // Periodicity) and values nobody touched (Folder, Verify): a save that rewrote the file from
    // what was read at opening would lose the first kind.
    for (const char *line : {"DatabaseName=other.fdb", "DoOnExit=TRUE", "Folder=Копии", "Interval=10",
                             "MaxFolderSize=250", "Periodicity=4", "Verify=TRUE", "[Extra]", "Key=1"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << " in\n" << lines.join(u'\n').toStdString();
}

TEST_F(BackupSettingsDlgTest, TheFolderButtonBrowsesFromTheIniFilesFolderAndStoresTheChoiceAbsolute)
{
    const QString chosen = Dir.filePath(QStringLiteral("Архив"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("Копии"))));
    TfrmBackupSettingsDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The INI holds the bare name "Копии"; it is resolved against the folder of the INI file, not
    // against the current directory.
    EXPECT_EQ(dlg->FolderToBrowse(), Dir.filePath(QStringLiteral("Копии")));

    struct TCase
    {
        const char *Name;
        bool Choose;
        QString Folder; // afterwards
    };
    // The order of the cases matters. Cancelling leaves "Копии" in place, so the second browse
    // also starts there; after a choice the browser would have another folder to start from and
    // the shownAt check would no longer fit.
    for (const TCase &c : {TCase{"cancelled", false, QStringLiteral("Копии")}, TCase{"chosen", true, chosen}}) {
        SCOPED_TRACE(c.Name);
        QString shownAt;
        TDialogAnswerer answers;
        // Queued before the click, because the file dialog is answered while the click is still
        // being handled. An ASSERT in here leaves only the lambda, not the test.
        answers.Then([&](QWidget *w) {
            auto *fd = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(fd, nullptr) << w->metaObject()->className();
            shownAt = fd->directory().absolutePath();
            if (!c.Choose) {
                fd->reject();
                return;
            }
            // Opened, as the user does before Choose. Not selectFile: it leaves
            // the name box alone once that has the focus, and whether the
            // dialog has been activated by now is a race.
            fd->setDirectory(chosen);
            // QFileDialog declares accept as protected, while it is public in QDialog. The call
            // through the base class is virtual and still runs the file dialog's own version.
            static_cast<QDialog *>(fd)->accept();
        });
        // Back from the last browser: the window takes the user's clicks again.
        window.activateWindow();
        PumpEvents();
        Click(dlg->edFolder->BuiltInButtons()->Item(0)->Face());
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(shownAt, Dir.filePath(QStringLiteral("Копии")));
        EXPECT_EQ(dlg->Settings()->Folder, c.Folder);
        EXPECT_EQ(dlg->edFolder->text(), c.Folder);
    }
}

// A stub of the utility: records its arguments, then waits to be released.
class TBackupStub
{
public:
    // The script writes its arguments to a ".part" file and renames it, so once Record exists it
    // is complete. It then polls for the release file at most 600 times with 0.05 s between, about
    // 30 seconds, and appends "ended". The paths stand in single quotes in the script, so they
    // must not contain one themselves.
    explicit TBackupStub(const QString &programFolder)
        : Record(programFolder + QStringLiteral("/backup-args.txt"))
        , m_release(programFolder + QStringLiteral("/backup-release"))
    {
        const QString stub = programFolder + QStringLiteral("/Backup");
        WriteFile(stub, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > '%1.part'\n"
                                       "mv '%1.part' '%1'\n"
                                       "i=0; while [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                       "echo ended >> '%1'\n")
                            .arg(Record, m_release)
                            .toUtf8());
        QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // What it was started with; the caller had not waited for its end.
    QStringList Arguments()
    {
        // A start that never happens gives a marker that no expected list contains, so the
        // comparison in the test fails with a readable text.
        if (!WaitUntil([this] { return QFileInfo::exists(Record); }, 30000))
            return {QStringLiteral("<not started>")};
        // Read before the release file is written. A caller that had waited for the utility would
        // come back only after the script ran out of its polls, and "ended" would already be in
        // the record.
        const QStringList lines = FileLines(Record);
        EXPECT_FALSE(lines.contains(QStringLiteral("ended"))) << "the program waited for the utility";
        WriteFile(m_release, "");
        // Waiting for the script's last line keeps it from writing into the temporary folder while
        // the test removes that folder.
        EXPECT_TRUE(WaitUntil([this] { return FileLines(Record).contains(QStringLiteral("ended")); }, 30000));
        return lines;
    }

    const QString Record;

private:
    QString m_release;
};

TEST(StartBackupOnExitTest, StartsTheUtilityWithoutWaitingOnlyWhenAskedTo)
{
    struct TCase
    {
        const char *Name;
        QString Subfolder;
        bool DoOnExit;
        bool Stub;
        QStringList Arguments; // empty: nothing started
        QString Error;         // how the error starts
    };
    const QList<TCase> cases = {
        {"in a subfolder", QStringLiteral("Test"), true, true, {"arg:-b", "arg:subfolder=Test"}, {}},
        {"no subfolder", {}, true, true, {"arg:-b"}, {}},
        // Nothing tried: a missing utility raises nothing.
        {"not asked", QStringLiteral("Test"), false, false, {}, {}},
        {"no utility", QStringLiteral("Test"), true, false, {}, QStringLiteral("Не удается запустить программу")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        // The INI lies in the data folder, but the utility is placed beside the program, one level
        // up when there is a subfolder. The cases thus tell the two places apart.
        const QString data = c.Subfolder.isEmpty() ? dir.path() : dir.filePath(c.Subfolder);
        ASSERT_TRUE(QDir().mkpath(data));
        WriteFile(data + QStringLiteral("/Velmora.ini"),
                  QByteArray(IniText).replace("DoOnExit=FALSE", c.DoOnExit ? "DoOnExit=TRUE" : "DoOnExit=FALSE"));
        std::unique_ptr<TBackupStub> stub;
        if (c.Stub)
            stub = std::make_unique<TBackupStub>(dir.path());
        QString error;
        try {
            StartBackupOnExit(dir.filePath(QStringLiteral("Velmora")), c.Subfolder);
        } catch (const EKernel &e) {
            error = e.Message();
        }
        if (c.Error.isEmpty()) {
            EXPECT_EQ(error, QString());
        } else {
            EXPECT_TRUE(error.startsWith(c.Error)) << error.toStdString();
            // The message has to name the full path that was tried, not just the fact that the
            // start failed.
            EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("Backup")))) << error.toStdString();
        }
        if (stub) {
            EXPECT_EQ(stub->Arguments(), c.Arguments);
        }
    }
}

// The whole program on a data subfolder: the utility starts after the main window closed.
TEST(StartBackupOnExitTest, TheProgramStartsItAtItsEndAndShowsAFailure)
{
    // Registers itself as the startup observer for as long as it lives, so each round of the loop
    // gets its own list of steps and none stays registered after it.
    struct TRecorder : IStartupObserver
    {
        TRecorder() { SetStartupObserver(this); }
        ~TRecorder() override { SetStartupObserver(nullptr); }
        void MainWindowShown(TfrmMain *window) override
        {
            // The close is left to the event loop, so the window is not closed from inside the
            // call that announces it. With the window as context, the timer is dropped if the
            // window goes first.
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        void ShutdownStep(const QString &step) override { Steps.append(step); }
        QStringList Steps;
    };
    for (const bool stubbed : {true, false}) {
        SCOPED_TRACE(stubbed ? "with the utility" : "without it");
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Test"));
        ASSERT_TRUE(QDir().mkpath(data));
        const QString error = CopyTemplateDatabase(data + QStringLiteral("/vl.fdb"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        WriteFile(data + QStringLiteral("/Velmora.ini"), QByteArray(IniText).replace("DoOnExit=FALSE", "DoOnExit=TRUE"));
        std::unique_ptr<TBackupStub> stub;
        if (stubbed)
            stub = std::make_unique<TBackupStub>(dir.path());
        SetCurrentUserId(0);
        TRecorder recorder;
        TDialogAnswerer answers;
        // Without the utility a message box blocks the end of the program until someone answers,
        // so the click on OK is queued before the program runs.
        if (!stubbed)
            answers.ThenClick(QMessageBox::Ok);
        // The exit code is 0 in both rounds: a backup that could not be started does not turn the
        // run into a failed one.
        EXPECT_EQ(RunMainProgram(dir.filePath(QStringLiteral("Velmora")), {QStringLiteral("subfolder=Test")}), 0);
        EXPECT_TRUE(answers.AllAnswered());
        // With no steps recorded the index is -1, for which QList::value returns an empty string,
        // so the check fails instead of reading out of range.
        EXPECT_EQ(recorder.Steps.value(recorder.Steps.size() - 1), QStringLiteral("StartBackupOnExit"));
        if (stub) {
            EXPECT_EQ(stub->Arguments(), (QStringList{"arg:-b", "arg:subfolder=Test"}));
        } else {
            ASSERT_EQ(answers.SeenTexts().size(), 1);
            EXPECT_TRUE(answers.SeenTexts().first().startsWith(QStringLiteral("Ошибка при резервном копировании:\r\nНе удается запустить программу")))
                << answers.SeenTexts().first().toStdString();
        }
    }
}

} // namespace
