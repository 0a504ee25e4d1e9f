#pragma once
// The main window: the multiple-document frame every list, card and report
// opens in through the form manager. Its menus and tool bar only open forms
// by form id; an action stays disabled until some unit registers its form.
// It keeps its placement per user, follows the "System" default settings,
// paints the program's identity on the empty area and, once shown, runs the
// start-up work that other units hook in (info window, reminders, update check).

#include "UKBaseForm.h"
#include "UKUserSettings.h"
#include "UVLRemindNotifierIntf.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QMenuBar;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class TListAction;
class TqvTaskBar;
class TVersionDisplay;
class QScreen;
class TfrmMain;
struct TNotification;

// The main window's placement, per user under "TAppSettings".
class TAppSettings : public TUserSettingsNode
{
    K_COATED(TAppSettings, TUserSettingsNode)
public:
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Height = 0;
    qint32 Width = 0;
    // 0 normal, 1 minimized, 2 maximized.
    quint8 WindowState = 0;
    static void Published(TPublisher<TAppSettings> &p)
    {
        p.Field("Left", &TAppSettings::Left);
        p.Field("Top", &TAppSettings::Top);
        p.Field("Height", &TAppSettings::Height);
        p.Field("Width", &TAppSettings::Width);
        p.Field("WindowState", &TAppSettings::WindowState);
    }
};

// Opens the info window when its settings ask for it (run once the main window is shown).
void RegisterShowInfoWindowOnAppStart(std::function<void()> show);

// The client area: paints the version text on its empty background and
// opens the links of it.
class TMDIClient : public QMdiArea
{
    Q_OBJECT
public:
    explicit TMDIClient(TfrmMain *form);
    // Where the version text goes: the viewport shrunk by 8 pixels on each side.
    QRect VersionRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TfrmMain *m_form;
};

class TfrmMain : public QMainWindow, public TBaseForm
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QWidget *FormWidget() override { return this; }
    QMdiArea *MdiArea() const { return m_mdiArea; }
    TVersionDisplay *VersionDisplay() const { return m_versionDisplay.get(); }
    TMainWindowRemindNotifier *RemindNotifier() const { return m_remindNotifier.get(); }

    QMenuBar *mmMain;
    QMenu *miFile, *miRefBooks, *miFinance, *miPlanning, *miReportsMenu, *miService, *miWindows, *miHelp;
    QMenu *pmReports;
    QToolBar *tbMain;
    TqvTaskBar *qvTaskBar;
    QStatusBar *sbMain;
    QLabel *sbMainPanel0, *sbMainPanel1;

    QAction *aBackupSettings, *miExit;
    TListAction *aMoneyTypes, *aUnitTypes, *aCalendarLabels, *aOrganizations, *aUsers, *aCommodities, *aAccounts,
        *aIncome, *aExpenses, *aMoneyExchanges, *aMoneyTransfers, *aBorrowings, *aLendings, *aTransferItems,
        *aTransactions, *aCalendarEvents, *aBudgets, *aIncomePlans, *aExpensePlans, *aMoneyTransferPlans,
        *aStoredReports, *aMoneyTypeRateSources;
    QAction *aInfoWindow, *aCalendar, *aCashFlowReport, *aAccountRemainsReport, *aAccountBalanceReport,
        *aIncomeExpenseDynamicsReport, *aIncomeExpenseDetailedReport, *aIncomeExpenseByOrganizationReport,
        *aIncomeExpenseByUserVLReport, *aIncomeExpenseByCommReport, *aIncomeExpenseByAccountReport,
        *aMoneyTypeRateDynamicsReport, *aPriceDynamicsReport, *aCreditReport, *aDownloadMoneyTypeRates,
        *aDefaultSettings;
    QAction *aWindowCascade, *aWindowTileVertical, *aWindowTileHorizontal, *aWindowMinimizeAll, *aWindowCloseAll;
    QAction *aHelpContents, *aAbout;
    QToolButton *sbCommodities, *sbAccounts, *sbTransactions, *sbIncome, *sbExpenses, *sbMoneyTransfers, *sbCalendar,
        *sbBudgets, *sbReports;

    // The form id each form action opens ("" for those that open no form).
    static QString FormIdOfAction(const QString &actionName);
    // Enables every action from the registrations and the open child windows.
    void UpdateActions();
    // ShowToolBar and ShowWindowPanel of the user's "System" settings.
    void ApplySystemSettings();
    // The help file, or the message when it is missing.
    void ShowHelp();
    // Side by side ("Слева направо") or one above the other ("Сверху вниз").
    void TileSubWindows(Qt::Orientation orientation);
    // What a click at the point of the client area opens (FormClick).
    void ClientClick(const QPoint &viewportPoint);

signals:
    // The window was shown for the first time (the start-up's benchmarks and tests wait for it).
    void FirstShown();
    // The window closed (its children agreed): the message loop of the run ends.
    void Closed();

protected:
    void AfterConstruction() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    class TRegistrationListener;
    class TFormListener;
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void SetImagesAndCaptions();
    void UpdateCaption();
    void UpdateWindowMenu();
    void RestorePlacement();
    void ShowMaximizedOnScreen(const QScreen *screen);
    void SavePlacement();
    // Steps 2 to 6 of the start: info window, reminders, update check, keyboard, plug-in message.
    void RunStartWork();
    void DefaultSettingsChanged(const TNotification &);
    void QueueUpdateWindowActions();

    TMDIClient *m_mdiArea;
    std::unique_ptr<TVersionDisplay> m_versionDisplay;
    std::unique_ptr<TMainWindowRemindNotifier> m_remindNotifier;
    std::shared_ptr<TRegistrationListener> m_registrationListener;
    std::shared_ptr<TFormListener> m_formListener;
    QList<QAction *> m_formActions;
    QList<TListAction *> m_listActions;
    QList<QAction *> m_windowItems;
    bool m_shown = false;
    bool m_subscribed = false;
};
