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

void TRegistryUpperMirrorChangeHandler::AddFieldsToSave(const QString &tableName, IStringMap &fieldMap) const
{
    const auto it = m_tables.constFind(tableName.toUpper());
    if (it == m_tables.constEnd())
        return;
    for (const TMirrorColumn &pair : it.value()) {
        QString param;
        if (fieldMap.TryGetString(pair.first, param))
            fieldMap.Put(pair.second, QStringLiteral("UPPER(") + param + QLatin1Char(')'));
    }
}
