/*
 * Gives stored records a 64-bit key that the storage hands out. A new object's insert gains an Id
 * column in AddFieldsToSave and its value in SetSaveParams, so the two overrides work as a pair;
 * after a load, ReadKey takes the id from the row. The attribute initializers registered at the
 * end swap in id descriptors, treat 0 as Null and tie references to a stored class.
 */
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
    // The base call binds its own parameters first; an existing object needs no more, since its
    // key is already bound for the WHERE clause.
    TStoredRecord::SetSaveParams(query);
    if (!IsNew())
        return;
    // The id is in m_id before the insert runs. If the transaction is rolled back, the record's
    // commit action calls SetIsNew(true), which sets it to 0 again, and the next save draws a
    // fresh id.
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
    // The base list leaves out read-only attributes, so the key column is added by hand.
    return TStoredRecord::GetStoredFields(cls, storage) << QStringLiteral("Id");
}

void TStoredObject::RaiseMissing(const TStoredRecordClass *cls, const TVariantDynArray &keyValues)
{
    throw EMissingObject(cls->GetTableName(), keyValues.value(0).AsString());
}

void DeleteById(const TStoredRecordClass *cls, const IStoragePtr &storage, TId id)
{
    cls->DeleteByKey(storage, {id});
}

TVariant ReadFieldById(const TStoredRecordClass *cls, const QString &field, const IStoragePtr &storage, TId id)
{
    if (id == 0)
        return TVariant::Null();
    IQueryPtr q = cls->CreateSelectQuery(QString(), QStringLiteral("Id = :Id"), storage, {field});
    q->SetParamValueByName(QStringLiteral("Id"), id);
    q->Execute();
    if (!q->Next())
        return TVariant::Null();
    return q->GetValue(0);
}

void TIdAttrInfoInitializer::ChooseClass(const TClass *&infoClass)
{
    // A descriptor class that is not an Int64 one is left as it was chosen.
    if (infoClass->InheritsFrom(TInt64AttrInfo::StaticClass()))
        infoClass = TIdAttrInfo::StaticClass();
}

void TIdAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    if (auto *a = dynamic_cast<TInt64AttrInfo *>(info))
        a->AddProcessProc([](TCoatedObject *, int, qint64 &value, bool &isNull) {
            if (value == 0)
                isNull = true;
        });
}

void TIdListAttrInfoInitializer::ChooseClass(const TClass *&infoClass)
{
    if (infoClass->InheritsFrom(TBlobAttrInfo::StaticClass()))
        infoClass = TIdListAttrInfo::StaticClass();
}

void TReferenceAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    // Descriptors of other kinds pass through unbound.
    if (auto *a = dynamic_cast<TIdAttrInfo *>(info))
        a->StoredClass = m_class;
    else if (auto *l = dynamic_cast<TIdListAttrInfo *>(info))
        l->StoredClass = m_class;
}

namespace {
const bool UKStoredObjectRegistered = [] {
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    r.RegisterInitializer(TypeInfoOf<pt::TId>(), TObject::StaticClass(), std::make_shared<TIdAttrInfoInitializer>(),
                          TypeInfoOf<qint64>());
    r.RegisterInitializer(TypeInfoOf<pt::TIdList>(), TObject::StaticClass(),
                          std::make_shared<TIdListAttrInfoInitializer>(), TypeInfoOf<pt::TMemoBlob>());
    return true;
}();
} // namespace
