// The update steps 1.0.1 to 1.3.10 on the oldest released database (schema
// 1.0.0, built from SQL and passed through gbak), checked on its rows.
#include "OldSchemaStorage.h"
#include "TemplateStorage.h"
#include "UKCodec.h"
#include "UKMemoryXMLStorage.h"
#include "UVLDBUpdate1_0_2.h"
#include "UVLDBUpdate1_2_3.h"
#include "UVLDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "QtPrinters.h"



namespace {

const QString CRLF = QStringLiteral("\r\n");
// Prefix of the expected settings texts. It ends with its line break, because those texts are
// compared character by character, and its length also serves as an offset into a stored text in
// the test of step 1.2.3.
const QString XmlHeader = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n");

// Each test starts from the oldest schema, adds or changes the rows it needs with Exec, walks the
// database to a version and reads the result back with Text, Id, Rows or Column. A failing step
// need not end the walk: its message lands in Errors and the version still moves on, so the tests
// check Errors and DBVersion apart from the rows.
class DBUpdateSteps : public TOldSchemaStorageTest
{
protected:
    QString Text(const QString &sql, const TVariantDynArray &params = {}) { return Value(sql, params).AsString(); }
    qint64 Id(const QString &sql, const TVariantDynArray &params = {}) { return Value(sql, params).AsInt64(); }

    // The selection at a path of a settings text.
    static QString ValueAt(const QString &xml, const QString &path)
    {
        // Parses the text anew and reads one value, so that a check on a selection does not depend
        // on the layout of the rest of the settings.
        TMemoryXMLStorage s;
        s.LoadFromText(xml);
        return s.ReadString(path);
    }

    // Has to run before the walk reaches 1.2.10, since the commodities made by that step and by
    // 1.3.2 are put under this group. Without it they stand at the top level.
    void AddServiceGroup()
    {
        Exec(QStringLiteral("INSERT INTO CommGroup (Id, Name, Name_Mir) VALUES (GEN_ID(CommGroup, 1), 'Служебные', "
                            "'СЛУЖЕБНЫЕ')"));
    }
    // Looks the group up by its upper-case name, the same text AddServiceGroup writes, so the
    // tests need not know which id the generator gave.
    TVariant ServiceGroup() { return Value(QStringLiteral("SELECT Id FROM CommGroup WHERE Name_Mir = 'СЛУЖЕБНЫЕ'")); }
};

// Stops twice for each group of columns: once where they exist but still accept NULL, and once
// where the old rows have been filled and NULL is forbidden. Checking only the end would not show
// that the two changes come in separate steps.
TEST_F(DBUpdateSteps, TheOldestDatabaseWalksTo1_3_10WithEveryFilledColumnMadeNotNull)
{
    AddServiceGroup();
    // Nullable after the step that adds them, NOT NULL after the step that fills them.
    const struct
    {
        // Major, minor and release, handed to WalkTo as they stand. One database is carried
        // through all stages, so the entries must stay in ascending order: 1.2.9, 1.2.10, 1.3.0,
        // 1.3.1 and so on up to 1.3.10.
        int AddedBy[3], FilledBy[3];
        // Written as table, dot, column and split at the dot: "Budget.IncludeIncome" gives the
        // table "Budget" and the column "IncludeIncome".
        QStringList Columns;
    } stages[] = {
        {{1, 2, 9},
         {1, 2, 10},
         {"Budget.IncludeExchanges", "Budget.IncludeExpenses", "Budget.IncludeIncome", "Budget.IncludeTransfers",
          "MoneyExchange.Comm", "MoneyTransfer.Comm", "MoneyTransfer.Organization"}},
        {{1, 3, 0}, {1, 3, 1}, {"Budget.IncludeCreditPrincipal", "Budget.IncludeCreditInterest"}},
        {{1, 3, 3}, {1, 3, 4}, {"Borrowing.IsClosed", "Lending.IsClosed"}},
        {{1, 3, 5}, {1, 3, 6}, {"BorrowingPayment.PaymentType", "LendingPayment.PaymentType"}},
        {{1, 3, 7}, {1, 3, 8}, {"Borrowing.InterestBase", "Lending.InterestBase"}},
        {{1, 3, 9}, {1, 3, 10}, {"Borrowing.LockAutoCalcPayment", "Lending.LockAutoCalcPayment"}},
    };
    for (const auto &stage : stages) {
        WalkTo(stage.AddedBy[0], stage.AddedBy[1], stage.AddedBy[2]);
        for (const QString &c : stage.Columns) {
            SCOPED_TRACE(c.toStdString() + " after " + DBVersion().toStdString());
            const QString table = c.section(QLatin1Char('.'), 0, 0), column = c.section(QLatin1Char('.'), 1);
            // Existence is asserted first, so that a column that was never added cannot pass for
            // one that accepts NULL.
            ASSERT_TRUE(ColumnExists(table, column));
            EXPECT_FALSE(IsNotNull(table, column));
        }
        WalkTo(stage.FilledBy[0], stage.FilledBy[1], stage.FilledBy[2]);
        for (const QString &c : stage.Columns) {
            SCOPED_TRACE(c.toStdString() + " after " + DBVersion().toStdString());
            const QString table = c.section(QLatin1Char('.'), 0, 0), column = c.section(QLatin1Char('.'), 1);
            EXPECT_TRUE(IsNotNull(table, column));
            // The check above looks at the column's definition, this one at its rows: an empty
            // result means that no old row was left with NULL.
            EXPECT_TRUE(Column(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL").arg(table, column)).isEmpty());
        }
    }
    WalkTo(1, 3, 10);
    EXPECT_EQ(DBVersion(), QStringLiteral("1.3.10.x"));
    EXPECT_EQ(Errors, QStringList());

    // 1.3.5 made principal and interest optional.
    EXPECT_FALSE(IsNotNull(QStringLiteral("LendingPayment"), QStringLiteral("Principal")));
    EXPECT_FALSE(IsNotNull(QStringLiteral("BorrowingPayment"), QStringLiteral("Interest")));
    // Indexes the steps replaced.
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                  "'UNQ_COMMPRICE'")),
              QStringLiteral("1"));
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                  "'INCOMEPLAN_NAME'")),
              QStringLiteral("0"));
    // The system table holds one row per indexed column, so two rows mean that the index now spans
    // two columns.
    EXPECT_EQ(Column(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = "
                                    "'COMMGROUP_NAME' ORDER BY RDB$FIELD_POSITION"))
                  .size(),
              2);
    EXPECT_EQ(Text(QStringLiteral("SELECT Code FROM MoneyType WHERE Id = 1")), QStringLiteral("RUB"));
    EXPECT_FALSE(Value(QStringLiteral("SELECT LastUpdated FROM DBInfo")).IsNull());

    // New rows took ids above the old ones, from their tables' generators.
    for (const char *table : {"Commodity", "DefaultSettingsItem", "CalendarLabel"}) {
        SCOPED_TRACE(table);
        // In these tables the rows of the old database have ids up to 5 and the generators start
        // at 100, so an id above 100 marks a row that a step added.
        const TVariantDynArray ids = Column(QStringLiteral("SELECT Id FROM %1 WHERE Id > 100").arg(table));
        EXPECT_FALSE(ids.isEmpty());
        EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id > 5 AND Id <= 100").arg(table)), 0);
        // GEN_ID with 0 reads the generator without moving it. It must equal the highest id: a
        // step that chose ids by itself would leave the generator behind, and a later insert would
        // then collide with an existing row.
        EXPECT_EQ(Id(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(table)),
                  Id(QStringLiteral("SELECT MAX(Id) FROM %1").arg(table)));
    }
}

// The step keeps the set of selected leaf groups and writes it with as few groups as possible. A1
// and A2 are the leaves under A, and B1 is the leaf under B. From A1, A2 and B, the first two
// become A, while B drops out because its leaf B1 is not selected, which leaves "1". A selection
// of every leaf is written as the root key.
TEST_F(DBUpdateSteps, Step1_0_2CoversTheSameLeafGroupsWithTheFewestGroups)
{
    // Read before the step and compared after it: the text of row 5 must come through unchanged.
    const QString other = Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 5"));
    WalkTo(1, 0, 2);
    EXPECT_EQ(Errors, QStringList());
    const QString path = QStringLiteral("Filter\\CommGroups");
    const struct
    {
        // The id of the UserSettings row that holds the selection. An empty expected text stands
        // for a selection that covers no leaf.
        int Id;
        QString Expected;
    } cases[] = {
        {1, QStringLiteral("1")},    // A1, A2, B: A alone, B counts only through B1
        {2, QStringLiteral("2")},    // A, A1: A1
        {3, TCommGroups::RootKey()}, // A1, A2, B1: every leaf
        {4, QString()},              // nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Id);
        const QString data = Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = :i"), {c.Id});
        EXPECT_EQ(ValueAt(data, path), c.Expected);
        // The other elements of the settings must survive when the selection is rewritten.
        EXPECT_TRUE(data.contains(QStringLiteral("<Title>")));
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 5")), other);
    // In a stored report the selection lies directly under the root and not under Filter. Only
    // this type of report is converted: the one checked next has an element of the same name and
    // keeps its "2;3;4".
    EXPECT_EQ(ValueAt(Text(QStringLiteral("SELECT ReportFilter FROM StoredReport WHERE ReportType = "
                                          "'IncomeExpenseByCommReportDlg'")),
                      QStringLiteral("CommGroups")),
              QStringLiteral("1"));
    EXPECT_EQ(
        Text(QStringLiteral("SELECT ReportFilter FROM StoredReport WHERE ReportType = 'AccountRemainsReportDlg'")),
        QStringLiteral("<Object><CommGroups>2;3;4</CommGroups></Object>"));
}

// The text 33.33 pins the result to two decimals. Transfer 2 must get 0 and not NULL, which Rows
// would print as <null>.
TEST_F(DBUpdateSteps, Step1_0_5GivesTheFeeAsAPercentageOfTheReceivedAmount)
{
    WalkTo(1, 0, 5);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, FeeDestPercent FROM MoneyTransfer ORDER BY Id")),
              (QStringList{"1|33.33", "2|0"}));
}

TEST_F(DBUpdateSteps, Step1_1_1GivesEverySetOfDefaultsTheBudgetColours)
{
    WalkTo(1, 1, 1);
    // Compared as a whole, line breaks and element order included. The bands join without gaps:
    // the HighBorder of one item is repeated as the LowBorder of the next, and the last item of
    // each list has no HighBorder. A change to one border therefore has to be made in two places.
    const QString expected =
        XmlHeader +
        QStringLiteral(
            "<Object>\r\n<IncomeColors>\r\n<Item0>\r\n<Color>5460991</Color>\r\n<HighBorder>00000000000000C80440</"
            "HighBorder>\r\n"
            "<LowBorder>00000000000000000000</LowBorder>\r\n</Item0>\r\n<Item1>\r\n<Color>6619135</Color>\r\n"
            "<HighBorder>00000000000000C80540</HighBorder>\r\n<LowBorder>00000000000000C80440</LowBorder>\r\n</"
            "Item1>\r\n"
            "<Item2>\r\n<Color>65408</Color>\r\n<LowBorder>00000000000000C80540</LowBorder>\r\n</Item2>\r\n</"
            "IncomeColors>\r\n"
            "<ExpenseColors>\r\n<Item0>\r\n<Color>65408</Color>\r\n<HighBorder>00000000000000C80440</HighBorder>\r\n"
            "<LowBorder>00000000000000000000</LowBorder>\r\n</Item0>\r\n<Item1>\r\n<Color>6488063</Color>\r\n"
            "<HighBorder>00000000000000A00540</HighBorder>\r\n<LowBorder>00000000000000C80440</LowBorder>\r\n</"
            "Item1>\r\n"
            "<Item2>\r\n<Color>5606655</Color>\r\n<HighBorder>00000000000000C80540</HighBorder>\r\n"
            "<LowBorder>00000000000000A00540</LowBorder>\r\n</Item2>\r\n<Item3>\r\n<Color>5329407</Color>\r\n"
            "<HighBorder>00000000000000F00540</HighBorder>\r\n<LowBorder>00000000000000C80540</LowBorder>\r\n</"
            "Item3>\r\n"
            "<Item4>\r\n<Color>9259743</Color>\r\n<LowBorder>00000000000000F00540</LowBorder>\r\n</Item4>\r\n"
            "</ExpenseColors>\r\n</Object>");
    // One new item for each of the two sets of defaults, with ids from the generator. This also
    // guards the loop below, which would pass without checking anything if the query found no
    // rows.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, DefaultSettings FROM DefaultSettingsItem WHERE Name = 'Budget' ORDER BY "
                                  "DefaultSettings")),
              (QStringList{"101|1", "102|2"}));
    for (const TVariant &data : Column(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Name = 'Budget'")))
        EXPECT_EQ(data.AsString(), expected);
}

// Each plan's total is spread over the lines of its document in proportion, and the last line
// takes what rounding leaves over. Plan 2 shows it: 3.33 + 3.33 + 3.34 = 10.00, where three equal
// lines of 3.33 would give only 9.99.
TEST_F(DBUpdateSteps, Step1_1_2ScalesTheDocumentItemsToThePlanTotal)
{
    WalkTo(1, 1, 2);
    EXPECT_EQ(Errors, QStringList());
    // Plan 3 is in another money type, plan 4's document totals 0; plan 5 comes after it.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT IncomeExecute, Total, Comm, TradePlace, Remarks FROM CalendarIncomeExecuteItem "
                            "ORDER BY IncomeExecute, Id")),
        (QStringList{"1|15|1|1|Аванс", "1|15|1|1|<null>", "1|20|1|2|<null>", "2|3.33|1|1|<null>", "2|3.33|1|1|<null>",
                     "2|3.34|1|1|<null>", "5|25|1|1|<null>"}));
    // The last line's price follows its total; one without quantity is priced 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ExpenseExecute, Qty, Price, Total FROM CalendarExpenseExecuteItem "
                                  "ORDER BY ExpenseExecute, Id")),
              (QStringList{"1|2|10|10", "1|0|0|20", "2|4|2.25|9"}));
    // Every plan has an account here, also plans 3 and 4, which got no lines.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, PlanAccount FROM CalendarIncomeExecute ORDER BY Id")),
              (QStringList{"1|2", "2|2", "3|1", "4|1", "5|1"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, PlanAccount FROM CalendarExpenseExecute ORDER BY Id")),
              (QStringList{"1|1", "2|1"}));
    // The seven lines listed above, 3 + 3 + 1, must have seven different ids that begin at 1.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(DISTINCT Id), MIN(Id) FROM CalendarIncomeExecuteItem")),
              (QStringList{"7|1"}));
}

TEST_F(DBUpdateSteps, Step1_1_4UnwrapsEveryColumnBlockAndWritesNoOtherRow)
{
    // Stops one step short, so that whatever the earlier steps write to these rows is already done
    // when the record versions are read.
    WalkTo(1, 1, 3);
    // RDB$RECORD_VERSION names the transaction that last wrote a row. It changes even when a row
    // is saved with the same text, so it exposes a needless write that comparing the data would
    // not show.
    const QString untouched = QStringLiteral("SELECT RDB$RECORD_VERSION FROM UserSettings WHERE Id <> 6 ORDER BY Id");
    const TVariantDynArray before = Column(untouched);
    WalkTo(1, 1, 4);
    // Both blocks, under Grid and under Tree, must hold real elements, while the &amp; within the
    // first stays escaped. The single \n after the first block and the missing break after the
    // second belong to the expected text and must not be tidied.
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 6")),
              XmlHeader +
                  QStringLiteral("<Object>\r\n<Grid>\r\n<Columns><Width>100</Width>&amp;</Columns>\n</Grid>\r\n"
                                 "<Tree>\r\n<Columns><Caption>Сумма</Caption></Columns></Tree>\r\n</Object>\r\n"));
    const TVariantDynArray after = Column(untouched);
    // The loop walks both lists by one index, so they must be equally long. The order by Id makes
    // equal positions mean the same row.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after.at(i).AsInt64(), before.at(i).AsInt64()) << i;
}

TEST_F(DBUpdateSteps, Step1_2_2StoresThePluginsBesideTheProgramAndNothingOutsideTheirFolder)
{
    // A program folder of the test's own: the build folder may not be writable.
    const QTemporaryDir programFolder;
    const QDir programDir(programFolder.path());
    ASSERT_TRUE(programDir.mkpath(QStringLiteral("Plugins")));
    // The program path given here lies in the temporary folder, so the Plugins folder beside the
    // program is the one made above.
    SetDatabase(std::make_shared<TDatabase>(QString(), programDir.filePath(QStringLiteral("Velmora")), false));
    // A scope guard. A shared_ptr built from nullptr with a deleter still calls that deleter,
    // which a unique_ptr would not do. It clears the process-wide database also when an ASSERT
    // leaves the test early, and it runs before the temporary folder is removed because it is
    // declared later.
    const std::shared_ptr<void> noDatabase(nullptr, [](void *) { SetDatabase(nullptr); });
    const QString name = QStringLiteral("vl-test.dll");
    const QString outside = QStringLiteral("vl-test-outside.dll");
    QByteArray bytes;
    // Every byte value once, so that the zero byte, line breaks and the upper half all have to
    // pass through the text column unharmed.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // The file outside Plugins is really written, with the same bytes. The NULL expected for
    // plugin 3 therefore shows that its name was turned down, and not that nothing could be read.
    for (const QString &path : {programDir.filePath(QStringLiteral("Plugins/") + name), programDir.filePath(outside)}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Exec(QStringLiteral("UPDATE MoneyTypeRatePlugin SET DllName = :n WHERE Id = 1"), {name});
    // Seen from Plugins, this name leads one folder up, to the file just written there.
    Exec(QStringLiteral("UPDATE MoneyTypeRatePlugin SET DllName = :n WHERE Id = 3"), {QStringLiteral("../") + outside});

    WalkTo(1, 2, 2);

    // The column comes back as text, so it is encoded to Windows-1251 again to compare the bytes.
    EXPECT_EQ(EncodeWin1251(Text(QStringLiteral("SELECT DllCode FROM MoneyTypeRatePlugin WHERE Id = 1"))), bytes);
    EXPECT_TRUE(Value(QStringLiteral("SELECT DllCode FROM MoneyTypeRatePlugin WHERE Id = 2")).IsNull()); // missing file
    EXPECT_TRUE(Value(QStringLiteral("SELECT DllCode FROM MoneyTypeRatePlugin WHERE Id = 3")).IsNull()); // refused name
    // Neither the absent file nor the refused name keeps the version from moving on.
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.2.x"));
}

TEST_F(DBUpdateSteps, Step1_2_3MakesEveryBlobBinaryWithItsBytesAndPlace)
{
    WalkTo(1, 2, 2);
    // Lists each BLOB column of the user tables as name, position and sub type, where 1 is text
    // and 0 is binary. "USERSETTINGS.DATA 1 1" is thus a text BLOB at position 1. Type 261 is the
    // engine's code for BLOB, and the system flag leaves its own tables out.
    const QString blobs = QStringLiteral(
        "SELECT TRIM(r.RDB$RELATION_NAME) || '.' || TRIM(r.RDB$FIELD_NAME) || ' ' || r.RDB$FIELD_POSITION || ' ' || "
        "f.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS r INNER JOIN RDB$FIELDS f ON r.RDB$FIELD_SOURCE = "
        "f.RDB$FIELD_NAME INNER JOIN RDB$RELATIONS t ON t.RDB$RELATION_NAME = r.RDB$RELATION_NAME WHERE "
        "f.RDB$FIELD_TYPE = 261 AND COALESCE(t.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    QStringList before;
    for (const TVariant &v : Column(blobs))
        before << v.AsString();
    // Makes sure that there is a text BLOB to convert, as the comparison of the two lists would
    // otherwise prove little.
    ASSERT_TRUE(before.contains(QStringLiteral("USERSETTINGS.DATA 1 1")));
    const TVariantDynArray texts = Column(QStringLiteral("SELECT Data FROM UserSettings ORDER BY Id"));
    const TVariant hash = Value(QStringLiteral("SELECT PasswordHash FROM UserVL"));

    // An interrupted earlier run left twins behind: the step finishes the job.
    const std::shared_ptr<TDBUpdate1_2_3> step = std::make_shared<TDBUpdate1_2_3>();
    // Runs only the patches that precede the step and not the step itself. The twin columns such
    // as DATA$B are then in place while the conversion is still to be done, and the walk below has
    // to cope with finding them.
    TDBUpdater(step->GetPatchesBefore()).Run(std::make_shared<TSilentProgress>());
    EXPECT_TRUE(ColumnExists(QStringLiteral("UserSettings"), QStringLiteral("DATA$B")));

    WalkTo(1, 2, 3);
    EXPECT_EQ(Errors, QStringList());
    QStringList after;
    for (const TVariant &v : Column(blobs))
        after << v.AsString();
    QStringList expected = before;
    // Replaces only the last number, the sub type, and so keeps the position: "USERSETTINGS.DATA 1
    // 1" becomes "USERSETTINGS.DATA 1 0". As the lists are compared whole, a twin left behind
    // would show as an extra entry.
    expected.replaceInStrings(QRegularExpression(QStringLiteral(" \\d+$")), QStringLiteral(" 0"));
    EXPECT_EQ(after, expected);

    // Windows-1251 bytes, as the text BLOBs held them.
    const TVariantDynArray converted = Column(QStringLiteral("SELECT Data FROM UserSettings ORDER BY Id"));
    ASSERT_EQ(converted.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(converted.at(i).AsString(), texts.at(i).AsString()) << i;
    EXPECT_EQ(Value(QStringLiteral("SELECT PasswordHash FROM UserVL")).AsString(), hash.AsString());
    // Takes the six letters that stand 17 characters after the header in row 7. The offset belongs
    // to the text of that row and has to change along with it.
    EXPECT_EQ(
        EncodeWin1251(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 7")).mid(XmlHeader.size() + 17, 6)),
        EncodeWin1251(QStringLiteral("Ширина")));
}

// The conversion of one column fails here, and the rest must not suffer: the column keeps its type
// and data, its twin is removed, the other tables are converted and the version still advances
// with one message.
TEST_F(DBUpdateSteps, Step1_2_3LeavesAColumnItCannotConvertWholeAndClearsItsTwin)
{
    WalkTo(1, 2, 2);
    // A view holds the column: it cannot be dropped.
    Exec(QStringLiteral("CREATE VIEW SettingsView AS SELECT Id, Data FROM UserSettings"));
    WalkTo(1, 2, 3);
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.3.x"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().contains(QStringLiteral("1.2.3.x"))) << Errors.first().toStdString();
    // Takes the table and column names in upper case, as the system tables store names that were
    // created without quotes.
    const QString subType = QStringLiteral(
        "SELECT f.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS r INNER JOIN RDB$FIELDS f ON r.RDB$FIELD_SOURCE = "
        "f.RDB$FIELD_NAME WHERE r.RDB$RELATION_NAME = :t AND r.RDB$FIELD_NAME = :c");
    EXPECT_EQ(Value(subType, {QStringLiteral("USERSETTINGS"), QStringLiteral("DATA")}).AsInteger(), 1);
    EXPECT_FALSE(ColumnExists(QStringLiteral("UserSettings"), QStringLiteral("DATA$B")));
    EXPECT_TRUE(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 7")).contains(QStringLiteral("Ширина")));
    // Another table's column of the same name is converted all the same, so the failure stays with
    // the one column that the view holds.
    EXPECT_EQ(Value(subType, {QStringLiteral("DEFAULTSETTINGSITEM"), QStringLiteral("DATA")}).AsInteger(), 0);
    EXPECT_FALSE(ColumnExists(QStringLiteral("DefaultSettingsItem"), QStringLiteral("DATA$B")));
}

TEST_F(DBUpdateSteps, Step1_2_10FillsCommoditiesOrganizationsAndBudgetFlags)
{
    AddServiceGroup();
    WalkTo(1, 2, 10);
    EXPECT_EQ(Errors, QStringList());
    const qint64 exchange = Id(QStringLiteral("SELECT Id FROM Commodity WHERE Name = 'Обмен валюты'"));
    const qint64 transfer = Id(QStringLiteral("SELECT Id FROM Commodity WHERE Name = 'Перевод'"));
    // An id above 100 shows that the commodity was made by the step and is not a row of the old
    // database.
    EXPECT_GT(exchange, 100);
    EXPECT_GT(transfer, 100);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Parent, Name_mir FROM Commodity WHERE Id IN (:a, :b) ORDER BY Id"),
                   {exchange, transfer}),
              (QStringList{ServiceGroup().AsString() + "|ОБМЕН ВАЛЮТЫ", ServiceGroup().AsString() + "|ПЕРЕВОД"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Comm FROM MoneyExchange")), QStringList{QString::number(exchange)});
    // Transfer 1 keeps its organization; 2 takes the one of the defaults.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Comm, Organization FROM MoneyTransfer ORDER BY Id")),
              (QStringList{QStringLiteral("1|%1|2").arg(transfer), QStringLiteral("2|%1|2").arg(transfer)}));
    // The new element is put right before the closing tag with no line break of its own, and the
    // break after the tag stays. Item 1 gets the exchange commodity, item 2 below the transfer
    // one.
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Id = 1")),
              XmlHeader +
                  QStringLiteral("<Object>\r\n<Account>1</Account>\r\n<Comm>%1</Comm></Object>\r\n").arg(exchange));
    EXPECT_TRUE(Text(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Id = 2"))
                    .contains(QStringLiteral("</Remarks>\r\n<Comm>%1</Comm></Object>").arg(transfer)));
    // This text has no closing tag to insert before, so it must stay as it was and cause no error.
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Id = 5")), QStringLiteral("<Object>"));
    // Exchanges and transfers are off, expenses and income on. A set flag is stored as -1 here,
    // whereas the two credit flags that 1.3.1 fills hold 1.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT IncludeExchanges, IncludeExpenses, IncludeIncome, IncludeTransfers FROM Budget")),
        (QStringList{"0|-1|-1|0", "0|-1|-1|0"}));
}

TEST_F(DBUpdateSteps, Step1_2_10ReusesACommodityOfTheNameAndWorksWithoutTheServiceGroup)
{
    // The name differs in case from the one the step uses, but its upper-case form is the same.
    // The step has to find it by that form and use id 50 instead of adding a second commodity.
    Exec(QStringLiteral("INSERT INTO Commodity (Id, Name, Name_mir) VALUES (50, 'обмен ВАЛЮТЫ', 'ОБМЕН ВАЛЮТЫ')"));
    WalkTo(1, 2, 10);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT Comm FROM MoneyExchange")), QStringList{"50"});
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM Commodity WHERE Name_mir = 'ОБМЕН ВАЛЮТЫ'")), 1);
    // No group "Служебные": the new commodity stands at the top level.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Parent FROM Commodity WHERE Name = 'Перевод'")), QStringList{"<null>"});
    EXPECT_TRUE(IsNotNull(QStringLiteral("MoneyTransfer"), QStringLiteral("Comm")));
}

TEST_F(DBUpdateSteps, Step1_2_10LeavesTheOrganizationOptionalWhenTheDatabaseHasNone)
{
    // Stops before the step so that the organizations can be taken away first. Whatever may refer
    // to them is deleted or set to NULL before the DELETE on Organization, which therefore has to
    // stay last.
    WalkTo(1, 2, 9);
    for (const char *sql :
         {"DELETE FROM CalendarIncomeExecuteItem", "DELETE FROM CalendarExpenseExecuteItem", "DELETE FROM CommPrice",
          "UPDATE IncomeItem SET TradePlace = NULL", "UPDATE ExpenseItem SET TradePlace = NULL",
          "UPDATE IncomePlanItem SET TradePlace = NULL", "UPDATE ExpensePlanItem SET TradePlace = NULL",
          "UPDATE MoneyTransfer SET Organization = NULL", "DELETE FROM Organization"})
        Exec(QLatin1String(sql));
    WalkTo(1, 2, 10);
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.10.x"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().contains(QStringLiteral("остается необязательным")));
    EXPECT_FALSE(IsNotNull(QStringLiteral("MoneyTransfer"), QStringLiteral("Organization")));
    // The lack of an organization affects only its own column: the commodity of the transfers and
    // the budget flags still become NOT NULL.
    EXPECT_TRUE(IsNotNull(QStringLiteral("MoneyTransfer"), QStringLiteral("Comm")));
    EXPECT_TRUE(IsNotNull(QStringLiteral("Budget"), QStringLiteral("IncludeIncome")));
}

TEST_F(DBUpdateSteps, Step1_3_2GivesEverySetTheCreditDefaults)
{
    AddServiceGroup();
    // Stands for a commodity the user already has. The step must reuse id 60, although the name is
    // written in lower case and the row has no parent.
    Exec(QStringLiteral("INSERT INTO Commodity (Id, Name, Name_mir) VALUES (60, 'кредит', 'КРЕДИТ')"));
    WalkTo(1, 3, 2);
    EXPECT_EQ(Errors, QStringList());
    // Ids in the order of the names: entries 0 to 2 belong to borrowings, 3 to 5 to loans given.
    // Each three are the commodity itself, its interest and its repayment, and the helper below
    // relies on that order.
    QStringList comms;
    for (const char *name :
         {"Кредит", "Проценты по кредиту", "Гашение кредита", "Займ", "Проценты по займу", "Гашение займа"})
        comms << Text(QStringLiteral("SELECT Id FROM Commodity WHERE Name_mir = UPPER(:n)"), {QString::fromUtf8(name)});
    EXPECT_EQ(comms.first(), QStringLiteral("60"));
    // Commodity 60 is not among the seven, as it was reused as it stood, without a parent.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Commodity WHERE Parent = :g"), {ServiceGroup()}),
              QStringList{"7"}); // 2 of 1.2.10 and 5 new
    const QString label = Text(QStringLiteral("SELECT Id FROM CalendarLabel WHERE Name = 'Долг' AND Color = 65535"));
    EXPECT_FALSE(label.isEmpty());

    // Builds the expected text of one item from an account and the first index of its three
    // commodities: 3 takes entries 3, 4 and 5. The second set is expected to have an empty Account
    // element.
    auto data = [&](const QString &account, int first) {
        return XmlHeader +
               QStringLiteral("<Object>\r\n  <Account>%1</Account>\r\n  <CalendarLabel>%2</CalendarLabel>\r\n"
                              "  <Comm>%3</Comm>\r\n  <InterestComm>%4</InterestComm>\r\n"
                              "  <PrincipalComm>%5</PrincipalComm>\r\n</Object>")
                   .arg(account, label, comms.at(first), comms.at(first + 1), comms.at(first + 2));
    };
    const QStringList rows =
        Rows(QStringLiteral("SELECT DefaultSettings, Name, Data FROM DefaultSettingsItem WHERE Name IN ('Borrowing', "
                            "'Lending') ORDER BY DefaultSettings, Id"));
    EXPECT_EQ(rows, (QStringList{"1|Borrowing|" + data("2", 0), "1|Lending|" + data("2", 3),
                                 "2|Borrowing|" + data(QString(), 0), "2|Lending|" + data(QString(), 3)}));
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM DefaultSettingsItem WHERE Name = 'TransactionColor'")),
              XmlHeader + QStringLiteral("<Object>\r\n  <IncomeColor>255</IncomeColor>\r\n"
                                         "  <CreditPrincipalColor>16768477</CreditPrincipalColor>\r\n"
                                         "  <CreditInterestColor>12049407</CreditInterestColor>\r\n</Object>\r\n"));
}

TEST_F(DBUpdateSteps, Steps1_3_4To1_3_10InitialiseTheCredits)
{
    WalkTo(1, 3, 10);
    EXPECT_EQ(Errors, QStringList());
    // Borrowing 1: balance 0, payments executed or decommissioned; 2: a balance.
    // Lending 1: balance 0 with a planned payment; 2: balance 0, no payments.
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT Name, IsClosed, PaymentBaseSum, InterestBase, LockAutoCalcPayment FROM "
                            "Borrowing UNION ALL SELECT Name, IsClosed, PaymentBaseSum, InterestBase, "
                            "LockAutoCalcPayment FROM Lending ORDER BY 1")),
        (QStringList{"Borrowing 1|-1|33.33|1|0", "Borrowing 2|0|7|1|0", "Lending 1|0|11|1|0", "Lending 2|-1|9|1|0"}));
    // UNION removes duplicates across both tables, so a single 0 means that no payment of either
    // kind has another type.
    EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT PaymentType FROM BorrowingPayment UNION SELECT DISTINCT PaymentType "
                                  "FROM LendingPayment")),
              QStringList{"0"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT IncludeCreditPrincipal, IncludeCreditInterest FROM Budget")),
              (QStringList{"1|1", "1|1"}));
}

class DBUpdateStepsOnTemplate : public TTemplateStorageTest
{
};

// The template has to be at the version of the newest registered step. When a step is added, this
// test fails until the template has been brought up to it.
TEST_F(DBUpdateStepsOnTemplate, ARestoredTemplateNeedsNoStep)
{
    EXPECT_EQ(GetDBUpdateManager().GetUpdater(1), nullptr);
}

} // namespace
