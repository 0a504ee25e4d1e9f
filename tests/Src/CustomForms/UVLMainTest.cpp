/*
 * Checks the main window against a test database: the forms its actions open, the placement it
 * stores and restores, its titles, pictures and bars, the hooks it runs at the start, and the
 * links on its empty area; the about box is tested last, without a database. The fixture prepares
 * a user and the data module but no window, because several tests have to store settings or
 * register hooks before one is created. Stub forms stand in for forms not yet registered and log
 * their ids to one shared list. Form registrations and start hooks outlive a single test, so tests
 * must allow for them or put them back.
 */
#include "UVLMain.h"

#include "../Classes/FinanceTestEnv.h"
#include "RaisedMessage.h"
#include "UKDefaultSettingsManager.h"
#include "UKGUIUtils.h"
#include "UKFormManager.h"
#include "UKList.h"
#include "UKNotifier.h"
#include "UKSysUtils.h"
#include "UKUserSettings.h"
#include "UKUtil.h"
#include "UVLAboutDlg.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarRemindNotifier.h"
#include "UVLDBInfo.h"
#include "UVLDM.h"
#include "UVLDatabase.h"
#include "UVLInfoWindow.h"
#include "UVLSystemDefaultSettings.h"
#include "UVLUserVL.h"
#include "UVLVersionDisplay.h"
#include "WindowTestSupport.h"
#include "qvTaskBar.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QScreen>
#include <QUrl>

using namespace WindowTest;

namespace {

// The list lives as long as the process and is shared by all tests, so it has to be cleared before
// an opening that is to be counted.
QStringList &OpenedForms()
{
    static QStringList opened;
    return opened;
}

// Stands for every form of later windows: records which form id it was opened under.
class TStubForm : public TfrmUnique
{
public:
    explicit TStubForm(const TFormContext &context)
        : TfrmUnique(context)
    {
        setWindowTitle(context.Registration->Id);
        resize(260, 160);
        OpenedForms() << context.Registration->Id;
    }
};

// An id that already has a form keeps it. Nothing here takes a registration back, so a stub
// registered by one test is still there for the next ones in the same run.
void RegisterStub(const QString &id, bool list)
{
    if (GetFormManager().FindRegInfo(id))
        return;
    // A list is registered with a class of items as well. The money type serves merely as some
    // stored class, whatever the id.
    if (list) {
        TListRegInfo info;
        info.Id = id;
        info.FormClass = FormClassOf<TStubForm>();
        info.ItemClass = TMoneyType::StoredClass();
        info.Register();
    } else {
        TRegInfo info;
        info.Id = id;
        info.FormClass = FormClassOf<TStubForm>();
        info.Register();
    }
}

// A plug-in that supplies nothing but a description and counts how often its introduction is asked
// for. The other overrides leave their output arguments alone or return empty strings.
class TStubDatabase : public IDatabase
{
public:
    explicit TStubDatabase(QString description)
        : m_description(std::move(description))
    {
    }
    void Initialize(const QString &, const QString &) override {}
    void GetDefaultBackupSettings(bool &, QString &, qint32 &, quint8 &) override {}
    void ShowIntroMessage() override { ++IntroShown; }
    QString GetDescription() override { return m_description; }
    QString GetPath() const override { return QString(); }
    QString GetProgramFile() const override { return QString(); }
    int IntroShown = 0;

private:
    QString m_description;
};

class MainWindow : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // The status bar test expects this name. The user has to be saved before its Id can become
        // the current one.
        TUserVL user;
        user.SetAttrValue("Name", "Анна");
        user.Save();
        SetCurrentUserId(user.Id());
        dm = std::make_unique<TDM>();
    }
    void TearDown() override
    {
        // Null when the test made no window or has deleted its last one. Otherwise the child forms
        // are closed while the main window still exists, and the data module goes after both.
        if (window) {
            GetFormManager().CloseAll();
            PumpEvents();
            delete window;
        }
        PumpEvents();
        dm.reset();
        SetDatabase(nullptr);
        SetCurrentUserId(0);
        TFinanceDbTest::TearDown();
    }

    // Takes over the pointer without deleting a former window. A test that wants a second one
    // deletes the first itself, otherwise TearDown would know only the last.
    TfrmMain *Create()
    {
        window = CreateForm<TfrmMain>();
        return window;
    }
    // Events are pumped after show() so that work the window puts off until it is shown gets its
    // turn.
    TfrmMain *CreateAndShow()
    {
        Create()->show();
        PumpEvents(50);
        return window;
    }
    TSystemDefaultSettings *SystemNode() { return GetDefaultSettingsManager()->GetNode<TSystemDefaultSettings>(); }
    // Stores the node as the settings card would and tells everybody.
    void SaveSystemNode()
    {
        TSystemDefaultSettings *node = SystemNode();
        node->Owner()->StoreNode(node);
        node->Owner()->Save();
        GetNotifier().Notify({TDefaultSettings::GetTableName(), {}});
        PumpEvents();
    }

    std::unique_ptr<TDM> dm;
    QPointer<TfrmMain> window;
};

} // namespace

// Each action is tried in both states where possible: disabled while its form id is unknown,
// enabled once something is registered under it, and then triggered to see that precisely this id
// opens.
TEST_F(MainWindow, EveryActionOpensItsFormIdOnceRegisteredAndIsDisabledBefore)
{
    Create();
    QStringList names;
    for (QAction *a : window->findChildren<QAction *>())
        if (!TfrmMain::FormIdOfAction(a->objectName()).isEmpty())
            names << a->objectName();
    // Pins the number of actions that open a form, 39 in all. Adding or removing one means
    // changing this sum.
    ASSERT_EQ(names.size(), 17 + 22);
    for (const QString &name : std::as_const(names)) {
        auto *action = window->findChild<QAction *>(name);
        const QString id = TfrmMain::FormIdOfAction(name);
        const bool list = qobject_cast<TListAction *>(action) != nullptr;
        // May be true for a real form linked into the test program as well as for a stub left by
        // an earlier test.
        const bool registeredBefore = GetFormManager().FindRegInfo(id) != nullptr;
        if (!registeredBefore) {
            EXPECT_FALSE(action->isEnabled()) << name.toStdString();
            RegisterStub(id, list);
        }
        // No events are pumped after the registration, so the action has to show the change at
        // once.
        EXPECT_TRUE(action->isEnabled()) << name.toStdString();
        // Forms registered beforehand are only checked for an enabled action and not opened. The
        // settings card is the exception, being looked up below by the Id of the current user's
        // settings.
        if (registeredBefore && id != QLatin1String("DefaultSettingsCard"))
            continue;
        // Emptied for each action, so the comparison fails if the form opens twice or another one
        // opens with it.
        OpenedForms().clear();
        action->trigger();
        PumpEvents();
        if (id == QLatin1String("DefaultSettingsCard"))
            EXPECT_FALSE(GetFormManager().FindInstances(id, IdToStr(GetUserDefaultSettingsId(CurrentUserId()))).isEmpty());
        else
            EXPECT_EQ(OpenedForms(), QStringList{id}) << name.toStdString();
    }
    // Closing all follows the children.
    EXPECT_TRUE(window->aWindowCloseAll->isEnabled());
    window->aWindowCloseAll->trigger();
    PumpEvents(20);
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(window->aWindowCloseAll->isEnabled());
    // Opened through the form manager and not by an action, to show that the state of "close all"
    // follows the child windows themselves.
    GetFormManager().OpenForm(QStringLiteral("CalendarForm"));
    PumpEvents(20);
    EXPECT_TRUE(window->aWindowCloseAll->isEnabled());
}

// Each round stores a placement, or none, creates the window and compares it, then moves and
// closes it and reads the settings back.
TEST_F(MainWindow, PlacementIsRestoredAndSavedAtClose)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TAppSettings &)> Stored; // none: nothing stored
        bool Maximized;
        QRect Geometry;
    };
    // WindowState 0 stands for a normal window and 2 for a maximised one. With nothing stored the
    // window is expected to come up maximised.
    const TCase cases[] = {
        {"nothing stored", nullptr, true, {}},
        {"normal",
         [](TAppSettings &s) {
             s.SetAttrValue("WindowState", 0);
             s.SetAttrValue("Left", 100);
             s.SetAttrValue("Top", 50);
             s.SetAttrValue("Width", 640);
             s.SetAttrValue("Height", 480);
         },
         false,
         QRect(100, 50, 640, 480)},
        {"maximized",
         [](TAppSettings &s) {
             s.SetAttrValue("WindowState", 2);
             s.SetAttrValue("Left", 100);
             s.SetAttrValue("Top", 50);
             s.SetAttrValue("Width", 300);
             s.SetAttrValue("Height", 200);
         },
         true,
         {}},
    };
    for (const TCase &c : cases) {
        // Closing the window in the round before saved its placement, which would otherwise be
        // restored in this one.
        Exec("DELETE FROM UserSettingsCode");
        Exec("DELETE FROM UserSettings");
        if (c.Stored) {
            TAppSettings s;
            c.Stored(s);
            GetUserSettingsManager()->Save(&s, QStringLiteral("TAppSettings"));
        }
        CreateAndShow();
        EXPECT_EQ(window->isMaximized(), c.Maximized) << c.Name;
        if (!c.Maximized) {
            EXPECT_EQ(QRect(window->pos(), window->size()), c.Geometry) << c.Name;
        } else {
            // The maximised case stores 300x200, so a window of that size would mean that the
            // stored bounds had won over the state.
            EXPECT_NE(window->size(), QSize(300, 200)) << c.Name;
        }
        // Saved when closed.
        window->showNormal();
        window->setGeometry(120, 70, 500, 400);
        PumpEvents(20);
        // setGeometry() places the area inside the frame, while pos() includes the frame. The
        // stored Left and Top are compared with pos(), so they may differ from 120 and 70 where
        // there is a frame; width and height are the inner 500 and 400.
        const QPoint pos = window->pos();
        EXPECT_TRUE(window->close());
        TAppSettings saved;
        GetUserSettingsManager()->Load(&saved, QStringLiteral("TAppSettings"));
        EXPECT_EQ(saved.WindowState, 0) << c.Name;
        EXPECT_EQ(saved.Left, pos.x()) << c.Name;
        EXPECT_EQ(saved.Top, pos.y()) << c.Name;
        EXPECT_EQ(saved.Width, 500) << c.Name;
        EXPECT_EQ(saved.Height, 400) << c.Name;
        delete window;
    }
}

// The offscreen platform has no window manager: the window takes a screen's free area itself, the
// screen it was left on (the test's small 1024x700 one, right of the desktop's 1920x1080), and a
// restored place left on a larger screen, or on none, comes back inside a screen.
TEST_F(MainWindow, PlacementLiesOnTheScreenItWasLeftOn)
{
    // Found by its exact geometry, so the test needs a platform set up with this second screen and
    // stops here without it.
    const QScreen *small = nullptr;
    for (const QScreen *s : QGuiApplication::screens())
        if (s->geometry() == QRect(1920, 0, 1024, 700))
            small = s;
    ASSERT_TRUE(small) << "the test's platform has no screen of 1024x700 at 1920,0";
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    struct TCase
    {
        const char *Name;
        int State, Left, Top, Width, Height;
        QRect Screen; // the free area the window's frame lies in
        bool Covers;  // and covers whole
    };
    // The small screen spans x from 1920 to 2943 and y from 0 to 699. The second case is too large
    // for it in both directions; the third would reach x = 3540 and y = 1130 but fits once moved;
    // the fourth begins at 6000,3000, outside both screens, and is expected on the primary one.
    const TCase cases[] = {
        {"maximised on the small screen", 2, 2000, 40, 800, 560, small->availableGeometry(), true},
        {"restored wider and taller than the small screen", 0, 2300, 300, 1280, 800, small->availableGeometry(), false},
        {"restored past the small screen's right edge", 0, 2900, 650, 640, 480, small->availableGeometry(), false},
        {"restored on a screen no longer there", 0, 6000, 3000, 640, 480, desktop, false},
    };
    for (const TCase &c : cases) {
        Exec("DELETE FROM UserSettingsCode");
        Exec("DELETE FROM UserSettings");
        TAppSettings s;
        s.SetAttrValue("WindowState", c.State);
        s.SetAttrValue("Left", c.Left);
        s.SetAttrValue("Top", c.Top);
        s.SetAttrValue("Width", c.Width);
        s.SetAttrValue("Height", c.Height);
        GetUserSettingsManager()->Save(&s, QStringLiteral("TAppSettings"));
        CreateAndShow();
        // The frame is measured, not just the inner area, so that a title bar outside the screen
        // would count as a failure.
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(c.Screen.contains(frame)) << c.Name << ": the window lies at " << frame.x() << "," << frame.y()
                                              << " " << frame.width() << "x" << frame.height();
        // A window that does not cover the screen keeps its stored size, cut in each direction to
        // the free area less the frame. If all of 1024x700 is free and the frame adds nothing,
        // 1280x800 becomes 1024x700, while 640x480 stays as it is.
        if (c.Covers)
            EXPECT_EQ(frame, c.Screen) << c.Name;
        else
            EXPECT_EQ(window->size(), QSize(c.Width, c.Height).boundedTo(c.Screen.size() - (frame.size() - window->size())))
                << c.Name;
        delete window;
    }
}

TEST_F(MainWindow, TitleNamesThePlugInsDescriptionAndTheStatusBarTheUser)
{
    Create();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(window->sbMainPanel0->text(), QStringLiteral("Пользователь: Анна"));
    // The description is expected in the title of a window created after the database is set, so
    // the first window is given up.
    delete window;
    auto db = std::make_shared<TStubDatabase>(QStringLiteral("Дача"));
    SetDatabase(db);
    CreateAndShow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora - Дача"));
    EXPECT_EQ(MessageBoxCaption(), QStringLiteral("Velmora - Дача"));
    // The plug-in's introduction once the window is up.
    EXPECT_EQ(db->IntroShown, 1);
}

// A maximised child joins its title to the main window's as "Velmora - [Кредит]"; a
// desktop appends the application's display name to every title that does not end
// with it, so the program sets none. Windows without a picture of their own wear the program's.
TEST_F(MainWindow, AMaximisedChildTitlesTheWindowOnceAndEveryWindowWearsTheProgramsPicture)
{
    CreateAndShow();
    // Registered as a plain form, so that the test has a child whose title it can set freely.
    RegisterStub(QStringLiteral("MainTestStubForm"), false);
    TfrmUnique *form = nullptr;
    GetFormManager().OpenForm(QStringLiteral("MainTestStubForm"), QString(), nullptr, &form);
    ASSERT_NE(form, nullptr);
    form->setWindowTitle(QStringLiteral("Кредит"));
    form->SetWindowState(2);
    PumpEvents(20);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora - [Кредит]"));
    // Qt returns the application name when no display name was set, so the two being equal shows
    // that none was.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
        << "a display name would be appended: " << QGuiApplication::applicationDisplayName().toStdString();
    form->SetWindowState(0);
    PumpEvents(20);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // Equal cache keys mean the very same icon, not just one that looks like it.
    EXPECT_EQ(form->SubWindow()->windowIcon().cacheKey(), window->windowIcon().cacheKey())
        << "a child window without a picture shows Qt's logo in its frame";
    form->CloseForm();
    PumpEvents();
}

// Every tool button of a built window wears its picture; no menu shows a blank item.
TEST_F(MainWindow, ToolButtonsWearTheirPicturesAndMenusHaveNoBlankItems)
{
    Create();
    // These are the buttons whose pictures are required; a new tool button has to be added to this
    // list to be checked.
    for (QToolButton *button : {window->sbCommodities, window->sbAccounts, window->sbTransactions, window->sbIncome,
                                window->sbExpenses, window->sbMoneyTransfers, window->sbCalendar, window->sbReports})
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    EXPECT_FALSE(window->aTransactions->icon().isNull());
    // Submenus are found too, as the search covers all descendants. Separators and hidden items
    // may have an empty text.
    for (const QMenu *menu : window->findChildren<QMenu *>())
        for (const QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
            {
                EXPECT_FALSE(a->text().isEmpty()) << menu->title().toStdString() << ": " << a->objectName().toStdString();
            }
}

TEST_F(MainWindow, TurningTheBarsOffInTheSettingsHidesThemAtOnce)
{
    CreateAndShow();
    EXPECT_FALSE(window->tbMain->isHidden());
    // isHidden() tells only about the widget itself and not about its parents. The window panel is
    // switched off through the widget around it, so both are asked.
    EXPECT_FALSE(window->qvTaskBar->isHidden() || window->qvTaskBar->parentWidget()->isHidden());
    SystemNode()->SetAttrValue("ShowToolBar", false);
    SaveSystemNode();
    EXPECT_TRUE(window->tbMain->isHidden());
    EXPECT_FALSE(window->qvTaskBar->parentWidget()->isHidden());
    // Two settings change with one save: the tool bar has to return while the panel goes, which
    // shows that each bar follows its own setting.
    SystemNode()->SetAttrValue("ShowWindowPanel", false);
    SystemNode()->SetAttrValue("ShowToolBar", true);
    SaveSystemNode();
    EXPECT_FALSE(window->tbMain->isHidden());
    EXPECT_TRUE(window->qvTaskBar->parentWidget()->isHidden());
}

TEST_F(MainWindow, TheStartRunsTheHooksAndAnUpdateCheckEachLaunchMovesTheDate)
{
    int infoWindow = 0, reminders = 0;
    QList<bool> checks;
    // A local class cannot capture the counter, so it gets a pointer to it from the factory.
    struct TNotifier : TMainWindowRemindNotifier
    {
        int *Count;
        void CheckReminders() override { ++*Count; }
    };
    // The hooks refer to locals of this test, so they have to be replaced before it returns. The
    // checks here are EXPECTs for that reason too: an ASSERT would jump over the lines at the end
    // that do it.
    RegisterShowInfoWindowOnAppStart([&] { ++infoWindow; });
    RegisterRemindNotifierFactory([&] {
        auto n = std::make_unique<TNotifier>();
        n->Count = &reminders;
        return n;
    });
    RegisterUpdateCheckRunner([&](TInternetProxyParams *proxy, bool interactive) {
        // The runner has to get the proxy settings of the system node itself, not a copy.
        EXPECT_EQ(proxy, SystemNode()->AppUpdateProxyParams.get());
        checks << interactive;
    });
    // Nothing due: the date stays.
    Exec("UPDATE DBInfo SET LastUpdated = ?", {EncodeDate(2020, 1, 1)});
    CreateAndShow();
    PumpEvents(20);
    EXPECT_EQ(infoWindow, 1);
    EXPECT_EQ(reminders, 1);
    EXPECT_TRUE(checks.isEmpty());
    delete window;

    SystemNode()->SetAttrValue("AppUpdatePeriodicity", qint32(aupEachLaunch));
    SaveSystemNode();
    // The second run begins with a date the first has just moved, and must check again all the
    // same.
    for (int run = 0; run < 2; ++run) {
        const TDateTime before = Now();
        CreateAndShow();
        PumpEvents(20);
        EXPECT_EQ(checks.size(), run + 1);
        // Date values count days, so the tolerance of 1e-9 is less than a tenth of a millisecond
        // and only absorbs rounding.
        EXPECT_GE(LoadDBInfo()->LastUpdated.Value, before.Value - 1e-9);
        delete window;
    }
    // False for both launches: a check made at the start is not an interactive one.
    EXPECT_EQ(checks, (QList<bool>{false, false}));
    // The program's own hook again, for the tests after this one.
    RegisterShowInfoWindowOnAppStart(ShowInfoWindowOnAppStart);
    RegisterRemindNotifierFactory(CreateCalendarRemindNotifier);
    // An empty function takes the runner away.
    RegisterUpdateCheckRunner({});
}

TEST_F(MainWindow, TheProgramsNotifierPopsUpAReminderDueYesterdayOnceTheWindowIsShown)
{
    // Set here as well, so that the test does not depend on which one ran before it.
    RegisterRemindNotifierFactory(CreateCalendarRemindNotifier);
    TCalendarEvent e;
    e.SetAttrValue("SubjectType", "CalendarNote");
    e.SetAttrValue("Periodicity", qint32(ptOnce));
    e.SetAttrValue("StartDate", Date() - 1);
    // A fraction of a day: 0.375 * 24 is 9 o'clock. Together with yesterday's date the reminder is
    // overdue at any hour the test runs.
    e.SetAttrValue("RemindTime", TDateTime(0.375));
    e.SetAttrValue("UserVL", CurrentUserId());
    e.GetSubject()->SetAttrValue("Subject", "Вчерашнее");
    e.Save();
    const auto cards = [] { return GetFormManager().FindInstances(QStringLiteral("CalendarRemindCard"), QString()); };
    Create();
    ASSERT_TRUE(dynamic_cast<TCalendarRemindNotifier *>(window->RemindNotifier()));
    PumpEvents();
    // Creating the window and pumping events is not enough for the reminder to appear; it has to
    // wait for show().
    EXPECT_TRUE(cards().isEmpty());
    window->show();
    // The card comes some time after show(), so the test waits for it. It asks for exactly one.
    ASSERT_TRUE(WaitUntil([&] { return cards().size() == 1; }));
    EXPECT_TRUE(static_cast<TCalendarRemindNotifier *>(window->RemindNotifier())->CurrentSchedule());
}

TEST_F(MainWindow, TheInfoWindowOpensAtTheFirstShowOnlyWhenItsStoredSettingsAskForIt)
{
    const auto infoWindows = [] { return GetFormManager().FindInstances(QStringLiteral("InfoWindow"), QString()).size(); };
    // First without stored settings, where the info window has to stay closed.
    CreateAndShow();
    PumpEvents(20);
    EXPECT_EQ(infoWindows(), 0);
    delete window;

    TInfoWindowFormSettings stored;
    stored.Settings->ShowOnAppStart = true;
    // Stored under the same name as the form's id, before the next window is created, since the
    // setting is looked at when that window is first shown.
    GetUserSettingsManager()->Save(&stored, QStringLiteral("InfoWindow"));
    CreateAndShow();
    EXPECT_TRUE(WaitUntil([&] { return infoWindows() == 1; }));
}

TEST_F(MainWindow, HelpWithoutItsFileSaysWhichFileIsMissing)
{
    Create();
    // Relies on there being no help file where the window looks for it; the text has to name the
    // missing file with its folder.
    EXPECT_EQ(RaisedMessage([&] { window->ShowHelp(); }), QStringLiteral("Не найден файл справки \"Help/Velmora.chm\""));
}

TEST_F(MainWindow, TheVersionLinksOnTheEmptyAreaOpenAndTheWindowIsGrabbed)
{
    // The two report actions are enabled only when their form ids are registered, and triggered
    // further down.
    RegisterStub(QStringLiteral("CashFlowReportDlg"), false);
    RegisterStub(QStringLiteral("AccountBalanceReportDlg"), false);
    CreateAndShow();
    // A fixed size makes room for the links in the area, whatever placement the window began with.
    window->showNormal();
    window->setGeometry(0, 0, 1000, 640);
    PumpEvents(20);
    // Taken while no child window covers the area. The colours are counted at the end, where more
    // than three show that more than a plain background was painted.
    const QImage empty = window->MdiArea()->viewport()->grab().toImage();
    ASSERT_EQ(window->VersionDisplay()->LinkAreas().size(), 2);
    const QRect home = window->VersionDisplay()->LinkAreas()[0].Rect;
    ASSERT_TRUE(window->MdiArea()->viewport()->rect().contains(home));
    // The hand over a link, the usual cursor elsewhere.
    QWidget *viewport = window->MdiArea()->viewport();
    // Hands the viewport a made-up move event without buttons, so the result does not depend on
    // where the real pointer is.
    const auto moveTo = [viewport](const QPoint &p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), viewport->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(home.center());
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    moveTo(QPoint(10, 10));
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    QList<QUrl> opened;
    // Takes the place of the real opener, so no browser starts. It records the address and answers
    // that it was opened.
    SetVersionLinkOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    window->ClientClick(home.center());
    // Two pixels to the left of the link's rectangle, so this click must open nothing, and one
    // address is expected from the two.
    window->ClientClick(home.topLeft() - QPoint(2, 0));
    // Put back before the ASSERT, which could otherwise leave the test with the opener still
    // pointing at its local list.
    SetVersionLinkOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));

    window->aCashFlowReport->trigger();
    window->aAccountBalanceReport->trigger();
    PumpEvents(20);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(window->qvTaskBar->Buttons().size(), 2);
    // Horizontal puts the children side by side, with equal y and different x. Vertical puts them
    // one above the other, with equal x and different y.
    window->TileSubWindows(Qt::Horizontal);
    PumpEvents(20);
    const QList<QMdiSubWindow *> subs = window->MdiArea()->subWindowList();
    EXPECT_EQ(subs[0]->y(), subs[1]->y());
    EXPECT_NE(subs[0]->x(), subs[1]->x());
    window->TileSubWindows(Qt::Vertical);
    PumpEvents(20);
    EXPECT_EQ(subs[0]->x(), subs[1]->x());
    EXPECT_NE(subs[0]->y(), subs[1]->y());
    window->TileSubWindows(Qt::Horizontal);
    PumpEvents(20);
    EXPECT_TRUE(GrabToPng(window, ShotPath(QStringLiteral("main-window.png"))));
    EXPECT_GT(DistinctColours(empty), 3);
}

// Needs neither a user nor a database, so it does without the fixture.
TEST(AboutBox, ShowsTheVersionValuesAndTheLibrariesWithTheirVersions)
{
    std::unique_ptr<TfrmAboutDlg> dlg(CreateForm<TfrmAboutDlg>());
    // The unique_ptr owns the dialog. If closing deleted it too, the click on the close button at
    // the end would lead to a second deletion and the visibility check would read a dead object.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("О программе Velmora"));
    EXPECT_EQ(dlg->lblProductName->text(), QStringLiteral("Velmora (%1)").arg(GetVersionInfoValue(QStringLiteral("FileVersion"), true)));
    EXPECT_FALSE(dlg->lblLegalCopyright->text().isEmpty());
    EXPECT_TRUE(dlg->lblHomePage->text().contains(GetVersionInfoValue(QStringLiteral("HomePage"), true)));
    const QList<TfrmAboutDlg::TComponent> components = TfrmAboutDlg::Components();
    // The first two entries are checked by position below, so the order of the list matters as
    // well as its length.
    ASSERT_EQ(components.size(), 6);
    for (const auto &c : components) {
        EXPECT_FALSE(c.Version.isEmpty()) << c.Name.toStdString();
        EXPECT_TRUE(c.Address.startsWith(QStringLiteral("https://"))) << c.Name.toStdString();
    }
    // The first entry has to show the version of Qt running now, which can differ from the one
    // compiled against.
    EXPECT_EQ(components[0].Version, QString::fromLatin1(qVersion()));
    EXPECT_TRUE(components[1].Version.startsWith(QStringLiteral("3."))) << components[1].Version.toStdString();
    ASSERT_NE(FindWidget<QLabel>(dlg.get(), QStringLiteral("lblLGPL")), nullptr);
    dlg->show();
    PumpEvents();
    EXPECT_TRUE(GrabToPng(dlg.get(), ShotPath(QStringLiteral("about-box.png"))));
    // The second page, with the list of components, is shown for its own picture.
    dlg->pcMain->setCurrentIndex(1);
    PumpEvents();
    EXPECT_TRUE(GrabToPng(dlg.get(), ShotPath(QStringLiteral("about-box-components.png"))));
    QList<QUrl> opened;
    SetVersionLinkOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // The signal is sent directly, without a click. The link carries only "#", so the mail address
    // opened has to come from the dialog itself.
    emit dlg->lblContactEmail->linkActivated(QStringLiteral("#"));
    // The opener refers to the local list, so it is taken away before the ASSERT can end the test.
    SetVersionLinkOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    Click(dlg->btnClose);
    EXPECT_FALSE(dlg->isVisible());
}
