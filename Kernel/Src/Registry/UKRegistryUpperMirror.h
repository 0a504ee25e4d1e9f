#pragma once
// Upper-case mirror columns: a case-insensitive string attribute of a stored
// class has, next to its column, a column that always holds its upper case,
// so that unique indexes and sorting on it ignore case. The registry listener
// learns the pairs (column, mirror) of every table as items bind; every store
// that writes a column also writes its mirror as UPPER of the same parameter.

#include "UKMap.h"
#include "UKRegistry.h"

#include <QHash>
#include <QList>
#include <utility>

using TMirrorColumn = std::pair<QString, QString>; // column, mirror column
using TMirrorColumns = QList<TMirrorColumn>;

class TRegistryUpperMirrorChangeHandler : public IRegistryListener
{
public:
    void ItemRegistered(TRegistryItem *item) override;
    void ItemUnregistered(TRegistryItem *) override {}

    // The pairs of the table in the order found; empty when it has none.
    TMirrorColumns MirrorColumns(const QString &tableName) const;
    // For each column of the table in the field map (column -> parameter
    // text), the entry mirror -> "UPPER(" parameter text ")".
    void AddFieldsToSave(const QString &tableName, IStringMap &fieldMap) const;

private:
    QHash<QString, TMirrorColumns> m_tables; // keys upper-cased
};
using TRegistryUpperMirrorChangeHandlerPtr = std::shared_ptr<TRegistryUpperMirrorChangeHandler>;
