#include "UVLFirstLaunchInitializer.h"

#include "UKAppException.h"
#include "UKBackupIni.h"
#include "UKException.h"
#include "UKGBak.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

const char *const WorkFolderPrefix = ".vl-create-";

TFirstLaunchDatabasePlacedHook &DatabasePlacedHook()
{
    static TFirstLaunchDatabasePlacedHook hook;
    return hook;
}

QLabel *UVLFirstLaunchInitializerNewLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Button disabled and the busy cursor while the work runs, however it ends.
class TWorking
{
public:
    TWorking(QPushButton *button, bool &working)
        : m_button(button)
        , m_working(working)
    {
        m_working = true;
        m_button->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWorking()
    {
        QApplication::restoreOverrideCursor();
        m_button->setEnabled(true);
        m_working = false;
    }
    TWorking(const TWorking &) = delete;
    TWorking &operator=(const TWorking &) = delete;

private:
    QPushButton *m_button;
    bool &m_working;
};

// Runs Action; on an exception the step shows an error and the exception goes on.
template <class F>
auto RunStep(QLabel *status, F action)
{
    try {
        return action();
    } catch (...) {
        TfrmFirstLaunchInitializer::ShowStatus(status, flsError);
        throw;
    }
}

// Work folders of creations that were killed: nobody else creates here while we hold the lock.
void RemoveUnfinishedCreations(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QLatin1String(WorkFolderPrefix) + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(dir.filePath(name)).removeRecursively();
}

// Moves the finished database under its name in one step, never over a file
// that is there (another start may have put one there meanwhile).
void MoveIntoPlace(const QString &from, const QString &to)
{
    if (!SyncToDisk(from)
        || ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       RENAME_NOREPLACE)
               != 0)
        RaiseKernelErrorFmt(KTr("Не удалось переместить базу данных в \"%s\": %s"),
                            {to, QString::fromLocal8Bit(std::strerror(errno))});
    SyncToDisk(QFileInfo(to).absolutePath(), true);
}

} // namespace

void SetFirstLaunchDatabasePlacedHook(TFirstLaunchDatabasePlacedHook hook)
{
    DatabasePlacedHook() = std::move(hook);
}

QString FirstLaunchWorkFolderPattern()
{
    return QLatin1String(WorkFolderPrefix) + u'*';
}

TfrmFirstLaunchInitializer::TfrmFirstLaunchInitializer(TBackupIni *ini, const QString &programFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_ini(ini)
    , m_programFile(programFile)
{
    setObjectName(QStringLiteral("frmFirstLaunchInitializer"));
    setWindowTitle(KTr("Подготовка к первому запуску"));
    setModal(true);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    imgLogo->setAlignment(Qt::AlignTop);

    auto *steps = new QGridLayout();
    steps->setHorizontalSpacing(16);
    steps->setVerticalSpacing(10);
    lblBackupConfiguration = UVLFirstLaunchInitializerNewLabel(this, "lblBackupConfiguration", KTr("1. Настройка резервного копирования"));
    lblBackupConfigurationPassed = UVLFirstLaunchInitializerNewLabel(this, "lblBackupConfigurationPassed", QString());
    lblDBCreation = UVLFirstLaunchInitializerNewLabel(this, "lblDBCreation", KTr("2. Создание базы данных"));
    lblDBCreationPassed = UVLFirstLaunchInitializerNewLabel(this, "lblDBCreationPassed", QString());
    lblDBConnection = UVLFirstLaunchInitializerNewLabel(this, "lblDBConnection", KTr("3. Настройка соединения"));
    lblDBConnectionPassed = UVLFirstLaunchInitializerNewLabel(this, "lblDBConnectionPassed", QString());
    int row = 0;
    for (auto [step, status] : {std::pair{lblBackupConfiguration, lblBackupConfigurationPassed},
                                std::pair{lblDBCreation, lblDBCreationPassed},
                                std::pair{lblDBConnection, lblDBConnectionPassed}}) {
        steps->addWidget(step, row, 0);
        // Room for the widest status in bold.
        status->setMinimumWidth(100);
        steps->addWidget(status, row++, 1);
    }

    auto *top = new QHBoxLayout();
    top->setSpacing(16);
    top->addWidget(imgLogo);
    top->addLayout(steps, 1);

    btnContinue = new QPushButton(KTr("Закрыть"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setAutoDefault(false);
    btnContinue->setDefault(true); // Enter presses it, as soon as it is enabled
    connect(btnContinue, &QPushButton::clicked, this, [this] {
        if (m_prepared)
            accept();
        else
            QDialog::reject();
    });
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnContinue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmFirstLaunchInitializer::ShowStatus(QLabel *label, TFirstLaunchStepStatus status)
{
    static const struct
    {
        const char *Text;
        const char *Colour;
    } looks[] = {{"Пропущено", "blue"}, {"Ошибка", "red"}, {"Завершено", "green"}};
    label->setText(KTr(looks[status].Text));
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(QLatin1String(looks[status].Colour)));
}

void TfrmFirstLaunchInitializer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        // The work runs once the window is on the screen.
        QTimer::singleShot(0, this, [this] { Work(); });
    }
}

void TfrmFirstLaunchInitializer::reject()
{
    // Escape and the window's close act as the button does, and not while the work runs.
    if (!m_working && btnContinue->isEnabled())
        btnContinue->click();
}

void TfrmFirstLaunchInitializer::Work()
{
    TWorking working(btnContinue, m_working);
    try {
        ConfigureBackup();
        ShowStatus(lblBackupConfigurationPassed, flsDone);
        QApplication::processEvents();

        m_ini->DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
        const QString databasePath = ExpandRelativePath(m_ini->DB->DatabaseName, m_ini->FileName());
        const bool created = RunStep(lblDBCreationPassed, [&] { return CreateDatabase(databasePath); });
        ShowStatus(lblDBCreationPassed, created ? flsDone : flsSkipped);
        QApplication::processEvents();
        if (DatabasePlacedHook())
            DatabasePlacedHook()();

        RunStep(lblDBConnectionPassed, [&] { m_ini->Save(); });
        ShowStatus(lblDBConnectionPassed, flsDone);
        btnContinue->setText(KTr("Продолжить"));
        m_prepared = true;
    } catch (const Exception &) {
        HandleApplicationException(nullptr);
    }
}

void TfrmFirstLaunchInitializer::ConfigureBackup()
{
    bool doOnExit = false;
    QString folder;
    qint32 maxFolderSize = 0;
    quint8 periodicity = 0;
    GetDatabase()->GetDefaultBackupSettings(doOnExit, folder, maxFolderSize, periodicity);
    TIniBackupSection *backup = m_ini->Backup.get();
    backup->SetAttrValue(QStringLiteral("DoOnExit"), doOnExit);
    backup->SetAttrValue(QStringLiteral("Folder"), folder);
    backup->SetAttrValue(QStringLiteral("MaxFolderSize"), maxFolderSize);
    // A plug-in's value beyond the known ones stays unset (Null) rather than failing the start.
    const int period = periodicity;
    if (period <= int(TBackupPeriodicity::bpCustom))
        backup->SetAttrValue(QStringLiteral("Periodicity"), period);
}

bool TfrmFirstLaunchInitializer::CreateDatabase(const QString &databasePath)
{
    const QString iniFolder = QFileInfo(m_ini->FileName()).absolutePath();
    const QString log = QDir(iniFolder).filePath(QStringLiteral("db_create.log"));
    if (!QDir().mkpath(iniFolder))
        RaiseKernelErrorFmt(KTr("Не удается создать папку \"%s\"."), {iniFolder});
    // One creation at a time per folder; what a killed one left goes first,
    // also when it got its database into place.
    const QString lockFile = QDir(iniFolder).filePath(QStringLiteral("db_create.lock"));
    QLockFile lock(lockFile);
    if (!lock.lock())
        RaiseKernelErrorFmt(KTr("Не удается заблокировать файл \"%s\"."), {lockFile});
    RemoveUnfinishedCreations(iniFolder);
    if (QFileInfo::exists(databasePath))
        return false;
    // gbak refuses to write over a log.
    QFile::remove(log);

    const QDir programFolder = QFileInfo(m_programFile).absoluteDir();
    const QString subfolder = GetDatabase()->GetPath();
    const QString templateFile =
        QDir(subfolder.isEmpty() ? programFolder.path() : programFolder.filePath(subfolder)).filePath(QStringLiteral("vl.fbk"));

    // A private folder beside the database: no other process meets its name, and
    // the rename stays on one file system. Removed with its content unless the
    // database got out.
    QTemporaryDir work(QDir(iniFolder).filePath(QLatin1String(WorkFolderPrefix) + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        RaiseKernelErrorFmt(KTr("Не удается создать папку \"%s\"."), {iniFolder});
    const QString restored = work.filePath(QStringLiteral("vl.fdb"));

    const TGBakLogin login = GBakLogin(m_ini->DB->UserName, QString());
    QByteArray console;
    const int code = RunGBakProcess({QStringLiteral("-c"), QStringLiteral("-user"), login.UserName, QStringLiteral("-y"),
                                     log, templateFile, restored},
                                    databasePath, login.Password, &console);
    if (code != 0) {
        QFile logFile(log);
        // gbak runs in a UTF-8 locale.
        const QString output = QString::fromUtf8(logFile.open(QIODevice::ReadOnly) ? logFile.readAll() : QByteArray())
                               + QString::fromUtf8(console);
        // Named as the database it was to become: the work folder goes with the failure.
        RaiseKernelError(GBakFailureMessage(Format(KTr("GBak вернул код ошибки: %d"), {code}), code, output,
                                            databasePath, templateFile, true));
    }
    GetDatabase()->Initialize(QString(), restored);
    // The household's books are for its owner's eyes.
    QFile::setPermissions(restored, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    MoveIntoPlace(restored, databasePath);
    return true;
}

bool RunFirstLaunchInitializer(const QString &programFile, const QString &subfolder)
{
    TBackupIni ini;
    ini.SetFileName(TObjectAsIni::LocateIniFileFor(programFile, programFile, subfolder));
    if (QFileInfo::exists(ini.FileName()))
        return true;
    TfrmFirstLaunchInitializer form(&ini, programFile);
    return form.exec() == QDialog::Accepted;
}

#include "moc_UVLFirstLaunchInitializer.cpp"
