#pragma once
// Statements of a Firebird attachment prepared once and run again by later
// queries of the same text: preparing one costs several times what running it
// does, and the stores, lookups and caches run the same few texts over and over.

#include "UKStorage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>

namespace Firebird {
class IStatement;
class IMessageMetadata;
class ThrowStatusWrapper;
} // namespace Firebird

// A statement text with its ":Name" markers made positional, and, once
// prepared, the engine's statement with the layout of its messages.
struct TPreparedStatement
{
    struct TColumn
    {
        unsigned Type, Length, Offset, NullOffset, CharSet;
        int SubType, Scale;
    };

    explicit TPreparedStatement(const QString &sql);

    bool IsPrepared() const { return Statement != nullptr; }
    // Frees the engine's handles, keeping the text; a handle the engine no
    // longer knows (its attachment lost) is only released.
    void Unprepare(Firebird::ThrowStatusWrapper &status);
    // Releases what is still held without asking the engine: for handles whose
    // attachment has gone.
    void ReleaseHandles();

    QString Sql;
    QString PositionalSql;
    QStringList ParamNames;  // distinct, in order of first appearance; "" for "?"
    QList<int> MarkerParams; // parameter index of each marker

    Firebird::IStatement *Statement = nullptr;
    Firebird::IMessageMetadata *InMeta = nullptr;
    Firebird::IMessageMetadata *OutMeta = nullptr;
    QList<TColumn> InColumns, OutColumns;
    QByteArray InBuffer;
    int OutLength = 0;
    QList<int> BlobSlot; // per output column: its place among the row's BLOBs, -1 for other columns
    bool IsSelect = false;
    bool ChangesSchema = false;
    IMetaDataPtr ResultMetaData;
    quint64 Generation = 0; // of the kept statements it was prepared in
};
using TPreparedStatementPtr = std::unique_ptr<TPreparedStatement>;

// The prepared statements of one attachment that no query holds, by text.
// A query takes one of its text while it lives (a text in use by another
// query gets a statement of its own) and gives it back when it goes. When
// the attachment ends or the schema changes, Drop frees them all and starts a
// new generation: a statement prepared before is prepared again at its next
// run and freed when given back.
class TKeptStatements
{
public:
    TKeptStatements() = default;
    TKeptStatements(const TKeptStatements &) = delete;
    TKeptStatements &operator=(const TKeptStatements &) = delete;
    ~TKeptStatements();

    // A statement of the text, prepared before when one is free.
    TPreparedStatementPtr Take(const QString &sql);
    // Keeps the statement for the next query of its text, or frees it when it
    // is unprepared, of an earlier generation, changes the schema or would
    // exceed the limits.
    void GiveBack(TPreparedStatementPtr statement, Firebird::ThrowStatusWrapper &status);
    void Drop(Firebird::ThrowStatusWrapper &status);
    // Drop for an attachment that was lost: the handles are released without asking the engine.
    void Abandon();

    quint64 Generation() const { return m_generation; }
    int Count() const { return int(m_free.size()); }

private:
    static constexpr int MaxPerText = 4;
    static constexpr int MaxKept = 128; // texts with values spliced in must not pile up

    using TList = std::list<TPreparedStatementPtr>; // the latest given back first
    void Forget(TList::iterator it);
    // Every statement kept, a new generation begun.
    TList TakeAll();

    TList m_free;
    QMultiHash<QString, TList::iterator> m_byText;
    quint64 m_generation = 1;
};
