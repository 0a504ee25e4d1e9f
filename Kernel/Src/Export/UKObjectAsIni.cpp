/*
 * Ties settings objects to INI files: finds the file, fills each object attribute from the section
 * of its name and writes the sections back. Load and Save walk the same attribute list and skip
 * attributes that hold no object. The database section resolves a relative database name against
 * the INI file, so TApplicationIni hands it the file name in its constructor and again in
 * SetFileName.
 */
#include "UKObjectAsIni.h"
#include "UKStorage.h"

#include "UKCoatedObjectAsAppStorage.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TObjectAsIni::TObjectAsIni(const QString &fileName, const QString &subfolder, const QString &productName,
                           const QString &companyName)
    : m_fileName(LocateIniFile(fileName, subfolder, productName, companyName))
{
}

QString TObjectAsIni::ExpandIniFileName(const QString &fileName)
{
    return ExpandRelativeToExe(fileName);
}

QString TObjectAsIni::LocateIniFile(const QString &fileName, const QString &subfolder, const QString &productName,
                                    const QString &companyName)
{
    return LocateIniFileFor(QCoreApplication::applicationFilePath(), fileName, subfolder, productName, companyName);
}

QString TObjectAsIni::LocateIniFileFor(const QString &programFile, const QString &fileName, const QString &subfolder,
                                       const QString &productName, const QString &companyName)
{
    QString name = QString(fileName).replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // Only the last extension goes: App.exe gives App.ini and App.v2.exe gives App.v2.ini. A dot
    // in first place is part of the name, not the start of an extension.
    if (const int dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    name += QLatin1String(".ini");

    QString relative = name;
    if (!subfolder.isEmpty()) {
        QString folder = QString(subfolder).replace(u'\\', u'/');
        if (!folder.endsWith(u'/'))
            folder += u'/';
        relative = folder + name;
    }
    // Only this place is tested for an existing file. The documents path is returned without such
    // a test, so the result may name a file that Save has yet to create.
    const QString beside = ExpandRelativePath(relative, programFile);
    if (QFileInfo::exists(beside))
        return beside;
    return GetSpecialFolderFileName(relative, QStandardPaths::DocumentsLocation, productName, companyName);
}

bool TObjectAsIni::Load()
{
    TIniFileStorage storage(m_fileName);
    if (!storage.Load())
        return false;
    TCoatedObjectAsAppStorage reader(storage);
    const TAttrsInfo &attrs = AttrsInfo();
    for (int i = 0; i < attrs.Objects.Count(); ++i)
        if (TCoatedObject *section = GetObjectAttr(i))
            reader.ReadObject(attrs.Objects.At(i)->Name, section, true);
    // A password added by hand (as for a server) to a file others can read
    // becomes the owner's alone; a file of another owner stays as it is.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther;
    // Asked only after the sections are read, since the password is not known before.
    if (HoldsPassword() && (QFile::permissions(m_fileName) & others))
        QFile::setPermissions(m_fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void TObjectAsIni::Save() const
{
    // The folder must exist first, because saving the file does not create it.
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!QDir().mkpath(folder))
        RaiseKernelErrorFmt(KTr("Не удалось записать файл настроек \"%s\":\r\n%s"),
                            {m_fileName, Format(KTr("Не удается создать папку \"%s\"."), {folder})});
    TIniFileStorage storage(m_fileName);
    // The result is ignored on purpose: a missing file means starting from an empty storage. A
    // file that exists but cannot be read raises here, before anything could overwrite it.
    storage.Load();
    TCoatedObjectAsAppStorage writer(storage);
    const TAttrsInfo &attrs = AttrsInfo();
    for (int i = 0; i < attrs.Objects.Count(); ++i)
        if (const TCoatedObject *section = GetObjectAttr(i))
            writer.WriteObject(attrs.Objects.At(i)->Name, section);
    // The first write to disk, so an error in writing a section leaves the old file as it was.
    storage.Save(HoldsPassword());
}

QString TIniDBSection::GetDatabasePath() const
{
    if (!ServerName.isEmpty())
        return DatabaseName;
    // The name data/base.db in /srv/app/app.ini becomes /srv/app/data/base.db.
    return ExpandRelativePath(DatabaseName, IniFileName);
}

QString TIniDBSection::RequiredDatabasePath() const
{
    // A name made of blanks counts as missing.
    if (DatabaseName.trimmed().isEmpty())
        RaiseKernelErrorFmt(KTr("Не удается прочитать файл настроек \"%s\": в нем не указана база данных."),
                            {IniFileName});
    return GetDatabasePath();
}

QString TIniDBSection::LocalDatabaseFile() const
{
    if (!ServerName.trimmed().isEmpty())
        return {};
    return CanonicalFilePath(GetDatabasePath());
}

TApplicationIni::TApplicationIni(const QString &fileName, const QString &subfolder, const QString &productName,
                                 const QString &companyName)
    : TObjectAsIni(fileName, subfolder, productName, companyName)
{
    // DB already exists here, as its member initializer runs before this body, and the base
    // constructor has located the file.
    DB->IniFileName = FileName();
}

void TApplicationIni::SetFileName(const QString &fileName)
{
    TObjectAsIni::SetFileName(fileName);
    // Must follow every change of the file name, or a relative database name would resolve against
    // the old folder.
    DB->IniFileName = fileName;
}

void TIniDBSection::Connect(IStorage &storage) const
{
    // An empty database name is not refused here; RequiredDatabasePath is the call that does so.
    storage.Connect(ServerName, GetDatabasePath(), UserName, Password);
}
