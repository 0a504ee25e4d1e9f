/*
 * Checks the SQL text rendered from query objects: SELECT, UNION, INSERT, UPDATE and DELETE. The
 * fixture describes a small schema to a recording storage, and the renderer uses its columns and
 * references to qualify names and to turn reference paths into joins with generated aliases. Most
 * tests fill a query object, pass it to GetSQLText and compare the whole text, so line breaks,
 * spaces and alias numbers all matter. Only SELECT parts are resolved this way; the other
 * statements keep their clauses as written apart from trimming.
 */
#include "TestStorage.h"
#include "UKQueryWorks.h"

#include <gtest/gtest.h>

namespace {
class QueryWorks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh storage for each test, so tables and recorded queries do not carry over.
        s = std::make_shared<TRecordingStorage>();
        // "Column>Table" declares a reference from the column to the Id of that table. Paths can
        // only hop along such columns.
        s->AddTable("Account", {"Id", "Name", "MoneyType>MoneyType"});
        s->AddTable("MoneyType", {"Id", "Name"});
        // The reference spells the table ACCOUNT while the table itself was added as Account.
        // Joins and aliases follow the spelling of the reference, which is why ACCOUNT1 is
        // expected in the tests below.
        s->AddTable("Expense", {"Id", "Name", "Account>ACCOUNT", "UserVL>UserVL", "Total", "Date"});
        s->AddTable("Income", {"Id", "Name"});
        s->AddTable("UserVL", {"Id", "Name"});
        s->AddTable("ExpenseItem", {"Id", "Expense>Expense", "Comm>Comm", "Total"});
        s->AddTable("Comm", {"Id", "Name"});
        s->AddTable("Transfer", {"Id", "Account>Account"});
        // Two references to the same table, for the reverse path that names its columns in braces.
        s->AddTable("T", {"Id", "A>Expense", "B>Expense", "Total"});
    }

    // Renders a SELECT from a new query object. Clauses left empty do not appear in the text, and
    // alias numbers start at 1 again with each call.
    QString Select(const QString &from, const QString &fields, const QString &where = {},
                   const QString &orderBy = {}, const QString &groupBy = {})
    {
        auto q = std::make_shared<TSelectQueryText>(from);
        q->SetFields(fields);
        q->SetWhere(where);
        q->SetOrderBy(orderBy);
        q->SetGroupBy(groupBy);
        return s->GetSQLText(q);
    }

    std::shared_ptr<TRecordingStorage> s;
};
} // namespace

TEST_F(QueryWorks, SelectHeadAndClauses)
{
    auto q = std::make_shared<TSelectQueryText>(QStringLiteral("Account"));
    q->SetFields(QStringLiteral("Id, Name"));
    // Bare column names are qualified with the alias of the FROM item, which is the table name
    // itself when none is given.
    EXPECT_EQ(s->GetSQLText(q), QStringLiteral("SELECT Account.Id, Account.Name\r\nFROM Account Account"));
    // Zero is a real limit and is printed; the limit is switched off with -1, as further down.
    q->SetFirst(0);
    EXPECT_EQ(s->GetSQLText(q), QStringLiteral("SELECT FIRST 0 Account.Id, Account.Name\r\nFROM Account Account"));
    q->SetFirst(1);
    q->SetDistinct(true);
    // A condition of nothing but white space counts as empty, so no WHERE is printed.
    q->SetWhere(QStringLiteral(" \t "));
    EXPECT_EQ(s->GetSQLText(q), QStringLiteral("SELECT FIRST 1 DISTINCT Account.Id, Account.Name\r\nFROM Account Account"));
    q->SetFirst(-1);
    q->SetDistinct(false);
    // Surrounding spaces are trimmed, and the parameter :Id stays as it is although Id is also a
    // column.
    q->SetWhere(QStringLiteral("  Id = :Id "));
    q->SetGroupBy(QStringLiteral(" Name"));
    q->SetOrderBy(QStringLiteral("Name desc "));
    EXPECT_EQ(s->GetSQLText(q), QStringLiteral("SELECT Account.Id, Account.Name\r\nFROM Account Account\r\n"
                                               "WHERE Account.Id = :Id\r\nGROUP BY Account.Name\r\n"
                                               "ORDER BY Account.Name desc"));
}

// "->" and "-*" follow a reference forward with a LEFT or an INNER JOIN; "<-" and "*-" go
// backward, from a table to the rows that refer to it. The last name of a path is a plain column,
// so "Account->MoneyType" joins only ACCOUNT. The same hop is joined once however often it is
// used, and one inner use makes that shared join INNER.
TEST_F(QueryWorks, ReferencePathsBecomeAliasesAndJoins)
{
    // A bare name found in several FROM tables goes to the first: Name over "Income, Expense"
    // becomes Income.Name. Quoted strings, parameters, column aliases and names unknown to the
    // schema pass through unchanged. A backward hop finds the referring column itself, while
    // "T<-{A B}Total" lists the columns to use and joins them with OR.
    const struct
    {
        const char *from, *fields;
        const char *expected;
    } cases[] = {
        {"Expense", "Account->Name AccountName, Account->MoneyType",
         "SELECT ACCOUNT1.Name AccountName, ACCOUNT1.MoneyType\r\nFROM Expense Expense\r\n"
         "LEFT JOIN ACCOUNT ACCOUNT1 ON Expense.Account = ACCOUNT1.Id"},
        {"Income, Expense", "Name", "SELECT Income.Name\r\nFROM Income Income,Expense Expense"},
        // a join follows the item its path starts from
        {"ExpenseItem, Expense e", "Comm->Name, e.Account->Name",
         "SELECT Comm1.Name, ACCOUNT1.Name\r\nFROM ExpenseItem ExpenseItem\r\n"
         "LEFT JOIN Comm Comm1 ON ExpenseItem.Comm = Comm1.Id,Expense e\r\n"
         "LEFT JOIN ACCOUNT ACCOUNT1 ON e.Account = ACCOUNT1.Id"},
        {"ExpenseItem, Income", "Expense-*Account->Name",
         "SELECT ACCOUNT1.Name\r\nFROM ExpenseItem ExpenseItem\r\n"
         "INNER JOIN Expense Expense1 ON ExpenseItem.Expense = Expense1.Id\r\n"
         "LEFT JOIN ACCOUNT ACCOUNT1 ON Expense1.Account = ACCOUNT1.Id,Income Income"},
        {"Expense", "Account->Name, Account->Name X, Account-*MoneyType",
         "SELECT ACCOUNT1.Name, ACCOUNT1.Name X, ACCOUNT1.MoneyType\r\nFROM Expense Expense\r\n"
         "INNER JOIN ACCOUNT ACCOUNT1 ON Expense.Account = ACCOUNT1.Id"},
        {"Expense", "Account->MoneyType->Name",
         "SELECT MoneyType1.Name\r\nFROM Expense Expense\r\nLEFT JOIN ACCOUNT ACCOUNT1 ON Expense.Account = ACCOUNT1.Id"
         "\r\nLEFT JOIN MoneyType MoneyType1 ON ACCOUNT1.MoneyType = MoneyType1.Id"},
        {"Expense", "ExpenseItem<-Comm",
         "SELECT ExpenseItem1.Comm\r\nFROM Expense Expense\r\n"
         "LEFT JOIN ExpenseItem ExpenseItem1 ON ExpenseItem1.Expense = Expense.Id"},
        {"Expense", "ExpenseItem*-Comm->Name",
         "SELECT Comm1.Name\r\nFROM Expense Expense\r\n"
         "INNER JOIN ExpenseItem ExpenseItem1 ON ExpenseItem1.Expense = Expense.Id\r\n"
         "LEFT JOIN Comm Comm1 ON ExpenseItem1.Comm = Comm1.Id"},
        {"Expense", "T<-{A B}Total",
         "SELECT T1.Total\r\nFROM Expense Expense\r\nLEFT JOIN T T1 ON T1.A = Expense.Id OR T1.B = Expense.Id"},
        {"Expense e", "e.Name, e.Account->Name", "SELECT e.Name, ACCOUNT1.Name\r\nFROM Expense e\r\n"
                                                  "LEFT JOIN ACCOUNT ACCOUNT1 ON e.Account = ACCOUNT1.Id"},
        // a word before "." is reserved: the generated alias passes it over
        {"Expense", "ACCOUNT1.Name, Account->Name", "SELECT ACCOUNT1.Name, ACCOUNT2.Name\r\nFROM Expense Expense\r\n"
                                                    "LEFT JOIN ACCOUNT ACCOUNT2 ON Expense.Account = ACCOUNT2.Id"},
        {"Expense", "SUM(Total) Total, COUNT(*) N", "SELECT SUM(Expense.Total) Total, COUNT(*) N\r\nFROM Expense Expense"},
        {"Expense", "CAST (0 AS INTEGER) Kind, :p Par, 'x' Lbl, Name",
         "SELECT CAST (0 AS INTEGER) Kind, :p Par, 'x' Lbl, Expense.Name\r\nFROM Expense Expense"},
        {"Expense", "'Name', :Name, Unknown", "SELECT 'Name', :Name, Unknown\r\nFROM Expense Expense"},
    };
    // The field list is added to the failure message, since all cases share this one line.
    for (const auto &c : cases)
        EXPECT_EQ(Select(QString::fromUtf8(c.from), QString::fromUtf8(c.fields)), QString::fromUtf8(c.expected))
            << c.fields;
}

TEST_F(QueryWorks, ClausesShareJoinsInResolvingOrder)
{
    // Account->Name stands in three clauses but gives one join, shared as ACCOUNT1. WHERE adds
    // only the join for UserVL.
    EXPECT_EQ(Select("Expense", "Id, Account->Name", "Account->Name = :n AND UserVL->Name IS NOT NULL", "Account->Name"),
              QStringLiteral("SELECT Expense.Id, ACCOUNT1.Name\r\nFROM Expense Expense\r\n"
                             "LEFT JOIN ACCOUNT ACCOUNT1 ON Expense.Account = ACCOUNT1.Id\r\n"
                             "LEFT JOIN UserVL UserVL1 ON Expense.UserVL = UserVL1.Id\r\n"
                             "WHERE ACCOUNT1.Name = :n AND UserVL1.Name IS NOT NULL\r\nORDER BY ACCOUNT1.Name"));
    // ORDER BY is resolved before WHERE, so its join comes first
    EXPECT_EQ(Select("Expense", "Id", "Account->Name = :n", "UserVL->Name"),
              QStringLiteral("SELECT Expense.Id\r\nFROM Expense Expense\r\n"
                             "LEFT JOIN UserVL UserVL1 ON Expense.UserVL = UserVL1.Id\r\n"
                             "LEFT JOIN ACCOUNT ACCOUNT1 ON Expense.Account = ACCOUNT1.Id\r\n"
                             "WHERE ACCOUNT1.Name = :n\r\nORDER BY UserVL1.Name"));
}

TEST_F(QueryWorks, SubSelectsAreLeftAsWritten)
{
    // Qualifying stops at the sub-select and resumes after its closing parenthesis, so the outer
    // Id and Name get the table alias.
    EXPECT_EQ(Select("Account", "Id", "Id IN (SELECT Account FROM Transfer) AND Name = :Name"),
              QStringLiteral("SELECT Account.Id\r\nFROM Account Account\r\n"
                             "WHERE Account.Id IN (SELECT Account FROM Transfer) AND Account.Name = :Name"));
    // a parenthesis without SELECT is no sub-select
    EXPECT_EQ(Select("Account", "Id", "(Name = :a) OR (Id = 1)"),
              QStringLiteral("SELECT Account.Id\r\nFROM Account Account\r\n"
                             "WHERE (Account.Name = :a) OR (Account.Id = 1)"));
}

// Positions count from 1 and point at the offending token. In "T<-{A{B}}X" the second opening
// brace is the sixth character, and in "Account->" the arrow that leads nowhere starts at the
// eighth. A list that is cut short or broken by ";" raises the missing brace exception, which has
// no position to check.
TEST_F(QueryWorks, MalformedPathsRaise)
{
    const struct
    {
        const char *fields;
        int position; // 0: a missing brace
    } cases[] = {{"x}", 2}, {"Name, T<-{A", 0}, {"T<-{A;B}X", 0}, {"T<-{A{B}}X", 6}, {"Account->", 8}};
    for (const auto &c : cases) {
        const QString fields = QString::fromUtf8(c.fields);
        // Caught by hand because the tests look into the exception's fields. ADD_FAILURE reports a
        // malformed path that renders without raising.
        try {
            Select("Expense", fields);
            ADD_FAILURE() << c.fields;
        } catch (const EUnexpectedToken &e) {
            EXPECT_EQ(e.Position, c.position) << c.fields;
            // The exception carries the whole clause, not just the part around the error.
            EXPECT_EQ(e.SQLText, fields);
        } catch (const ERRevRefBracketNotFound &e) {
            EXPECT_EQ(c.position, 0) << c.fields;
            EXPECT_EQ(e.SQLText, fields);
        }
    }
    try {
        Select("Expense", "x}");
    } catch (const EUnexpectedToken &e) {
        // The message shows the same position and clause as the fields checked above. It is
        // compared letter by letter, so a change of wording must be made here too.
        EXPECT_EQ(e.Message(), QStringLiteral("Неожиданный токен в позиции 2 строки \"x}\""));
    }
    try {
        Select("Expense", "T<-{A");
    } catch (const ERRevRefBracketNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В строке \"T<-{A\" на найдена \"}\""));
    }
    // a forward hop over a column without a foreign key is a programming error
    EXPECT_THROW(Select("Expense", "Name->Id"), EKernel);
}

// With several parts, ORDER BY names are looked up among the columns of the first part and
// replaced by their positions.
TEST_F(QueryWorks, UnionOrdersByColumnPositions)
{
    auto part = [](const QString &from, const QString &fields) {
        auto p = std::make_shared<TSelectQueryText>(from);
        p->SetFields(fields);
        return p;
    };
    auto u = std::make_shared<TUnionSelectQueryText>();
    // The union kind is printed before its part, so the kind given with the first part has no
    // effect.
    u->AddPart(part("Expense", "Id, Total ItemTotal"), ukUnion);
    // With a single part there is nothing to translate: the text is only trimmed and keeps its
    // case.
    u->SetOrderBy(QStringLiteral(" ItemTotal DESC"));
    EXPECT_EQ(s->GetSQLText(u), QStringLiteral("SELECT Expense.Id, Expense.Total ItemTotal\r\nFROM Expense Expense\r\n"
                                               "ORDER BY ItemTotal DESC"));
    u->AddPart(part("Income", "Id, 0 X"), ukUnionAll);
    u->AddPart(part("Account", "Id, 1"), ukUnion);
    // ItemTotal is the second column of the first part and becomes 2. Name is not a column there,
    // so it stays a name, but in lower case.
    u->SetOrderBy(QStringLiteral("ItemTotal desc, Name"));
    EXPECT_EQ(s->GetSQLText(u), QStringLiteral("SELECT Expense.Id, Expense.Total ItemTotal\r\nFROM Expense Expense\r\n"
                                               "UNION ALL\r\nSELECT Income.Id, 0 X\r\nFROM Income Income\r\n"
                                               "UNION\r\nSELECT Account.Id, 1\r\nFROM Account Account\r\n"
                                               "ORDER BY 2 desc, name"));
    // The lookup ignores case, and a column may be given twice: id and Id both become 1.
    u->SetOrderBy(QStringLiteral("id ASC,itemtotal,  Id"));
    EXPECT_TRUE(s->GetSQLText(u).endsWith(QStringLiteral("\r\nORDER BY 1 asc,2,1")));
    // An expression matches no column and is kept, in lower case like any other unmatched item.
    u->SetOrderBy(QStringLiteral("COUNT(x) desc"));
    EXPECT_TRUE(s->GetSQLText(u).endsWith(QStringLiteral("\r\nORDER BY count(x) desc")));
    // A union without parts has no text to give and raises.
    EXPECT_THROW(s->GetSQLText(std::make_shared<TUnionSelectQueryText>()), EKernel);
}

TEST_F(QueryWorks, InsertUpdateDeleteAreNotResolved)
{
    auto ins = std::make_shared<TInsertQueryText>(QStringLiteral("Account"));
    // The renderer adds the parentheses around both lists, so the fields and values are set
    // without them.
    ins->SetFields(QStringLiteral("Id, Name"));
    ins->SetValues(QStringLiteral(":Id, :Name"));
    EXPECT_EQ(s->GetSQLText(ins), QStringLiteral("INSERT INTO Account (Id, Name) VALUES (:Id, :Name)"));

    auto upd = std::make_shared<TUpdateQueryText>(QStringLiteral("Account"));
    upd->SetFields(QStringLiteral("Name = :Name"));
    // Here too a blank condition drops the WHERE, which makes the statement apply to all rows.
    upd->SetWhere(QStringLiteral(" "));
    EXPECT_EQ(s->GetSQLText(upd), QStringLiteral("UPDATE Account SET Name = :Name"));
    upd->SetWhere(QStringLiteral(" Id = :Id "));
    EXPECT_EQ(s->GetSQLText(upd), QStringLiteral("UPDATE Account SET Name = :Name WHERE Id = :Id"));

    auto del = std::make_shared<TDeleteQueryText>(QStringLiteral("Account"));
    EXPECT_EQ(s->GetSQLText(del), QStringLiteral("DELETE FROM Account"));
    // The path stays in the text as written, without a join, so paths have no use in the condition
    // of a DELETE.
    del->SetWhere(QStringLiteral("Account->Name = :n"));
    EXPECT_EQ(s->GetSQLText(del), QStringLiteral("DELETE FROM Account WHERE Account->Name = :n"));
}

TEST_F(QueryWorks, StorageDispatchesRenderingAndCreatesQueries)
{
    // A query text of a kind the storage does not know, to reach the branch that raises.
    class TOther : public IQueryText
    {
    };
    EXPECT_THROW(s->GetSQLText(std::make_shared<TOther>()), ENotImplemented);
    auto del = std::make_shared<TDeleteQueryText>(QStringLiteral("Account"));
    s->CreateQuery(IQueryTextPtr(del));
    // Creating the query already renders it. The list holds one entry, so the failed GetSQLText
    // call above recorded nothing.
    EXPECT_EQ(s->Queries, QStringList{QStringLiteral("DELETE FROM Account")});
}

TEST_F(QueryWorks, RenderSelectWithoutStorageTakesTheDefault)
{
    TSelectQueryText q(QStringLiteral("Account"));
    q.SetFields(QStringLiteral("Name"));
    // Cleared first, so the outcome does not depend on a default set elsewhere.
    SetDefaultStorage(nullptr);
    EXPECT_THROW(RenderSelect(nullptr, q), EMissingStorage);
    SetDefaultStorage(s);
    EXPECT_EQ(RenderSelect(nullptr, q), QStringLiteral("SELECT Account.Name\r\nFROM Account Account"));
    // The default lives outside the fixture and would otherwise stay set for the tests that
    // follow.
    SetDefaultStorage(nullptr);
}
