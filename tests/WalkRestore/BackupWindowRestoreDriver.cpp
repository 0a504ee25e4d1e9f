// The walk's restore through the backup utility's window, a program of its own
// (the utility's window and the main program's share their class name):
//   WalkRestoreDriver <utility program file> <backup file name> <picture folder>
// It opens the window as the utility does, chooses the backup, restores it,
// answers the questions and closes the window. It exits with 0, or with the
// failure, the step and what the screen showed on its output.
#include "../Walk/WalkScript.h"

#include "UBkMain.h"
#include "UBkSettings.h"

#include <QHeaderView>
#include <QTableView>

namespace {
using namespace Walk;

// The row of the backup list whose file is Name; -1 when none.
int BackupRow(const QTableView *grid, const QString &name)
{
    const QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal).toString() != QStringLiteral("Файл"))
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, c)).toString() == name)
                return r;
    }
    return -1;
}

QMessageBox *ActiveBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

TScript RestoreThroughWindow(TWalk &walk, const QString &name)
{
    QWidget *w = nullptr;
    walk.Step(7, QStringLiteral("restore through the backup window"));
    co_await walk.StartProgram();
    // The window, or the message of a utility that could not start.
    co_await walk.Until([&w] { return (w = TWalk::FindVisible(QStringLiteral("frmMain"))) || ActiveBox(); },
                        QStringLiteral("the backup window"), 60000);
    WALK_REQUIRE(!ActiveBox(), QStringLiteral("the utility said \"%1\"").arg(ActiveBox() ? ActiveBox()->text() : QString()));
    auto *form = qobject_cast<TfrmMain *>(w);
    auto *grid = form ? form->findChild<QTableView *>(QStringLiteral("ugBackups")) : nullptr;
    WALK_REQUIRE(grid, QStringLiteral("the backup window has no backup list"));
    // Lambdas in a wait capture texts by reference: GCC 12 destroys a QString
    // captured by value in a co_await twice.
    co_await walk.Until([grid, &name] { return BackupRow(grid, name) >= 0; },
                        QStringLiteral("the backup list to show %1").arg(name));
    const int row = BackupRow(grid, name);
    TWalk::PostClickAt(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
    co_await walk.Until([grid, row] { return grid->currentIndex().row() == row; },
                        QStringLiteral("the backup to be chosen"));
    walk.Shot(QStringLiteral("backup-window"));

    const QString question = QStringLiteral("Перезаписать текущую базу данных из файла %1?").arg(name);
    TWalk::PostClickAt(form->findChild<QWidget *>(QStringLiteral("btnRestore")));
    QMessageBox *box = nullptr;
    co_await walk.MessageBox(&box);
    WALK_REQUIRE(box->text() == question, QStringLiteral("the window asked \"%1\"").arg(box->text()));
    walk.Shot(QStringLiteral("restore-question"));
    TWalk::PostClickAt(box->button(QMessageBox::Yes));
    // The next box tells how the restore went.
    co_await walk.Until([&question] { return ActiveBox() && ActiveBox()->text() != question; },
                        QStringLiteral("the restore to end"), 240000);
    box = ActiveBox();
    walk.Shot(QStringLiteral("restored"));
    WALK_REQUIRE(box->text() == QStringLiteral("База данных восстановлена из файла %1.").arg(name),
                 QStringLiteral("the restore said \"%1\"").arg(box->text()));
    TWalk::PostClickAt(box->button(QMessageBox::Ok));
    co_await walk.Until([] { return !ActiveBox(); }, QStringLiteral("the message to close"));
    TWalk::PostClickAt(form->findChild<QWidget *>(QStringLiteral("btnClose")));
    co_await walk.ProgramEnded();
}

} // namespace

TEST(BackupWindowRestore, RestoresTheChosenBackup)
{
    const QStringList arguments = QCoreApplication::arguments();
    ASSERT_GE(arguments.size(), 4) << "usage: WalkRestoreDriver <utility program file> <backup file name> <picture folder>";
    TWalk walk(arguments[3]);
    int code = -1;
    const QString name = arguments[2];
    walk.Run(RestoreThroughWindow(walk, name),
             [&](const QStringList &) { code = RunBackupUtility(arguments[1], {}); }, 5 * 60 * 1000);
    EXPECT_EQ(code, 0);
    FreeBackupSettings();
}
