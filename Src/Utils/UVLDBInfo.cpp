/*
 * Reads and writes the single DBInfo row that holds the schema version and two timestamps.
 * ReadDBInfo is the common entry: LoadDBInfo turns its unsaved record into an error, while
 * InitDBInfo fills that record and saves it as the first row.
 */
#include "UVLDBInfo.h"

#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKStorage.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QStringList>

namespace {
const TCoatedClassRegistrar<TDBInfo> UVLDBInfoRegisterDBInfo;
} // namespace

QString TDBInfo::GetTableName()
{
    return QStringLiteral("DBInfo");
}

QString TDBInfo::FormatVersion() const
{
    return FormatVersion3(GetVersion());
}

TDBVersion TDBInfo::GetVersion() const
{
    // Read through the attribute interface, so that Null reads as 0.
    TDBVersion v;
    // With MajorVersion 1, MinorVersion 2 and a Null ReleaseVersion the result is 1.2.0.
    MakeVersion(v, GetAttrValue(QStringLiteral("MajorVersion")).AsInteger(),
                GetAttrValue(QStringLiteral("MinorVersion")).AsInteger(),
                GetAttrValue(QStringLiteral("ReleaseVersion")).AsInteger());
    return v;
}

void TDBInfo::SetVersion(const TDBVersion &version)
{
    // Changes only the record in memory; the caller must call Save to store the version. Build is
    // dropped.
    SetAttrValue(QStringLiteral("MajorVersion"), version.Major);
    SetAttrValue(QStringLiteral("MinorVersion"), version.Minor);
    SetAttrValue(QStringLiteral("ReleaseVersion"), version.Release);
}

std::unique_ptr<TDBInfo> ReadDBInfo()
{
    auto info = std::make_unique<TDBInfo>();
    const IQueryPtr q = TDBInfo::StoredClass()->CreateSelectQuery(QString(), QString(), IStoragePtr(),
                                                                  {QStringLiteral("Id")});
    q->Execute();
    if (q->Next())
        info->LoadById(q->GetValue(0).AsInt64());
    return info;
}

std::unique_ptr<TDBInfo> LoadDBInfo()
{
    std::unique_ptr<TDBInfo> info = ReadDBInfo();
    if (info->IsNew())
        RaiseKernelError(KTr("База данных не инициализирована. Продолжение работы невозможно"));
    return info;
}

void InitDBInfo()
{
    const std::unique_ptr<TDBInfo> info = ReadDBInfo();
    if (!info->IsAttrNull(QStringLiteral("CreateDate")))
        return;
    const TDateTime now = Now();
    // The version attributes are left alone, so a newly inserted row reads as version 0.0.0.
    info->SetAttrValue(QStringLiteral("CreateDate"), now);
    info->SetAttrValue(QStringLiteral("LastUpdated"), now);
    info->Save();
}
