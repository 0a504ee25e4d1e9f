/*
 * Runs the Firebird storage layer against a real engine and checks how columns are described, how
 * values travel through parameters into rows and back, and which exceptions the engine's errors
 * become. The fixture gives each test its own TTestDatabase with a sequence and the tables
 * MoneyType and Account; a test creates whatever else it needs. Data mostly goes in through
 * db->Exec and comes back through db->Column or a query, where Execute has to precede Next, and
 * Next has to precede GetValue. One test starts this same executable again, so that a second
 * process opens the database while the first still holds it.
 */
#include "FirebirdTestDb.h"
#include "UKQueryWorks.h"
#include "UKSysUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cmath>

namespace {

class FirebirdStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TTestDatabase>();
        db->Exec("CREATE SEQUENCE IdGen");
        db->Exec("CREATE TABLE MoneyType (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40) NOT NULL)");
        // MoneyType has to exist before this statement, because the foreign key names it. Only Id
        // and Name are required, so a test can insert an account without the other columns.
        db->Exec("CREATE TABLE Account (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, "
                 "Name_Mir VARCHAR(64), MoneyType BIGINT, Remains NUMERIC(18,4), "
                 "CONSTRAINT FK_Account_MoneyType FOREIGN KEY (MoneyType) REFERENCES MoneyType (Id))");
        // A unique index rather than a constraint, so that the test of constraint errors meets
        // duplicates reported by an index as well as by the primary key. Firebird lets many rows
        // hold NULL in it, so accounts without Name_Mir do not collide.
        db->Exec("CREATE UNIQUE INDEX Account_Name_Mir ON Account (Name_Mir)");
    }
    void TearDown() override { db.reset(); }

    // Only creates the query: the caller still sets the parameters and calls Execute.
    IQueryPtr Query(const QString &sql) { return db->Storage->CreateQuery(sql); }

    // Made in SetUp and released in TearDown. One test resets the Storage member earlier, so
    // TearDown may destroy an object whose storage is already gone.
    std::unique_ptr<TTestDatabase> db;
};
} // namespace

TEST_F(FirebirdStorage, EngineRunsFromOurOwnConfiguration)
{
    const QString folder = qEnvironmentVariable("FIREBIRD");
    EXPECT_EQ(folder, FirebirdEngineFolder());
    QFile conf(folder + "/firebird.conf");
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    // The line breaks on both sides make this match a whole line: a setting commented out with #
    // or followed by more text would not pass.
    EXPECT_TRUE(conf.readAll().contains("\nServerMode = SuperClassic\n"));
    EXPECT_TRUE(QFileInfo(folder + "/intl/libfbintl.so").isFile());
    // isFile follows links and would accept a linked folder, so the folder itself is checked
    // separately: it has to be a real one.
    EXPECT_FALSE(QFileInfo(folder + "/intl").isSymLink());
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), FirebirdLockFolder());
    // new databases default to WIN1251, so that UPPER folds Cyrillic
    EXPECT_EQ(db->Column("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").value(0).AsString(),
              QStringLiteral("WIN1251"));
    // The cast gives the parameter a type, which UPPER alone could not supply. The letter ё is a
    // telling one: in Windows-1251 it lies apart from the run а-я, and its capital is 0x10 below
    // it instead of 0x20, so adding one fixed offset would get it wrong.
    EXPECT_EQ(db->Column("SELECT UPPER(CAST(:s AS VARCHAR(20))) FROM RDB$DATABASE", {QStringLiteral("кошелёк")}).value(0).AsString(),
              QStringLiteral("КОШЕЛЁК"));
}

TEST_F(FirebirdStorage, ColumnTypesAreDescribed)
{
    // The scale decides the type of a NUMERIC column: C2 and C4, with two and four decimals, are
    // described as atCurrency, while F6 has more decimals than the four a TCurrency keeps and
    // becomes atFloat.
    db->Exec("CREATE TABLE Kinds (Id BIGINT NOT NULL, I INTEGER, S SMALLINT, C4 NUMERIC(18,4) NOT NULL, "
             "C2 NUMERIC(9,2), F6 NUMERIC(18,6), D DOUBLE PRECISION, FL FLOAT, DT DATE, TM TIME, TS TIMESTAMP, "
             "CH CHAR(3), V VARCHAR(64), B BLOB, BT BLOB SUB_TYPE TEXT, BO BOOLEAN, Account BIGINT, "
             "CONSTRAINT FK_Kinds_Account FOREIGN KEY (Account) REFERENCES Account (Id))");
    // Asked for in lower case although the engine stores the unquoted name as KINDS: the lookup
    // ignores case, and the names it returns are in upper case.
    IMetaDataPtr md = db->Storage->GetMetaData("kinds");
    // Sorted by column name, because the description comes back in that order and not in the order
    // of creation: ACCOUNT is created last and stands first. A new column has to be entered at its
    // sorted place, since the loop pairs the two lists by index.
    const struct
    {
        const char *name;
        TAttrType type;
        // The declared length for strings, 3 for CHAR(3) and 64 for VARCHAR(64), and 0 for the
        // other types.
        int size;
        bool required;
        const char *ref;
    } expected[] = {
        {"ACCOUNT", atInt64, 0, false, "ACCOUNT"}, {"B", atBlob, 0, false, ""},     {"BO", atBoolean, 0, false, ""},
        {"BT", atBlob, 0, false, ""},              {"C2", atCurrency, 0, false, ""}, {"C4", atCurrency, 0, true, ""},
        {"CH", atString, 3, false, ""},            {"D", atFloat, 0, false, ""},     {"DT", atDateTime, 0, false, ""},
        {"F6", atFloat, 0, false, ""},             {"FL", atFloat, 0, false, ""},    {"I", atInteger, 0, false, ""},
        {"ID", atInt64, 0, true, ""},              {"S", atInteger, 0, false, ""},   {"TM", atDateTime, 0, false, ""},
        {"TS", atDateTime, 0, false, ""},          {"V", atString, 64, false, ""},
    };
    // Has to stop the test on a mismatch: the loop below runs to FieldCount and would read past
    // the end of expected if there were more fields.
    ASSERT_EQ(md->FieldCount(), int(std::size(expected)));
    for (int i = 0; i < md->FieldCount(); ++i) {
        const TFieldInfo &f = md->FieldInfo(i);
        const auto &e = expected[i];
        EXPECT_EQ(f.Name, QString::fromLatin1(e.name));
        EXPECT_EQ(f.FieldType, e.type) << e.name;
        EXPECT_EQ(f.Size, e.size) << e.name;
        EXPECT_EQ(f.Required, e.required) << e.name;
        EXPECT_EQ(f.ReferenceTable, QString::fromLatin1(e.ref)) << e.name;
    }
    EXPECT_THROW(db->Storage->GetMetaData("NoSuchTable"), ERepositoryNotFound);
}

TEST_F(FirebirdStorage, MetaDataDrivesReferencePaths)
{
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, 'RUB')");
    db->Exec("INSERT INTO Account (Id, Name, MoneyType) VALUES (2, 'Cash', 1)");
    auto q = std::make_shared<TSelectQueryText>(QStringLiteral("Account"));
    q->SetFields(QStringLiteral("Name, MoneyType->Name MoneyTypeName"));
    q->SetWhere(QStringLiteral("Id = :Id"));
    // The path MoneyType->Name becomes a join whose table and key come from the foreign key in the
    // metadata. It is a LEFT JOIN, so an account with no MoneyType still gives a row. The bare Id
    // of the condition is qualified as Account.Id, which it needs because both tables have an Id.
    // The comparison is exact, down to the CRLF between clauses.
    EXPECT_EQ(db->Storage->GetSQLText(q),
              QStringLiteral("SELECT Account.Name, MONEYTYPE1.Name MoneyTypeName\r\nFROM Account Account\r\n"
                             "LEFT JOIN MONEYTYPE MONEYTYPE1 ON Account.MoneyType = MONEYTYPE1.Id\r\n"
                             "WHERE Account.Id = :Id"));
    IQueryPtr query = db->Storage->CreateQuery(IQueryTextPtr(q));
    // The text says :Id and the call says id: parameter names are matched without regard to case.
    query->SetParamValueByName("id", 2);
    query->Execute();
    ASSERT_TRUE(query->Next());
    EXPECT_EQ(query->GetValueByName("MoneyTypeName").AsString(), QStringLiteral("RUB"));
    EXPECT_FALSE(query->Next());
}

TEST_F(FirebirdStorage, ValuesRoundTripAndNullsAreTyped)
{
    db->Exec("CREATE TABLE Vals (Id BIGINT, I INTEGER, S SMALLINT, C NUMERIC(18,4), F6 NUMERIC(18,6), D DOUBLE "
             "PRECISION, DT DATE, TS TIMESTAMP, TM TIME, CH CHAR(4), V VARCHAR(20), B BLOB, BT BLOB SUB_TYPE TEXT, "
             "BO BOOLEAN)");
    const QString insert = "INSERT INTO Vals VALUES (:Id, :I, :S, :C, :F6, :D, :DT, :TS, :TM, :CH, :V, :B, :BT, :BO)";
    const TDateTime when = EncodeDate(2009, 3, 5) + 0.75; // 18:00
    // One value for each parameter, in the order the statement names them. 1 << 40 does not fit 32
    // bits, the raw currency 123456789 stands for 12345.6789, and a TDateTime of 0.5 is noon, half
    // a day.
    const TVariantDynArray values{qint64(1) << 40, -7, 12, TCurrency::FromRaw(123456789), 1.234567, 0.1, EncodeDate(1850, 1, 2),
                                  when, TDateTime(0.5), QStringLiteral("Ёж"), QStringLiteral("Счёт №1"),
                                  QStringLiteral("Двоичный €"), QStringLiteral("Текст ё"), true};
    db->Exec(insert, values);
    TVariantDynArray nulls(values.size(), TVariant::Null());
    // The larger Id puts the row of nulls second under ORDER BY Id, after the row with 1 << 40.
    nulls[0] = qint64(1) << 41;
    db->Exec(insert, nulls);

    IQueryPtr q = Query("SELECT * FROM Vals ORDER BY Id");
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValue(0).AsInt64(), qint64(1) << 40);
    EXPECT_EQ(q->GetValue(1).AsInteger(), -7);
    EXPECT_EQ(q->GetValue(2).AsInteger(), 12);
    EXPECT_EQ(q->GetValue(3).Type(), TVarType::Currency);
    EXPECT_EQ(q->GetValue(3).AsCurrency().Raw, 123456789);
    // All six decimals survive, even though the result's metadata calls this column atCurrency.
    // Passed through four decimals, the value would read 1.2346.
    EXPECT_DOUBLE_EQ(q->GetValue(4).AsDouble(), 1.234567);
    EXPECT_DOUBLE_EQ(q->GetValue(5).AsDouble(), 0.1);
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", q->GetValue(6).AsDateTime()), QStringLiteral("1850-01-02"));
    // The tolerance of 1e-9 day is about 0.09 ms: room for floating-point arithmetic, but not for
    // a lost second.
    EXPECT_NEAR(q->GetValue(7).AsDateTime().Value, when.Value, 1e-9);
    EXPECT_NEAR(q->GetValue(8).AsDateTime().Value, 0.5, 1e-9);
    // A CHAR(4) value comes back at its full width: two letters and two blanks, which the storage
    // does not trim.
    EXPECT_EQ(q->GetValue(9).AsString(), QStringLiteral("Ёж  "));
    EXPECT_EQ(q->GetValue(10).AsString(), QStringLiteral("Счёт №1"));
    // Ten characters, the euro sign included, at one byte each in Windows-1251. The OCTET_LENGTH
    // check below therefore expects 10, where UTF-8 would take 20.
    EXPECT_EQ(q->GetValue(11).AsString(), QStringLiteral("Двоичный €"));
    EXPECT_EQ(q->GetValue(12).AsString(), QStringLiteral("Текст ё"));
    EXPECT_TRUE(q->GetValue(13).AsBoolean());
    ASSERT_TRUE(q->Next());
    for (int i = 1; i < values.size(); ++i)
        EXPECT_TRUE(q->GetValue(i).IsNull()) << i;
    EXPECT_FALSE(q->Next());

    // binary BLOBs keep texts as Windows-1251 bytes
    EXPECT_EQ(db->Column("SELECT OCTET_LENGTH(B) FROM Vals WHERE B IS NOT NULL").value(0).AsInteger(), 10);
    // The description of a result differs from that of a table: here the NUMERIC(18,6) column is
    // atCurrency, while Storage->GetMetaData describes such a column as atFloat.
    IMetaDataPtr md = q->GetMetaData();
    EXPECT_EQ(md->FieldInfo("ch").FieldType, atString);
    EXPECT_EQ(md->FieldInfo("ch").Size, 4);
    EXPECT_EQ(md->FieldInfo("C").FieldType, atCurrency);
    EXPECT_EQ(md->FieldInfo("F6").FieldType, atCurrency); // every scaled column of a result
    EXPECT_EQ(md->FieldInfo("B").FieldType, atBlob);
    EXPECT_EQ(md->FieldInfo("DT").FieldType, atDateTime);
}

// CopyColumn puts a column straight into a slot of a TAttrList without building a TVariant. The
// test tries each column against each attribute type, in a row of values and a row of nulls.
// CopyColumn may decline a pairing by returning false, but whatever it does write has to equal
// what SetValue makes of the same value.
TEST_F(FirebirdStorage, ColumnsCopiedIntoRowsAsTheirValuesAreSet)
{
    db->Exec("CREATE TABLE Vals (Id BIGINT, I INTEGER, S SMALLINT, C NUMERIC(18,4), C2 NUMERIC(9,2), F6 NUMERIC(18,6), "
             "D DOUBLE PRECISION, DT DATE, TS TIMESTAMP, V VARCHAR(20))");
    const QString insert = "INSERT INTO Vals VALUES (:Id, :I, :S, :C, :C2, :F6, :D, :DT, :TS, :V)";
    const TVariantDynArray values{qint64(1) << 40, -7, 12, TCurrency::FromRaw(123456789), TCurrency::FromRaw(-1234500),
                                  1.234567, 0.1, EncodeDate(1850, 1, 2), EncodeDate(2009, 3, 5) + 0.75,
                                  QStringLiteral("12")};
    db->Exec(insert, values);
    TVariantDynArray nulls(values.size(), TVariant::Null());
    nulls[0] = qint64(1) << 41;
    db->Exec(insert, nulls);
    // The columns a number of each kind is copied into without a variant.
    const QList<QList<TAttrType>> direct{{atInt64}, {atInteger}, {atInteger}, {atCurrency}, {atCurrency},
                                         {atFloat, atDateTime}, {atFloat, atDateTime}, {atFloat, atDateTime},
                                         {atFloat, atDateTime}, {}};
    const QList<TAttrType> types{atInteger, atInt64, atFloat, atDateTime, atCurrency, atString};
    // One attribute for each entry of types, so t is both the index into types and the slot to
    // fill.
    const auto description = std::make_shared<TAttrListDescription>(types);
    IQueryPtr q = Query("SELECT * FROM Vals ORDER BY Id");
    // The interface is found by a cast on the query object, so source is a plain pointer into q
    // and is valid only while q lives.
    auto *source = dynamic_cast<IAttrListColumnSource *>(q.get());
    ASSERT_NE(source, nullptr);
    q->Execute();
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(q->Next());
        for (int i = 0; i < values.size(); ++i)
            for (int t = 0; t < types.size(); ++t) {
                SCOPED_TRACE(QString("row %1, column %2, type %3").arg(r).arg(i).arg(int(types[t])).toStdString());
                // New lists for every pairing, so that a value left from the last one cannot pass
                // for a copied one.
                TAttrList copied(description), set(description);
                const bool isNull = r == 1 && i > 0;
                // A null is copied into a slot of any type, even from the text column, whose list
                // in direct is empty. Column 0 holds an Id in both rows and so follows direct in
                // the second row too.
                EXPECT_EQ(source->CopyColumn(i, copied, t), isNull || direct[i].contains(types[t]));
                if (copied.IsNull(t) && !isNull)
                    continue; // not copied: the variant's way is the only one
                try {
                    set.SetValue(t, q->GetValue(i));
                } catch (const Exception &) {
                    ADD_FAILURE() << "copied a value SetValue refuses";
                    continue;
                }
                EXPECT_EQ(copied.IsNull(t), set.IsNull(t));
                EXPECT_EQ(copied.CompareValues(t, set), 0);
            }
    }
    EXPECT_FALSE(q->Next());
    TAttrList after(description);
    // Next has returned false, so there is no current row. Slot 1 is atInt64, the type column 0
    // was copied into while a row was there, so the refusal can come only from the missing row.
    EXPECT_FALSE(source->CopyColumn(0, after, 1));
}

TEST_F(FirebirdStorage, RepeatedParameterIsOneParameter)
{
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, 'RUB')");
    // The doubled quote keeps :x inside the literal, so the statement has to run with no parameter
    // at all.
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (2, 'x'':x')");
    // Of the places with a colon, only :v and :V count, and they are the same parameter. The one
    // in quotes is text and :other is in a comment. The line break ends that comment, so ORDER BY
    // still belongs to the statement.
    IQueryPtr q = Query("SELECT Id FROM MoneyType WHERE Id = :v OR Name = ':v' OR Id = :V + 1 -- :other\nORDER BY Id");
    EXPECT_EQ(q->GetParamCount(), 1);
    EXPECT_EQ(q->FindParam("V"), 0);
    EXPECT_EQ(q->FindParam("other"), -1);
    // With v = 1 the condition accepts Id 1 and Id 1 + 1, hence both rows. With v = 2 further down
    // it accepts 2 and 3, and only 2 exists.
    q->SetParamValueByName("v", 1);
    q->Execute();
    TVariantDynArray ids;
    while (q->Next())
        ids << q->GetValue(0);
    EXPECT_EQ(ids, (TVariantDynArray{1, 2}));
    // executed again with a new value, the statement prepared once
    q->SetParamValue(0, 2);
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValue(0).AsInteger(), 2);
    EXPECT_FALSE(q->Next());
    EXPECT_THROW(q->SetParamValueByName("nope", 1), EQueryParamNotFound);
}

TEST_F(FirebirdStorage, ConstraintErrorsBecomeStorageExceptions)
{
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, 'RUB')");
    db->Exec("INSERT INTO Account (Id, Name, Name_Mir, MoneyType) VALUES (1, 'A', 'A', 1)");
    // Each statement breaks one rule, and the message has to name the table and field concerned.
    // Changing a key that is still referred to gives the same text as deleting its row.
    const struct
    {
        const char *sql;
        const char *message;
    } cases[] = {
        {"INSERT INTO Account (Id, Name_Mir) VALUES (5, 'B')", "Требуется ввести значение поля \"NAME\""},
        {"INSERT INTO Account (Id, Name, Name_Mir) VALUES (6, 'B', 'A')",
         "\"ACCOUNT\" с таким же значением поля \"NAME_MIR\" уже существует"},
        {"INSERT INTO Account (Id, Name) VALUES (1, 'C')", "\"ACCOUNT\" с таким же значением поля \"ID\" уже существует"},
        {"INSERT INTO Account (Id, Name, MoneyType) VALUES (7, 'D', 99)",
         "Поле \"MONEYTYPE\" объекта \"ACCOUNT\" не может ссылаться на несуществующий объект \"MONEYTYPE\""},
        {"DELETE FROM MoneyType WHERE Id = 1",
         "Нельзя удалить объект \"MONEYTYPE\", т.к. на него ссылаются \"ACCOUNT\" (поле \"MONEYTYPE\")"},
        {"UPDATE MoneyType SET Id = 2 WHERE Id = 1",
         "Нельзя удалить объект \"MONEYTYPE\", т.к. на него ссылаются \"ACCOUNT\" (поле \"MONEYTYPE\")"},
    };
    for (const auto &c : cases) {
        try {
            db->Exec(QString::fromUtf8(c.sql));
            ADD_FAILURE() << c.sql;
        } catch (const ERepository &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.sql;
        }
        // Each statement runs in a transaction of its own, which has to be closed after the
        // failure too; a level left above 0 would pull the next case into it.
        EXPECT_EQ(db->Storage->GetTransactionLevel(), 0) << c.sql;
    }
    try {
        db->Exec("DELETE FROM MoneyType WHERE Id = 1");
    } catch (const EDeleteForeignKeyViolation &e) {
        // TableName is the table that holds the reference and FieldNames its columns; RefTableName
        // is the table whose row was to go.
        EXPECT_EQ(e.TableName, QStringLiteral("ACCOUNT"));
        EXPECT_EQ(e.RefTableName, QStringLiteral("MONEYTYPE"));
        EXPECT_EQ(e.FieldNames, QStringList{"MONEYTYPE"});
    }
    // The misspelt keyword passes CreateQuery, because the statement is prepared only in Execute.
    IQueryPtr bad = Query("SELEKT 1 FROM RDB$DATABASE");
    for (int attempt = 0; attempt < 2; ++attempt) { // a failed preparation is tried again, not half used
        try {
            bad->Execute();
            ADD_FAILURE();
        } catch (const EFirebirdError &e) {
            EXPECT_TRUE(e.HasCode(335544569)) << e.Message().toStdString(); // isc_dsql_error
            EXPECT_EQ(e.SqlCode, -104);
        }
    }
    // the failed statements left the data as it was
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM Account").value(0).AsInteger(), 1);
}

// Two programs on one database change one row at once: the later one is told
// in Russian what it could not save, the engine's English kept out.
TEST_F(FirebirdStorage, AnUpdateConflictNamesTheTableThatCouldNotBeSaved)
{
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, 'Российский рубль')");
    TKernelTestStorage other;
    other.Connect(QString(), db->Path, QString(), QString());
    other.StartTransaction();
    // Left uncommitted on purpose: the open transaction holds the row, and every case below runs
    // into it.
    ExecSql(other, QStringLiteral("UPDATE MoneyType SET Name = :Name WHERE Id = 1"), {QStringLiteral("Доллар США")});
    const QString held = QStringLiteral("Не удалось сохранить \"MONEYTYPE\": в это же время их изменила другая "
                                        "программа, открывшая ту же базу данных. Повторите сохранение позже.");
    // The table is named in the message however the statement is written: in lower case, with
    // extra blanks or in quotes. An EXECUTE BLOCK does not begin with a table to change, so its
    // message speaks only of changes.
    const struct {
        const char *Sql;
        QString Message;
    } cases[] = {
        {"UPDATE MoneyType SET Name = 'Евро' WHERE Id = 1", held},
        {"update   \"MONEYTYPE\" set Name = 'Евро' where Id = 1", held},
        {"DELETE FROM MoneyType WHERE Id = 1", held},
        {"EXECUTE BLOCK AS BEGIN UPDATE MoneyType SET Name = 'Евро' WHERE Id = 1; END",
         QStringLiteral("Не удалось сохранить изменения: в это же время их изменила другая программа, открывшая ту же "
                        "базу данных. Повторите сохранение позже.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sql);
        try {
            db->Exec(QString::fromUtf8(c.Sql));
            ADD_FAILURE() << "the held row was changed";
        } catch (const EUpdateConflict &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(db->Storage->GetTransactionLevel(), 0);
    }
    // Has to come after the loop, since the conflict lasts only as long as this transaction is
    // open. Both connections run on one thread, so a storage that waited without limit for the
    // other to finish would never get here.
    other.Commit();
    other.Disconnect();
    EXPECT_EQ(db->Column("SELECT Name FROM MoneyType WHERE Id = 1").value(0).AsString(), QStringLiteral("Доллар США"));
}

TEST_F(FirebirdStorage, TextWindows1251CannotHoldIsRefused)
{
    // The second name lies outside the basic plane and takes two UTF-16 units in a QString, so the
    // refusal is tried with a surrogate pair too.
    for (const QString &name : {QStringLiteral("Счёт 中文"), QStringLiteral("😀")}) {
        try {
            db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, :Name)", {name});
            ADD_FAILURE();
        } catch (const EUnstorableText &e) {
            EXPECT_TRUE(e.Message().contains(e.Characters));
            // Needed beside the check above, because any string contains an empty one.
            EXPECT_FALSE(e.Characters.isEmpty());
        }
    }
    db->Exec("CREATE TABLE Blobs (Id INTEGER, B BLOB, BT BLOB SUB_TYPE TEXT)");
    try {
        // Windows-1251 has a euro sign, so only the Chinese character may be reported.
        db->Exec("INSERT INTO Blobs (Id, B) VALUES (1, :B)", {QStringLiteral("ok € 中")});
        ADD_FAILURE();
    } catch (const EUnstorableText &e) {
        EXPECT_EQ(e.Characters, QStringLiteral("中"));
    }
    EXPECT_THROW(db->Exec("INSERT INTO Blobs (Id, BT) VALUES (2, :B)", {QStringLiteral("中")}), EUnstorableText);
    // The refusal has to come before anything is stored: no row at all, and none with question
    // marks in place of the lost characters.
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM MoneyType").value(0).AsInteger(), 0);
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM Blobs").value(0).AsInteger(), 0);
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM MoneyType WHERE Name LIKE '%?%'").value(0).AsInteger(), 0);
}

TEST_F(FirebirdStorage, RowsStayReadableAfterTheTransactionEnds)
{
    for (int i = 1; i <= 5; ++i)
        db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (:Id, :Name)", {i, QString("M%1").arg(i)});
    // outside any transaction: the statement's own transaction has committed before the first row
    IQueryPtr q = Query("SELECT Id FROM MoneyType ORDER BY Id");
    q->Execute();
    EXPECT_EQ(db->Storage->GetTransactionLevel(), 0);
    int n = 0;
    while (q->Next())
        EXPECT_EQ(q->GetValue(0).AsInteger(), ++n);
    EXPECT_EQ(n, 5);

    // inside an outer transaction that ends in the middle of the reading
    db->Storage->StartTransaction();
    // The same query object is executed again, this time inside the outer transaction, which is
    // committed after the first row.
    q->Execute();
    ASSERT_TRUE(q->Next());
    // Keeps the first row while the query moves on; at the end it still has to hold Id 1 and not
    // the values of the last row read.
    IReadDBObjectPtr kept = q->GetCurrentRow();
    db->Storage->Commit();
    // Starts at 1 because the first row was read before the commit; the loop has to find rows 2 to
    // 5.
    n = 1;
    while (q->Next())
        EXPECT_EQ(q->GetValue(0).AsInteger(), ++n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(kept->GetValue(0).AsInteger(), 1);
}

TEST_F(FirebirdStorage, OuterRollbackUndoesNestedStatements)
{
    db->Storage->StartTransaction();
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, 'RUB')");
    // The statement inside joined the open transaction and left its level at 1. Had it committed
    // by itself, the rollback below could not remove the row.
    EXPECT_EQ(db->Storage->GetTransactionLevel(), 1);
    db->Storage->Rollback();
    EXPECT_TRUE(db->Column("SELECT Id FROM MoneyType").isEmpty());

    db->Storage->StartTransaction();
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (2, 'USD')");
    db->Storage->Commit();
    EXPECT_EQ(db->Column("SELECT Id FROM MoneyType"), TVariantDynArray{2});
}

TEST_F(FirebirdStorage, ReturningGivesARow)
{
    // The sequence is new in each test, so its first value, and with it the returned Id, is 1.
    IQueryPtr q = Query("INSERT INTO MoneyType (Id, Name) VALUES (GEN_ID(IdGen, 1), :Name) RETURNING Id");
    q->SetParamValueByName("Name", "EUR");
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetId(), 1);
    EXPECT_FALSE(q->Next());
    // Without RETURNING there is no result: the metadata is null and Next returns false instead of
    // throwing.
    IQueryPtr upd = Query("UPDATE MoneyType SET Name = 'X'");
    upd->Execute();
    EXPECT_EQ(upd->GetMetaData(), nullptr);
    EXPECT_FALSE(upd->Next());
}

TEST_F(FirebirdStorage, FormatsAndTypeNames)
{
    EXPECT_EQ(db->Storage->FormatDate(EncodeDate(2009, 3, 5) + 0.5), QStringLiteral("2009-03-05"));
    // The length 64 shows up only in the string type. A boolean attribute is given an INTEGER
    // column, although an existing BOOLEAN column is described as atBoolean.
    const std::pair<TAttrType, const char *> types[] = {
        {atInteger, "INTEGER"},  {atInt64, "BIGINT"},       {atBoolean, "INTEGER"},        {atString, "VARCHAR(64)"},
        {atFloat, "DOUBLE PRECISION"}, {atDateTime, "TIMESTAMP"}, {atCurrency, "NUMERIC(18,4)"}, {atBlob, "BLOB"}};
    for (const auto &[t, name] : types)
        EXPECT_EQ(db->Storage->GetSQLTypeName(t, 64), QString::fromLatin1(name));
}

TEST_F(FirebirdStorage, ConnectionDefaults)
{
    EXPECT_EQ(db->Column("SELECT CURRENT_USER FROM RDB$DATABASE").value(0).AsString().trimmed(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(db->Storage->DefaultAdminPassword(), QStringLiteral("plumbvise"));
    auto other = std::make_shared<TKernelTestStorage>();
    // ANNA is passed with an empty password; CURRENT_USER then shows whether the name given here
    // reached the engine.
    other->Connect(QString(), db->Path, QStringLiteral("ANNA"), QString());
    IQueryPtr q = other->CreateQuery("SELECT CURRENT_USER FROM RDB$DATABASE");
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValue(0).AsString().trimmed(), QStringLiteral("ANNA"));
    other->Disconnect();
    // The storage object is still alive but disconnected: a query made from it raises EKernel
    // instead of connecting again.
    EXPECT_THROW(q->Execute(), EKernel);
    auto missing = std::make_shared<TKernelTestStorage>();
    // Connect does not create a missing file; it throws and leaves the storage unconnected.
    EXPECT_THROW(missing->Connect(QString(), db->Dir.filePath("none.fdb"), QString(), QString()), EFirebirdError);
    EXPECT_FALSE(missing->IsConnected());
}

TEST_F(FirebirdStorage, QueryOutlivingItsStorageFailsCleanly)
{
    IQueryPtr q = Query("SELECT Id FROM MoneyType");
    q->Execute();
    // The query does not keep its storage alive: once the fixture lets go, GetStorage returns
    // null, and Execute has to report that by an exception.
    db->Storage.reset();
    EXPECT_EQ(q->GetStorage(), nullptr);
    EXPECT_THROW(q->Execute(), EKernel);
}

// Runs in a second process: opens the database the first one holds.
TEST(FirebirdSecondProcess, Helper)
{
    // Set only by the parent test. In an ordinary run it is empty and the test is skipped.
    const QString path = qEnvironmentVariable("VELMORA_TEST_SECOND_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the second process of SecondProcessOpensTheSameDatabase";
    auto s = std::make_shared<TKernelTestStorage>();
    s->Connect(QString(), path, QString(), QString());
    IQueryPtr q = s->CreateQuery("SELECT Name FROM MoneyType WHERE Id = 1");
    q->Execute();
    // A failed check here makes the child's exit code nonzero, which is how the parent learns of
    // it.
    ASSERT_TRUE(q->Next());
    ASSERT_EQ(q->GetValue(0).AsString(), QStringLiteral("Рубль"));
    s->CreateQuery("INSERT INTO MoneyType (Id, Name) VALUES (2, 'Доллар')")->Execute();
    s->Disconnect();
}

TEST_F(FirebirdStorage, SecondProcessOpensTheSameDatabase)
{
    // Committed before the child starts, since the child would not see a row of an open
    // transaction.
    db->Exec("INSERT INTO MoneyType (Id, Name) VALUES (1, :n)", {QStringLiteral("Рубль")});
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_TEST_SECOND_DB", db->Path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FirebirdSecondProcess.Helper"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Reading empties the buffer, so the output is kept for the two checks below.
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    // The exit code is not enough: it is 0 as well when the helper was skipped or the filter
    // matched nothing, and the line then reads 0 tests.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    // the first connection, still open, sees the second process's row
    EXPECT_EQ(db->Column("SELECT Name FROM MoneyType WHERE Id = 2").value(0).AsString(), QStringLiteral("Доллар"));
}

TEST_F(FirebirdStorage, BooleansReachNumericColumnsAsOneAndZero)
{
    db->Exec("CREATE TABLE Flags (Id INTEGER, I INTEGER, S SMALLINT, L BIGINT, D DOUBLE PRECISION, BO BOOLEAN)");
    db->Exec("INSERT INTO Flags VALUES (1, :I, :S, :L, :D, :BO)", {true, true, true, true, true});
    db->Exec("INSERT INTO Flags VALUES (2, :I, :S, :L, :D, :BO)", {false, false, false, false, false});
    // The comparison is made in SQL, on the stored values. One column holding something else, NULL
    // or -1 for instance, would drop the row from the result.
    EXPECT_EQ(db->Column("SELECT Id FROM Flags WHERE I = 1 AND S = 1 AND L = 1 AND D = 1 AND BO"),
              TVariantDynArray{1});
    EXPECT_EQ(db->Column("SELECT Id FROM Flags WHERE I = 0 AND S = 0 AND L = 0 AND D = 0 AND NOT BO"),
              TVariantDynArray{2});
}

TEST_F(FirebirdStorage, NumbersReachTheColumnsExactlyOrAreRefused)
{
    db->Exec("CREATE TABLE Nums (Id INTEGER, S SMALLINT, C2 NUMERIC(9,2), C6 NUMERIC(18,6))");
    // out of SMALLINT's range: the server refuses instead of a wrapped value being stored
    EXPECT_THROW(db->Exec("INSERT INTO Nums (Id, S) VALUES (1, :S)", {100000}), EFirebirdError);
    // With two decimals 1.2355 is 123.55 hundredths, which become 124, so C2 reads back as 1.24,
    // raw 12400. C6 has room for all four decimals and keeps 1.2345 exactly.
    db->Exec("INSERT INTO Nums (Id, C2, C6) VALUES (2, :C2, :C6)",
             {TCurrency::FromRaw(12355), TCurrency::FromRaw(12345)}); // 1.2355 and 1.2345
    // The negative amount has to mirror the positive one, giving -1.24. The double has to reach
    // the column as the nearest whole number of millionths, 1000001; cutting off a product just
    // below it would lose the last digit.
    db->Exec("INSERT INTO Nums (Id, C2, C6) VALUES (3, :C2, :C6)", {TCurrency::FromRaw(-12355), 1.000001});
    IQueryPtr q = Query("SELECT C2, C6 FROM Nums ORDER BY Id");
    q->Execute();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValue(0).AsCurrency().Raw, 12400); // rounded half away from zero
    EXPECT_DOUBLE_EQ(q->GetValue(1).AsDouble(), 1.2345);
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->GetValue(0).AsCurrency().Raw, -12400);
    EXPECT_DOUBLE_EQ(q->GetValue(1).AsDouble(), 1.000001);
    // The refused row is not there at all. Cut to 16 bits, 100000 would have been stored as
    // -31072.
    EXPECT_EQ(db->Column("SELECT COUNT(*) FROM Nums WHERE Id = 1").value(0).AsInteger(), 0);
}
