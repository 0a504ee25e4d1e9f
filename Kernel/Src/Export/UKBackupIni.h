/*
 * Publishes the backup settings as named attributes, so that generic code can read and write them
 * without knowing the class. TBackupIni owns the section and publishes it as a nested object,
 * which puts the section's values below the name "Backup".
 */
#pragma once
// The backup settings of the program's INI file ([Backup]), shared by the
// main program and the backup utility.

#include "UKObjectAsIni.h"

// The order matters: InitAttrInfo takes the first and last enumerators as bounds, so a value added
// after bpCustom would fall outside them.
enum class TBackupPeriodicity { bpEachExit, bpDaily, bpWeekly, bpMonthly, bpCustom };

class TIniBackupSection : public TCoatedObject
{
    K_COATED(TIniBackupSection, TCoatedObject)
public:
    bool DoOnExit = false;
    QString Folder;
    qint32 Interval = 0; // of bpCustom
    qint32 MaxFolderSize = 0;
    TBackupPeriodicity Periodicity = TBackupPeriodicity::bpEachExit;
    bool Verify = false;

    static void Published(TPublisher<TIniBackupSection> &p)
    {
        p.Field("DoOnExit", &TIniBackupSection::DoOnExit);
        p.Field("Folder", &TIniBackupSection::Folder);
        p.Field("Interval", &TIniBackupSection::Interval);
        p.Field("MaxFolderSize", &TIniBackupSection::MaxFolderSize);
        p.Field("Periodicity", &TIniBackupSection::Periodicity);
        p.Field("Verify", &TIniBackupSection::Verify);
    }
    // Periodicity keeps to its ordinals 0..4.
    static void InitAttrInfo(TAttrInfo *info);
};

class TBackupIni : public TApplicationIni
{
    K_COATED(TBackupIni, TApplicationIni)
public:
    TBackupIni() = default;
    TBackupIni(const QString &fileName, const QString &subfolder, const QString &productName = QString(),
               const QString &companyName = QString())
        : TApplicationIni(fileName, subfolder, productName, companyName)
    {
    }

    // Made together with the owner, so the section exists before anything is read.
    std::unique_ptr<TIniBackupSection> Backup = std::make_unique<TIniBackupSection>();

    static void Published(TPublisher<TBackupIni> &p) { p.Field("Backup", &TBackupIni::Backup); }
};
