#pragma once
// Upper-case mirror columns: a case-insensitive string attribute of a stored
// class has, next to its column, a column that always holds its upper case,
// so that unique indexes and sorting on it ignore case. The registry listener
// learns the pairs (column, mirror) of every table as items bind; every store
// that writes a column also writes its mirror as UPPER of the same parameter.

#include "UKRegistry.h"
#include "UKStoredRecord.h"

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
    void AddFieldsToSave(const QString &tableName, TStoredFieldMap &fieldMap) const;

    // A handler listening to the registry and hooked into the saves of every
    // stored record; what start-up adds to the process's registry.
    static std::shared_ptr<TRegistryUpperMirrorChangeHandler> Install(TRegistry &registry);

private:
    QHash<QString, TMirrorColumns> m_tables; // keys upper-cased
};
using TRegistryUpperMirrorChangeHandlerPtr = std::shared_ptr<TRegistryUpperMirrorChangeHandler>;

// The stored-record side: adds the mirrors of the columns a save writes.
class TStoredObjectUpperMirrorHandler : public TBasicStoredRecordOperationHandler
{
public:
    explicit TStoredObjectUpperMirrorHandler(std::weak_ptr<const TRegistryUpperMirrorChangeHandler> mirrors)
        : m_mirrors(std::move(mirrors))
    {
    }
    void AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap) override;

private:
    std::weak_ptr<const TRegistryUpperMirrorChangeHandler> m_mirrors;
};
