/*
 * Words storage exceptions for the user, replacing table and column names with captions from the
 * registry. Each handler casts the exception to its own type, looks up the table's registry item
 * and fills a message template; a name the registry does not know is shown as it came. The
 * handlers are put in place by the constant at the end, during static initialisation.
 */
#include "UKStorageExceptionHandlers.h"

#include "UKRegistry.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

TRegistryItem *FindTableItem(const QString &tableName)
{
    return GetRegistry().FindItem(tableName);
}

QString ColumnCaption(TRegistryItem *item, const QString &columnName)
{
    if (!item)
        return columnName;
    // An attribute's own name wins; the mirror name is tried only when no attribute bears the
    // name.
    TRegistryAttr *attr = item->FindAttr(columnName);
    if (!attr)
        attr = item->FindAttrByMirrorName(columnName);
    return attr ? attr->Caption : columnName;
}

QString ColumnCaptions(TRegistryItem *item, const QStringList &columnNames)
{
    QString text;
    // Captions keep the order of the names, and a repeated name is told twice.
    for (const QString &name : columnNames)
        text = ConcatWithSeparator(text, ColumnCaption(item, name), QStringLiteral(", "));
    return text;
}

namespace {

// Two ways to name a table: this one serves unique index and EForeignKeyViolation messages,
// RepositoryCaptionOf the others. Both accept a null item.
QString ObjectNameOf(TRegistryItem *item, const QString &tableName)
{
    return item ? item->ObjectName : tableName;
}

QString RepositoryCaptionOf(TRegistryItem *item, const QString &tableName)
{
    return item ? item->RepositoryCaption : tableName;
}

} // namespace

void TFieldRequiredExceptionHandler::GetMessageText(const std::exception &e, QString &text)
{
    // The reference cast throws std::bad_cast for an unrelated type, so a handler must be
    // registered only for the exception it casts to or one derived from it.
    const auto &ex = dynamic_cast<const EFieldRequired &>(e);
    // A settings object is saved nowhere: its message names the field as the raiser did.
    if (ex.TableName.isEmpty()) {
        text = ex.Message();
        return;
    }
    TRegistryItem *item = FindTableItem(ex.TableName);
    text = Format(KTr("Не удалось сохранить объект класса \"%0:s\": требуется ввести значение поля \"%1:s\""),
                  {RepositoryCaptionOf(item, ex.TableName), ColumnCaption(item, ex.FieldName)});
}

void TUniqueIndexViolationExceptionHandler::GetMessageText(const std::exception &e, QString &text)
{
    const auto &ex = dynamic_cast<const EUniqueIndexViolation &>(e);
    TRegistryItem *item = FindTableItem(ex.TableName);
    // Exactly one field takes the singular wording; an empty list falls to the plural one, with
    // nothing between the parentheses.
    const QString format = ex.FieldNames.size() == 1
                               ? KTr("\"%0:s\" с таким же значением поля \"%1:s\" уже существует")
                               : KTr("\"%0:s\" с такими же значениями полей (%1:s) уже существует");
    text = Format(format, {ObjectNameOf(item, ex.TableName), ColumnCaptions(item, ex.FieldNames)});
}

void TCustomForeignKeyViolationExceptionHandler::GetMessageText(const std::exception &e, QString &text)
{
    const auto &ex = dynamic_cast<const ECustomForeignKeyViolation &>(e);
    TRegistryItem *item = FindTableItem(ex.TableName);
    TRegistryItem *refItem = FindTableItem(ex.RefTableName);
    const QString refText = ObjectNameOf(refItem, ex.RefTableName);
    // The pointer form of the cast gives null instead of throwing, so it serves as a test of the
    // exception's kind.
    const QString tableText = dynamic_cast<const EForeignKeyViolation *>(&e)
                                  ? ObjectNameOf(item, ex.TableName)
                                  : RepositoryCaptionOf(item, ex.TableName);
    const QString format = ex.FieldNames.size() == 1 ? ex.OneFieldFormat() : ex.SeveralFieldsFormat();
    // The exception supplies the template, and its arguments come in a fixed order: 0 the columns,
    // 1 the table, 2 the referenced table. A new exception class must word its formats to suit.
    text = Format(format, {ColumnCaptions(item, ex.FieldNames), tableText, refText});
}

void TUpdateConflictExceptionHandler::GetMessageText(const std::exception &e, QString &text)
{
    const auto &ex = dynamic_cast<const EUpdateConflict &>(e);
    // An empty table name skips the registry and goes on as an empty string, leaving the wording
    // to TextFor.
    text = EUpdateConflict::TextFor(ex.TableName.isEmpty() ? QString()
                                                           : RepositoryCaptionOf(FindTableItem(ex.TableName), ex.TableName));
}

namespace {
// The flag exists so that its initialiser runs. The order against globals of other source files is
// not fixed, so GetExceptionHandlers must work that early.
const bool UKStorageExceptionHandlersRegistered = [] {
    TExceptionHandlers &handlers = GetExceptionHandlers();
    handlers.RegisterHandler<EFieldRequired>(std::make_shared<TFieldRequiredExceptionHandler>());
    handlers.RegisterHandler<EUniqueIndexViolation>(std::make_shared<TUniqueIndexViolationExceptionHandler>());
    // Registered for the base class: this one handler tells the kinds of foreign key violation
    // apart itself.
    handlers.RegisterHandler<ECustomForeignKeyViolation>(
        std::make_shared<TCustomForeignKeyViolationExceptionHandler>());
    handlers.RegisterHandler<EUpdateConflict>(std::make_shared<TUpdateConflictExceptionHandler>());
    return true;
}();
} // namespace
