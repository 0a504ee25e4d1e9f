/*
 * Carries a version number through each save. DoBeforeSave puts the next number into the record,
 * GetUpdateCondition makes the UPDATE demand the loaded one, and SetSaveParams binds it. With 5
 * loaded, the UPDATE writes 6 where the row still holds 5. WriteState takes the record's current
 * number as the loaded one, the base for the next save.
 */
#include "UKVersionedObject.h"

#include "UKTranslate.h"

QString ObjVersionChangedText()
{
    return KTr("Этот объект был изменен в другом месте после того как был открыт Вами для просмотра. "
               "Сохранение невозможно.");
}

void TVersionedObject::DoBeforeSave()
{
    TStoredObject::DoBeforeSave();
    SetAttrValue(QStringLiteral("ObjVersion"), m_loadedVersion + 1);
}

void TVersionedObject::WriteState(TStoredRecordStateWriter &writer)
{
    TStoredObject::WriteState(writer);
    writer.WriteInteger(m_loadedVersion, ObjVersion);
}

// The version is checked by the UPDATE itself: a separate SELECT before it
// would pass for a row deleted, or saved, between the two statements.
QString TVersionedObject::GetUpdateCondition(const QString &keyCondition) const
{
    // COALESCE lets a row whose version is Null match a loaded version of 0; a plain comparison
    // with Null would match no row.
    return TStoredObject::GetUpdateCondition(keyCondition)
           + QStringLiteral(" AND COALESCE(ObjVersion, 0) = :OldObjVersion");
}

void TVersionedObject::SetSaveParams(IQuery &query)
{
    TStoredObject::SetSaveParams(query);
    // A statement built without the update condition has no such parameter and is left as it is.
    if (query.FindParam(QStringLiteral("OldObjVersion")) >= 0)
        query.SetParamValueByName(QStringLiteral("OldObjVersion"), m_loadedVersion);
}

void TVersionedObject::RaiseNotUpdated(const TVariantDynArray &)
{
    RaiseGUIError(ObjVersionChangedText());
}

void CheckObjVersion(qint32 loadedVersion, const QString &tableName, const IStoragePtr &storage, TId id)
{
    auto text = std::make_shared<TSelectQueryText>(tableName);
    text->SetFields(QStringLiteral("ObjVersion"));
    text->SetWhere(QStringLiteral("Id = :Id"));
    IQueryPtr q = ::GetStorage(storage)->CreateQuery(IQueryTextPtr(text));
    q->SetParamValueByName(QStringLiteral("Id"), id);
    q->Execute();
    // An equal or lower version passes, and so does an id without a row.
    if (q->Next() && q->GetValue(0).AsInteger() > loadedVersion)
        RaiseGUIError(ObjVersionChangedText());
}
