/*
 * Runs the database plug-in wrapper against real test libraries copied into a temporary program
 * folder, and the string-export reader against small local functions. A test installs a plug-in
 * before it constructs TDatabase, because whether the library is loaded is checked straight after
 * construction. The remaining tests cover the fallback values when there is no library, how the
 * subfolder shapes the paths, and how lengths reported by a plug-in are handled.
 */
#include "UVLDatabase.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class TDatabaseTest : public ::testing::Test
{
protected:
    // The program "lives" in the temporary folder; Subfolder holds the plug-in when given.
    QString ProgramFile() const { return Dir.filePath(QStringLiteral("Velmora")); }

    // QFile::copy does not overwrite, so a second install into the same folder fails. A failed
    // ASSERT here leaves only this helper; the calling test carries on.
    void InstallPlugin(const QString &subfolder, const char *plugin)
    {
        const QString folder = subfolder.isEmpty() ? Dir.path() : Dir.filePath(subfolder);
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(plugin), folder + QStringLiteral("/Database.so")));
    }

    QTemporaryDir Dir;
};

struct TBackupDefaults
{
    // These starting values all differ from the defaults expected without a library, so an output
    // left unwritten there fails the test.
    bool OnExit = false;
    QString Folder;
    qint32 Size = 0;
    quint8 Period = 0;
};
TBackupDefaults BackupDefaults(IDatabase &db)
{
    TBackupDefaults d;
    db.GetDefaultBackupSettings(d.OnExit, d.Folder, d.Size, d.Period);
    return d;
}

TEST_F(TDatabaseTest, WithoutLibraryGivesTheDefaults)
{
    TDatabase db(QString(), ProgramFile(), false);
    EXPECT_FALSE(db.IsLibraryLoaded());
    EXPECT_EQ(db.GetPath(), QString());
    EXPECT_EQ(db.LibraryFile(), Dir.filePath(QStringLiteral("Database.so")));
    const TBackupDefaults d = BackupDefaults(db);
    EXPECT_TRUE(d.OnExit);
    EXPECT_EQ(d.Folder, QStringLiteral("Backup"));
    EXPECT_EQ(d.Size, 1000);
    EXPECT_EQ(d.Period, 1);
    EXPECT_EQ(db.GetDescription(), QString());
    db.Initialize(QStringLiteral("a"), QStringLiteral("b")); // nothing to call
    db.ShowIntroMessage();
}

TEST_F(TDatabaseTest, PluginInTheProgramFolderGivesDescriptionAndLongFolderCut)
{
    InstallPlugin(QString(), VELMORA_TEST_PLUGIN_FULL);
    TDatabase db(QString(), ProgramFile(), false);
    ASSERT_TRUE(db.IsLibraryLoaded());
    EXPECT_EQ(db.GetDescription(), QStringLiteral("Семья Ивановых"));

    const TBackupDefaults d = BackupDefaults(db);
    EXPECT_FALSE(d.OnExit);
    EXPECT_EQ(d.Size, 250);
    EXPECT_EQ(d.Period, 3);
    // The size is asserted first, as the check at index 260 below needs a string longer than that.
    // The folder text repeats the alphabet, and 260 % 26 is 0, so that character is 'a'.
    ASSERT_EQ(d.Folder.size(), DatabaseFolderBufferSize);
    EXPECT_TRUE(d.Folder.startsWith(QStringLiteral("abcdefghijklmnopqrstuvwxyzabc")));
    EXPECT_EQ(d.Folder.at(260), QChar(u'a' + 260 % 26));

    db.Initialize(QString(), QStringLiteral("/data/база.fdb"));
    // The same library, already loaded: its test exports tell what the program did.
    QLibrary lib(db.LibraryFile());
    ASSERT_TRUE(lib.load());
    auto closed = reinterpret_cast<int32_t (*)()>(lib.resolve("TestClosedCount"));
    auto args = reinterpret_cast<const char *(*)()>(lib.resolve("TestInitializeArgs"));
    ASSERT_TRUE(closed && args);
    EXPECT_EQ(closed(), 1) << "the string handle is closed once after the copy";
    // The two arguments are joined by "|", so the empty first one leaves the bar at the start.
    EXPECT_EQ(QString::fromUtf8(args()), QStringLiteral("|/data/база.fdb"));
    lib.unload();
}

TEST_F(TDatabaseTest, PluginWithoutCloseDllStrGivesNoDescription)
{
    InstallPlugin(QStringLiteral("Дача"), VELMORA_TEST_PLUGIN_NOCLOSE);
    TDatabase db(QStringLiteral("Дача"), ProgramFile(), false);
    ASSERT_TRUE(db.IsLibraryLoaded());
    EXPECT_EQ(db.GetPath(), QStringLiteral("Дача"));
    // The library is loaded, yet the text is withheld because a string handle could not be closed
    // afterwards.
    EXPECT_EQ(db.GetDescription(), QString());
    EXPECT_EQ(BackupDefaults(db).Folder, QStringLiteral("Архив")) << "read up to the first zero";
}

TEST_F(TDatabaseTest, LibraryIsLookedForInTheSubfolderOnly)
{
    // A plug-in beside the program does not serve a run in a subfolder.
    InstallPlugin(QString(), VELMORA_TEST_PLUGIN_FULL);
    TDatabase db(QStringLiteral("sub"), ProgramFile(), false);
    EXPECT_FALSE(db.IsLibraryLoaded());
    // The expected path is reported even though no file is there.
    EXPECT_EQ(db.LibraryFile(), Dir.filePath(QStringLiteral("sub/Database.so")));
}

TEST_F(TDatabaseTest, PortableDeploymentKeepsTheSubfolderAbsolute)
{
    EXPECT_EQ(TDatabase(QStringLiteral("sub"), ProgramFile(), true).GetPath(), Dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(TDatabase(QStringLiteral("sub"), ProgramFile(), false).GetPath(), QStringLiteral("sub"));
}

// Plug-in string exports that stand for a plug-in whose second answer differs from its first.
int32_t g_secondLength = 0;
// A null buffer asks for the length, here 5. The second call copies three bytes without a
// terminator and reports another length, 2 in the test below.
void ShrinkingDllStr(int32_t, char *buffer, int32_t *length)
{
    if (!buffer) {
        *length = 5;
        return;
    }
    std::memcpy(buffer, "abc", 3);
    *length = g_secondLength;
}

TEST(GetDllStringTest, KeepsTheLengthOfTheFirstCall)
{
    g_secondLength = 2;
    const QString text = GetDllString(1, &ShrinkingDllStr);
    // The first answer, 5, decides the size; the two characters after "abc" are left unchecked.
    EXPECT_EQ(text.size(), 5);
    EXPECT_TRUE(text.startsWith(QStringLiteral("abc")));
}

void NegativeDllStr(int32_t, char *buffer, int32_t *length)
{
    // A length of -4 must end the exchange after the first call, so a call with a buffer fails the
    // test.
    ASSERT_EQ(buffer, nullptr) << "no copy is asked for a negative length";
    *length = -4;
}

TEST(GetDllStringTest, NegativeLengthGivesEmptyText)
{
    EXPECT_EQ(GetDllString(1, &NegativeDllStr), QString());
}

} // namespace
