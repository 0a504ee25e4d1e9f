/*
 * Builds the program's main window and runs its life from first show to close. Two tables of names
 * and form ids give the actions, from which the constructor fills the menus and the tool bar.
 * Listeners on the form manager refresh the actions when forms are registered or report an event.
 * The first show restores the saved placement and queues the start work; closing saves the
 * placement once no form is left open. A change of the default settings comes in as a notification
 * and is applied through a posted event.
 */
#include "UVLMain.h"

#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsCard.h"
#include "UKDefaultSettingsManager.h"
#include "UKException.h"
#include "UKExceptionHandlers.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKList.h"
#include "UKNotifier.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAboutDlg.h"
#include "UVLDBInfo.h"
#include "UVLDM.h"
#include "UVLDatabase.h"
#include "UVLIcons.h"
#include "UVLSystemDefaultSettings.h"
#include "UVLTransactionRegistry.h"
#include "UVLUserVL.h"
#include "UVLVersionDisplay.h"
#include "qvTaskBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Its construction at program start registers the class whose objects RestorePlacement and
// SavePlacement load and save; the constant itself is not used by name.
const TCoatedClassRegistrar<TAppSettings> UVLMainRegisteredAppSettings;

// RestorePlacement loads and SavePlacement saves under this one key; a changed text would leave a
// placement stored so far unread.
const QString AppSettingsKey = QStringLiteral("TAppSettings");

std::function<void()> &InfoWindowOnStart()
{
    // A function-local static is created on the first call, so a registration may come from
    // another unit's static initialization without depending on the order of units. It is empty
    // until RegisterShowInfoWindowOnAppStart is called, and RunStartWork tests for that.
    static std::function<void()> show;
    return show;
}

// Form actions: object name, caption, form id.
struct TFormActionDef
{
    const char *Name;
    const char *Caption;
    const char *FormId;
};
// CreateActions makes one action per row and then finds it again by Name, so a renamed row needs
// the same change in its lookup there. The row with an empty caption gets its text in
// SetImagesAndCaptions.
const TFormActionDef FormActions[] = {
    {"aCalendar", "Календарь", "CalendarForm"},
    {"aInfoWindow", "Информационное окно", "InfoWindow"},
    {"aBackupSettings", "Резервное копирование...", "BackupSettingsDlg"},
    {"aDownloadMoneyTypeRates", "Загрузить курсы валют", "DownloadMoneyTypeRatesDlg"},
    {"aDefaultSettings", "", "DefaultSettingsCard"},
    {"aCashFlowReport", "Денежный поток", "CashFlowReportDlg"},
    {"aAccountRemainsReport", "Динамика остатков на счетах", "AccountRemainsReportDlg"},
    {"aAccountBalanceReport", "Остатки на счетах", "AccountBalanceReportDlg"},
    {"aIncomeExpenseDynamicsReport", "Динамика доходов и расходов", "IncomeExpenseDynamicsReportDlg"},
    {"aIncomeExpenseDetailedReport", "Доходы и расходы детально", "IncomeExpenseDetailedReportDlg"},
    {"aIncomeExpenseByOrganizationReport", "Доходы и расходы по организациям", "IncomeExpenseByOrganizationReportDlg"},
    {"aIncomeExpenseByUserVLReport", "Доходы и расходы по пользователям", "IncomeExpenseByUserVLReportDlg"},
    {"aIncomeExpenseByCommReport", "Доходы и расходы по статьям", "IncomeExpenseByCommReportDlg"},
    {"aIncomeExpenseByAccountReport", "Доходы и расходы по счетам", "IncomeExpenseByAccountReportDlg"},
    {"aMoneyTypeRateDynamicsReport", "Динамика курсов валют", "MoneyTypeRateDynamicsReportDlg"},
    {"aPriceDynamicsReport", "Динамика цен", "PriceDynamicsReportDlg"},
    {"aCreditReport", "Кредиты и займы", "CreditReportDlg"},
};

// List actions: object name, form id.
const std::pair<const char *, const char *> ListActions[] = {
    {"aMoneyTypes", "MoneyTypeList"},
    {"aUnitTypes", "UnitTypeList"},
    {"aCalendarLabels", "CalendarLabelList"},
    {"aOrganizations", "OrganizationList"},
    {"aUsers", "UserVLList"},
    {"aCommodities", "CommodityList"},
    {"aAccounts", "AccountList"},
    {"aIncome", "IncomeList"},
    {"aExpenses", "ExpenseList"},
    {"aMoneyExchanges", "MoneyExchangeList"},
    {"aMoneyTransfers", "MoneyTransferList"},
    {"aTransferItems", "TransferItemList"},
    {"aTransactions", "TransactionList"},
    {"aCalendarEvents", "CalendarEventList"},
    {"aBudgets", "BudgetList"},
    {"aIncomePlans", "IncomePlanList"},
    {"aExpensePlans", "ExpensePlanList"},
    {"aMoneyTransferPlans", "MoneyTransferPlanList"},
    {"aMoneyTypeRateSources", "MoneyTypeRateSourceList"},
    {"aStoredReports", "StoredReportList"},
    {"aBorrowings", "BorrowingList"},
    {"aLendings", "LendingList"},
};

QIcon ImageIcon(const QString &name)
{
    // An empty or unknown name gives a null icon, not an error; ItemIcon builds its fallbacks on
    // that.
    if (name.isEmpty())
        return QIcon();
    const TStoredImage *image = GetKernelImages().Find(name);
    return image ? image->GetIcon() : QIcon();
}

// The picture of a registry item: its large or small icon, else its table's.
QIcon ItemIcon(const TRegistryItem *item, bool large)
{
    if (!item)
        return QIcon();
    // With large true the order is ObjectLargeIcon, ObjectSmallIcon, then the picture named like
    // the repository; with large false the first two change places. The first one found wins, and
    // without any the result is a null icon.
    QIcon icon = ImageIcon(large ? item->ObjectLargeIcon : item->ObjectSmallIcon);
    if (icon.isNull())
        icon = ImageIcon(large ? item->ObjectSmallIcon : item->ObjectLargeIcon);
    if (icon.isNull())
        icon = ImageIcon(item->RepositoryName());
    return icon;
}

// An item of a module that may not bind into the registry (the consolidated lists).
template <class T>
TRegistryItem *ModuleItem()
{
    // Null when the data module is absent or of another class; SetImagesAndCaptions then leaves
    // the caption as it is, and ItemIcon answers null with a null icon.
    auto *dm = dynamic_cast<T *>(GetRegistryDataModules().Get(T::StaticClass()));
    return dm ? dm->riRepository.get() : nullptr;
}

// A list action's caption before its list is registered: the listed table's own.
QString FallbackListCaption(const QString &formId)
{
    // "IncomeList" becomes "Income" and "UserVLList" becomes "UserVL", the names the registry is
    // searched by. An id without the ending is looked up unchanged. An unknown table gives an
    // empty caption, and UpdateActions hides an action whose text stays empty.
    QString table = formId;
    if (table.endsWith(QLatin1String("List")))
        table.chop(4);
    const TRegistryItem *item = GetRegistry().FindItem(table);
    return item ? item->RepositoryCaption : QString();
}

TSystemDefaultSettings *SystemSettings()
{
    return GetDefaultSettingsManager()->GetNode<TSystemDefaultSettings>();
}

} // namespace

void RegisterShowInfoWindowOnAppStart(std::function<void()> show)
{
    // A later registration replaces the earlier one. RunStartWork reads it once, after the first
    // show, so a registration after that has no effect.
    InfoWindowOnStart() = std::move(show);
}

// ---- listeners

class TfrmMain::TRegistrationListener : public IFormManagerListener
{
public:
    // Keeps the actions in step with forms registered after the window is built: a registration
    // runs the full UpdateActions, whichever form it was.
    explicit TRegistrationListener(TfrmMain *form)
        : m_form(form)
    {
    }
    void FormRegistered(TRegInfo *) override
    {
        if (m_form)
            m_form->UpdateActions();
    }

private:
    // Turns null when the window is destroyed, so a listener still held elsewhere by its shared
    // pointer does nothing instead of calling a dead window.
    QPointer<TfrmMain> m_form;
};

// An event of a form, whatever its code, only queues the update, so the list of subwindows is read
// after the event is over and not in the middle of it.
class TfrmMain::TFormListener : public IUniqueFormListener
{
public:
    explicit TFormListener(TfrmMain *form)
        : m_form(form)
    {
    }
    void FormEvent(TfrmUnique *, int) override
    {
        if (m_form)
            m_form->QueueUpdateWindowActions();
    }

private:
    QPointer<TfrmMain> m_form;
};

// ---- client area

TMDIClient::TMDIClient(TfrmMain *form)
    : QMdiArea(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("MDIClient"));
    // Without tracking, Qt reports mouse moves only while a button is held, and the hand cursor
    // over links would not appear.
    viewport()->setMouseTracking(true);
}

QRect TMDIClient::VersionRect() const
{
    // The area handed to the display for painting is the viewport less 8 pixels on each side: 800
    // by 600 gives 784 by 584 at (8, 8).
    return viewport()->rect().adjusted(8, 8, -8, -8);
}

void TMDIClient::paintEvent(QPaintEvent *event)
{
    // The base paints the background first, or it would cover the text. The subwindows are
    // children of the viewport and are drawn above both. The display is null until the constructor
    // has made it, as this area is created earlier.
    QMdiArea::paintEvent(event);
    if (TVersionDisplay *display = m_form->VersionDisplay()) {
        QPainter p(viewport());
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.setBrush(Qt::NoBrush);
        display->Paint(p, VersionRect());
    }
}

void TMDIClient::mouseMoveEvent(QMouseEvent *event)
{
    // The hit test needs kind as an output, but the cursor depends on the hit alone. Off a link,
    // unsetCursor gives back the inherited cursor instead of forcing an arrow.
    int kind = vlkPlain;
    const TVersionDisplay *display = m_form->VersionDisplay();
    if (display && display->HitTestKind(event->position().toPoint(), kind))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QMdiArea::mouseMoveEvent(event);
}

void TMDIClient::mouseReleaseEvent(QMouseEvent *event)
{
    QMdiArea::mouseReleaseEvent(event);
    // Links open on release of the left button, after the base has handled the event. The call
    // runs in RunGuarded because exceptions must not pass through Qt's event delivery.
    if (event->button() == Qt::LeftButton)
        RunGuarded(nullptr, [&] { m_form->ClientClick(event->position().toPoint()); });
}

void TMDIClient::resizeEvent(QResizeEvent *event)
{
    QMdiArea::resizeEvent(event);
    // The text stands in the lower right corner of whatever size the area has.
    viewport()->update();
}

// ---- main window

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new TMDIClient(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mdiArea, 1);
    // The task bar with its margins of 2 pixels above, below and on the left.
    auto *barPanel = new QWidget(central);
    // ApplySystemSettings hides this panel and not just the bar in it, so the margins disappear
    // together with the bar.
    barPanel->setObjectName(QStringLiteral("pnlTaskBar"));
    auto *barLayout = new QVBoxLayout(barPanel);
    barLayout->setContentsMargins(2, 2, 0, 2);
    qvTaskBar = new TqvTaskBar(barPanel);
    qvTaskBar->setFixedHeight(26);
    qvTaskBar->SetButtonWidth(108);
    qvTaskBar->SetFlat(true);
    qvTaskBar->SetAutoCreateButtons(true);
    qvTaskBar->SetSyncCaptions(true);
    qvTaskBar->SetScrollType(stNone);
    qvTaskBar->SetGroupSimilar(false);
    qvTaskBar->SetHideMinimizedMDI(false);
    qvTaskBar->SetMdiArea(m_mdiArea);
    barLayout->addWidget(qvTaskBar);
    layout->addWidget(barPanel);
    setCentralWidget(central);

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMainPanel0 = new QLabel(sbMain);
    sbMainPanel0->setObjectName(QStringLiteral("sbMainPanel0"));
    sbMainPanel0->setFixedWidth(200);
    sbMainPanel1 = new QLabel(sbMain);
    sbMainPanel1->setObjectName(QStringLiteral("sbMainPanel1"));
    sbMainPanel1->setFixedWidth(50);
    sbMain->addWidget(sbMainPanel0);
    sbMain->addWidget(sbMainPanel1);
    setStatusBar(sbMain);

    // The order is fixed: the menus take the action pointers set by CreateActions, and the tool
    // bar's reports button takes pmReports, which CreateMenus builds.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    resize(800, 560);
    // From here on the form manager knows this area; the destructor takes it back.
    GetFormManager().SetMdiArea(m_mdiArea);

    // Construction steps 1, 2 and 4 to 6.
    m_versionDisplay = std::make_unique<TVersionDisplay>(MainWindowVersionTemplate());
    m_remindNotifier = CreateRemindNotifier();
    // Needs the actions and buttons made above. UpdateActions at the end relies on the captions
    // set here, as it hides a list action without one.
    SetImagesAndCaptions();
    UpdateCaption();
    GetNotifier().Subscribe(TDefaultSettings::GetTableName(),
                            TNotificationHandler::Of(this, &TfrmMain::DefaultSettingsChanged));
    m_subscribed = true;

    // The listeners are added only now, when everything their updates touch exists. Forms
    // registered earlier are covered by the direct call of UpdateActions at the end.
    m_registrationListener = std::make_shared<TRegistrationListener>(this);
    GetFormManager().AddRegistrationListener(m_registrationListener);
    m_formListener = std::make_shared<TFormListener>(this);
    GetFormManager().AddFormListener(m_formListener);
    // Qt also emits this signal when the last subwindow goes and none is active, one of the
    // moments the close-all action has to follow.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { QueueUpdateWindowActions(); });
    UpdateActions();
}

TfrmMain::~TfrmMain()
{
    // Has to name the same table and method as the subscription in the constructor.
    if (m_subscribed)
        GetNotifier().Unsubscribe(TDefaultSettings::GetTableName(),
                                  TNotificationHandler::Of(this, &TfrmMain::DefaultSettingsChanged));
    GetFormManager().RemoveRegistrationListener(m_registrationListener);
    GetFormManager().RemoveFormListener(m_formListener);
    // Clears the area only if it is still this window's, so an area set by someone else in the
    // meantime stays.
    if (GetFormManager().MdiArea() == m_mdiArea)
        GetFormManager().SetMdiArea(nullptr);
}

void TfrmMain::CreateActions()
{
    // The object name is what the lookups below and FormIdOfAction go by, so it is set on
    // creation. The window as parent owns the action and makes it reachable for findChild.
    const auto make = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        return a;
    };
    const auto find = [this](const char *name) { return findChild<QAction *>(QLatin1String(name)); };

    for (const TFormActionDef &def : FormActions) {
        QAction *a = make(QLatin1String(def.Name), KTr(def.Caption));
        // The settings card is opened by its own function, the other forms by id through the form
        // manager. The handlers capture formId by value because they outlive this variable of the
        // loop.
        const QString formId = QLatin1String(def.FormId);
        if (formId == QLatin1String("DefaultSettingsCard"))
            connect(a, &QAction::triggered, this, Guarded([] { ShowDefaultSettingsCard(); }));
        else
            connect(a, &QAction::triggered, this, Guarded([formId] { GetFormManager().OpenForm(formId); }));
        m_formActions << a;
    }
    // No caption is given here: it comes from Update or, for a list not registered yet, from
    // FallbackListCaption.
    for (const auto &[name, formId] : ListActions) {
        auto *a = new TListAction(this);
        a->setObjectName(QLatin1String(name));
        a->SetFormId(QLatin1String(formId));
        m_listActions << a;
    }
    aCalendar = find("aCalendar");
    aInfoWindow = find("aInfoWindow");
    aBackupSettings = find("aBackupSettings");
    aDownloadMoneyTypeRates = find("aDownloadMoneyTypeRates");
    aDefaultSettings = find("aDefaultSettings");
    aCashFlowReport = find("aCashFlowReport");
    aAccountRemainsReport = find("aAccountRemainsReport");
    aAccountBalanceReport = find("aAccountBalanceReport");
    aIncomeExpenseDynamicsReport = find("aIncomeExpenseDynamicsReport");
    aIncomeExpenseDetailedReport = find("aIncomeExpenseDetailedReport");
    aIncomeExpenseByOrganizationReport = find("aIncomeExpenseByOrganizationReport");
    aIncomeExpenseByUserVLReport = find("aIncomeExpenseByUserVLReport");
    aIncomeExpenseByCommReport = find("aIncomeExpenseByCommReport");
    aIncomeExpenseByAccountReport = find("aIncomeExpenseByAccountReport");
    aMoneyTypeRateDynamicsReport = find("aMoneyTypeRateDynamicsReport");
    aPriceDynamicsReport = find("aPriceDynamicsReport");
    aCreditReport = find("aCreditReport");
    // The lookup is typed: a name that stands in the form table instead of the list table would
    // give null here.
    const auto list = [this](const char *name) { return findChild<TListAction *>(QLatin1String(name)); };
    aMoneyTypes = list("aMoneyTypes");
    aUnitTypes = list("aUnitTypes");
    aCalendarLabels = list("aCalendarLabels");
    aOrganizations = list("aOrganizations");
    aUsers = list("aUsers");
    aCommodities = list("aCommodities");
    aAccounts = list("aAccounts");
    aIncome = list("aIncome");
    aExpenses = list("aExpenses");
    aMoneyExchanges = list("aMoneyExchanges");
    aMoneyTransfers = list("aMoneyTransfers");
    aBorrowings = list("aBorrowings");
    aLendings = list("aLendings");
    aTransferItems = list("aTransferItems");
    aTransactions = list("aTransactions");
    aCalendarEvents = list("aCalendarEvents");
    aBudgets = list("aBudgets");
    aIncomePlans = list("aIncomePlans");
    aExpensePlans = list("aExpensePlans");
    aMoneyTransferPlans = list("aMoneyTransferPlans");
    aStoredReports = list("aStoredReports");
    aMoneyTypeRateSources = list("aMoneyTypeRateSources");

    miExit = make(QStringLiteral("miExit"), KTr("&Выход"));
    // Goes through closeEvent, as the title bar's button does, so open forms can refuse and the
    // placement is saved.
    connect(miExit, &QAction::triggered, this, [this] { close(); });

    aWindowCascade = make(QStringLiteral("aWindowCascade"), KTr("&Каскадом"));
    connect(aWindowCascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    aWindowTileVertical = make(QStringLiteral("aWindowTileVertical"), KTr("Слева на&право"));
    // The orientation is the direction in which the windows are lined up: Horizontal puts them
    // side by side, Vertical one below the other.
    connect(aWindowTileVertical, &QAction::triggered, this, [this] { TileSubWindows(Qt::Horizontal); });
    aWindowTileHorizontal = make(QStringLiteral("aWindowTileHorizontal"), KTr("Сверху в&низ"));
    connect(aWindowTileHorizontal, &QAction::triggered, this, [this] { TileSubWindows(Qt::Vertical); });
    aWindowMinimizeAll = make(QStringLiteral("aWindowMinimizeAll"), KTr("&Свернуть все"));
    connect(aWindowMinimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *w : m_mdiArea->subWindowList())
            w->showMinimized();
    });
    aWindowCloseAll = make(QStringLiteral("aWindowCloseAll"), KTr("&Закрыть все"));
    connect(aWindowCloseAll, &QAction::triggered, this, Guarded([] { GetFormManager().CloseAll(); }));

    aHelpContents = make(QStringLiteral("aHelpContents"), KTr("Справка"));
    aHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    connect(aHelpContents, &QAction::triggered, this, Guarded([this] { ShowHelp(); }));
    aAbout = make(QStringLiteral("aAbout"), KTr("О программе..."));
    connect(aAbout, &QAction::triggered, this, Guarded([this] { ShowAboutDlg(this); }));
}

void TfrmMain::CreateMenus()
{
    mmMain = menuBar();
    mmMain->setObjectName(QStringLiteral("mmMain"));
    const auto menu = [this](const QString &name, const QString &title) {
        QMenu *m = mmMain->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    // A null stands for a separator, so the action pointers must be set before: one that was not
    // found would show as a line instead of an item.
    const auto fill = [](QMenu *m, const QList<QAction *> &actions) {
        for (QAction *a : actions)
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
    };
    miFile = menu(QStringLiteral("miFile"), KTr("Файл"));
    fill(miFile, {aBackupSettings, nullptr, miExit});
    miRefBooks = menu(QStringLiteral("miRefBooks"), KTr("Справочники"));
    fill(miRefBooks, {aMoneyTypes, aUnitTypes, aCalendarLabels, aOrganizations, aUsers, aCommodities, aAccounts});
    miFinance = menu(QStringLiteral("miFinance"), KTr("Финансы"));
    fill(miFinance, {aIncome, aExpenses, aMoneyExchanges, aMoneyTransfers, aBorrowings, aLendings, nullptr,
                     aTransferItems, aTransactions, nullptr, aInfoWindow});
    miPlanning = menu(QStringLiteral("miPlanning"), KTr("Планирование"));
    fill(miPlanning, {aCalendar, aCalendarEvents, aBudgets, nullptr, aIncomePlans, aExpensePlans, aMoneyTransferPlans});
    miReportsMenu = menu(QStringLiteral("miReports"), KTr("Отчеты"));
    const QList<QAction *> reports{aCashFlowReport,
                                   aAccountRemainsReport,
                                   aAccountBalanceReport,
                                   nullptr,
                                   aIncomeExpenseDynamicsReport,
                                   aIncomeExpenseDetailedReport,
                                   aIncomeExpenseByOrganizationReport,
                                   aIncomeExpenseByUserVLReport,
                                   aIncomeExpenseByCommReport,
                                   aIncomeExpenseByAccountReport,
                                   nullptr,
                                   aMoneyTypeRateDynamicsReport,
                                   nullptr,
                                   aPriceDynamicsReport,
                                   nullptr,
                                   aCreditReport,
                                   nullptr,
                                   aStoredReports};
    fill(miReportsMenu, reports);
    miService = menu(QStringLiteral("miService"), KTr("Сервис"));
    fill(miService, {aMoneyTypeRateSources, aDownloadMoneyTypeRates, nullptr, aDefaultSettings});
    miWindows = menu(QStringLiteral("miWindows"), KTr("Окно"));
    fill(miWindows, {aWindowCascade, aWindowTileVertical, aWindowTileHorizontal, nullptr, aWindowMinimizeAll,
                     aWindowCloseAll});
    // The items of the open windows are built when the menu is about to open, so no other code has
    // to keep them current.
    connect(miWindows, &QMenu::aboutToShow, this, [this] { UpdateWindowMenu(); });
    miHelp = menu(QStringLiteral("miHelp"), KTr("Справка"));
    fill(miHelp, {aHelpContents, nullptr, aAbout});

    // The same items, in the same order, for the tool bar's drop-down.
    pmReports = new QMenu(this);
    // Both menus hold the same action objects, so a change of text, state or visibility shows in
    // both.
    pmReports->setObjectName(QStringLiteral("pmReports"));
    fill(pmReports, reports);
}

void TfrmMain::CreateToolBar()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setIconSize(QSize(32, 32));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, tbMain);
    const auto button = [this](const QString &name, QAction *action, const QString &caption = QString()) {
        auto *b = new QToolButton(tbMain);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setMinimumHeight(55);
        // The visibility of a widget in a tool bar goes through the action that addWidget returns;
        // hiding the button itself is not the way to take it out of the bar.
        QAction *place = tbMain->addWidget(b);
        if (action) {
            // A button of its own caption and picture that runs the action and follows its state.
            const auto follow = [b, action, caption, place] {
                b->setEnabled(action->isEnabled());
                // A caption given by the caller stays whatever the action's text becomes, as for
                // sbCommodities; the tool tip still shows the action's own text.
                b->setText(caption.isEmpty() ? action->text() : caption);
                b->setToolTip(action->text());
                place->setVisible(action->isVisible());
            };
            // Run once by hand for the present state, then on each change of the action. The icon
            // is not followed: SetImagesAndCaptions gives the buttons their own pictures.
            follow();
            connect(action, &QAction::changed, b, follow);
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
        }
        return b;
    };
    sbCommodities = button(QStringLiteral("sbCommodities"), aCommodities, KTr("Статьи"));
    sbAccounts = button(QStringLiteral("sbAccounts"), aAccounts);
    sbTransactions = button(QStringLiteral("sbTransactions"), aTransactions);
    sbIncome = button(QStringLiteral("sbIncome"), aIncome);
    sbExpenses = button(QStringLiteral("sbExpenses"), aExpenses);
    sbMoneyTransfers = button(QStringLiteral("sbMoneyTransfers"), aMoneyTransfers);
    sbCalendar = button(QStringLiteral("sbCalendar"), aCalendar);
    sbBudgets = button(QStringLiteral("sbBudgets"), aBudgets);
    // The button only drops the reports down.
    sbReports = button(QStringLiteral("sbReports"), nullptr);
    sbReports->setText(KTr("Отчеты"));
    sbReports->setMenu(pmReports);
    sbReports->setPopupMode(QToolButton::InstantPopup);
}

void TfrmMain::SetImagesAndCaptions()
{
    // The program's picture marks every window that has none of its own.
    const QIcon logo = ImageIcon(TdmIcons::siLogo);
    setWindowIcon(logo);
    QApplication::setWindowIcon(logo);
    aCalendar->setIcon(ImageIcon(TdmIcons::siCalendar));
    aBackupSettings->setIcon(ImageIcon(TdmIcons::siBackup));
    // The form table leaves this action without a caption; the registry item of the settings table
    // supplies it together with the icon.
    if (TRegistryItem *settings = GetRegistry().FindItem(TDefaultSettings::GetTableName())) {
        aDefaultSettings->setIcon(ItemIcon(settings, false));
        aDefaultSettings->setText(settings->ObjectName);
    }
    aHelpContents->setIcon(ImageIcon(TdmIcons::siHelp));
    aInfoWindow->setIcon(ImageIcon(TdmIcons::siInfoWindow));
    // Transactions and transfer items are asked from their data modules, as these may not be bound
    // into the registry. Without the module the action's text is left alone, and if that is empty
    // the caption loop below tries the fallback.
    TRegistryItem *transactions = ModuleItem<TdmTransactionRegistry>();
    aTransactions->setIcon(ItemIcon(transactions, false));
    if (transactions)
        aTransactions->setText(transactions->RepositoryCaption);
    if (TRegistryItem *items = ModuleItem<TdmTransferItemInListRegistry>())
        aTransferItems->setText(items->RepositoryCaption);

    // The buttons prefer large pictures, so they are set here apart from the actions' small ones.
    // An item that was not found is null in this list and gives its button a null icon.
    const QList<QPair<QToolButton *, TRegistryItem *>> glyphs{
        {sbCommodities, GetRegistry().FindItem(QStringLiteral("Commodity"))},
        {sbAccounts, GetRegistry().FindItem(QStringLiteral("Account"))},
        {sbIncome, GetRegistry().FindItem(QStringLiteral("Income"))},
        {sbExpenses, GetRegistry().FindItem(QStringLiteral("Expense"))},
        {sbMoneyTransfers, GetRegistry().FindItem(QStringLiteral("MoneyTransfer"))},
        {sbBudgets, GetRegistry().FindItem(QStringLiteral("Budget"))},
        {sbTransactions, transactions},
    };
    for (const auto &[button, item] : glyphs)
        button->setIcon(ItemIcon(item, true));
    sbCalendar->setIcon(ImageIcon(TdmIcons::siCalendar));
    sbReports->setIcon(ImageIcon(TdmIcons::siReports));

    // List actions of lists not registered yet still show what they are.
    for (TListAction *a : std::as_const(m_listActions))
        if (a->text().isEmpty())
            a->setText(FallbackListCaption(a->FormId()));
    // Only actions still without a picture are touched. The way goes from form id to list
    // registration, item class, table name and registry item; a list not registered, or registered
    // without an item class, is left as it is.
    for (TListAction *a : std::as_const(m_listActions))
        if (a->icon().isNull())
            if (const TRegInfo *reg = GetFormManager().FindRegInfo(a->FormId()))
                if (const auto *list = dynamic_cast<const TListRegInfo *>(reg); list && list->ItemClass)
                    a->setIcon(ItemIcon(GetRegistry().FindItem(list->ItemClass->GetTableName()), false));
}

QString TfrmMain::FormIdOfAction(const QString &actionName)
{
    // Searches both tables by object name: "aCalendar" gives "CalendarForm", "aIncome" gives
    // "IncomeList". An action in neither table, such as miExit, gives an empty string.
    for (const TFormActionDef &def : FormActions)
        if (actionName == QLatin1String(def.Name))
            return QLatin1String(def.FormId);
    for (const auto &[name, formId] : ListActions)
        if (actionName == QLatin1String(name))
            return QLatin1String(formId);
    return QString();
}

void TfrmMain::UpdateActions()
{
    for (TListAction *a : std::as_const(m_listActions)) {
        // Update may leave the text empty; then the text held before, such as the fallback
        // caption, is put back. An action that had none either ends up hidden, and so does a tool
        // bar button that follows it.
        const QString text = a->text();
        a->Update();
        if (a->text().isEmpty())
            a->setText(text);
        // A list not yet in the program has no caption: it leaves no blank item in the menus.
        a->setVisible(!a->text().isEmpty());
    }
    // Form actions are disabled here, not hidden, while the form manager knows no form under their
    // id. FormRegistered runs this again, so an action comes alive once its form is registered.
    for (QAction *a : std::as_const(m_formActions))
        a->setEnabled(GetFormManager().FindRegInfo(FormIdOfAction(a->objectName())) != nullptr);
    aWindowCloseAll->setEnabled(!m_mdiArea->subWindowList().isEmpty());
}

void TfrmMain::QueueUpdateWindowActions()
{
    // A zero timer fires when control is back in the event loop, after the event that asked for
    // the update. With the window as context Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { aWindowCloseAll->setEnabled(!m_mdiArea->subWindowList().isEmpty()); });
}

void TfrmMain::UpdateCaption()
{
    // Without a database the description stays empty. The same title goes to the window and to the
    // application.
    QString description;
    if (const IDatabasePtr db = GetDatabase())
        description = db->GetDescription();
    const QString title = ConcatWithSeparator(QStringLiteral("Velmora"), description, QStringLiteral(" - "));
    setWindowTitle(title);
    SetApplicationTitle(title);
}

void TfrmMain::UpdateWindowMenu()
{
    // The items of the previous opening go first, separator included, as it is an entry of the
    // same list. Without this each opening would append the windows again.
    for (QAction *a : std::as_const(m_windowItems)) {
        miWindows->removeAction(a);
        delete a;
    }
    m_windowItems.clear();
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowItems << miWindows->addSeparator();
    int n = 0;
    for (QMdiSubWindow *w : windows) {
        ++n;
        // The first nine windows get their number as access key, "&1" to "&9"; the tenth and later
        // ones show the bare title. The number is filled in before the title, so a percent sign in
        // a title is not taken for a placeholder.
        const QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()) : w->windowTitle();
        QAction *a = miWindows->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == m_mdiArea->activeSubWindow());
        // The item may outlive its window, so the pointer is guarded and a window gone by the time
        // of the click is ignored. A minimized window is restored before it is activated, so that
        // its content is seen.
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) {
                if (w->isMinimized())
                    w->showNormal();
                m_mdiArea->setActiveSubWindow(w);
            }
        });
        m_windowItems << a;
    }
}

void TfrmMain::TileSubWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    // Hidden and minimized windows take no share of the area.
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows[i];
        // A maximized window is brought back to normal first, as its share of the area is meant
        // for the normal state.
        if (w->isMaximized())
            w->showNormal();
        QRect r;
        if (orientation == Qt::Horizontal) {
            // Both edges come from the same formula, so neighbours meet without a gap and the last
            // window ends at the border: a width of 1000 and three windows give the edges 0, 333,
            // 666 and 1000, that is widths of 333, 333 and 334. Heights are split the same way.
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            r = QRect(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            r = QRect(0, y0, area.width(), y1 - y0);
        }
        w->setGeometry(r);
    }
}

void TfrmMain::AfterConstruction()
{
    ApplySystemSettings();
    QString userName;
    // The name is looked up by the current user's id in the data module's user collection. Without
    // a module, a collection or a match the panel shows its label with an empty name.
    if (TDM *dm = DM()) {
        if (TCoatedCollection *users = dm->CollectionOf(dm->ccdUserVL)) {
            const TId id = CurrentUserId();
            for (int i = 0; i < users->Count(); ++i)
                if (users->GetItem(i)->GetAttrValue(QStringLiteral("Id")).AsInt64() == id) {
                    userName = users->GetItem(i)->GetAttrValue(QStringLiteral("Name")).AsString();
                    break;
                }
        }
    }
    sbMainPanel0->setText(Format(KTr("Пользователь: %s"), {userName}));
}

void TfrmMain::ApplySystemSettings()
{
    const TSystemDefaultSettings *settings = SystemSettings();
    tbMain->setVisible(settings->ShowToolBar);
    qvTaskBar->parentWidget()->setVisible(settings->ShowWindowPanel);
}

void TfrmMain::DefaultSettingsChanged(const TNotification &)
{
    // The settings manager reloads on the same notification; apply after it.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool TfrmMain::event(QEvent *event)
{
    // This is the event DefaultSettingsChanged posts. An event of this type is consumed here
    // whoever sent it, so another use in this window needs a type of its own.
    if (event->type() == QEvent::User) {
        RunGuarded(nullptr, [this] { ApplySystemSettings(); });
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::ShowMaximizedOnScreen(const QScreen *s)
{
    setWindowState(Qt::WindowMaximized);
    // Without a window manager nobody grants the state: the window takes the screen's free area itself.
    if (s && frameGeometry() != s->availableGeometry()) {
        // setGeometry counts without the frame, so the margins between frame and inner geometry
        // are taken off: with 4 pixels at the sides and the bottom and 30 on top, a free area of
        // 1920 by 1040 gives an inner size of 1912 by 1006.
        const QRect frame = frameGeometry(), inner = geometry();
        setGeometry(s->availableGeometry().adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                                    inner.right() - frame.right(), inner.bottom() - frame.bottom()));
    }
}

void TfrmMain::RestorePlacement()
{
    TAppSettings settings;
    GetUserSettingsManager()->Load(&settings, AppSettingsKey);
    // Without a stored state the window opens maximized on its own screen and the other values are
    // not looked at. The stored states are those SavePlacement writes: 0 normal, 1 minimized, 2
    // maximized.
    if (settings.IsAttrNull(QStringLiteral("WindowState"))) {
        ShowMaximizedOnScreen(screen());
        return;
    }
    if (settings.WindowState == 1) {
        setWindowState(Qt::WindowMinimized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    // Each value starts from the window's present one and is replaced only if it is stored, so a
    // partly filled record still gives a whole placement.
    QRect g = geometry();
    QPoint pos = this->pos();
    if (!settings.IsAttrNull(QStringLiteral("Left")))
        pos.setX(settings.Left);
    if (!settings.IsAttrNull(QStringLiteral("Top")))
        pos.setY(settings.Top);
    if (!settings.IsAttrNull(QStringLiteral("Width")))
        g.setWidth(settings.Width);
    if (!settings.IsAttrNull(QStringLiteral("Height")))
        g.setHeight(settings.Height);
    // The screen the window was left on; a place left on a larger screen, or on one no longer
    // there, would put the window out of reach.
    const QScreen *s = QGuiApplication::screenAt(pos);
    // A position that lies on no screen falls back to the screen the window is on now.
    if (!s)
        s = screen();
    // The normal size and place are set for a stored maximized state too; that state comes last,
    // on the screen the stored position pointed to.
    resize(g.size());
    move(pos);
    FitFrameOnScreen(this, s);
    // A window manager frames the window after this: its title bar and borders come on top.
    RefitFrameOnScreenWhenFramed(this);
    if (settings.WindowState == 2)
        ShowMaximizedOnScreen(s);
}

void TfrmMain::SavePlacement()
{
    TAppSettings settings;
    // Minimized is tested first because Qt can report both flags, for a window minimized while
    // maximized; 1 is stored then.
    const Qt::WindowStates state = windowState();
    settings.SetAttrValue(QStringLiteral("WindowState"),
                          state & Qt::WindowMinimized ? 1 : (state & Qt::WindowMaximized ? 2 : 0));
    settings.SetAttrValue(QStringLiteral("Left"), pos().x());
    settings.SetAttrValue(QStringLiteral("Top"), pos().y());
    settings.SetAttrValue(QStringLiteral("Width"), width());
    settings.SetAttrValue(QStringLiteral("Height"), height());
    GetUserSettingsManager()->Save(&settings, AppSettingsKey);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown, but placement and start work belong to
    // the first one. The flag is set before the work, so a show event caused by that work returns
    // here.
    if (m_shown)
        return;
    m_shown = true;
    RunGuarded(nullptr, [this] { RestorePlacement(); });
    // The rest may open windows and boxes: after the window is on the screen.
    QTimer::singleShot(0, this, [this] { RunGuarded(nullptr, [this] { RunStartWork(); }); });
    // Emitted before RunStartWork runs, as that waits for the event loop.
    emit FirstShown();
}

void TfrmMain::RunStartWork()
{
    // The steps run under the single guard set in showEvent, so an exception in one skips those
    // after it. A function not registered, a missing notifier or a missing database just passes
    // its step over.
    if (const std::function<void()> &showInfoWindow = InfoWindowOnStart())
        showInfoWindow();
    if (m_remindNotifier)
        m_remindNotifier->CheckReminders();
    if (const TUpdateCheckRunner &check = UpdateCheckRunner()) {
        std::unique_ptr<TDBInfo> info = LoadDBInfo();
        TSystemDefaultSettings *settings = SystemSettings();
        // The date is set and saved only after the check has returned; if the check throws, the
        // record keeps its old date.
        if (settings->IsUpdateCheckDue(info->LastUpdated)) {
            check(settings->AppUpdateProxyParams.get(), false);
            // The record's date serves as the date of the last check.
            info->SetAttrValue(QStringLiteral("LastUpdated"), Now());
            info->Save();
        }
    }
    // Switching the keyboard layout has no portable form on this desktop: nothing to do.
    if (const IDatabasePtr db = GetDatabase())
        db->ShowIntroMessage();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Child windows may refuse (unsaved cards); then the program keeps running.
    GetFormManager().CloseAll();
    // A form that refused to close is still among the instances. The event is then ignored before
    // the placement is saved, and Closed is not emitted.
    if (!GetFormManager().AllInstances().isEmpty()) {
        event->ignore();
        return;
    }
    // Guarded by itself, so that a failure to save the placement is kept apart from the closing
    // that follows.
    RunGuarded(nullptr, [this] { SavePlacement(); });
    QMainWindow::closeEvent(event);
    // The backup on exit is started by the start-up after the database is
    // disconnected (RegisterBackupOnExitStarter), not here.
    if (event->isAccepted())
        emit Closed();
}

void TfrmMain::ShowHelp()
{
    // The help file is named after the program's InternalName: a value of X gives Help/X.chm. The
    // message shows this relative path, while the search uses the expanded one.
    const QString relative =
        QStringLiteral("Help/") + GetVersionInfoValue(QStringLiteral("InternalName"), true) + QStringLiteral(".chm");
    const QString file = ExpandRelativeToExe(relative);
    if (!QFileInfo::exists(file))
        RaiseGUIErrorFmt(KTr("Не найден файл справки \"%s\""), {relative});
    OpenDesktopUrl(QUrl::fromLocalFile(file));
}

void TfrmMain::ClientClick(const QPoint &viewportPoint)
{
    // Called by TMDIClient with the release point in viewport coordinates. HitTest fills in kind
    // and text for the link under the point; a click that hits none does nothing.
    int kind = vlkPlain;
    QString text;
    if (m_versionDisplay && m_versionDisplay->HitTest(viewportPoint, kind, text))
        OpenVersionLink(kind, text);
}

#include "moc_UVLMain.cpp"
