#pragma once
// Storage errors told with the repository registry's captions instead of the
// database's table and column names.

#include "UKExceptionHandlers.h"

#include <QStringList>

class TRegistryItem;

// The registry item of a table, or null.
TRegistryItem *FindTableItem(const QString &tableName);
// The caption of a column of the table: its attribute's, found by name or as
// the attribute's upper-case mirror column; else the column name itself.
QString ColumnCaption(TRegistryItem *item, const QString &columnName);
// The captions of the columns joined with ", ".
QString ColumnCaptions(TRegistryItem *item, const QStringList &columnNames);

class TFieldRequiredExceptionHandler : public TMessageBoxExceptionHandler
{
public:
    void GetMessageText(const std::exception &e, QString &text) override;
};

class TUniqueIndexViolationExceptionHandler : public TMessageBoxExceptionHandler
{
public:
    void GetMessageText(const std::exception &e, QString &text) override;
};

class TCustomForeignKeyViolationExceptionHandler : public TMessageBoxExceptionHandler
{
public:
    void GetMessageText(const std::exception &e, QString &text) override;
};

class TUpdateConflictExceptionHandler : public TMessageBoxExceptionHandler
{
public:
    void GetMessageText(const std::exception &e, QString &text) override;
};
