/*
 * Collects column pairs as registry items bind, then uses them at save time to add an UPPER
 * expression for each mirrored column being written. Install connects both ends: one handler
 * listens to the registry, the other is registered for TStoredRecord and passes on the record's
 * table name and field map. Table names are upper-cased on storing and on lookup, so their case
 * does not matter.
 */
#include "UKRegistryUpperMirror.h"

void TRegistryUpperMirrorChangeHandler::ItemRegistered(TRegistryItem *item)
{
    if (item->RepositoryName().isEmpty())
        return;
    const TRegistryAttrs &attrs = item->Attrs();
    for (int i = 0; i < attrs.Count(); ++i) {
        const TRegistryAttr *attr = attrs.GetAttr(i);
        if (attr->DBFieldName.isEmpty())
            continue;
        // The cast gives null for a type that is not a string, which rules the attribute out.
        const auto *type = dynamic_cast<const TRegistryString *>(attr->AttrType());
        if (!type || type->CaseSensitive)
            continue;
        m_tables[item->RepositoryName().toUpper()].append(
            {attr->DBFieldName, item->MakeMirrorName(attr->AttrName())});
    }
}

TMirrorColumns TRegistryUpperMirrorChangeHandler::MirrorColumns(const QString &tableName) const
{
    return m_tables.value(tableName.toUpper());
}

void TRegistryUpperMirrorChangeHandler::AddFieldsToSave(const QString &tableName, TStoredFieldMap &fieldMap) const
{
    const auto it = m_tables.constFind(tableName.toUpper());
    if (it == m_tables.constEnd())
        return;
    // A column absent from the save gets no mirror entry. With the pair (Name, NameU), Name -> :p1
    // adds NameU -> UPPER(:p1).
    for (const TMirrorColumn &pair : it.value())
        if (fieldMap.Contains(pair.first))
            fieldMap.Add(pair.second, QStringLiteral("UPPER(") + fieldMap.Value(pair.first) + QLatin1Char(')'));
}

std::shared_ptr<TRegistryUpperMirrorChangeHandler> TRegistryUpperMirrorChangeHandler::Install(TRegistry &registry)
{
    auto mirrors = std::make_shared<TRegistryUpperMirrorChangeHandler>();
    registry.AddListener(mirrors);
    // The registry tells a listener only of items bound after it: those bound
    // before would otherwise be saved with their mirrors left empty.
    for (TRegistryItem *item : registry.Items())
        mirrors->ItemRegistered(item);
    GetStoredRecordOperationHandlers()->Register(TStoredRecord::StaticClass(),
                                                 std::make_shared<TStoredObjectUpperMirrorHandler>(mirrors));
    return mirrors;
}

void TStoredObjectUpperMirrorHandler::AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap)
{
    // The link is weak: once the change handler is gone, saves go on without mirrors.
    if (const auto mirrors = m_mirrors.lock())
        mirrors->AddFieldsToSave(record->GetStoredClass()->GetTableName(), fieldMap);
}
