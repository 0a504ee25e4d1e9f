/*
 * Checks the parser that turns a command line into pairs of name and value, from one string or
 * from arguments already split. Names are found whatever their case, and a word without an equals
 * sign gives no pair.
 */
#include "UKCommandLineParams.h"

#include <gtest/gtest.h>

TEST(CommandLine, NameValuePairsIgnoringTheProgramPath)
{
    TCommandLineParams p(QStringLiteral("/opt/velmora/Velmora subfolder=Test user=5"));
    EXPECT_EQ(p.Params().Count(), 2);
    EXPECT_EQ(p.Value(QStringLiteral("subfolder")), QStringLiteral("Test"));
    EXPECT_EQ(p.Value(QStringLiteral("SUBFOLDER")), QStringLiteral("Test"));
    EXPECT_EQ(p.Value(QStringLiteral("user")), QStringLiteral("5"));
    EXPECT_EQ(p.Value(QStringLiteral("missing")), QString());
}

TEST(CommandLine, QuotesEmptyValuesAndRepeats)
{
    // Quotes may enclose the whole argument or just the value, and a doubled quote inside them
    // stands for one. Neither an empty value nor an empty name adds a pair, and of a=1 A=2 the
    // later value stays.
    const struct
    {
        const char *line;
        const char *name;
        const char *value;
        int count;
    } cases[] = {
        {"prog \"subfolder=Мои данные\"", "subfolder", "Мои данные", 1},
        {"prog subfolder=\"Мои данные\"", "subfolder", "Мои данные", 1},
        {"prog a= b=1", "a", "", 1},
        {"prog =x b=1", "b", "1", 1},
        {"prog a=1 A=2", "a", "2", 1},
        {"prog a=\"x\"\"y\"", "a", "x\"y", 1},
        {"prog\ta=1\nb=2", "b", "2", 2},
    };
    for (const auto &c : cases) {
        TCommandLineParams p(QString::fromUtf8(c.line));
        EXPECT_EQ(p.Value(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.line;
        EXPECT_EQ(p.Params().Count(), c.count) << c.line;
    }
}

TEST(CommandLine, TextFormRoundTrips)
{
    TCommandLineParams p(QStringLiteral("prog user=5 subfolder=\"a \"\"b\"\" c\""));
    const QString text = p.GetAsText();
    EXPECT_EQ(text, QStringLiteral("SUBFOLDER=\"a \"\"b\"\" c\" USER=\"5\""));
    // This text starts with a pair and not with a program path, so the first word must not be
    // skipped by its position.
    TCommandLineParams again(text);
    EXPECT_EQ(again.Value(QStringLiteral("subfolder")), QStringLiteral("a \"b\" c"));
    EXPECT_EQ(again.Value(QStringLiteral("user")), QStringLiteral("5"));
}

TEST(CommandLine, SplitArgumentsKeepTheirBlanks)
{
    // The blank inside the second argument has no quotes around it, so joining and splitting the
    // arguments again would cut the value.
    const auto p = TCommandLineParams::CreateFromArguments(
        {QStringLiteral("-b"), QStringLiteral("subfolder=Мои данные"), QStringLiteral("user=5")});
    EXPECT_EQ(p->Params().Count(), 2);
    EXPECT_EQ(p->Value(QStringLiteral("subfolder")), QStringLiteral("Мои данные"));
    EXPECT_EQ(p->Value(QStringLiteral("user")), QStringLiteral("5"));
}
