/*
 * Tests settings objects that live in INI files, using real files in temporary folders. Typically
 * a test writes raw text, gives an object its path with SetFileName, calls Load and compares the
 * fields; saves are checked through the file's exact text or by loading a second object. Other
 * tests cover file permissions, where an INI file is looked for and how the database path depends
 * on it. The last ones go below whole sections, to nested objects and collections stored by path,
 * and to the text encoding of the file.
 */
#include "TestStreamClasses.h"
#include "UKBackupIni.h"
#include "UKCoatedObjectAsAppStorage.h"
#include "UKException.h"
#include "UKObjectAsIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Opened without text mode so that CR LF pairs stay visible to the comparison. A file that cannot
// be opened is reported as a failure, yet the test goes on with an empty string.
QString ReadFile(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return QString::fromUtf8(f.readAll());
}

// Creates missing parent folders first and writes the bytes as given, line ends included. The
// ASSERT leaves only this helper when it fails, not the test that called it.
void WriteFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(name);
    f.write(bytes);
}

// HOME (and so the documents folder) in a temporary folder for one test.
class THomeGuard
{
public:
    // The old values are taken in the initialisers, before the body overwrites them.
    // XDG_CONFIG_HOME is removed because Qt looks there for the user's folder settings, which
    // could place the documents folder outside the temporary home. Whether it was set is kept
    // apart, since qgetenv gives the same empty result for an unset and an empty variable.
    explicit THomeGuard(const QString &home)
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
        , m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Nothing needs undoing for XDG_CONFIG_HOME if it was not set before: the constructor left it
    // unset.
    ~THomeGuard()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home, m_config;
    bool m_hadConfig;
};

// Mixes what a hand-edited file may contain: comments, foreign sections before and after, a key in
// another letter case with spaces around "=", a quoted value, a boolean spelled "yes" and a value
// that itself contains "=". The CR LF line ends must survive a save too.
const QByteArray SampleIni = "; written by hand\r\n"
                             "[Other]\r\n"
                             "Key=Value with = sign\r\n"
                             "\r\n"
                             "[DB]\r\n"
                             "servername = old-host\r\n"
                             "DatabaseName=vl.fdb\r\n"
                             "Charset=WIN1251\r\n"
                             "UserName=SYSDBA\r\n"
                             "\r\n"
                             "[Backup]\r\n"
                             "DoOnExit=yes\r\n"
                             "Folder=\"/srv/backup\"\r\n"
                             "Interval=3\r\n"
                             "Periodicity=4\r\n"
                             "; keep this comment\r\n"
                             "\r\n"
                             "[Tail]\r\n"
                             "x=1\r\n";

} // namespace

TEST(ObjectAsIniTest, LoadReadsSectionsAndSaveKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Velmora.ini"));
    WriteFile(file, SampleIni);

    auto ini = TObjectAsIni::CreateForFile<TBackupIni>(file);
    ASSERT_TRUE(ini->Load());
    EXPECT_EQ(ini->DB->ServerName, QStringLiteral("old-host"));
    EXPECT_EQ(ini->DB->DatabaseName, QStringLiteral("vl.fdb"));
    EXPECT_TRUE(ini->DB->IsAttrNull(QStringLiteral("Password")));
    EXPECT_TRUE(ini->Backup->DoOnExit);
    EXPECT_EQ(ini->Backup->Folder, QStringLiteral("/srv/backup"));
    EXPECT_EQ(ini->Backup->Interval, 3);
    EXPECT_EQ(ini->Backup->Periodicity, TBackupPeriodicity::bpCustom);
    EXPECT_TRUE(ini->Backup->IsAttrNull(QStringLiteral("MaxFolderSize")));

    ini->DB->SetAttrValue(QStringLiteral("ServerName"), QStringLiteral("новый-сервер"));
    // A null attribute has no line in the file, so the UserName line has to disappear on saving.
    ini->DB->SetAttrNull(QStringLiteral("UserName"), true);
    ini->Backup->SetAttrValue(QStringLiteral("Verify"), true);
    ini->Backup->SetAttrValue(QStringLiteral("MaxFolderSize"), 500);
    ini->Save();

    // Known keys are rewritten where they stood, in the object's own spelling: "servername =
    // old-host" becomes "ServerName=" with the new value, "yes" becomes TRUE and the quotes around
    // the folder go. MaxFolderSize and Verify had no line, so they are added at the end of their
    // section, after the comment but before the blank line that separates it from [Tail]. The
    // foreign sections come out unchanged.
    const QString expected = QStringLiteral("; written by hand\r\n"
                                            "[Other]\r\n"
                                            "Key=Value with = sign\r\n"
                                            "\r\n"
                                            "[DB]\r\n"
                                            "ServerName=новый-сервер\r\n"
                                            "DatabaseName=vl.fdb\r\n"
                                            "Charset=WIN1251\r\n"
                                            "\r\n"
                                            "[Backup]\r\n"
                                            "DoOnExit=TRUE\r\n"
                                            "Folder=/srv/backup\r\n"
                                            "Interval=3\r\n"
                                            "Periodicity=4\r\n"
                                            "; keep this comment\r\n"
                                            "MaxFolderSize=500\r\n"
                                            "Verify=TRUE\r\n"
                                            "\r\n"
                                            "[Tail]\r\n"
                                            "x=1\r\n");
    EXPECT_EQ(ReadFile(file), expected);

    TBackupIni again;
    again.SetFileName(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.DB->ServerName, QStringLiteral("новый-сервер"));
    EXPECT_TRUE(again.DB->IsAttrNull(QStringLiteral("UserName")));
    EXPECT_EQ(again.Backup->MaxFolderSize, 500);
    EXPECT_TRUE(again.Backup->Verify);
}

TEST(ObjectAsIniTest, SaveCreatesANewFileWithBothSections)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sub/dir/Velmora.ini"));
    TBackupIni ini;
    ini.SetFileName(file);
    // A path with no file is not an error for Load; it returns false and the object can still be
    // filled and saved.
    EXPECT_FALSE(ini.Load());
    ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
    ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpWeekly));
    ini.Backup->SetAttrValue(QStringLiteral("DoOnExit"), false);
    ini.Save();
    // Save has made the missing folders sub/dir itself. With no earlier file to follow, lines end
    // in a plain LF and a blank line parts the sections. Attributes left null, such as Interval,
    // get no line, while Verify is written as FALSE though this test never sets it.
    EXPECT_EQ(ReadFile(file), QStringLiteral("[DB]\nDatabaseName=vl.fdb\n\n[Backup]\nDoOnExit=FALSE\n"
                                             "Periodicity=2\nVerify=FALSE\n"));
}

TEST(ObjectAsIniTest, BooleansAndNumbersAsTheStorageReadsThem)
{
    const struct
    {
        const char *Text;
        bool Expected;
    } booleans[] = {{"TRUE", true}, {"true", true}, {"YES", true}, {"yes", true}, {"Y", true}, {"y", true},
                    {"1", true},    {"FALSE", false}, {"False", false}, {"NO", false}, {"n", false}, {"0", false}};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.ini"));
    for (const auto &c : booleans) {
        WriteFile(file, QByteArray("[Backup]\nVerify=") + c.Text + "\n");
        TBackupIni ini;
        ini.SetFileName(file);
        // Starts from the opposite value, so a Load that skipped the key would fail the check.
        ini.Backup->Verify = !c.Expected;
        ASSERT_TRUE(ini.Load());
        EXPECT_EQ(ini.Backup->Verify, c.Expected) << c.Text;
    }

    const struct
    {
        const char *Text;
        bool Null;
        int Value;
    } periodicities[] = {{"3", false, 3}, {"7", true, 0}, {"-1", true, 0}, {"x", true, 0}, {"", true, 0}};
    for (const auto &c : periodicities) {
        WriteFile(file, QByteArray("[Backup]\nPeriodicity=") + c.Text + "\nInterval=99999999999\n");
        TBackupIni ini;
        ini.SetFileName(file);
        // Starts at 1, a value none of the cases expects, so a 0 afterwards shows that Load
        // replaced it. Only "3" is accepted; 7, -1 and text that is not a number all end as 0.
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), 1);
        ASSERT_TRUE(ini.Load());
        EXPECT_EQ(int(ini.Backup->Periodicity), c.Value) << c.Text;
        // 99999999999 is above 2147483647, the largest 32-bit signed integer, and is dropped to 0
        // rather than cut to its low bits.
        EXPECT_EQ(ini.Backup->Interval, 0) << "out of the Integer range";
    }
}

TEST(ObjectAsIniTest, MissingSectionLeavesTheObjectAndMissingKeyGivesNull)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.ini"));
    WriteFile(file, "[DB]\nServerName=host\n");
    TBackupIni ini;
    ini.SetFileName(file);
    // The file has a [DB] section without UserName, so this value is cleared by Load. Folder
    // belongs to [Backup], which the file lacks entirely, so that whole object keeps what it had.
    ini.DB->SetAttrValue(QStringLiteral("UserName"), QStringLiteral("kept?"));
    ini.Backup->SetAttrValue(QStringLiteral("Folder"), QStringLiteral("stays"));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.DB->ServerName, QStringLiteral("host"));
    EXPECT_TRUE(ini.DB->IsAttrNull(QStringLiteral("UserName")));
    EXPECT_EQ(ini.Backup->Folder, QStringLiteral("stays"));
}

TEST(ObjectAsIniTest, SavingWhereTheFileCannotBeWrittenRaises)
{
    QTemporaryDir dir;
    // Two ways to make a path unusable: "plain" is a file, so no folder can be made under that
    // name, and "folder.ini" is a folder where the file should be.
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("folder.ini")));
    for (const QString &file : {dir.filePath(QStringLiteral("plain/Velmora.ini")), dir.filePath(QStringLiteral("folder.ini"))}) {
        TApplicationIni ini;
        ini.SetFileName(file);
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
        try {
            ini.Save();
            ADD_FAILURE() << qPrintable(file);
        } catch (const EKernel &e) {
            // A folder in the file's place already fails when the file is read before writing.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось записать файл настроек \"%1\"").arg(file)) ||
                        e.Message().startsWith(QStringLiteral("Не удалось прочитать файл настроек \"%1\"").arg(file)))
                << qPrintable(e.Message());
        }
    }
    if (::geteuid() != 0) { // root writes read-only files anyway
        const QString file = dir.filePath(QStringLiteral("ro.ini"));
        WriteFile(file, "[Other]\na=1\n");
        // The folder stays writable, so replacing the file by renaming another over it would
        // succeed despite its mode. Save must raise instead and leave the old text as it was.
        QFile::setPermissions(file, QFile::ReadOwner);
        TApplicationIni ini;
        ini.SetFileName(file);
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
        EXPECT_THROW(ini.Save(), EKernel);
        EXPECT_EQ(ReadFile(file), QStringLiteral("[Other]\na=1\n"));
    }
}

TEST(ObjectAsIniTest, AFileThatHoldsAPasswordIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    // Mode 644: everyone may read, only the owner may write.
    const QFileDevice::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFileDevice::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Each case: a file written open to everyone before, then saved with or without a password.
    struct TCase
    {
        const char *Name;
        bool Exists;
        QString Password;
        bool OwnerOnly;
    } cases[] = {
        {"new file with a password", false, QStringLiteral("Секрет 1"), true},
        {"open file given a password", true, QStringLiteral("s3cret"), true},
        {"open file without a password", true, QString(), false},
    };
    for (const TCase &c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.Name).replace(u' ', u'_') + QStringLiteral(".ini"));
        if (c.Exists) {
            WriteFile(file, "[Other]\na=1\n");
            // Set after writing, because the mode of a newly created file depends on the process
            // umask.
            QFile::setPermissions(file, open);
        }
        TBackupIni ini;
        ini.SetFileName(file);
        ini.DB->SetAttrValue(QStringLiteral("ServerName"), QStringLiteral("127.0.0.1/3050"));
        ini.DB->SetAttrValue(QStringLiteral("Password"), c.Password);
        ini.Save();
        // With a password the result must be exactly the owner's read and write, whatever the mode
        // was before. Without one the group and others keep their read right. Both checks mask the
        // bits they compare, as Qt also reports the current user's rights in separate User flags.
        if (c.OwnerOnly)
            EXPECT_EQ(QFile::permissions(file) & (ownerOnly | groupOrOther), ownerOnly) << c.Name;
        else
            EXPECT_EQ(QFile::permissions(file) & groupOrOther, QFile::ReadGroup | QFile::ReadOther) << c.Name;
        // The format keeps the password in the clear, and it comes back as written.
        TBackupIni back;
        back.SetFileName(file);
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.DB->Password, c.Password) << c.Name;
    }
}

TEST(ObjectAsIniTest, LoadingAFileWithAPasswordThatOthersCanReadMakesItTheOwnersAlone)
{
    QTemporaryDir dir;
    // The User flags are included because this test compares the whole permission set, and Qt
    // reports them beside the Owner flags when the current user owns the file.
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFileDevice::Permissions open = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
    const struct {
        const char *Name;
        const char *Text;
        QFileDevice::Permissions Before;
        QFileDevice::Permissions After;
    } cases[] = {
        {"password added by hand", "[DB]\nServerName=srv\nPassword=s3cret\n", open, ownerOnly},
        {"writable by the group", "[DB]\nPassword=s3cret\n", ownerOnly | QFile::WriteGroup, ownerOnly},
        {"no password", "[DB]\nServerName=srv\nPassword=\n", open, open},
        {"already private", "[DB]\nPassword=s3cret\n", ownerOnly, ownerOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.filePath(QString::fromLatin1(c.Name).replace(u' ', u'_') + QStringLiteral(".ini"));
        WriteFile(file, c.Text);
        ASSERT_TRUE(QFile::setPermissions(file, c.Before));
        TApplicationIni ini;
        ini.SetFileName(file);
        ASSERT_TRUE(ini.Load());
        // Load alone tightens the mode, with no Save in between. For example, 644 with a password
        // becomes 600, and 660 becomes 600 as well, while a file without a password stays at 644.
        EXPECT_EQ(QFile::permissions(file), c.After);
        // Only the permissions may change; the text has to stay byte for byte the same.
        EXPECT_EQ(ReadFile(file), QString::fromLatin1(c.Text));
    }
}

TEST(ObjectAsIniTest, ValueWithALineBreakIsRefused)
{
    QTemporaryDir dir;
    TApplicationIni ini;
    ini.SetFileName(dir.filePath(QStringLiteral("n.ini")));
    // Each value takes one line in the file, so the "b" would land on a line of its own and be
    // lost or misread on loading. Save raises instead of writing it.
    ini.DB->SetAttrValue(QStringLiteral("Password"), QStringLiteral("a\nb"));
    EXPECT_THROW(ini.Save(), EKernel);
}

TEST(ObjectAsIniTest, LocationBesideTheProgramOrInTheDocumentsFolder)
{
    QTemporaryDir home;
    // Declared after the temporary home, so it is destroyed first and the variables are restored
    // before that folder is removed.
    const THomeGuard guard(home.path());
    // A program folder of the test's own: the build folder may not be writable.
    QTemporaryDir programDir;
    // This file is never created; only the folder part of its path matters to the lookup.
    const QString programFile = programDir.filePath(QStringLiteral("Velmora"));
    // The folder and the extension are both dropped: /opt/somewhere/Probe.exe is looked up as
    // Probe.ini.
    const QString iniName = QStringLiteral("/opt/somewhere/Probe.exe");
    const QString docs = home.path() + QStringLiteral("/Documents/Quorvane/Velmora/");

    // Not beside the program: the documents folder, with and without a subfolder.
    EXPECT_EQ(TObjectAsIni::LocateIniFileFor(programFile, iniName, QString()), docs + QStringLiteral("Probe.ini"));
    EXPECT_EQ(TObjectAsIni::LocateIniFileFor(programFile, iniName, QStringLiteral("Test")),
              docs + QStringLiteral("Test/Probe.ini"));
    // The last two arguments replace the default folder names. The product comes first in the
    // call, but the company is the outer folder: Co/Prod.
    EXPECT_EQ(TObjectAsIni::LocateIniFileFor(programFile, iniName, QString(), QStringLiteral("Prod"), QStringLiteral("Co")),
              home.path() + QStringLiteral("/Documents/Co/Prod/Probe.ini"));
    // The temporary home started empty, so it is the lookups above that created this folder.
    EXPECT_TRUE(QFileInfo(docs).isDir());
    // The running program's own folder is the one asked without a program file.
    EXPECT_EQ(TObjectAsIni::LocateIniFile(iniName, QString()),
              TObjectAsIni::LocateIniFileFor(QCoreApplication::applicationFilePath(), iniName, QString()));
    const TApplicationIni ini(iniName, QString());
    EXPECT_EQ(ini.FileName(), docs + QStringLiteral("Probe.ini"));
    // The DB section carries its own copy of the file name, which has to agree with the object's.
    EXPECT_EQ(ini.DB->IniFileName, ini.FileName());

    // Beside the program when that file exists.
    const QString beside = programDir.filePath(QStringLiteral("Probe.ini"));
    const QString besideSub = programDir.filePath(QStringLiteral("ProbeSub/Probe.ini"));
    WriteFile(beside, "[DB]\n");
    WriteFile(besideSub, "[DB]\n");
    // The same calls as before now give other results, since an existing file beside the program
    // wins over the documents folder. A subfolder is looked for under the program's folder in the
    // same way.
    EXPECT_EQ(TObjectAsIni::LocateIniFileFor(programFile, iniName, QString()), beside);
    EXPECT_EQ(TObjectAsIni::LocateIniFileFor(programFile, iniName, QStringLiteral("ProbeSub")), besideSub);
}

TEST(ObjectAsIniTest, DatabasePathFollowsTheIniFileWithoutAServer)
{
    TApplicationIni ini;
    ini.SetFileName(QStringLiteral("/home/u/Documents/Quorvane/Velmora/Velmora.ini"));
    ini.DB->DatabaseName = QStringLiteral("vl.fdb");
    // With no server, a relative database name is joined to the folder of the INI file, while an
    // absolute one is kept as it is.
    EXPECT_EQ(ini.DB->GetDatabasePath(), QStringLiteral("/home/u/Documents/Quorvane/Velmora/vl.fdb"));
    ini.DB->DatabaseName = QStringLiteral("/data/vl.fdb");
    EXPECT_EQ(ini.DB->GetDatabasePath(), QStringLiteral("/data/vl.fdb"));
    ini.DB->DatabaseName = QString();
    // An empty name leaves just the folder, with its closing slash.
    EXPECT_EQ(ini.DB->GetDatabasePath(), QStringLiteral("/home/u/Documents/Quorvane/Velmora/"));
    // Once a server is named, the database name is passed on unchanged, as a path on this machine
    // would mean nothing there.
    ini.DB->ServerName = QStringLiteral("db-host");
    ini.DB->DatabaseName = QStringLiteral("vl.fdb");
    EXPECT_EQ(ini.DB->GetDatabasePath(), QStringLiteral("vl.fdb"));
}

TEST(ObjectAsIniTest, CreateForFileIsRelativeToTheProgram)
{
    // The backslash is turned into a slash, and the relative path starts at the program's folder
    // rather than the current directory.
    const auto ini = TObjectAsIni::CreateForFile<TApplicationIni>(QStringLiteral("conf\\Velmora.ini"));
    EXPECT_EQ(ini->FileName(), QCoreApplication::applicationDirPath() + QStringLiteral("/conf/Velmora.ini"));
    EXPECT_EQ(ini->DB->IniFileName, ini->FileName());
}

// The path scheme below sections: sub-objects and collection items.
TEST(CoatedObjectAsAppStorageTest, ObjectTreesByPathAndSurplusItemsRemoved)
{
    using namespace StreamTest;
    QTemporaryDir dir;
    TIniFileStorage storage(dir.filePath(QStringLiteral("t.ini")));
    TCoatedObjectAsAppStorage io(storage);

    TAllTypes source;
    // Needs more than 32 bits, so a narrower conversion on the way to text and back would lose it.
    source.SetAttrValue(QStringLiteral("Big"), qint64(1) << 40);
    source.SetAttrValue(QStringLiteral("Ratio"), 0.1);
    source.SetAttrValue(QStringLiteral("Money"), TCurrency::FromRaw(123400));
    source.SetAttrValue(QStringLiteral("Name"), QStringLiteral("Имя"));
    for (const char *caption : {"a", "b", "c"})
        source.Lines->Add()->SetAttrValue(QStringLiteral("Caption"), QString::fromLatin1(caption));
    source.Detail->SetAttrValue(QStringLiteral("Flag"), true);
    io.WriteObject(QStringLiteral("Root"), &source);
    // Items are numbered from 0, so the third line is Item2.
    EXPECT_EQ(storage.ReadString(QStringLiteral("Root\\Lines\\Item2\\Caption")), QStringLiteral("c"));
    // Paths are matched without regard to letter case.
    EXPECT_EQ(storage.ReadString(QStringLiteral("root\\detail\\flag")), QStringLiteral("TRUE"));
    // Count was never set on the source, so it is null and leaves no value behind.
    EXPECT_FALSE(storage.ValueExists(QStringLiteral("Root\\Count")));

    // Deleted from the end so that the first removal does not shift the index of the second; "a"
    // remains.
    source.Lines->Delete(2);
    source.Lines->Delete(1);
    io.WriteObject(QStringLiteral("Root"), &source);
    // The first write left Item0 to Item2. Writing the shorter collection again must remove the
    // surplus, or a later read would bring the deleted lines back.
    EXPECT_FALSE(storage.PathExists(QStringLiteral("Root\\Lines\\Item1")));
    storage.Save();

    TIniFileStorage reread(storage.FileName());
    ASSERT_TRUE(reread.Load());
    TAllTypes target;
    // The target starts with two lines and the file holds one, so reading has to replace the
    // collection rather than add to it.
    target.Lines->Add();
    target.Lines->Add();
    TCoatedObjectAsAppStorage(reread).ReadObject(QStringLiteral("Root"), &target, true);
    EXPECT_EQ(target.Big, qint64(1) << 40);
    // Compared exactly: the decimal text must lead back to the same double.
    EXPECT_EQ(target.Ratio, 0.1);
    // Raw counts ten-thousandths, so 123400 stands for 12.34.
    EXPECT_EQ(target.Money.Raw, 123400);
    EXPECT_EQ(target.Name, QStringLiteral("Имя"));
    EXPECT_TRUE(target.IsAttrNull(QStringLiteral("Count")));
    ASSERT_EQ(target.Lines->Count(), 1);
    EXPECT_EQ(static_cast<TLine *>(target.Lines->GetItem(0))->Caption, QStringLiteral("a"));
    EXPECT_TRUE(target.Detail->Flag);
}

TEST(CoatedObjectAsAppStorageTest, WindowsFileIsReadAsWindows1251)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("w.ini"));
    // These bytes are not valid UTF-8: C8 would need a continuation byte from 80 to BF after it,
    // but E2 follows. Files saved in UTF-8 are read back as such in the tests above, so both
    // encodings have to work.
    WriteFile(file, "[DB]\r\nUserName=\xC8\xE2\xE0\xED\r\n"); // "Иван" in Windows-1251
    TApplicationIni ini;
    ini.SetFileName(file);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.DB->UserName, QStringLiteral("Иван"));
}
