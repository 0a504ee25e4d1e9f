// The update steps from 1.4.0 on, on the oldest released database walked up
// to the step before the one under test, checked on its rows and metadata.
#include "OldSchemaStorage.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLDBUpdate1_4_15.h"
#include "UVLDBUpdate1_4_19.h"
#include "UVLDBUpdate1_4_21.h"
#include "UVLDBUpdate1_5_0.h"

#include <gtest/gtest.h>
#include "QtPrinters.h"


namespace {

// Runs the 1.4.x and 1.5.x update steps against a real old database and checks what each one
// leaves behind. A typical test walks to the version just before a step, plants rows or
// constraints that the step has to cope with, walks on, and then reads tables and Firebird's
// system catalogue. The order matters: rows planted after the walk would miss the conversion being
// tested. The helpers here turn catalogue lookups into short strings that can be compared
// directly, and a few plain tests check the text and code functions without a database.
class DBUpdateStepsLater : public TOldSchemaStorageTest
{
protected:
    QString Text(const QString &sql, const TVariantDynArray &params = {}) { return Value(sql, params).AsString(); }

    // Each foreign key of a table on a column as "update rule|delete rule".
    QString Rules(const QString &table, const QString &column)
    {
        // Goes from the key's constraint to its index and on to the index segments, because the
        // segments hold the column names. Unquoted names are stored in upper case, hence UPPER on
        // both parameters, and TRIM drops the padding of the catalogue's fixed-width text. Two
        // keys on one column come back joined by a comma, and a column without a key gives an
        // empty string, which the calendar transfer test relies on.
        return Rows(QStringLiteral("SELECT TRIM(r.RDB$UPDATE_RULE), "
                                   "TRIM(r.RDB$DELETE_RULE) FROM "
                                   "RDB$RELATION_CONSTRAINTS c INNER JOIN "
                                   "RDB$REF_CONSTRAINTS r ON "
                                   "c.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME "
                                   "INNER JOIN RDB$INDEX_SEGMENTS s ON "
                                   "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE "
                                   "c.RDB$RELATION_NAME = UPPER(:t) AND "
                                   "s.RDB$FIELD_NAME = UPPER(:c)"),
                    {table, column})
            .join(QLatin1Char(','));
    }
    QString ForeignKeyIndex(const QString &table, const QString &column)
    {
        // The constraint type has to be filtered here, since primary and unique constraints own
        // indexes too; Rules gets the same effect from its join to RDB$REF_CONSTRAINTS. The index
        // name serves as the identity of a key: an unnamed key that is dropped and made again gets
        // a newly generated name.
        return Text(QStringLiteral("SELECT TRIM(c.RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS c "
                                   "INNER JOIN "
                                   "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE "
                                   "c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND c.RDB$RELATION_NAME = "
                                   "UPPER(:t) AND "
                                   "s.RDB$FIELD_NAME = UPPER(:c)"),
                    {table, column});
    }
};

TEST_F(DBUpdateStepsLater, IncomeLinesTakeQuantityPriceAndEveryLineItsPosition)
{
    // The lines below must go in at 1.4.3, before quantity, price and position exist, so that the
    // steps have to fill these columns for rows already there.
    WalkTo(1, 4, 3);
    // An income whose lines were entered in the order of ids 7, 3, 5 of the
    // Part's case.
    Exec(QStringLiteral("INSERT INTO Income (Id, Account, MoneyType, Total, "
                        "TransferDate, UserVL) VALUES (50, 2, 1, 6, "
                        "'2008-04-01', 1)"));
    // The ids go in out of order, 207 first, so that the order of entry differs from the order of
    // ids. The positions expected at the end, 203 first, 205 second and 207 third, therefore show
    // that numbering follows the id.
    for (int id : {207, 203, 205})
        Exec(QStringLiteral("INSERT INTO IncomeItem (Id, Income, Comm, Total, "
                            "TradePlace) VALUES (:i, 50, 1, 2, 1)"),
             {id});

    WalkTo(1, 4, 4);
    // The column is not yet mandatory at 1.4.4. The NOT NULL flag is expected one version later,
    // when the rows already there must hold a quantity. Idx goes the same way between 1.4.6 and
    // 1.4.7.
    EXPECT_FALSE(IsNotNull(QStringLiteral("IncomeItem"), QStringLiteral("Qty")));
    WalkTo(1, 4, 5);
    for (const char *table : {"IncomeItem", "IncomePlanItem", "CalendarIncomeExecuteItem"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("Qty")));
        EXPECT_FALSE(IsNotNull(QLatin1String(table), QStringLiteral("Price")));
        // IS DISTINCT FROM treats two nulls as equal, so a line with no total may have no price,
        // while a null on one side only is counted as a mismatch. A null Qty would not be counted
        // by the first condition, which is why the NOT NULL check above is needed as well.
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Qty <> 1 OR "
                                      "Price IS DISTINCT FROM Total")
                           .arg(QLatin1String(table))),
                  QStringList{"0"});
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT Qty, Price FROM IncomeItem WHERE Id = 3")), QStringList{"1|40"});

    WalkTo(1, 4, 6);
    EXPECT_FALSE(IsNotNull(QStringLiteral("ExpenseItem"), QStringLiteral("Idx")));
    WalkTo(1, 4, 7);
    EXPECT_EQ(Errors, QStringList());
    for (const char *table : {"IncomeItem", "ExpenseItem", "IncomePlanItem", "ExpensePlanItem",
                              "CalendarIncomeExecuteItem", "CalendarExpenseExecuteItem"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("Idx")));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Idx FROM IncomeItem WHERE Income "
                                  "IN (1, 2, 50) ORDER BY Income, Id")),
              (QStringList{"1|1", "2|2", "3|3", "4|1", "5|2", "6|3", "203|1", "205|2", "207|3"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Idx FROM ExpenseItem ORDER BY Id")), (QStringList{"1|1", "2|2", "3|1"}));
}

TEST_F(DBUpdateStepsLater, RatesOfOnePairMayRepeatOnADayAfter1_4_1)
{
    WalkTo(1, 4, 1);
    const QString insert = QStringLiteral("INSERT INTO MoneyTypeRate (Id, BuyMoneyType, Rate, RateDate, "
                                          "SellMoneyType) VALUES (:i, 1, :r, '2008-05-01', 2)");
    // Both inserts use the same pair of currencies and the same day with different rates, 0.5 and
    // 0.25. A unique index over pair and day would refuse the second one.
    Exec(insert, {201, 0.5});
    EXPECT_NO_THROW(Exec(insert, {202, 0.25}));
    // The index keeps its UNQ_ name although it no longer enforces uniqueness: the first value is
    // the unique flag, now 0, and the second is the index type, where 1 means descending.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COALESCE(RDB$UNIQUE_FLAG, 0), "
                                  "RDB$INDEX_TYPE FROM RDB$INDICES WHERE "
                                  "RDB$INDEX_NAME = 'UNQ_MONEYTYPERATE'")),
              QStringList{"0|1"});
}

TEST_F(DBUpdateStepsLater, RemarksRecalculationAndStoredReportGroupsArrive)
{
    WalkTo(1, 4, 10);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_TRUE(ColumnExists(QStringLiteral("Commodity"), QStringLiteral("Remarks")));
    EXPECT_TRUE(ColumnExists(QStringLiteral("BudgetConstraint"), QStringLiteral("Remarks")));
    EXPECT_TRUE(ColumnExists(QStringLiteral("StoredReport"), QStringLiteral("Parent")));
    for (const char *table : {"UnitType", "Commodity"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(IsNotNull(QLatin1String(table), QStringLiteral("RecalcAttr")));
        // DISTINCT over the whole table must give the single row 0. That also proves the table has
        // rows, because an empty one would return no row and fail the comparison.
        EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT RecalcAttr FROM %1").arg(QLatin1String(table))),
                  QStringList{"0"});
    }
    // The group of a stored report goes with its parent group.
    Exec(QStringLiteral("INSERT INTO StoredReportGroup (Id, Name, Name_Mir, "
                        "Parent) VALUES (1, 'Год', 'ГОД', NULL)"));
    Exec(QStringLiteral("INSERT INTO StoredReportGroup (Id, Name, Name_Mir, "
                        "Parent) VALUES (2, 'Месяц', 'МЕСЯЦ', 1)"));
    // Group 2 still points at group 1 here. Without a cascading delete rule, Firebird would refuse
    // this statement, or group 2 would remain and the count below would not be 0.
    Exec(QStringLiteral("DELETE FROM StoredReportGroup WHERE Id = 1"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM StoredReportGroup")), QStringList{"0"});
    for (const char *table : {"MoneyTransferPlan", "CalendarMoneyTransfer", "CalendarMoneyTransferExecute"}) {
        SCOPED_TRACE(table);
        // A count of 0 says two things: the table exists, since selecting from a missing one is an
        // error, and the steps put no rows into it.
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), QStringList{"0"});
    }
}

TEST_F(DBUpdateStepsLater, ForeignKeysCascadeOnUpdateAndKeepTheirDeleteRule)
{
    WalkTo(1, 4, 10);
    // Rules the oldest schema lacks: SET NULL, and a key already cascading on
    // update.
    Exec(QStringLiteral("CREATE TABLE FkProbe (Id INTEGER NOT NULL PRIMARY KEY, "
                        "A INTEGER REFERENCES Account (Id) ON "
                        "DELETE SET NULL, B INTEGER REFERENCES Account (Id) ON "
                        "UPDATE CASCADE ON DELETE CASCADE)"));
    // Firebird 3 stores a rule left unstated as RESTRICT.
    EXPECT_EQ(Rules(QStringLiteral("IncomeItem"), QStringLiteral("Income")), QStringLiteral("RESTRICT|RESTRICT"));
    // Key B already cascades on update, so the step has no reason to touch it. Its index name is
    // noted now and compared after the walk, which would reveal a needless drop and re-creation.
    const QString untouchedIndex = ForeignKeyIndex(QStringLiteral("FkProbe"), QStringLiteral("B"));
    // Changing a rule means dropping a key and adding it again, so the number of keys is noted
    // beforehand. An equal count afterwards shows that none was lost or doubled on the way.
    const QString keyCount = Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS"));

    WalkTo(1, 4, 11);
    EXPECT_EQ(Errors, QStringList());
    // The delete rule reads NO ACTION after the step where it read RESTRICT before. In Firebird
    // both refuse to delete a row that is still referenced, so only the update side changes its
    // behaviour.
    EXPECT_EQ(Rules(QStringLiteral("IncomeItem"), QStringLiteral("Income")), QStringLiteral("CASCADE|NO ACTION"));
    EXPECT_EQ(Rules(QStringLiteral("CalendarRemind"), QStringLiteral("CalendarEvent")),
              QStringLiteral("CASCADE|CASCADE"));
    EXPECT_EQ(Rules(QStringLiteral("FkProbe"), QStringLiteral("A")), QStringLiteral("CASCADE|SET NULL"));
    EXPECT_EQ(Rules(QStringLiteral("FkProbe"), QStringLiteral("B")), QStringLiteral("CASCADE|CASCADE"));
    EXPECT_EQ(ForeignKeyIndex(QStringLiteral("FkProbe"), QStringLiteral("B")), untouchedIndex);
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS")), keyCount);
    // This covers the keys not named above: after the step, no foreign key in the database may
    // have an update rule other than CASCADE.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS "
                                  "WHERE RDB$UPDATE_RULE <> 'CASCADE'")),
              QStringLiteral("0"));
    // The old names stay.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                                  "WHERE RDB$CONSTRAINT_NAME = "
                                  "'FK_STORED_REPORT_PARENT'")),
              QStringLiteral("1"));
    // An income's new id reaches its lines.
    Exec(QStringLiteral("UPDATE Income SET Id = 60 WHERE Id = 1"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM IncomeItem WHERE Income = 60")), QStringList{"3"});
}

TEST_F(DBUpdateStepsLater, RatePlugInsBecomeSourcesAndTheirSequenceGoesOn)
{
    WalkTo(1, 4, 14);
    const QString insert =
        QStringLiteral("INSERT INTO MoneyTypeRatePlugin (Id, Name, Name_mir, DllName, UpdateKind, UpdateInterval, "
                       "LastUpdated) VALUES (:i, :n, UPPER(:n), :d, 1, 7, CAST(:u AS VARCHAR(10)))");
    // The first two libraries, abc_v2.dll and ABC.dll, both shorten to the code ABC, so the step
    // has to settle a clash. Only row 12 is expected to survive, the one with the later
    // LastUpdated, 2010-03-07 against 2010-03-01. The third library has a code of its own and
    // keeps its row.
    Exec(insert, {11, QStringLiteral("Старый"), QStringLiteral("abc_v2.dll"), QStringLiteral("2010-03-01")});
    Exec(insert, {12, QStringLiteral("Новый"), QStringLiteral("ABC.dll"), QStringLiteral("2010-03-07")});
    Exec(insert, {13, QStringLiteral("Центр"), QStringLiteral("CurrencyCenter.dll"), QStringLiteral("2010-03-02")});

    WalkTo(1, 4, 15);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT Id, Code, Name, Name_mir, CAST(LastUpdated AS VARCHAR(10)), UpdateKind, UpdateInterval FROM "
                  "MoneyTypeRateSource WHERE Id > 10 ORDER BY Id")),
              (QStringList{"12|ABC|Новый|НОВЫЙ|2010-03-07|1|7", "13|CURRENCY|Центр|ЦЕНТР|2010-03-02|1|7"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, Code FROM MoneyTypeRateSource WHERE Id < 10 ORDER BY Id")),
              (QStringList{"1|CBR", "2|MISSING", "3|"}));
    // The plug-in generator stood at 100. Firebird 3 gives n + 1 after RESTART
    // WITH n; Firebird 4 gives n, and the sources would reuse an id.
    EXPECT_EQ(Text(QStringLiteral("SELECT GEN_ID(MoneyTypeRateSource, 1) FROM RDB$DATABASE")), QStringLiteral("101"));
    EXPECT_FALSE(ColumnExists(QStringLiteral("MoneyTypeRatePlugin"), QStringLiteral("Id")));
    // The generator has to go with the plug-in table, after its value has been carried over to the
    // new sequence. The name is compared in upper case because that is how Firebird stores
    // unquoted names.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                                  "'MONEYTYPERATEPLUGIN'")),
              QStringLiteral("0"));
}

TEST(RateSourceCode, CutsTheLibraryNameToItsCode)
{
    // The cases fix where a name is cut: abc_v2.dll loses everything from the underscore,
    // a.b_c.dll everything from its first dot, and CurrencyCenter.dll keeps its first eight
    // letters. A name that starts with a dot, as in a relative path, leaves an empty code. Results
    // are in upper case, so names that differ only in case share a code.
    const struct
    {
        const char *DllName, *Code;
    } cases[] = {{"abc_v2.dll", "ABC"}, {"ABC.dll", "ABC"}, {"CurrencyCenter.dll", "CURRENCY"},
                 {"noext", "NOEXT"},    {"a.b_c.dll", "A"}, {"../outside.dll", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(RateSourceCode(QLatin1String(c.DllName)), QLatin1String(c.Code)) << c.DllName;
}

TEST_F(DBUpdateStepsLater, TotalsLoseTheirIdsRatesTurnAndTheGroupKeyBecomesItsId)
{
    WalkTo(1, 4, 16);
    EXPECT_FALSE(ColumnExists(QStringLiteral("AccountTotalByDate"), QStringLiteral("Id")));
    EXPECT_FALSE(ColumnExists(QStringLiteral("AccountTotalByDate"), QStringLiteral("ObjVersion")));
    // The group key stands twice with a plain 7 between, so the check after the walk shows that
    // both occurrences become -12345 and that an ordinary id in the same list is left alone.
    Exec(QStringLiteral("INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (50, 'Probe', 1, :d)"),
         {QStringLiteral("<Object><Groups>{5A01E08C-5966-4FF6-B3BE-6CE4201A974D};7;"
                         "{5A01E08C-5966-4FF6-B3BE-6CE4201A974D}</Groups></Object>")});
    WalkTo(1, 4, 17);
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 50")),
              QStringLiteral("<Object><Groups>-12345;7;-12345</Groups></Object>"));

    const QString rate = QStringLiteral("INSERT INTO MoneyTypeRate (Id, BuyMoneyType, Rate, RateDate, SellMoneyType) "
                                        "VALUES (:i, :b, :r, CAST(:d AS VARCHAR(10)), :s)");
    // Rate 51 buys currency 2 for currency 1, the reverse of the order the step settles on, so it
    // is turned: the currencies swap and 25 becomes 1 / 25 = 0.04. Rate 52 already has the lower
    // id as the bought currency and keeps its 7.
    Exec(rate, {51, 2, 25.0, QStringLiteral("2009-01-01"), 1});
    Exec(rate, {52, 1, 7.0, QStringLiteral("2009-01-02"), 2});
    WalkTo(1, 4, 18);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, BuyMoneyType, SellMoneyType, Rate FROM MoneyTypeRate WHERE Id > 50 "
                                  "ORDER BY Id")),
              (QStringList{"51|1|2|0.04", "52|1|2|7"}));
    EXPECT_EQ(Errors, QStringList());
}

TEST(SettingsXmlEdits, EachEditOnText)
{
    // The edits work on plain text, so tags must be found both as written and in escaped form, as
    // inside an embedded document. Near misses must stay as they are: ItemX has no number, &#x41;
    // and &#x100; lie outside the range C0 to FF, and an embedded text that is plain or cut short
    // is not unwrapped.
    const struct
    {
        // A plain function pointer lets one table hold functions named directly and lambdas side
        // by side. A lambda converts to it only while it captures nothing.
        QString (*Edit)(const QString &);
        const char *In, *Out;
    } cases[] = {
        {[](const QString &t) { return WrapObjects(t); }, "<Object><A/></Object>",
         "<Objects><Object><A/></Object></Objects>"},
        {[](const QString &t) { return WrapObjects(t); }, "<Object/>x&lt;Object/&gt;",
         "<Objects><Object/></Objects>x&lt;Objects&gt;&lt;Object/&gt;&lt;/Objects&gt;"},
        {[](const QString &t) { return WrapObjects(t); }, "&lt;Object&gt;1&lt;/Object&gt;<Objects>",
         "&lt;Objects&gt;&lt;Object&gt;1&lt;/Object&gt;&lt;/Objects&gt;<Objects>"},
        {ListItemsAsObjects, "<Items><Item0>a</Item0><Item12>b</Item12></Items>",
         "<Items><Object>a</Object><Object>b</Object></Items>"},
        {ListItemsAsObjects, "&lt;Item3&gt;&lt;/Item3&gt;<ItemX>", "&lt;Object&gt;&lt;/Object&gt;<ItemX>"},
        {DecodeHighCharacterReferences, "&#xC0;&#xe0;&amp;#xFF;&#x41;&#x100;&#xZZ;",
         "\xD0\x90\xD0\xB0\xD1\x8F&#x41;&#x100;&#xZZ;"},
        {[](const QString &t) { return DeclareWindows1251(t); }, "encoding=\"iso-8859-1\"",
         "encoding=\"windows-1251\""},
        {UnwrapEmbeddedDocuments,
         "<FilterStr>&lt;?xml?&gt;&lt;Objects&gt;&lt;Object&gt;&lt;A&gt;1 &amp;amp; &quot;2&quot;&lt;/A&gt;&lt;/"
         "Object&gt;&lt;/Objects&gt;</FilterStr><Settings>&lt;Objects&gt;&lt;Object/&gt;&lt;/Objects&gt;</Settings>",
         "<Filter><A>1 &amp; \"2\"</A></Filter><Module></Module>"},
        {UnwrapEmbeddedDocuments, "<FilterStr>plain</FilterStr><Settings>&lt;x",
         "<FilterStr>plain</FilterStr><Settings>&lt;x"},
    };
    // Both texts are read as UTF-8 because the expected result of the character reference case is
    // Cyrillic written as bytes: the references C0, E0 and FF, taken as windows-1251, become three
    // Russian letters.
    for (const auto &c : cases)
        EXPECT_EQ(c.Edit(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(DBUpdateStepsLater, SettingsBecomeTheXmlTextOfObjects)
{
    WalkTo(1, 4, 18);
    // One document brings together what the step has to convert: the old encoding name, numbered
    // items, character references, the group key and an escaped filter document. The filter holds
    // a bare Object without the outer Objects, unlike the text in the unwrapping case above.
    const QString old = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Object>\r\n  <Columns>\r\n    "
        "<Item0>&#xC8;&#xEC;&#xFF;</Item0>\r\n"
        "    <Item1>{5A01E08C-5966-4FF6-B3BE-6CE4201A974D}</Item1>\r\n  </Columns>\r\n  <FilterStr>&lt;?xml "
        "version=&quot;1.0&quot;?&gt;&lt;Object&gt;&lt;Kind&gt;2&lt;/Kind&gt;&lt;/Object&gt;</FilterStr>\r\n</"
        "Object>\r\n");
    Exec(QStringLiteral("INSERT INTO UserSettings (Id, SettingsKey, UserId, Data) VALUES (50, 'Probe', 1, :d)"), {old});
    // The row was planted at 1.4.18, after the step that replaces group keys in the test above,
    // yet its key must also come out as -12345. The replacement is therefore needed on this walk
    // too.
    WalkTo(1, 4, 19);
    EXPECT_EQ(Errors, QStringList());
    // Line breaks and indentation outside the embedded filter come through unchanged, so the
    // comparison is exact down to each \r\n. A conversion that parsed the document and wrote it
    // again could alter them and fail here.
    EXPECT_EQ(Text(QStringLiteral("SELECT Data FROM UserSettings WHERE Id = 50")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Objects><Object>\r\n  <Columns>\r\n"
                             "    <Object>Имя</Object>\r\n    <Object>-12345</Object>\r\n  </Columns>\r\n"
                             "  <Filter><Kind>2</Kind></Filter>\r\n</Object></Objects>\r\n"));
    // Every stored report filter went the same way.
    for (const QString &filter : Rows(QStringLiteral("SELECT ReportFilter FROM StoredReport")))
        EXPECT_TRUE(filter.startsWith(QStringLiteral("<Objects><Object>"))) << filter.toStdString();
}

TEST(ReportFilterClasses, CodesAreTheStoredOnes)
{
    QStringList codes;
    for (const auto &[reportType, filterClass] : ReportFilterClasses())
        codes << reportType + QLatin1Char('=') + QString::number(ClassCodeOf(filterClass));
    // The numbers are written out instead of being computed, so a change in how class codes are
    // derived shows up here. Such a change would no longer match the codes in ReportFilterRegCode,
    // which the next test reads back. The order of the pairs counts as well, because whole lists
    // are compared.
    EXPECT_EQ(codes, (QStringList{"AccountBalanceReportDlg=11387", "AccountRemainsReportDlg=64425",
                                  "CashFlowReportDlg=22340", "CreditReportDlg=37241",
                                  "IncomeExpenseByAccountReportDlg=47833", "IncomeExpenseByCommReportDlg=47833",
                                  "IncomeExpenseByOrganizationReportDlg=47833", "IncomeExpenseByUserVLReportDlg=56749",
                                  "IncomeExpenseDetailedReportDlg=58662", "IncomeExpenseDynamicsReportDlg=20632",
                                  "MoneyTypeRateDynamicsReportDlg=38771", "PriceDynamicsReportDlg=39510"}));
}

TEST_F(DBUpdateStepsLater, StoredReportsTakeTheirFilterCodesAndExecutedTransfersGoWithTheirReminder)
{
    WalkTo(1, 4, 20);
    // This report type has no entry among the filter classes. The step must leave its code null
    // and carry on without reporting an error.
    Exec(QStringLiteral("INSERT INTO StoredReport (Id, Name, Name_mir, ReportType) VALUES (50, 'Иной', 'ИНОЙ', "
                        "'SomeOtherDlg')"));
    WalkTo(1, 4, 22);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ReportType, ReportFilterRegCode FROM StoredReport ORDER BY ReportType")),
        (QStringList{"AccountRemainsReportDlg|64425", "IncomeExpenseByCommReportDlg|47833", "SomeOtherDlg|<null>"}));
    EXPECT_EQ(Rules(QStringLiteral("CalendarMoneyTransferExecute"), QStringLiteral("CalendarRemind")),
              QStringLiteral("CASCADE|CASCADE"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM UserSettingsCode")), QStringList{"0"});
}

TEST_F(DBUpdateStepsLater, OneSequenceFollowsTheLargestGeneratorOrTheUpdateStopsBeforeIt)
{
    WalkTo(1, 4, 22);
    // The single sequence must start above the largest of the old generators. Raising one of them
    // to 5000 makes the expected next id certain: 5001.
    Exec(QStringLiteral("SET GENERATOR Commodity TO 5000"));
    WalkTo(1, 5, 0);
    EXPECT_EQ(Errors, QStringList());
    // Firebird 3 gives n + 1 after RESTART WITH n; Firebird 4 would give n and reuse 5000.
    EXPECT_EQ(Text(QStringLiteral("SELECT NEXT VALUE FOR IdGen FROM RDB$DATABASE")), QStringLiteral("5001"));
    // The query above has just used IdGen, so a count of 1 means that it is the only generator
    // left besides the system's own.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
              QStringLiteral("1"));
}

TEST_F(DBUpdateStepsLater, AMissingGeneratorStopsTheUpdateAt1_4_22)
{
    WalkTo(1, 4, 22);
    Exec(QStringLiteral("DROP GENERATOR BudgetNode"));
    // With one expected generator missing, the largest id cannot be settled, and the step must
    // throw before it changes anything. The version staying at 1.4.22 and the ACCOUNT generator
    // still being there confirm that the old generators were not dropped first.
    EXPECT_ANY_THROW(WalkTo(1, 5, 0));
    EXPECT_EQ(DBVersion(), QStringLiteral("1.4.22.x"));
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'ACCOUNT'")),
              QStringLiteral("1"));
}

TEST_F(DBUpdateStepsLater, BudgetGroupAllExecutedLinesAndCalendarTransfersCascade)
{
    WalkTo(1, 5, 0);
    // One of the three keys is gone: only the other two change.
    const QString constraint = Text(QStringLiteral(
        "SELECT TRIM(c.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS c INNER JOIN RDB$INDEX_SEGMENTS s ON "
        "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND c.RDB$RELATION_NAME = "
        "'CALENDARMONEYTRANSFER' AND s.RDB$FIELD_NAME = 'CALENDAREVENT'"));
    // The key is looked up by table and column because its name may be a generated one. It is then
    // placed into the statement as text, since Firebird takes no parameters for names in DDL.
    Exec(QStringLiteral("ALTER TABLE CalendarMoneyTransfer DROP CONSTRAINT %1").arg(constraint));
    WalkTo(1, 5, 2);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(Rules(QStringLiteral("CalendarExpenseExecuteItem"), QStringLiteral("ExpenseExecute")),
              QStringLiteral("CASCADE|CASCADE"));
    EXPECT_EQ(Rules(QStringLiteral("CalendarIncomeExecuteItem"), QStringLiteral("IncomeExecute")),
              QStringLiteral("CASCADE|CASCADE"));
    // An empty string means no key was found: the step skips the missing key without an error and
    // does not create it anew.
    EXPECT_EQ(Rules(QStringLiteral("CalendarMoneyTransfer"), QStringLiteral("CalendarEvent")), QString());
}

TEST_F(DBUpdateStepsLater, ThePriceCacheHoldsTheLastPriceOfEachTriple)
{
    WalkTo(1, 5, 3);
    // Commodity 1 bought at place 1 on one day in two money types; a 90.00 line
    // at 10 % discount included; a line without trade place.
    Exec(QStringLiteral("INSERT INTO Expense (Id, Account, MoneyType, Total, TransferDate, UserVL, DiscInPrice, "
                        "DiscPercent) VALUES (60, 2, 1, 90, '2009-05-01', 1, 1, 10)"));
    Exec(
        QStringLiteral("INSERT INTO Expense (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (61, 3, 2, 7, "
                       "'2009-05-01', 1)"));
    // The parameter :i fills both Id and Idx, and :p both Price and Total, which agree because the
    // quantity is 1.
    const QString line = QStringLiteral(
        "INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, Idx) VALUES (:i, :e, "
        ":c, :p, 1, :p, :t, '2009-05-01', :i)");
    Exec(line, {70, 60, 1, 90.0, 1});
    Exec(line, {71, 61, 1, 7.0, 1});
    Exec(line, {72, 61, 3, 5.0, TVariant::Null()});
    WalkTo(1, 5, 5);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT MoneyType, Ref, Price FROM CommPrice WHERE Comm = 1 AND TradePlace = 1 AND "
                                  "PriceDate = '2009-05-01' ORDER BY MoneyType")),
              (QStringList{"1|70|100", "2|71|7"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CommPrice WHERE Comm = 3")), QStringList{"0"});
    // Grouping by the triple and keeping groups of more than one row finds duplicates across the
    // whole cache, including rows made from the data that was there before this test.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM (SELECT Comm FROM CommPrice GROUP BY Comm, TradePlace, "
                                  "MoneyType HAVING COUNT(*) > 1)")),
              QStringList{"0"});
}

// Before 1.5.0 income and expense lines drew ids from generators of their own,
// so one id may name a line in each table: every cache row must still take the
// price of a line of its own triple and day.
TEST_F(DBUpdateStepsLater, ThePriceCacheTakesItsOwnLineWhenIncomeAndExpenseLinesShareAnId)
{
    WalkTo(1, 5, 3);
    Exec(QStringLiteral("INSERT INTO Income (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (62, 2, 1, "
                        "50, '2030-01-02', 1)"));
    Exec(QStringLiteral("INSERT INTO Expense (Id, Account, MoneyType, Total, TransferDate, UserVL) VALUES (63, 2, 1, "
                        "130, '2030-01-02', 1)"));
    Exec(QStringLiteral("INSERT INTO IncomeItem (Id, Income, Comm, Price, Qty, Total, TradePlace, TransferDate, "
                        "Idx) VALUES (90, 62, 2, 50, 1, 50, 1, '2030-01-02', 1)"));
    const QString line = QStringLiteral(
        "INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, Idx) VALUES (:i, "
        "63, :c, :p, 1, :p, 1, CAST(:d AS VARCHAR(10)), :i)");
    Exec(line, {90, 3, 60.0, QStringLiteral("2030-01-02")}); // the income line's id, another commodity
    Exec(line, {91, 2, 70.0, QStringLiteral("2030-01-01")}); // the income line's commodity a day before
    WalkTo(1, 5, 5);
    EXPECT_EQ(Errors, QStringList());
    // Commodity 2 takes the income line of 2 January at 50, not the expense line of the day before
    // at 70. Commodity 3 takes the expense line with the same id 90, at 60. A price looked up by
    // id alone would find two lines for 90 and could mix up 50 and 60.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Comm, CAST(PriceDate AS VARCHAR(10)), Ref, Price FROM CommPrice WHERE Comm IN (2, 3) AND "
                                  "TradePlace = 1 AND MoneyType = 1 ORDER BY Comm")),
              (QStringList{"2|2030-01-02|90|50", "3|2030-01-02|90|60"}));
}

TEST_F(DBUpdateStepsLater, TheCommonTradePlaceStaysOnlyWhereNoLineNamesAnother)
{
    WalkTo(1, 5, 5);
    Exec(QStringLiteral("UPDATE Income SET CommonTradePlace = 1 WHERE Id IN (1, 2)"));
    // Income 2 has all lines at place 1; one more line without a place does not count.
    Exec(QStringLiteral("INSERT INTO IncomeItem (Id, Income, Comm, Total, Qty, Idx) VALUES (80, 2, 1, 1, 1, 4)"));
    WalkTo(1, 5, 6);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(DBVersion(), QStringLiteral("1.5.6.x"));
    // Both incomes had place 1 set before the step. Income 1 loses it because a line of its own
    // names another place, while income 2 keeps it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Id, CommonTradePlace FROM Income WHERE Id IN (1, 2) ORDER BY Id")),
              (QStringList{"1|<null>", "2|1"}));
}

TEST_F(DBUpdateStepsLater, StepsFrom1_5_7IndexEachOperationTableByItsDate)
{
    const struct
    {
        const char *Table;
        const char *Column;
        // The last number of the 1.5.x version from which the index must exist; at lower versions
        // the column must have no index at all.
        int Release;
        const char *Index;
    } cases[] = {
        {"EXPENSE", "TRANSFERDATE", 7, "EXPENSE_TRANSFERDATE|0"},
        {"INCOME", "TRANSFERDATE", 8, "INCOME_TRANSFERDATE|0"},
        {"MONEYTRANSFER", "TRANSFERDATE", 9, "MONEYTRANSFER_TRANSFERDATE|0"},
        {"MONEYEXCHANGE", "EXCHANGEDATE", 9, "MONEYEXCHANGE_EXCHANGEDATE|0"},
    };
    // Each step adds its indexes and no other step's.
    for (int release = 6; release <= 9; ++release) {
        SCOPED_TRACE(release);
        WalkTo(1, 5, release);
        EXPECT_EQ(Errors, QStringList());
        EXPECT_EQ(DBVersion(), QStringLiteral("1.5.%1.x").arg(release));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Table);
            // Name and unique flag are joined inside the query, so a row reads like the Index text
            // of a case. Table and column stand in upper case in the cases because they are
            // compared directly with the catalogue's names.
            const QString indexes = QStringLiteral(
                "SELECT TRIM(i.RDB$INDEX_NAME) || '|' || COALESCE(i.RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES i "
                "INNER JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "WHERE i.RDB$RELATION_NAME = '%1' AND s.RDB$FIELD_NAME = '%2'")
                                        .arg(QLatin1String(c.Table), QLatin1String(c.Column));
            // The whole list is compared, so a second index on the same column would fail just as
            // a missing one would. Version 1.5.6 serves as the starting point, where none of the
            // four may exist yet.
            EXPECT_EQ(Rows(indexes), release >= c.Release ? QStringList{QLatin1String(c.Index)} : QStringList());
        }
    }
}

} // namespace

namespace {

TEST_F(DBUpdateStepsLater, ExecutedPlanLinesMayLackACommodityAndATradePlaceFrom1_5_7)
{
    WalkTo(1, 5, 6);
    // The event, its reminder and the execution are inserted from parent to child, so that the
    // plan line below fails for its missing commodity and trade place and not for a missing
    // parent.
    Exec(QStringLiteral("INSERT INTO CalendarEvent (Id, StartDate, SubjectType) VALUES (9001, '2024-05-01', 'CalendarIncome')"));
    Exec(QStringLiteral("INSERT INTO CalendarRemind (Id, CalendarEvent, DelayedDate, GeneratedDate, Executed, Deleted) "
                        "VALUES (9002, 9001, '2024-05-01', '2024-05-01', 1, 0)"));
    Exec(QStringLiteral("INSERT INTO CalendarIncomeExecute (Id, CalendarRemind) VALUES (9003, 9002)"));
    const QString line = QStringLiteral("INSERT INTO CalendarIncomeExecuteItem (Id, IncomeExecute, Total, Qty, Idx) "
                                        "VALUES (9004, 9003, 10, 1, 1)");
    // Before the step a plan line without commodity and trade place could not be kept.
    EXPECT_ANY_THROW(Exec(line));
    WalkTo(1, 5, 7);
    EXPECT_EQ(Errors, QStringList());
    EXPECT_EQ(DBVersion(), QStringLiteral("1.5.7.x"));
    // The same statement with the same id 9004 now succeeds, which also shows that the refused
    // attempt left no row behind.
    Exec(line);
    Exec(QStringLiteral("INSERT INTO CalendarExpenseExecute (Id, CalendarRemind) VALUES (9005, 9002)"));
    Exec(QStringLiteral("INSERT INTO CalendarExpenseExecuteItem (Id, ExpenseExecute, Qty, Idx) VALUES (9006, 9005, 1, 1)"));
    // UNION ALL is needed because both rows are the same pair of nulls: a plain UNION would merge
    // them into one, and a missing line in either table could go unnoticed.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Comm, TradePlace FROM CalendarIncomeExecuteItem WHERE Id = 9004 UNION ALL "
                                  "SELECT Comm, TradePlace FROM CalendarExpenseExecuteItem WHERE Id = 9006")),
              (QStringList{"<null>|<null>", "<null>|<null>"}));
}

} // namespace
