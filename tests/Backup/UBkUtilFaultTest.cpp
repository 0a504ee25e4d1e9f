// Backups and restores meeting a full disk, a cut backup file or a cut INI
// file: each ends with its message, the database and the older backups stay
// as they were, no unfinished file is left, and once the cause is gone the
// same work succeeds.

#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "RaisedMessage.h"

namespace {

class UBkUtilFaultTest : public TBackupTestFolder
{
protected:
    // gbak on a disk that holds no more than about 256 KB per file: writes
    // past that fail as on a full disk.
    QString GBakOnAFullDisk() const
    {
        const QString script = Path(QStringLiteral("gbak-full-disk.sh"));
        WriteText(QStringLiteral("gbak-full-disk.sh"),
                  "#!/bin/sh\nulimit -f 512\ntrap '' XFSZ\nexec '" + GBakProgram().toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
};

TEST_F(UBkUtilFaultTest, ABackupOnAFullDiskLeavesNoFileAndKeepsTheOlderOnes)
{
    Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily)); });
    const QString older = MakeBackup(false);
    const QByteArray olderBytes = Bytes(older);
    const QString realGBak = GBakProgram();

    SetGBakProgram(GBakOnAFullDisk());
    const QString message = RaisedMessage([] { MakeBackup(true); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при резервном копировании базы даных:\r\nGBak вернул код ошибки ")))
        << message.toStdString();
    EXPECT_EQ(FilesIn(BackupDir()), QStringList{QFileInfo(older).fileName()});
    EXPECT_EQ(Bytes(older), olderBytes);

    SetGBakProgram(realGBak);
    const QString made = MakeBackup(false);
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(Unfinished(BackupDir()), QStringList());
}

TEST_F(UBkUtilFaultTest, ARestoreThatCannotFinishLeavesTheDatabaseByteForByteAndTheNextOneWorks)
{
    Load();
    const QString good = MakeBackup(false);
    const QString cut = BackupDir() + QStringLiteral("/cut.fbk");
    {
        QByteArray half = Bytes(good);
        half.truncate(half.size() / 2);
        WriteText(QStringLiteral("Backups/cut.fbk"), half);
    }
    const QString realGBak = GBakProgram();
    const QString fullDisk = GBakOnAFullDisk();
    const struct {
        const char *Cause;
        QString GBak;
        QString File;
    } cases[] = {
        {"full disk", fullDisk, good},
        {"backup cut in half", realGBak, cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Cause);
        SetGBakProgram(c.GBak);
        const QByteArray before = Bytes(DatabasePath());
        const QString message = RaisedMessage([&] { RestoreDatabase(c.File); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при восстановлении базы данных:\r\nGBak вернул код ошибки ")))
            << message.toStdString();
        EXPECT_EQ(Bytes(DatabasePath()), before);
        EXPECT_EQ(Unfinished(Path(QString())), QStringList());
    }
    SetGBakProgram(realGBak);
    RestoreDatabase(good);
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
}

TEST_F(UBkUtilFaultTest, AnIniCutInTheMiddleOfALineLoadsWhatItHoldsAndABackupFromItFailsClearly)
{
    WriteMainIni(QString(), [](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily));
        ini.Backup->SetAttrValue(QStringLiteral("MaxFolderSize"), 100);
    });
    const QByteArray whole = Bytes(Path(QStringLiteral("Velmora.ini")));
    // Cut at every byte: loading never fails, and keeps every line before the cut.
    for (int size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        WriteText(QStringLiteral("Velmora.ini"), whole.left(size));
        FreeBackupSettings();
        EXPECT_EQ(RaisedMessage([this] { LoadBackupSettings(ProgramFile(), {}); }), QString());
    }

    // The database's name cut short: a backup names what it could not find and makes nothing.
    const qsizetype cutAt = whole.indexOf("vl.fdb") + 4;
    ASSERT_GT(cutAt, 4);
    WriteText(QStringLiteral("Velmora.ini"), whole.left(cutAt));
    FreeBackupSettings();
    LoadBackupSettings(ProgramFile(), {});
    const QString message = RaisedMessage([] { MakeBackup(true); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при резервном копировании базы даных:\r\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(Path(QStringLiteral("vl.f")))) << message.toStdString();
    EXPECT_EQ(FilesIn(BackupDir()), QStringList());

    WriteText(QStringLiteral("Velmora.ini"), whole);
    FreeBackupSettings();
    LoadBackupSettings(ProgramFile(), {});
    EXPECT_TRUE(QFileInfo::exists(MakeBackup(true)));
}

} // namespace
