// The template database built from vl-schema.sql: restored with gbak into a
// temporary folder, it must hold exactly the tables, columns, indexes, keys and
// sequence that the schema source declares, at version 1.5.6, with the rows
// every new database starts with.
#include "UVLUserVL.h"
#include "VlTemplateRestore.h"

#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace Firebird;

// Readable failure output for Qt texts.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Lists compared as one text per line, so that a failure shows a line diff.
std::string Lines(QStringList list, bool sort = true)
{
    if (sort)
        list.sort();
    return list.join(QLatin1Char('\n')).toStdString() + '\n';
}

// A minimal read-only client over the Firebird C++ interface: every column is
// fetched as UTF-8 text (the engine converts), Null as an empty optional.
class TFbReader
{
public:
    using TRow = QList<std::optional<QString>>;

    explicit TFbReader(const QString &path)
        : FMaster(fb_get_master_interface()), FStatus(FMaster->getStatus()),
          FProvider(FMaster->getDispatcher())
    {
        Guard([&](ThrowStatusWrapper &st) {
            IXpbBuilder *dpb = FMaster->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
            FAttachment = FProvider->attachDatabase(&st, path.toUtf8().constData(),
                                                    dpb->getBufferLength(&st), dpb->getBuffer(&st));
            dpb->dispose();
            FTransaction = FAttachment->startTransaction(&st, 0, nullptr);
        });
    }

    ~TFbReader()
    {
        ThrowStatusWrapper st(FStatus);
        try {
            if (FTransaction)
                FTransaction->commit(&st);
            if (FAttachment)
                FAttachment->detach(&st);
        } catch (const FbException &) {
        }
        FProvider->release();
        FStatus->dispose();
    }

    TFbReader(const TFbReader &) = delete;
    TFbReader &operator=(const TFbReader &) = delete;

    QList<TRow> Query(const QString &sql)
    {
        QList<TRow> rows;
        Guard([&](ThrowStatusWrapper &st) {
            const QByteArray text = sql.toUtf8();
            IStatement *stmt = FAttachment->prepare(&st, FTransaction, 0, text.constData(), 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata *meta = stmt->getOutputMetadata(&st);
            IMetadataBuilder *builder = meta->getBuilder(&st);
            const unsigned count = meta->getCount(&st);
            for (unsigned i = 0; i < count; ++i) {
                builder->setType(&st, i, SQL_VARYING);
                builder->setSubType(&st, i, 0);
                builder->setScale(&st, i, 0);
                builder->setCharSet(&st, i, 4); // UTF8
                builder->setLength(&st, i, 1024);
            }
            IMessageMetadata *out = builder->getMetadata(&st);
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
                    const unsigned char *p = &buffer[out->getOffset(&st, i)];
                    const auto len = *reinterpret_cast<const unsigned short *>(p);
                    row.append(QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len).trimmed());
                }
                rows.append(row);
            }
            rs->close(&st);
            stmt->free(&st);
            out->release();
            builder->release();
            meta->release();
        });
        return rows;
    }

    // The single value of a one-row, one-column query.
    std::optional<QString> Value(const QString &sql)
    {
        const QList<TRow> rows = Query(sql);
        if (rows.size() != 1 || rows.first().size() != 1)
            throw std::runtime_error("expected one value from: " + sql.toStdString());
        return rows.first().first();
    }

private:
    template <typename F>
    void Guard(F &&f)
    {
        ThrowStatusWrapper st(FStatus);
        try {
            f(st);
        } catch (const FbException &e) {
            char text[1024];
            FMaster->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
            throw std::runtime_error(text);
        }
    }

    IMaster *FMaster;
    IStatus *FStatus;
    IProvider *FProvider;
    IAttachment *FAttachment = nullptr;
    ITransaction *FTransaction = nullptr;
};

// What the schema source declares, read back from its text.
struct TSchemaSource
{
    QMap<QString, QStringList> Columns;     // table -> "NAME TYPE[ NOT NULL]" in order
    QStringList Indexes;                    // "NAME ON TABLE (A,B)[ UNIQUE][ DESC]"
    QStringList ForeignKeys;                // "TABLE.COLUMN -> REF ON UPDATE x ON DELETE y"
    QStringList Sequences;
};

QString CanonicalType(const QString &declared)
{
    return declared.simplified().toUpper();
}

TSchemaSource ReadSchemaSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));

    static const QRegularExpression tableRe(QStringLiteral(R"(^CREATE TABLE (\w+) \((.*)\)$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression columnRe(
        QStringLiteral(R"(^(\w+) (INTEGER|DOUBLE PRECISION|DATE|TIMESTAMP|TIME|VARCHAR\(\d+\)|BLOB SUB_TYPE \d+)(?=\s|$)(.*)$)"));
    static const QRegularExpression refRe(
        QStringLiteral(R"(REFERENCES (\w+) \(Id\)(.*)$)"));
    static const QRegularExpression indexRe(
        QStringLiteral(R"(^CREATE (UNIQUE )?(DESCENDING )?INDEX (\w+) ON (\w+) \(([^)]*)\)$)"));
    static const QRegularExpression alterFkRe(
        QStringLiteral(R"(^ALTER TABLE (\w+) ADD CONSTRAINT \w+ FOREIGN KEY \((\w+)\) (REFERENCES .*)$)"));
    static const QRegularExpression sequenceRe(QStringLiteral(R"(^CREATE SEQUENCE (\w+)$)"));

    auto fkText = [](const QString &table, const QString &column, const QString &tail) {
        const QRegularExpressionMatch m = refRe.match(tail.simplified());
        const QString rules = m.captured(2).toUpper();
        auto rule = [&](const QString &on) {
            const QRegularExpressionMatch r =
                QRegularExpression(QStringLiteral("ON %1 (CASCADE|NO ACTION|SET NULL|RESTRICT)").arg(on)).match(rules);
            return r.hasMatch() ? r.captured(1) : QStringLiteral("RESTRICT");
        };
        return QStringLiteral("%1.%2 -> %3 ON UPDATE %4 ON DELETE %5")
            .arg(table, column, m.captured(1).toUpper(), rule(QStringLiteral("UPDATE")),
                 rule(QStringLiteral("DELETE")));
    };

    TSchemaSource schema;
    for (const QString &raw : text.split(QLatin1Char(';'))) {
        const QString stmt = raw.trimmed();
        if (stmt.isEmpty())
            continue;
        if (const auto m = tableRe.match(stmt); m.hasMatch()) {
            const QString table = m.captured(1).toUpper();
            QStringList &cols = schema.Columns[table];
            for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
                QString def = line.trimmed();
                if (def.endsWith(QLatin1Char(',')))
                    def.chop(1);
                if (def.isEmpty())
                    continue;
                const auto c = columnRe.match(def);
                if (!c.hasMatch())
                    throw std::runtime_error("unreadable column line: " + def.toStdString());
                const QString name = c.captured(1).toUpper();
                const bool notNull = c.captured(3).contains(QStringLiteral("NOT NULL"));
                cols.append(name + QLatin1Char(' ') + CanonicalType(c.captured(2)) +
                            (notNull ? QStringLiteral(" NOT NULL") : QString()));
                if (c.captured(3).contains(QStringLiteral("REFERENCES")))
                    schema.ForeignKeys.append(fkText(table, name, c.captured(3)));
            }
        } else if (const auto i = indexRe.match(stmt); i.hasMatch()) {
            QStringList segs;
            for (const QString &s : i.captured(5).split(QLatin1Char(',')))
                segs.append(s.trimmed().toUpper());
            schema.Indexes.append(QStringLiteral("%1 ON %2 (%3)%4%5")
                                      .arg(i.captured(3).toUpper(), i.captured(4).toUpper(), segs.join(QLatin1Char(',')),
                                           i.captured(1).isEmpty() ? QString() : QStringLiteral(" UNIQUE"),
                                           i.captured(2).isEmpty() ? QString() : QStringLiteral(" DESC")));
        } else if (const auto a = alterFkRe.match(stmt.simplified()); a.hasMatch()) {
            schema.ForeignKeys.append(fkText(a.captured(1).toUpper(), a.captured(2).toUpper(), a.captured(3)));
        } else if (const auto s = sequenceRe.match(stmt); s.hasMatch()) {
            schema.Sequences.append(s.captured(1).toUpper());
        } else {
            throw std::runtime_error("statement the test does not know: " + stmt.toStdString());
        }
    }
    return schema;
}

QString TypeText(int type, int subType, const std::optional<QString> &charLength)
{
    switch (type) {
    case 8: return QStringLiteral("INTEGER");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARCHAR(%1)").arg(charLength.value_or(QStringLiteral("?")));
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default: return QStringLiteral("TYPE%1").arg(type);
    }
}

// The tables of the program at 1.5.6 (every table that step 1.5.0 gave its
// generator, which is every table of the program).
const QStringList ProgramTables = {
    "ACCOUNT", "ACCOUNTGROUP", "ACCOUNTTOTALBYDATE", "BORROWING", "BORROWINGPAYMENT", "BUDGET",
    "BUDGETCONSTRAINT", "BUDGETNODE", "BUDGETNODEITEM", "CALENDAREVENT", "CALENDAREXPENSE",
    "CALENDAREXPENSEEXECUTE", "CALENDAREXPENSEEXECUTEITEM", "CALENDARINCOME", "CALENDARINCOMEEXECUTE",
    "CALENDARINCOMEEXECUTEITEM", "CALENDARLABEL", "CALENDARMONEYTRANSFER", "CALENDARMONEYTRANSFEREXECUTE",
    "CALENDARNOTE", "CALENDARREMIND", "COMMGROUP", "COMMODITY", "COMMPRICE", "DBINFO", "DEFAULTSETTINGS",
    "DEFAULTSETTINGSITEM", "EXPENSE", "EXPENSEITEM", "EXPENSEPLAN", "EXPENSEPLANITEM", "INCOME", "INCOMEITEM",
    "INCOMEPLAN", "INCOMEPLANITEM", "LENDING", "LENDINGPAYMENT", "MONEYEXCHANGE", "MONEYTRANSFER",
    "MONEYTRANSFERPLAN", "MONEYTYPE", "MONEYTYPERATE", "MONEYTYPERATESOURCE", "ORGANIZATION",
    "ORGANIZATIONGROUP", "STOREDREPORT", "STOREDREPORTGROUP", "UNITTYPE", "USERVL", "USERSETTINGS",
    "USERSETTINGSCODE"};

class SchemaTemplate : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Dir->isValid());
        const QString db = Dir->filePath(QStringLiteral("vl.fdb"));

        const QString error = RestoreTemplateDatabase(db);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        Db = std::make_unique<TFbReader>(db);
        Source = std::make_unique<TSchemaSource>(ReadSchemaSource(QStringLiteral(VELMORA_SCHEMA_SQL)));
    }

    static void TearDownTestSuite()
    {
        Db.reset();
        Source.reset();
        Dir.reset();
    }

    void SetUp() override
    {
        if (!Db || !Source)
            GTEST_SKIP() << "the template could not be restored";
    }

    // Columns of every user table: table -> "NAME TYPE[ NOT NULL]" in position order.
    static QMap<QString, QStringList> DatabaseColumns()
    {
        QMap<QString, QStringList> result;
        const auto rows = Db->Query(QStringLiteral(
            "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
            "f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
            "FROM RDB$RELATION_FIELDS rf "
            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
            "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 "
            "ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"));
        for (const auto &row : rows)
            result[*row[0]].append(*row[1] + QLatin1Char(' ') +
                                   TypeText(row[2]->toInt(), row[3].value_or(QStringLiteral("0")).toInt(), row[4]) +
                                   (row[5]->toInt() ? QStringLiteral(" NOT NULL") : QString()));
        return result;
    }

    static inline std::unique_ptr<QTemporaryDir> Dir;
    static inline std::unique_ptr<TFbReader> Db;
    static inline std::unique_ptr<TSchemaSource> Source;
};

TEST_F(SchemaTemplate, HoldsExactlyTheProgramTables)
{
    QStringList tables;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL")))
        tables.append(*row[0]);
    EXPECT_EQ(Lines(tables), Lines(ProgramTables));
    EXPECT_EQ(Lines(Source->Columns.keys()), Lines(ProgramTables));
}

TEST_F(SchemaTemplate, ColumnsMatchTheSchemaSource)
{
    const QMap<QString, QStringList> actual = DatabaseColumns();
    for (const QString &table : ProgramTables)
        EXPECT_EQ(Lines(actual.value(table), false), Lines(Source->Columns.value(table), false))
            << "table " << table.toStdString();
}

// The end state of the update steps, checked against the database without the
// schema source, so that a slip in the source cannot hide itself.
TEST_F(SchemaTemplate, ColumnsLeftByTheUpdateSteps)
{
    const QMap<QString, QStringList> actual = DatabaseColumns();
    struct TCase { const char *Table; const char *Column; const char *Expected; };
    const TCase cases[] = {
        {"MONEYTRANSFER", "ORGANIZATION", "ORGANIZATION INTEGER NOT NULL"},          // 1.2.9
        {"MONEYTRANSFER", "COMM", "COMM INTEGER NOT NULL"},                          // 1.2.9
        {"MONEYTRANSFER", "FEEDESTPERCENT", "FEEDESTPERCENT DOUBLE PRECISION"},      // 1.0.4
        {"MONEYEXCHANGE", "COMM", "COMM INTEGER NOT NULL"},                          // 1.2.9
        {"BORROWINGPAYMENT", "PRINCIPAL", "PRINCIPAL DOUBLE PRECISION"},             // 1.3.5
        {"LENDINGPAYMENT", "INTEREST", "INTEREST DOUBLE PRECISION"},                 // 1.3.5
        {"LENDINGPAYMENT", "PAYMENTTYPE", "PAYMENTTYPE INTEGER NOT NULL"},           // 1.3.5
        {"INCOMEITEM", "QTY", "QTY DOUBLE PRECISION NOT NULL"},                      // 1.4.4
        {"CALENDAREXPENSEEXECUTEITEM", "IDX", "IDX INTEGER NOT NULL"},               // 1.4.7
        {"EXPENSEPLANITEM", "IDX", "IDX INTEGER NOT NULL"},                          // 1.4.7
        {"COMMODITY", "RECALCATTR", "RECALCATTR INTEGER NOT NULL"},                  // 1.4.9
        {"UNITTYPE", "RECALCATTR", "RECALCATTR INTEGER NOT NULL"},                   // 1.4.9
        {"STOREDREPORT", "REPORTFILTER", "REPORTFILTER BLOB SUB_TYPE 0"},            // 1.0.1, 1.2.3
        {"STOREDREPORT", "REPORTFILTERREGCODE", "REPORTFILTERREGCODE INTEGER"},      // 1.4.20
        {"DBINFO", "LASTUPDATED", "LASTUPDATED TIMESTAMP"},                          // 1.2.5
        {"MONEYTYPERATESOURCE", "CODE", "CODE VARCHAR(8) NOT NULL"},                 // 1.4.14
        {"BUDGET", "INCLUDECREDITINTEREST", "INCLUDECREDITINTEREST INTEGER NOT NULL"}, // 1.3.0
        {"BUDGETCONSTRAINT", "REMARKS", "REMARKS VARCHAR(512)"},                     // 1.4.8
        {"COMMPRICE", "PRICEDATE", "PRICEDATE DATE NOT NULL"},                       // 1.5.3
    };
    for (const TCase &c : cases) {
        const QStringList cols = actual.value(QString::fromLatin1(c.Table));
        const QString prefix = QString::fromLatin1(c.Column) + QLatin1Char(' ');
        QString found;
        for (const QString &col : cols)
            if (col.startsWith(prefix))
                found = col;
        EXPECT_EQ(found, QString::fromLatin1(c.Expected)) << c.Table << "." << c.Column;
    }

    // Tables that lost their ids: account totals (1.4.16) and prices (1.5.3).
    for (const char *table : {"ACCOUNTTOTALBYDATE", "COMMPRICE"}) {
        for (const QString &col : actual.value(QString::fromLatin1(table))) {
            EXPECT_FALSE(col.startsWith(QStringLiteral("ID ")) || col.startsWith(QStringLiteral("OBJVERSION ")))
                << table << ": " << col.toStdString();
        }
    }

    // Step 1.2.3: no BLOB of the program keeps another sub-type.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        for (const QString &col : it.value()) {
            if (col.contains(QStringLiteral(" BLOB "))) {
                EXPECT_TRUE(col.contains(QStringLiteral("BLOB SUB_TYPE 0")))
                    << it.key().toStdString() << ": " << col.toStdString();
            }
        }
    }
}

TEST_F(SchemaTemplate, IndexesMatchTheSchemaSource)
{
    QMap<QString, QStringList> segments;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT RDB$INDEX_NAME, RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS "
             "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION")))
        segments[*row[0]].append(*row[1]);

    QStringList indexes;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, COALESCE(i.RDB$UNIQUE_FLAG, 0), "
             "COALESCE(i.RDB$INDEX_TYPE, 0) FROM RDB$INDICES i "
             "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
             "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")))
        indexes.append(QStringLiteral("%1 ON %2 (%3)%4%5")
                           .arg(*row[0], *row[1], segments.value(*row[0]).join(QLatin1Char(',')),
                                row[2]->toInt() ? QStringLiteral(" UNIQUE") : QString(),
                                row[3]->toInt() ? QStringLiteral(" DESC") : QString()));
    EXPECT_EQ(Lines(indexes), Lines(Source->Indexes));

    // The index of cross rates keeps the name of the unique constraint it
    // replaced (1.4.1) but is not unique; the price cache has no unique index.
    EXPECT_TRUE(indexes.contains(
        QStringLiteral("UNQ_MONEYTYPERATE ON MONEYTYPERATE (BUYMONEYTYPE,SELLMONEYTYPE,RATEDATE) DESC")));
    EXPECT_TRUE(indexes.contains(
        QStringLiteral("INCOME_ITEM_LAST_PRICE ON INCOMEITEM (COMM,TRADEPLACE,TRANSFERDATE,ID) UNIQUE DESC")));
    EXPECT_EQ(Db->Value(QStringLiteral(
                  "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'COMMPRICE' AND RDB$UNIQUE_FLAG = 1")),
              QStringLiteral("0"));
}

TEST_F(SchemaTemplate, EveryTableWithIdHasItAsPrimaryKey)
{
    QStringList keyed;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT c.RDB$RELATION_NAME, s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
             "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
             "WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")))
        keyed.append(*row[0] + QLatin1Char('.') + *row[1]);
    QStringList expected;
    for (const QString &table : ProgramTables)
        if (table != QLatin1String("ACCOUNTTOTALBYDATE") && table != QLatin1String("COMMPRICE"))
            expected.append(table + QStringLiteral(".ID"));
    EXPECT_EQ(Lines(keyed), Lines(expected));
}

TEST_F(SchemaTemplate, ForeignKeysMatchTheSchemaSourceAndCascadeOnUpdate)
{
    QStringList keys;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT c.RDB$RELATION_NAME, s.RDB$FIELD_NAME, c2.RDB$RELATION_NAME, r.RDB$UPDATE_RULE, "
             "r.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS c "
             "JOIN RDB$INDEX_SEGMENTS s ON c.RDB$INDEX_NAME = s.RDB$INDEX_NAME "
             "JOIN RDB$REF_CONSTRAINTS r ON c.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME "
             "JOIN RDB$RELATION_CONSTRAINTS c2 ON r.RDB$CONST_NAME_UQ = c2.RDB$CONSTRAINT_NAME "
             "WHERE c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"))) {
        keys.append(QStringLiteral("%1.%2 -> %3 ON UPDATE %4 ON DELETE %5")
                        .arg(*row[0], *row[1], *row[2], *row[3], *row[4]));
        // Step 1.4.11 and every later key.
        EXPECT_EQ(*row[3], QStringLiteral("CASCADE")) << keys.last().toStdString();
        EXPECT_NE(*row[4], QStringLiteral("RESTRICT")) << keys.last().toStdString();
    }
    EXPECT_EQ(Lines(keys), Lines(Source->ForeignKeys));

    // Deletes that the steps made cascade.
    for (const char *key : {
             "CALENDAREXPENSEEXECUTEITEM.EXPENSEEXECUTE -> CALENDAREXPENSEEXECUTE ON UPDATE CASCADE ON DELETE CASCADE",
             "CALENDARINCOMEEXECUTEITEM.INCOMEEXECUTE -> CALENDARINCOMEEXECUTE ON UPDATE CASCADE ON DELETE CASCADE",
             "CALENDARMONEYTRANSFER.CALENDAREVENT -> CALENDAREVENT ON UPDATE CASCADE ON DELETE CASCADE",
             "CALENDARMONEYTRANSFEREXECUTE.CALENDARREMIND -> CALENDARREMIND ON UPDATE CASCADE ON DELETE CASCADE",
             "BORROWINGPAYMENT.CREDIT -> BORROWING ON UPDATE CASCADE ON DELETE CASCADE",
             "USERSETTINGSCODE.USERSETTINGS -> USERSETTINGS ON UPDATE CASCADE ON DELETE CASCADE",
             "COMMPRICE.COMM -> COMMODITY ON UPDATE CASCADE ON DELETE CASCADE",
             "STOREDREPORT.PARENT -> STOREDREPORTGROUP ON UPDATE CASCADE ON DELETE NO ACTION"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key))) << key;
}

TEST_F(SchemaTemplate, OneSequenceGivesAllIds)
{
    QStringList sequences;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        sequences.append(*row[0]);
    EXPECT_EQ(sequences, QStringList{QStringLiteral("IDGEN")});
    EXPECT_EQ(Source->Sequences, QStringList{QStringLiteral("IDGEN")});

    // The next id is above every id the template rows took.
    const qint64 next = Db->Value(QStringLiteral("SELECT GEN_ID(IdGen, 0) FROM RDB$DATABASE"))->toLongLong();
    const qint64 maxId = Db->Value(QStringLiteral(
        "SELECT MAX(Id) FROM (SELECT Id FROM DBInfo UNION ALL SELECT Id FROM CommGroup UNION ALL "
        "SELECT Id FROM Commodity UNION ALL SELECT Id FROM CalendarLabel UNION ALL SELECT Id FROM UserVL)"))
                             ->toLongLong();
    EXPECT_GE(next, maxId);
    EXPECT_GT(maxId, 0);
}

TEST_F(SchemaTemplate, TextsAreWindows1251AndNamesFoldCyrillic)
{
    EXPECT_EQ(Db->Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")), QStringLiteral("WIN1251"));
    EXPECT_EQ(Db->Value(QStringLiteral(
                  "SELECT COUNT(*) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                  "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                  "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND f.RDB$FIELD_TYPE = 37 "
                  "AND f.RDB$CHARACTER_SET_ID <> (SELECT RDB$CHARACTER_SET_ID FROM RDB$CHARACTER_SETS "
                  "WHERE RDB$CHARACTER_SET_NAME = 'WIN1251')")),
              QStringLiteral("0"));
    // Mirrors are UPPER of WIN1251 text, so the character set must fold Cyrillic.
    EXPECT_EQ(Db->Value(QStringLiteral(
                  "SELECT UPPER(CAST('Служебные ёж' AS VARCHAR(20) CHARACTER SET WIN1251)) FROM RDB$DATABASE")),
              QStringLiteral("СЛУЖЕБНЫЕ ЁЖ"));
    EXPECT_EQ(Db->Value(QStringLiteral("SELECT UPPER(Name) FROM UserVL")), QStringLiteral("ПОЛЬЗОВАТЕЛЬ"));
}

TEST_F(SchemaTemplate, InformationRowIsAtVersion156WithoutDates)
{
    const auto rows = Db->Query(QStringLiteral(
        "SELECT MajorVersion, MinorVersion, ReleaseVersion, CreateDate, LastUpdated FROM DBInfo"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], QStringLiteral("1"));
    EXPECT_EQ(rows[0][1], QStringLiteral("5"));
    EXPECT_EQ(rows[0][2], QStringLiteral("6"));
    EXPECT_FALSE(rows[0][3].has_value()); // filled at the first start
    EXPECT_FALSE(rows[0][4].has_value());
}

TEST_F(SchemaTemplate, HoldsTheRowsTheUpdateStepsCreate)
{
    QStringList service;
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT c.Name, c.Name_mir, c.RecalcAttr FROM Commodity c JOIN CommGroup g ON g.Id = c.Parent "
             "WHERE g.Name = 'Служебные' AND g.Name_Mir = 'СЛУЖЕБНЫЕ' ORDER BY c.Id")))
        service.append(row[0].value_or(QString()) + QLatin1Char('|') + row[1].value_or(QString()) +
                       QLatin1Char('|') + row[2].value_or(QString()));
    EXPECT_EQ(service, (QStringList{
                           QStringLiteral("Обмен валюты|ОБМЕН ВАЛЮТЫ|0"), QStringLiteral("Перевод|ПЕРЕВОД|0"),
                           QStringLiteral("Кредит|КРЕДИТ|0"),
                           QStringLiteral("Проценты по кредиту|ПРОЦЕНТЫ ПО КРЕДИТУ|0"),
                           QStringLiteral("Гашение кредита|ГАШЕНИЕ КРЕДИТА|0"), QStringLiteral("Займ|ЗАЙМ|0"),
                           QStringLiteral("Проценты по займу|ПРОЦЕНТЫ ПО ЗАЙМУ|0"),
                           QStringLiteral("Гашение займа|ГАШЕНИЕ ЗАЙМА|0")}));

    const auto label = Db->Query(QStringLiteral("SELECT Name, Name_mir, Color FROM CalendarLabel"));
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label[0][0], QStringLiteral("Долг"));
    EXPECT_EQ(label[0][1], QStringLiteral("ДОЛГ"));
    EXPECT_EQ(label[0][2], QStringLiteral("65535"));
}

TEST_F(SchemaTemplate, OneUserWithTheHashOfTheEmptyPassword)
{
    const auto users = Db->Query(QStringLiteral(
        "SELECT Name, Name_mir, CAST(PasswordHash AS VARCHAR(128) CHARACTER SET OCTETS) FROM UserVL"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0][0], QStringLiteral("Пользователь"));
    EXPECT_EQ(users[0][1], QStringLiteral("ПОЛЬЗОВАТЕЛЬ"));
    EXPECT_EQ(users[0][2], HashPassword(QString()));
}

} // namespace
