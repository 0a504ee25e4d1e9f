/*
 * Checks queries that run over objects in memory: their fields come from a class's value
 * attributes and their rows from a collection, in either direction. Next throws until Execute has
 * run, then steps through the rows until it answers false. A row taken from the query stays
 * readable after the query is gone.
 */
#include "../Persistence/TestCoatedClasses.h"
#include "UKCoatedObjectQuery.h"
#include "UKStorageException.h"

#include <gtest/gtest.h>

using namespace CoatedTest;

TEST(CoatedObjectQuery, MetaDataFollowsTheValueAttributes)
{
    TCoatedObjectMetaData md(TSample::CoatedClass());
    const TAttrsInfoPtr info = TSample::GetAttrsInfo();
    // The loop indexes both lists with the same i, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(md.FieldCount(), info->AttrCount());
    for (int i = 0; i < md.FieldCount(); ++i) {
        EXPECT_EQ(md.FieldInfo(i).Name, info->AttrInfo(i)->Name);
        EXPECT_EQ(md.FieldInfo(i).FieldType, info->AttrInfo(i)->AttrType);
    }
    EXPECT_EQ(md.FieldInfo("NAME").Size, 5); // the string length limit
    EXPECT_EQ(md.FieldInfo("Count").FieldType, atInteger);
    EXPECT_EQ(md.FieldInfo("Price").FieldType, atCurrency);
    EXPECT_EQ(md.FindFieldIndex("Items"), -1); // collections are no columns
}

TEST(CoatedObjectQuery, ItemsForwardsAndBackwards)
{
    TItems items(nullptr, nullptr);
    for (const char *caption : {"a", "b", "c"})
        items.Add()->SetAttrValue("Caption", QString::fromLatin1(caption));

    for (const bool backwards : {false, true}) {
        auto q = std::make_shared<TCoatedCollectionQuery>(&items, backwards);
        EXPECT_EQ(q->GetMetaData(), nullptr); // made by the execution
        EXPECT_THROW(q->Next(), EQueryNotExecuted);
        q->Execute();
        ASSERT_EQ(q->GetMetaData()->FieldCount(), 1);
        QStringList seen;
        while (q->Next())
            seen << q->GetValueByName("caption").AsString();
        EXPECT_EQ(seen, backwards ? QStringList({"c", "b", "a"}) : QStringList({"a", "b", "c"}));
        // Asking once more past the end stays false and does not start over.
        EXPECT_FALSE(q->Next());
    }
}

TEST(CoatedObjectQuery, KeptRowOutlivesTheQuery)
{
    TItems items(nullptr, nullptr);
    items.Add()->SetAttrValue("Caption", "first");
    items.Add()->SetAttrValue("Caption", "second");
    IReadDBObjectPtr row;
    {
        auto q = std::make_shared<TCoatedCollectionQuery>(&items);
        q->Execute();
        ASSERT_TRUE(q->Next());
        row = q->GetCurrentRow();
        // Moves on before the query goes: a row that merely followed the query's position would
        // then read "second".
        ASSERT_TRUE(q->Next());
    }
    EXPECT_EQ(row->GetValue(0).AsString(), QStringLiteral("first"));
}
