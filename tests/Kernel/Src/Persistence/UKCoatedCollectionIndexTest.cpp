/*
 * Checks that an index over a collection finds items by the text of one attribute and stays right
 * while the collection changes. The first two tests put an index on a TItems and then edit only
 * the items, so the index can learn of a change only through the notices it gets as a consumer.
 * The last test covers attributes that cannot be indexed.
 */
#include "../Persistence/TestCoatedClasses.h"
#include "UKCoatedCollectionIndex.h"

#include <gtest/gtest.h>

using namespace CoatedTest;

namespace {
const QString Caption = QStringLiteral("Caption");

TCoatedObject *AddItem(TItems &items, const QString &caption)
{
    TCoatedObject *item = items.Add();
    item->SetAttrValue(Caption, caption);
    return item;
}
} // namespace

TEST(CoatedCollectionIndex, FindsAndFollowsKeyChangesAndDeletions)
{
    TItems items;
    TCoatedObject *a1 = AddItem(items, QStringLiteral("A"));
    TCoatedObject *b = AddItem(items, QStringLiteral("B"));
    // The attribute is named in lower case here, so names must match without regard to case. The
    // constructor indexes the first A and B, while the second A below has to come in through
    // notices, first without a caption and then with one.
    TCoatedCollectionIndex index(&items, QStringLiteral("caption"));
    TCoatedObject *a2 = AddItem(items, QStringLiteral("A"));

    EXPECT_EQ(index.FindFirst(QStringLiteral("B")), b);
    EXPECT_EQ(index.FindFirst(QStringLiteral("Z")), nullptr);
    TCoatedObjectArray all = index.FindAll(QStringLiteral("A"));
    // The test assumes no result order, so both lists are sorted by address before they are
    // compared.
    std::sort(all.begin(), all.end());
    TCoatedObjectArray expected{a1, a2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(index.FindAll(QStringLiteral("a")).isEmpty()); // key mode 0 keeps case

    a1->SetAttrValue(Caption, QStringLiteral("C"));
    EXPECT_EQ(index.FindFirst(QStringLiteral("C")), a1);
    EXPECT_EQ(index.FindAll(QStringLiteral("A")), TCoatedObjectArray{a2});

    items.Delete(items.IndexOf(a2));
    EXPECT_TRUE(index.FindAll(QStringLiteral("A")).isEmpty());
    // Moves do not disturb it.
    items.Move(0, 1);
    EXPECT_EQ(index.FindFirst(QStringLiteral("C")), a1);
}

TEST(CoatedCollectionIndex, KeyModesUpdatesAndDestruction)
{
    auto items = std::make_unique<TItems>();
    TCoatedCollectionIndex index(items.get(), Caption, 1);
    AddItem(*items, QStringLiteral("abc"));
    AddItem(*items, QStringLiteral("ABC"));
    EXPECT_EQ(index.FindAll(QStringLiteral("Abc")).size(), 2);

    // Inside an update the insertion notice is suppressed; the closing -1 rebuilds.
    items->BeginUpdate();
    TCoatedObject *late = AddItem(*items, QStringLiteral("late"));
    EXPECT_EQ(index.FindFirst(QStringLiteral("late")), nullptr);
    items->EndUpdate(true);
    EXPECT_EQ(index.FindFirst(QStringLiteral("LATE")), late);

    TCoatedCollectionIndex locale(items.get(), Caption, 2);
    AddItem(*items, QStringLiteral("ёлка"));
    EXPECT_NE(locale.FindFirst(QStringLiteral("ЁЛКА")), nullptr);
    EXPECT_EQ(index.FindFirst(QStringLiteral("ЁЛКА")), nullptr); // ASCII mode leaves Cyrillic alone

    items.reset();
    EXPECT_EQ(index.Collection(), nullptr);
    EXPECT_TRUE(index.FindAll(QStringLiteral("ABC")).isEmpty());
}

TEST(CoatedCollectionIndex, RefusesUnknownAndUnsuitableAttributes)
{
    TSample owner;
    TItems items;
    EXPECT_THROW(TCoatedCollectionIndex(&items, QStringLiteral("Nope")), EInvalidAttrName);
    TCoatedCollection samples(nullptr, TSample::CoatedClass());
    EXPECT_THROW(TCoatedCollectionIndex(&samples, QStringLiteral("Amount")), EKernel);
    // The constructor that threw for items must leave no consumer behind, or items would later
    // notify an index that does not exist.
    EXPECT_EQ(items.ConsumerCount(), 0);
}
