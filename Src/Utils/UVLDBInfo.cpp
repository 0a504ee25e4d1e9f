#include "UVLDBInfo.h"

#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKStorage.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QStringList>

namespace {

const TCoatedClassRegistrar<TDBInfo> RegisterDBInfo;

// The attributes this database has columns for, Id first. A database from
// before the column LastUpdated was added still has to be read and written.
QStringList StoredColumns(IStorage &storage, const TDBInfo &info)
{
    const IMetaDataPtr meta = storage.GetMetaData(TDBInfo::GetTableName());
    QStringList columns;
    for (int i = 0; i < info.AttrCount(); ++i) {
        const QString name = info.AttrsInfo().Values.At(i)->Name;
        if (meta->FindFieldIndex(name) >= 0)
            columns.append(name);
    }
    return columns;
}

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
    MakeVersion(v, GetAttrValue(QStringLiteral("MajorVersion")).AsInteger(),
                GetAttrValue(QStringLiteral("MinorVersion")).AsInteger(),
                GetAttrValue(QStringLiteral("ReleaseVersion")).AsInteger());
    return v;
}

void TDBInfo::SetVersion(const TDBVersion &version)
{
    SetAttrValue(QStringLiteral("MajorVersion"), version.Major);
    SetAttrValue(QStringLiteral("MinorVersion"), version.Minor);
    SetAttrValue(QStringLiteral("ReleaseVersion"), version.Release);
}

void TDBInfo::Load(qint64 id)
{
    const IStoragePtr storage = GetStorage();
    const QStringList columns = StoredColumns(*storage, *this);
    const IQueryPtr q = storage->CreateQuery(QStringLiteral("SELECT %1 FROM %2 WHERE Id = :Id")
                                                 .arg(columns.join(QStringLiteral(", ")), GetTableName()));
    q->SetParamValueByName(QStringLiteral("Id"), id);
    q->Execute();
    if (!q->Next())
        throw EMissingObject(GetTableName(), QString::number(id));
    BeginUpdate();
    try {
        for (int i = 0; i < columns.size(); ++i)
            SetAttrValue(columns[i], q->GetValue(i));
    } catch (...) {
        EndUpdate(false);
        throw;
    }
    EndUpdate(false);
    ClearModified();
    m_isNew = false;
}

void TDBInfo::Save()
{
    const IStoragePtr storage = GetStorage();
    QStringList columns = StoredColumns(*storage, *this);
    columns.removeAll(QStringLiteral("Id"));
    if (!m_isNew) {
        QStringList modified;
        for (const QString &c : columns)
            if (IsAttrModified(c))
                modified.append(c);
        columns = modified;
        if (columns.isEmpty())
            return;
    }

    const bool inserting = m_isNew;
    storage->StartTransaction();
    try {
        IQueryPtr q;
        if (inserting) {
            SetAttrValue(QStringLiteral("Id"), storage->NewId(GetTableName()));
            QStringList params;
            for (const QString &c : columns)
                params.append(QLatin1Char(':') + c);
            q = storage->CreateQuery(QStringLiteral("INSERT INTO %1 (Id, %2) VALUES (:Id, %3)")
                                         .arg(GetTableName(), columns.join(QStringLiteral(", ")),
                                              params.join(QStringLiteral(", "))));
        } else {
            QStringList assignments;
            for (const QString &c : columns)
                assignments.append(c + QStringLiteral(" = :") + c);
            q = storage->CreateQuery(QStringLiteral("UPDATE %1 SET %2 WHERE Id = :Id")
                                         .arg(GetTableName(), assignments.join(QStringLiteral(", "))));
        }
        q->SetParamValueByName(QStringLiteral("Id"), Id);
        for (const QString &c : columns)
            q->SetParamValueByName(c, GetAttrValue(c));
        q->Execute();
        storage->Commit();
    } catch (...) {
        // A rolled-back insert leaves the record new, without an id.
        if (inserting)
            SetAttrValue(QStringLiteral("Id"), 0);
        storage->Rollback();
        throw;
    }
    m_isNew = false;
    ClearModified();
}

std::unique_ptr<TDBInfo> ReadDBInfo()
{
    auto info = std::make_unique<TDBInfo>();
    const IQueryPtr q =
        GetStorage()->CreateQuery(QStringLiteral("SELECT Id FROM %1").arg(TDBInfo::GetTableName()));
    q->Execute();
    if (q->Next()) {
        const qint64 id = q->GetValue(0).AsInt64();
        info->Load(id);
    }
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
    info->SetAttrValue(QStringLiteral("CreateDate"), now);
    info->SetAttrValue(QStringLiteral("LastUpdated"), now);
    info->Save();
}
