/*
 * Drives a check-box tree of classifier items through simulated clicks and through SetSelection,
 * then compares the state each node shows with the ids the tree reports. The fixture loads the
 * tree from a classifier over the income and expense data and counts the OnChange calls in
 * Changes. The short helpers go through a probe made from the current tree and classifier. A
 * checked folder stands for its whole subtree, so the selection names the folder and not the items
 * below it.
 */
#include "../Classes/IncomeExpenseTestEnv.h"
#include "UKClassifier.h"
#include "UKTreeLoader.h"
#include "UVLItemSelectTree.h"
#include "ItemSelectTreeProbe.h"
#include "WindowTestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

class ItemSelectTree : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the tree would be built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        Classifier = TClassifier::Create(TCommGroup::StaticClass(), nullptr);
        Tree = std::make_unique<TfrItemSelectTree>();
        Tree->resize(300, 320);
        Tree->LoadTree(Classifier.get(), false, true, {QIcon()});
        Tree->OnChange = [this](TfrItemSelectTree *) { ++Changes; };
        Tree->show();
    }
    void TearDown() override
    {
        // The tree was loaded from a raw pointer to the classifier, so the tree goes first.
        Tree.reset();
        Classifier.reset();
        IncomeExpenseData::TearDown();
    }

    TObjTreeObject *Node(TId id) const { return Probe().Node(id); }
    Qt::CheckState Shown(TId id) const { return Probe().Shown(id); }
    TIdArray Selected() const { return Probe().Selected(); }
    void Click(TId id) const { Probe().Click(id); }
    TItemSelectTreeProbe Probe() const { return {Tree.get(), Classifier.get()}; }

    std::unique_ptr<TClassifier> Classifier;
    std::unique_ptr<TfrItemSelectTree> Tree;
    int Changes = 0;
};

constexpr TId UVLItemSelectTreeAll = TClassifierFolder::AllFolderId;

TEST_F(ItemSelectTree, LeafGraysItsAncestorsAndGrayClickChecks)
{
    Click(Meat);
    EXPECT_EQ(Shown(Meat), Qt::Checked);
    EXPECT_EQ(Shown(Food), Qt::PartiallyChecked);
    EXPECT_EQ(Shown(UVLItemSelectTreeAll), Qt::PartiallyChecked);
    EXPECT_EQ(Shown(Bread), Qt::Unchecked);
    EXPECT_EQ(Selected(), TIdArray({Meat}));
    EXPECT_EQ(Changes, 1);

    // Unchecking the only checked leaf clears its ancestors.
    Click(Meat);
    EXPECT_EQ(Shown(Food), Qt::Unchecked);
    EXPECT_EQ(Shown(UVLItemSelectTreeAll), Qt::Unchecked);
    EXPECT_TRUE(Selected().isEmpty());

    // A click on a grayed node checks it with its subtree; the selection lists it alone.
    Click(Bread);
    ASSERT_EQ(Shown(Food), Qt::PartiallyChecked);
    Click(Food);
    EXPECT_EQ(Shown(Food), Qt::Checked);
    EXPECT_EQ(Shown(Meat), Qt::Checked);
    // The root stays gray because other branches below it are still unchecked.
    EXPECT_EQ(Shown(UVLItemSelectTreeAll), Qt::PartiallyChecked);
    EXPECT_EQ(Selected(), TIdArray({Food}));
    // One call for each click: Meat twice, then Bread, then Food.
    EXPECT_EQ(Changes, 4);
}

TEST_F(ItemSelectTree, AllAndClearFireOnChangeAndSetSelectionDoesNot)
{
    Tree->SetSelection({Meat, Job}, 0);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Selected(), TIdArray({Meat, Job}));
    EXPECT_EQ(Shown(Food), Qt::PartiallyChecked);

    WindowTest::Click(Tree->btnAllItems);
    EXPECT_EQ(Changes, 1);
    // The top folders checked take their subtrees: "Все" and the unclassified folder.
    EXPECT_EQ(Selected(), TIdArray({0, UVLItemSelectTreeAll}));
    EXPECT_EQ(Shown(Bread), Qt::Checked);

    WindowTest::Click(Tree->btnClearItems);
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Selected().isEmpty());

    // The folder of all groups with any object type (-1) selects everything below it.
    Tree->SetSelection({UVLItemSelectTreeAll}, -1);
    EXPECT_EQ(Selected(), TIdArray({UVLItemSelectTreeAll}));
    // Two ids come with a list of one object type. The lists do not pair up, so the call must
    // throw.
    EXPECT_THROW(Tree->SetSelection({Meat, Job}, QList<int>{0}), Exception);
}

TEST_F(ItemSelectTree, SubtreeExpandedLaterShowsItsStateAndFrameIsGrabbed)
{
    // Only Food is selected. Its children must show as checked once the node is expanded, though
    // they were never named.
    Tree->SetSelection({Food}, 0);
    Tree->frItems->ExpandNode(Tree->frItems->GetNodeOfObject(Node(Food)), true, true);
    EXPECT_EQ(Shown(Meat), Qt::Checked);
    EXPECT_EQ(Shown(Bread), Qt::Checked);
    WindowTest::PumpEvents();
    QTemporaryDir dir;
    const QString png = WindowTest::ShotPath(QStringLiteral("TfrItemSelectTree.png"), dir.path());
    EXPECT_TRUE(WindowTest::GrabToPng(Tree.get(), png));
}

} // namespace
