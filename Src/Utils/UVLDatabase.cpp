/*
 * Resolves the data folder of a run and loads the optional plug-in library from it, turning its C
 * exports into methods with fallbacks. The constructor fixes the paths and fills the function
 * pointers; with no library, or with an export missing, the pointer stays nil and the method
 * returns its default or does nothing. Strings from the plug-in are fetched through a handle in
 * two calls, length first and bytes second. One shared object per process is kept behind
 * GetDatabase and SetDatabase.
 */
#include "UVLDatabase.h"

#include "UKUtil.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLibrary>
#include <cstring>

namespace {
IDatabasePtr &GlobalDatabase()
{
    static IDatabasePtr db;
    return db;
}

// An empty folder stays empty, so the library name remains relative to the program; adding a slash
// would turn it into "/Database.so" at the root of the file system.
QString WithTrailingSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Looks the export up by name; a missing one stays nil.
template <class F>
void Resolve(QLibrary &lib, const char *name, F &fn)
{
    fn = reinterpret_cast<F>(lib.resolve(name));
}
} // namespace

TDatabase::TDatabase(const QString &subfolder, const QString &programFile, bool portable)
    : m_programFile(programFile)
{
    const QString folder = QString(subfolder).replace(u'\\', u'/');
    m_path = portable ? ExpandRelativePath(folder, programFile) : folder;
    m_libraryFile = ExpandRelativePath(WithTrailingSlash(folder) + QStringLiteral("Database.so"), programFile);
    // Only this very file: no search path, no name variants elsewhere.
    if (!QFileInfo(m_libraryFile).isFile())
        return;
    auto lib = std::make_unique<QLibrary>(m_libraryFile);
    if (!lib->load())
        return;
    Resolve(*lib, "Initialize", m_initialize);
    Resolve(*lib, "GetDescription", m_getDescription);
    Resolve(*lib, "GetDefaultBackupSettings", m_getDefaultBackupSettings);
    Resolve(*lib, "ShowIntroMessage", m_showIntroMessage);
    Resolve(*lib, "GetDllStr", m_getDllStr);
    Resolve(*lib, "CloseDllStr", m_closeDllStr);
    // Kept for the life of the object, because the resolved pointers lead into the library's code
    // and are valid only while it is loaded.
    m_library = std::move(lib);
}

TDatabase::~TDatabase()
{
    if (m_library)
        m_library->unload();
}

bool TDatabase::IsLibraryLoaded() const
{
    return m_library && m_library->isLoaded();
}

void TDatabase::Initialize(const QString &a, const QString &b)
{
    // The UTF-8 bytes are temporaries that live until the call returns, so a plug-in must copy
    // what it wants to keep.
    if (m_initialize)
        m_initialize(a.toUtf8().constData(), b.toUtf8().constData());
}

void TDatabase::GetDefaultBackupSettings(bool &doOnExit, QString &folder, qint32 &maxFolderSize, quint8 &periodicity)
{
    // The defaults also go into the plug-in call as starting values, so a plug-in that leaves a
    // parameter alone keeps the default.
    doOnExit = true;
    folder = QStringLiteral("Backup");
    maxFolderSize = 1000;
    periodicity = 1;
    if (!m_getDefaultBackupSettings)
        return;
    char buffer[DatabaseFolderBufferSize] = {};
    const QByteArray text = folder.toUtf8();
    std::memcpy(buffer, text.constData(), std::min<size_t>(text.size(), sizeof(buffer) - 1));
    uint8_t onExit = doOnExit ? 1 : 0;
    int32_t size = maxFolderSize;
    uint8_t period = periodicity;
    m_getDefaultBackupSettings(&onExit, buffer, &size, &period);
    doOnExit = onExit != 0;
    // Up to the first zero, and never past the buffer when the plug-in left none.
    folder = QString::fromUtf8(buffer, qstrnlen(buffer, sizeof(buffer)));
    maxFolderSize = size;
    periodicity = period;
}

void TDatabase::ShowIntroMessage()
{
    if (m_showIntroMessage)
        m_showIntroMessage();
}

QString TDatabase::GetDescription()
{
    // All three exports are needed: the handle has to be both readable and closable before it is
    // asked for.
    if (!m_getDescription || !m_getDllStr || !m_closeDllStr)
        return {};
    const int32_t handle = m_getDescription();
    // The destructor closes the handle after the result is built, and also when reading the text
    // throws.
    struct TCloser
    {
        TCloseDllStr Close;
        int32_t Handle;
        ~TCloser() { Close(Handle); }
    } closer{m_closeDllStr, handle};
    return GetDllString(handle, m_getDllStr);
}

QString GetDllString(int32_t handle, TDatabase::TGetDllStr getDllStr)
{
    int32_t length = 0;
    getDllStr(handle, nullptr, &length);
    if (length <= 0)
        return {};
    const int32_t first = length;
    // One spare zero byte, so a plug-in that terminates its copy stays inside.
    QByteArray bytes(first + 1, '\0');
    getDllStr(handle, bytes.data(), &length);
    // Cut to the length of the first call, whatever the second call wrote into length, so the
    // spare byte never reaches the text.
    bytes.truncate(first);
    return QString::fromUtf8(bytes);
}

IDatabasePtr GetDatabase()
{
    return GlobalDatabase();
}

void SetDatabase(const IDatabasePtr &database)
{
    GlobalDatabase() = database;
}
