// One household's first evening: the real start-up on an empty program folder,
// driven only through the windows by clicks, keys and typing.
#include "WalkScript.h"

#include "../Src/CustomForms/FirstLaunchTestFolder.h"
#include "UVLStartup.h"
#include "UVLUserVL.h"
#include "WalkLedger.h"
#include "WalkProcesses.h"
#include "UKExcelData.h"
#include "XlsxTestReader.h"

#include <QDate>
#include <QDirIterator>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <tuple>

namespace {
using namespace Walk;

// Where the walk leaves its pictures: the test's output folder, else a temporary one.
QString OutputFolder()
{
    // The variable wins as soon as it is set, even to an empty text, and its folder is neither
    // created nor tested here. The test deletes whatever folder this function returns before it
    // starts, so the folder must hold nothing worth keeping.
    if (qEnvironmentVariableIsSet("VELMORA_WALK_OUTPUT"))
        return qEnvironmentVariable("VELMORA_WALK_OUTPUT");
    // The folder fixed at build time counts when it can be made and written to; a read-only build
    // tree therefore falls through to the temporary folder below.
    const QString folder = QStringLiteral(VELMORA_WALK_OUTPUT);
    if (QDir().mkpath(folder) && QFileInfo(folder).isWritable())
        return folder;
    return QDir::temp().filePath(QStringLiteral("velmora-walk"));
}

// The form of the MDI child that is active, or null.
QWidget *ActiveMdiForm()
{
    // The main window is looked up anew at each call because the walk starts and ends the program
    // several times, and a pointer kept from one run would not hold in the next. The result is the
    // form inside the sub-window, not the sub-window itself; IsMdiForm compares with the same kind
    // of pointer.
    QWidget *main = TWalk::FindVisible(QStringLiteral("frmMain"));
    auto *area = main ? main->findChild<QMdiArea *>() : nullptr;
    QMdiSubWindow *sub = area ? area->activeSubWindow() : nullptr;
    return sub ? sub->widget() : nullptr;
}

// The form of the MDI child whose caption starts so, or null.
QWidget *MdiForm(const QString &captionStart)
{
    // The child does not have to be active. Comparing only the start of the caption leaves room
    // for text that a list adds after its name; when several captions start alike, the first in
    // the area's list is taken.
    QWidget *main = TWalk::FindVisible(QStringLiteral("frmMain"));
    auto *area = main ? main->findChild<QMdiArea *>() : nullptr;
    if (area)
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sub->windowTitle().startsWith(captionStart))
                return sub->widget();
    return nullptr;
}

// The form whose caption starts so when it is the one in front, as the next picture shows it;
// otherwise a failure that names the window in front, and null.
QWidget *FrontMdiForm(const QString &captionStart)
{
    // Both lookups are needed: MdiForm proves that the window exists and ActiveMdiForm that
    // nothing covers it. ADD_FAILURE marks the test as failed but does not stop it, so the walk
    // goes on after a wrong window and the callers get null.
    QWidget *front = ActiveMdiForm();
    QWidget *wanted = MdiForm(captionStart);
    if (wanted && front == wanted)
        return wanted;
    ADD_FAILURE() << "the window in front is \""
                  << (front ? front->windowTitle() : QStringLiteral("(none)")).toStdString() << "\", not \""
                  << captionStart.toStdString() << '"';
    return nullptr;
}

// The editor open in a cell of the grid, or null.
QWidget *CellEditor(QAbstractItemView *grid)
{
    // An item view makes its cell editors children of the viewport, so the search starts there. An
    // editor that was just closed may stay hidden until Qt deletes it, hence the test for
    // visibility. Editors that are not line edits are not found.
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Whether Form is still one of the main window's MDI children (never dereferenced).
bool IsMdiForm(const QWidget *form)
{
    // Only the address is compared, so the caller may pass a pointer to a form that has already
    // been deleted. This is what lets WALK_CLOSE_LIST wait for a form to vanish while holding
    // nothing but its old pointer.
    QWidget *main = TWalk::FindVisible(QStringLiteral("frmMain"));
    auto *area = main ? main->findChild<QMdiArea *>() : nullptr;
    if (area)
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sub->widget() == form)
                return true;
    return false;
}

// The cells of a window's lists and grids, sorted: the same rows and totals
// show the same whichever order the grids were made in.
std::string SortedCells(const QWidget *window)
{
    // A null window gives an empty text, and hidden views are skipped. The cells go into one
    // sorted list without regard to their rows, so two windows compare equal when they show the
    // same texts, even if those were spread over the rows in another way. Only top-level rows are
    // read, not the children of a tree.
    QStringList cells;
    for (const QAbstractItemView *v : window ? window->findChildren<QAbstractItemView *>() : QList<QAbstractItemView *>())
        if (const QAbstractItemModel *m = v->isVisible() ? v->model() : nullptr)
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->data(m->index(r, c)).toString();
    cells.sort();
    return cells.join(u'|').toStdString();
}

// Finds a button by its object name or by its caption, so callers can pass "btnOK" as well as
// "Новый". The mnemonic mark & is taken out of the caption first; the object name is compared
// letter for letter, which makes "btnOK" and "btnOk" two different names. Hidden buttons are
// passed over, and null comes back when the parent is null or nothing fits.
QAbstractButton *VisibleButton(QWidget *parent, const QString &nameOrText)
{
    if (!parent)
        return nullptr;
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>()) {
        QString text = b->text();
        text.remove(u'&');
        if (b->isVisible() && (b->objectName() == nameOrText || text == nameOrText))
            return b;
    }
    return nullptr;
}

// The visible child of that name (among pages only one shows), else the first one, or null.
QWidget *VisibleChild(QWidget *form, const QString &name)
{
    if (!form)
        return nullptr;
    // Several pages of a form may carry a field of the same name, so all of them are collected and
    // the one on show is preferred.
    const QList<QWidget *> all = form->findChildren<QWidget *>(name);
    for (QWidget *w : all)
        if (w->isVisible())
            return w;
    // A hidden match is still returned, so the caller must check isVisible itself, as
    // WALK_TYPE_KEY does. On an empty list value(0) gives null.
    return all.value(0);
}

// The tool button that shows an action of a form's tool bars, or null.
QWidget *ToolButtonOf(QWidget *form, const QString &actionName)
{
    // Tool buttons are made by the tool bar and carry no name of their own to search for, so the
    // way goes through the action: find it by name, then ask each bar for the widget that shows
    // it. A bar without the action answers null, and a button that is not visible does not count.
    auto *action = form ? form->findChild<QAction *>(actionName) : nullptr;
    if (!action)
        return nullptr;
    for (QToolBar *bar : form->findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(action); button && button->isVisible())
            return button;
    return nullptr;
}

// The visible pop-up menu that holds an action of that name, or null.
QMenu *VisibleMenuWith(const QString &actionName, QAction **found)
{
    // An open pop-up menu is a top-level widget of its own, which is why the search does not start
    // at a form. Only a menu's own actions are looked at, not those of a closed submenu. Found is
    // written on success alone, so the caller must set it to null beforehand.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
            for (QAction *a : menu->actions())
                if (a->objectName() == actionName) {
                    *found = a;
                    return menu;
                }
    return nullptr;
}

// The visible pop-up menu's item whose text holds Text, or null.
QAction *VisibleMenuItem(const QString &text, QMenu **menu)
{
    // The counterpart of VisibleMenuWith for items known by their text. The text may be a part of
    // the item's caption, and the first match over all open menus wins, so it must be distinctive.
    // Menu is left untouched when null is returned.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            for (QAction *a : m->actions())
                if (a->text().contains(text)) {
                    *menu = m;
                    return a;
                }
    return nullptr;
}

// A press of the right button at Pos, as a context menu begins, delivered when the script yields.
void PostRightPressAt(QWidget *w, QPoint pos)
{
    if (!w)
        return;
    // The event queue takes ownership of both events, so they are created with new and not deleted
    // here. The press reports the right button as held and the release reports no button held, as
    // Qt does for a real click. They are posted in this order and arrive in it.
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                                                   Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(pos),
                                                   QPointF(w->mapToGlobal(pos)), Qt::RightButton, Qt::NoButton,
                                                   Qt::NoModifier));
}

// The program folder of the walk: the template beside the program, the user's
// home in a folder of its own, and the backup utility reachable as "Backup".
class TWalkFolder : public TFirstLaunchFolder
{
public:
    // Sets up the folder before the program first starts in it: the template, then the settings
    // path, then the script and INI file of the backup utility. Whatever the program looks up at
    // start-up must be in place when the constructor returns.
    TWalkFolder()
    {
        CopyTemplate();
        // Both formats are redirected because the program's settings could otherwise reach the
        // real home of whoever runs the test. The path is global to the process, so the destructor
        // has to put it back for the tests that follow.
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, Settings.path());
        // The real utility, run under its own name so that it finds its INI file;
        // each run leaves its process id for the walk to wait for.
        QFile backup(BackupProgram());
        // The script writes the shell's process id and then uses exec, which replaces the shell
        // without changing the id, so the number in backup-pids is the utility's own. It appends a
        // line per run, which lets the walk count the runs. The leak check is switched off for the
        // utility, and "$@" hands on the arguments unchanged, spaces included.
        EXPECT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(Dir.filePath(QStringLiteral("backup-pids")))
                     + "'\nASAN_OPTIONS=detect_leaks=0 exec '" + VELMORA_BACKUP_PROGRAM + "' \"$@\"\n");
        // A newly written file may not be executed until it gets the permission. The text is
        // flushed when the file object goes out of scope at the end of the constructor, before the
        // program can start the script.
        backup.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The utility's own INI file for the window run in this folder.
        QFile::copy(QFileInfo(QStringLiteral(VELMORA_BACKUP_PROGRAM)).dir().filePath(QStringLiteral("Backup.ini")),
                    Dir.filePath(QStringLiteral("Backup.ini")));
    }
    // The processes are ended first because they work in the folder, and the folder is deleted
    // after this body, when the members and the base class are destroyed. The settings path is
    // turned back here too, before the temporary settings folder goes.
    ~TWalkFolder()
    {
        KillLeftovers();
        const QString home = QDir::homePath() + QStringLiteral("/.config");
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, home);
    }

    // The path of the script written by the constructor, not of the real utility; StartRestore
    // hands the same path to the restore driver, so the restore leaves its process id in
    // backup-pids as well if it starts the program there.
    QString BackupProgram() const { return Dir.filePath(QStringLiteral("Backup")); }

    // The backup utility's runs the program started, by process id.
    QList<qint64> BackupProcesses() const
    {
        // The file only grows: an id stays in it after its process has ended. The size of the list
        // is therefore the number of runs so far, which step 7 relies on when it expects 1 after
        // the second exit too.
        QList<qint64> ids;
        for (const QString &line : FileLines(Dir.filePath(QStringLiteral("backup-pids"))))
            ids << line.trimmed().toLongLong();
        return ids;
    }
    bool BackupProcessesEnded() const
    {
        // For an empty list none_of is true, so this also answers true before the utility has
        // written its id. A caller that waits for the end of a run must first wait until
        // BackupProcesses is not empty.
        const QList<qint64> ids = BackupProcesses();
        return std::none_of(ids.begin(), ids.end(), ProcessRunning);
    }
    // What outlives a failed walk is killed: the utility's runs and the restore.
    void KillLeftovers()
    {
        // The system may have given an old id to another process by now, so the command line must
        // name the utility before anything is killed. The method can be called again at no cost:
        // an ended process is skipped. The hard exit, the end of the test and the destructor all
        // use it.
        for (qint64 id : BackupProcesses())
            if (ProcessRunning(id) && ProcessCommandLine(id).contains("Backup")) {
                std::cout << "[walk] the backup utility (" << id << ") still runs; killed" << std::endl;
                KillProcessTree(id);
            }
        // Restore is null until StartRestore has run. After the kill the object waits up to five
        // seconds so that QProcess notices the end before it is destroyed.
        if (Restore && Restore->state() != QProcess::NotRunning) {
            std::cout << "[walk] the restore through the backup window still runs; killed" << std::endl;
            KillProcessTree(Restore->processId());
            Restore->waitForFinished(5000);
        }
    }
    // The backup files finished, by name.
    QStringList FinishedBackupFiles() const
    {
        // Files without the ending .fbk are left out. BackupFiles lists them all, so comparing the
        // two shows whether something else lies in the folder; the walk prints that full list when
        // the count is wrong.
        QStringList names;
        for (const QString &file : BackupFiles())
            if (file.endsWith(QStringLiteral(".fbk")))
                names << QFileInfo(file).fileName();
        return names;
    }
    // Starts the restore of a backup through the utility's window, a program of its own.
    void StartRestore(const QString &backupName, const QString &shotFolder)
    {
        Restore = std::make_unique<QProcess>();
        // Must be set before start: error output then comes in the same stream as the rest, and a
        // single readAll after the end gets both.
        Restore->setProcessChannelMode(QProcess::MergedChannels);
        // The driver takes its arguments by position: the utility to run, the name of the backup
        // and the folder for pictures. The call does not wait, and a driver that cannot be started
        // shows up later through error().
        Restore->start(QStringLiteral(VELMORA_WALK_RESTORE_DRIVER), {BackupProgram(), backupName, shotFolder});
    }
    // True as well when no restore was ever started, or when the start failed, because the state
    // is then NotRunning. The walk therefore checks the error and the exit code after this.
    bool RestoreEnded() const { return !Restore || Restore->state() == QProcess::NotRunning; }
    std::unique_ptr<QProcess> Restore;

    QStringList BackupFiles() const
    {
        QStringList files;
        // Subfolders are searched too, so a backup is found at whatever depth below the Backup
        // folder it lies. Without that folder the list is empty, which is what step 1 requires.
        QDirIterator it(DataFile(QStringLiteral("Backup")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Stands in for the user's home of settings. As a member it is deleted after the destructor's
    // body, when the settings path no longer points to it.
    QTemporaryDir Settings;
};

// Clicks a main-menu item: the menu's title in the bar, then the item in the menu.
#define WALK_MENU(menuName, actionName)                                                                         \
    do {                                                                                                        \
        QWidget *main_ = TWalk::FindVisible(QStringLiteral("frmMain"));                                         \
        auto *bar_ = main_ ? main_->findChild<QMenuBar *>() : nullptr;                                          \
        auto *menu_ = main_ ? main_->findChild<QMenu *>(QStringLiteral(menuName)) : nullptr;                    \
        auto *action_ = main_ ? main_->findChild<QAction *>(QStringLiteral(actionName)) : nullptr;              \
        if (!bar_ || !menu_ || !action_) {                                                                      \
            walk.Fail(QStringLiteral("no menu item " menuName "/" actionName));                                 \
            co_return;                                                                                          \
        }                                                                                                       \
        TWalk::PostClickAt(bar_, bar_->actionGeometry(menu_->menuAction()).center());                           \
        co_await walk.Until([menu_] { return menu_->isVisible(); }, QStringLiteral("the menu " menuName));       \
        co_await walk.Pause(50);                                                                                \
        walk.Shot(QStringLiteral("menu-" menuName));                                                            \
        if (!action_->isEnabled()) {                                                                            \
            walk.Fail(QStringLiteral("the menu item " actionName " is disabled"));                              \
            co_return;                                                                                          \
        }                                                                                                       \
        TWalk::PostClickAt(menu_, menu_->actionGeometry(action_).center());                                     \
    } while (false)

// Types into a field of a window once it has the focus and ends with the key, as a person does.
#define WALK_TYPE_KEY(form, name, text, key)                                                                    \
    do {                                                                                                        \
        QWidget *editor_ = VisibleChild((form), QStringLiteral(name));                                          \
        WALK_REQUIRE(editor_ && editor_->isVisible(), QStringLiteral("no visible field " name));                \
        co_await walk.Focused(editor_);                                                                         \
        TWalk::Type(editor_, text);                                                                             \
        TWalk::PostKey(editor_, key);                                                                           \
        co_await walk.Pause(100);                                                                               \
    } while (false)
// Types into a field and leaves it with Tab.
#define WALK_TYPE(form, name, text) WALK_TYPE_KEY(form, name, text, Qt::Key_Tab)

// A card opened with "Новый" in the list the tool-bar button (or menu) opened.
#define WALK_NEW_CARD(cardName, card)                                                                           \
    do {                                                                                                        \
        co_await walk.Until([] { return ActiveMdiForm() && VisibleButton(ActiveMdiForm(), QStringLiteral("Новый")); }, \
                            QStringLiteral("a list with its button Новый"));                                   \
        TWalk::PostClickAt(VisibleButton(ActiveMdiForm(), QStringLiteral("Новый")));                            \
        co_await walk.Window(QStringLiteral(cardName), &(card));                                                \
        co_await walk.Pause(100);                                                                               \
    } while (false)

// OK in a card or dialog, and the wait until it has closed.
#define WALK_CARD_OK(card, cardName)                                                                            \
    do {                                                                                                        \
        QAbstractButton *ok_ = VisibleButton(card, QStringLiteral("btnOK"));                                    \
        WALK_REQUIRE(ok_, QStringLiteral("no button OK in " cardName));                                         \
        TWalk::PostClickAt(ok_);                                                                                \
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral(cardName)); },                        \
                            QStringLiteral("the window " cardName " to close"));                               \
        co_await walk.Pause(100);                                                                               \
    } while (false)

// Types into the current cell of a grid and leaves it with Tab: F2 opens the
// cell's editor when none is open yet.
#define WALK_CELL(grid, text)                                                                                   \
    do {                                                                                                        \
        if (!CellEditor(grid)) {                                                                                \
            TWalk::PostKey(grid, Qt::Key_F2);                                                                   \
            co_await walk.Until([grid] { return CellEditor(grid) != nullptr; },                                 \
                                QStringLiteral("an editor in the grid's cell"), 5000);                          \
        }                                                                                                       \
        QWidget *cell_ = CellEditor(grid);                                                                      \
        co_await walk.Focused(cell_);                                                                           \
        TWalk::Type(cell_, text);                                                                               \
        TWalk::PostKey(cell_, Qt::Key_Tab);                                                                     \
        co_await walk.Pause(150);                                                                               \
    } while (false)

// "Закрыть" in the active list, and the wait until it has gone.
#define WALK_CLOSE_LIST()                                                                                       \
    do {                                                                                                        \
        QWidget *list_ = ActiveMdiForm();                                                                       \
        WALK_REQUIRE(list_, QStringLiteral("no list to close"));                                                \
        TWalk::PostClickAt(VisibleButton(list_, QStringLiteral("Закрыть")));                                    \
        co_await walk.Until([list_] { return !IsMdiForm(list_); }, QStringLiteral("the list to close"));          \
    } while (false)

// Chooses a radio button by a click on its circle, and waits until it is chosen.
#define WALK_CHOOSE(form, name)                                                                                 \
    do {                                                                                                        \
        auto *radio_ = (form)->findChild<QAbstractButton *>(QStringLiteral(name));                              \
        WALK_REQUIRE(radio_ && radio_->isVisible(), QStringLiteral("no visible choice " name));                \
        TWalk::PostClickAt(radio_, QPoint(8, radio_->height() / 2));                                            \
        co_await walk.Until([radio_] { return radio_->isChecked(); }, QStringLiteral("the choice " name), 5000); \
        co_await walk.Pause(100);                                                                               \
    } while (false)

// "Закрыть все" of the menu Окно, and the wait until no child window is left.
#define WALK_CLOSE_ALL()                                                                                        \
    do {                                                                                                        \
        WALK_MENU("miWindows", "aWindowCloseAll");                                                              \
        co_await walk.Until([] { return ActiveMdiForm() == nullptr; }, QStringLiteral("every window to close")); \
        co_await walk.Pause(100);                                                                               \
    } while (false)

// Logs in through the login window and waits for the main window.
#define WALK_LOGIN(name, password)                                                                              \
    do {                                                                                                        \
        QWidget *login_ = nullptr;                                                                              \
        co_await walk.Window(QStringLiteral("frmLoginDlg"), &login_, 120000);                                   \
        WALK_TYPE(login_, "edUserName", name);                                                                  \
        WALK_TYPE_KEY(login_, "edPassword", password, Qt::Key_Return);                                          \
        co_await walk.Window(QStringLiteral("frmMain"), &w, 120000);                                            \
        co_await walk.Pause(300);                                                                               \
    } while (false)

// Switches the backup on exit on or off in the backup settings.
#define WALK_BACKUP_ON_EXIT(on)                                                                                 \
    do {                                                                                                        \
        QWidget *dlg_ = nullptr;                                                                                \
        WALK_MENU("miFile", "aBackupSettings");                                                                 \
        co_await walk.Window(QStringLiteral("frmBackupSettingsDlg"), &dlg_);                                    \
        auto *onExit_ = dlg_->findChild<QAbstractButton *>(QStringLiteral("edOnExit"));                         \
        WALK_REQUIRE(onExit_, QStringLiteral("no box edOnExit"));                                               \
        if (onExit_->isChecked() != (on)) {                                                                     \
            TWalk::PostClickAt(onExit_);                                                                        \
            co_await walk.Until([onExit_] { return onExit_->isChecked() == (on); }, QStringLiteral("the box")); \
        }                                                                                                       \
        walk.Shot((on) ? QStringLiteral("backup-on") : QStringLiteral("backup-off"));                           \
        TWalk::PostClickAt(dlg_->findChild<QWidget *>(QStringLiteral("btnOK")));                                \
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmBackupSettingsDlg")); },          \
                            QStringLiteral("the backup settings to close"));                                   \
    } while (false)

// Opens the transfer list by its button on the main window; List gets its form.
#define WALK_OPEN_TRANSFERS(list)                                                                               \
    do {                                                                                                        \
        TWalk::PostClickAt(w->findChild<QWidget *>(QStringLiteral("sbMoneyTransfers")));                        \
        co_await walk.Until([] { return MdiForm(QStringLiteral("Переводы")) != nullptr; },                     \
                            QStringLiteral("the transfer list"));                                               \
        co_await walk.Pause(300);                                                                               \
        (list) = MdiForm(QStringLiteral("Переводы"));                                                           \
    } while (false)

// Opens the card of the only row of a list's grid with Enter, as a person does, and
// checks that it shows the texts; Отмена closes it again.
#define WALK_REOPEN_ONLY_ROW(listCaption, cardName, texts)                                                      \
    do {                                                                                                        \
        QWidget *list_ = MdiForm(QStringLiteral(listCaption));                                                  \
        auto *grid_ = list_ ? list_->findChild<QAbstractItemView *>(QStringLiteral("ugItems")) : nullptr;        \
        WALK_REQUIRE(grid_ && grid_->model() && grid_->model()->rowCount() == 1,                                \
                     QStringLiteral("the list " listCaption " does not show one row"));                         \
        TWalk::PostClickAt(grid_->viewport(), grid_->visualRect(grid_->model()->index(0, 0)).center());         \
        co_await walk.Pause(100);                                                                               \
        TWalk::PostKey(grid_, Qt::Key_Return);                                                                  \
        QWidget *card_ = nullptr;                                                                               \
        co_await walk.Window(QStringLiteral(cardName), &card_);                                                 \
        co_await walk.Pause(300);                                                                               \
        walk.Shot(QStringLiteral(cardName "-again"));                                                           \
        const QString shown_ = ShownTexts(card_);                                                               \
        for (const QString &text_ : texts)                                                                      \
            EXPECT_TRUE(shown_.contains(text_)) << text_.toStdString() << " is not in " << shown_.toStdString(); \
        TWalk::PostClickAt(VisibleButton(card_, QStringLiteral("Отмена")));                                      \
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral(cardName)); },                        \
                            QStringLiteral("the window " cardName " to close"));                               \
        co_await walk.Pause(100);                                                                               \
    } while (false)

// Opens a list of operations from the menu Финансы; Cells gets what its grids show, sorted.
#define WALK_FINANCE_LIST_CELLS(actionName, listCaption, cells)                                                 \
    do {                                                                                                        \
        WALK_MENU("miFinance", actionName);                                                                     \
        co_await walk.Until([] { return MdiForm(QStringLiteral(listCaption)) != nullptr; },                     \
                            QStringLiteral("the list " listCaption));                                          \
        co_await walk.Pause(300);                                                                               \
        (cells) = SortedCells(MdiForm(QStringLiteral(listCaption)));                                            \
    } while (false)

// Checks the open list of all operations against the walk's book: its rows of
// the month of Day and its totals per money type, once the list has settled.
#define WALK_CHECK_OPERATIONS(list, day)                                                                        \
    do {                                                                                                        \
        auto *grid_ = (list) ? (list)->findChild<QAbstractItemView *>(QStringLiteral("ugItems")) : nullptr;     \
        auto *totals_ = (list) ? (list)->findChild<QAbstractItemView *>(QStringLiteral("ugTotals")) : nullptr;  \
        WALK_REQUIRE(grid_ && totals_, QStringLiteral("the list of all operations has no grid or no totals"));  \
        const QStringList rows_ = ledger.MonthRows(day);                                                        \
        const QStringList sums_ = ledger.MonthTotals(day);                                                      \
        QDeadlineTimer settled_(3000);                                                                          \
        co_await walk.Until([&] { return (GridRows(grid_, operationColumns) == rows_ && GridRows(totals_) == sums_) \
                                         || settled_.hasExpired(); },                                           \
                            QStringLiteral("the list of all operations to settle"));                          \
        EXPECT_EQ(GridRows(grid_, operationColumns).join(u'\n').toStdString(), rows_.join(u'\n').toStdString()); \
        EXPECT_EQ(GridRows(totals_).join(u'\n').toStdString(), sums_.join(u'\n').toStdString());               \
    } while (false)

// Opens the accounts, checks their balances and the totals against the walk's book, and closes them.
#define WALK_CHECK_BALANCES(shot)                                                                               \
    do {                                                                                                        \
        WALK_MENU("miRefBooks", "aAccounts");                                                                   \
        co_await walk.Until([] { return MdiForm(QStringLiteral("Счета")) != nullptr; }, QStringLiteral("the accounts")); \
        co_await walk.Pause(300);                                                                               \
        QWidget *accounts_ = MdiForm(QStringLiteral("Счета"));                                                  \
        auto *grid_ = accounts_->findChild<QAbstractItemView *>(QStringLiteral("ugItems"));                     \
        auto *totals_ = accounts_->findChild<QAbstractItemView *>(QStringLiteral("ugTotals"));                  \
        WALK_REQUIRE(grid_ && totals_, QStringLiteral("the accounts have no grid or no totals"));               \
        EXPECT_EQ(GridRows(grid_, {QStringLiteral("Название"), QStringLiteral("Остаток")}) \
                      .join(u'\n').toStdString(),                                                               \
                  ledger.BalanceRows().join(u'\n').toStdString());                                              \
        EXPECT_EQ(GridRows(totals_).join(u'\n').toStdString(), ledger.BalanceTotals().join(u'\n').toStdString()); \
        walk.Shot(QStringLiteral(shot));                                                                        \
        WALK_CLOSE_LIST();                                                                                      \
    } while (false)

// Opens the list of all operations (List gets its form) and sets its period to
// the current month through its own controls; listMonth keeps the period the
// list shows in the end: that month, or null for all dates.
#define WALK_OPEN_OPERATIONS(list)                                                                           \
    do {                                                                                                     \
        WALK_MENU("miFinance", "aTransactions");                                                             \
        co_await walk.Until([] { return MdiForm(QStringLiteral("Сводный список")) != nullptr; },             \
                            QStringLiteral("the list of all operations"));                                   \
        co_await walk.Pause(300);                                                                            \
        (list) = MdiForm(QStringLiteral("Сводный список"));                                                  \
        /* Opened again, the list must not come back folded behind its details pane. */                      \
        auto *rows_ = (list)->findChild<QAbstractItemView *>(QStringLiteral("ugItems"));                      \
        WALK_REQUIRE(rows_, QStringLiteral("the list of all operations has no grid"));                       \
        EXPECT_TRUE(rows_->isVisible() && rows_->viewport()->height() >= 3 * rows_->fontMetrics().height())   \
            << "the list of all operations opened with its rows hidden: " << rows_->viewport()->height()      \
            << " px";                                                                                        \
        auto *period_ = (list)->findChild<QLineEdit *>(QStringLiteral("edDateRangeType"));                   \
        WALK_REQUIRE(period_, QStringLiteral("the list of all operations has no period"));                   \
        const QString month_ = QLocale(QLocale::Russian).standaloneMonthName(today.month()) + u' '           \
                               + QString::number(today.year());                                              \
        if (period_->text().compare(month_, Qt::CaseInsensitive) != 0) {                                     \
            if (period_->isVisible()) {                                                                      \
                WALK_TYPE((list), "edDateRangeType", QStringLiteral("Текущий месяц"));                       \
                co_await walk.Pause(300);                                                                    \
            }                                                                                                \
        }                                                                                                    \
        EXPECT_EQ(period_->text().toLower().toStdString(), month_.toLower().toStdString())                   \
            << "the period of the list of all operations is out of reach";                                   \
        /* The rows expected follow the period the list shows, whichever it is. */                           \
        listMonth = period_->text().compare(month_, Qt::CaseInsensitive) == 0 ? today : QDate();             \
    } while (false)

// The whole evening as one coroutine. Each co_await gives control back so that the program's own
// event loop can handle the posted clicks and keys, and the script resumes once the awaited
// condition holds. The WALK_ macros can leave it with co_return and use its local names walk, w,
// today, ledger, operationColumns and listMonth directly, so these must keep their names. The
// steps build on one another: amounts, names and row counts entered early are expected later. Both
// references must outlive the run, as the test below ensures.
TScript MainRoad(TWalk &walk, TWalkFolder &folder)
{
    // Holds the main window for most of the walk, and now and then a dialog. Its value is good for
    // one run of the program, so it is fetched again after each StartProgram before it is used.
    QWidget *w = nullptr;
    const QString user = QStringLiteral("Пользователь");

    // ---- 1
    walk.Step(1, QStringLiteral("first launch and login"));
    // The program runs as it does for a user, from start-up to exit; each StartProgram in this
    // script is paired with a ProgramEnded after the menu item miExit.
    co_await walk.StartProgram();
    // Two signs are needed before the click: the button Continue is enabled and the label of the
    // backup configuration has a text. The form is looked up again on each check because it does
    // not exist at first. The limit is two minutes, as the first launch prepares the database.
    co_await walk.Until(
        [] {
            auto *form = qobject_cast<TfrmFirstLaunchInitializer *>(QApplication::activeModalWidget());
            return form && form->btnContinue->isEnabled() && !form->lblBackupConfigurationPassed->text().isEmpty();
        },
        QStringLiteral("the first launch to finish its work"), 120000);
    walk.Shot(QStringLiteral("first-launch"));
    TWalk::PostClickAt(qobject_cast<TfrmFirstLaunchInitializer *>(QApplication::activeModalWidget())->btnContinue);
    // The only user, without a password, comes in without the login window.
    co_await walk.Window(QStringLiteral("frmMain"), &w, 120000);
    co_await walk.Pause(300);
    walk.Shot(QStringLiteral("main-window"));
    // The backup on exit waits for the last step.
    WALK_MENU("miFile", "aBackupSettings");
    // From here to the next start w points to this settings window, which closes a few lines on.
    // WALK_MENU finds the main window by itself, so the exit below does not depend on w.
    co_await walk.Window(QStringLiteral("frmBackupSettingsDlg"), &w);
    {
        // Proves the default first: a new household must start with the backup on exit switched
        // on. The walk then clears it, and the check after the exit can demand an empty backup
        // folder.
        auto *onExit = w->findChild<QAbstractButton *>(QStringLiteral("edOnExit"));
        WALK_REQUIRE(onExit && onExit->isChecked(), QStringLiteral("the first launch left the backup on exit off"));
        TWalk::PostClickAt(onExit);
        // A posted click takes effect only after the script has yielded, so the box is watched
        // until it has changed. Pressing OK before that could save the old setting.
        co_await walk.Until([onExit] { return !onExit->isChecked(); }, QStringLiteral("the box to clear"));
        walk.Shot(QStringLiteral("backup-off"));
        TWalk::PostClickAt(w->findChild<QWidget *>(QStringLiteral("btnOK")));
    }
    // The dialog has to be gone before the main menu is used again, since a modal window keeps
    // clicks from the windows behind it.
    co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmBackupSettingsDlg")); },
                        QStringLiteral("the backup settings to close"));
    WALK_MENU("miFile", "miExit");
    co_await walk.ProgramEnded();
    // Any file counts here, finished or not, because BackupFiles is asked rather than
    // FinishedBackupFiles.
    WALK_REQUIRE(folder.BackupFiles().isEmpty(), QStringLiteral("a backup was made with the backup on exit off"));

    // ---- 2
    walk.Step(2, QStringLiteral("reference books"));
    // The second start meets an existing database, so the main window is awaited directly, without
    // the first-launch form. There is still one user without a password, so no login window comes
    // either.
    co_await walk.StartProgram();
    co_await walk.Window(QStringLiteral("frmMain"), &w, 120000);
    // The money types: the rouble and the dollar.
    WALK_MENU("miRefBooks", "aMoneyTypes");
    {
        // The rouble is entered before the dollar because the dollar's card names it as the other
        // side of its rate. WALK_TYPE leaves each field with Tab, so a value is taken over as the
        // focus moves on, not only at OK.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmMoneyTypeCard", card);
        WALK_TYPE(card, "edCode", QStringLiteral("RUB"));
        WALK_TYPE(card, "edName", QStringLiteral("Рубль"));
        WALK_TYPE(card, "edSign", QStringLiteral("руб."));
        WALK_CARD_OK(card, "frmMoneyTypeCard");
        // The list is the active window again once the first card has closed, which is what
        // WALK_NEW_CARD waits for before it presses the button a second time.
        WALK_NEW_CARD("frmMoneyTypeCard", card);
        WALK_TYPE(card, "edCode", QStringLiteral("USD"));
        WALK_TYPE(card, "edName", QStringLiteral("Доллар"));
        WALK_TYPE(card, "edSign", QStringLiteral("$"));
        // Today's rate against the rouble: 80 roubles for a dollar.
        WALK_TYPE(card, "edLastBuyMoneyType", QStringLiteral("Рубль"));
        {
            // Looked up by its caption after the rouble has been typed and the field left. It must
            // be enabled by then, or the click would do nothing and the wait for the rate dialog
            // would run out instead of naming the cause.
            QAbstractButton *add = VisibleButton(card, QStringLiteral("Ввести курс"));
            WALK_REQUIRE(add && add->isEnabled(), QStringLiteral("no enabled button Ввести курс on the money type card"));
            TWalk::PostClickAt(add);
        }
        QWidget *rate = nullptr;
        // A dialog over a card: the rate is confirmed first and must show on the card before the
        // card itself is confirmed.
        co_await walk.Window(QStringLiteral("frmMoneyTypeRateDlg"), &rate);
        co_await walk.Pause(100);
        WALK_TYPE(rate, "edEffInvRate", QStringLiteral("80"));
        walk.Shot(QStringLiteral("rate-dialog"));
        WALK_CARD_OK(rate, "frmMoneyTypeRateDlg");
        {
            // Today's date in the card shows that the rate was booked for today without a date
            // being typed. The 80 is looked for as a part of the text, so its number of decimals
            // does not matter.
            const QString shown = ShownTexts(card);
            EXPECT_TRUE(shown.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))) &&
                        shown.contains(QStringLiteral("80")))
                << shown.toStdString();
        }
        walk.Shot(QStringLiteral("money-type-card"));
        WALK_CARD_OK(card, "frmMoneyTypeCard");
        const QString shown = ShownTexts(ActiveMdiForm());
        EXPECT_TRUE(shown.contains(QStringLiteral("Рубль")) && shown.contains(QStringLiteral("Доллар"))) << shown.toStdString();
        walk.Shot(QStringLiteral("money-types"));
        WALK_CLOSE_LIST();
    }
    // The unit, the commodity group and its commodities.
    WALK_MENU("miRefBooks", "aUnitTypes");
    {
        // The unit comes before the commodities because the cards of bread and cheese refer to it
        // by this name.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmUnitTypeCard", card);
        WALK_TYPE(card, "edName", QStringLiteral("Килограмм"));
        WALK_TYPE(card, "edShortName", QStringLiteral("кг"));
        WALK_CARD_OK(card, "frmUnitTypeCard");
        WALK_CLOSE_LIST();
    }
    WALK_MENU("miRefBooks", "aCommodities");
    {
        // This list opens with a group to be added, not with a card, so the wait that
        // WALK_NEW_CARD would do is written out: the list must be active and its buttons visible
        // before one of them is clicked.
        co_await walk.Until([] { return ActiveMdiForm() && VisibleButton(ActiveMdiForm(), QStringLiteral("Новый")); },
                            QStringLiteral("the commodity list"));
        // Below "Все", which is selected: a group of the top level.
        TWalk::PostClickAt(VisibleButton(ActiveMdiForm(), QStringLiteral("Добавить группу уровнем ниже")));
        QWidget *card = nullptr;
        co_await walk.Window(QStringLiteral("frmCommGroupCard"), &card);
        WALK_TYPE(card, "edName", QStringLiteral("Продукты"));
        WALK_CARD_OK(card, "frmCommGroupCard");
        // The last one is the article of the accounts' opening balances.
        for (const QString &name : {QStringLiteral("Хлеб"), QStringLiteral("Сыр"), QStringLiteral("Комиссия"),
                                    QStringLiteral("Начальный остаток")}) {
            // The group must exist by now, as edParent names it. Bread and cheese get a unit and a
            // group; the commission and the opening balance get neither and stay at the top level.
            WALK_NEW_CARD("frmCommodityCard", card);
            WALK_TYPE(card, "edName", name);
            if (name == QStringLiteral("Хлеб") || name == QStringLiteral("Сыр")) {
                WALK_TYPE(card, "edUnitType", QStringLiteral("Килограмм"));
                WALK_TYPE(card, "edParent", QStringLiteral("Продукты"));
                if (name == QStringLiteral("Хлеб"))
                    walk.Shot(QStringLiteral("commodity-card"));
            }
            WALK_CARD_OK(card, "frmCommodityCard");
        }
        // The bars around кг ask for a cell with that text alone, so a longer word containing the
        // same letters would not pass. This shows that the list displays the unit's short name
        // rather than its full one.
        const QString shown = ShownTexts(ActiveMdiForm());
        EXPECT_TRUE(shown.contains(QStringLiteral("Хлеб")) && shown.contains(QStringLiteral("Сыр")) &&
                    shown.contains(QStringLiteral("|кг|")))
            << shown.toStdString();
        walk.Shot(QStringLiteral("commodities"));
        WALK_CLOSE_LIST();
    }
    // The trade place through its own window.
    WALK_MENU("miRefBooks", "aOrganizations");
    {
        // The shop is needed by name in the expenses, the transfer, the exchange and the borrowing
        // that follow, so a failure here would show again in each of them.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmOrganizationCard", card);
        WALK_TYPE(card, "edName", QStringLiteral("Магазин"));
        walk.Shot(QStringLiteral("organization-card"));
        TWalk::PostClickAt(VisibleButton(card, QStringLiteral("btnOK")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmOrganizationCard")); },
                            QStringLiteral("the organization card to close"));
        // A pause after the card has closed, so that the list can reload before its texts are
        // read.
        co_await walk.Pause(300);
        // Found by its caption, so the check fails if the wrong list is open, even if that list
        // happens to be in front.
        QWidget *list = MdiForm(QStringLiteral("Организации"));
        EXPECT_TRUE(ShownTexts(list).contains(QStringLiteral("Магазин"))) << ShownTexts(list).toStdString();
        walk.Shot(QStringLiteral("organizations"));
        TWalk::PostClickAt(VisibleButton(list, QStringLiteral("Закрыть")));
        co_await walk.Until([] { return !MdiForm(QStringLiteral("Организации")); }, QStringLiteral("the list to close"));
    }
    // The accounts, each with its opening balance booked on the first day of the month
    // two months back, before any operation of the evening.
    WALK_MENU("miRefBooks", "aAccounts");
    {
        // Only the month and year of this date are used; the day is typed as 01. An evening on 15
        // March 2025 gives 15 January and the digits 01012025. The edit in step 5 moves an expense
        // one month back, which still lies after this opening.
        const QDate opening = QDate::currentDate().addMonths(-2);
        // Each tuple holds the account's name, its money type, the balance as typed and the
        // balance as shown. The type decides what the number means: the last account opens with
        // 1000 dollars, not roubles. The same names and sums are expected by the walk's own book
        // in step 4.
        for (const auto &[name, moneyType, balance, shown] :
             {std::tuple{"Кошелек", "Рубль", "10000", "10 000,00"}, std::tuple{"Карта", "Рубль", "50000", "50 000,00"},
              std::tuple{"Доллары", "Доллар", "1000", "1 000,00"}}) {
            QWidget *card = nullptr;
            WALK_NEW_CARD("frmAccountCard", card);
            WALK_TYPE(card, "edName", QString::fromUtf8(name));
            WALK_TYPE(card, "edMoneyType", QString::fromUtf8(moneyType));
            // The balance is not typed into the account card itself: this button opens a dialog
            // that books the difference to an article on a date. The button is found even when
            // hidden, hence the separate test for visibility.
            QWidget *correct = card->findChild<QWidget *>(QStringLiteral("btnCorrectBalance"));
            WALK_REQUIRE(correct && correct->isVisible(), QStringLiteral("the account card has no button to correct the balance"));
            // The button takes the click once its field can have the focus, as in an active window.
            co_await walk.Focused(correct->parentWidget());
            TWalk::PostClickAt(correct);
            QWidget *dialog = nullptr;
            co_await walk.Window(QStringLiteral("frmCorrectAccountBalance"), &dialog);
            co_await walk.Pause(100);
            // The new balance is the sum the account is to have, not the change. For a new account
            // the two are the same, so 10000 typed here is also the amount booked.
            WALK_TYPE(dialog, "edNewBalance", QString::fromUtf8(balance));
            WALK_TYPE(dialog, "edComm", QStringLiteral("Начальный остаток"));
            // Digits only: the date field keeps its own separators.
            WALK_TYPE(dialog, "edTransferDate", QStringLiteral("01") + opening.toString(QStringLiteral("MMyyyy")));
            if (QString::fromUtf8(name) == QStringLiteral("Доллары"))
                walk.Shot(QStringLiteral("correct-balance"));
            // The dialog closes before the card does: the card must first show the new balance,
            // which the next check reads.
            WALK_CARD_OK(dialog, "frmCorrectAccountBalance");
            // The balance's field has the keyboard back and shows the value as it is typed.
            const auto ungrouped = [](QString text) { return text.remove(QChar(u' ')).remove(QChar(0x00A0)); };
            // Group separators are removed on both sides, ordinary and no-break spaces alike, so
            // that "10 000,00" and "10000,00" compare equal. The decimal part still has to match.
            WALK_REQUIRE(ungrouped(ShownTexts(card)).contains(ungrouped(QString::fromUtf8(shown))),
                         QStringLiteral("the account card does not show the new balance: ") + ShownTexts(card));
            if (QString::fromUtf8(name) == QStringLiteral("Доллары"))
                walk.Shot(QStringLiteral("account-card"));
            WALK_CARD_OK(card, "frmAccountCard");
        }
        co_await walk.Pause(300);
        // Read from the list after all three cards have closed, so this checks what was stored and
        // not what a card held.
        const QString shown = ShownTexts(ActiveMdiForm());
        EXPECT_TRUE(shown.contains(QStringLiteral("Кошелек")) && shown.contains(QStringLiteral("10 000,00")) &&
                    shown.contains(QStringLiteral("Карта")) && shown.contains(QStringLiteral("50 000,00")) &&
                    shown.contains(QStringLiteral("Доллары")) && shown.contains(QStringLiteral("1 000,00")))
            << shown.toStdString();
        walk.Shot(QStringLiteral("accounts"));
        WALK_CLOSE_LIST();
    }

    // ---- 3
    walk.Step(3, QStringLiteral("operations"));
    // Operations need the accounts, commodities and the shop of step 2. The amounts entered in
    // this step are written down again for the ledger in step 4; a change here has to be made
    // there as well.
    WALK_MENU("miFinance", "aIncome");
    {
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmIncomeCard", card);
        WALK_TYPE(card, "edAccount", QStringLiteral("Карта"));
        // The buttons of the lines are searched for inside this frame, not in the whole card, so a
        // button of the same caption elsewhere in the card cannot be hit.
        auto *items = card->findChild<QWidget *>(QStringLiteral("frItems"));
        TWalk::PostClickAt(VisibleButton(items, QStringLiteral("Добавить")));
        co_await walk.Pause(300);
        auto *grid = items->findChild<QAbstractItemView *>();
        WALK_REQUIRE(grid, QStringLiteral("the income card has no grid of lines"));
        // The new line opens its commodity for typing; the price follows.
        WALK_CELL(grid, QStringLiteral("Хлеб"));
        // Name and price are typed and the quantity is left alone; the total of 50 000,00 required
        // below shows that the line counts as one piece.
        WALK_CELL(grid, QStringLiteral("50000"));
        co_await walk.Pause(200);
        walk.Shot(QStringLiteral("income-card"));
        const QString shown = ShownTexts(card);
        // Required before OK, since a line without its price would store a wrong income and make
        // later balances fail far from the cause.
        WALK_REQUIRE(shown.contains(QStringLiteral("50 000,00")), QStringLiteral("the income's total is not shown: ") + shown);
        WALK_CARD_OK(card, "frmIncomeCard");
        // FrontMdiForm also checks that the list of incomes came back to the front after the card
        // closed, as the picture taken next will show it.
        const QString list = ShownTexts(FrontMdiForm(QStringLiteral("Доходы")));
        EXPECT_TRUE(list.contains(QStringLiteral("50 000,00")) && list.contains(QStringLiteral("Карта"))) << list.toStdString();
        walk.Shot(QStringLiteral("incomes"));
    }
    // An expense of three lines at the shop, 10 % off: 2 × 100 + 0,5 × 800 + 1 × 60 = 660, less 66.
    WALK_MENU("miFinance", "aExpenses");
    {
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmExpenseCard", card);
        WALK_TYPE(card, "edCommonTradePlace", QStringLiteral("Магазин"));
        WALK_TYPE(card, "edAccount", QStringLiteral("Кошелек"));
        auto *items = card->findChild<QWidget *>(QStringLiteral("frItems"));
        auto *grid = items ? items->findChild<QAbstractItemView *>() : nullptr;
        WALK_REQUIRE(grid, QStringLiteral("the expense card has no grid of lines"));
        // The half is typed with a comma, the decimal sign of this program's fields. Bread comes
        // twice at different prices on purpose of the later edit: step 5 tells the two lines apart
        // by their price.
        for (const auto &[name, price, qty] : {std::tuple{"Хлеб", "100", "2"}, std::tuple{"Сыр", "800", "0,5"},
                                               std::tuple{"Хлеб", "60", "1"}}) {
            TWalk::PostClickAt(VisibleButton(items, QStringLiteral("Добавить")));
            // A new line opens an editor by itself. WALK_CELL finds that editor for the name and
            // presses F2 only if none is open, so waiting here keeps it from sending F2 while the
            // line is still being made.
            co_await walk.Until([grid] { return CellEditor(grid) != nullptr; }, QStringLiteral("a new line"), 5000);
            WALK_CELL(grid, QString::fromUtf8(name));
            WALK_CELL(grid, QString::fromUtf8(price));
            WALK_CELL(grid, QString::fromUtf8(qty));
        }
        // Also shows that leaving the last cell with Tab did not start a fourth line.
        WALK_REQUIRE(grid->model()->rowCount() == 3, QStringLiteral("the expense has not three lines"));
        // The key F5 in the discount field opens its dialog, so the event goes to the field itself
        // and no button is looked for.
        TWalk::PostKey(card->findChild<QWidget *>(QStringLiteral("edDisc")), Qt::Key_F5);
        QWidget *disc = nullptr;
        co_await walk.Window(QStringLiteral("frmDiscDlg"), &disc);
        {
            // The kind of discount is chosen, and seen to be chosen, before the value is typed
            // into the field that belongs to it.
            auto *percent = disc->findChild<QAbstractButton *>(QStringLiteral("rbDiscPercent"));
            WALK_REQUIRE(percent, QStringLiteral("the discount dialog has no choice of percent"));
            TWalk::PostClickAt(percent);
            co_await walk.Until([percent] { return percent->isChecked(); }, QStringLiteral("the percent to be chosen"), 5000);
        }
        WALK_TYPE(disc, "edDiscPercent", QStringLiteral("10"));
        walk.Shot(QStringLiteral("discount"));
        // This dialog names its button btnOk, while WALK_CARD_OK looks for btnOK. VisibleButton
        // compares names letter for letter, so the macro would not find it and the click and the
        // wait are written out.
        TWalk::PostClickAt(VisibleButton(disc, QStringLiteral("btnOk")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmDiscDlg")); },
                            QStringLiteral("the discount dialog to close"));
        co_await walk.Pause(200);
        walk.Shot(QStringLiteral("expense-card"));
        // Read from the card before it is saved: 660 less the discount of 66.
        EXPECT_TRUE(ShownTexts(card).contains(QStringLiteral("594,00"))) << ShownTexts(card).toStdString();
        WALK_CARD_OK(card, "frmExpenseCard");
        const QString list = ShownTexts(FrontMdiForm(QStringLiteral("Расходы")));
        EXPECT_TRUE(list.contains(QStringLiteral("594,00")) && list.contains(QStringLiteral("Магазин"))) << list.toStdString();
        walk.Shot(QStringLiteral("expenses"));
    }
    {
        // The list of transfers is opened by the button on the main window instead of the menu.
        // This needs w to be the main window, which it has been since the start of step 2.
        QWidget *transfers = w->findChild<QWidget *>(QStringLiteral("sbMoneyTransfers"));
        WALK_REQUIRE(transfers && transfers->isEnabled(), QStringLiteral("the transfers button is disabled"));
        TWalk::PostClickAt(transfers);
    }
    // The list of expenses is still open and has a button Новый too, so the wait inside
    // WALK_NEW_CARD could be met by it. The pause lets the list of transfers come to the front
    // first.
    co_await walk.Pause(300);
    walk.Shot(QStringLiteral("transfer-list"));
    {
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmMoneyTransferCard", card);
        WALK_TYPE(card, "edSource", QStringLiteral("Кошелек"));
        WALK_TYPE(card, "edDest", QStringLiteral("Карта"));
        // Both sides are typed although they are equal: the card keeps a separate amount for the
        // source and the destination. With equal sums in one money type nothing is left over as a
        // fee.
        WALK_TYPE(card, "edAmount", QStringLiteral("1500"));
        WALK_TYPE(card, "edDestAmount", QStringLiteral("1500"));
        WALK_TYPE(card, "edFeeComm", QStringLiteral("Комиссия"));
        WALK_TYPE(card, "edOrganization", QStringLiteral("Магазин"));
        WALK_TYPE(card, "edComm", QStringLiteral("Перевод"));
        walk.Shot(QStringLiteral("transfer-card"));
        TWalk::PostClickAt(VisibleButton(card, QStringLiteral("btnOK")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmMoneyTransferCard")); },
                            QStringLiteral("the transfer card to close"));
        co_await walk.Pause(300);
        // One transfer of 1500 within the roubles: no fee.
        const QString shown = ShownTexts(FrontMdiForm(QStringLiteral("Переводы")));
        // The article, the shop and the fee's commodity are not looked for here; the reopened card
        // below shows whether they were stored.
        EXPECT_TRUE(shown.contains(QStringLiteral("Кошелек")) && shown.contains(QStringLiteral("1 500,00"))) << shown.toStdString();
        walk.Shot(QStringLiteral("transfer-saved"));
        // Reads the transfer back from the database through its card. The macro demands a list of
        // exactly one row, so it must run before a second transfer exists, and it leaves the card
        // with Отмена so that nothing changes.
        WALK_REOPEN_ONLY_ROW("Переводы", "frmMoneyTransferCard",
                             (QStringList{QStringLiteral("Кошелек"), QStringLiteral("Карта"), QStringLiteral("1 500,00"),
                                          QStringLiteral("Комиссия"), QStringLiteral("Магазин"), QStringLiteral("Перевод")}));
    }
    WALK_MENU("miFinance", "aMoneyExchanges");
    {
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmMoneyExchangeCard", card);
        WALK_TYPE(card, "edSource", QStringLiteral("Доллары"));
        WALK_TYPE(card, "edDest", QStringLiteral("Кошелек"));
        // 100 dollars for 9000 roubles is a rate of 90, not the 80 entered in step 2. The list
        // must therefore show the two typed amounts and not one worked out from the stored rate.
        WALK_TYPE(card, "edSourceAmount", QStringLiteral("100"));
        WALK_TYPE(card, "edDestAmount", QStringLiteral("9000"));
        WALK_TYPE(card, "edFeeComm", QStringLiteral("Комиссия"));
        WALK_TYPE(card, "edTradePlace", QStringLiteral("Магазин"));
        WALK_TYPE(card, "edComm", QStringLiteral("Обмен валюты"));
        walk.Shot(QStringLiteral("exchange-card"));
        TWalk::PostClickAt(VisibleButton(card, QStringLiteral("btnOK")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmMoneyExchangeCard")); },
                            QStringLiteral("the exchange card to close"));
        co_await walk.Pause(300);
        const QString shown = ShownTexts(FrontMdiForm(QStringLiteral("Обмен")));
        EXPECT_TRUE(shown.contains(QStringLiteral("100,00")) && shown.contains(QStringLiteral("9 000,00")))
            << shown.toStdString();
        walk.Shot(QStringLiteral("exchange-saved"));
        // As with the transfer, there must be just one row. The caption is given by its beginning,
        // which MdiForm accepts.
        WALK_REOPEN_ONLY_ROW("Обмен", "frmMoneyExchangeCard",
                             (QStringList{QStringLiteral("Доллары"), QStringLiteral("Кошелек"), QStringLiteral("100,00"),
                                          QStringLiteral("9 000,00"),
                                          QStringLiteral("Комиссия"), QStringLiteral("Магазин"), QStringLiteral("Обмен валюты")}));
    }
    // ---- 4
    walk.Step(4, QStringLiteral("the month's operations and the balances"));
    // What the walk entered, by its own book: the operations of today.
    const QDate today = QDate::currentDate();
    // The walk keeps its own book, entered by hand from the steps above and not read from the
    // program, so that the two can disagree. With the opening balances of step 2 it comes to 10000
    // − 594 − 1500 + 9000 = 16906 for the wallet, 50000 + 50000 + 1500 = 101500 for the card and
    // 1000 − 100 = 900 dollars.
    TLedger ledger = OpeningLedger();
    ledger.Income(QStringLiteral("Карта"), 50000, today);
    // The returned number identifies this entry in the book; step 5 uses it to change the same
    // expense. Its amount is the total after the discount.
    const int shopping = ledger.Expense(QStringLiteral("Кошелек"), 594, today);
    ledger.Transfer(QStringLiteral("Кошелек"), QStringLiteral("Карта"), 1500, today);
    ledger.Exchange(QStringLiteral("Доллары"), 100, QStringLiteral("Кошелек"), 9000, today);
    // The columns in which grid rows are compared with the book, in the order in which the book
    // writes its rows. WALK_CHECK_OPERATIONS uses this name without getting it as a parameter.
    const QStringList operationColumns = {QStringLiteral("Тип"), QStringLiteral("Сумма"), QStringLiteral("Валюта"),
                                          QStringLiteral("Счет")};
    QWidget *operations = nullptr;
    // Written by WALK_OPEN_OPERATIONS on each opening: today when the list shows the current
    // month, a null date when it shows all dates. The checks pass it to the ledger, so the
    // expected rows follow the period really on show.
    QDate listMonth = today;
    WALK_OPEN_OPERATIONS(operations);
    // The wait inside ends when rows and totals agree with the book or after three seconds,
    // whichever comes first. A lasting difference is then reported by the comparisons as two texts
    // side by side and not as a wait that ran out.
    WALK_CHECK_OPERATIONS(operations, listMonth);
    walk.Shot(QStringLiteral("month-operations"));
    WALK_CLOSE_LIST();
    // Opens and closes the list of accounts itself, so no other list should be left in need of
    // being active. It compares both the balance of each account and the totals per money type.
    WALK_CHECK_BALANCES("balances");

    // ---- 5
    walk.Step(5, QStringLiteral("an expense edited and one deleted from the list"));
    // A second expense at the shop: 2 × 300 of cheese, no discount.
    WALK_MENU("miFinance", "aExpenses");
    {
        // The second expense differs from the first in its sum, which is how the list's row is
        // found again later: 594 is to be edited and 600 deleted.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmExpenseCard", card);
        WALK_TYPE(card, "edCommonTradePlace", QStringLiteral("Магазин"));
        WALK_TYPE(card, "edAccount", QStringLiteral("Кошелек"));
        auto *items = card->findChild<QWidget *>(QStringLiteral("frItems"));
        auto *grid = items ? items->findChild<QAbstractItemView *>() : nullptr;
        WALK_REQUIRE(grid, QStringLiteral("the expense card has no grid of lines"));
        TWalk::PostClickAt(VisibleButton(items, QStringLiteral("Добавить")));
        co_await walk.Until([grid] { return CellEditor(grid) != nullptr; }, QStringLiteral("a new line"), 5000);
        WALK_CELL(grid, QStringLiteral("Сыр"));
        WALK_CELL(grid, QStringLiteral("300"));
        WALK_CELL(grid, QStringLiteral("2"));
        co_await walk.Pause(200);
        walk.Shot(QStringLiteral("second-expense-card"));
        // No discount was entered, so the card must show the full 2 × 300. It also shows that the
        // discount of the first expense was not carried over into a new card.
        EXPECT_TRUE(ShownTexts(card).contains(QStringLiteral("600,00"))) << ShownTexts(card).toStdString();
        WALK_CARD_OK(card, "frmExpenseCard");
        WALK_CLOSE_LIST();
    }
    // Entered in the book once the card has been saved; the wallet stands at 16306 now. The number
    // kept here is used to remove the entry after the deletion.
    const int cheese = ledger.Expense(QStringLiteral("Кошелек"), 600, today);
    WALK_OPEN_OPERATIONS(operations);
    WALK_CHECK_OPERATIONS(operations, listMonth);
    // The first expense from the list: its last line (1 × 60 of bread) removed and
    // its date moved to the previous month; the 10 % off stays: 600 less 60.
    const QDate lastMonth = today.addMonths(-1);
    {
        // The list stays open through the edit and the deletion, so the checks in between also
        // show that it refreshes itself after a card has closed.
        auto *grid = operations->findChild<QAbstractItemView *>(QStringLiteral("ugItems"));
        // Expenses stand in the list with a minus, hence −594. The row is searched for because its
        // position depends on how the list is ordered; a negative result means it is not there.
        const int row = FindGridRow(grid, operationColumns,
                                    TLedger::Row(QStringLiteral("Расход"), -594, QStringLiteral("руб."), QStringLiteral("Кошелек")));
        WALK_REQUIRE(row >= 0, QStringLiteral("the list of all operations does not show the expense of 594"));
        TWalk::PostClickAt(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
        // The edit button may be pressed only when this row is the current one, otherwise a
        // different operation could be opened.
        co_await walk.Until([grid, row] { return grid->currentIndex().row() == row; }, QStringLiteral("the expense's row to be chosen"));
        co_await walk.Pause(100);
        TWalk::PostClickAt(VisibleButton(operations, QStringLiteral("Редактировать")));
        QWidget *card = nullptr;
        co_await walk.Window(QStringLiteral("frmExpenseCard"), &card);
        co_await walk.Pause(200);
        // The date first, while the card just opened is the active window.
        {
            // addMonths shortens the day when the month before has no such date: 31 March 2025
            // becomes 28 February 2025. So lastMonth lies in the previous month whatever day the
            // walk runs on.
            auto *date = card->findChild<QLineEdit *>(QStringLiteral("edTransferDate"));
            WALK_REQUIRE(date, QStringLiteral("the expense card has no date"));
            WALK_TYPE(card, "edTransferDate", lastMonth.toString(QStringLiteral("dd.MM.yyyy")));
            co_await walk.Pause(200);
            // The field has been left with Tab, so this compares what it kept after its own
            // checks. Without it a rejected date would show only later, as an expense that did not
            // move.
            EXPECT_EQ(date->text().toStdString(), lastMonth.toString(QStringLiteral("dd.MM.yyyy")).toStdString())
                << "the date typed did not stay";
        }
        auto *items = card->findChild<QWidget *>(QStringLiteral("frItems"));
        auto *lines = items ? items->findChild<QAbstractItemView *>() : nullptr;
        WALK_REQUIRE(lines && lines->model()->rowCount() == 3, QStringLiteral("the expense does not show its three lines"));
        int lastRow = -1;
        // Bread stands on two lines, so the name does not suffice. The line of 2 × 100 shows no
        // 60,00, which leaves the one of 1 × 60. If two lines matched, the last would be taken.
        for (int r = 0; r < lines->model()->rowCount(); ++r)
            if (const QString cells = GridRow(lines, {}, r); cells.contains(QStringLiteral("Хлеб")) && cells.contains(QStringLiteral("60,00")))
                lastRow = r;
        WALK_REQUIRE(lastRow >= 0, QStringLiteral("no line of bread at 60: ") + GridRows(lines).join(u'/'));
        TWalk::PostClickAt(lines->viewport(), RowPoint(lines, lastRow));
        // The remove button works on a chosen line, so the choice is awaited first.
        co_await walk.Until([lines, lastRow] { return lines->currentIndex().row() == lastRow; },
                            QStringLiteral("the line of bread at 60 to be chosen"));
        TWalk::PostClickAt(VisibleButton(items, QStringLiteral("sbRemove")));
        // Accepts either course: the line goes at once, or a question comes first. Waiting for the
        // row count alone would hang while a question box stands open.
        co_await walk.Until(
            [lines] { return lines->model()->rowCount() == 2 || qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
            QStringLiteral("the line to go"));
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            walk.Shot(QStringLiteral("remove-line"));
            TWalk::PostClickAt(box->button(QMessageBox::Yes));
            // The count is awaited again because the first wait may have ended with the box,
            // before any line had gone.
            co_await walk.Until([lines] { return lines->model()->rowCount() == 2; }, QStringLiteral("the line to go"));
        }
        walk.Shot(QStringLiteral("expense-edited"));
        // 200 and 400 are left, less 10 %: the discount must have been worked out again from the
        // new sum, since the old one of 66 would give 534.
        EXPECT_TRUE(ShownTexts(card).contains(QStringLiteral("540,00"))) << ShownTexts(card).toStdString();
        EXPECT_FALSE(GridRows(lines).join(u'/').contains(QStringLiteral("60,00"))) << GridRows(lines).join(u'/').toStdString();
        WALK_CARD_OK(card, "frmExpenseCard");
    }
    // Amount and date change together in the book. The wallet's balance follows the amount and not
    // the month: 16306 + 54 = 16360.
    ledger.ChangeExpense(shopping, 540, lastMonth);
    // With the list on the current month the edited expense must have left it, although it was
    // opened from this very list. With all dates on show it must still be there, as 540.
    WALK_CHECK_OPERATIONS(operations, listMonth);
    walk.Shot(QStringLiteral("expense-moved"));
    // The second expense deleted from the list, after the question.
    {
        auto *grid = operations->findChild<QAbstractItemView *>(QStringLiteral("ugItems"));
        // The row is searched for again because the list has changed since the last search, and a
        // number kept from before may point to another operation.
        const int row = FindGridRow(grid, operationColumns,
                                    TLedger::Row(QStringLiteral("Расход"), -600, QStringLiteral("руб."), QStringLiteral("Кошелек")));
        WALK_REQUIRE(row >= 0, QStringLiteral("the list of all operations does not show the expense of 600"));
        // The click goes to the second column of the row; any cell would select it, and the wait
        // below confirms that it did.
        TWalk::PostClickAt(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
        co_await walk.Until([grid, row] { return grid->currentIndex().row() == row; }, QStringLiteral("the expense's row to be chosen"));
        co_await walk.Pause(100);
        TWalk::PostClickAt(VisibleButton(operations, QStringLiteral("Удалить")));
        QMessageBox *box = nullptr;
        co_await walk.MessageBox(&box);
        // The whole question is compared, so that Yes is not pressed on some other message.
        EXPECT_EQ(box->text(), QStringLiteral("Вы действительно хотите удалить выбранную запись?"));
        walk.Shot(QStringLiteral("delete-expense"));
        TWalk::PostClickAt(box->button(QMessageBox::Yes));
        // Looks for an active question box in general and does not touch the pointer box, which
        // may have been deleted with the answer.
        co_await walk.Until([] { return !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                            QStringLiteral("the question to close"));
    }
    // Takes the second expense out of the book, which brings the wallet to 16960. The first one
    // stays, in its new month.
    ledger.Remove(cheese);
    WALK_CHECK_OPERATIONS(operations, listMonth);
    walk.Shot(QStringLiteral("expense-deleted"));
    // The list exported: the workbook holds what the grid shows, texts and not ids,
    // dates as dates. The desktop's opener is where the walk takes the file.
    {
        QString workbook;
        // SetOpener returns the opener that was set before, and it is put back below. That must
        // happen before this block ends, because the new one writes to the local variable
        // workbook.
        const TExcelData::TOpener desktop = TExcelData::SetOpener([&workbook](const QString &file) {
            workbook = file;
            return true;
        });
        TWalk::PostClickAt(VisibleButton(operations, QStringLiteral("Экспорт в Excel")));
        co_await walk.Until([&workbook] { return !workbook.isEmpty(); }, QStringLiteral("the list's workbook"));
        TExcelData::SetOpener(desktop);
        // The workbook is loaded before its file is deleted; the cells are then read from the
        // object.
        const XlsxTest::TWorkbook book(workbook);
        QFile::remove(workbook);
        QMap<QString, QString> columnOf; // caption -> column letter
        // Row 1 holds the captions. Mapping them to letters frees the checks from the order of the
        // columns; the letters A to Z are covered, and a column without a caption is left out.
        for (char c = 'A'; c <= 'Z'; ++c)
            if (const QString caption = book.Cell(QStringLiteral("%1%2").arg(QChar(c)).arg(1)).Value; !caption.isEmpty())
                columnOf.insert(caption, QString(QChar(c)));
        // A caption that was not exported yields the letter "?", an address that no cell has. The
        // failure message below lists the captions found, which helps to see such a case.
        const auto cell = [&](const QString &caption, int row) {
            return book.Cell(columnOf.value(caption, QStringLiteral("?")) + QString::number(row));
        };
        const auto *grid = operations->findChild<QAbstractItemView *>(QStringLiteral("ugItems"));
        QStringList exported;
        // The data start in row 2 of the sheet, below the captions: a grid of three rows is read
        // from rows 2, 3 and 4.
        for (int r = 2; r < 2 + grid->model()->rowCount(); ++r) {
            // Written in the same form as the book's own rows, so that exported cells can be
            // compared with it as text. An id in place of a name, or an amount stored as text with
            // a comma, would make the row differ.
            exported << TLedger::Row(cell(QStringLiteral("Тип"), r).Value, cell(QStringLiteral("Сумма"), r).Value.toDouble(),
                                     cell(QStringLiteral("Валюта"), r).Value, cell(QStringLiteral("Счет"), r).Value);
            // A workbook stores a date as a number, with the cell type "n" or none at all. A date
            // exported as text would carry another type.
            const XlsxTest::TCell date = cell(QStringLiteral("Дата"), r);
            EXPECT_TRUE(date.Type.isEmpty() || date.Type == u"n")
                << "the exported date is not a date: " << date.Type.toStdString() << " " << date.Value.toStdString();
            // Format 0 is the general one, under which the date would show as a bare number.
            EXPECT_NE(book.StyleOf(columnOf.value(QStringLiteral("Дата")) + QString::number(r)).NumFmtId, 0)
                << "the exported date has no date format";
        }
        // Sorted because the workbook follows the order of the grid, while the comparison is about
        // the contents.
        exported.sort();
        EXPECT_EQ(exported.join(u'\n').toStdString(), ledger.MonthRows(listMonth).join(u'\n').toStdString())
            << "captions exported: " << QStringList(columnOf.keys()).join(u',').toStdString();
    }
    WALK_CLOSE_LIST();
    // The wallet must be at 16960 now, and the card at 101500 and the dollars at 900 as before:
    // the edit counts with its new sum although it left the month, and the deleted expense no
    // longer counts.
    WALK_CHECK_BALANCES("balances-after");
    // ---- 6
    walk.Step(6, QStringLiteral("a second user with a password"));
    WALK_MENU("miRefBooks", "aUsers");
    {
        // The password is set while the card is still new and unsaved, so confirming the card must
        // store the user and the password together.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmUserVLCard", card);
        WALK_TYPE(card, "edName", QStringLiteral("Анна"));
        // The button opens a pop-up menu, and the item for the password is clicked inside that
        // menu. All three objects are looked up first, since the click below needs the position of
        // the action within the menu.
        auto *actions = card->findChild<QAbstractButton *>(QStringLiteral("abActions"));
        auto *menu = card->findChild<QMenu *>(QStringLiteral("pmActions"));
        auto *change = card->findChild<QAction *>(QStringLiteral("miChangePassword"));
        WALK_REQUIRE(actions && menu && change, QStringLiteral("the user card has no action Сменить пароль..."));
        TWalk::PostClickAt(actions);
        // The position of an item is used only after the menu has appeared.
        co_await walk.Until([menu] { return menu->isVisible(); }, QStringLiteral("the card's actions"));
        walk.Shot(QStringLiteral("user-actions"));
        TWalk::PostClickAt(menu, menu->actionGeometry(change).center());
        QWidget *dialog = nullptr;
        co_await walk.Window(QStringLiteral("frmChangePasswordDlg"), &dialog);
        WALK_TYPE(dialog, "edNewPassword", QStringLiteral("секрет"));
        WALK_TYPE(dialog, "edConfirmation", QStringLiteral("секрет"));
        walk.Shot(QStringLiteral("password"));
        // This button is named btnOk, so WALK_CARD_OK does not fit here either; the user's card
        // below does have a btnOK.
        TWalk::PostClickAt(VisibleButton(dialog, QStringLiteral("btnOk")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmChangePasswordDlg")); },
                            QStringLiteral("the password dialog to close"));
        WALK_CARD_OK(card, "frmUserVLCard");
        // The pointer serves for the texts and for the click while the list is open. After that it
        // is only compared, by IsMdiForm.
        QWidget *users = MdiForm(QStringLiteral("Пользователи"));
        const QString shown = ShownTexts(users);
        EXPECT_TRUE(shown.contains(QStringLiteral("Анна"))) << shown.toStdString();
        walk.Shot(QStringLiteral("users"));
        TWalk::PostClickAt(VisibleButton(users, QStringLiteral("Закрыть")));
        co_await walk.Until([users] { return !IsMdiForm(users); }, QStringLiteral("the users list to close"));
    }
    // The new user can be tried only at a fresh start. With a second user in the database the
    // login window comes up, where the earlier starts went straight to the main window.
    WALK_MENU("miFile", "miExit");
    co_await walk.ProgramEnded();
    co_await walk.StartProgram();
    co_await walk.Window(QStringLiteral("frmLoginDlg"), &w, 120000);
    walk.Shot(QStringLiteral("login"));
    WALK_TYPE(w, "edUserName", QStringLiteral("Анна"));
    // A wrong password comes first: it must bring a message and not the main window, and it must
    // leave the login window ready for another try.
    WALK_TYPE_KEY(w, "edPassword", QStringLiteral("неверный"), Qt::Key_Return);
    {
        QMessageBox *box = nullptr;
        co_await walk.MessageBox(&box);
        // Only the beginning of the message is compared, which allows for advice added after it.
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Введен неверный пароль"))) << box->text().toStdString();
        walk.Shot(QStringLiteral("wrong-password"));
        // Takes the OK button when the box has one, otherwise its first button, so that the
        // message can be closed in either case.
        TWalk::PostClickAt(box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->buttons().value(0));
    }
    co_await walk.Window(QStringLiteral("frmLoginDlg"), &w);
    // The login window may be visible behind the message box already, so finding it is not enough:
    // it must itself be the active modal window before keys are sent to it.
    co_await walk.Until([] { return QApplication::activeModalWidget() &&
                                    QApplication::activeModalWidget()->objectName() == QStringLiteral("frmLoginDlg"); },
                        QStringLiteral("the login window to come back"));
    // Only the password is typed again. The name must have stayed in its field, so this also
    // checks that a failed try does not clear it.
    WALK_TYPE_KEY(w, "edPassword", QStringLiteral("секрет"), Qt::Key_Return);
    co_await walk.Window(QStringLiteral("frmMain"), &w, 120000);
    co_await walk.Pause(300);
    walk.Shot(QStringLiteral("logged-in"));
    {
        // The texts of two panels of the status bar are joined, so the user's name may stand in
        // either. A panel that is not found counts as empty.
        auto *status = w->findChild<QLabel *>(QStringLiteral("sbMainPanel0"));
        auto *status1 = w->findChild<QLabel *>(QStringLiteral("sbMainPanel1"));
        const QString shown = (status ? status->text() : QString()) + (status1 ? status1->text() : QString());
        EXPECT_TRUE(shown.contains(QStringLiteral("Анна"))) << shown.toStdString();
    }

    // ---- 7
    walk.Step(7, QStringLiteral("backup on exit"));
    // Switched on after the login, just before the exit that is to make the backup; the exits
    // before this one left no backup because it was off.
    WALK_BACKUP_ON_EXIT(true);
    // What the backup is to bring back: the operations as their lists show them.
    QWidget *list = nullptr;
    WALK_OPEN_TRANSFERS(list);
    // Kept as a text and not as a pointer to the list, since the program is ended and started
    // again twice before the comparison.
    const std::string transfersBefore = SortedCells(list);
    std::string exchangesBefore, incomesBefore, expensesBefore;
    // These lists are closed by the program's exit and not one by one. The macro takes the caption
    // as a literal because it builds its messages from it.
    WALK_FINANCE_LIST_CELLS("aMoneyExchanges", "Обмен", exchangesBefore);
    WALK_FINANCE_LIST_CELLS("aIncome", "Доходы", incomesBefore);
    WALK_FINANCE_LIST_CELLS("aExpenses", "Расходы", expensesBefore);
    // Two empty texts would compare equal after the restore and prove nothing, so it is made sure
    // that there is something to compare.
    EXPECT_FALSE(incomesBefore.empty() || expensesBefore.empty());
    WALK_MENU("miFile", "miExit");
    co_await walk.ProgramEnded();
    // The utility works on after the program; the database is its own until it ends.
    // Its id comes a moment after the program has gone: an empty list is not an ended run.
    co_await walk.Until([&folder] { return !folder.BackupProcesses().isEmpty(); },
                        QStringLiteral("the backup utility to start"), 30000);
    // Follows the wait for the id because BackupProcessesEnded is also true for an empty list. Up
    // to two minutes are allowed, and the program is not started again before the end.
    co_await walk.Until([&folder] { return folder.BackupProcessesEnded(); }, QStringLiteral("the backup utility to end"),
                        120000);
    // The list of ids holds one entry per run, so a second run started by the same exit would be
    // noticed here even if it left no file.
    WALK_REQUIRE(folder.BackupProcesses().size() == 1,
                 QStringLiteral("the backup utility ran %1 times at one exit").arg(folder.BackupProcesses().size()));
    // The file names without their folder, as the restore is given the name alone. On failure the
    // message lists all files, unfinished ones too.
    const QStringList backups = folder.FinishedBackupFiles();
    WALK_REQUIRE(backups.size() == 1,
                 QStringLiteral("the backup folder holds \"%1\" instead of one backup").arg(folder.BackupFiles().join(u'|')));

    walk.Step(7, QStringLiteral("a change after the backup"));
    // From here the database is to differ from its backup. Without a change the restore could do
    // nothing at all and the comparison would still pass.
    co_await walk.StartProgram();
    WALK_LOGIN(QStringLiteral("Анна"), QStringLiteral("секрет"));
    {
        // The pointer in list belonged to the previous run of the program; the macro fetches the
        // new form before it is used.
        WALK_OPEN_TRANSFERS(list);
        auto *grid = list ? list->findChild<QAbstractItemView *>(QStringLiteral("ugItems")) : nullptr;
        // The transfer of step 3 must be the one row, so that a click on row 0 deletes the right
        // one and the count can then go to zero.
        WALK_REQUIRE(grid && grid->model() && grid->model()->rowCount() == 1,
                     QStringLiteral("the transfer list does not show the one transfer"));
        TWalk::PostClickAt(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        co_await walk.Pause(100);
        TWalk::PostClickAt(VisibleButton(list, QStringLiteral("Удалить")));
        QMessageBox *box = nullptr;
        co_await walk.MessageBox(&box);
        // The same question as for the expense, asked from another list; the exact text keeps the
        // click on Yes from confirming something else.
        EXPECT_EQ(box->text(), QStringLiteral("Вы действительно хотите удалить выбранную запись?"));
        walk.Shot(QStringLiteral("delete-transfer"));
        TWalk::PostClickAt(box->button(QMessageBox::Yes));
        // Waits for the grid and not for the box: the row goes only after the question has been
        // answered and the deletion done.
        co_await walk.Until([grid] { return grid->model()->rowCount() == 0; }, QStringLiteral("the transfer to go"));
        walk.Shot(QStringLiteral("transfer-deleted"));
    }
    // Off again, so that the backup to restore stays the one made before the change.
    WALK_BACKUP_ON_EXIT(false);
    WALK_MENU("miFile", "miExit");
    co_await walk.ProgramEnded();
    // The count was 1 before this exit and must still be 1, as ids are added to the file and not
    // removed.
    WALK_REQUIRE(folder.BackupProcesses().size() == 1, QStringLiteral("a backup was started with the backup on exit off"));

    walk.Step(7, QStringLiteral("restore through the backup window"));
    // The program has ended by now, so it does not hold the database while the utility replaces
    // it. The restore's own pictures go into the folder of the walk.
    folder.StartRestore(backups.first(), OutputFolder());
    // Up to five minutes, the longest single wait of the walk.
    co_await walk.Until([&folder] { return folder.RestoreEnded(); }, QStringLiteral("the restore through the backup window"),
                        300000);
    {
        // Everything the driver printed, errors included, as the channels were merged before the
        // start. It is printed in full also when the restore succeeds.
        const QString said = QString::fromLocal8Bit(folder.Restore->readAll());
        std::cout << "[walk] the restore through the backup window said:\n" << said.toStdString() << std::endl;
        // Three checks, because RestoreEnded says only that nothing runs: the driver may have
        // failed to start, may have crashed, or may have ended with an error code. The last 6000
        // characters of its output go into the message.
        WALK_REQUIRE(folder.Restore->error() != QProcess::FailedToStart && folder.Restore->exitStatus() == QProcess::NormalExit
                         && folder.Restore->exitCode() == 0,
                     QStringLiteral("the restore through the backup window failed (exit code %1):\n%2")
                         .arg(folder.Restore->exitCode())
                         .arg(said.right(6000)));
    }

    walk.Step(7, QStringLiteral("the restored database"));
    co_await walk.StartProgram();
    // The user and her password were made before the backup, so the restored database must accept
    // them.
    WALK_LOGIN(QStringLiteral("Анна"), QStringLiteral("секрет"));
    {
        WALK_OPEN_TRANSFERS(list);
        // The deleted transfer must be back. The plain check for its amount comes in addition to
        // the comparison, which by itself would also accept two equal but empty lists.
        EXPECT_TRUE(ShownTexts(list).contains(QStringLiteral("1 500,00"))) << ShownTexts(list).toStdString();
        EXPECT_EQ(SortedCells(list), transfersBefore);
        walk.Shot(QStringLiteral("transfer-back"));
        std::string cells;
        // The other three lists were not changed after the backup, so they show that the restore
        // brought back the rest without loss or doubling. The variable is filled anew for each
        // list.
        WALK_FINANCE_LIST_CELLS("aMoneyExchanges", "Обмен", cells);
        EXPECT_EQ(cells, exchangesBefore);
        WALK_FINANCE_LIST_CELLS("aIncome", "Доходы", cells);
        EXPECT_EQ(cells, incomesBefore);
        WALK_FINANCE_LIST_CELLS("aExpenses", "Расходы", cells);
        EXPECT_EQ(cells, expensesBefore);
    }
    // ---- 8
    walk.Step(8, QStringLiteral("planning and analysis"));
    // The lists compared above are still open. The steps from here on work with the active window,
    // so they start from an empty area.
    WALK_CLOSE_ALL();
    // A borrowing through the wizard: 120 000 onto the card, twelve equal payments at 12 % a year.
    WALK_MENU("miFinance", "aBorrowings");
    {
        co_await walk.Until([] { return ToolButtonOf(ActiveMdiForm(), QStringLiteral("aWizard")) != nullptr; },
                            QStringLiteral("the borrowings with their wizard"));
        // The wizard is an action of the list's tool bar, so its button is found through the
        // action. The wait above is for this button and not merely for the list.
        TWalk::PostClickAt(ToolButtonOf(ActiveMdiForm(), QStringLiteral("aWizard")));
        QWidget *wizard = nullptr;
        co_await walk.Window(QStringLiteral("frmCreditWizard"), &wizard);
        co_await walk.Pause(200);
        // The card receives the money, so the borrowing counts as an income of the account and
        // shows up later on the budget's page of incomes.
        WALK_TYPE(wizard, "edName", QStringLiteral("Автомобиль"));
        WALK_TYPE(wizard, "edAccount", QStringLiteral("Карта"));
        WALK_TYPE(wizard, "edCreditSum", QStringLiteral("120000"));
        WALK_TYPE(wizard, "edOrganization", QStringLiteral("Магазин"));
        walk.Shot(QStringLiteral("credit-wizard"));
        // "Далее" goes on only when it has the focus, as a click gives it.
        QWidget *nextButton = wizard->findChild<QWidget *>(QStringLiteral("btnNext"));
        WALK_REQUIRE(nextButton, QStringLiteral("the wizard has no button Далее"));
        // Makes the condition that a page of the given name is on show, for use with Until. It
        // captures the name by pointer, which holds because the callers pass string literals; the
        // page is looked up at each check.
        const auto page = [wizard](const char *name) {
            return [wizard, name] {
                QWidget *p = wizard->findChild<QWidget *>(QLatin1String(name));
                return p && p->isVisible();
            };
        };
        co_await walk.Focused(nextButton);
        TWalk::PostClickAt(nextButton);
        // The same button leads from page to page, so the new page must be awaited before anything
        // is chosen on it. A click sent too early would still belong to the old page.
        co_await walk.Until(page("tsKind"), QStringLiteral("the page of the kind of payments"));
        WALK_CHOOSE(wizard, "rbKind1");
        co_await walk.Focused(nextButton);
        TWalk::PostClickAt(nextButton);
        co_await walk.Until(page("tsTerms"), QStringLiteral("the page of the terms"));
        // The choice comes before the number, as the field for the count belongs to it.
        // WALK_CHOOSE clicks near the left edge, on the circle, and waits until the button is
        // checked.
        WALK_CHOOSE(wizard, "rbPaymentCount");
        WALK_TYPE(wizard, "edPaymentCount", QStringLiteral("12"));
        co_await walk.Focused(nextButton);
        TWalk::PostClickAt(nextButton);
        co_await walk.Until(page("tsInterest"), QStringLiteral("the page of the interest"));
        // The rate is for a year: 12 here means 1 % a month in the payment worked out below.
        WALK_CHOOSE(wizard, "rbInterestRate");
        WALK_TYPE(wizard, "edInterestRate", QStringLiteral("12"));
        co_await walk.Focused(nextButton);
        // On the last page the button does not lead to another page: the wizard's result opens as
        // a card, which is awaited next.
        TWalk::PostClickAt(nextButton);
        QWidget *card = nullptr;
        co_await walk.Window(QStringLiteral("frmCreditCard"), &card);
        co_await walk.Pause(300);
        // 120 000 at 1 % a month over 12 months: 10 661,85 a month (120 000 · 0,01 / (1 − 1,01^−12) = 10 661,854…).
        const QString shown = ShownTexts(card);
        // The payment must come from the program, as it was typed nowhere in the wizard.
        EXPECT_TRUE(shown.contains(QStringLiteral("10 661,85"))) << shown.toStdString();
        // The card asks the article the wizard did not: the template's own "Кредит".
        WALK_TYPE(card, "edComm", QStringLiteral("Кредит"));
        walk.Shot(QStringLiteral("credit-card"));
        WALK_CARD_OK(card, "frmCreditCard");
        // Closes the list of borrowings, so that the calendar is the only window of the next part.
        WALK_CLOSE_ALL();
    }
    // A quick expense planned for today from the calendar: two loaves at 100.
    WALK_MENU("miPlanning", "aCalendar");
    {
        // The calendar is found by its window name; the pointer is used again after the card has
        // closed, since the calendar stays open beneath it.
        QWidget *calendar = nullptr;
        co_await walk.Window(QStringLiteral("frmCalendar"), &calendar);
        co_await walk.Pause(300);
        TWalk::PostClickAt(calendar->findChild<QWidget *>(QStringLiteral("btnNew")));
        // Starts as null because VisibleMenuWith writes to it only when it finds the action.
        QAction *fast = nullptr;
        co_await walk.Until([&fast] { return VisibleMenuWith(QStringLiteral("miNewCalendarFastExpenseCard"), &fast); },
                            QStringLiteral("the calendar's menu of new objects"));
        walk.Shot(QStringLiteral("calendar-new"));
        // Asked a second time because the wait above kept just the action, while the click needs
        // the menu as well to find the item's place.
        QMenu *menu = VisibleMenuWith(QStringLiteral("miNewCalendarFastExpenseCard"), &fast);
        TWalk::PostClickAt(menu, menu->actionGeometry(fast).center());
        QWidget *card = nullptr;
        co_await walk.Window(QStringLiteral("frmCalendarFastExpenseCard"), &card);
        co_await walk.Pause(200);
        WALK_TYPE(card, "edName", QStringLiteral("Хлеб на неделю"));
        WALK_TYPE(card, "edAccount", QStringLiteral("Кошелек"));
        auto *items = card->findChild<QWidget *>(QStringLiteral("frItems"));
        auto *grid = items ? items->findChild<QAbstractItemView *>() : nullptr;
        WALK_REQUIRE(grid, QStringLiteral("the quick expense card has no grid of lines"));
        TWalk::PostClickAt(VisibleButton(items, QStringLiteral("Добавить")));
        // As in the expense card, the first cell of a new line opens for typing by itself; the
        // wait makes sure of that before WALK_CELL looks for the editor.
        co_await walk.Until([grid] { return CellEditor(grid) != nullptr; }, QStringLiteral("a new line"), 5000);
        WALK_CELL(grid, QStringLiteral("Хлеб"));
        WALK_CELL(grid, QStringLiteral("100"));
        WALK_CELL(grid, QStringLiteral("2"));
        co_await walk.Pause(200);
        walk.Shot(QStringLiteral("quick-expense"));
        WALK_CARD_OK(card, "frmCalendarFastExpenseCard");
        co_await walk.Pause(300);
        const QString shown = ShownTexts(calendar);
        // 2 × 100. The sum is read from the calendar and not from the card, so the plan must have
        // been stored and drawn on today's date.
        EXPECT_TRUE(shown.contains(QStringLiteral("200,00"))) << shown.toStdString();
        walk.Shot(QStringLiteral("calendar"));
        // The borrowing's first payment falls in the next month.
        TWalk::PostClickAt(calendar->findChild<QWidget *>(QStringLiteral("btnNextMonth")));
        // A longer pause, as nothing in the window is checked after the change of month; the
        // picture alone records it.
        co_await walk.Pause(500);
        walk.Shot(QStringLiteral("calendar-next-month"));
        WALK_CLOSE_ALL();
    }
    // A budget of the household: its card over the month's operations.
    WALK_MENU("miPlanning", "aBudgets");
    {
        // The budget gets a name and a money type, and no line is planned. The figures on its page
        // come from the operations entered earlier.
        QWidget *card = nullptr;
        WALK_NEW_CARD("frmBudgetCard", card);
        WALK_TYPE(card, "edName", QStringLiteral("Семейный бюджет"));
        WALK_TYPE(card, "edMoneyType", QStringLiteral("Рубль"));
        // The incomes of the month (the pay and the borrowing), none planned yet.
        auto *pages = card->findChild<QTabWidget *>(QStringLiteral("pcBudget"));
        // Pages are counted from 0, so the page with index 1 is the second one and there must be
        // at least two.
        WALK_REQUIRE(pages && pages->count() > 1, QStringLiteral("the budget card has no page Доходы"));
        // A tab has no widget of its own, so the click goes to the tab bar at the centre of the
        // tab's rectangle.
        TWalk::PostClickAt(pages->tabBar(), pages->tabBar()->tabRect(1).center());
        co_await walk.Until([pages] { return pages->currentIndex() == 1; }, QStringLiteral("the page Доходы"));
        co_await walk.Pause(500);
        walk.Shot(QStringLiteral("budget-card"));
        WALK_CARD_OK(card, "frmBudgetCard");
        WALK_CLOSE_ALL();
    }
    // Incomes and expenses by commodity: the dialog, its printed report and its chart.
    WALK_MENU("miReports", "aIncomeExpenseByCommReport");
    {
        // The dialog stays open while the report and then the chart are shown, so one pointer
        // serves for both and the dialog is cancelled at the end.
        QWidget *dialog = nullptr;
        co_await walk.Window(QStringLiteral("frmIncomeExpenseByCommReportDlg"), &dialog);
        co_await walk.Pause(300);
        // The month's operations in roubles (the chart shows one money type), at the rate of today.
        WALK_TYPE(dialog, "edDateRangeType", QStringLiteral("Текущий месяц"));
        // One money type for all operations: the dollars of the exchange are converted, which
        // needs the rate entered in step 2.
        WALK_TYPE(dialog, "edMoneyType", QStringLiteral("Рубль"));
        walk.Shot(QStringLiteral("report-dialog"));
        // The outputs run only when their button has the focus, as a click gives it.
        QWidget *reportButton = VisibleButton(dialog, QStringLiteral("btnOK"));
        // The button bears the name btnOK but does not close the dialog: it opens the preview.
        WALK_REQUIRE(reportButton, QStringLiteral("the report dialog has no button Отчет"));
        co_await walk.Focused(reportButton);
        TWalk::PostClickAt(reportButton);
        QWidget *preview = nullptr;
        co_await walk.Window(QStringLiteral("frmReportPreview"), &preview);
        co_await walk.Pause(500);
        walk.Shot(QStringLiteral("report-preview"));
        // The preview is closed by the action of its own tool bar. It has to be gone before the
        // dialog's next button can be clicked.
        TWalk::PostClickAt(ToolButtonOf(preview, QStringLiteral("aClose")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmReportPreview")); },
                            QStringLiteral("the preview to close"));
        // The chart may be offered by a button of its own or by the one named abExtra. The second
        // is tried when the first is not visible, and the walk fails only if there is neither.
        QWidget *graphButton = VisibleButton(dialog, QStringLiteral("btnGraph"));
        if (!graphButton)
            graphButton = VisibleButton(dialog, QStringLiteral("abExtra"));
        WALK_REQUIRE(graphButton, QStringLiteral("the report dialog offers no chart"));
        co_await walk.Focused(graphButton);
        // The click goes close to the left edge at half height and not to the centre of the
        // button.
        TWalk::PostClickAt(graphButton, QPoint(8, graphButton->height() / 2));
        QWidget *graph = nullptr;
        co_await walk.Window(QStringLiteral("GraphForm"), &graph);
        co_await walk.Pause(500);
        walk.Shot(QStringLiteral("report-graph"));
        TWalk::PostClickAt(VisibleButton(graph, QStringLiteral("Закрыть")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("GraphForm")); },
                            QStringLiteral("the chart to close"));
        // Cancelled because neither output closes the dialog; left open, it would block the menu
        // used next.
        TWalk::PostClickAt(VisibleButton(dialog, QStringLiteral("btnCancel")));
        co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmIncomeExpenseByCommReportDlg")); },
                            QStringLiteral("the report dialog to close"));
    }
    // The info window, given two modules through its settings: the balances and the reminders.
    WALK_MENU("miFinance", "aInfoWindow");
    {
        // The window and its settings card are two objects: the modules are made and placed in the
        // card, and the window shows them once the card is confirmed.
        QWidget *window = nullptr;
        co_await walk.Window(QStringLiteral("frmInfoWindow"), &window);
        co_await walk.Pause(300);
        TWalk::PostClickAt(window->findChild<QWidget *>(QStringLiteral("btnSettings")));
        QWidget *card = nullptr;
        co_await walk.Window(QStringLiteral("frmInfoWindowSettingsCard"), &card);
        co_await walk.Pause(300);
        // The area that shows the cells. The place of a module is chosen by a point in it, so it
        // must exist and have its final size before the points are worked out.
        auto *cells = card->findChild<QWidget *>(QStringLiteral("pbCells"));
        WALK_REQUIRE(cells, QStringLiteral("the settings card shows no cells"));
        // Counts the modules placed so far and picks the cell for the next. In an area of 400 by
        // 200 the right click falls on (100, 50) for cell 0 and on (300, 50) for cell 1, the
        // middle of the left and the right half in the upper part.
        int cell = 0;
        // Each pair holds the name given to the module and the kind it is made from. The name is
        // used again further down to find the module in the cell's menu, so the names must differ.
        for (const auto &[name, kind] : {std::pair{"Остатки на счетах", "Остатки"}, {"Напоминания", "Календарь"}}) {
            TWalk::PostClickAt(ToolButtonOf(card, QStringLiteral("aAddModule")));
            QWidget *dialog = nullptr;
            co_await walk.Window(QStringLiteral("frmInfoWindowModuleEditDlg"), &dialog);
            WALK_TYPE(dialog, "edName", QString::fromUtf8(name));
            WALK_TYPE(dialog, "edModuleType", QString::fromUtf8(kind));
            // Again a button named btnOk; the settings card beneath has btnOK and is closed by
            // WALK_CARD_OK after the loop.
            TWalk::PostClickAt(VisibleButton(dialog, QStringLiteral("btnOk")));
            co_await walk.Until([] { return !TWalk::FindVisible(QStringLiteral("frmInfoWindowModuleEditDlg")); },
                                QStringLiteral("the module dialog to close"));
            co_await walk.Pause(300);
            // The new module's settings show: the balances in roubles.
            if (cell == 0)
                WALK_TYPE(card, "edMoneyType", QStringLiteral("Рубль"));
            // Into the cell by the cell's menu: column by column along the top row.
            PostRightPressAt(cells, QPoint(cells->width() / 4 + cell * cells->width() / 2, cells->height() / 4));
            QMenu *menu = nullptr;
            // The menu belongs to the cell that was clicked and lists the modules by name, so the
            // module just made must be among its items. The wait covers the posted press and
            // release as well as the opening of the menu.
            co_await walk.Until([&menu, name] { return VisibleMenuItem(QString::fromUtf8(name), &menu) != nullptr; },
                                QStringLiteral("the cell's menu of modules"));
            TWalk::PostClickAt(menu, menu->actionGeometry(VisibleMenuItem(QString::fromUtf8(name), &menu)).center());
            // The menu is recognised by its item Очистить. It must have closed before the next
            // round, since an open pop-up menu would take the click meant for the tool bar.
            co_await walk.Until([] { QMenu *m = nullptr; return !VisibleMenuItem(QStringLiteral("Очистить"), &m); },
                                QStringLiteral("the cell's menu to close"));
            // Moves on to the right-hand cell and also keeps the money type from being asked
            // again, as only the module of the balances has that field.
            ++cell;
        }
        walk.Shot(QStringLiteral("info-settings"));
        WALK_CARD_OK(card, "frmInfoWindowSettingsCard");
        // A full second for the window to rebuild with both modules before the picture; their
        // contents are not compared.
        co_await walk.Pause(1000);
        walk.Shot(QStringLiteral("info-window"));
    }
    // The last exit is awaited as well, so that the program is down before the test deletes its
    // folder.
    WALK_MENU("miFile", "miExit");
    co_await walk.ProgramEnded();
    (void)user;
}

TEST(MainRoadWalk, OneHouseholdsFirstEvening)
{
    // Declared before the walk and therefore destroyed after it: the folder lasts as long as
    // anything that refers to it.
    TWalkFolder folder;
    const QString shots = OutputFolder();
    // Empties the folder so that pictures of an earlier walk are not mixed with the new ones.
    // Everything in it goes, not just pictures.
    QDir(shots).removeRecursively();
    TWalk walk(shots);
    // Set before Run, so that the utility and the restore are also ended when the walk stops
    // through a hard exit and does not come back to the lines below.
    walk.BeforeHardExit = [&folder] { folder.KillLeftovers(); };
    // The current user is global to the process. It is reset so that a user left by an earlier
    // test does not count as logged in at the first start.
    SetCurrentUserId(0);
    // Run drives the script and calls the given function for the program, which must end with the
    // code 0. The program runs inside the test's process, which is why the script can reach its
    // widgets directly. The whole walk has nine minutes, 540000 ms, on top of the limits of the
    // single waits.
    walk.Run(MainRoad(walk, folder),
             [&](const QStringList &arguments) { EXPECT_EQ(RunMainProgram(folder.ProgramFile(), arguments), 0); },
             9 * 60 * 1000);
    // Called here as well as in the destructor, so that whatever still runs is reported and ended
    // before the line that names the picture folder.
    folder.KillLeftovers();
    std::cout << "[walk] pictures in " << shots.toStdString() << std::endl;
}

} // namespace
