/*
 * Builds the messages of storage errors in their constructors and keeps the values behind them in
 * fields, so that a handler can catch by type and compose another text. A text passes through KTr
 * and, where it has placeholders, through Format, then goes up the chain of bases to EStorage.
 * Bases are constructed before members, so these expressions read the constructor parameters and
 * not the fields, which are still unset then. Errors about a table descend from ERepository, which
 * holds its name. The foreign key errors also expose their formats, so that a message can be
 * filled again with other names.
 */
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

EMissingStorage::EMissingStorage()
    : EStorage(KTr("Не указана база данных по умолчанию"))
{
}

ENotInTransaction::ENotInTransaction()
    : EStorage(KTr("Транзакцию не открыта"))
{
}

ERepository::ERepository(const QString &tableName)
    : EStorage(Format(KTr("Информация о классе \"%s\" не найдена"), {tableName}))
    , TableName(tableName)
{
}

// Lets a derived error supply its own text while the table name is still kept here; the
// constructor above has a fixed text.
ERepository::ERepository(const QString &tableName, const QString &message)
    : EStorage(message)
    , TableName(tableName)
{
}

ERepositoryField::ERepositoryField(const QString &tableName, const QString &fieldName, const QString &message)
    : ERepository(tableName, message)
    , FieldName(fieldName)
{
}

EUnknownFieldIndex::EUnknownFieldIndex(int index)
    : EStorage(Format(KTr("Поля с номером \"%d\" не существует"), {index}))
    , Index(index)
{
}

EUnknownFieldName::EUnknownFieldName(const QString &fieldName)
    : EStorage(Format(KTr("Поля с именем \"%s\" не существует"), {fieldName}))
    , FieldName(fieldName)
{
}

// Puts quotes around each value separately, so the values 7 and ab give "7", "ab". The format that
// receives this list therefore has no quotes of its own around it.
static QString QuotedValues(const TVariantDynArray &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const TVariant &v : values)
        parts << QLatin1Char('"') + v.AsString() + QLatin1Char('"');
    return parts.join(QStringLiteral(", "));
}

EMissingRecord::EMissingRecord(const QString &tableName, const TVariantDynArray &keyValues)
    : ERepository(tableName, Format(KTr("Запись с ключевыми полями %0:s не найдена в классе \"%1:s\""),
                                    {QuotedValues(keyValues), tableName}))
    , KeyValues(keyValues)
{
}

EMissingObject::EMissingObject(const QString &tableName, const QString &idText)
    : ERepository(tableName,
                  Format(KTr("Объект с идентификатором \"%0:s\" не найден в классе \"%1:s\""), {idText, tableName}))
    , IdText(idText)
{
}

// An empty caption makes the message fall back to the field name. FieldCaption still keeps the
// empty string, so a handler can tell that no caption was given.
EFieldRequired::EFieldRequired(const QString &tableName, TCoatedObject *obj, const QString &fieldName,
                               const QString &fieldCaption)
    : ERepositoryField(tableName, fieldName,
                       Format(KTr("Требуется ввести значение поля \"%s\""),
                              {fieldCaption.isEmpty() ? fieldName : fieldCaption}))
    , Obj(obj)
    , FieldCaption(fieldCaption)
{
}

// Has the same text as its base; only the type differs, for handlers that catch it separately.
ERepositoryNotFound::ERepositoryNotFound(const QString &tableName)
    : ERepository(tableName)
{
}

ESQLParser::ESQLParser(const QString &sqlText, const QString &message)
    : EStorage(message)
    , SQLText(sqlText)
{
}

EUnexpectedToken::EUnexpectedToken(const QString &sqlText, int position)
    : ESQLParser(sqlText, Format(KTr("Неожиданный токен в позиции %0:d строки \"%1:s\""), {position, sqlText}))
    , Position(position)
{
}

ERRevRefBracketNotFound::ERRevRefBracketNotFound(const QString &sqlText)
    : ESQLParser(sqlText, Format(KTr("В строке \"%s\" на найдена \"}\""), {sqlText}))
{
}

EQueryParamNotFound::EQueryParamNotFound(const QString &paramName)
    : EStorage(Format(KTr("Параметр \"%s\" не найден"), {paramName}))
    , ParamName(paramName)
{
}

EQueryNotExecuted::EQueryNotExecuted()
    : EStorage(KTr("Для получения данных запрос должен быть выполнен"))
{
}

static QString UniqueMessage(const QString &tableName, const QStringList &fieldNames)
{
    // Exactly one field takes the singular text, any other number the plural one. Fields A and B
    // are shown as (A, B).
    const QString fmt = fieldNames.size() == 1
                            ? KTr("\"%0:s\" с таким же значением поля \"%1:s\" уже существует")
                            : KTr("\"%0:s\" с такими же значениями полей (%1:s) уже существует");
    return Format(fmt, {tableName, fieldNames.join(QStringLiteral(", "))});
}

EUniqueIndexViolation::EUniqueIndexViolation(const QString &tableName, const QStringList &fieldNames)
    : ERepository(tableName, UniqueMessage(tableName, fieldNames))
    , FieldNames(fieldNames)
{
}

// The order of the arguments is a contract for both formats: %0 is the joined field names, %1 the
// referring table, %2 the referenced one. A handler that refills OneFieldFormat or
// SeveralFieldsFormat has to keep it, and to choose between them by the same test for a single
// field.
ECustomForeignKeyViolation::ECustomForeignKeyViolation(const QString &tableName, const QStringList &fieldNames,
                                                       const QString &refTableName, const QString &oneFieldFormat,
                                                       const QString &severalFieldsFormat)
    : ERepository(tableName, Format(fieldNames.size() == 1 ? oneFieldFormat : severalFieldsFormat,
                                    {fieldNames.join(QStringLiteral(", ")), tableName, refTableName}))
    , FieldNames(fieldNames)
    , RefTableName(refTableName)
{
}

EForeignKeyViolation::EForeignKeyViolation(const QString &tableName, const QStringList &fieldNames,
                                           const QString &refTableName)
    : ECustomForeignKeyViolation(tableName, fieldNames, refTableName, OneFieldText(), SeveralFieldsText())
{
}

// Static, because the constructor needs the text before the object exists; the virtual
// OneFieldFormat returns the same text afterwards, so the two cannot drift apart.
QString EForeignKeyViolation::OneFieldText()
{
    return KTr("Поле \"%0:s\" объекта \"%1:s\" не может ссылаться на несуществующий объект \"%2:s\"");
}

QString EForeignKeyViolation::SeveralFieldsText()
{
    return KTr("Поля (%0:s) объекта \"%1:s\" не могут ссылаться на несуществующий объект \"%2:s\"");
}

QString EForeignKeyViolation::OneFieldFormat() const
{
    return OneFieldText();
}

QString EForeignKeyViolation::SeveralFieldsFormat() const
{
    return SeveralFieldsText();
}

EDeleteForeignKeyViolation::EDeleteForeignKeyViolation(const QString &tableName, const QStringList &fieldNames,
                                                       const QString &refTableName)
    : ECustomForeignKeyViolation(tableName, fieldNames, refTableName, OneFieldText(), SeveralFieldsText())
{
}

QString EDeleteForeignKeyViolation::OneFieldText()
{
    // The placeholders stand out of order on purpose: the sentence starts with the object being
    // deleted, which is the referenced table %2, while %1 is the table whose rows still point to
    // it. With field F, table T and referenced table R, R is the one that cannot be deleted.
    return KTr("Нельзя удалить объект \"%2:s\", т.к. на него ссылаются \"%1:s\" (поле \"%0:s\")");
}

QString EDeleteForeignKeyViolation::SeveralFieldsText()
{
    return KTr("Нельзя удалить объект \"%2:s\", т.к. на него ссылаются \"%1:s\" (%0:s)");
}

QString EDeleteForeignKeyViolation::OneFieldFormat() const
{
    return OneFieldText();
}

QString EDeleteForeignKeyViolation::SeveralFieldsFormat() const
{
    return SeveralFieldsText();
}

EUpdateConflict::EUpdateConflict(const QString &tableName)
    : ERepository(tableName, TextFor(tableName))
{
}

// Static, so that the constructor can call it while its base is being built, and other code can
// get the text for a name without creating an exception.
QString EUpdateConflict::TextFor(const QString &what)
{
    const QString why = KTr("в это же время их изменила другая программа, открывшая ту же базу данных. "
                            "Повторите сохранение позже.");
    // With no name to show, the sentence leaves out the quoted part instead of showing empty
    // quotes.
    if (what.isEmpty())
        return KTr("Не удалось сохранить изменения: ") + why;
    // The explanation is appended after formatting, so Format sees only the part that has the
    // placeholder.
    return Format(KTr("Не удалось сохранить \"%s\": "), {what}) + why;
}
