// The backup utility: "-b" makes one backup at the main program's exit,
// otherwise its window lists, makes and restores backups.
#include "UBkSettings.h"
#include "UKFirebirdEngine.h"
#include "UKTranslate.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTranslation(QCoreApplication::applicationDirPath() + QStringLiteral("/locale"), QStringLiteral("ru"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = RunBackupUtility(QCoreApplication::applicationFilePath(), arguments);
    ShutdownFirebirdEngine();
    return code;
}
