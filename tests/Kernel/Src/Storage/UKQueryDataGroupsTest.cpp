/*
 * Checks how query rows are sorted by key columns, merged where the keys are equal, and totalled
 * at one or more key levels. The fixture collects sample rows in Rows, and a test either moves
 * them into GroupRows, which returns the merged rows, or hands them to CreateQueryDataGroups,
 * which builds a tree queried by key values and level. GroupRows also writes the column and level
 * it resolved back into the aggregate entries, so tests inspect the entries after the call.
 * TAttrListComparer is tested directly as well.
 */
#include "UKException.h"
#include "UKQueryDataGroups.h"

#include <gtest/gtest.h>

namespace {

// Rows of the columns Name (text), Year, Month (integers), Total and YearTotal (floats).
class QueryDataGroupsTest : public ::testing::Test
{
protected:
    // Names, types in Description and the SetValue indexes in Add are matched by position, so a
    // new column must be added in all three. Key lists such as {1, 2} are positions in this list
    // too.
    const QStringList Columns{"Name", "Year", "Month", "Total", "YearTotal"};
    const IAttrListDescriptionPtr Description =
        std::make_shared<TAttrListDescription>(QList<TAttrType>{atString, atInteger, atInteger, atFloat, atFloat});

    // The amount goes into both Total and YearTotal, so one test can sum the same figures at two
    // levels without one sum overwriting the other.
    void Add(const TVariant &name, const TVariant &year, const TVariant &month, double total)
    {
        auto row = std::make_unique<TAttrList>(Description);
        row->SetValue(0, name);
        row->SetValue(1, year);
        row->SetValue(2, month);
        row->SetValue(3, total);
        row->SetValue(4, total);
        Rows.push_back(std::move(row));
    }
    TQueryAggregateEntry Sum(const QString &path, const QString &groupName = QString())
    {
        // The -1 and 0 are starting values for column and level. Grouping finds the real ones from
        // the path and the group name.
        return TQueryAggregateEntry{std::make_shared<TQuerySumAggregate>(), -1, path, 0, groupName};
    }
    // Each row as "v1|v2|..." with Null shown as "null"; the last column only when asked,
    // since a column that is neither key nor total keeps one arbitrary row's value.
    static QStringList Texts(const TAttrListRows &rows, bool withLast = false)
    {
        QStringList out;
        for (const auto &row : rows) {
            QStringList cells;
            for (int i = 0; i < row->Count() - (withLast ? 0 : 1); ++i)
                cells << (row->GetValue(i).IsNull() ? QStringLiteral("null") : row->GetValue(i).AsString());
            out << cells.join(u'|');
        }
        return out;
    }

    TAttrListRows Rows;
};

} // namespace

TEST_F(QueryDataGroupsTest, OneRowPerKeyWithItsSum)
{
    Add(QStringLiteral("A"), 1, 1, 1);
    Add(QStringLiteral("B"), 1, 1, 5);
    Add(QStringLiteral("A"), 1, 1, 2);
    TQueryAggregateEntries entries{Sum(QStringLiteral("Total"))};
    // The two "A" rows are not neighbours in the input, so they must be brought together before
    // summing: 1 + 2 = 3. Year and Month are 1 in all rows, which makes the non-key cells
    // predictable.
    const TAttrListRows out = GroupRows(std::move(Rows), {0}, Columns, entries, nullptr);
    EXPECT_EQ(Texts(out), QStringList({"A|1|1|3", "B|1|1|5"}));
}

TEST_F(QueryDataGroupsTest, SumsAtTwoLevels)
{
    Add(QStringLiteral("x"), 2024, 1, 3);
    Add(QStringLiteral("x"), 2023, 2, 7);
    Add(QStringLiteral("x"), 2023, 1, 10);
    Add(QStringLiteral("x"), 2023, 1, 5);
    // Total per month (no group name: the last key), YearTotal per year.
    TQueryAggregateEntries entries{Sum(QStringLiteral("total")), Sum(QStringLiteral("YearTotal"), QStringLiteral("YEAR"))};
    // January 2023 gives 10 + 5 = 15 and all of 2023 gives 7 + 10 + 5 = 22. The year total is
    // repeated on both 2023 rows. The path "total" and the group "YEAR" differ in case from the
    // column names and still match.
    const TAttrListRows out = GroupRows(std::move(Rows), {1, 2}, Columns, entries, nullptr);
    EXPECT_EQ(Texts(out, true), QStringList({"x|2023|1|15|22", "x|2023|2|7|22", "x|2024|1|3|3"}));
    // Level is a position in the key list {1, 2}, not a column number: Year is 0 and Month is 1.
    EXPECT_EQ(entries[1].Level, 0);
    EXPECT_EQ(entries[0].Level, 1);
}

TEST_F(QueryDataGroupsTest, NullKeysComeFirstAsAGroupOfTheirOwnAndUnknownPathsAreSkipped)
{
    Add(QStringLiteral("x"), 2023, 1, 1);
    Add(QStringLiteral("x"), TVariant::Null(), 1, 2);
    Add(QStringLiteral("x"), 0, 1, 4);
    Add(QStringLiteral("x"), TVariant::Null(), 1, 8);
    TQueryAggregateEntries entries{Sum(QStringLiteral("Total")), Sum(QStringLiteral("NoSuchColumn"))};
    const TAttrListRows out = GroupRows(std::move(Rows), {1}, Columns, entries, nullptr);
    // The two Null years merge into 2 + 8 = 10 and stay apart from year 0, although both sort
    // before 2023.
    EXPECT_EQ(Texts(out), QStringList({"x|null|1|10", "x|0|1|4", "x|2023|1|1"}));
    // An unresolved path leaves the column at -1 and raises nothing; the other entry is still
    // summed.
    EXPECT_EQ(entries[1].Column, -1);
}

// Texts that sort together regardless of case must also total together.
TEST_F(QueryDataGroupsTest, TextsDifferingOnlyInCaseMakeOneGroup)
{
    Add(QStringLiteral("Банк"), 1, 1, 1);
    Add(QStringLiteral("аптека"), 1, 1, 100);
    Add(QStringLiteral("банк"), 1, 1, 2);
    Add(QStringLiteral("БАНК"), 1, 1, 4);
    Add(QStringLiteral("Аптека"), 1, 1, 200);
    Add(QString(), 1, 1, 1000);
    Add(TVariant::Null(), 1, 1, 2000); // a Null text sorts and groups as the empty one
    TQueryAggregateEntries entries{Sum(QStringLiteral("Total"))};
    const TAttrListRows out = GroupRows(std::move(Rows), {0}, Columns, entries, nullptr);
    // Must stop the test on failure, because the lines below index three rows.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->GetValue(3).AsDouble(), 3000);
    // Which spelling of a merged key survives is left open, hence the comparison in upper case.
    EXPECT_EQ(out[1]->GetValue(0).AsString().toUpper(), "АПТЕКА");
    EXPECT_EQ(out[1]->GetValue(3).AsDouble(), 300);
    EXPECT_EQ(out[2]->GetValue(0).AsString().toUpper(), "БАНК");
    EXPECT_EQ(out[2]->GetValue(3).AsDouble(), 7);
}

TEST_F(QueryDataGroupsTest, ComparerOrdersTextsWithoutRegardToCase)
{
    Add(QStringLiteral("b"), 1, 1, 0);
    Add(QStringLiteral("A"), 1, 1, 0);
    Add(QStringLiteral("a"), 1, 2, 0);
    const TAttrListComparer byName({0});
    EXPECT_GT(byName.Compare(*Rows[0], *Rows[1]), 0);
    // The months differ here, but Month is not among this comparer's keys, so the rows count as
    // equal.
    EXPECT_EQ(byName.Compare(*Rows[1], *Rows[2]), 0);
    const TAttrListComparer byNameMonth({0, 2});
    EXPECT_LT(byNameMonth.Compare(*Rows[1], *Rows[2]), 0);
    // The result is a position in the key list {0, 2}: Month is column 2 but key 1. Equal rows
    // give -1.
    EXPECT_EQ(byNameMonth.FirstDifference(*Rows[1], *Rows[2]), 1);
    EXPECT_EQ(byNameMonth.FirstDifference(*Rows[1], *Rows[1]), -1);
}

TEST_F(QueryDataGroupsTest, GroupTreesAnswerByKeyValuesAndLevel)
{
    Add(QStringLiteral("Карта"), 2023, 2, 7);
    Add(QStringLiteral("Наличные"), 2023, 1, 1);
    Add(QStringLiteral("карта"), 2023, 1, 10);
    Add(QStringLiteral("Карта"), 2024, 1, 3);
    Add(QStringLiteral("Карта"), 2023, 1, 5);
    TQueryAggregateEntries entries{Sum(QStringLiteral("Total")), Sum(QStringLiteral("YearTotal"), QStringLiteral("Year"))};
    const IQueryDataGroupsPtr groups = CreateQueryDataGroups(nullptr, Rows, {0, 1, 2}, Columns, entries);
    EXPECT_EQ(Rows.size(), 5u); // the builder's rows stay as they were

    // An empty key path with level -1 addresses the whole result. Its count is of merged rows, not
    // of top-level groups: three for the card and one for cash.
    const IQueryDataGroupPtr all = groups->GetGroup({}, -1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetCount(), 4);

    const IQueryDataGroupPtr card = groups->GetGroup({QStringLiteral("КАРТА")}, 0);
    ASSERT_NE(card, nullptr);
    TVariantDynArray months;
    // A key path holds one value per level down to the level asked for, so level 0 takes one
    // value. The months come in year order: 1 and 2 of 2023, then 1 of 2024.
    groups->GetColumnValues({QStringLiteral("карта")}, 0, months, 2);
    EXPECT_EQ(months, TVariantDynArray({1, 2, 1}));
    TVariantDynArray yearTotals;
    groups->GetColumnValues({QStringLiteral("Карта"), 2023}, 1, yearTotals, 4);
    // One value per merged row, so the 2023 total of 7 + 10 + 5 appears twice.
    EXPECT_EQ(yearTotals, TVariantDynArray({22.0, 22.0}));
    TVariantDynArray monthTotals;
    groups->GetColumnValues({QStringLiteral("Карта"), 2023, 1}, 2, monthTotals, 3);
    EXPECT_EQ(monthTotals, TVariantDynArray({15.0}));

    EXPECT_EQ(groups->GetGroup({QStringLiteral("Вклад")}, 0), nullptr);
    EXPECT_EQ(groups->GetGroup({QStringLiteral("Карта"), 2023, 1, 0}, 3), nullptr); // deeper than the keys
    TVariantDynArray untouched{QStringLiteral("as it was")};
    // A path that leads to no group leaves the output array as it was, so a caller must not take
    // its old contents for a result.
    groups->GetColumnValues({QStringLiteral("Вклад")}, 0, untouched, 3);
    EXPECT_EQ(untouched, TVariantDynArray({QStringLiteral("as it was")}));
    // The card group has three merged rows, so index 3 is the first one past the end.
    EXPECT_THROW(card->GetRow(3), ECheckIndexException);
}

TEST_F(QueryDataGroupsTest, GroupsNeedAKey)
{
    TQueryAggregateEntries entries;
    // An empty key list raises instead of giving a single group of everything.
    EXPECT_THROW(CreateQueryDataGroups(nullptr, Rows, {}, Columns, entries), EKernel);
}
