/*
 * Checks the string-keyed tree, above all its access by position, where ItemAt answers the n-th
 * key in order together with its value. Keys are ordered by UTF-16 code unit, and an index outside
 * the tree raises ECheckIndexException. A random run beside a std::map shows that positions stay
 * right through inserts, replacements and deletes.
 */
#include "AvlInvariant.h"
#include "UKBinaryTree.h"
#include "UKException.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

TEST(BinaryTree, ItemAtFollowsTheOrderAndChecksTheIndex)
{
    TBinaryTree tree;
    // An empty tree has no valid index, so even 0 is refused.
    EXPECT_THROW(
        {
            QString key;
            tree.ItemAt(0, key);
        },
        ECheckIndexException);

    // Only the addresses matter: each key gets its own element, so the returned pointer tells
    // which key was found.
    int values[5] = {};
    const QStringList keys{QStringLiteral("delta"), QStringLiteral("alpha"), QStringLiteral("echo"),
                           QStringLiteral("charlie"), QStringLiteral("bravo")};
    for (int i = 0; i < keys.size(); ++i)
        tree.Put(keys[i], &values[i]);

    QString key;
    // Sorted, the keys are alpha, bravo, charlie, delta, echo. Position 0 is therefore alpha, put
    // second with &values[1], and position 4 is echo, put third with &values[2].
    EXPECT_EQ(tree.ItemAt(0, key), &values[1]);
    EXPECT_EQ(key, QStringLiteral("alpha"));
    EXPECT_EQ(tree.ItemAt(4, key), &values[2]);
    EXPECT_EQ(key, QStringLiteral("echo"));

    try {
        tree.ItemAt(tree.Count(), key);
        FAIL() << "no exception";
    } catch (const ECheckIndexException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral(" 5 вне диапазона допустимых значений от 0 до 4."));
    }
    EXPECT_THROW(tree.ItemAt(-1, key), ECheckIndexException);
}

TEST(BinaryTree, FirstAnswersTheSmallestKey)
{
    TBinaryTree tree;
    QString key = QStringLiteral("x");
    void *value = &key;
    EXPECT_FALSE(tree.First(key, value));

    int a = 0, b = 0;
    tree.Put(QStringLiteral("b"), &b);
    tree.Put(QStringLiteral("a"), &a);
    ASSERT_TRUE(tree.First(key, value));
    EXPECT_EQ(key, QStringLiteral("a"));
    EXPECT_EQ(value, &a);
}

TEST(BinaryTree, DefaultComparisonIsOrdinalAndCaseSensitive)
{
    TBinaryTree tree;
    for (const char *k : {"а", "Я", "b", "B", "ё", "я", "a"})
        tree.Put(QString::fromUtf8(k), nullptr);
    // Code-unit order: Latin capitals, Latin small, Cyrillic capitals, small, then ё (U+0451).
    EXPECT_EQ(tree.Keys(), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                                        QStringLiteral("Я"), QStringLiteral("а"), QStringLiteral("я"),
                                        QStringLiteral("ё")}));
    void *value = nullptr;
    // Only the small letter was put, so a lookup that ignored case would wrongly succeed.
    EXPECT_FALSE(tree.Find(QStringLiteral("A"), value));
}

TEST(BinaryTree, RandomChangesKeepInvariantsAndPositions)
{
    TBinaryTree tree;
    std::map<QString, void *> model;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> keyDist(0, 899);
    for (int step = 0; step < 20000; ++step) {
        // The numbers are not padded, so k10 sorts before k2 in the tree and in the model alike.
        const QString key = QStringLiteral("k%1").arg(keyDist(rng));
        if (rng() % 3 == 0) {
            ASSERT_EQ(tree.Delete(key), model.erase(key) == 1);
        } else {
            // Adding 1 keeps the value of step 0 from being a null pointer.
            void *v = reinterpret_cast<void *>(quintptr(step + 1));
            tree.Put(key, v);
            model[key] = v;
        }
        if (step % 1009 == 0) {
            ASSERT_TRUE(AvlTest::Holds(tree.Root(), int(model.size()))) << "step " << step;
        }
    }
    ASSERT_TRUE(AvlTest::Holds(tree.Root(), int(model.size())));

    // Every position answers the model's n-th key, which checks the subtree sizes in use.
    int index = 0;
    for (const auto &[k, v] : model) {
        QString key;
        ASSERT_EQ(tree.ItemAt(index, key), v) << index;
        ASSERT_EQ(key, k) << index;
        ++index;
    }
}
