// The backup utility: "-b" makes one backup at the main program's exit,
// otherwise its window lists, makes and restores backups.
#include "UBkSettings.h"
#include "UKFirebirdEngine.h"
#include "UKTranslate.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The unattended backup shows no window, also where a display is (cron
    // with DISPLAY set, the end of a session, where its server may be gone):
    // it needs no windowing platform and tells by its exit code, its standard
    // error and its log.
    const std::unique_ptr<QCoreApplication> app = IsUnattendedBackup(arguments)
        ? std::make_unique<QCoreApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    InitTranslation(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"), QStringLiteral("ru"));
    arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = RunBackupUtility(QCoreApplication::applicationFilePath(), arguments);
    ShutdownFirebirdEngine();
    return code;
}
