/*
 * Ties children to their parent through the column registered for their class. Loading filters the
 * child table by that column, and saving a new child fills it with the parent's id. The id takes
 * one of two ways: BeforeSave sets it where the column is an attribute of the record; otherwise
 * AddFieldsToSave adds the column and SetSaveParams supplies its value.
 */
#include "UKParentedObject.h"

TParentedObjectRegistry &GetParentedObjectRegistry()
{
    static TParentedObjectRegistry registry;
    return registry;
}

void TParentedObjectRegistry::Register(const TClass *storedClass, const QString &parentField)
{
    KernelAssert(storedClass && storedClass->InheritsFrom(TStoredObject::StaticClass()),
                 QStringLiteral("A parented class must be a stored object class"));
    // Registering a class again replaces its column. One handler serves all classes, as it looks
    // up the column from the record each time.
    m_fields.insert(storedClass, parentField);
    if (!m_handler)
        m_handler = std::make_shared<TParentedObjectSaveHandler>();
    GetStoredRecordOperationHandlers()->Register(storedClass, m_handler);
}

QString TParentedObjectRegistry::GetParentField(const TClass *storedClass) const
{
    // The nearest class wins, so a descendant can override its ancestor's column. TStoredObject
    // itself is still looked up before the walk stops.
    for (const TClass *c = storedClass; c; c = c->ClassParent()) {
        auto it = m_fields.constFind(c);
        if (it != m_fields.constEnd())
            return it.value();
        if (c == TStoredObject::StaticClass())
            break;
    }
    return QString();
}

namespace {
// The parent column and the parent's id of a new child in a parent's collection.
bool NewChildParent(TStoredRecord *record, QString &field, TId &parentId)
{
    // Only new records pass, so this handler leaves the parent column of an existing row alone.
    if (!record->IsNew())
        return false;
    TCoatedCollection *c = record->OwnerCollection();
    auto *parent = c ? dynamic_cast<TStoredObject *>(c->OwnerObject()) : nullptr;
    if (!parent)
        return false;
    field = GetParentedObjectRegistry().GetParentField(record->ClassType());
    parentId = parent->Id();
    return !field.isEmpty();
}
} // namespace

void TParentedObjectSaveHandler::BeforeSave(TStoredRecord *record, TStoredRecordState *)
{
    QString field;
    TId id = 0;
    if (NewChildParent(record, field, id) && record->FindAttr(field) >= 0)
        record->SetAttrValue(field, id);
}

void TParentedObjectSaveHandler::AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap)
{
    QString field;
    TId id = 0;
    // The placeholder is a colon and the column name: a column Owner gives ":Owner", the parameter
    // that SetSaveParams later finds by the name Owner.
    if (NewChildParent(record, field, id) && record->FindAttr(field) < 0)
        fieldMap.Add(field, QLatin1Char(':') + field);
}

void TParentedObjectSaveHandler::SetSaveParams(TStoredRecord *record, IQuery &query)
{
    QString field;
    TId id = 0;
    // Where the column is an attribute and the query has a parameter of that name, this sets the
    // same id that BeforeSave gave it.
    if (NewChildParent(record, field, id) && query.FindParam(field) >= 0)
        query.SetParamValueByName(field, id);
}

void TParentedCollection::GetLoadQuery(IQueryPtr &query)
{
    const TStoredRecordClass *itemClass = StoredItemClass();
    KernelAssert(itemClass->InheritsFrom(TStoredObject::StaticClass()),
                 QStringLiteral("A parented collection holds stored objects"));
    auto *owner = dynamic_cast<TStoredObject *>(OwnerObject());
    KernelAssert(owner != nullptr, QStringLiteral("A parented collection needs its owner object"));
    const QString field = GetParentedObjectRegistry().GetParentField(itemClass->Class());
    KernelAssert(!field.isEmpty(), QStringLiteral("%1 has no parent column").arg(itemClass->ClassName()));
    query = itemClass->CreateSelectQuery(GetOrderBy(), QStringLiteral("%1 = :Id").arg(field), Storage());
    query->SetParamValueByName(QStringLiteral("Id"), owner->Id());
}
