/*
 * Checks the integer-keyed tree against a std::map that gets the same changes, and its shape
 * through AvlTest::Holds, which takes the root and the expected number of nodes. Small integers
 * cast to pointers serve as values, so they need no memory of their own.
 */
#include "AvlInvariant.h"
#include "UKBinaryIntTree.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

namespace {

// The result is only compared, never dereferenced.
void *Tag(qint64 v)
{
    return reinterpret_cast<void *>(static_cast<quintptr>(v));
}

} // namespace

TEST(BinaryIntTree, RandomInsertsAndDeletesKeepBalanceSizesAndContents)
{
    TBinaryIntTree tree;
    std::map<qint64, void *> model;
    std::mt19937_64 rng(20261212);
    // 30000 steps over 1401 possible keys bring the same keys back, so puts replace values and
    // deletes meet both present and absent keys.
    std::uniform_int_distribution<qint64> keyDist(-700, 700);
    for (int step = 0; step < 30000; ++step) {
        const qint64 key = keyDist(rng);
        if (rng() % 3 == 0) {
            const bool removed = tree.Delete(key);
            ASSERT_EQ(removed, model.erase(key) == 1) << "step " << step;
        } else {
            tree.Put(key, Tag(step + 1));
            model[key] = Tag(step + 1);
        }
        if (step % 997 == 0) {
            ASSERT_TRUE(AvlTest::Holds(tree.Root(), int(model.size()))) << "step " << step;
        }
    }
    ASSERT_TRUE(AvlTest::Holds(tree.Root(), int(model.size())));
    ASSERT_EQ(tree.Count(), int(model.size()));

    TInt64DynArray expectedKeys;
    for (const auto &[k, v] : model)
        expectedKeys.append(k);
    EXPECT_EQ(tree.Keys(), expectedKeys);
    // One key beyond each end of the range is probed too, and neither can be present.
    for (qint64 k = -701; k <= 701; ++k) {
        // No Put stored this value (the largest is 30000), so the check below proves that a failed
        // Find writes nullptr.
        void *value = Tag(999999);
        const auto it = model.find(k);
        ASSERT_EQ(tree.Find(k, value), it != model.end()) << k;
        EXPECT_EQ(value, it != model.end() ? it->second : nullptr) << k;
    }

    // Emptying by deletes leaves a valid empty tree.
    for (const auto &[k, v] : model)
        ASSERT_TRUE(tree.Delete(k));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_FALSE(tree.Delete(0));
}

TEST(BinaryIntTree, SortedInsertionStaysLogarithmic)
{
    TBinaryIntTree ascending;
    TBinaryIntTree descending;
    for (int i = 0; i < 4096; ++i) {
        ascending.Put(i, nullptr);
        descending.Put(-i, nullptr);
    }
    EXPECT_TRUE(AvlTest::Holds(ascending.Root(), 4096));
    EXPECT_TRUE(AvlTest::Holds(descending.Root(), 4096));
    // A binary tree of 12 levels holds at most 4095 nodes, so 13 levels is the least that 4096
    // keys can take.
    EXPECT_LE(ascending.Root()->Height, 13);
}

TEST(BinaryIntTree, KeysAscendAndExtremeKeysCompareCorrectly)
{
    TBinaryIntTree tree;
    const qint64 lo = std::numeric_limits<qint64>::min();
    const qint64 hi = std::numeric_limits<qint64>::max();
    for (qint64 k : {qint64(5), qint64(-1), qint64(3), hi, lo, qint64(0)})
        tree.Put(k, Tag(1));
    EXPECT_EQ(tree.Keys(), (TInt64DynArray{lo, -1, 0, 3, 5, hi}));
    // The difference of these two does not fit in qint64, so a comparison by subtraction would
    // overflow here.
    EXPECT_EQ(TBinaryIntTree::DefaultCompare(lo, hi), -1);
    EXPECT_EQ(TBinaryIntTree::DefaultCompare(hi, lo), 1);
    EXPECT_EQ(TBinaryIntTree::DefaultCompare(7, 7), 0);
}

TEST(BinaryIntTree, PutReplacesTheValueOfAPresentKey)
{
    TBinaryIntTree tree;
    tree.Put(10, Tag(1));
    tree.Put(10, Tag(2));
    void *value = nullptr;
    ASSERT_TRUE(tree.Find(10, value));
    EXPECT_EQ(value, Tag(2));
    EXPECT_EQ(tree.Count(), 1);
}

TEST(BinaryIntTree, CustomComparisonOrdersTheKeys)
{
    // Swapping the arguments reverses the order, so Keys() runs from 9 down to -2.
    TBinaryIntTree tree([](qint64 a, qint64 b) { return TBinaryIntTree::DefaultCompare(b, a); });
    for (qint64 k : {4, 9, -2, 7})
        tree.Put(k, nullptr);
    EXPECT_EQ(tree.Keys(), (TInt64DynArray{9, 7, 4, -2}));
    EXPECT_TRUE(AvlTest::Holds(tree.Root(), 4));
}
