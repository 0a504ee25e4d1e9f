#include "BenchRunFolder.h"
#include "OwnHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
struct TBenchRunFolder
{
    QTemporaryDir Dir{QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX")};
    TBenchRunFolder()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()));
        qputenv("TMPDIR", QFile::encodeName(Dir.path()));
        MoveIntoOwnHome(Dir.filePath(QStringLiteral("home")));
    }
};

TBenchRunFolder &RunFolder()
{
    static TBenchRunFolder folder;
    return folder;
}

// Before main: nothing may ask for the runtime folder first. A forked child
// shares the folder and ends without removing it; its parent does.
const bool BenchRunFolderMade = (RunFolder(), true);
} // namespace

QString BenchRunFolder()
{
    return RunFolder().Dir.path();
}
