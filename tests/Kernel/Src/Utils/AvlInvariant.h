/*
 * Checks the shape of an AVL tree from the leaves up: Walk recomputes height and size for
 * comparison with the stored values, and Holds adds the node count and a height limit. Key order
 * is not checked.
 */
#pragma once
// Walks an AVL tree and recomputes what every node claims about itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace AvlTest {

template <class Node>
bool Walk(const Node *n, int &height, int &size, std::string &why)
{
    // An empty tree has height -1, so a leaf gets max(-1, -1) + 1 = 0.
    if (!n) {
        height = -1;
        size = 0;
        return true;
    }
    int lh = 0, ls = 0, rh = 0, rs = 0;
    // Stops at the first fault, so the text in why describes that node and is not overwritten
    // further up.
    if (!Walk(n->Left, lh, ls, why) || !Walk(n->Right, rh, rs, why))
        return false;
    height = std::max(lh, rh) + 1;
    size = ls + rs + 1;
    if (n->Height != height || n->Size != size) {
        why = "stored height/size " + std::to_string(n->Height) + "/" + std::to_string(n->Size) + ", actual "
            + std::to_string(height) + "/" + std::to_string(size);
        return false;
    }
    if (std::abs(lh - rh) > 1) {
        why = "unbalanced node: subtree heights " + std::to_string(lh) + " and " + std::to_string(rh);
        return false;
    }
    return true;
}

// Heights, sizes and balance of every node, and the AVL bound on the total height.
template <class Node>
::testing::AssertionResult Holds(const Node *root, int expectedCount)
{
    int height = 0, size = 0;
    std::string why;
    if (!Walk(root, height, size, why))
        return ::testing::AssertionFailure() << why;
    if (size != expectedCount)
        return ::testing::AssertionFailure() << "tree holds " << size << " nodes, expected " << expectedCount;
    // For 7 nodes the bound is about 4.24, so a height of 4 passes. Adding 2 keeps the logarithm
    // defined for an empty tree.
    const double bound = 1.4405 * std::log2(double(size) + 2.0) - 0.3277;
    if (height > bound)
        return ::testing::AssertionFailure() << "height " << height << " exceeds the AVL bound " << bound;
    return ::testing::AssertionSuccess();
}

} // namespace AvlTest
