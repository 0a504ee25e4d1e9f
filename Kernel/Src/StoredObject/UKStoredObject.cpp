#include "UKStoredObject.h"

#include "UKAttrInfo.h"
#include "UKStorageException.h"

bool TStoredObject::IsCalcAttrNull(const QString &name) const
{
    if (SameAttrName(name, u"Id"))
        return false; // a new object reads 0
    return TStoredRecord::IsCalcAttrNull(name);
}

void TStoredObject::AddFieldsToSave(TStoredFieldMap &fieldMap)
{
    TStoredRecord::AddFieldsToSave(fieldMap);
    if (IsNew())
        fieldMap.Add(QStringLiteral("Id"), QStringLiteral(":Id"));
}

void TStoredObject::SetSaveParams(IQuery &query)
{
    TStoredRecord::SetSaveParams(query);
    if (!IsNew())
        return;
    m_id = ::GetStorage(Storage())->NewId(GetStoredClass()->GetTableName());
    query.SetParamValueByName(QStringLiteral("Id"), m_id);
    NotifyAttrsChanged(QStringLiteral("Id"));
}

void TStoredObject::ReadKey(const IReadDBObjectPtr &row)
{
    TStoredRecord::ReadKey(row);
    m_id = row->GetId();
}

void TStoredObject::SetIsNew(bool value)
{
    TStoredRecord::SetIsNew(value);
    if (value) {
        m_id = 0;
        NotifyAttrsChanged(QStringLiteral("Id"));
    }
}

QStringList TStoredObject::GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage)
{
    return TStoredRecord::GetStoredFields(cls, storage) << QStringLiteral("Id");
}

void TStoredObject::RaiseMissing(const TStoredRecordClass *cls, const TVariantDynArray &keyValues)
{
    throw EMissingObject(cls->GetTableName(), keyValues.value(0).AsString());
}
