#pragma once
// Reads the metadata of a Firebird database straight from its system tables,
// outside the program's storage, so that tests can set one database's schema
// against another's (or against the schema source) as plain lists of lines.

#include <firebird/Interface.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Lists compared as one text per line, so that a failure shows a line diff.
std::string Lines(QStringList list, bool sort = true);

// A minimal read-only client over the Firebird C++ interface: every column is
// fetched as UTF-8 text (the engine converts), Null as an empty optional.
class TFbReader
{
public:
    using TRow = QList<std::optional<QString>>;

    explicit TFbReader(const QString &path);
    ~TFbReader();

    TFbReader(const TFbReader &) = delete;
    TFbReader &operator=(const TFbReader &) = delete;

    QList<TRow> Query(const QString &sql);
    // The single value of a one-row, one-column query.
    std::optional<QString> Value(const QString &sql);
    // Every row as its cells joined by "|", Null as "<null>".
    QStringList Texts(const QString &sql);

private:
    Firebird::IMaster *FMaster;
    Firebird::IStatus *FStatus;
    Firebird::IProvider *FProvider;
    Firebird::IAttachment *FAttachment = nullptr;
    Firebird::ITransaction *FTransaction = nullptr;
};

// The type as DDL writes it: INTEGER, VARCHAR(n), BLOB SUB_TYPE n ...
QString TypeText(int type, int subType, const std::optional<QString> &charLength);

// Names the engine makes up (INTEG_n, RDB$PRIMARYn, RDB$FOREIGNn, RDB$n):
// two databases built apart never share them, so they compare by structure.
bool IsEngineName(const QString &name);

struct TSchemaMetadata
{
    QStringList Tables;                 // user tables
    QMap<QString, QStringList> Columns; // table -> "NAME TYPE[ NOT NULL][ DEFAULT x]" in position order
    QStringList Keys;                   // "[NAME ]TABLE PRIMARY KEY|UNIQUE (A,B)", named only when a user named it
    QStringList Indexes;                // indexes of no constraint: "NAME ON TABLE (A,B)[ UNIQUE][ DESC][ INACTIVE]"
    QStringList ForeignKeys;            // "TABLE.COLUMN -> REF ON UPDATE x ON DELETE y"
    QStringList ForeignKeyNames;        // "TABLE.COLUMN NAME" of the keys a user named
    QStringList Sequences;
};

TSchemaMetadata ReadSchemaMetadata(TFbReader &db);
