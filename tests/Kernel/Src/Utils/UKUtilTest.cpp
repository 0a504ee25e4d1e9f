/*
 * Pins down the behaviour of the kernel's free utility functions, from SQL condition texts and
 * splitting through rounding, variants and paths to child programs and sorting. Many of the tests
 * push a table of cases through one function and print the failing input, so a new input usually
 * needs just a new row. The tests share no objects, but they do share the process environment, so
 * a test that changes a variable undoes the change before it ends. One check needs a second
 * process: a disabled test serves as the child's body and reports its result in words to the test
 * that started it.
 */
#include "CrashHarness.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The length is found from the terminating zero, so a case text can't hold a zero character in its
// middle.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Gives UTF-8 that can be streamed into a failure message, so Cyrillic inputs stay readable in the
// test log.
std::string Str(const QString &s)
{
    return s.toStdString();
}

// Points TMPDIR (and so QDir::tempPath and the temp location) somewhere else for one test.
class TempDirOverride
{
public:
    // Both members are filled in the initialiser list, before the body overwrites the variable.
    // Whether it was set is asked separately because qgetenv gives an empty array both for a
    // missing variable and for an empty one.
    explicit TempDirOverride(const QString &path)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    // Runs also when a failed ASSERT leaves the test early, so the changed folder can't leak into
    // later tests. A variable that was missing is removed again instead of being left behind as an
    // empty one.
    ~TempDirOverride()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    // Tells a variable that was absent from one that was set to nothing; m_old alone can't.
    bool m_had;
    QByteArray m_old;
};

} // namespace

// ---- SQL condition texts ----

TEST(SqlConditions, AndJoinsOnlyNonEmptyConditions)
{
    // An empty side adds neither AND nor brackets. With two conditions both are bracketed,
    // otherwise the OR in the second would bind more loosely than the AND and let rows with C = 3
    // through whatever A is.
    EXPECT_EQ(AndConditions(QString(), QStringLiteral("A = 1")), QStringLiteral("A = 1"));
    EXPECT_EQ(AndConditions(QStringLiteral("A = 1"), QString()), QStringLiteral("A = 1"));
    EXPECT_EQ(AndConditions(QStringLiteral("A = 1"), QStringLiteral("B = 2 OR C = 3")),
              QStringLiteral("(A = 1) AND (B = 2 OR C = 3)"));

    // Id 0 stands for "no id", so the condition stays as it was. A negative id is an ordinary one,
    // and the value used here doesn't fit in 32 bits, which shows that the full width reaches the
    // text.
    QString cond = QStringLiteral("X = 1");
    AddIdCondition(cond, QStringLiteral("ID"), 0);
    EXPECT_EQ(cond, QStringLiteral("X = 1"));
    AddIdCondition(cond, QStringLiteral("ID"), -9000000000LL);
    EXPECT_EQ(cond, QStringLiteral("(X = 1) AND (ID = -9000000000)"));
}

TEST(SqlConditions, InConditionQuotesEveryValue)
{
    QString cond;
    // No values means no condition is added, not an empty IN (), which would be invalid SQL.
    AddInCondition(cond, QStringLiteral("NAME"), {});
    EXPECT_TRUE(cond.isEmpty());
    // The quote inside the value is doubled, so the literal goes on to its real end and the rest
    // of the text stays data.
    AddInCondition(cond, QStringLiteral("NAME"), {QStringLiteral("a"), QStringLiteral("O'Brien'); DROP TABLE T; --")});
    EXPECT_EQ(cond, QStringLiteral("NAME IN ('a','O''Brien''); DROP TABLE T; --')"));
}

TEST(SqlConditions, InListConditionSplitsLongListsInsteadOfDroppingThem)
{
    struct Case
    {
        const char *list;
        // Limits the length of the list text held by one IN, separators counted and quotes not.
        // With 6, "1;22" takes 4 characters and adding ";333" would make 8, so a new IN starts;
        // "333;4444" would also be 8, so these two are parted as well.
        int maxLength;
        const char *expected;
    } cases[] = {
        {"", 100, ""},
        {"1;2;3", 100, "ID IN ('1','2','3')"},
        {"1;2;3", 5, "ID IN ('1','2','3')"}, // exactly the maximum
        {"1;22;333;4444", 6, "(ID IN ('1','22') OR ID IN ('333') OR ID IN ('4444'))"},
        {"123456789;5", 3, "(ID IN ('123456789') OR ID IN ('5'))"}, // an over-long item still goes in
        {"1;'x", 100, "ID IN ('1','''x')"},
    };
    for (const Case &c : cases) {
        QString cond;
        AddInListCondition(cond, QStringLiteral("ID"), QString::fromLatin1(c.list), c.maxLength);
        EXPECT_EQ(cond, QString::fromLatin1(c.expected)) << c.list << " / " << c.maxLength;
    }

    // A split list brings its own outer brackets and joining it with AND adds another pair, hence
    // the doubled brackets in the expected text. Without any, the second IN would escape from the
    // A = 1 condition.
    QString cond = QStringLiteral("A = 1");
    AddInListCondition(cond, QStringLiteral("ID"), QStringLiteral("1;2"), 1);
    EXPECT_EQ(cond, QStringLiteral("(A = 1) AND ((ID IN ('1') OR ID IN ('2')))"));
}

TEST(SqlConditions, InListConditionKeepsEveryIdOfABigList)
{
    // The multiplier makes the ids run from 4 to 8 digits (7919 to 23757000), so the pieces break
    // at differing places and not after a fixed count.
    TIdArray ids;
    for (TId id = 1; id <= 3000; ++id)
        ids.append(id * 7919);
    const int maxLength = 200;
    QString cond;
    AddInListCondition(cond, QStringLiteral("ID"), IdsToText(ids), maxLength);

    // Captures what stands between the brackets of one IN. Stopping at the first closing bracket
    // is enough because quoted numbers contain none.
    static const QRegularExpression inList(QStringLiteral("ID IN \\(([^)]*)\\)"));
    TIdArray found;
    for (auto it = inList.globalMatch(cond); it.hasNext();) {
        const QString values = it.next().captured(1);
        const QStringList quoted = values.split(u',');
        QStringList plain;
        for (const QString &q : quoted) {
            // Checked before the first and last characters are cut off, since cutting them blindly
            // would hide a missing quote.
            ASSERT_TRUE(q.startsWith(u'\'') && q.endsWith(u'\''));
            plain.append(q.mid(1, q.size() - 2));
        }
        // The limit applies to the unquoted, semicolon-separated form, so that form is rebuilt
        // here before it is measured.
        EXPECT_LE(plain.join(u';').size(), maxLength);
        for (const QString &p : plain)
            found.append(p.toLongLong());
    }
    // The ids were generated in rising order without repeats, so this one comparison finds a lost
    // id, a doubled one and a changed order.
    EXPECT_EQ(found, ids);
}

// ---- Splitting ----

TEST(SplitString, Rules)
{
    // An empty text gives no parts at all, while a delimiter at either end gives an empty part
    // there: ";" alone makes two. An empty delimiter leaves the text whole. Matches are taken from
    // the left, so in "b---c" the first two dashes are the delimiter and the third stays with
    // "-c".
    struct Case
    {
        const char16_t *text;
        const char16_t *delimiter;
        QStringList expected;
    } cases[] = {
        {u"", u";", {}},
        {u"abc", u"", {QStringLiteral("abc")}},
        {u"abc", u";", {QStringLiteral("abc")}},
        {u"a;;b", u";", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {u"a;", u";", {QStringLiteral("a"), QString()}},
        {u";", u";", {QString(), QString()}},
        {u"a--b---c", u"--", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("-c")}},
        // A failed partial match must not hide an occurrence that starts inside it.
        {u"x\r\r\ny", u"\r\n", {QStringLiteral("x\r"), QStringLiteral("y")}},
        {u"aab", u"ab", {QStringLiteral("a"), QString()}},
        {u"один, два", u", ", {QStringLiteral("один"), QStringLiteral("два")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitString(S(c.text), S(c.delimiter)), c.expected) << Str(S(c.text));
}

TEST(SplitByDelimiters, PartsAndTheDelimiterThatEndedEach)
{
    struct Case
    {
        const char16_t *text;
        // An empty delimiter matches nothing but keeps its place in the list: with {"", ";"} a
        // semicolon is still reported as index 1.
        QStringList delimiters;
        QStringList parts;
        // Holds the list position of the delimiter that ended a part. The last part is ended by
        // the text itself and has no entry, so a non-empty text gives one index fewer than parts;
        // an empty text gives neither.
        QList<int> indexes;
    } cases[] = {
        {u"", {QStringLiteral(";")}, {}, {}},
        {u"a;b", {}, {QStringLiteral("a;b")}, {}},
        {u"Сайт: [HomePage]!", {QStringLiteral("["), QStringLiteral("]")},
         {QStringLiteral("Сайт: "), QStringLiteral("HomePage"), QStringLiteral("!")}, {0, 1}},
        {u"x\r\ny\nz", {QStringLiteral("\r\n"), QStringLiteral("\n")},
         {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, {0, 1}},
        // Matched together: the shorter "\r" completes first.
        {u"a\r\nb", {QStringLiteral("\r\n"), QStringLiteral("\r")}, {QStringLiteral("a"), QStringLiteral("\nb")}, {1}},
        // Equal candidates: the earlier one in the list.
        {u"1ab2", {QStringLiteral("ab"), QStringLiteral("ab")}, {QStringLiteral("1"), QStringLiteral("2")}, {0}},
        {u"aab", {QStringLiteral("ab")}, {QStringLiteral("a"), QString()}, {0}},
        {u"a]]", {QStringLiteral("["), QStringLiteral("]")}, {QStringLiteral("a"), QString(), QString()}, {1, 1}},
        {u"a;b", {QString(), QStringLiteral(";")}, {QStringLiteral("a"), QStringLiteral("b")}, {1}},
    };
    for (const Case &c : cases) {
        // Starts with a stray value to show that the function replaces the contents of the output
        // list, also when it finds no delimiter, and doesn't append to them.
        QList<int> indexes{42};
        EXPECT_EQ(SplitByDelimiters(S(c.text), c.delimiters, indexes), c.parts) << Str(S(c.text));
        // As vectors: Qt 6.4 hands memcmp a null pointer when comparing two empty lists.
        EXPECT_EQ(std::vector<int>(indexes.begin(), indexes.end()), std::vector<int>(c.indexes.begin(), c.indexes.end()))
            << Str(S(c.text));
    }
}

// ---- Text arrays ----

TEST(TextArrays, GrowJoinSearchAndCompare)
{
    TStringDynArray a;
    AppendString(QStringLiteral("a"), a);
    AppendStrings({QStringLiteral("b"), QStringLiteral("c")}, a);
    // The new items go in front of the one now at index 1: a, b, c becomes a, x, y, b, c.
    InsertStrings({QStringLiteral("x"), QStringLiteral("y")}, 1, a);
    EXPECT_EQ(a, QStringList({"a", "x", "y", "b", "c"}));
    // An index equal to the size is allowed and appends. The array then has 6 items, so 7 in the
    // next check is the first index out of range.
    InsertStrings({QStringLiteral("z")}, 5, a);
    EXPECT_EQ(a.last(), QStringLiteral("z"));
    EXPECT_THROW(InsertStrings({QStringLiteral("q")}, 7, a), ECheckIndexException);
    EXPECT_THROW(InsertStrings({QStringLiteral("q")}, -1, a), ECheckIndexException);

    EXPECT_EQ(JoinStrings({}, QStringLiteral(", ")), QString());
    // The third argument replaces the result for an array without items. An array with a single
    // empty string does have an item, so it joins to an empty text and not to the substitute.
    EXPECT_EQ(JoinStrings({}, QStringLiteral(", "), QStringLiteral("(нет)")), QStringLiteral("(нет)"));
    EXPECT_EQ(JoinStrings({QString()}, QStringLiteral(", "), QStringLiteral("(нет)")), QString());
    EXPECT_EQ(JoinStrings({QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("|")), QStringLiteral("a||b"));
    EXPECT_EQ(JoinQuoted({QStringLiteral("a"), QStringLiteral("b'c")}, QStringLiteral(", ")), QStringLiteral("'a', 'b''c'"));
    // The list is split at the semicolon, its items are quoted with inner quotes doubled, and they
    // are joined with the other separator. An empty list stays empty and doesn't turn into a pair
    // of quotes.
    EXPECT_EQ(QuoteDelimitedList(QStringLiteral("1;д'а"), u';', QStringLiteral(",")), QStringLiteral("'1','д''а'"));
    EXPECT_EQ(QuoteDelimitedList(QString(), u';', QStringLiteral(",")), QString());

    // The first item differs from the others in case alone, so index 1 proves that the search is
    // case-sensitive and stops at the first exact match.
    const TStringDynArray names = {QStringLiteral("Abc"), QStringLiteral("abc"), QStringLiteral("abc")};
    EXPECT_EQ(IndexOfString(names, QStringLiteral("abc")), 1);
    EXPECT_EQ(IndexOfString(names, QStringLiteral("ABC")), -1);
    EXPECT_TRUE(SameStringArrays(names, names));
    EXPECT_FALSE(SameStringArrays(names, {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc")}));
    EXPECT_FALSE(SameStringArrays(names, {QStringLiteral("Abc"), QStringLiteral("abc")}));
    EXPECT_TRUE(SameStringArrays({}, {}));
}

TEST(TextArrays, ConcatWithSeparator)
{
    // The separator appears just where both sides have text, so a caller can build up a list from
    // an empty start without a leading comma.
    const char *cases[][4] = {
        {"a", "b", ", ", "a, b"},
        {"", "b", ", ", "b"},
        {"a", "", ", ", "a"},
        {"", "", ", ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConcatWithSeparator(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]), QString::fromLatin1(c[2])),
                  QString::fromLatin1(c[3]));
}

TEST(TextArrays, PackStringsLayout)
{
    // The byte count is given explicitly because the data contains zeros, at which a plain C
    // string would end. An empty array still packs its count.
    EXPECT_EQ(PackStrings({}), QByteArray("\0\0\0\0", 4));
    const QByteArray packed = PackStrings({QStringLiteral("Да"), QString(), QStringLiteral("abc")});
    // The layout is a 4-byte count with the low byte first, then for each string a 4-byte length
    // and one byte per character. The sizes add up as 4 for the count, 4+2 for the first string, 4
    // for the empty one and 4+3 for abc, 21 in all.
    const QByteArray expected("\x03\0\0\0"
                              "\x02\0\0\0\xC4\xE0"
                              "\0\0\0\0"
                              "\x03\0\0\0abc",
                              4 + 6 + 4 + 7);
    EXPECT_EQ(packed, expected);
    // A character that has no single-byte form raises an error; it isn't replaced by a question
    // mark without notice.
    EXPECT_THROW(PackStrings({QStringLiteral("中")}), EKernel);
}

TEST(TextArrays, ArraysOfValues)
{
    EXPECT_EQ(StringArrayOf({QStringLiteral("a"), QStringLiteral("b")}), QStringList({"a", "b"}));
    EXPECT_EQ(IntegerArrayOf({3, 1}), QList<int>({3, 1}));
    EXPECT_EQ(IdArrayOf({5, 0}), TIdArray({5, 0}));
    EXPECT_EQ(Int64ArrayOf({-1}), QList<qint64>({-1}));
    EXPECT_EQ(StringsToArray({QStringLiteral("x")}), QStringList({"x"}));
    const TVariantDynArray v = VariantArrayOf({1, QStringLiteral("a"), TVariant::Null()});
    ASSERT_EQ(v.size(), 3);
    EXPECT_TRUE(v[2].IsNull());

    // The small id must come out as Int64 just like the large one, so the variant's type doesn't
    // depend on the size of the value.
    const TVariantDynArray ids = IdsToVariants({1, 9000000000LL});
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].Type(), TVarType::Int64);
    EXPECT_EQ(ids[1].AsInt64(), 9000000000LL);
    const TVariantDynArray floats = FloatsToVariants({1.5});
    EXPECT_EQ(floats[0].Type(), TVarType::Double);
    const TVariantDynArray strings = StringsToVariants({QStringLiteral("s")});
    EXPECT_EQ(strings[0].Type(), TVarType::String);
    EXPECT_EQ(strings[0].AsString(), QStringLiteral("s"));
}

TEST(TextHelpers, FirstCharCase)
{
    // Just the first character changes; the rest of the text keeps its case, also where it is
    // already in capitals.
    EXPECT_EQ(UpperFirstChar(QStringLiteral("привет мир")), QStringLiteral("Привет мир"));
    EXPECT_EQ(LowerFirstChar(QStringLiteral("ABC")), QStringLiteral("aBC"));
    EXPECT_EQ(UpperFirstChar(QString()), QString());
    EXPECT_EQ(LowerFirstChar(QStringLiteral("ЁЖ")), QStringLiteral("ёЖ"));
}

// The last character decides. Letters, digits and the marks ? : / get a period added; after ! . ,
// a closing bracket, a space or a dash the text is left as it is. An empty text stays empty, so a
// missing message doesn't become a lone period.
TEST(TextHelpers, EnsureTrailingPeriod)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *expected;
    } cases[] = {
        {u"", u""},
        {u"Слово", u"Слово."},
        {u"word", u"word."},
        {u"Вопрос?", u"Вопрос?."},
        {u"Итог:", u"Итог:."},
        {u"12", u"12."},
        {u"a/", u"a/."},
        {u"Готово!", u"Готово!"},
        {u"Конец.", u"Конец."},
        {u"a,", u"a,"},
        {u"(a)", u"(a)"},
        {u"a ", u"a "},
        {u"a-", u"a-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EnsureTrailingPeriod(S(c.text)), S(c.expected)) << Str(S(c.text));
}

TEST(TextHelpers, LoadFileToString)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("файл.txt"));
    QFile f(name);
    // Opened without text mode, so the mixed line ends reach the disk unchanged. The comparison
    // below then shows that loading doesn't normalise them either.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("строка 1\r\nстрока 2\n").toUtf8());
    // Closing flushes the buffered bytes; without it the function under test could read an empty
    // file.
    f.close();
    EXPECT_EQ(LoadFileToString(name), QStringLiteral("строка 1\r\nстрока 2\n"));
    EXPECT_THROW(LoadFileToString(dir.filePath(QStringLiteral("нет.txt"))), EKernel);
}

// ---- Ids ----

TEST(Ids, TextForms)
{
    // Zero is the "no id" value and its text form is empty, in both directions. It is not written
    // as "0".
    EXPECT_EQ(IdToStr(0), QString());
    EXPECT_EQ(IdToStr(-5), QStringLiteral("-5"));
    EXPECT_EQ(IdToStr(std::numeric_limits<TId>::max()), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(StrToId(QString()), 0);
    EXPECT_EQ(StrToId(QStringLiteral("9000000000")), 9000000000LL);
    EXPECT_THROW(StrToId(QStringLiteral("12a")), EConvertError);
    // One more than the largest 64-bit value: overflow is reported with the same exception as
    // letters in the text, not wrapped to a negative id.
    EXPECT_THROW(StrToId(QStringLiteral("9223372036854775808")), EConvertError);

    // Starts from a value that no check expects, so the 0 below must have been written by the
    // call. Empty text counts as success here, with id 0.
    TId id = 77;
    EXPECT_TRUE(TryStrToId(QString(), id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(TryStrToId(QStringLiteral("-3"), id));
    EXPECT_EQ(id, -3);
    EXPECT_FALSE(TryStrToId(QStringLiteral("x"), id));

    // An empty place between separators is id 0, which lets "1;;3" survive the way to ids and
    // back. A wholly empty text is different: it means no ids, not one zero id.
    EXPECT_EQ(TextToIds(QStringLiteral("1;;3")), TIdArray({1, 0, 3}));
    EXPECT_EQ(IdsToText({1, 0, 3}), QStringLiteral("1;;3"));
    EXPECT_EQ(TextToIds(QString()), TIdArray());
    EXPECT_EQ(IdsToText({}), QString());
    EXPECT_THROW(TextToIds(QStringLiteral("1;x")), EConvertError);
    EXPECT_EQ(IdsToCommaText({1, 0, 9000000000LL}), QStringLiteral("1,,9000000000"));
}

TEST(Ids, ArrayRoutines)
{
    // The 4 stands twice on purpose: the search must return the first place, and deleting index 0
    // must leave the other one. The array goes from 4, 5, 4 through 4, 5, 4, 9 to 5, 4, 9.
    TIdArray ids = {4, 5, 4};
    EXPECT_EQ(IndexOfId(ids, 4), 0);
    EXPECT_EQ(IndexOfId(ids, 9), -1);
    AppendId(ids, 9);
    DeleteIdAt(ids, 0);
    EXPECT_EQ(ids, TIdArray({5, 4, 9}));
    // Index 3 equals the size and is refused, unlike in InsertStrings, where that index appends.
    // The size check after it shows that the refused call removed nothing.
    EXPECT_THROW(DeleteIdAt(ids, 3), ECheckIndexException);
    EXPECT_EQ(ids.size(), 3);

    // The two ends of the range catch a comparison done by subtraction: lo - hi wraps round to 1
    // and would put the smallest value after the largest.
    const qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    EXPECT_EQ(CompareInt64(lo, hi), -1);
    EXPECT_EQ(CompareInt64(hi, lo), 1);
    EXPECT_EQ(CompareInt64(hi, hi), 0);
    EXPECT_TRUE(SameInt64(lo, lo));
    EXPECT_FALSE(SameInt64(lo, hi));
}

// ---- Floats ----

TEST(Floats, RoundToDigits)
{
    struct Case
    {
        double x;
        // The power of ten to round to: -2 means hundredths, 0 whole numbers, 2 hundreds. Halves
        // go away from zero, so 1250 gives 1300 and -1250 gives -1300. Something a hair under the
        // half still counts as the half: 0.499995 becomes 1, while 0.49998 becomes 0.
        int digits;
        double expected;
    } cases[] = {
        {1.005, -2, 1.01}, // 1.005 * 100 is a hair below 100.5
        {2.675, -2, 2.68},
        {0.125, -2, 0.13},
        {-0.125, -2, -0.13},
        {1234.5678, -2, 1234.57},
        {-1234.5678, -2, -1234.57},
        {1.23456, -4, 1.2346},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.499995, 0, 1},
        {0.49998, 0, 0},
        {-0.49998, 0, 0},
        {3.4999, 0, 3},
        {1250, 2, 1300},
        {1249, 2, 1200},
        {-1250, 2, -1300},
        {15, 1, 20},
        {0, -2, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDigits(c.x, c.digits), c.expected) << c.x << " at " << c.digits;
    // A small negative value must round to plain zero. The table can't show this because -0.0
    // compares equal to 0.0, so the sign bit is looked at directly.
    EXPECT_FALSE(std::signbit(RoundToDigits(-0.001, -2)));
}

// From 14 digits up the value scaled by the decimals outgrows a double: the rounding is of the
// value itself, each result the double nearest to the rounded decimal (compared exactly: the
// doubles a scaled product gave were one step of a double apart).
TEST(Floats, RoundToDigitsOfLargeValuesKeepsTheirDecimals)
{
    // Near 64 trillion neighbouring doubles are 1/128 apart, so .46, .4609 and .4609375 are all
    // held as the same double, 59/128 past the whole number. That is why rounding to four decimals
    // may be expected to give the value written with .46.
    struct Case
    {
        double x;
        int digits;
        double expected;
    } cases[] = {
        // 75 636 155 147 665,25 less 15 % in the price: the double ...515,4609375, four decimals ...515,4609.
        {64290731875515.4609375, -4, 64290731875515.46},
        {-64290731875515.4609375, -4, -64290731875515.46},
        {122639331407471.27, -4, 122639331407471.27},
        // The column holds ...747,59375: to the kopeck ...747,59.
        {37037876895747.59375, -2, 37037876895747.59},
        {-37037876895747.59375, -2, -37037876895747.59},
        {1000000000000.005, -2, 1000000000000.01},
    };
    // Compared with EXPECT_EQ because EXPECT_DOUBLE_EQ accepts a difference of a few steps, the
    // very error looked for here. With 17 significant digits two neighbouring doubles print
    // differently.
    for (const Case &c : cases)
        EXPECT_EQ(RoundToDigits(c.x, c.digits), c.expected) << std::setprecision(17) << c.x << " at " << c.digits;
}

// A currency is rounded in whole ten-thousandths: exact at any size, the largest keeping its sign.
TEST(Floats, RoundToDigitsOfACurrencyIsExactAtTheLimits)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
    // Works as a marker because no row has this number as a genuine result.
    constexpr qint64 refused = min + 1; // marks "out of range"
    struct Case
    {
        // The amount in ten-thousandths, so 26750 is 2.675 and its hundredths are steps of 100.
        qint64 raw;
        // At 15 the rounding unit is 10^19 ten-thousandths, more than 64 bits hold. The largest
        // amount lies above half of it and would round up to a value that doesn't fit, so it is
        // refused; 4000000000000000000 lies below the half and gives 0. At 16 the half is already
        // beyond the largest amount, so that also gives 0.
        int digits;
        qint64 expected;
    } cases[] = {
        {1234567890123456700, -2, 1234567890123456700}, // 123 456 789 012 345,67 stays
        {1234567890123456750, -2, 1234567890123456800},
        {-1234567890123456750, -2, -1234567890123456800},
        {1234567890123456749, -2, 1234567890123456700},
        {max, -2, 9223372036854775800}, // 922 337 203 685 477,5807
        {min, -2, -9223372036854775800},
        {9223372036854775800, -2, 9223372036854775800},
        {26750, -2, 26800}, // 2,675
        {-49, -2, 0},
        {12345, -4, 12345},
        {max, -4, max},
        {max, -1, refused}, // ...477,6
        {max, 0, refused},  // ...478
        {-25000, 0, -30000},
        {12500000, 2, 13000000}, // 1 250 to hundreds
        {12490000, 2, 12000000},
        {-12500000, 2, -13000000},
        {4999900, 3, 10000000}, // 499,99 to thousands: within the tolerance below the half
        {4999800, 3, 0},
        {max, 15, refused},
        {4000000000000000000, 15, 0},
        {max, 16, 0},
    };
    for (const Case &c : cases) {
        // Adds the row to the message of whichever check below fails, so the two branches needn't
        // print it themselves.
        SCOPED_TRACE(testing::Message() << c.raw << " at " << c.digits);
        if (c.expected == refused)
            EXPECT_THROW((void)RoundToDigits(TCurrency::FromRaw(c.raw), c.digits), EConvertError);
        else
            EXPECT_EQ(RoundToDigits(TCurrency::FromRaw(c.raw), c.digits).Raw, c.expected);
    }
}

TEST(Floats, RoundToStep)
{
    // The value is rounded as a count of steps: 7.5 / 5 is 1.5 and goes up to 2 steps, 7.4 / 5 is
    // 1.48 and goes down to 1. Negative values mirror this.
    EXPECT_DOUBLE_EQ(RoundToStep(7.5, 5), 10);
    EXPECT_DOUBLE_EQ(RoundToStep(7.4, 5), 5);
    EXPECT_DOUBLE_EQ(RoundToStep(-7.5, 5), -10);
    EXPECT_DOUBLE_EQ(RoundToStep(0.3, 0.25), 0.25);
    // Written with try and catch because the message text is checked as well as the exception
    // type. ADD_FAILURE reports a step that was accepted.
    for (double step : {0.0, -1.0}) {
        try {
            RoundToStep(1, step);
            ADD_FAILURE() << "step " << step << " accepted";
        } catch (const EKernel &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Значение округления должно быть положительным"));
        }
    }
}

TEST(Floats, CompareAndArithmetic)
{
    // The last argument is the tolerance: values that differ by less compare as equal, in either
    // order.
    EXPECT_EQ(CompareFloat(1.0, 1.000009, 0.00001), 0);
    EXPECT_EQ(CompareFloat(1.000009, 1.0, 0.00001), 0);
    EXPECT_EQ(CompareFloat(1.0, 1.0001, 0.00001), -1);
    EXPECT_EQ(CompareFloat(2.0, 1.0, 0.5), 1);
    EXPECT_TRUE(SameFloat(0.1 + 0.2, 0.3, 1e-12));
    EXPECT_FALSE(SameFloat(0.1, 0.2, 0.05));

    // A zero divisor gives 0 and not an infinity, which would spread through later sums.
    EXPECT_EQ(SafeDivide(5, 0), 0.0);
    EXPECT_EQ(SafeDivide(5, 2), 2.5);

    // The value goes 1, 2, 2.5, 1.5, 1.25; the one-argument forms change it by 1.
    double x = 1;
    IncFloat(x);
    AddFloat(x, 0.5);
    DecFloat(x);
    SubFloat(x, 0.25);
    EXPECT_DOUBLE_EQ(x, 1.25);
    x = 1.0;
    // The sum is rounded, not the amount added: 1 + 0.005 is 1.005, which becomes 1.01 in
    // hundredths. Next 1.01 - 0.5 is 0.51, and to whole numbers that is 1.
    AddFloatRounded(x, -2, 0.005);
    EXPECT_DOUBLE_EQ(x, 1.01);
    SubFloatRounded(x, 0, 0.5);
    EXPECT_DOUBLE_EQ(x, 1);
}

// ---- Variants ----

TEST(Variants, NullSortsFirst)
{
    const TVariant null = TVariant::Null();
    EXPECT_EQ(CompareVariants(null, 0), -1);
    EXPECT_EQ(CompareVariants(0, null), 1);
    EXPECT_EQ(CompareVariants(null, null), 0);
    EXPECT_EQ(CompareVariants(1, 2.5), -1);
    EXPECT_EQ(CompareVariants(QStringLiteral("b"), QStringLiteral("a")), 1);

    // Null counts as the smallest value, so it wins the minimum and loses the maximum. A caller
    // that wants nulls skipped in a minimum has to leave them out itself.
    EXPECT_TRUE(VarMin(null, 5).IsNull());
    EXPECT_EQ(VarMax(null, 5).AsInteger(), 5);
    EXPECT_EQ(VarMin(3, 7).AsInteger(), 3);
    EXPECT_EQ(VarMax(3, 7).AsInteger(), 7);
    // On a tie both give the second value.
    EXPECT_EQ(VarMin(1, 1.0).Type(), TVarType::Double);
    EXPECT_EQ(VarMax(1, 1.0).Type(), TVarType::Double);
}

TEST(Variants, DefaultsForNull)
{
    const TVariant null = TVariant::Null();
    EXPECT_EQ(VarToIntegerDef(null), 0);
    EXPECT_EQ(VarToFloatDef(null), 0.0);
    EXPECT_FALSE(VarToBooleanDef(null));
    EXPECT_EQ(VarToDateTimeDef(null).Value, 0.0);
    // A value that isn't null goes through the usual conversion, so numeric text is accepted too;
    // the default replaces null alone.
    EXPECT_EQ(VarToIntegerDef(QStringLiteral("12")), 12);
    EXPECT_DOUBLE_EQ(VarToFloatDef(2.5), 2.5);
    EXPECT_TRUE(VarToBooleanDef(1));
    EXPECT_EQ(VarToDateTimeDef(TDateTime(45000.5)).Value, 45000.5);
}

TEST(Variants, ObjectsAndInterfaces)
{
    // An object travels through a variant as its address in an Int64, which keeps nothing alive:
    // the object must outlive the variant. A null variant and a stored null pointer both come back
    // as nullptr.
    TObject object;
    const TVariant v = ObjectToVar(&object);
    EXPECT_EQ(v.Type(), TVarType::Int64);
    EXPECT_EQ(VarToObject(v), &object);
    EXPECT_EQ(VarToObject(TVariant::Null()), nullptr);
    EXPECT_EQ(VarToObject(ObjectToVar(nullptr)), nullptr);

    auto intf = std::make_shared<IInterface>();
    EXPECT_EQ(VarToInterface(TVariant(intf)), intf);
    EXPECT_EQ(VarToInterface(TVariant::Null()), nullptr);
}

// ---- References as text ----

TEST(HexText, Buffers)
{
    const quint8 bytes[] = {0x01, 0xAB, 0xFF, 0x00};
    EXPECT_EQ(BufferToHex(bytes, 4), QStringLiteral("01ABFF00"));
    EXPECT_EQ(BufferToHex(bytes, 0), QString());

    quint8 back[4] = {};
    // Hex digits are read in either case, though BufferToHex writes capitals.
    HexToBuffer(QStringLiteral("01abFf00"), back);
    EXPECT_TRUE(std::equal(bytes, bytes + 4, back));
    // Refused in turn are an odd number of digits, a character that isn't a hex digit, and a text
    // of 2 bytes where 4 were asked for. The size check matters because the callee fills a raw
    // buffer whose length it can't see.
    EXPECT_THROW(HexToBuffer(QStringLiteral("ABC"), back), EKernel);
    EXPECT_THROW(HexToBuffer(QStringLiteral("0G"), back), EKernel);
    EXPECT_THROW(HexToBufferSized(QStringLiteral("0102"), 4, back), EKernel);
    HexToBufferSized(QStringLiteral("A0B0"), 2, back);
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[1], 0xB0);
}

TEST(HexText, PointersUseTheFullWidthInMemoryOrder)
{
    static_assert(sizeof(void *) == 8, "the expected texts below are for 64-bit builds");
    // An address made up from a number and used purely as a value; it must not be dereferenced.
    // Its eight bytes all differ, so a swapped or dropped byte shows in the text.
    void *p = reinterpret_cast<void *>(quintptr(0x0102030405060708ULL));
    const QString hex = PointerToHex(p);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    EXPECT_EQ(hex, QStringLiteral("0807060504030201"));
#endif
    // Reading back undoes the byte order used in writing, so this check holds on any 64-bit
    // machine, while the exact text above is checked for little-endian ones.
    EXPECT_EQ(HexToPointer(hex), p);
    EXPECT_EQ(HexToInteger(hex), quintptr(0x0102030405060708ULL));
    EXPECT_EQ(PointerToHex(nullptr), QStringLiteral("0000000000000000"));

    TObject a, b;
    EXPECT_EQ(ObjectToHex(&a).size(), 16);
    EXPECT_NE(ObjectToHex(&a), ObjectToHex(&b));
    EXPECT_EQ(HexToPointer(ObjectToHex(&a)), static_cast<void *>(&a));

    // The length has to match the pointer size exactly. Texts of 8 and 15 digits are refused
    // instead of being padded, since a padded address would point somewhere else.
    EXPECT_THROW(HexToInteger(QStringLiteral("12345678")), EKernel); // the old 32-bit form
    EXPECT_THROW(HexToPointer(QStringLiteral("080706050403020")), EKernel);
    EXPECT_THROW(HexToPointer(QStringLiteral("08070605040302ZZ")), EKernel);
}

namespace {
class IFirst : public IInterface
{
};
class ISecond : public IInterface
{
};
// Inherits IInterface twice, once through each base and not virtually, so one object contains two
// IInterface parts at different addresses.
class TBoth : public IFirst, public ISecond
{
};
} // namespace

TEST(HexText, InterfacesAreKeyedByTheirObject)
{
    auto both = std::make_shared<TBoth>();
    const std::shared_ptr<IFirst> first = both;
    const std::shared_ptr<ISecond> second = both;
    // The two pointers hold different addresses inside one object, so writing those addresses down
    // would give two keys for it. The keys must be equal for lookups by key to find the object
    // through either interface.
    EXPECT_EQ(InterfaceToHex(first), InterfaceToHex(second));
    // The second object exists while the first is still alive, so the two can't share an address
    // by reuse.
    EXPECT_NE(InterfaceToHex(first), InterfaceToHex(std::make_shared<TBoth>()));
    EXPECT_EQ(InterfaceToHex(IInterfacePtr()), QStringLiteral("0000000000000000"));
}

// ---- Paths and files ----

TEST(Paths, ExpandRelativePath)
{
    const QString exe = QStringLiteral("/opt/velmora/Velmora");
    struct Case
    {
        const char16_t *name;
        // Treated as a file path whose folder reaches up to the last slash: a base that ends with
        // a slash is itself the folder, and a bare "Velmora" gives no folder at all. A name that
        // starts with a backslash is still relative to that folder, but one that starts with a
        // slash is absolute and ignores the base. Backslashes become slashes in the result.
        const char16_t *base;
        const char16_t *expected;
    } cases[] = {
        {u"", u"/opt/velmora/Velmora", u"/opt/velmora/"},
        {u"vl.fdb", u"/opt/velmora/Velmora", u"/opt/velmora/vl.fdb"},
        {u"\\Reports\\list.frf", u"/opt/velmora/Velmora", u"/opt/velmora/Reports/list.frf"},
        {u"/Reports/list.frf", u"/opt/velmora/Velmora", u"/Reports/list.frf"},
        {u"Data\\Мои\\vl.fdb", u"/opt/velmora/Velmora", u"/opt/velmora/Data/Мои/vl.fdb"},
        {u"x.ini", u"/home/u/Documents/Quorvane/Velmora/", u"/home/u/Documents/Quorvane/Velmora/x.ini"},
        {u"x.ini", u"Velmora", u"x.ini"},
        {u"x.ini", u"/", u"/x.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandRelativePath(S(c.name), S(c.base)), S(c.expected)) << Str(S(c.name));

    EXPECT_EQ(ExpandRelativeToExe(QStringLiteral("\\gbak")), QCoreApplication::applicationDirPath() + QStringLiteral("/gbak"));
}

TEST(Paths, SpecialFolderFileNameCreatesTheProductFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Declared after root, so it is destroyed first and TMPDIR is restored before the folder it
    // points to is deleted.
    TempDirOverride tmp(root.path());

    const QString ini = GetSpecialFolderFileName(QStringLiteral("Velmora.ini"), QStandardPaths::TempLocation);
    EXPECT_EQ(ini, root.path() + QStringLiteral("/Quorvane/Velmora/Velmora.ini"));
    EXPECT_TRUE(QFileInfo(root.path() + QStringLiteral("/Quorvane/Velmora")).isDir());
    // The folders are created but the file isn't; that is left to the caller.
    EXPECT_FALSE(QFileInfo::exists(ini));

    // With an empty name the result is the folder itself, ending in a slash so that a file name
    // can be appended. The third argument names the inner folder and the fourth the outer one.
    const QString folder = GetSpecialFolderFileName(QString(), QStandardPaths::TempLocation,
                                                    QStringLiteral("Резерв"), QStringLiteral("Фирма"));
    EXPECT_EQ(folder, root.path() + QStringLiteral("/Фирма/Резерв/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(Paths, TemporaryFiles)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder may be given with or without a trailing slash. The call also creates the empty
    // file, which keeps the name taken, so the second call has to choose another.
    const QString a = CreateTempFileNameIn(root.path());
    const QString b = CreateTempFileNameIn(root.path() + u'/');
    EXPECT_NE(a, b);
    for (const QString &name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.isFile()) << Str(name);
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QDir(root.path()).absolutePath());
    }
    // A folder named by the caller isn't created when missing, unlike the temporary folder below.
    EXPECT_THROW(CreateTempFileNameIn(root.filePath(QStringLiteral("missing"))), EKernel);

    // The temporary folder is created when missing.
    const QString nested = root.filePath(QStringLiteral("a/b"));
    // Two levels are missing under root, so creating just the last one wouldn't be enough. Being
    // inside root, they are removed together with it.
    TempDirOverride tmp(nested);
    EXPECT_EQ(GetTempFolder(), nested + u'/');
    const QString c = CreateTempFileName();
    EXPECT_TRUE(QFileInfo(c).isFile());
    EXPECT_EQ(QFileInfo(c).absolutePath(), nested);
}

TEST(Programs, RunAndWaitGivesTheExitCode)
{
    const QString sh = QStringLiteral("/bin/sh");
    EXPECT_EQ(RunAndWait(sh, {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
    EXPECT_EQ(RunAndWait(sh, {QStringLiteral("-c"), QStringLiteral("exit 0")}), 0);
    // Arguments reach the program as they are, with no shell in between.
    EXPECT_EQ(RunAndWait(sh, {QStringLiteral("-c"), QStringLiteral("[ \"$1\" = \"a b'; exit 9\" ] && exit 7"), QStringLiteral("sh"),
                              QStringLiteral("a b'; exit 9")}),
              7);
    // Standard input is closed: a program that reads it sees its end instead of waiting.
    EXPECT_EQ(RunAndWait(sh, {QStringLiteral("-c"), QStringLiteral("read x; exit $?")}), 1);
    // A killed program does not look like one that chose a code.
    EXPECT_EQ(RunAndWait(sh, {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}), -1);
    // The environment given is the program's whole environment; by default it is ours.
    const QStringList testVar = {QStringLiteral("-c"), QStringLiteral("[ \"$VELMORA_RUN_TEST\" = 'a b' ] && exit 5")};
    // Starts out empty, so the program sees this variable without the rest of our environment. The
    // script exits with 5 when the value matches; otherwise it ends with the failed test's own
    // status, 1.
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELMORA_RUN_TEST"), QStringLiteral("a b"));
    EXPECT_EQ(RunAndWait(sh, testVar, env), 5);
    // Run before the variable is set in this process, to show that the environment passed to the
    // previous call didn't stay behind.
    EXPECT_EQ(RunAndWait(sh, testVar), 1);
    qputenv("VELMORA_RUN_TEST", "a b");
    EXPECT_EQ(RunAndWait(sh, testVar), 5);
    // The process environment outlives the test, so the variable is taken out again.
    qunsetenv("VELMORA_RUN_TEST");
}

// Child: a program that asks its terminal, run from a process that has one.
TEST(ProgramsChild, DISABLED_RunAProgramThatAsksTheTerminal)
{
    // Skips the body when it is run by hand with disabled tests switched on, outside the harness.
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by Programs only";
    CrashChildReady();
    // The script opens /dev/tty, which reaches the controlling terminal whatever standard input
    // is. Closing the input is therefore not enough: the program must have no controlling
    // terminal, and then the open fails and the exit code isn't 0.
    const int code = RunAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x </dev/tty")});
    CrashChildSays(code == 0 ? "answered" : "refused");
}

TEST(Programs, RunAndWaitGivesNoTerminalToAskOn)
{
    QTemporaryDir folder;
    // The child is picked by its suite and test name, so renaming that test means changing this
    // text too.
    TCrashChild child(QStringLiteral("ProgramsChild.DISABLED_RunAProgramThatAsksTheTerminal"), folder.path());
    // The terminal has to be arranged before the start; without one the child would report a
    // refusal for the wrong reason and the test would prove nothing.
    ASSERT_TRUE(child.GiveTerminal());
    ASSERT_TRUE(child.Start()) << child.Output();
    // With the terminal it would wait there for an answer nobody types.
    EXPECT_TRUE(child.WaitFor("refused", 60000)) << child.Output();
    // Checks the child's own exit as well, so a child that reports the right word and then fails
    // is still noticed.
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
}

TEST(Programs, RunAndWaitRaisesWhenTheProgramCannotStart)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The path lies in a new, empty folder, so the program is sure to be missing. This must raise,
    // because a returned number could be mistaken for an exit code.
    EXPECT_THROW(RunAndWait(root.filePath(QStringLiteral("no-such-program")), {}), EKernel);
}

TEST(Programs, VersionInfoValues)
{
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("CompanyName"), true), QStringLiteral("Quorvane"));
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("ProductName"), false), QStringLiteral("Velmora"));
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("InternalName"), true), QStringLiteral("Velmora"));
    // The file version has the build as its fourth part; the product version has three.
    const QString fileVersion = GetVersionInfoValue(QStringLiteral("FileVersion"), true);
    // The period is joined to the version literal so that the whole last part has to match: a
    // version ending in .1 wouldn't pass for one ending in .10.
    EXPECT_TRUE(fileVersion.startsWith(QStringLiteral(VELMORA_VERSION ".")));
    EXPECT_EQ(fileVersion.split(QLatin1Char('.')).size(), 4);
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("ProductVersion"), true), QStringLiteral(VELMORA_VERSION));
    EXPECT_FALSE(GetVersionInfoValue(QStringLiteral("HomePage"), true).isEmpty());
    // An unknown or empty name gives an empty text and no exception, so a caller that needs the
    // value has to check for that.
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("NoSuchValue"), true), QString());
    EXPECT_EQ(GetVersionInfoValue(QString(), true), QString());
}

// ---- Period captions ----

TEST(PeriodCaptions, WeekMonthQuarterYear)
{
    // Weeks run from Monday to Sunday, and the time of day doesn't move a date out of its week:
    // late on Sunday the 17th still belongs to the week from the 11th. The week of 1 January 2025
    // starts in the previous year, so its two ends show different years.
    struct WeekCase
    {
        TDateTime date;
        const char *expected;
    } weeks[] = {
        {EncodeDate(2024, 3, 11), "11.03.24-17.03.24"}, // Monday
        {EncodeDate(2024, 3, 13) + 0.75, "11.03.24-17.03.24"},
        {EncodeDate(2024, 3, 17) + 0.99, "11.03.24-17.03.24"}, // Sunday
        {EncodeDate(2025, 1, 1), "30.12.24-05.01.25"},
        {EncodeDate(1899, 12, 30), "25.12.99-31.12.99"},
    };
    for (const WeekCase &c : weeks)
        EXPECT_EQ(WeekCaption(c.date), QString::fromLatin1(c.expected)) << c.expected;

    EXPECT_EQ(MonthCaption(EncodeDate(2024, 3, 13)), QStringLiteral("Март 24"));
    EXPECT_EQ(MonthCaption(EncodeDate(2009, 5, 1)), QStringLiteral("Май 09"));
    // The first and last month of each quarter, where an error of one in the division would show.
    const int months[] = {1, 3, 4, 6, 7, 9, 10, 12};
    const char16_t *quarters[] = {u"1 квартал", u"1 квартал", u"2 квартал", u"2 квартал",
                                  u"3 квартал", u"3 квартал", u"4 квартал", u"4 квартал"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(QuarterCaption(EncodeDate(2024, months[i], 15)), S(quarters[i])) << months[i];
    // Midday on the last day of the year, so a time that was rounded up to the next day would give
    // 2025.
    EXPECT_EQ(YearCaption(EncodeDate(2024, 12, 31) + 0.5), QStringLiteral("2024"));
}

// ---- Sorting ----

TEST(SortList, SortsPointerListsWithTheContext)
{
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    for (int n : {0, 1, 2, 3, 7, 50, 1000}) {
        std::vector<int> values(n);
        for (int &v : values)
            v = int(rng() % 20); // many equal keys
        QList<int *> list;
        // The list points into the vector, which must not grow after this or the pointers would
        // dangle.
        for (int &v : values)
            list.append(&v);
        // Passed as the context: the compare function counts its calls through it, which proves
        // that the pointer arrives there.
        int calls = 0;
        SortList(
            list, [](int *counter, const int *a, const int *b) { ++*counter; return *a - *b; }, &calls);
        ASSERT_EQ(list.size(), n);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](int *a, int *b) { return *a < *b; })) << n;
        // Sorted order alone doesn't show that the items survived, since equal keys look alike.
        // Ordered by address, a pointer that was copied over another would stand next to its twin;
        // with the size unchanged, a twin means a lost item.
        std::vector<int *> pointers(list.begin(), list.end());
        std::sort(pointers.begin(), pointers.end());
        EXPECT_TRUE(std::adjacent_find(pointers.begin(), pointers.end()) == pointers.end()) << "an item was lost";
        // With fewer than two items there is nothing to compare, so no calls are demanded.
        if (n > 1) {
            EXPECT_GT(calls, 0);
        }
    }
}

TEST(SortList, SortsARangeInTheContextsOrder)
{
    std::vector<int> values = {5, -3, 8, 0, 8, 1, -7};
    const bool descending = true;
    // The context turns the order round. The differences of two comparisons give -1, 0 or 1 and
    // can't overflow, unlike a subtraction of the values.
    SortList(values.begin(), values.end(),
             [](bool desc, int a, int b) { return desc ? (b > a) - (b < a) : (a > b) - (a < b); }, descending);
    EXPECT_EQ(values, (std::vector<int>{8, 8, 5, 1, 0, -3, -7}));
}

TEST(SortList, AnInconsistentCompareStaysInsideTheRange)
{
    std::mt19937 rng(7);
    std::vector<int> values(500);
    // The numbers 0 to 499 without repeats: once properly sorted, place i must hold i, so a lost,
    // doubled or foreign value is found.
    std::iota(values.begin(), values.end(), 0);
    // Answers at random, so its replies contradict each other. Handing such a compare to std::sort
    // is undefined and may run past the ends; SortList must still finish and leave a permutation.
    // The order it leaves is not checked.
    SortList(values.begin(), values.end(), [&rng](int, int, int) { return int(rng() % 3) - 1; }, 0);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(values[i], i);
}

// A factor typed as the money range's end is held as its nearest double, ...477,625: scaled from
// 1,00 (or 2,00 halved) it gives the end, as that double read back does; a sum truly past the end,
// or the next double, is refused.
TEST(ScaleCurrencyAtTheEnd, TheEndsDoubleGivesTheEnd)
{
    // The raw amount of 1.00, so scaling it by a factor gives the factor itself as money.
    const TCurrency one = TCurrency::FromRaw(TCurrency::Scale);
    constexpr qint64 end = 9223372036854775800; // 922 337 203 685 477,58
    // Doubles of this size are 1/8 apart, so .58 is held as .625 and that factor must give the
    // end. The neighbours are .5, which is an ordinary amount, and .75, which is past the end and
    // refused.
    EXPECT_EQ(ScaleCurrency(one, 922337203685477.625).Raw, end);
    EXPECT_EQ(ScaleCurrency(-one, 922337203685477.625).Raw, -end);
    // The third argument divides the product. Twice the factor is beyond the money range before
    // the halving, yet the call succeeds because the range applies to the final result.
    EXPECT_EQ(ScaleCurrency(TCurrency::FromRaw(2 * TCurrency::Scale), 922337203685477.625, 2).Raw, end);
    EXPECT_EQ(ScaleCurrency(one, 922337203685477.5).Raw, 9223372036854775000);
    EXPECT_THROW(ScaleCurrency(one, 922337203685477.75), EConvertError);
    // The factor exceeds 1 by a ten-millionth, which at this amount is about 92 million: a real
    // overflow, so it isn't pulled back to the end.
    EXPECT_THROW(ScaleCurrency(TCurrency::FromRaw(end), 1.0000001), EConvertError);
}
