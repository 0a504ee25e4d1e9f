#include "UVLStartup.h"

#include "UKAppUniqueInstance.h"
#include "UKApplication.h"
#include "UKCommandLineParams.h"
#include "UKDefaultSettingsManager.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKFormManager.h"
#include "UKGenericMDIDlg.h"
#include "UKGBak.h"
#include "UKGUIUtils.h"
#include "UKObjectAsIni.h"
#include "UKPrivateDatabaseFile.h"
#include "UKQtRussian.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryUpperMirror.h"
#include "UKStorageConnect.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDBInfo.h"
#include "UVLDBUpdate.h"
#include "UVLDM.h"
#include "UVLDatabase.h"
#include "UVLIBStorage.h"
#include "UVLFirstLaunchInitializer.h"
#include "UVLLoginDlg.h"
#include "UVLMain.h"
#include "UVLUserVL.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// A start that ends before the main window opens (refused, failed, cancelled)
// says so by its exit code: a session's log, a script or a test tells it from a run.
constexpr int StartEnded = 1;

IStartupObserver *&Observer()
{
    static IStartupObserver *observer = nullptr;
    return observer;
}

TBackupOnExitStarter &BackupOnExitStarter()
{
    static TBackupOnExitStarter starter;
    return starter;
}

void TellShutdownStep(const QString &step)
{
    if (IStartupObserver *o = Observer())
        o->ShutdownStep(step);
}

// What ends the start: on the standard error (a session's log, a terminal),
// and in a box where somebody sees it.
void TellStartEnds(const QString &message, const TStartupOptions &options)
{
    WriteToStandardError(message);
    if (!options.Unseen)
        ShowMessageOK(message, mikError);
}

// Every box opened from now on (an error of the closing itself, a question)
// is dismissed as it shows: nobody may be there to answer it.
class TDismissBoxesAsShown : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isModal())
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        return false;
    }
};

// SIGTERM and SIGINT (a logout, a system shutdown, Ctrl+C) end the run as
// "Выход" does, through the message loop: the handler only writes to a pipe.
// Installed once the engine is attached, it replaces the engine's own handler,
// which would shut the attachments down under the open windows; installed
// again before a start-up error box, which it closes.
class TStartupTerminationSignals
{
public:
    explicit TStartupTerminationSignals(std::function<void()> onSignal)
        : m_onSignal(std::move(onSignal))
    {
        if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            char bytes[16];
            while (::read(s_pipe[0], bytes, sizeof bytes) > 0) {
            }
            if (!m_dismiss) {
                m_dismiss = std::make_unique<TDismissBoxesAsShown>();
                qApp->installEventFilter(m_dismiss.get());
            }
            m_onSignal();
        });
    }
    ~TStartupTerminationSignals()
    {
        if (m_installed) {
            ::sigaction(SIGTERM, &m_oldTerm, nullptr);
            ::sigaction(SIGINT, &m_oldInt, nullptr);
        }
        m_notifier.reset();
        if (s_pipe[0] >= 0) {
            ::close(s_pipe[0]);
            ::close(s_pipe[1]);
        }
        s_pipe[0] = s_pipe[1] = -1;
    }

    // Takes the signals (again: the engine takes them at its first attach,
    // also one that fails); the handlers before the first time come back at the end.
    void Install()
    {
        if (!m_notifier)
            return;
        struct sigaction action{};
        action.sa_handler = Handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, m_installed ? nullptr : &m_oldTerm);
        ::sigaction(SIGINT, &action, m_installed ? nullptr : &m_oldInt);
        m_installed = true;
    }
    TStartupTerminationSignals(const TStartupTerminationSignals &) = delete;
    TStartupTerminationSignals &operator=(const TStartupTerminationSignals &) = delete;

private:
    static void Handler(int)
    {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
        errno = saved;
    }

    static inline int s_pipe[2] = {-1, -1};
    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<TDismissBoxesAsShown> m_dismiss;
    struct sigaction m_oldTerm{};
    struct sigaction m_oldInt{};
    bool m_installed = false;
};

// Closes the run as "Выход" does, asking nothing: open questions are
// dismissed, the cards' unsaved changes dropped (nothing is half-saved),
// then the main window closes once the dismissed questions' loops are left.
void CloseRunOnSignal(const QPointer<TfrmMain> &window)
{
    for (int i = 0; i < 20; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QList<QPointer<TfrmGenericMDIDlg>> cards;
    for (TfrmUnique *form : GetFormManager().AllInstances())
        if (auto *card = qobject_cast<TfrmGenericMDIDlg *>(form))
            cards.append(card);
    // Closed by force: a card would ask about its changes, a new one always.
    for (const QPointer<TfrmGenericMDIDlg> &card : cards) {
        if (card)
            RunGuarded(nullptr, [&card] { card->PerformCancel(); });
        if (card)
            RunGuarded(nullptr, [&card] { card->ForceClose(); });
    }
    QTimer::singleShot(0, [window] {
        if (window)
            window->close();
    });
}

// What one run created, undone in the shutdown's order whichever way the run ends.
class TRun
{
public:
    explicit TRun(QString programFile)
        : ProgramFile(std::move(programFile))
    {
    }
    ~TRun()
    {
        try {
            ShutDown();
        } catch (...) {
            // A failing shutdown after an error must not hide that error.
        }
    }

    // Main window, application data module, settings manager, disconnect, modules.
    void ShutDown()
    {
        if (MainWindow) {
            delete MainWindow.data();
            TellShutdownStep(QStringLiteral("MainWindow"));
        }
        if (DataModule) {
            DataModule.reset();
            TellShutdownStep(QStringLiteral("TDM"));
        }
        if (Storage) {
            // The manager holds a stored object of this storage.
            FreeDefaultSettingsManager();
            TellShutdownStep(QStringLiteral("FreeDefaultSettingsManager"));
            if (Storage->IsConnected()) {
                Storage->Disconnect();
                TellShutdownStep(QStringLiteral("Disconnect"));
            }
        }
        if (ModulesCreated) {
            ModulesCreated = false;
            GetRegistryDataModules().FreeAll();
            TellShutdownStep(QStringLiteral("FreeAll"));
        }
        if (Storage) {
            SetDefaultStorage(nullptr);
            Notifier.reset();
            Storage.reset();
        }
        Guard.reset();
        SetDatabase(nullptr);
        // The user logged in to the database goes with it.
        SetCurrentUserId(0);
    }

    const QString ProgramFile;
    // A termination signal came: the run ends as soon as it can.
    bool Terminated = false;
    IAppUniqueInstancePtr Guard;
    std::shared_ptr<TIBStorage> Storage;
    TStoredObjectSaveNotifierPtr Notifier;
    bool ModulesCreated = false;
    std::unique_ptr<TDM> DataModule;
    QPointer<TfrmMain> MainWindow;
};

// The upper-case mirrors follow every item bound from now on; once per process.
void InstallUpperMirrors()
{
    static const TRegistryUpperMirrorChangeHandlerPtr mirrors = TRegistryUpperMirrorChangeHandler::Install(GetRegistry());
    (void)mirrors;
}

// Runs the message loop until the main window has closed.
void RunMainWindow(TfrmMain *window)
{
    QEventLoop loop;
    QObject::connect(window, &TfrmMain::Closed, &loop, &QEventLoop::quit);
    QObject::connect(window, &TfrmMain::FirstShown, window, [window] {
        if (IStartupObserver *o = Observer())
            o->MainWindowShown(window);
    });
    window->show();
    loop.exec();
}

int Run(TRun &run, TStartupTerminationSignals &terminationSignals, const QStringList &arguments,
        const TStartupOptions &options)
{
    // Steps 1-2: the application exists; the catalogues for our texts and Qt's.
    InitTranslation(QFileInfo(run.ProgramFile).absolutePath() + QStringLiteral("/locale"), QStringLiteral("ru"));
    TQtRussian qtRussian;

    // Step 3.
    QString subfolder, userParam;
    {
        const std::unique_ptr<TCommandLineParams> params = TCommandLineParams::CreateFromArguments(arguments);
        subfolder = params->Value(QStringLiteral("subfolder"));
        userParam = params->Value(QStringLiteral("user"));
    }
    // Step 4.
    SetDatabase(std::make_shared<TDatabase>(subfolder, run.ProgramFile, options.Portable));
    const QString dataFolder = GetDatabase()->GetPath();
    // Step 5.
    if (!RunFirstLaunchInitializer(run.ProgramFile, dataFolder))
        return StartEnded;
    // Step 6: one instance per database.
    QString databasePath, localDatabasePath;
    {
        TApplicationIni ini;
        ini.SetFileName(TObjectAsIni::LocateIniFileFor(run.ProgramFile, run.ProgramFile, dataFolder));
        ini.Load();
        databasePath = ini.DB->RequiredDatabasePath();
        run.Guard = CreateDatabaseInstanceGuard(ini.DB->ServerName, databasePath);
        if (run.Guard->IsAlreadyRunning()) {
            // Its main window comes to the front: this start did what it was asked to.
            if (run.Guard->ActivateFirstInstance())
                return 0;
            // The first one may run in another session, out of this one's reach.
            TellStartEnds(Format(KTr("База данных \"%s\" уже открыта программой, запущенной ранее (возможно, "
                                     "в другом сеансе). Закройте ту программу и запустите снова."),
                                 {databasePath}),
                          options);
            return StartEnded;
        }
        localDatabasePath = ini.DB->LocalDatabaseFile();
        if (!localDatabasePath.isEmpty())
            RequirePrivateDatabaseFile(databasePath);
        // Before any call into the client: the engine shares the user's lock
        // folder with the backup utility and gbak.
        SetupFirebirdEngine();
    }
    // An update or a restore killed half-way leaves its copy of the database
    // behind; past the guard no restore runs, as a restore holds it too.
    RecoverInterruptedDBUpdate(localDatabasePath);
    RemoveKilledRestoreLeftover(localDatabasePath);
    // Step 7.
    run.Storage = std::make_shared<TIBStorage>();
    SetDefaultStorage(run.Storage);
    InstallUpperMirrors();
    run.Notifier = TStoredObjectSaveNotifier::Create(run.Storage);
    ConnectStorage(*run.Storage, run.ProgramFile, dataFolder);
    terminationSignals.Install();
    // Step 8.
    InitDBInfo();
    // Step 9.
    run.ModulesCreated = true;
    GetRegistryDataModules().CreateAll(RegistryDataModuleOrder());
    // Step 10.
    try {
        RunDBUpdates(GetDBUpdateManager(), VELMORA_VERSION_MAJOR, localDatabasePath);
    } catch (const EAbort &) {
        return StartEnded;
    } catch (const Exception &e) {
        TellStartEnds(e.Message(), options);
        return StartEnded;
    }
    // Step 11.
    if (!LoginOnStart(userParam))
        return StartEnded;
    // A signal before the main window ends the run before it opens.
    if (run.Terminated)
        return StartEnded;
    // Step 12.
    run.DataModule = std::make_unique<TDM>();
    run.MainWindow = CreateForm<TfrmMain>();
    RunMainWindow(run.MainWindow);
    // Step 13 and what goes with it.
    run.ShutDown();
    // Step 14.
    if (const TBackupOnExitStarter &start = BackupOnExitStarter()) {
        try {
            start(run.ProgramFile, subfolder);
        } catch (const Exception &e) {
            ShowMessageOK(Format(KTr("Ошибка при резервном копировании:\r\n%s"), {e.Message()}), mikError);
        }
        TellShutdownStep(QStringLiteral("StartBackupOnExit"));
    }
    return 0;
}

} // namespace

int RunMainProgram(const QString &programFile, const QStringList &arguments, const TStartupOptions &options)
{
    TRun run(programFile);
    TStartupTerminationSignals terminationSignals([&run] {
        run.Terminated = true;
        CloseRunOnSignal(run.MainWindow);
    });
    try {
        return Run(run, terminationSignals, arguments, options);
    } catch (...) {
        // Shown as the platform shows an error nobody caught; the run is undone
        // after. A termination signal closes the box: nobody may be there to.
        // Written to the standard error too, for a start whose box nobody sees
        // (a session's log, a terminal).
        terminationSignals.Install();
        const QString message = GetExceptionMessage();
        if (run.Terminated)
            WriteToStandardError(message);
        else
            TellStartEnds(message, options);
        return StartEnded;
    }
}

void SetStartupObserver(IStartupObserver *observer)
{
    Observer() = observer;
}

void RegisterBackupOnExitStarter(TBackupOnExitStarter starter)
{
    BackupOnExitStarter() = std::move(starter);
}

const QStringList &RegistryDataModuleOrder()
{
    static const QStringList order = {
        QStringLiteral("TdmIcons"),
        QStringLiteral("TdmRegistryTypes"),
        QStringLiteral("TdmUserSettingsRegistry"),
        QStringLiteral("TdmUserSettingsCodeRegistry"),
        QStringLiteral("TdmDefaultSettingsRegistry"),
        QStringLiteral("TdmDefaultSettingsItemRegistry"),
        QStringLiteral("TdmVLRegistryTypes"),
        QStringLiteral("TdmTransferRegistry"),
        QStringLiteral("TdmUserVLRegistry"),
        QStringLiteral("TdmAccountRegistry"),
        QStringLiteral("TdmUnitTypeRegistry"),
        QStringLiteral("TdmCommodityRegistry"),
        QStringLiteral("TdmCommPriceRegistry"),
        QStringLiteral("TdmContentItemRegistry"),
        QStringLiteral("TdmEarnSpendItemRegistry"),
        QStringLiteral("TdmExpensePlanItemRegistry"),
        QStringLiteral("TdmMoneyTransferRegistry"),
        QStringLiteral("TdmMoneyExchangeRegistry"),
        QStringLiteral("TdmOrganizationRegistry"),
        QStringLiteral("TdmTransactionRegistry"),
        QStringLiteral("TdmTransferItemInListRegistry"),
        QStringLiteral("TdmCommGroupRegistry"),
        QStringLiteral("TdmIncomeRegistry"),
        QStringLiteral("TdmExpenseRegistry"),
        QStringLiteral("TdmIncomeItemRegistry"),
        QStringLiteral("TdmExpenseItemRegistry"),
        QStringLiteral("TdmCalendarRemindRegistry"),
        QStringLiteral("TdmCalendarLabelRegistry"),
        QStringLiteral("TdmIncomeExpensePlanRegistry"),
        QStringLiteral("TdmExpensePlanRegistry"),
        QStringLiteral("TdmIncomePlanRegistry"),
        QStringLiteral("TdmIncomePlanItemRegistry"),
        QStringLiteral("TdmCalendarNoteRegistry"),
        QStringLiteral("TdmCalendarIncomeRegistry"),
        QStringLiteral("TdmCalendarExpenseRegistry"),
        QStringLiteral("TdmMoneyTransferPlanRegistry"),
        QStringLiteral("TdmCalendarMoneyTransferRegistry"),
        QStringLiteral("TdmCalendarEventSubjectRegistry"),
        QStringLiteral("TdmCalendarMoneyTransferExecuteRegistry"),
        QStringLiteral("TdmCalendarEventRegistry"),
        QStringLiteral("TdmAccountGroupRegistry"),
        QStringLiteral("TdmOrganizationGroupRegistry"),
        QStringLiteral("TdmEarnSpendRegistry"),
        QStringLiteral("TdmMoneyTypeRegistry"),
        QStringLiteral("TdmMoneyTypeRateRegistry"),
        QStringLiteral("TdmMoneyTypeRateSourceRegistry"),
        QStringLiteral("TdmAccountDefaultSettingsRegistry"),
        QStringLiteral("TdmCommodityDefaultSettingsRegistry"),
        QStringLiteral("TdmMoneyTypeDefaultSettingsRegistry"),
        QStringLiteral("TdmSystemDefaultSettingsRegistry"),
        QStringLiteral("TdmCalendarRemindDefaultSettingsRegistry"),
        QStringLiteral("TdmIncomeDefaultSettingsRegistry"),
        QStringLiteral("TdmExpenseDefaultSettingsRegistry"),
        QStringLiteral("TdmMoneyExchangeDefaultSettingsRegistry"),
        QStringLiteral("TdmMoneyTransferDefaultSettingsRegistry"),
        QStringLiteral("TdmIncomePlanDefaultSettingsRegistry"),
        QStringLiteral("TdmExpensePlanDefaultSettingsRegistry"),
        QStringLiteral("TdmDBInfoRegistry"),
        QStringLiteral("TdmCalendarIncomeExecuteRegistry"),
        QStringLiteral("TdmCalendarExpenseExecuteRegistry"),
        QStringLiteral("TdmAccountTotalByDateRegistry"),
        QStringLiteral("TdmStoredReportRegistry"),
        QStringLiteral("TdmTransactionColorDefaultSettingsRegistry"),
        QStringLiteral("TdmBudgetRegistry"),
        QStringLiteral("TdmBudgetConstraintRegistry"),
        QStringLiteral("TdmBudgetNodeRegistry"),
        QStringLiteral("TdmBudgetNodeItemRegistry"),
        QStringLiteral("TdmBudgetGridRegistry"),
        QStringLiteral("TdmBudgetDefaultSettingsRegistry"),
        QStringLiteral("TdmCalendarIncomeExecuteItemRegistry"),
        QStringLiteral("TdmCalendarExpenseExecuteItemRegistry"),
        QStringLiteral("TdmBorrowingRegistry"),
        QStringLiteral("TdmLendingRegistry"),
        QStringLiteral("TdmBorrowingPaymentRegistry"),
        QStringLiteral("TdmLendingPaymentRegistry"),
        QStringLiteral("TdmBorrowingDefaultSettingsRegistry"),
        QStringLiteral("TdmLendingDefaultSettingsRegistry"),
        QStringLiteral("TdmStoredReportGroupRegistry"),
    };
    return order;
}
