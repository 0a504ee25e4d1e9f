/*
 * Reads the structure of a Firebird database as plain text lines, so that two schemas can be
 * compared as lists of strings. TFbReader opens the file and returns query results as optional
 * strings, with Guard turning Firebird errors into standard exceptions. ReadSchemaMetadata runs a
 * series of catalog queries through it and formats tables, columns, keys, indexes, foreign keys
 * and sequences. Names the engine generates are left out of keys and foreign keys, since they can
 * differ between databases of the same structure.
 */
#include "SchemaMetadata.h"

#include <QRegularExpression>

#include <stdexcept>
#include <vector>

using namespace Firebird;

// Takes the list by value, so sorting leaves the caller's order alone. The text ends with a line
// break even for an empty list, which gives a single "\n".
std::string Lines(QStringList list, bool sort)
{
    if (sort)
        list.sort();
    return list.join(QLatin1Char('\n')).toStdString() + '\n';
}

namespace {

// Runs f with a status that throws on errors, and rethrows a Firebird error as std::runtime_error
// with its formatted message, so callers need not know the Firebird exception type.
template <typename F>
void Guard(IMaster *master, IStatus *status, F &&f)
{
    ThrowStatusWrapper st(status);
    try {
        f(st);
    } catch (const FbException &e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        throw std::runtime_error(text);
    }
}

} // namespace

// FStatus and FProvider are obtained from FMaster, so FMaster has to be declared before them in
// the class.
TFbReader::TFbReader(const QString &path)
    : FMaster(fb_get_master_interface()), FStatus(FMaster->getStatus()), FProvider(FMaster->getDispatcher())
{
    Guard(FMaster, FStatus, [&](ThrowStatusWrapper &st) {
        IXpbBuilder *dpb = FMaster->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        // Engine12 is the Firebird 3 engine loaded into this process. The file is opened directly,
        // without a server, which is why a user name is enough and no password is given.
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        FAttachment = FProvider->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
        dpb->dispose();
        // This one transaction, with default parameters, serves every query until the destructor.
        FTransaction = FAttachment->startTransaction(&st, 0, nullptr);
    });
}

TFbReader::~TFbReader()
{
    ThrowStatusWrapper st(FStatus);
    try {
        // The transaction has to end before the detach, as Firebird refuses to detach with one
        // still open. Errors are swallowed because an exception leaving a destructor would end the
        // program.
        if (FTransaction)
            FTransaction->commit(&st);
        if (FAttachment)
            FAttachment->detach(&st);
    } catch (const FbException &) {
    }
    FProvider->release();
    FStatus->dispose();
}

// Has the engine convert every column to text, so one reading loop serves all types. A Null
// becomes an empty optional, distinct from an empty string.
QList<TFbReader::TRow> TFbReader::Query(const QString &sql)
{
    QList<TRow> rows;
    Guard(FMaster, FStatus, [&](ThrowStatusWrapper &st) {
        const QByteArray text = sql.toUtf8();
        IStatement *stmt =
            FAttachment->prepare(&st, FTransaction, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        IMetadataBuilder *builder = meta->getBuilder(&st);
        const unsigned count = meta->getCount(&st);
        // Each column is redefined as a UTF-8 VARCHAR of up to 1024 bytes, whatever its real type.
        // A longer value makes the fetch fail instead of being cut short.
        for (unsigned i = 0; i < count; ++i) {
            builder->setType(&st, i, SQL_VARYING);
            builder->setSubType(&st, i, 0);
            builder->setScale(&st, i, 0);
            builder->setCharSet(&st, i, 4); // UTF8
            builder->setLength(&st, i, 1024);
        }
        IMessageMetadata *out = builder->getMetadata(&st);
        // One buffer holds a whole row and is overwritten by each fetch, so the cells are copied
        // out before the next one.
        std::vector<unsigned char> buffer(out->getMessageLength(&st));
        IResultSet *rs = stmt->openCursor(&st, FTransaction, nullptr, nullptr, out, 0);
        while (rs->fetchNext(&st, buffer.data()) == int{IStatus::RESULT_OK}) {
            TRow row;
            for (unsigned i = 0; i < count; ++i) {
                const auto isNull = *reinterpret_cast<const short *>(&buffer[out->getNullOffset(&st, i)]);
                if (isNull) {
                    row.append(std::nullopt);
                    continue;
                }
                // A VARCHAR in the message is a two-byte length followed by the characters: for
                // "MONEY" the length is 5 and the text starts at p + 2. Trimming removes the
                // blanks that pad CHAR columns, such as catalog names.
                const unsigned char *p = &buffer[out->getOffset(&st, i)];
                const auto len = *reinterpret_cast<const unsigned short *>(p);
                row.append(QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len).trimmed());
            }
            rows.append(row);
        }
        // A successful close and free also give up these interfaces, so only the metadata objects
        // need a release.
        rs->close(&st);
        stmt->free(&st);
        out->release();
        builder->release();
        meta->release();
    });
    return rows;
}

// Throws unless the result is exactly one row of one column. An empty optional therefore means a
// Null in the database, not a missing row.
std::optional<QString> TFbReader::Value(const QString &sql)
{
    const QList<TRow> rows = Query(sql);
    if (rows.size() != 1 || rows.first().size() != 1)
        throw std::runtime_error("expected one value from: " + sql.toStdString());
    return rows.first().first();
}

// A row holding 1 and Null becomes "1|<null>".
QStringList TFbReader::Texts(const QString &sql)
{
    QStringList out;
    for (const TRow &row : Query(sql)) {
        QStringList cells;
        for (const auto &cell : row)
            cells << cell.value_or(QStringLiteral("<null>"));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Translates the catalog's field type codes to SQL names. The subtype shows only for blobs, and
// scale is not passed in, so a NUMERIC column appears as the integer type that stores it. An
// unlisted code stays visible, as 23 does in "TYPE23".
QString TypeText(int type, int subType, const std::optional<QString> &charLength)
{
    switch (type) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 16: return QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 14: return QStringLiteral("CHAR(%1)").arg(charLength.value_or(QStringLiteral("?")));
    case 37: return QStringLiteral("VARCHAR(%1)").arg(charLength.value_or(QStringLiteral("?")));
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

// Matches whole names such as INTEG_12 or RDB$PRIMARY3, which the engine gives to unnamed
// constraints and indexes. Their numbers follow the order of creation, not the structure.
bool IsEngineName(const QString &name)
{
    static const QRegularExpression engine(QStringLiteral(R"(^(INTEG_\d+|RDB\$\w+)$)"));
    return engine.match(name).hasMatch();
}

// Queries without ORDER BY return rows in no promised order, so compare those lists sorted, for
// example through Lines. Columns are the exception: they keep their position within the table.
TSchemaMetadata ReadSchemaMetadata(TFbReader &db)
{
    TSchemaMetadata m;
    for (const auto &row : db.Query(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL")))
        m.Tables.append(*row[0]);

    // Gives entries such as "NAME VARCHAR(50) NOT NULL". The column's own null flag and default
    // win over those of its domain. Defaults are squeezed and upper-cased, so "default  0" equals
    // "DEFAULT 0". Views are not filtered out here, unlike in Tables.
    for (const auto &row : db.Query(QStringLiteral(
             "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
             "f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
             "COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) "
             "FROM RDB$RELATION_FIELDS rf "
             "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
             "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
             "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 "
             "ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION")))
        m.Columns[*row[0]].append(*row[1] + QLatin1Char(' ') +
                                  TypeText(row[2]->toInt(), row[3].value_or(QStringLiteral("0")).toInt(), row[4]) +
                                  (row[5]->toInt() ? QStringLiteral(" NOT NULL") : QString()) +
                                  (row[6] ? QLatin1Char(' ') + row[6]->simplified().toUpper() : QString()));

    // Loaded once for all indexes and ordered by position, because the order of columns is part of
    // a compound key.
    QMap<QString, QStringList> segments;
    for (const auto &row : db.Query(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS "
                                                   "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION")))
        segments[*row[0]].append(*row[1]);
    // An index on A then B gives "A,B"; one without segments, such as an expression index, gives
    // an empty text.
    auto segs = [&](const QString &index) { return segments.value(index).join(QLatin1Char(',')); };

    // An unnamed key reads "ACCOUNT PRIMARY KEY (ID)"; a name chosen in the schema is put in
    // front.
    for (const auto &row : db.Query(QStringLiteral(
             "SELECT RDB$CONSTRAINT_NAME, RDB$RELATION_NAME, RDB$CONSTRAINT_TYPE, RDB$INDEX_NAME "
             "FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE')")))
        m.Keys.append((IsEngineName(*row[0]) ? QString() : *row[0] + QLatin1Char(' ')) +
                      QStringLiteral("%1 %2 (%3)").arg(*row[1], *row[2], segs(*row[3])));

    // Indexes that back a constraint are skipped, as they are already described by the keys and
    // foreign keys.
    for (const auto &row : db.Query(QStringLiteral(
             "SELECT i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, COALESCE(i.RDB$UNIQUE_FLAG, 0), "
             "COALESCE(i.RDB$INDEX_TYPE, 0), COALESCE(i.RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES i "
             "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
             "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")))
        m.Indexes.append(QStringLiteral("%1 ON %2 (%3)%4%5%6")
                             .arg(*row[0], *row[1], segs(*row[0]),
                                  row[2]->toInt() ? QStringLiteral(" UNIQUE") : QString(),
                                  row[3]->toInt() ? QStringLiteral(" DESC") : QString(),
                                  row[4]->toInt() ? QStringLiteral(" INACTIVE") : QString()));

    // The join through RDB$REF_CONSTRAINTS leads from the foreign key to the key it refers to, and
    // so to the target table.
    for (const auto &row : db.Query(QStringLiteral(
             "SELECT c.RDB$CONSTRAINT_NAME, c.RDB$RELATION_NAME, c.RDB$INDEX_NAME, c2.RDB$RELATION_NAME, "
             "r.RDB$UPDATE_RULE, r.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS c "
             "JOIN RDB$REF_CONSTRAINTS r ON c.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME "
             "JOIN RDB$RELATION_CONSTRAINTS c2 ON r.RDB$CONST_NAME_UQ = c2.RDB$CONSTRAINT_NAME "
             "WHERE c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"))) {
        const QString column = *row[1] + QLatin1Char('.') + segs(*row[2]);
        // Reads like "ACCOUNT.COMM -> COMM ON UPDATE CASCADE ON DELETE SET NULL". Only the target
        // table is given, not its columns.
        m.ForeignKeys.append(
            QStringLiteral("%1 -> %2 ON UPDATE %3 ON DELETE %4").arg(column, *row[3], *row[4], *row[5]));
        // Chosen names go to a separate list, so the references themselves can be compared even
        // where the names differ.
        if (!IsEngineName(*row[0]))
            m.ForeignKeyNames.append(column + QLatin1Char(' ') + *row[0]);
    }

    // The system flag leaves out the engine's own generators; only names are read, not current
    // values.
    for (const auto &row : db.Query(QStringLiteral(
             "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        m.Sequences.append(*row[0]);
    return m;
}
