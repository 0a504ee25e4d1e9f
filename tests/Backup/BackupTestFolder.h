#pragma once
// A folder laid out as the backup utility finds it: the utility's program file
// "Backup" with its Backup.ini, the main program's INI file and a real embedded
// database with enough rows that a cut backup cannot be restored. The
// single-instance guards live in a runtime folder of the test's own.

#include "UBkSettings.h"
#include "UBkUtil.h"
#include "UKAppUniqueInstance.h"
#include "UKCustomIBStorage.h"
#include "UKGBak.h"
#include "FirebirdTestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

class TBackupTestFolder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_seed = std::make_unique<QTemporaryDir>();
        const QString db = s_seed->filePath(QStringLiteral("seed.fdb"));
        TCustomIBStorage::CreateDatabase(db);
        SetForcedWrites(db, false);
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), db, QString(), QString());
        ExecSql(*storage, QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(80))"));
        // Random texts do not compress: a backup cut in half misses rows for sure.
        ExecSql(*storage, QStringLiteral(
            "INSERT INTO T SELECT ROW_NUMBER() OVER (), UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) "
            "FROM RDB$TYPES A CROSS JOIN RDB$TYPES B ROWS 20000"));
        storage->Disconnect();
    }
    static void TearDownTestSuite() { s_seed.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_oldGBak = GBakProgram();
        ASSERT_TRUE(QFile::copy(s_seed->filePath(QStringLiteral("seed.fdb")), DatabasePath()));
        WriteText(QStringLiteral("Backup.ini"), "[Main]\nIniFile=Velmora.ini\nTargetProductName=Velmora\n");
        WriteMainIni(QString());
    }
    void TearDown() override
    {
        FreeBackupSettings();
        SetGBakProgram(m_oldGBak);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    // Keeps the backups of one test inside one minute: they begin before its
    // second Latest.
    static void AwayFromMinuteEnd(int latest = 50)
    {
        while (QTime::currentTime().second() >= latest)
            QThread::msleep(200);
    }

    QString Path(const QString &relative) const { return m_root.filePath(relative); }
    QString ProgramFile() const { return Path(QStringLiteral("Backup")); }
    QString DatabasePath() const { return Path(QStringLiteral("vl.fdb")); }
    QString BackupDir() const { return Path(QStringLiteral("Backups")); }

    void WriteText(const QString &relative, const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The main program's INI in Subfolder: the database "vl.fdb" and the
    // backup folder "Backups" beside it; Change adjusts the rest.
    void WriteMainIni(const QString &subfolder, const std::function<void(TBackupIni &)> &change = {}) const
    {
        TBackupIni ini;
        ini.SetFileName(Path(subfolder.isEmpty() ? QStringLiteral("Velmora.ini") : subfolder + QStringLiteral("/Velmora.ini")));
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
        ini.Backup->SetAttrValue(QStringLiteral("Folder"), QStringLiteral("Backups"));
        if (change)
            change(ini);
        ini.Save();
    }

    // Loads the settings as the utility does, after changing the main INI.
    void Load(const std::function<void(TBackupIni &)> &change = {})
    {
        if (change)
            WriteMainIni(QString(), change);
        LoadBackupSettings(ProgramFile(), {});
    }

    QStringList FilesIn(const QString &folder, const QString &filter = QStringLiteral("*")) const
    {
        QStringList names = QDir(folder).entryList({filter}, QDir::Files | QDir::Hidden, QDir::Name);
        return names;
    }

    // What unfinished backups and restores left in a folder, files and folders.
    QStringList Unfinished(const QString &folder) const
    {
        return QDir(folder).entryList({u'*' + UnfinishedSuffix()}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                      QDir::Name);
    }

    static QByteArray Bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The row count of T in a database file.
    static qint64 RowCount(const QString &database)
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), database, QString(), QString());
        const qint64 n = SqlColumn(*storage, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64();
        storage->Disconnect();
        return n;
    }

    // Restores a backup with gbak itself into a scratch database; its row count, -1 when gbak refuses it.
    qint64 RestoredRows(const QString &backup) const
    {
        const QString scratch = Path(QStringLiteral("scratch.fdb"));
        QFile::remove(scratch);
        QProcess gbak;
        gbak.setStandardInputFile(QProcess::nullDevice());
        gbak.start(GBakProgram(), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, scratch});
        if (!gbak.waitForFinished(120000) || gbak.exitStatus() != QProcess::NormalExit || gbak.exitCode() != 0)
            return -1;
        const qint64 rows = RowCount(scratch);
        QFile::remove(scratch);
        return rows;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    QString m_oldGBak;
    static inline std::unique_ptr<QTemporaryDir> s_seed;
};
