/*
 * Runs the query builder against a real Firebird database and checks both the SELECT texts it
 * makes and the rows it returns. The fixture fills a commodity table that refers to itself and two
 * line tables whose columns differ, and makes its database the default storage, from which the
 * builders read. A test describes the tables as parts, adds fields, sort keys, groups or
 * aggregates by path, calls Execute and compares columns as lists of texts. A path such as
 * Comm.Name can be served by a SQL join or by a lookup dataset in memory, and lookups spell names
 * in capitals so that the route shows in the result.
 */
#include "FirebirdTestDb.h"
#include "UKCoatedObject.h"
#include "UKQueryBuilder.h"
#include "UKRegistry.h"
#include "UKReportData.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {

// A commodity as the lookup dataset holds it. Published ties the attribute names to the members,
// which is what lets SetAttrValue and Locate work by name.
class TQBCommRow : public TCoatedObject
{
    K_COATED(TQBCommRow, TCoatedObject)
public:
    qint64 Id = 0;
    QString Name;
    // 0 stands for no parent, where the table has NULL.
    qint64 Parent = 0;
    static void Published(TPublisher<TQBCommRow> &p)
    {
        p.Field("Id", &TQBCommRow::Id);
        p.Field("Name", &TQBCommRow::Name);
        p.Field("Parent", &TQBCommRow::Parent);
    }
};
class TQBCommRows : public TCoatedCollection
{
    K_COATED_COLLECTION(TQBCommRows, TCoatedCollection, TQBCommRow)
public:
    // Asked for an id it lacks, it reads its table again, as the program's lookups do.
    bool CatchesUp = false;
    // Searches the rows in hand first and rereads the table only when CatchesUp is set and the key
    // is exactly Id. The second search goes to the base class, so an id the table lacks too causes
    // one reread and no recursion.
    int Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive, bool partial) override
    {
        const int found = TCoatedCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
        if (found >= 0 || !CatchesUp || keyAttrs != QLatin1String("Id"))
            return found;
        // Without this the rows already held would be there twice after the reread.
        Clear();
        const IQueryPtr q = GetStorage()->CreateQuery(QStringLiteral("SELECT Id, Name, Parent FROM QBComm ORDER BY Id"));
        q->Execute();
        while (q->Next()) {
            TCoatedObject *row = Add();
            row->SetAttrValue(QStringLiteral("Id"), q->GetValue(0));
            // Capitals, as in BindCommLookup: a reread row must still be told from a name joined
            // by SQL.
            row->SetAttrValue(QStringLiteral("Name"), q->GetValue(1).AsString().toUpper());
            row->SetAttrValue(QStringLiteral("Parent"), q->GetValue(2).IsNull() ? TVariant(0) : q->GetValue(2));
        }
        return TCoatedCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    }
};

// Keeps the texts each part's SELECT was built with.
class TRecordingBuilder : public TQueryBuilder
{
public:
    // Grows by one text for each part at each Execute and is not emptied between runs, so indexes
    // 0 and 1 are the parts of the first run.
    QStringList PartFields;
    // Left empty, it filters nothing: FilterRow then leaves the flag as the builder passed it.
    std::function<bool(const TAttrList &)> Keep;
    // Must be filled before Execute, which is when DoSetParams hands the values to the query by
    // name.
    QList<std::pair<QString, TVariant>> Params;

protected:
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &) override { PartFields << select.Fields(); }
    void DoSetParams(IQuery &query) override
    {
        for (const auto &[name, value] : Params)
            query.SetParamValueByName(name, value);
    }
    void FilterRow(TAttrList &row, bool &keep) override
    {
        if (Keep)
            keep = Keep(row);
    }
};

class QueryBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered before the switch, for TearDown to put back. No test hands a builder its
        // storage, so the default has to be the test database before the first Execute.
        m_oldStorage = DefaultStorage();
        SetDefaultStorage(Db.Storage);
        Db.Exec("CREATE TABLE QBComm (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                "Parent INTEGER REFERENCES QBComm (Id))");
        // The two line tables differ on purpose: Qty is an integer here and a double in the other,
        // the text is Note of 10 characters here and Remark of 30 there, and Code exists only
        // there. The alignment of parts is tested on these differences.
        Db.Exec("CREATE TABLE QBIncomeLine (Id INTEGER NOT NULL PRIMARY KEY, Comm INTEGER REFERENCES QBComm (Id), "
                "Total DOUBLE PRECISION, Qty INTEGER, LineDate DATE, Note VARCHAR(10))");
        Db.Exec("CREATE TABLE QBExpenseLine (Id INTEGER NOT NULL PRIMARY KEY, Comm INTEGER REFERENCES QBComm (Id), "
                "Total DOUBLE PRECISION, Qty DOUBLE PRECISION, LineDate DATE, Remark VARCHAR(30), Code INTEGER)");
        // Parents go in before their children, or the reference of Parent to QBComm would refuse
        // the row.
        Db.Exec("INSERT INTO QBComm VALUES (1, 'Еда', NULL)");
        Db.Exec("INSERT INTO QBComm VALUES (2, 'Хлеб', 1)");
        Db.Exec("INSERT INTO QBComm VALUES (3, 'Молоко', 1)");
        Db.Exec("INSERT INTO QBComm VALUES (4, 'Транспорт', NULL)");
        Db.Exec("INSERT INTO QBComm VALUES (5, 'Такси', 4)");
        // Ids 1 and 2 occur in both line tables, so an id alone does not identify a line. The
        // totals of the five lines are all different (1.5, 10, 20, 40, 100), so sorting by Total
        // gives exactly one order.
        const TVariantDynArray income[] = {
            {1, 2, 10.0, 1, EncodeDate(2024, 1, 5), "b"},
            {2, 3, 20.0, 2, EncodeDate(2024, 1, 20), "A"},
            {3, 5, 40.0, 3, EncodeDate(2024, 2, 1), "a"},
        };
        for (const auto &r : income)
            Db.Exec("INSERT INTO QBIncomeLine VALUES (?, ?, ?, ?, ?, ?)", r);
        const TVariantDynArray expense[] = {
            {1, 2, 1.5, 0.5, EncodeDate(2024, 1, 7), "длинное примечание", 7},
            {2, 5, 100.0, 1.0, EncodeDate(2024, 2, 3), "такси", 8},
        };
        for (const auto &r : expense)
            Db.Exec("INSERT INTO QBExpenseLine VALUES (?, ?, ?, ?, ?, ?, ?)", r);
    }
    // Runs while Db is still alive, so the default storage does not stay on a database that goes
    // with the fixture.
    void TearDown() override { SetDefaultStorage(m_oldStorage); }

    // Part 0 is income and part 1 expense; the expected texts and part indexes of the tests rely
    // on this order. With mapNote the path Note reads Remark in the expense part, which has no
    // Note column; without it the caller sets its own mapping.
    static TQueryParts TwoParts(bool mapNote = true)
    {
        TQueryParts parts;
        TQueryPart *income = parts.AddPart();
        income->Rec.Fields = QStringLiteral("Id");
        income->Rec.From = QStringLiteral("QBIncomeLine");
        TQueryPart *expense = parts.AddPart();
        expense->Rec.Fields = QStringLiteral("Id");
        expense->Rec.From = QStringLiteral("QBExpenseLine");
        if (mapNote)
            expense->MapField(QStringLiteral("Note"), QStringLiteral("Remark"));
        return parts;
    }

    // The lookup dataset of QBComm, its Parent leading back to itself.
    void BindCommLookup()
    {
        // Appends to m_comms without emptying it, so a test that binds more than once clears the
        // collection first. The arrays are indexed by id - 1: id 2 takes "Хлеб" and parent 1.
        for (int id = 1; id <= 5; ++id) {
            static const char *names[] = {"Еда", "Хлеб", "Молоко", "Транспорт", "Такси"};
            static const int parents[] = {0, 1, 1, 0, 4};
            TCoatedObject *row = m_comms.Add();
            row->SetAttrValue(QStringLiteral("Id"), id);
            // The lookup shows its own spelling, so that a test sees which route served a value.
            row->SetAttrValue(QStringLiteral("Name"), QString::fromUtf8(names[id - 1]).toUpper());
            row->SetAttrValue(QStringLiteral("Parent"), parents[id - 1]);
        }
        m_commItem = std::make_shared<TRegistryItem>();
        m_commItem->SetRepositoryName(QStringLiteral("QBComm"));
        m_commItem->Attrs().AddAttr(QStringLiteral("Name"), QStringLiteral("Название"));
        // The type of Parent looks up the very item that Parent belongs to, so a path can climb
        // from a commodity to its parent and read Name there. It is kept in the fixture because
        // line datasets use it for their Comm as well.
        m_parentType = std::make_shared<TRegistryReferenceType>();
        m_parentType->SetLookupRepository(m_commItem);
        m_commItem->Attrs().AddAttr(QStringLiteral("Parent"))->SetAttrType(m_parentType);
        // The lookup gets a bare pointer to m_comms. The member is declared before m_commItem and
        // so is destroyed after it.
        m_commItem->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&m_comms));
        m_commItem->SetRegistry(&GetRegistry());
    }

    // Gives the column's values top to bottom as texts, so one comparison checks values, order and
    // row count. An unknown name raises in FieldIndex instead of giving an empty list.
    static QStringList Column(const TQueryBuilder &b, const QString &name)
    {
        QStringList out;
        const int c = b.FieldIndex(name);
        for (int i = 0; i < b.RowCount(); ++i) {
            const TVariant v = b.GetRow(i)->GetValue(c);
            // Floats are written with six significant digits and no trailing zeros: 10.0 reads
            // "10" and 31.5 stays "31.5". NULL gets a mark of its own, to differ from an empty
            // text.
            out << (v.IsNull() ? QStringLiteral("<null>") : v.IsFloat() ? QString::number(v.AsDouble()) : v.AsString());
        }
        return out;
    }

    TTestDatabase Db;
    TQBCommRows m_comms;
    TRegistryItemPtr m_commItem;
    std::shared_ptr<TRegistryReferenceType> m_parentType;

private:
    IStoragePtr m_oldStorage;
};

} // namespace

TEST_F(QueryBuilderTest, PartsAreAlignedWithCastsWhereTheirColumnsDiffer)
{
    TRecordingBuilder b;
    b.ApplyParts(TwoParts());
    // Aliases are numbered in the order fields are added: Code 1, Qty 2, Note 3, Total 4. Id comes
    // from the parts' own select list and takes none.
    b.AddFields({"Code", "Qty", "Note", "Total", "Qty"});
    b.AddSortField("Id");
    b.AddSortField("Total");
    b.Execute();

    ASSERT_EQ(b.PartFields.size(), 2);
    // Code is missing in the income part, which selects a typed NULL under the same alias.
    EXPECT_TRUE(b.PartFields[0].contains("CAST (NULL AS INTEGER) Alias_1")) << b.PartFields[0].toStdString();
    EXPECT_TRUE(b.PartFields[1].contains("Code Alias_1")) << b.PartFields[1].toStdString();
    // An integer beside a double becomes a double; texts take the longest length.
    EXPECT_TRUE(b.PartFields[0].contains("CAST (Qty AS DOUBLE PRECISION) Alias_2"));
    EXPECT_TRUE(b.PartFields[1].contains("Qty Alias_2"));
    EXPECT_TRUE(b.PartFields[0].contains("CAST (Note AS VARCHAR(30)) Alias_3"));
    EXPECT_TRUE(b.PartFields[1].contains("Remark Alias_3"));
    // Total is a double in both tables, so it needs no cast. Being last also shows that the second
    // Qty put nothing after it.
    EXPECT_TRUE(b.PartFields[0].endsWith("Total Alias_4"));
    // The same path twice is one column: Id and four fields.
    EXPECT_EQ(b.FieldCount(), 5);

    EXPECT_EQ(b.RowDescription()->GetAttrType(b.FieldIndex("Qty")), atFloat);
    EXPECT_EQ(b.RowDescription()->GetAttrType(b.FieldIndex("Note")), atString);
    // By Id, then Total: expense 1 (1.5), income 1 (10), income 2 (20), expense 2 (100), income 3
    // (40). Only the expense lines have a Code.
    EXPECT_EQ(Column(b, "Code"), QStringList({"7", "<null>", "<null>", "8", "<null>"}));
    EXPECT_EQ(Column(b, "Note"), QStringList({"длинное примечание", "b", "A", "такси", "a"}));
    // A column is known by its path, not by the alias the SQL gave it.
    EXPECT_EQ(b.GetFieldName(b.FieldIndex("Note")), "Note");
    EXPECT_THROW(b.FieldIndex("NoSuchColumn"), EUnknownFieldName);
}

TEST_F(QueryBuilderTest, APathIsJoinedBySQLWithoutLookupsAndLookedUpWithThem)
{
    struct TCase
    {
        bool Lookup;
        const char *Path;
        QStringList Expected; // income rows by Id, then expense rows by Id
        const char *SQLItem;  // what the income part selects for the path
    };
    // Without a lookup the whole path goes into the SQL as a join. With one the SQL selects only
    // the key Comm, and the names are found in memory, hence the capitals.
    const TCase cases[] = {
        {false, "Comm.Name", {"Хлеб", "Молоко", "Такси", "Хлеб", "Такси"}, "Comm->Name Alias_1"},
        {false, "Comm.Parent.Name", {"Еда", "Еда", "Транспорт", "Еда", "Транспорт"}, "Comm->Parent->Name Alias_1"},
        {true, "Comm.Name", {"ХЛЕБ", "МОЛОКО", "ТАКСИ", "ХЛЕБ", "ТАКСИ"}, "Comm Alias_1"},
        {true, "Comm.Parent.Name", {"ЕДА", "ЕДА", "ТРАНСПОРТ", "ЕДА", "ТРАНСПОРТ"}, "Comm Alias_1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Path) + (c.Lookup ? " by lookup" : " by SQL"));
        // Each case starts with no rows and no item; otherwise a second BindCommLookup would add
        // the five commodities again.
        m_comms.Clear();
        m_commItem.reset();
        if (c.Lookup)
            BindCommLookup();
        TRecordingBuilder b;
        b.ApplyParts(TwoParts());
        b.AddField(c.Path);
        b.AddField("Total");
        b.AddSortField("Total");
        b.Execute();
        EXPECT_TRUE(b.PartFields[0].contains(c.SQLItem)) << b.PartFields[0].toStdString();
        // Sorted by the total: 1.5, 10, 20, 40, 100.
        QStringList expected = {c.Expected[3], c.Expected[0], c.Expected[1], c.Expected[2], c.Expected[4]};
        // The cases list income 1 to 3 at indexes 0 to 2 and expense 1 and 2 at 3 and 4. Expense 1
        // has the smallest total and comes first, expense 2 the largest and comes last.
        EXPECT_EQ(Column(b, c.Path), expected);
        if (c.Lookup) {
            // The key stays in the row under its alias, and the column is typed by the dataset's field.
            EXPECT_EQ(Column(b, "Alias_1"), QStringList({"2", "2", "3", "5", "5"}));
            EXPECT_EQ(b.RowDescription()->GetAttrType(b.FieldIndex(c.Path)), atString);
            // Both paths end at the same attribute, since Parent leads back to QBComm.
            EXPECT_EQ(b.FindRegistryAttr(c.Path), m_commItem->FindAttr("Name"));
        }
    }
}

// An article another computer made after the lookup read its rows, and a line
// of it: the lookup is asked for the id it lacks and names the row; one that
// cannot ask names it by its kind and id, never with an empty name.
TEST_F(QueryBuilderTest, ALookupMissingAnObjectMadeElsewhereAsksForItOrNamesItByItsId)
{
    {
        // A separate connection to the same file plays the other computer: the test's lookup,
        // filled with ids 1 to 5, hears nothing of commodity 6.
        TKernelTestStorage other;
        other.Connect(QString(), Db.Path, QString(), QString());
        ExecSql(other, "INSERT INTO QBComm VALUES (6, 'Абонемент в бассейн на полгода', 4)");
        ExecSql(other, "INSERT INTO QBExpenseLine VALUES (3, 6, 1234567.5, 1, ?, 'бассейн', 9)", {EncodeDate(2024, 2, 9)});
        other.Disconnect();
    }
    const struct {
        bool CatchesUp;
        const char *New; // the new line's name
    } cases[] = {{true, "АБОНЕМЕНТ В БАССЕЙН НА ПОЛГОДА"}, {false, "Статья #6"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.New);
        // Needed between the cases: the reread of the first leaves commodity 6 in the collection,
        // and the second would then find it without asking.
        m_comms.Clear();
        m_commItem.reset();
        BindCommLookup();
        // The kind in "Статья #6". It is set after BindCommLookup, which makes a new item each
        // time.
        m_commItem->ObjectName = QStringLiteral("Статья");
        m_comms.CatchesUp = c.CatchesUp;
        TRecordingBuilder b;
        b.ApplyParts(TwoParts());
        b.AddField("Comm.Name");
        b.AddField("Total");
        b.AddSortField("Total");
        b.Execute();
        // By the total: 1.5, 10, 20, 40, 100, 1 234 567.5.
        EXPECT_EQ(Column(b, "Comm.Name"), QStringList({"ХЛЕБ", "ХЛЕБ", "МОЛОКО", "ТАКСИ", "ТАКСИ", c.New}));
    }
}

TEST_F(QueryBuilderTest, APartMayMapTheFirstStepToAPlainColumn)
{
    TQueryParts parts = TwoParts(false);
    // Mapping the first step replaces the whole path in this part: Comm.Name reads Remark there,
    // while the income part still joins to the commodity.
    parts.GetPart(1)->MapField("Comm", "Remark");
    TRecordingBuilder b;
    b.ApplyParts(parts);
    b.AddField("Comm.Name");
    b.AddSortField("Comm.Name");
    b.AddSortField("Total");
    b.AddField("NoSuchColumn.Name"); // no route serves it: no column
    b.Execute();
    // The expense part's shorter text is cast to the longer one of the commodity name.
    EXPECT_TRUE(b.PartFields[1].contains("CAST (Remark AS VARCHAR(40)) Alias_1")) << b.PartFields[1].toStdString();
    EXPECT_TRUE(b.PartFields[0].contains("Comm->Name Alias_1")) << b.PartFields[0].toStdString();
    // The two spellings of "такси" compare equal without case, so Total decides: income with 40
    // before expense with 100.
    EXPECT_EQ(Column(b, "Comm.Name"), QStringList({"длинное примечание", "Молоко", "Такси", "такси", "Хлеб"}));
    // FindFieldIndex answers -1 for a missing column, where FieldIndex raises.
    EXPECT_EQ(b.FindFieldIndex("NoSuchColumn.Name"), -1);
}

TEST_F(QueryBuilderTest, SortingIgnoresCaseAndHonoursDescendingKeys)
{
    TRecordingBuilder b;
    TQueryParts parts; // one part is a plain SELECT
    TQueryPart *income = parts.AddPart();
    income->Rec.Fields = QStringLiteral("Id, Note AS Remark");
    income->Rec.From = QStringLiteral("QBIncomeLine");
    income->Rec.Where = QStringLiteral("Total < :Limit");
    // Above every income total, so the condition lets all three lines through; the query still
    // needs the value bound.
    b.Params = {{"Limit", 1000}};
    b.ApplyParts(parts);
    b.AddField("Remark"); // already a column of the select list: nothing added
    b.AddSortField("Note");
    b.AddSortField("Total", true);
    b.Execute();
    // A and a sort before b; between them the larger total comes first.
    EXPECT_EQ(Column(b, "Note"), QStringList({"a", "A", "b"}));
    EXPECT_EQ(Column(b, "Remark"), QStringList({"a", "A", "b"}));
    // Remark came with the select list; only the sort field Note was added.
    EXPECT_EQ(b.PartFields.value(0), "Id, Note AS Remark,Note Alias_1,Total Alias_2");

    // Looks the column up while Execute runs, when the columns are already known. The line of 10
    // is dropped and the other two keep their order.
    b.Keep = [&b](const TAttrList &row) { return row.GetValue(b.FieldIndex("Total")).AsDouble() >= 20; };
    b.Execute();
    EXPECT_EQ(Column(b, "Total"), QStringList({"40", "20"}));

    b.Keep = [](const TAttrList &) { return false; };
    // Grouping no rows must give no groups, not one empty group.
    b.AddGroupField("Note");
    b.Execute();
    EXPECT_EQ(b.RowCount(), 0);
}

namespace {
class TQBLineRow : public TCoatedObject
{
    K_COATED(TQBLineRow, TCoatedObject)
public:
    qint64 Id = 0;
    qint64 Comm = 0;
    static void Published(TPublisher<TQBLineRow> &p)
    {
        p.Field("Id", &TQBLineRow::Id);
        p.Field("Comm", &TQBLineRow::Comm);
    }
};
class TQBLineRows : public TCoatedCollection
{
    K_COATED_COLLECTION(TQBLineRows, TCoatedCollection, TQBLineRow)
};
} // namespace

// When each part has a lookup for its own table, a path starts from the line's Id instead of its
// Comm. Ids repeat between the parts, so each SELECT also carries its part index as a constant,
// and index and key together choose the dataset and the row.
TEST_F(QueryBuilderTest, PartsWithLookupsOfTheirOwnTellTheirRowsApart)
{
    BindCommLookup();
    // Each line table has its own lookup dataset, whose Comm leads to the commodities.
    // The expense dataset knows its first line only: the other reads Null.
    TQBLineRows incomes, expenses;
    // The dataset gives expense 1 commodity 3 where the table has 2, so "МОЛОКО" in the result
    // proves that the dataset served it. Expense 2 is absent from the dataset and reads "<null>".
    const QList<std::pair<int, int>> incomeLines = {{1, 2}, {2, 3}, {3, 5}}, expenseLines = {{1, 3}};
    for (const auto &[id, comm] : incomeLines) {
        TCoatedObject *row = incomes.Add();
        row->SetAttrValue("Id", id);
        row->SetAttrValue("Comm", comm);
    }
    for (const auto &[id, comm] : expenseLines) {
        TCoatedObject *row = expenses.Add();
        row->SetAttrValue("Id", id);
        row->SetAttrValue("Comm", comm);
    }
    // Keeps each item alive past its turn of the loop. Declared after the two collections, the
    // list is destroyed before them, and the lookups hold bare pointers to those.
    QList<TRegistryItemPtr> items;
    for (auto [table, rows] : {std::pair{"QBIncomeLine", &incomes}, std::pair{"QBExpenseLine", &expenses}}) {
        auto item = std::make_shared<TRegistryItem>();
        item->SetRepositoryName(table);
        item->Attrs().AddAttr("Comm")->SetAttrType(m_parentType); // a reference to QBComm
        item->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(rows));
        item->SetRegistry(&GetRegistry());
        items << item;
    }

    TRecordingBuilder b;
    b.ApplyParts(TwoParts());
    b.AddField("Comm.Name");
    b.AddSortField("Total");
    b.Execute();
    // The part index comes first, then the key: each part's own id.
    EXPECT_TRUE(b.PartFields[0].contains("0 Alias_1,Id Alias_2")) << b.PartFields[0].toStdString();
    EXPECT_TRUE(b.PartFields[1].contains("1 Alias_1,Id Alias_2")) << b.PartFields[1].toStdString();
    // By total: expense 1, incomes 1, 2, 3, expense 2.
    EXPECT_EQ(Column(b, "Comm.Name"), QStringList({"МОЛОКО", "ХЛЕБ", "МОЛОКО", "ТАКСИ", "<null>"}));
}

namespace {
// Dates to the first day of their month.
class TMonthConversion : public IQueryFieldConversion
{
public:
    int Prepared = 0;
    void Prepare(TQueryBuilder *) override { ++Prepared; }
    // Changes the value before rows are grouped: 5, 7 and 20 January 2024 all become 1 January and
    // fall into one group.
    void Convert(const TVariant &value, const TAttrList &, TVariant &result) override
    {
        int y, m, d;
        DecodeDate(value.AsDateTime(), y, m, d);
        result = EncodeDate(y, m, 1);
    }
};
} // namespace

TEST_F(QueryBuilderTest, GroupsCarrySumsAtTwoLevels)
{
    TRecordingBuilder b;
    b.ApplyParts(TwoParts());
    auto months = std::make_shared<TMonthConversion>();
    b.SetConversion("LineDate", months);
    b.AddGroupField("LineDate");
    b.AddGroupField("Comm.Parent.Name");
    // The last argument names the group level the sum belongs to: Total is summed over the month,
    // while Qty, given no level, is summed over the innermost group.
    b.AddAggregate("Total", std::make_shared<TQuerySumAggregate>(), "LineDate");
    b.AddAggregate("Qty", std::make_shared<TQuerySumAggregate>());
    b.Execute();
    // Prepared once for the run, not for each part or row.
    EXPECT_EQ(months->Prepared, 1);

    ASSERT_EQ(b.RowCount(), 2);
    const int date = b.FieldIndex("LineDate");
    // January: food only (10 + 20 + 1.5), February: transport only (40 + 100).
    EXPECT_EQ(b.GetRow(0)->GetValue(date).AsDateTime(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(Column(b, "Comm.Parent.Name"), QStringList({"Еда", "Транспорт"}));
    EXPECT_EQ(Column(b, "Total"), QStringList({"31.5", "140"}));
    // January is 1 + 2 + 0.5 and February 3 + 1; the integer and double columns add up as one.
    EXPECT_EQ(Column(b, "Qty"), QStringList({"3.5", "4"}));

    // Split January by commodity: the month total stays on each row, the
    // quantity is the commodity's own.
    b.Reset();
    // After Reset the parts, conversion, groups and aggregates are all given again; only the
    // conversion object is reused.
    b.ApplyParts(TwoParts());
    b.SetConversion("LineDate", months);
    b.AddGroupField("LineDate");
    b.AddGroupField("Comm.Name");
    b.AddAggregate("Total", std::make_shared<TQuerySumAggregate>(), "LineDate");
    b.AddAggregate("Qty", std::make_shared<TQuerySumAggregate>());
    b.Execute();
    EXPECT_EQ(Column(b, "Comm.Name"), QStringList({"Молоко", "Хлеб", "Такси"}));
    // The January sum is repeated on both of its rows, so adding this column up would count the
    // month twice.
    EXPECT_EQ(Column(b, "Total"), QStringList({"31.5", "31.5", "140"}));
    // Milk is 2, bread 1 + 0.5, taxi 3 + 1.
    EXPECT_EQ(Column(b, "Qty"), QStringList({"2", "1.5", "4"}));

    IQueryDataGroupsPtr groups = b.CreateGroups({"LineDate"});
    // The key is the converted date, the first of the month, not the date of a line.
    IQueryDataGroupPtr january = groups->GetGroup({EncodeDate(2024, 1, 1)}, 0);
    ASSERT_TRUE(january);
    // The two January rows come back as one, its Qty being 2 + 1.5.
    EXPECT_EQ(january->GetCount(), 1);
    EXPECT_EQ(january->GetRow(0)->GetValue(b.FieldIndex("Qty")).AsDouble(), 3.5);
}

namespace {
class TLinesReportData : public TReportData
{
public:
    // Read at each Execute through DoSetParams, so changing it between runs is enough to change
    // the rows.
    double MinTotal = 0;
    // Counts the calls of DefineParts, which the test expects once for each Execute.
    int Prepared = 0;

protected:
    void DefineParts(TQueryParts &parts) override
    {
        ++Prepared;
        for (const char *table : {"QBIncomeLine", "QBExpenseLine"}) {
            TQueryPart *part = parts.AddPart();
            part->Rec.Fields = QStringLiteral("Id");
            part->Rec.From = QString::fromLatin1(table);
            // Both parts use the same parameter name, and the one call in DoSetParams serves both.
            part->Rec.Where = QStringLiteral("Total >= :MinTotal");
        }
    }
    void AfterPrepare() override
    {
        AddGroupField("Comm.Parent.Name");
        AddAggregate("Total", std::make_shared<TQuerySumAggregate>());
        // Neither table has such a column to take a type from, so the type is given here.
        AddCalcField("Share", atFloat);
    }
    void DoSetParams(IQuery &query) override { query.SetParamValueByName("MinTotal", MinTotal); }
};
} // namespace

TEST_F(QueryBuilderTest, ReportDataReadsAsAQueryTheSameWayEachTime)
{
    TLinesReportData data;
    // The query holds a bare pointer to data, which is declared first and so outlives it.
    auto query = std::make_shared<TReportDataAsQuery>(&data);
    QStringList firstColumns;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        data.MinTotal = run == 0 ? 0 : 15;
        query->Execute();
        IMetaDataPtr meta = query->GetMetaData();
        QStringList columns;
        for (int i = 0; i < meta->FieldCount(); ++i)
            columns << meta->FieldInfo(i).Name;
        if (run == 0)
            firstColumns = columns;
        // Fields added again for the second run must not pile up beside those of the first.
        EXPECT_EQ(columns, firstColumns);
        EXPECT_EQ(meta->FieldInfo("Share").FieldType, atFloat);
        QStringList rows;
        while (query->Next())
            rows << query->GetValueByName("Comm.Parent.Name").AsString() + "="
                        + QString::number(query->GetValueByName("Total").AsDouble());
        // With a limit of 15 the food lines of 10 and 1.5 fall away and 20 is left; transport
        // keeps 40 + 100.
        EXPECT_EQ(rows, run == 0 ? QStringList({"Еда=31.5", "Транспорт=140"})
                                 : QStringList({"Еда=20", "Транспорт=140"}));
        EXPECT_TRUE(query->GetValue(0).IsNull()); // past the end
    }
    EXPECT_EQ(data.Prepared, 2);
    EXPECT_EQ(firstColumns.size(), 4); // Id, Parent name, Total, the calc field

    data.MinTotal = 1000;
    query->Execute();
    EXPECT_FALSE(query->Next());
    // With no rows at all, reading a value gives Null instead of raising.
    EXPECT_TRUE(query->GetValue(0).IsNull());
}

TEST_F(QueryBuilderTest, RowsInsertedAfterOthersInOnePass)
{
    TRecordingBuilder b;
    TQueryParts parts;
    TQueryPart *income = parts.AddPart();
    income->Rec.Fields = QStringLiteral("Id, Total");
    income->Rec.From = QStringLiteral("QBIncomeLine");
    b.ApplyParts(parts);
    // Fixes the row order 10, 20, 40, to which the indexes below refer.
    b.AddSortField("Id");
    b.Execute();
    const int total = b.FieldIndex("Total");
    // Indexes count the rows as they were before the call, and -1 means before the first. A
    // repeated index inserts several rows there, in turn: two after row 1 (20) here. The new rows
    // are returned in the order of the indexes.
    const QList<TAttrList *> added = b.InsertRowsAfter({-1, 1, 1, 2});
    ASSERT_EQ(added.size(), 4);
    for (int i = 0; i < added.size(); ++i)
        added[i]->SetValue(total, 100.0 + i);
    EXPECT_EQ(Column(b, "Total"), QStringList({"100", "10", "20", "101", "102", "40", "103"}));
    // Indexes out of order change nothing.
    EXPECT_THROW(b.InsertRowsAfter({2, 0}), EKernel);
    // Still the 3 rows read and the 4 added: 0 after 2 is refused before any row goes in.
    EXPECT_EQ(b.RowCount(), 7);
}
