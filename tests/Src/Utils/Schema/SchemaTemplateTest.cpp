// The template database built from vl-schema.sql: restored with gbak into a
// temporary folder, it must hold exactly the tables, columns, indexes, keys and
// sequence that the schema source declares, at version 1.5.9, with the rows
// every new database starts with.
#include "UVLUserVL.h"
#include "SchemaMetadata.h"
#include "VlTemplateRestore.h"

#include <gtest/gtest.h>
#include "QtPrinters.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>


namespace {

// What the schema source declares, read back from its text.
struct TSchemaSource
{
    // Holds names and types in upper case and only the NOT NULL flag of what follows the type, the
    // spelling the comparison with TSchemaMetadata::Columns relies on. PRIMARY KEY is not kept
    // here; EveryTableWithIdHasItAsPrimaryKey asks the database for it.
    QMap<QString, QStringList> Columns;     // table -> "NAME TYPE[ NOT NULL]" in order
    QStringList Indexes;                    // "NAME ON TABLE (A,B)[ UNIQUE][ DESC]"
    // Collects keys written inside a column line and keys added by ALTER TABLE in the same form,
    // so the place of the declaration does not matter.
    QStringList ForeignKeys;                // "TABLE.COLUMN -> REF ON UPDATE x ON DELETE y"
    QStringList Sequences;
};

// Trims, folds each run of white space to one space and upper-cases, so " Double  precision" gives
// "DOUBLE PRECISION".
QString CanonicalType(const QString &declared)
{
    return declared.simplified().toUpper();
}

// Strips the comments, cuts the text at semicolons and matches each statement against four
// patterns: table, index, foreign key and sequence. The patterns are case-sensitive and anchored
// at both ends, so a statement in another form throws instead of dropping out of the comparison.
// No statement may hold a semicolon of its own, for the split knows nothing of quotes.
TSchemaSource ReadSchemaSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QString text = QString::fromUtf8(file.readAll());
    // Goes before the split, because a semicolon inside a comment would cut a statement in two.
    // The line end stays, so "Id INTEGER, -- key" is still a line of its own and, once trimmed,
    // ends in its comma.
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));

    // The dot must match line ends, as the body spans many lines. The greedy body runs to the last
    // bracket of the statement, so the one that closes VARCHAR(8) does not end it.
    static const QRegularExpression tableRe(QStringLiteral(R"(^CREATE TABLE (\w+) \((.*)\)$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // "Code VARCHAR(8) NOT NULL" splits into "Code", "VARCHAR(8)" and " NOT NULL". The lookahead
    // demands that the type ends there, so INTEGERS is refused. A constraint on a line of its own,
    // such as PRIMARY KEY (Id), does not match either and makes the reader throw: keys have to
    // stand with their column.
    static const QRegularExpression columnRe(
        QStringLiteral(R"(^(\w+) (INTEGER|DOUBLE PRECISION|DATE|TIMESTAMP|TIME|VARCHAR\(\d+\)|BLOB SUB_TYPE \d+)(?=\s|$)(.*)$)"));
    // Accepts only a reference to the column Id, and hands everything after it on as the text of
    // the rules.
    static const QRegularExpression refRe(
        QStringLiteral(R"(REFERENCES (\w+) \(Id\)(.*)$)"));
    static const QRegularExpression indexRe(
        QStringLiteral(R"(^CREATE (UNIQUE )?(DESCENDING )?INDEX (\w+) ON (\w+) \(([^)]*)\)$)"));
    // The constraint's name is matched but not captured: ForeignKeys compares keys by table,
    // column, target and rules.
    static const QRegularExpression alterFkRe(
        QStringLiteral(R"(^ALTER TABLE (\w+) ADD CONSTRAINT \w+ FOREIGN KEY \((\w+)\) (REFERENCES .*)$)"));
    static const QRegularExpression sequenceRe(QStringLiteral(R"(^CREATE SEQUENCE (\w+)$)"));

    // Builds the line of one key from its REFERENCES clause. For table BORROWINGPAYMENT and column
    // CREDIT, "REFERENCES Borrowing (Id) ON UPDATE CASCADE ON DELETE CASCADE" gives
    // "BORROWINGPAYMENT.CREDIT -> BORROWING ON UPDATE CASCADE ON DELETE CASCADE".
    auto fkText = [](const QString &table, const QString &column, const QString &tail) {
        const QRegularExpressionMatch m = refRe.match(tail.simplified());
        const QString rules = m.captured(2).toUpper();
        auto rule = [&](const QString &on) {
            // Searches for each rule by its own keyword, so ON DELETE may stand before ON UPDATE
            // or without it.
            const QRegularExpressionMatch r =
                QRegularExpression(QStringLiteral("ON %1 (CASCADE|NO ACTION|SET NULL|RESTRICT)").arg(on)).match(rules);
            // Firebird records RESTRICT for a key declared without a rule, so a missing clause has
            // to read the same here.
            return r.hasMatch() ? r.captured(1) : QStringLiteral("RESTRICT");
        };
        return QStringLiteral("%1.%2 -> %3 ON UPDATE %4 ON DELETE %5")
            .arg(table, column, m.captured(1).toUpper(), rule(QStringLiteral("UPDATE")),
                 rule(QStringLiteral("DELETE")));
    };

    TSchemaSource schema;
    for (const QString &raw : text.split(QLatin1Char(';'))) {
        const QString stmt = raw.trimmed();
        // The piece after the last semicolon is empty, as is one that held nothing but comments.
        if (stmt.isEmpty())
            continue;
        if (const auto m = tableRe.match(stmt); m.hasMatch()) {
            const QString table = m.captured(1).toUpper();
            // The reference stays valid through the loop, since nothing else is inserted into
            // Columns meanwhile; the keys go to another member.
            QStringList &cols = schema.Columns[table];
            // Cuts at line ends, not at commas, so the source has to keep one column to a line.
            for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
                QString def = line.trimmed();
                // The last column of a table has no comma, hence the test before the cut.
                if (def.endsWith(QLatin1Char(',')))
                    def.chop(1);
                if (def.isEmpty())
                    continue;
                const auto c = columnRe.match(def);
                // Throws rather than skips, so a type missing from columnRe shows up as itself and
                // not as a puzzling difference in the columns.
                if (!c.hasMatch())
                    throw std::runtime_error("unreadable column line: " + def.toStdString());
                const QString name = c.captured(1).toUpper();
                // "Id INTEGER NOT NULL PRIMARY KEY" becomes "ID INTEGER NOT NULL"; the rest of the
                // tail is looked at only for REFERENCES.
                const bool notNull = c.captured(3).contains(QStringLiteral("NOT NULL"));
                cols.append(name + QLatin1Char(' ') + CanonicalType(c.captured(2)) +
                            (notNull ? QStringLiteral(" NOT NULL") : QString()));
                if (c.captured(3).contains(QStringLiteral("REFERENCES")))
                    schema.ForeignKeys.append(fkText(table, name, c.captured(3)));
            }
        } else if (const auto i = indexRe.match(stmt); i.hasMatch()) {
            // Trims each segment, so "(Comm, TradePlace)" gives "COMM,TRADEPLACE". The order is
            // kept, as it is part of what an index is.
            QStringList segs;
            for (const QString &s : i.captured(5).split(QLatin1Char(',')))
                segs.append(s.trimmed().toUpper());
            // The suffixes come in the order of TSchemaMetadata::Indexes, UNIQUE before DESC;
            // swapping them would make equal indexes differ as text.
            schema.Indexes.append(QStringLiteral("%1 ON %2 (%3)%4%5")
                                      .arg(i.captured(3).toUpper(), i.captured(4).toUpper(), segs.join(QLatin1Char(',')),
                                           i.captured(1).isEmpty() ? QString() : QStringLiteral(" UNIQUE"),
                                           i.captured(2).isEmpty() ? QString() : QStringLiteral(" DESC")));
        } else if (const auto a = alterFkRe.match(stmt.simplified()); a.hasMatch()) {
            // Matched on the simplified statement, unlike the others, so an ALTER TABLE may run
            // over several lines.
            schema.ForeignKeys.append(fkText(a.captured(1).toUpper(), a.captured(2).toUpper(), a.captured(3)));
        } else if (const auto s = sequenceRe.match(stmt); s.hasMatch()) {
            schema.Sequences.append(s.captured(1).toUpper());
        } else {
            // A new kind of statement in the schema source ends here until the reader, and a
            // comparison for it, are extended.
            throw std::runtime_error("statement the test does not know: " + stmt.toStdString());
        }
    }
    return schema;
}

// The tables of the program at 1.5.9 (every table that step 1.5.0 gave its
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

// Restores the template once and shares it among all tests of the suite. This holds only as long
// as the tests just read: a test that wrote to the database would change what the next ones see.
class SchemaTemplate : public ::testing::Test
{
protected:
    // A failed assertion returns from here at once and leaves Db and Source null, which SetUp
    // turns into skipped tests.
    static void SetUpTestSuite()
    {
        Dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Dir->isValid());
        // The folder is new, so the file does not exist yet; gbak -c creates a database and
        // refuses to overwrite one.
        const QString db = Dir->filePath(QStringLiteral("vl.fdb"));

        const QString error = RestoreTemplateDatabase(db);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        Db = std::make_unique<TFbReader>(db);
        Source = std::make_unique<TSchemaSource>(ReadSchemaSource(QStringLiteral(VELMORA_SCHEMA_SQL)));
    }

    static void TearDownTestSuite()
    {
        // The reader goes before the folder: QTemporaryDir deletes its contents when destroyed,
        // and the database file lies there.
        Db.reset();
        Source.reset();
        Dir.reset();
    }

    void SetUp() override
    {
        // Without this a failed restore would make every test dereference a null pointer, burying
        // the one error that matters.
        if (!Db || !Source)
            GTEST_SKIP() << "the template could not be restored";
    }

    static QMap<QString, QStringList> DatabaseColumns() { return ReadSchemaMetadata(*Db).Columns; }

    // Static, because SetUpTestSuite runs without a fixture object and each test gets a new one.
    static inline std::unique_ptr<QTemporaryDir> Dir;
    static inline std::unique_ptr<TFbReader> Db;
    static inline std::unique_ptr<TSchemaSource> Source;
};

TEST_F(SchemaTemplate, HoldsExactlyTheProgramTables)
{
    // Both sides are sorted and compared whole, so a table too many fails just as a missing one
    // does. Checking the source against the same list as well keeps the two from being wrong
    // together.
    EXPECT_EQ(Lines(ReadSchemaMetadata(*Db).Tables), Lines(ProgramTables));
    EXPECT_EQ(Lines(Source->Columns.keys()), Lines(ProgramTables));
}

TEST_F(SchemaTemplate, ColumnsMatchTheSchemaSource)
{
    // Compared with sorting off, so the position of a column counts too. A table absent from both
    // sides would give two empty lists and pass here; HoldsExactlyTheProgramTables is what rules
    // that out.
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
        // The space ends the name: without it REPORTFILTER would also find REPORTFILTERREGCODE,
        // and the later match would win.
        const QString prefix = QString::fromLatin1(c.Column) + QLatin1Char(' ');
        // Stays empty when the column is missing, so the failure shows an empty text against the
        // expected one.
        QString found;
        for (const QString &col : cols)
            if (col.startsWith(prefix))
                found = col;
        EXPECT_EQ(found, QString::fromLatin1(c.Expected)) << c.Table << "." << c.Column;
    }

    // Tables that lost their ids: account totals (1.4.16) and prices (1.5.3).
    for (const char *table : {"ACCOUNTTOTALBYDATE", "COMMPRICE"}) {
        for (const QString &col : actual.value(QString::fromLatin1(table))) {
            // The trailing space again limits the match to the whole name.
            EXPECT_FALSE(col.startsWith(QStringLiteral("ID ")) || col.startsWith(QStringLiteral("OBJVERSION ")))
                << table << ": " << col.toStdString();
        }
    }

    // Step 1.2.3: no BLOB of the program keeps another sub-type.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        for (const QString &col : it.value()) {
            // The spaces on both sides find the type and not a column whose name contains BLOB.
            if (col.contains(QStringLiteral(" BLOB "))) {
                EXPECT_TRUE(col.contains(QStringLiteral("BLOB SUB_TYPE 0")))
                    << it.key().toStdString() << ": " << col.toStdString();
            }
        }
    }
}

TEST_F(SchemaTemplate, IndexesMatchTheSchemaSource)
{
    // The list leaves out the indexes that belong to constraints, so keys do not have to be
    // declared as indexes in the source.
    const QStringList indexes = ReadSchemaMetadata(*Db).Indexes;
    EXPECT_EQ(Lines(indexes), Lines(Source->Indexes));

    // The index of cross rates keeps the name of the unique constraint it
    // replaced (1.4.1) but is not unique; the price cache has no unique index.
    EXPECT_TRUE(indexes.contains(
        QStringLiteral("UNQ_MONEYTYPERATE ON MONEYTYPERATE (BUYMONEYTYPE,SELLMONEYTYPE,RATEDATE) DESC")));
    // ID as the last segment makes each entry distinct, so UNIQUE refuses no repeated price.
    EXPECT_TRUE(indexes.contains(
        QStringLiteral("INCOME_ITEM_LAST_PRICE ON INCOMEITEM (COMM,TRADEPLACE,TRANSFERDATE,ID) UNIQUE DESC")));
    // Asks the system table itself, because a unique index made by a constraint would not be in
    // the list above. The answer also rules out a primary key on this table.
    EXPECT_EQ(Db->Value(QStringLiteral(
                  "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'COMMPRICE' AND RDB$UNIQUE_FLAG = 1")),
              QStringLiteral("0"));
}

TEST_F(SchemaTemplate, EveryTableWithIdHasItAsPrimaryKey)
{
    QStringList keyed;
    // Gives one row for each segment, so a key over two columns would add a second line and fail
    // the comparison.
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT c.RDB$RELATION_NAME, s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
             "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
             "WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")))
        keyed.append(*row[0] + QLatin1Char('.') + *row[1]);
    // The two tables left out must have no primary key at all, since an extra line in keyed fails
    // as well.
    QStringList expected;
    for (const QString &table : ProgramTables)
        if (table != QLatin1String("ACCOUNTTOTALBYDATE") && table != QLatin1String("COMMPRICE"))
            expected.append(table + QStringLiteral(".ID"));
    EXPECT_EQ(Lines(keyed), Lines(expected));
}

TEST_F(SchemaTemplate, ForeignKeysMatchTheSchemaSourceAndCascadeOnUpdate)
{
    const QStringList keys = ReadSchemaMetadata(*Db).ForeignKeys;
    for (const QString &key : keys) {
        // Step 1.4.11 and every later key.
        EXPECT_TRUE(key.contains(QStringLiteral(" ON UPDATE CASCADE "))) << key.toStdString();
        // As an undeclared rule reads as RESTRICT, this makes each key state what happens on
        // delete.
        EXPECT_FALSE(key.endsWith(QStringLiteral(" ON DELETE RESTRICT"))) << key.toStdString();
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
    // Compared as whole lists, so a second sequence fails the test too.
    EXPECT_EQ(ReadSchemaMetadata(*Db).Sequences, QStringList{QStringLiteral("IDGEN")});
    EXPECT_EQ(Source->Sequences, QStringList{QStringLiteral("IDGEN")});

    // The next id is above every id the template rows took.
    const qint64 next = Db->Value(QStringLiteral("SELECT GEN_ID(IdGen, 0) FROM RDB$DATABASE"))->toLongLong();
    // Covers the five tables whose starting rows are checked in this suite.
    const qint64 maxId = Db->Value(QStringLiteral(
        "SELECT MAX(Id) FROM (SELECT Id FROM DBInfo UNION ALL SELECT Id FROM CommGroup UNION ALL "
        "SELECT Id FROM Commodity UNION ALL SELECT Id FROM CalendarLabel UNION ALL SELECT Id FROM UserVL)"))
                             ->toLongLong();
    // GEN_ID with step 0 reads the last id given out and does not advance the sequence, so
    // equality is enough: with the sequence at 40 and the highest id 40, the next id is 41.
    EXPECT_GE(next, maxId);
    // Keeps the check above from passing on nothing, as 0 >= 0 would.
    EXPECT_GT(maxId, 0);
}

TEST_F(SchemaTemplate, TextsAreWindows1251AndNamesFoldCyrillic)
{
    EXPECT_EQ(Db->Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")), QStringLiteral("WIN1251"));
    // Counts the offending columns, so a failure tells how many there are. COALESCE treats a Null
    // system flag as a user table; without it such tables would escape the count.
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
    // Checks the folding on stored text as well; Value needs a single row, which the one user
    // gives.
    EXPECT_EQ(Db->Value(QStringLiteral("SELECT UPPER(Name) FROM UserVL")), QStringLiteral("ПОЛЬЗОВАТЕЛЬ"));
}

TEST_F(SchemaTemplate, InformationRowIsAtVersion159WithoutDates)
{
    const auto rows = Db->Query(QStringLiteral(
        "SELECT MajorVersion, MinorVersion, ReleaseVersion, CreateDate, LastUpdated FROM DBInfo"));
    // Stops the test here, as the lines below index the first row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], QStringLiteral("1"));
    EXPECT_EQ(rows[0][1], QStringLiteral("5"));
    EXPECT_EQ(rows[0][2], QStringLiteral("9"));
    EXPECT_FALSE(rows[0][3].has_value()); // filled at the first start
    EXPECT_FALSE(rows[0][4].has_value());
}

TEST_F(SchemaTemplate, HoldsTheRowsTheUpdateStepsCreate)
{
    QStringList service;
    // Finds the group by name and mirror together, so a wrong mirror of the group yields no rows.
    // Sorting by id makes the order of creation part of the check.
    for (const auto &row : Db->Query(QStringLiteral(
             "SELECT c.Name, c.Name_mir, c.RecalcAttr FROM Commodity c JOIN CommGroup g ON g.Id = c.Parent "
             "WHERE g.Name = 'Служебные' AND g.Name_Mir = 'СЛУЖЕБНЫЕ' ORDER BY c.Id")))
        service.append(row[0].value_or(QString()) + QLatin1Char('|') + row[1].value_or(QString()) +
                       QLatin1Char('|') + row[2].value_or(QString()));
    // The extra brackets keep the commas of the braced list from being taken as separators of the
    // macro's arguments.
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
    // OCTETS reads the hash as plain bytes, with no character set of its own.
    const auto users = Db->Query(QStringLiteral(
        "SELECT Name, Name_mir, CAST(PasswordHash AS VARCHAR(128) CHARACTER SET OCTETS) FROM UserVL"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0][0], QStringLiteral("Пользователь"));
    EXPECT_EQ(users[0][1], QStringLiteral("ПОЛЬЗОВАТЕЛЬ"));
    // Calculated by the program's own function, so a change to the hashing fails here until the
    // template row changes with it.
    EXPECT_EQ(users[0][2], HashPassword(QString()));
}

} // namespace
