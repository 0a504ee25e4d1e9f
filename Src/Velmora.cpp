// The main program: start-up, the main window's run and shutdown.
#include "UKApplication.h"
#include "UKFirebirdEngine.h"
#include "UVLStartup.h"

#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    TKApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Qt lists the program's own name first; only what follows it is parsed as parameters.
    arguments.removeFirst();
    TStartupOptions options;
#ifdef VELMORA_PORTABLE
    options.Portable = true;
#endif
    // The platform name is known only once the application object exists.
    const QString platform = QGuiApplication::platformName();
    options.Unseen = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    const int code = RunMainProgram(QCoreApplication::applicationFilePath(), arguments, options);
    // The run's storage is released inside RunMainProgram, after a failed start too, so no
    // connection of it outlives the engine.
    ShutdownFirebirdEngine();
    return code;
}
