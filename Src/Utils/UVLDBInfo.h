#pragma once
// The database information record: the single row of the table DBInfo with
// the schema version, the moment the program first ran on the database and
// the moment of the last check for a newer program version.

#include "UKStoredObject.h"
#include "UKSysTypes.h"
#include "UVLDBVersion.h"

#include <QString>

#include <memory>

class TDBInfo : public TStoredObject
{
    K_STORED_RECORD(TDBInfo, TStoredObject)
public:
    TDateTime CreateDate;
    TDateTime LastUpdated;
    qint32 MajorVersion = 0;
    qint32 MinorVersion = 0;
    qint32 ReleaseVersion = 0;

    static void Published(TPublisher<TDBInfo> &p)
    {
        p.Field("CreateDate", &TDBInfo::CreateDate);
        p.Field("LastUpdated", &TDBInfo::LastUpdated);
        p.Field("MajorVersion", &TDBInfo::MajorVersion);
        p.Field("MinorVersion", &TDBInfo::MinorVersion);
        p.Field("ReleaseVersion", &TDBInfo::ReleaseVersion);
    }

    static QString GetTableName();

    // "%d.%d.%d.x" of the three version attributes, a Null part reading as 0.
    QString FormatVersion() const;
    // The schema version; Build is 0.
    TDBVersion GetVersion() const;
    // Writes Major, Minor and Release through the attribute interface.
    void SetVersion(const TDBVersion &version);
};

// The first row that a select of Id from DBInfo returns, loaded; when the table
// is empty, a new, unsaved record with every attribute Null. Owned by the caller.
std::unique_ptr<TDBInfo> ReadDBInfo();
// ReadDBInfo, refusing a database without the row: EKernel
// "База данных не инициализирована. Продолжение работы невозможно".
std::unique_ptr<TDBInfo> LoadDBInfo();
// The first-run fill, called once at start-up right after the storage has
// connected: when CreateDate is Null, CreateDate and LastUpdated become now
// and the record is saved (a missing row is inserted).
void InitDBInfo();
