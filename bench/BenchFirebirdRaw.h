/*
 * Opens a second, direct connection to a database file and reads query results through the
 * engine's own interface. An attachment starts the transactions, a statement is prepared on it
 * once and fixes the layout of its rows, and a cursor fetches them one by one into a single
 * buffer. All of them report through the attachment's one status object, and statement and cursor
 * keep references to what they were made from. So a cursor must go before its statement, and a
 * statement before its attachment. The two functions at the end run that whole sequence for a
 * query.
 */
#pragma once
// The raw path the storage benchmarks compare with: an attachment of its own
// to the benchmark's database through the Firebird 3 interface.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstring>
#include <functional>
#include <vector>

struct TRawAttachment
{
    // Must stay declared before St, whose initializer calls it: members are built in the order of
    // their declaration.
    Firebird::IMaster *Master = Firebird::fb_get_master_interface();
    // Turns an engine error into a C++ exception, which is why no call below checks a result.
    Firebird::ThrowStatusWrapper St{Master->getStatus()};
    Firebird::IAttachment *Att = nullptr;

    explicit TRawAttachment(const QString &path)
    {
        Firebird::IXpbBuilder *dpb =
            Master->getUtilInterface()->getXpbBuilder(&St, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&St, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&St, isc_dpb_lc_ctype, "UTF8");
        // Only the embedded engine is allowed as provider, so the file is opened inside this
        // process and no server takes part; a user name without a password is enough for that.
        dpb->insertString(&St, isc_dpb_config, "Providers=Engine12");
        Firebird::IProvider *prov = Master->getDispatcher();
        Att = prov->attachDatabase(&St, path.toUtf8().constData(), dpb->getBufferLength(&St), dpb->getBuffer(&St));
        prov->release();
        dpb->dispose();
    }
    ~TRawAttachment()
    {
        Att->detach(&St);
        St.dispose();
    }
    TRawAttachment(const TRawAttachment &) = delete;
    TRawAttachment &operator=(const TRawAttachment &) = delete;

    // Read committed, as the storage's transactions.
    Firebird::ITransaction *Start(bool readOnly = false)
    {
        // rec_version reads the last committed version of a row that another transaction is
        // changing; nowait reports a lock conflict at once instead of waiting.
        static const unsigned char write[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                              isc_tpb_rec_version, isc_tpb_nowait};
        static const unsigned char read[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                             isc_tpb_rec_version, isc_tpb_nowait};
        return readOnly ? Att->startTransaction(&St, sizeof read, read) : Att->startTransaction(&St, sizeof write, write);
    }
};

// A statement prepared once and run again and again, as the storage keeps its
// statements: at most one integer parameter, numbers read as doubles, or every
// column when the engine is to convert them all.
class TRawStatement
{
public:
    enum TOutput { roNumbersAsDoubles, roAllAsDoubles };
    TRawStatement(TRawAttachment &raw, const QByteArray &sql, TOutput output = roNumbersAsDoubles)
        : Raw(raw)
    {
        // Preparing needs a transaction, but the statement outlives it, so this one is committed
        // at once and each run brings its own.
        Firebird::ITransaction *tra = raw.Start(true);
        Stmt = raw.Att->prepare(&raw.St, tra, 0, sql.constData(), 3, 0);
        tra->commit(&raw.St);
        Firebird::IMessageMetadata *given = Stmt->getOutputMetadata(&raw.St);
        Firebird::IMetadataBuilder *builder = given->getBuilder(&raw.St);
        // The lowest bit of an SQL type only says that the column may be Null; it is cleared to
        // compare the type and set again by the + 1 below.
        for (unsigned i = 0; i < given->getCount(&raw.St); ++i)
            switch (output == roAllAsDoubles ? SQL_DOUBLE : given->getType(&raw.St, i) & ~1u) {
            case SQL_SHORT: case SQL_LONG: case SQL_INT64: case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
                builder->setType(&raw.St, i, SQL_DOUBLE + 1);
                builder->setLength(&raw.St, i, sizeof(double));
                // With scale 0 the engine applies the column's own scale while converting: a
                // NUMERIC(15,2) stored as 12345 arrives as 123.45.
                builder->setScale(&raw.St, i, 0);
                break;
            default:
                break;
            }
        Out = builder->getMetadata(&raw.St);
        builder->release();
        given->release();
        Firebird::IMessageMetadata *inGiven = Stmt->getInputMetadata(&raw.St);
        if (inGiven->getCount(&raw.St) > 0) {
            Firebird::IMetadataBuilder *inBuilder = inGiven->getBuilder(&raw.St);
            // Only parameter 0 is described anew, as a 64-bit integer, whatever type the engine
            // derived for it; the cursor copies a qint64 there.
            inBuilder->setType(&raw.St, 0, SQL_INT64 + 1);
            inBuilder->setLength(&raw.St, 0, sizeof(qint64));
            inBuilder->setScale(&raw.St, 0, 0);
            In = inBuilder->getMetadata(&raw.St);
            inBuilder->release();
        }
        inGiven->release();
    }
    ~TRawStatement()
    {
        if (In)
            In->release();
        Out->release();
        Stmt->free(&Raw.St);
    }
    TRawStatement(const TRawStatement &) = delete;
    TRawStatement &operator=(const TRawStatement &) = delete;

    TRawAttachment &Raw;
    Firebird::IStatement *Stmt = nullptr;
    Firebird::IMessageMetadata *Out = nullptr;
    Firebird::IMessageMetadata *In = nullptr; // nil: no parameter
};

// The rows of a prepared statement: numbers as doubles, texts as UTF-8, dates as their parts.
class TRawCursor
{
public:
    // When the statement has a parameter, param must point to a value: it is read without a test.
    // Without one it is ignored.
    TRawCursor(TRawStatement &stmt, Firebird::ITransaction *tra, const qint64 *param = nullptr)
        : m_st(stmt.Raw.St)
        , m_util(stmt.Raw.Master->getUtilInterface())
        , m_meta(stmt.Out)
        , m_buf(stmt.Out->getMessageLength(&m_st))
    {
        std::vector<char> in;
        if (stmt.In) {
            // The zeros also clear the parameter's Null flag, so the value counts as given.
            in.assign(stmt.In->getMessageLength(&m_st), 0);
            std::memcpy(&in[stmt.In->getOffset(&m_st, 0)], param, sizeof(qint64));
        }
        m_rs = stmt.Stmt->openCursor(&m_st, tra, stmt.In, stmt.In ? in.data() : nullptr, m_meta, 0);
    }
    ~TRawCursor() { m_rs->close(&m_st); }
    TRawCursor(const TRawCursor &) = delete;
    TRawCursor &operator=(const TRawCursor &) = delete;

    // Each call overwrites the buffer, so values must be taken before the next one. False means
    // the end of the rows; an error throws.
    bool Next() { return m_rs->fetchNext(&m_st, m_buf.data()) == Firebird::IStatus::RESULT_OK; }
    unsigned Columns() const { return m_meta->getCount(&m_st); }
    bool IsNull(unsigned i) const { return *reinterpret_cast<const short *>(&m_buf[m_meta->getNullOffset(&m_st, i)]); }
    // Only for a column described as a double, since the eight bytes are copied as they are. Null
    // gives 0, which IsNull tells from a real zero.
    double Number(unsigned i) const
    {
        double v = 0;
        if (!IsNull(i))
            std::memcpy(&v, &m_buf[m_meta->getOffset(&m_st, i)], sizeof v);
        return v;
    }
    QString Text(unsigned i) const
    {
        if (IsNull(i))
            return QString();
        const char *at = &m_buf[m_meta->getOffset(&m_st, i)];
        // A VARCHAR starts with its length in bytes, not characters: "Сыр" has 6 in UTF-8. Other
        // texts fill their whole length with blanks, hence the trimming, which takes leading
        // blanks too.
        if ((m_meta->getType(&m_st, i) & ~1u) == SQL_VARYING)
            return QString::fromUtf8(at + sizeof(short), *reinterpret_cast<const short *>(at));
        return QString::fromUtf8(at, m_meta->getLength(&m_st, i)).trimmed();
    }
    // A DATE column; false when Null.
    bool Date(unsigned i, unsigned &year, unsigned &month, unsigned &day) const
    {
        // On Null the three outputs keep what the caller had in them.
        if (IsNull(i))
            return false;
        ISC_DATE d;
        std::memcpy(&d, &m_buf[m_meta->getOffset(&m_st, i)], sizeof d);
        m_util->decodeDate(d, &year, &month, &day);
        return true;
    }

private:
    Firebird::ThrowStatusWrapper &m_st;
    Firebird::IUtil *m_util;
    Firebird::IMessageMetadata *m_meta;
    std::vector<char> m_buf;
    Firebird::IResultSet *m_rs = nullptr;
};

// Every row of a query, each column read as a double (Null as 0), in one read-only transaction.
inline void RawDoubleRows(TRawAttachment &raw, const QByteArray &sql, const std::function<void(const QList<double> &)> &row)
{
    TRawStatement stmt(raw, sql, TRawStatement::roAllAsDoubles);
    Firebird::ITransaction *tra = raw.Start(true);
    {
        // The inner block closes the cursor before its transaction is committed.
        TRawCursor rows(stmt, tra);
        // One list serves all rows; a callback that keeps rows must copy it, not hold the
        // reference.
        QList<double> values(rows.Columns());
        while (rows.Next()) {
            for (unsigned i = 0; i < rows.Columns(); ++i)
                values[i] = rows.Number(i);
            row(values);
        }
    }
    tra->commit(&raw.St);
}

// The texts of a query's second column by the ids of its first.
inline QHash<qint64, QString> RawTextsById(TRawAttachment &raw, const QByteArray &sql)
{
    QHash<qint64, QString> texts;
    TRawStatement stmt(raw, sql);
    Firebird::ITransaction *tra = raw.Start(true);
    // The cursor lives in the loop's own scope, so it is closed before the commit. An id seen
    // again replaces the earlier text, and a Null id is filed under 0. Ids pass through a double,
    // exact up to 2^53.
    for (TRawCursor rows(stmt, tra); rows.Next();)
        texts.insert(qint64(rows.Number(0)), rows.Text(1));
    tra->commit(&raw.St);
    return texts;
}
