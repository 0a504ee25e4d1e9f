/*
 * Checks an XML document kept in memory whose values are read and written by backslash-separated
 * paths. The first test loads a text, changes it, turns it back into text with AsText and loads
 * that into a second storage, so escaping and new nodes are proved by a round trip. The second
 * shows that a storage stays usable after a failed load.
 */
#include "UKMemoryXMLStorage.h"

#include <gtest/gtest.h>

TEST(MemoryXMLStorage, ReadsAndRewritesAValueByPath)
{
    TMemoryXMLStorage s;
    ASSERT_TRUE(s.LoadFromText(QStringLiteral(
        "<Settings><Filter><CommGroups>1;2;3</CommGroups><Name>Отчёт &amp; итог</Name></Filter></Settings>")));
    // Renames the loaded Settings root. Paths start below the root, so the reads that follow do
    // not mention either name.
    s.SetRootNodeName(QStringLiteral("Object"));
    EXPECT_EQ(s.ReadString(QStringLiteral("Filter\\CommGroups")), QStringLiteral("1;2;3"));
    EXPECT_EQ(s.ReadString(QStringLiteral("Filter\\Name")), QStringLiteral("Отчёт & итог"));
    EXPECT_EQ(s.ReadString(QStringLiteral("Filter\\Missing"), QStringLiteral("нет")), QStringLiteral("нет"));

    // The "<" has to be escaped in the text, or the second storage could not parse it.
    s.WriteString(QStringLiteral("Filter\\CommGroups"), QStringLiteral("7<8"));
    s.WriteString(QStringLiteral("New\\Deep\\Value"), QStringLiteral("x"));
    TMemoryXMLStorage again;
    ASSERT_TRUE(again.LoadFromText(s.AsText()));
    EXPECT_EQ(again.RootNodeName(), QStringLiteral("Object"));
    EXPECT_EQ(again.ReadString(QStringLiteral("Filter\\CommGroups")), QStringLiteral("7<8"));
    EXPECT_EQ(again.ReadString(QStringLiteral("Filter\\Name")), QStringLiteral("Отчёт & итог"));
    EXPECT_EQ(again.ReadString(QStringLiteral("New\\Deep\\Value")), QStringLiteral("x"));
}

TEST(MemoryXMLStorage, EmptyOrBrokenTextsGiveAnEmptyDocument)
{
    TMemoryXMLStorage s;
    // The b element is never closed, so parsing fails.
    EXPECT_FALSE(s.LoadFromText(QStringLiteral("<a><b></a>")));
    s.SetRootNodeName(QStringLiteral("Object"));
    EXPECT_FALSE(s.ValueExists(QStringLiteral("CommGroups")));
    EXPECT_EQ(s.ReadString(QStringLiteral("CommGroups")), QString());
    s.WriteString(QStringLiteral("CommGroups"), QStringLiteral("5"));
    EXPECT_EQ(s.ReadInteger(QStringLiteral("CommGroups")), 5);
    s.DeleteValue(QStringLiteral("CommGroups"));
    EXPECT_FALSE(s.ValueExists(QStringLiteral("CommGroups")));
    EXPECT_TRUE(s.AsText().contains(QStringLiteral("<Object")));
}
