/*
 * Runs the stored object tree against a small self-referencing Node table, covering loading,
 * moving, deleting, walking and cycle checks. A TTreeTestNode is one row and a TTreeTestNodes
 * collection holds the children of one node; it builds its query from the owner's Id, so each
 * level is read by its own query. The fixture inserts five rows and enters the tree through an
 * unstored root with Id 0. The list of deleted names and the move-failure flag are static on the
 * node class, so tests share them and SetUp has to reset both.
 */
#include "../StoredObject/StoredTestClasses.h"
#include "UKTree.h"
#include "UKTreeUtil.h"

#include <gtest/gtest.h>

namespace {

class TTreeTestNode;

class TTreeTestNodes : public TObjTree
{
    K_COATED_COLLECTION(TTreeTestNodes, TObjTree, TTreeTestNode)
public:
    void GetLoadQuery(IQueryPtr &query) override;
    QList<int> GetSortAttrs() const override;
};

class TTreeTestNode : public TObjTreeObject
{
    K_STORED_RECORD(TTreeTestNode, TObjTreeObject)
public:
    QString Name;
    TId Parent = 0;
    static void Published(TPublisher<TTreeTestNode> &p)
    {
        p.Field("Name", &TTreeTestNode::Name);
        p.Field<pt::TId>("Parent", &TTreeTestNode::Parent);
    }
    static QString GetTableName() { return QStringLiteral("Node"); }
    QString GetNameAttr() const override { return QStringLiteral("Name"); }

    // The node passes itself as owner, and GetLoadQuery later reads its Id through GetOwnerNode.
    std::unique_ptr<TObjTree> CreateChildren() override { return std::make_unique<TTreeTestNodes>(this); }
    bool CanMoveUnder(TObjTreeObject *) override { return true; }
    // The refusal comes before both other steps, so with FailMoves set neither the attribute nor
    // the row has changed when the exception leaves. Otherwise Save writes the new parent to the
    // table at once.
    void DoMoveTo(TObjTreeObject *newParent) override
    {
        if (FailMoves)
            throw EKernel(QStringLiteral("refused"));
        SetAttrValue("Parent", newParent->Id());
        Save();
    }
    // Notes the name before deleting the row, so Deleted() gives the order of the calls and also
    // holds a name whose delete then fails.
    void DeleteNode() override
    {
        Deleted() << Name;
        DeleteById(StoredClass(), Storage(), Id());
    }
    // One list for the whole process; names pile up from test to test until SetUp clears it.
    static QStringList &Deleted()
    {
        static QStringList names;
        return names;
    }
    static inline bool FailMoves = false;
};

// Two filters are needed because in SQL a comparison with Null matches no row. An owner with Id 0,
// or no owner, gets Parent IS NULL; node 20 gets Parent = :P with P = 20 and so finds rows 21 and
// 22. P is bound only in the second case, as the first query has no such parameter.
void TTreeTestNodes::GetLoadQuery(IQueryPtr &query)
{
    const TId parent = GetOwnerNode() ? GetOwnerNode()->Id() : 0;
    query = StoredItemClass()->CreateSelectQuery(
        QStringLiteral("Id"), parent ? QStringLiteral("Parent = :P") : QStringLiteral("Parent IS NULL"), Storage());
    if (parent)
        query->SetParamValueByName(QStringLiteral("P"), parent);
}

// Looks the index up by name, so the order of the fields in Published does not matter. Sorting by
// Name puts "a" (20) before "b" (10), the reverse of their ids.
QList<int> TTreeTestNodes::GetSortAttrs() const
{
    return {TTreeTestNode::GetAttrsInfo()->Values.Index(QStringLiteral("Name"))};
}

// Counts the nodes it visits and stops after the named one.
class TStopWalker : public TObjTreeWalker
{
public:
    explicit TStopWalker(QString stopAt)
        : m_stopAt(std::move(stopAt))
    {
    }
    // The name is recorded before it is compared, so the stopping node is itself in Visited. Only
    // cont signals the stop; the return value stays true. The cast requires a tree made of
    // TTreeTestNode objects.
    bool Visit(TObjTreeObject *node, bool &cont) override
    {
        const QString name = static_cast<TTreeTestNode *>(node)->Name;
        Visited << name;
        if (name == m_stopAt)
            cont = false;
        return true;
    }
    QStringList Visited;

private:
    QString m_stopAt;
};

class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parent refers to the same table, so a parent row must be inserted before its children
        // and deleted after them. The rows below are listed in an order that allows this.
        db.Exec("CREATE TABLE Node (Id BIGINT NOT NULL PRIMARY KEY, ObjVersion INTEGER, ObjectType INTEGER, "
                "Name VARCHAR(40), Parent BIGINT REFERENCES Node (Id))");
        // Top level: "b" (10) and "a" (20); 20 holds "y" (21) and "x" (22); 22 holds "k" (23).
        const struct
        {
            int Id;
            const char *Name;
            int Parent;
        } rows[] = {{10, "b", 0}, {20, "a", 0}, {21, "y", 20}, {22, "x", 20}, {23, "k", 22}};
        // A parent of 0 is written as Null: the foreign key would reject 0, and the top-level
        // query looks for Null.
        for (const auto &r : rows)
            db.Exec("INSERT INTO Node (Id, ObjVersion, ObjectType, Name, Parent) VALUES (:I, 1, 4, :N, :P)",
                    {r.Id, QString::fromUtf8(r.Name), r.Parent ? TVariant(r.Parent) : TVariant::Null()});
        TTreeTestNode::Deleted().clear();
        TTreeTestNode::FailMoves = false;
        // Comes last, since the query needs the table and its rows to exist.
        root.Children()->Reload();
    }
    // Keeps the order of the collection, so comparing the result checks the sorting as well as the
    // content.
    static QStringList Names(TObjTree *tree)
    {
        QStringList out;
        for (int i = 0; i < tree->Count(); ++i)
            out << static_cast<TTreeTestNode *>(tree->GetNode(i))->Name;
        return out;
    }
    // The index counts in sorted order: under root, 0 is "a" (20) and 1 is "b" (10); under "a", 0
    // is "x" (22) and 1 is "y" (21).
    TTreeTestNode *Child(TObjTreeObject *node, int index)
    {
        return static_cast<TTreeTestNode *>(node->Children()->GetNode(index));
    }

    // Declared before root, so it is constructed first and the nodes are destroyed while the
    // database still exists.
    TStoredTestDb db;
    TTreeTestNode root; // stands for the top level: never loaded, Id 0
};

} // namespace

TEST_F(TreeTest, ChildrenLoadLazilySortedByTheirSortAttributes)
{
    EXPECT_EQ(Names(root.Children()), QStringList({"a", "b"}));
    TTreeTestNode *a = Child(&root, 0);
    EXPECT_EQ(Names(a->Children()), QStringList({"x", "y"}));
    EXPECT_EQ(a->GetRoot(), &root);
    EXPECT_EQ(Child(a, 0)->GetParentNode(), a);
    EXPECT_TRUE(Child(Child(a, 0), 0)->IsInSubtreeOf(a));
    EXPECT_FALSE(a->IsInSubtreeOf(Child(a, 0)));
    EXPECT_FALSE(a->IsInSubtreeOf(nullptr));
}

TEST_F(TreeTest, MovingUnderOwnSubtreeIsRefused)
{
    TTreeTestNode *a = Child(&root, 0);
    TTreeTestNode *x = Child(a, 0);
    EXPECT_FALSE(a->CanMoveTo(x));
    EXPECT_FALSE(a->CanMoveTo(a));
    // "b" is outside the subtree of "x", which holds only 22 and 23, so this move is allowed.
    EXPECT_TRUE(x->CanMoveTo(Child(&root, 1)));
    // MoveTo changes the caller's pointer, so it needs a variable of the base pointer type; a
    // refused move must leave that variable as it was.
    TObjTreeObject *node = a;
    EXPECT_THROW(TObjTreeObject::MoveTo(node, x), EKernel);
    EXPECT_EQ(node, a);
}

TEST_F(TreeTest, MoveReplacesTheNodeObjectAndHandsTheNewOneToTheCaller)
{
    TTreeTestNode *a = Child(&root, 0);
    TTreeTestNode *b = Child(&root, 1);
    TObjTreeObject *node = Child(a, 0); // "x" with its child "k"
    TObjTreeObject *moved = TObjTreeObject::MoveTo(node, b);
    EXPECT_EQ(node, moved) << "the caller's pointer follows the node";
    EXPECT_EQ(moved->GetParentNode(), b);
    EXPECT_EQ(static_cast<TTreeTestNode *>(moved)->Name, "x");
    EXPECT_EQ(moved->ObjectType, 4);
    EXPECT_EQ(Names(a->Children()), QStringList({"y"}));
    EXPECT_EQ(Names(b->Children()), QStringList({"x"}));
    EXPECT_EQ(Names(moved->Children()), QStringList({"k"}));
    // Losing "x" to another parent must not leave the old collection marked as changed.
    EXPECT_FALSE(a->Children()->Modified());
    EXPECT_EQ(db.Scalar("SELECT Parent FROM Node WHERE Id = 22"), 10);

    // Saving the old parent's collection after the move checks that it does not treat the departed
    // node as one to delete.
    a->Children()->SaveAll();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Node WHERE Id = 22"), 1) << "the moved row is never deleted";
}

TEST_F(TreeTest, FailedMoveLeavesTreesAndDatabaseAsTheyWere)
{
    TTreeTestNode *a = Child(&root, 0);
    TTreeTestNode *b = Child(&root, 1);
    TObjTreeObject *node = Child(a, 0);
    TObjTreeObject *before = node;
    // Makes DoMoveTo throw before it writes anything. The flag stays set until the next SetUp.
    TTreeTestNode::FailMoves = true;
    EXPECT_THROW(TObjTreeObject::MoveTo(node, b), EKernel);
    EXPECT_EQ(node, before);
    EXPECT_EQ(Names(a->Children()), QStringList({"x", "y"}));
    EXPECT_EQ(b->Children()->Count(), 0);
    EXPECT_EQ(db.Scalar("SELECT Parent FROM Node WHERE Id = 22"), 20);
}

TEST_F(TreeTest, DeleteWithChildrenGoesDeepestFirstInOneTransaction)
{
    TObjTreeObject *node = Child(&root, 0); // "a" > "x" > "k", "a" > "y"
    TObjTreeObject::DeleteWithChildren(node);
    EXPECT_EQ(node, nullptr);
    // Children go before their parent, as the foreign key demands, and siblings in sorted order:
    // 23, 22, 21, 20.
    EXPECT_EQ(TTreeTestNode::Deleted(), QStringList({"k", "x", "y", "a"}));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Node"), 1);
    EXPECT_EQ(Names(root.Children()), QStringList({"b"}));
}

TEST_F(TreeTest, FailedDeleteRollsBackEveryRowAndKeepsTheNode)
{
    db.Exec("CREATE TABLE Holder (Id BIGINT NOT NULL PRIMARY KEY, Node BIGINT REFERENCES Node (Id))");
    db.Exec("INSERT INTO Holder (Id, Node) VALUES (1, 22)"); // "x" is held: it goes after "k"
    TObjTreeObject *node = Child(&root, 0);
    TObjTreeObject *before = node;
    EXPECT_THROW(TObjTreeObject::DeleteWithChildren(node), Exception);
    EXPECT_EQ(node, before);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Node"), 5) << "the grandchild's deletion is rolled back too";
    EXPECT_EQ(root.Children()->Count(), 2);
}

TEST_F(TreeTest, WalksCountVisitsAndStopDescending)
{
    // The empty name is root itself, whose Name is never set, and "-" matches no node, so the
    // first two walks make 6 visits: five rows and root. Stopping at "x" parent first skips "k",
    // "y" and "b"; stopping at "k" children first skips "y" and "b".
    const struct
    {
        bool ChildrenFirst;
        QString StopAt;
        QStringList Visited;
    } cases[] = {
        {false, "-", {"", "a", "x", "k", "y", "b"}},
        {true, "-", {"k", "x", "y", "a", "b", ""}},
        {false, "x", {"", "a", "x"}},
        {true, "k", {"k", "x", "a", ""}}, // the nodes on the way up are still visited
    };
    for (const auto &c : cases) {
        TStopWalker w(c.StopAt);
        EXPECT_EQ(w.Walk(&root, c.ChildrenFirst), c.Visited.size());
        EXPECT_EQ(w.Visited, c.Visited) << c.StopAt.toStdString();
    }
}

TEST_F(TreeTest, CollectTreeNodesGivesAllNodesOrTheLeaves)
{
    TTreeTestNode *a = Child(&root, 0);
    IObjectSparseArrayPtr all = CollectTreeNodes(a, false);
    // The starting node counts too: 20, 21, 22 and 23. The leaves are 21 and 23, as 22 has a
    // child, and the arrays are looked up by Id.
    EXPECT_EQ(all->Count(), 4);
    IObjectSparseArrayPtr leaves = CollectTreeNodes(a, true);
    EXPECT_EQ(leaves->Count(), 2);
    TObject *found = nullptr;
    EXPECT_TRUE(leaves->TryGet(23, found));
    EXPECT_EQ(static_cast<TTreeTestNode *>(found)->Name, "k");
    EXPECT_TRUE(leaves->TryGet(21, found));
    EXPECT_FALSE(leaves->TryGet(22, found));
}

TEST_F(TreeTest, ParentCycleRaisesTreeIntegrity)
{
    EXPECT_NO_THROW(CheckTreeIntegrity("Node", "Parent", db.Storage, 23)) << "the chain ends at a Null parent";
    EXPECT_NO_THROW(CheckTreeIntegrity("Node", "Parent", nullptr, 999)) << "an id without row ends the chain";
    // The foreign key wants each parent to exist first, so 5 goes in without one, 3 is hung under
    // it, and the update closes the loop 5, 3, 5.
    db.Exec("INSERT INTO Node (Id, Name) VALUES (5, 'p')");
    db.Exec("INSERT INTO Node (Id, Name, Parent) VALUES (3, 'q', 5)");
    db.Exec("UPDATE Node SET Parent = 3 WHERE Id = 5");
    // Caught by hand because the class name and the message are checked as well as the exception
    // type.
    try {
        CheckTreeIntegrity("Node", "Parent", db.Storage, 5);
        FAIL() << "a cycle passed";
    } catch (const ETreeIntegrity &e) {
        EXPECT_EQ(e.TreeClassName, "Node");
        EXPECT_STREQ(e.what(), "Обнаружена циклическая зависимость в классе \"Node\".");
    }
}
