#pragma once
// Coated objects kept as INI files: one section per object attribute. The
// program's INI file holds the database connection ([DB]).

#include "UKCoatedObject.h"

#include <QString>

class TObjectAsIni : public TCoatedObject
{
    K_COATED(TObjectAsIni, TCoatedObject)
public:
    TObjectAsIni() = default;
    // Locates the INI file of FileName (see LocateIniFile).
    TObjectAsIni(const QString &fileName, const QString &subfolder, const QString &productName = QString(),
                 const QString &companyName = QString());

    // An INI object of class T on FileName made absolute against the program's folder.
    template <class T>
    static std::unique_ptr<T> CreateForFile(const QString &fileName)
    {
        auto ini = std::make_unique<T>();
        ini->SetFileName(ExpandIniFileName(fileName));
        return ini;
    }

    // FileName's name with the extension ".ini", below Subfolder: beside the
    // program when that file exists, else in the user's documents folder under
    // the company and product folders (by default "Quorvane/Velmora").
    static QString LocateIniFile(const QString &fileName, const QString &subfolder,
                                 const QString &productName = QString(), const QString &companyName = QString());
    // The same rule for the program file ProgramFile instead of this process's.
    static QString LocateIniFileFor(const QString &programFile, const QString &fileName, const QString &subfolder,
                                    const QString &productName = QString(), const QString &companyName = QString());

    const QString &FileName() const { return m_fileName; }
    virtual void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // False when the file does not exist (nothing changes); otherwise every
    // section is read, an attribute without a key becoming Null.
    bool Load();
    // Creates the folder, writes every section into the file as it is on disk,
    // keeping all other sections and keys; raises EKernel when it cannot.
    // A file that holds a password is left readable by its owner only.
    void Save() const;

    // The file holds a password in the clear (the format keeps it so).
    virtual bool HoldsPassword() const { return false; }

private:
    static QString ExpandIniFileName(const QString &fileName);
    QString m_fileName;
};

// The [DB] section: where the database is and who connects.
class IStorage;

class TIniDBSection : public TCoatedObject
{
    K_COATED(TIniDBSection, TCoatedObject)
public:
    QString ServerName;
    QString DatabaseName;
    QString UserName;
    QString Password;
    // The INI file the section belongs to; not an attribute.
    QString IniFileName;

    // With a server the name as given (a path on the server); else the name
    // made absolute against the INI file's folder.
    QString GetDatabasePath() const;
    // GetDatabasePath, raising EKernel that names the INI file when the section
    // names no database (a broken file): else the database would be the INI's
    // folder, and the engine's error one about a directory.
    QString RequiredDatabasePath() const;
    // Without a server, the database file by the name of the file itself (links
    // and ".." resolved): the one name every process gives it. Empty with a server.
    QString LocalDatabaseFile() const;
    // Connects the storage with this section's values.
    void Connect(IStorage &storage) const;

    static void Published(TPublisher<TIniDBSection> &p)
    {
        p.Field("ServerName", &TIniDBSection::ServerName);
        p.Field("DatabaseName", &TIniDBSection::DatabaseName);
        p.Field("UserName", &TIniDBSection::UserName);
        p.Field("Password", &TIniDBSection::Password);
    }
};

class TApplicationIni : public TObjectAsIni
{
    K_COATED(TApplicationIni, TObjectAsIni)
public:
    TApplicationIni() = default;
    TApplicationIni(const QString &fileName, const QString &subfolder, const QString &productName = QString(),
                    const QString &companyName = QString());

    std::unique_ptr<TIniDBSection> DB = std::make_unique<TIniDBSection>();

    void SetFileName(const QString &fileName) override;
    bool HoldsPassword() const override { return !DB->Password.isEmpty(); }

    static void Published(TPublisher<TApplicationIni> &p) { p.Field("DB", &TApplicationIni::DB); }
};
