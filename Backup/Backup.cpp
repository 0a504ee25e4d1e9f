// The backup utility: "-b" makes one backup at the main program's exit,
// otherwise its window lists, makes and restores backups.
#include "UBkSettings.h"
#include "UKFirebirdEngine.h"
#include "UKTranslate.h"

#include <QApplication>
#include <QLoggingCategory>

#include <memory>

namespace {
// Whether anybody can see a window of a desktop session. Only the desktops'
// platforms (X11, Wayland) fail quietly where their display is gone; any other
// platform named by hand (offscreen, eglfs or linuxfb, which abort without
// their device) counts as no display: an unattended run needs none.
bool HasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith(QLatin1String("xcb")) || platform.startsWith(QLatin1String("wayland"));
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The unattended backup where a display is named but its server may be gone
// (the end of a session): Qt aborts on a display it cannot reach, so the
// platform asked for (users of Wayland desktops ask for xcb), else the native
// one, is tried with offscreen as the fallback, quietly, and an offscreen
// result counts as no display.
std::unique_ptr<QCoreApplication> UnattendedApplication(int &argc, char **argv)
{
    if (!HasDisplay())
        return std::make_unique<QCoreApplication>(argc, argv);
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty())
        platform = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
    qputenv("QT_QPA_PLATFORM", platform + ";offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    auto app = std::make_unique<QApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QString());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return app;
    app.reset();
    qunsetenv("QT_QPA_PLATFORM");
    return std::make_unique<QCoreApplication>(argc, argv);
}
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The unattended backup runs also where no display is (the end of a session,
    // cron): there it needs no windowing platform and tells by its exit code,
    // its standard error and its log.
    const std::unique_ptr<QCoreApplication> app = IsUnattendedBackup(arguments)
        ? UnattendedApplication(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    InitTranslation(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"), QStringLiteral("ru"));
    arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = RunBackupUtility(QCoreApplication::applicationFilePath(), arguments);
    ShutdownFirebirdEngine();
    return code;
}
