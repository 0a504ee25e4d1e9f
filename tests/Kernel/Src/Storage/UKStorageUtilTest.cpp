/*
 * Checks the in-memory query objects: metadata lookup, the one-way cursor and the rows it hands
 * out. Execute must come before Next, and GetCurrentRow gives a row that follows the cursor unless
 * someone holds it, in which case Next leaves the held row's values alone. Both sides of that rule
 * have a test of their own.
 */
#include "UKStorageException.h"
#include "UKStorageUtil.h"

#include <gtest/gtest.h>

namespace {
IMetaDataPtr TwoColumns()
{
    return std::make_shared<TUserDefinedMetaData>(QStringList{"Id", "Name"}, QList<TAttrType>{atInt64, atString});
}
} // namespace

TEST(QueryObjects, MetaDataLooksNamesUpWithoutCase)
{
    TFieldInfoArray f(3);
    f[0].Name = "Id";
    f[1].Name = "Name";
    f[2].Name = "NAME"; // the later column of a shared name wins
    TBasicMetaData md(f);
    EXPECT_EQ(md.FindFieldIndex("id"), 0);
    EXPECT_EQ(md.FindFieldIndex("name"), 2);
    EXPECT_EQ(md.FindFieldIndex("x"), -1);
    EXPECT_EQ(md.FieldIndexes({"NAME", "ID"}), (QList<int>{2, 0}));
    EXPECT_EQ(md.KeyFieldName(), QStringLiteral("Id"));
    // FindFieldIndex answers -1 for an unknown name; these lookups throw, also when that -1 is
    // passed on as an index.
    EXPECT_THROW(md.FieldIndex("x"), EUnknownFieldName);
    EXPECT_THROW(md.FieldInfo("x"), EUnknownFieldName);
    EXPECT_THROW(md.FieldInfo(3), EUnknownFieldIndex);
    EXPECT_THROW(md.FieldInfo(-1), EUnknownFieldIndex);
    // One name without a type: both lists must have the same length.
    EXPECT_THROW(TUserDefinedMetaData({"a"}, {}), EKernel);
}

TEST(QueryObjects, EmptyIdQueryAndIdRow)
{
    IQueryPtr q = CreateEmptyIdQuery();
    EXPECT_THROW(q->Next(), EQueryNotExecuted);
    q->Execute();
    EXPECT_FALSE(q->Next());
    EXPECT_FALSE(q->Next());
    ASSERT_EQ(q->GetMetaData()->FieldCount(), 1);
    EXPECT_EQ(q->GetMetaData()->FieldInfo(0).Name, QStringLiteral("Id"));
    EXPECT_EQ(q->GetMetaData()->FieldInfo(0).FieldType, atInt64);
    EXPECT_THROW(q->SetParamValueByName("x", 1), EQueryParamNotFound);
    EXPECT_THROW(q->GetParamValueByName("x"), EQueryParamNotFound);

    IReadDBObjectPtr r = CreateIdRow(42);
    EXPECT_EQ(r->GetId(), 42);
    EXPECT_EQ(r->GetValueByName("ID").AsInt64(), 42);
    EXPECT_THROW(r->GetValue(1), ECheckIndexException);
}

TEST(QueryObjects, RowsKeepTheirValuesWhenHeld)
{
    auto query = std::make_shared<TUserDefinedQuery>(
        TwoColumns(), TVariantDynMatrix{{1, "one"}, {TVariant::Null(), "two"}, {3, "three"}});
    query->Execute();
    ASSERT_TRUE(query->Next());
    // Holding this pointer keeps 1 and "one" in the row after the cursor moves on to "two".
    IReadDBObjectPtr first = query->GetCurrentRow();
    EXPECT_EQ(first->GetValueByName("name").AsString(), QStringLiteral("one"));
    ASSERT_TRUE(query->Next());
    EXPECT_EQ(first->GetValue(1).AsString(), QStringLiteral("one"));
    EXPECT_EQ(query->GetValue(1).AsString(), QStringLiteral("two"));
    EXPECT_EQ(query->GetId(), 0); // a Null id
    IReadDBObjectPtr second = query->GetCurrentRow();
    query.reset(); // the query goes; the row it handed out keeps its values
    EXPECT_EQ(second->GetValue(1).AsString(), QStringLiteral("two"));
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_THROW(first->GetValue(2), ECheckIndexException);
}

TEST(QueryObjects, RowNotHeldElsewhereReadsLive)
{
    TUserDefinedQuery q(TwoColumns(), TVariantDynMatrix{{1, "a"}, {2, "b"}});
    q.Execute();
    q.Next();
    // The temporary shared pointer ends with this statement, so the query is left as the one
    // holder and may reuse the row: the address stays and the value becomes 2.
    IReadDBObject *live = q.GetCurrentRow().get(); // not kept
    q.Next();
    EXPECT_EQ(q.GetCurrentRow().get(), live);
    EXPECT_EQ(q.GetCurrentRow()->GetValue(0).AsInteger(), 2);
    EXPECT_FALSE(q.Next());
    EXPECT_FALSE(q.Next());
    // a second execution does not start again
    q.Execute();
    EXPECT_FALSE(q.Next());
}

TEST(QueryObjects, UserDefinedRowFillsMissingValuesWithNull)
{
    // One value for two columns: index 1 is Null, while index 2 lies past the metadata and throws.
    TUserDefinedReadDBObject r(TwoColumns(), {5});
    EXPECT_EQ(r.GetValue(0).AsInteger(), 5);
    EXPECT_TRUE(r.GetValue(1).IsNull());
    EXPECT_THROW(r.GetValue(2), ECheckIndexException);
    EXPECT_THROW(r.GetValueByName("Other"), EUnknownFieldName);
}
