#pragma once
// Errors of the storage layer. Each class keeps the values its message was
// built from, so that the user-interface handlers can rebuild the message
// with the captions of tables and columns instead of their database names.

#include "UKException.h"
#include "UKObject.h"
#include "UKVariant.h"

#include <QStringList>

class TCoatedObject;

class EStorage : public EKernel
{
public:
    using EKernel::EKernel;
};

// The connection was lost while a commit was on its way to the database, which
// may have made the commit or not: only what it holds now tells which. The
// message is the lost connection's.
class ECommitUnconfirmed : public EStorage
{
public:
    using EStorage::EStorage;
};

// Marks an error as the loss of the connection to the database: what was done
// before it is done, and the storage connects again at its next use.
class IConnectionLost
{
public:
    virtual ~IConnectionLost() = default;
};

class EMissingStorage : public EStorage
{
public:
    EMissingStorage();
};

class ENotInTransaction : public EStorage
{
public:
    ENotInTransaction();
};

class ERepository : public EStorage
{
public:
    explicit ERepository(const QString &tableName);
    ERepository(const QString &tableName, const QString &message);
    QString TableName;
};

class ERepositoryField : public ERepository
{
public:
    ERepositoryField(const QString &tableName, const QString &fieldName, const QString &message);
    QString FieldName;
};

class EUnknownFieldIndex : public EStorage
{
public:
    explicit EUnknownFieldIndex(int index);
    int Index;
};

class EUnknownFieldName : public EStorage
{
public:
    explicit EUnknownFieldName(const QString &fieldName);
    QString FieldName;
};

class EMissingRecord : public ERepository
{
public:
    EMissingRecord(const QString &tableName, const TVariantDynArray &keyValues);
    TVariantDynArray KeyValues;
};

class EMissingObject : public ERepository
{
public:
    EMissingObject(const QString &tableName, const QString &idText);
    QString IdText;
};

class EFieldRequired : public ERepositoryField
{
public:
    // Obj is the object being stored; the exception does not own it. The caption
    // names the field where no registry item does (a settings object's field).
    EFieldRequired(const QString &tableName, TCoatedObject *obj, const QString &fieldName,
                   const QString &fieldCaption = QString());
    TCoatedObject *Obj;
    QString FieldCaption;
};

class ERepositoryNotFound : public ERepository
{
public:
    explicit ERepositoryNotFound(const QString &tableName);
};

class ESQLParser : public EStorage
{
public:
    ESQLParser(const QString &sqlText, const QString &message);
    QString SQLText;
};

class EUnexpectedToken : public ESQLParser
{
public:
    EUnexpectedToken(const QString &sqlText, int position);
    int Position;
};

class ERRevRefBracketNotFound : public ESQLParser
{
public:
    explicit ERRevRefBracketNotFound(const QString &sqlText);
};

class EQueryParamNotFound : public EStorage
{
public:
    explicit EQueryParamNotFound(const QString &paramName);
    QString ParamName;
};

class EQueryNotExecuted : public EStorage
{
public:
    EQueryNotExecuted();
};

class EUniqueIndexViolation : public ERepository
{
public:
    EUniqueIndexViolation(const QString &tableName, const QStringList &fieldNames);
    QStringList FieldNames;
};

class ECustomForeignKeyViolation : public ERepository
{
public:
    // The message formats, filled with the field names, the referring table
    // and the referenced table.
    virtual QString OneFieldFormat() const = 0;
    virtual QString SeveralFieldsFormat() const = 0;

    QStringList FieldNames;
    QString RefTableName;

protected:
    // The children pass their formats: a constructor cannot reach them virtually.
    ECustomForeignKeyViolation(const QString &tableName, const QStringList &fieldNames, const QString &refTableName,
                               const QString &oneFieldFormat, const QString &severalFieldsFormat);
};

class EForeignKeyViolation : public ECustomForeignKeyViolation
{
public:
    EForeignKeyViolation(const QString &tableName, const QStringList &fieldNames, const QString &refTableName);
    QString OneFieldFormat() const override;
    QString SeveralFieldsFormat() const override;
    static QString OneFieldText();
    static QString SeveralFieldsText();
};

class EDeleteForeignKeyViolation : public ECustomForeignKeyViolation
{
public:
    EDeleteForeignKeyViolation(const QString &tableName, const QStringList &fieldNames, const QString &refTableName);
    QString OneFieldFormat() const override;
    QString SeveralFieldsFormat() const override;
    static QString OneFieldText();
    static QString SeveralFieldsText();
};

// Another program on the same database changed or holds the rows this
// statement would change; TableName is the statement's table, empty when it
// names none.
class EUpdateConflict : public ERepository
{
public:
    explicit EUpdateConflict(const QString &tableName);
    // The message with What for the table.
    static QString TextFor(const QString &what);
};
