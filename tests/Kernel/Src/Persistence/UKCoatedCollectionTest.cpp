/*
 * Exercises a collection that owns its items, numbers them and reports each structural change to
 * its consumers. The tests work on a tree in which a node holds a collection of nodes, so
 * ownership, modified marks and notices can be followed over several levels. Fill and Captions
 * turn a list of texts into items and back, which lets a test state the expected order as a plain
 * list. Static switches in the test classes change how they are constructed or described, so a
 * test has to set them before the call they are meant to affect.
 */
#include "TestCoatedClasses.h"

#include <gtest/gtest.h>

using namespace CoatedTest;

namespace {
const QString UKCoatedCollectionTestCaption = QStringLiteral("Caption");

// A tree node: an item that holds a collection of nodes itself.
class TNode;
// The third macro argument names the item class: Add and Insert create TNode objects, which is why
// the tests may cast their results with static_cast.
class TNodes : public TCoatedCollection
{
    K_COATED_COLLECTION(TNodes, TCoatedCollection, TNode)
};

// The node records what it could see of its collection while it was being constructed, and its two
// static flags make construction or initialization behave differently for one test at a time.
class TNode : public TCoatedObject
{
    K_COATED(TNode, TCoatedObject)
public:
    QString Caption;
    qint32 Rank = 0;
    // Passing this makes the node the owner of its collection, the link by which changes climb
    // from the children to the node.
    std::unique_ptr<TNodes> Children = std::make_unique<TNodes>(this);
    // What the constructor saw of the insertion.
    TEventNotifier *OwnerAtCreation = Owner();
    int IndexAtCreation = Index();
    // Both flags are shared by all nodes, so a test that sets one has to reset it before other
    // nodes are created.
    static inline bool FailInit = false;
    static inline bool PresetRank = false;

    TNode()
    {
        // Sets the value by attribute name rather than through the field, because only that path
        // could send a notice too early.
        if (PresetRank)
            SetAttrValue(QStringLiteral("Rank"), qint32(7));
    }

    // Runs as part of Add, once the node is constructed, so an exception here leaves Add with an
    // item it has to take out again.
    void InitNewItem() override
    {
        if (FailInit)
            RaiseKernelError(QStringLiteral("init failed"));
    }
    static void Published(TPublisher<TNode> &p)
    {
        p.Field("Caption", &TNode::Caption);
        p.Field("Rank", &TNode::Rank);
        p.Field("Children", &TNode::Children);
    }
};

QStringList Captions(TCoatedCollection &c)
{
    QStringList r;
    for (int i = 0; i < c.Count(); ++i) {
        // Each item's own index is compared with its position on the way, so every test that reads
        // the captions also checks the numbering.
        EXPECT_EQ(c.GetItem(i)->Index(), i);
        r.append(c.GetItem(i)->GetAttrValue(UKCoatedCollectionTestCaption).AsString());
    }
    return r;
}

// Items are created empty and get their captions afterwards, so a recorder attached before this
// call would log the assignments as well.
void Fill(TCoatedCollection &c, const QStringList &captions)
{
    for (const QString &s : captions)
        c.Add()->SetAttrValue(UKCoatedCollectionTestCaption, s);
}
} // namespace

TEST(CoatedCollection, InsertNotifiesAndRenumbers)
{
    TRecorder rec;
    TNodes nodes;
    Fill(nodes, {"a", "b", "c"});
    nodes.AddConsumer(&rec);
    auto *item = static_cast<TNode *>(nodes.Insert(0));
    // The new item knew its collection and place before its constructor body ran.
    EXPECT_EQ(item->OwnerAtCreation, &nodes);
    EXPECT_EQ(item->IndexAtCreation, 0);
    item->SetAttrValue(UKCoatedCollectionTestCaption, QStringLiteral("new"));
    EXPECT_EQ(Captions(nodes), (QStringList{"new", "a", "b", "c"}));
    ASSERT_FALSE(rec.Log.isEmpty());
    // The insertion must be the first entry, before any notice about the caption that is set
    // afterwards. Depth 1 means the notice came from the item to the collection directly above it.
    EXPECT_EQ(rec.Log.first().Code, ncInserted);
    EXPECT_EQ(rec.Log.first().Depth, 1);
    EXPECT_EQ(rec.Log.first().Sender, item);
    nodes.RemoveConsumer(&rec);
}

TEST(CoatedCollection, ValuesSetByTheConstructorAreNoNoticeBeforeTheInsertion)
{
    TRecorder rec;
    TNodes nodes;
    Fill(nodes, {"a", "b"});
    nodes.AddConsumer(&rec);
    TNode::PresetRank = true;
    auto *item = nodes.Add();
    // Reset at once, so that no later node starts with a Rank.
    TNode::PresetRank = false;
    EXPECT_EQ(item->GetAttrValue(QStringLiteral("Rank")).AsInteger(), 7);
    // A consumer told of an item it cannot find yet among the items would work on stale rows.
    const auto fromItem = std::find_if(rec.Log.cbegin(), rec.Log.cend(), [&](const auto &e) { return e.Sender == item; });
    ASSERT_NE(fromItem, rec.Log.cend());
    EXPECT_EQ(fromItem->Code, ncInserted);
    item->SetAttrValue(QStringLiteral("Rank"), qint32(8));
    EXPECT_EQ(rec.Log.last().Sender, item) << "the item notifies once it is in";
    nodes.RemoveConsumer(&rec);
}

TEST(CoatedCollection, FailedInitializationTakesTheItemOut)
{
    TNodes nodes;
    Fill(nodes, {"a"});
    // EXPECT_THROW catches the exception, so the line that resets the flag is reached.
    TNode::FailInit = true;
    EXPECT_THROW(nodes.Add(), EKernel);
    TNode::FailInit = false;
    // The failed item must neither stay in the list nor disturb the index of the item before it.
    EXPECT_EQ(Captions(nodes), (QStringList{"a"}));
}

TEST(CoatedCollection, MoveAndExchangeKeepIndexesAndNotify)
{
    TRecorder rec;
    TNodes nodes;
    Fill(nodes, {"a", "b", "c"});
    nodes.AddConsumer(&rec);
    // The target is the index after the move: a leaves 0, b and c shift down, and a ends at 2.
    nodes.Move(0, 2);
    EXPECT_EQ(Captions(nodes), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(rec.Log.last().Code, ncMoved);
    // The parameter is the index the item had before. The new one can be read from the sender,
    // which is the moved item itself.
    EXPECT_EQ(rec.Log.last().Params, (TVariantDynArray{0}));
    EXPECT_EQ(rec.Log.last().Sender, nodes.GetItem(2));
    EXPECT_EQ(rec.Log.last().Depth, 1);
    nodes.Move(2, 0);
    EXPECT_EQ(Captions(nodes), (QStringList{"a", "b", "c"}));
    // Only the two ends change places and b keeps index 1. The sender is a, now at 2, and the
    // parameter is its former index 0.
    nodes.Exchange(0, 2);
    EXPECT_EQ(Captions(nodes), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(rec.Log.last().Code, ncExchanged);
    EXPECT_EQ(rec.Log.last().Params, (TVariantDynArray{0}));
    EXPECT_EQ(rec.Log.last().Sender, nodes.GetItem(2));
    nodes.RemoveConsumer(&rec);
}

TEST(CoatedCollection, DeleteMarksModifiedButDestructionDoesNot)
{
    TRecorder rec;
    auto nodes = std::make_unique<TNodes>();
    Fill(*nodes, {"a", "b"});
    // Filling has marked the collection modified, so the mark is cleared to make the deletion the
    // only possible cause of a new one.
    nodes->ClearModified(true);
    nodes->AddConsumer(&rec);
    // The pointer is kept only to be compared with the logged sender. The object is gone after
    // Delete and must not be read through it.
    TCoatedObject *first = nodes->GetItem(0);
    nodes->Delete(0);
    EXPECT_TRUE(nodes->Modified());
    EXPECT_EQ(rec.Log.first().Code, ncDestroying);
    EXPECT_EQ(rec.Log.first().Sender, first);
    EXPECT_EQ(rec.Log.first().Depth, 1);
    EXPECT_EQ(Captions(*nodes), (QStringList{"b"}));

    nodes->ClearModified(true);
    rec.Log.clear();
    nodes.reset();
    // The collection cannot be asked for its mark any more, so the whole log is compared: two
    // destroying notices and no other code.
    EXPECT_EQ(rec.Codes(), (QList<int>{ncDestroying, ncDestroying}));
}

TEST(CoatedCollection, SortUsesTheQuicksort)
{
    TRecorder rec;
    TNodes nodes;
    Fill(nodes, {"b", "c", "a", "d"});
    nodes.AddConsumer(&rec);
    // The comparison returns a negative number, zero or a positive number, as QString::compare
    // does, and not a bool as std::sort expects.
    nodes.Sort([](TCoatedObject *a, TCoatedObject *b) {
        return a->GetAttrValue(UKCoatedCollectionTestCaption).AsString().compare(b->GetAttrValue(UKCoatedCollectionTestCaption).AsString());
    });
    EXPECT_EQ(Captions(nodes), (QStringList{"a", "b", "c", "d"}));
    // However many items change places, the consumers get one notice for the whole sort and none
    // for single moves.
    EXPECT_EQ(rec.Codes(), (QList<int>{ncAllChanged}));
    // Equal items may change places: the sort is not stable.
    TNodes same;
    Fill(same, {"x", "y", "z"});
    same.Sort([](TCoatedObject *, TCoatedObject *) { return 0; });
    // With a comparison that always returns 0, the first and last items are swapped and the middle
    // one stays. A change of algorithm would show here even though the result is still sorted.
    EXPECT_EQ(Captions(same), (QStringList{"z", "y", "x"}));
    nodes.RemoveConsumer(&rec);
}

TEST(CoatedCollection, LocateAndLookup)
{
    TNodes nodes;
    Fill(nodes, {"Кошелёк", "Банк", "Кошелёк"});
    nodes.GetItem(0)->SetAttrValue(QStringLiteral("Rank"), 1);
    nodes.GetItem(2)->SetAttrValue(QStringLiteral("Rank"), 2);
    struct TCase
    {
        // Several attribute names are separated by semicolons, and Values then holds an array with
        // one value for each name in the same order.
        const char *Keys;
        TVariant Values;
        bool CaseInsensitive, Partial;
        int Expected;
    };
    const TCase cases[] = {
        {"Caption", QStringLiteral("Банк"), false, false, 1},
        {"Caption", QStringLiteral("банк"), false, false, -1},
        {"Caption", QStringLiteral("банк"), true, false, 1},
        {"Caption", QStringLiteral("кош"), true, true, 0},
        {"Caption", QStringLiteral("кош"), false, true, -1},
        {"Caption", QStringLiteral("Кош"), false, true, 0},
        {"Caption;Rank", TVariantDynArray{QStringLiteral("Кошелёк"), 2}, false, false, 2},
        {"caption;RANK", TVariantDynArray{QStringLiteral("Кошелёк"), 3}, false, false, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Keys);
        // The first match wins. For Caption;Rank with the value 2, item 0 has the right caption
        // but Rank 1, so the search goes on to item 2; with 3 no item fits both and the result is
        // -1.
        EXPECT_EQ(nodes.Locate(QString::fromLatin1(c.Keys), c.Values, c.CaseInsensitive, c.Partial), c.Expected);
    }
    // Starting at 1 passes over the match at 0 and finds the second one.
    EXPECT_EQ(nodes.LocateFrom(UKCoatedCollectionTestCaption, QStringLiteral("Кошелёк"), 1, false, false), 2);
    EXPECT_THROW(nodes.Locate(QStringLiteral("Nope"), 1, false, false), EInvalidAttrName);
    // Not found is Unassigned; a found Null stays Null.
    EXPECT_TRUE(nodes.Lookup(UKCoatedCollectionTestCaption, QStringLiteral("Нет"), QStringLiteral("Rank")).IsEmpty());
    // Item 1 never got a Rank, so the item is found and its Null is returned, which callers can
    // tell from the empty result above.
    EXPECT_TRUE(nodes.Lookup(UKCoatedCollectionTestCaption, QStringLiteral("Банк"), QStringLiteral("Rank")).IsNull());
    EXPECT_EQ(nodes.Lookup(UKCoatedCollectionTestCaption, QStringLiteral("Кошелёк"), QStringLiteral("Rank")), TVariant(1));
}

TEST(CoatedCollection, ModifiedClimbsToTheRoot)
{
    TNode root;
    auto *child = static_cast<TNode *>(root.Children->Add());
    // Adding the child has marked the tree, and with true the call clears the levels below as
    // well, as the last two checks show.
    root.ClearModified(true);
    EXPECT_FALSE(root.IsModified());
    // The mark is set at the lowest collection and has to pass child and root.Children to reach
    // root.
    child->Children->SetModified(true);
    EXPECT_TRUE(child->IsModified());
    EXPECT_TRUE(root.Children->Modified());
    EXPECT_TRUE(root.IsModified());
    root.ClearModified(true);
    EXPECT_FALSE(child->IsModified());
    EXPECT_FALSE(child->Children->Modified());
}

// An item's own change, not a collection's, climbs through each owning collection to the root.
TEST(CoatedCollection, AnItemsChangeMarksEachCollectionAboveItModified)
{
    TNode root;
    auto *child = static_cast<TNode *>(root.Children->Add());
    auto *grandchild = static_cast<TNode *>(child->Children->Add());
    root.ClearModified(true);
    ASSERT_FALSE(root.Children->Modified());
    grandchild->SetAttrValue(UKCoatedCollectionTestCaption, QStringLiteral("x"));
    EXPECT_TRUE(child->Children->Modified());
    EXPECT_TRUE(child->IsModified());
    EXPECT_TRUE(root.Children->Modified());
    EXPECT_TRUE(root.IsModified());
}

namespace {
// Declares its collection with the general class and names the real one.
class TLoose : public TCoatedObject
{
    K_COATED(TLoose, TCoatedObject)
public:
    std::unique_ptr<TCoatedCollection> Nodes = std::make_unique<TNodes>(this);
    static inline bool Fix = false;
    static void Published(TPublisher<TLoose> &p) { p.Field("Nodes", &TLoose::Nodes); }
    static void InitAttrInfo(TAttrInfo *info)
    {
        // Nodes is the only attribute of the class, so the cast needs no check of which attribute
        // is being described.
        if (Fix)
            static_cast<TCoatedCollectionAttrInfo *>(info)->SetCollectionClass<TNodes>();
    }
};
} // namespace

TEST(CoatedCollection, ItemClassesAreChecked)
{
    EXPECT_THROW(TNodes(nullptr, TItem::CoatedClass()), EKernel);
    // Has to come before Fix is set. The declared type TCoatedCollection does not tell the item
    // class, so building the attribute information is refused, and the failure must not keep the
    // second attempt from succeeding.
    EXPECT_THROW(TLoose::GetAttrsInfo(), EKernel);
    TLoose::Fix = true;
    const auto *info = static_cast<TCoatedCollectionAttrInfo *>(TLoose::GetAttrsInfo()->CollectionAttrInfo(0));
    // Naming the collection class is enough: the item class follows from the declaration of
    // TNodes.
    EXPECT_EQ(info->ItemClass, TNode::CoatedClass());
    EXPECT_EQ(info->CollectionClass, TNodes::StaticClass());
}
