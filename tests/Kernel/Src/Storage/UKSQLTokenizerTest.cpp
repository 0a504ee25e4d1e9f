/*
 * Checks how SQL text is cut into tokens and how text is rewritten by position. Scan calls Next
 * until it answers false and reads the current token after each step, so a table of inputs can be
 * compared with plain string lists. The other tests cover one-based positions, a short memory of
 * recent tokens, and replacements addressed in the original text.
 */
#include "UKSQLTokenizer.h"
#include "UKException.h"

#include <gtest/gtest.h>

namespace {
// Each token as kind:text.
QStringList Scan(const QString &text)
{
    QStringList out;
    TSQLTokenizer t(text);
    while (t.Next())
        out << QString::number(t.Token()->Kind()) + QLatin1Char(':') + t.TokenText(*t.Token());
    EXPECT_FALSE(t.Token().has_value());
    return out;
}
} // namespace

TEST(SQLTokenizer, KindsOfTokens)
{
    // Two-character operators win over their single signs: in a<-b the pair is one token of kind
    // 8, while a lone < is kind 0. Cyrillic letters come out one by one as kind 0, and an unclosed
    // quote runs to the end of the text.
    const struct
    {
        const char *text;
        QStringList tokens;
    } cases[] = {
        {"Account->Name", {"1:Account", "7:->", "1:Name"}},
        {"a<-b-*c*-d", {"1:a", "8:<-", "1:b", "9:-*", "1:c", "10:*-", "1:d"}},
        {"x - y * z < w", {"1:x", "6: ", "0:-", "6: ", "1:y", "6: ", "0:*", "6: ", "1:z", "6: ", "0:<", "6: ", "1:w"}},
        {":Par:x1 :y", {"11::Par:x1", "6: ", "11::y"}},
        {"and OR Not is Between case WHEN else EXISTS escape",
         {"12:and", "6: ", "12:OR", "6: ", "12:Not", "6: ", "12:is", "6: ", "12:Between", "6: ", "12:case", "6: ",
          "12:WHEN", "6: ", "12:else", "6: ", "12:EXISTS", "6: ", "12:escape"}},
        {"select Selected", {"16:select", "6: ", "1:Selected"}},
        {"'it''s' 'open", {"13:'it''s'", "6: ", "13:'open"}},
        {"(a.b,{c})", {"2:(", "1:a", "4:.", "1:b", "5:,", "14:{", "1:c", "15:}", "3:)"}},
        {"12 \t\r\n_x9", {"1:12", "6: \t\r\n", "1:_x9"}},
        {"Сумма=1;", {"0:С", "0:у", "0:м", "0:м", "0:а", "0:=", "1:1", "0:;"}},
        {"-", {"0:-"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Scan(QString::fromUtf8(c.text)), c.tokens) << c.text;
}

TEST(SQLTokenizer, PositionsAreOneBased)
{
    TSQLTokenizer t(QStringLiteral("ab->c"));
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(t.Token()->Start(), 1);
    EXPECT_EQ(t.Token()->Length(), 2);
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(t.Token()->Start(), 3);
    EXPECT_EQ(t.Token()->Length(), 2);
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(t.Token()->Start(), 5);
    EXPECT_FALSE(t.Next());
    EXPECT_FALSE(t.Next());
}

TEST(SQLTokenizer, RecentTokensKeepTheLatest)
{
    TRecentTokens r(2);
    EXPECT_FALSE(r.Get(0));
    // With room for two, the third Add pushes out the word; Get(0) is the newest and Get(2) finds
    // nothing.
    r.Add(TSQLToken(1, 1, tkWord));
    r.Add(TSQLToken(2, 1, tkBlank));
    r.Add(TSQLToken(3, 1, tkComma));
    EXPECT_EQ(r.Get(0)->Kind(), tkComma);
    EXPECT_EQ(r.Get(1)->Kind(), tkBlank);
    EXPECT_FALSE(r.Get(2));
    EXPECT_THROW(TRecentTokens(0), EKernel);
}

TEST(SQLTokenizer, StringModifierAppliesFromTheEnd)
{
    TStringModifier m(QStringLiteral("Account->Name, Id x"));
    // Positions count in the original text: x stays at 19 although Id before it grows from 2 to 10
    // characters.
    m.Replace(1, 13, QStringLiteral("ACCOUNT1.Name"));
    m.Replace(16, 2, QStringLiteral("Expense.Id"));
    m.Replace(19, 1, QString());
    EXPECT_EQ(m.Apply(), QStringLiteral("ACCOUNT1.Name, Expense.Id "));
    // Going back to position 2, inside a range already replaced, is refused.
    EXPECT_THROW(m.Replace(2, 1, QString()), EKernel);
}
