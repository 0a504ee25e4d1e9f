/*
 * Checks the line sources that present one side of a budget as a tree of root, groups, commodity
 * groups and commodities. A source is a view made on demand over a part of the budget and a node,
 * a node item or a bare id; what it changes lands in the budget's shared collections. The tests
 * therefore act through one source and look through another, or at the collections themselves.
 * Lines placed by hand have a node item, while the lines under a placed group come from the
 * reference tree and get an item once they are moved or deleted.
 */
#include "BudgetSourceTestEnv.h"
#include "QtPrinters.h"
#include "UKStorageException.h"

#include <gtest/gtest.h>

namespace {

using BudgetLineSource = BudgetSourceData;

TEST_F(BudgetLineSource, AnEmptySideIsTheRootAlone)
{
    for (bool income : {false, true}) {
        const IBudgetLineSourcePtr root = RootOf(income);
        EXPECT_EQ(root->GetName(), "Все");
        EXPECT_EQ(root->GetElementType(), betRoot);
        TBudgetConstraintType type = bctNone;
        double value = 1;
        root->GetConstraint(type, value);
        EXPECT_EQ(type, bctSummary);
        EXPECT_EQ(value, 0);
        IBudgetLineSourcePtr parent;
        root->GetParent(parent);
        EXPECT_EQ(parent, nullptr);
        EXPECT_EQ(Tree(root), "Все");
        EXPECT_FALSE(root->CanDelete());
        EXPECT_FALSE(root->GetImage().Empty());
        // A target key starts with the element type, 3 for the root, and a zero character; the
        // root has no id to follow it. The zero is added as a QChar because a zero inside the
        // literal would end the string.
        EXPECT_EQ(root->GetTargetKey(), QString("3") + QChar(0));
    }
}

TEST_F(BudgetLineSource, GroupsComeFirstThenCommodityGroupsThenCommoditiesEachByName)
{
    const IBudgetLineSourcePtr root = RootOf();
    TBudgetNode *home = AddNode("дом");
    AddNode("Авто");
    auto add = std::dynamic_pointer_cast<IBudgetLineAddChildComms>(root);
    ASSERT_NE(add, nullptr);
    // The kind of line outranks the name: Мясо comes before Батон although Б sorts ahead of М,
    // because one is a commodity group and the other a commodity.
    add->AddChildComms({Meat, Bread}, {Loaf, Beef});
    // Placed alone, the commodities leave their groups' implicit children.
    EXPECT_EQ(Tree(root), "Все(Авто,дом,Мясо (проба),Хлеб (проба),Батон (проба),Говядина (проба))");
    // The deletion goes through a second source, yet root, made and walked before it, shows the
    // result: a source keeps no list of children from an earlier walk.
    MakeLineSource(Part[0].get(), home)->Delete();
    EXPECT_EQ(Tree(root), "Все(Авто,Мясо (проба),Хлеб (проба),Батон (проба),Говядина (проба))");
}

TEST_F(BudgetLineSource, APlacedGroupShowsItsFreeReferenceSubtree)
{
    TBudgetNode *food = AddNode("Питание");
    TBudgetNode *other = AddNode("Прочее");
    auto node = MakeLineSource(Part[0].get(), food);
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(node)->AddChildComms({Food}, {});
    EXPECT_EQ(Tree(node), "Питание(Еда (проба)(Мясо (проба)(Говядина (проба)),Хлеб (проба)(Батон (проба))))");
    // The other side sees none of it.
    EXPECT_EQ(Tree(RootOf(true)), "Все");

    // Beef placed under another group leaves the meat group.
    auto beef = Child(Child(Child(node, "Еда (проба)"), "Мясо (проба)"), "Говядина (проба)");
    ASSERT_NE(beef, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IBudgetLineComm>(beef), nullptr);
    auto target = std::dynamic_pointer_cast<IBudgetNodeTarget>(MakeLineSource(Part[0].get(), other));
    // Beef has no node item yet, so the move cannot just change a parent: it places the commodity
    // under the target, and the reference subtree then leaves it out.
    std::dynamic_pointer_cast<IBudgetDragSource>(beef)->MoveTo(target);
    EXPECT_EQ(Tree(RootOf()), "Все(Питание(Еда (проба)(Мясо (проба),Хлеб (проба)(Батон (проба)))),Прочее(Говядина (проба)))");
    auto placed = Child(MakeLineSource(Part[0].get(), other), "Говядина (проба)");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<IBudgetLineComm>(placed)->GetCommId(), Beef);

    // Deleting the implicit loaf leaves a deleted node item without a parent.
    auto loaf = Child(Child(Child(node, "Еда (проба)"), "Хлеб (проба)"), "Батон (проба)");
    // Nothing stored stands for the loaf here, and the reference tree would show it again. The
    // deletion is therefore recorded as an item marked Deleted, which FindNodeItem still returns.
    loaf->Delete();
    TBudgetNodeItem *item = Part[0]->FindNodeItem(bnitComm, Loaf);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Deleted);
    EXPECT_EQ(item->GetParentNode(), nullptr);
    EXPECT_EQ(Tree(node), "Питание(Еда (проба)(Мясо (проба),Хлеб (проба)))");
    // Adding it again revives that node item under the new group.
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Part[0].get(), other))->AddChildComms({}, {Loaf});
    EXPECT_EQ(Part[0]->FindNodeItem(bnitComm, Loaf), item);
    EXPECT_FALSE(item->Deleted);
    EXPECT_EQ(item->GetParentNode(), other);
    // Food was placed, Beef moved, Loaf deleted and revived, which makes three items. Meat and
    // Bread are still shown through Food without any.
    EXPECT_EQ(Budget->Items->Count(), 3);
}

TEST_F(BudgetLineSource, ParentsOfLines)
{
    TBudgetNode *food = AddNode("Питание");
    TBudgetNode *sub = AddNode("Мясное", false, food);
    auto subLine = MakeLineSource(Part[0].get(), sub);
    // Group id 0 places the line for commodities without a group, shown as Неклассифицированные,
    // with Разное under it.
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(subLine)->AddChildComms({Meat, 0}, {});
    auto meat = Child(subLine, "Мясо (проба)");
    auto beef = Child(meat, "Говядина (проба)");
    auto misc = Child(Child(subLine, "Неклассифицированные"), "Разное (проба)");
    ASSERT_TRUE(beef && misc);
    struct TCase
    {
        IBudgetLineSourcePtr Line;
        const char *Parent;
        TBudgetElementType Kind;
    } cases[] = {
        {beef, "Мясо (проба)", betCommGroup},       {misc, "Неклассифицированные", betCommGroup},
        {meat, "Мясное", betNode},                 {subLine, "Питание", betNode},
        {MakeLineSource(Part[0].get(), food), "Все", betRoot},
    };
    for (const TCase &c : cases) {
        IBudgetLineSourcePtr parent;
        c.Line->GetParent(parent);
        ASSERT_NE(parent, nullptr) << c.Parent;
        EXPECT_EQ(parent->GetName(), c.Parent);
        EXPECT_EQ(parent->GetElementType(), c.Kind);
        EXPECT_EQ(parent->GetKey().isEmpty(), false);
    }
    // An implicit group whose group is not placed has the implicit group above it; a top group the folder of all.
    auto loaf = std::make_shared<TBudgetCommSource>(Part[0].get(), Loaf);
    // The loaf source is built from the id alone. Neither it nor the groups above it have a node
    // item, as only Meat and 0 were placed, so the way up follows the reference tree: Батон, Хлеб,
    // Еда, then the folder.
    IBudgetLineSourcePtr parent, grand, top;
    loaf->GetParent(parent);
    EXPECT_EQ(parent->GetName(), "Хлеб (проба)");
    parent->GetParent(grand);
    EXPECT_EQ(grand->GetName(), "Еда (проба)");
    grand->GetParent(top);
    EXPECT_EQ(top->GetTargetKey(), QString("1") + QChar(0) + "-12345");
}

TEST_F(BudgetLineSource, ConstraintsLiveOnlyWhileTheyDifferFromTheDefaults)
{
    TBudgetNode *food = AddNode("Питание");
    // One line of each element type. The commodity and its group are not placed anywhere, so a
    // constraint needs no node item to hang on.
    const IBudgetLineSourcePtr lines[] = {RootOf(), MakeLineSource(Part[0].get(), food),
                                          std::make_shared<TBudgetCommSource>(Part[0].get(), Beef),
                                          std::make_shared<TBudgetCommGroupSource>(Part[0].get(), Meat)};
    for (const auto &line : lines) {
        SCOPED_TRACE(line->GetName().toStdString());
        const TBudgetConstraintType def = line->GetElementType() == betComm ? bctNone : bctSummary;
        line->SetConstraint(bctAmount, 250);
        line->SetRemarks("Заметка");
        line->SetExcluded(true);
        line->SetConstraintCalendar(bccNo);
        // All four settings share one constraint object. The count is 1 on every pass because the
        // pass before ended with none.
        ASSERT_EQ(Budget->Constraints->Count(), 1);
        TBudgetConstraintType type;
        double value;
        line->GetConstraint(type, value);
        EXPECT_EQ(type, bctAmount);
        EXPECT_EQ(value, 250);
        EXPECT_EQ(line->GetRemarks(), "Заметка");
        EXPECT_TRUE(line->GetExcluded());
        EXPECT_EQ(line->GetConstraintCalendar(), bccNo);
        const TBudgetConstraint *c = Budget->Constraints->GetConstraint(0);
        EXPECT_EQ(c->TargetType, line->GetElementType());
        EXPECT_FALSE(c->IsIncome);
        // Back to the defaults one by one: the constraint goes, and its value with it.
        line->SetConstraint(def, 250);
        line->SetRemarks(QString());
        line->SetExcluded(false);
        EXPECT_EQ(Budget->Constraints->Count(), 1);
        line->SetConstraintCalendar(bccInherited);
        EXPECT_EQ(Budget->Constraints->Count(), 0);
        // The 250 handed over with the default type is gone: with no constraint stored, the value
        // reads as 0.
        line->GetConstraint(type, value);
        EXPECT_EQ(type, def);
        EXPECT_EQ(value, 0);
    }
    // A deleted line takes its constraint with it.
    auto node = MakeLineSource(Part[0].get(), food);
    node->SetConstraint(bctAmount, 10);
    node->Delete();
    EXPECT_EQ(Budget->Constraints->Count(), 0);
    EXPECT_EQ(Budget->Nodes->Count(), 0);
}

TEST_F(BudgetLineSource, GroupsMoveNeverIntoTheirOwnSubtree)
{
    TBudgetNode *a = AddNode("А");
    TBudgetNode *b = AddNode("Б", false, a);
    TBudgetNode *c = AddNode("В", false, b);
    auto target = [&](TBudgetNode *n) { return std::dynamic_pointer_cast<IBudgetNodeTarget>(MakeLineSource(Part[0].get(), n)); };
    auto drag = std::dynamic_pointer_cast<IBudgetDragSource>(MakeLineSource(Part[0].get(), a));
    EXPECT_FALSE(drag->CanMoveTo(target(a)));
    EXPECT_FALSE(drag->CanMoveTo(target(c)));
    EXPECT_TRUE(drag->CanMoveTo(target(nullptr)));
    // MoveTo makes its own check instead of relying on the caller to ask CanMoveTo. А is still
    // under the root in the tree below, so the refused move changed nothing.
    EXPECT_THROW(drag->MoveTo(target(c)), EKernel);
    auto dragB = std::dynamic_pointer_cast<IBudgetDragSource>(MakeLineSource(Part[0].get(), b));
    dragB->MoveTo(target(nullptr));
    EXPECT_EQ(b->GetParentNode(), nullptr);
    EXPECT_EQ(Tree(RootOf()), "Все(А,Б(В))");
    // Only the root and groups accept drops.
    EXPECT_EQ(std::dynamic_pointer_cast<IBudgetNodeTarget>(std::make_shared<TBudgetCommSource>(Part[0].get(), Beef)),
              nullptr);
}

TEST_F(BudgetLineSource, GroupNamesAreUniquePerSide)
{
    auto creator = NewBudgetNodeCreate(RootOf());
    ASSERT_NE(creator, nullptr);
    IBudgetLineSourcePtr line;
    creator->CreateNode("Еда", line);
    EXPECT_EQ(line->GetName(), "Еда");
    // The same creator renames its group.
    creator->CreateNode("Питание", line);
    EXPECT_EQ(Budget->Nodes->Count(), 1);
    EXPECT_EQ(Tree(RootOf()), "Все(Питание)");
    // Names are compared without regard to case. The count after the throw shows that the refused
    // group is not left behind in the budget.
    EXPECT_THROW(NewBudgetNodeCreate(RootOf())->CreateNode("ПИТАНИЕ", line), EUniqueIndexViolation);
    EXPECT_EQ(Budget->Nodes->Count(), 1);
    NewBudgetNodeCreate(RootOf(true))->CreateNode("Питание", line);
    EXPECT_EQ(Budget->Nodes->Count(), 2);
    // A subgroup and a rename through the line.
    IBudgetLineSourcePtr sub;
    NewBudgetNodeCreate(Child(RootOf(), "Питание"))->CreateNode("Мясное", sub);
    EXPECT_EQ(Tree(RootOf()), "Все(Питание(Мясное))");
    auto rename = std::dynamic_pointer_cast<IBudgetNodeRename>(sub);
    // The name clashes with the parent group, not with a sibling: uniqueness covers the whole
    // side, whatever the level.
    EXPECT_THROW(rename->SetName("питание"), EUniqueIndexViolation);
    rename->SetName("Мясо");
    EXPECT_EQ(Tree(RootOf()), "Все(Питание(Мясо))");
    EXPECT_EQ(NewBudgetNodeCreate(std::make_shared<TBudgetCommSource>(Part[0].get(), Beef)), nullptr);
}

TEST_F(BudgetLineSource, KeysHoldObjectsAndTargetKeysIds)
{
    TBudgetNode *food = AddNode("Питание");
    auto line = MakeLineSource(Part[0].get(), food);
    EXPECT_EQ(line->GetTargetKey(), QString("2") + QChar(0) + "0");
    Budget->Save();
    // The id is read on each call, so a source made before the save gives the new id afterwards.
    // Until then the id part is 0, which cannot tell unsaved groups apart.
    EXPECT_EQ(line->GetTargetKey(), QString("2") + QChar(0) + QString::number(food->Id()));
    // The key is built from the part and node objects instead of ids, so it can tell lines apart
    // before anything is saved, but it only means something within this run.
    EXPECT_EQ(line->GetKey(), ObjectToHex(Part[0].get()) + QChar(0) + "2" + QChar(0) + ObjectToHex(food));
    // The same element seen through two sources has one key; the two sides never share one.
    EXPECT_EQ(MakeLineSource(Part[0].get(), food)->GetKey(), line->GetKey());
    EXPECT_NE(RootOf(true)->GetKey(), RootOf(false)->GetKey());
    auto beef = std::make_shared<TBudgetCommSource>(Part[0].get(), Beef);
    EXPECT_EQ(beef->GetTargetKey(), QString("0") + QChar(0) + QString::number(Beef));
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(line)->AddChildComms({}, {Beef});
    TBudgetNodeItem *item = Part[0]->FindNodeItem(bnitComm, Beef);
    EXPECT_EQ(MakeLineSource(Part[0].get(), item)->GetTargetKey(),
              QString("0") + QChar(0) + "1" + QChar(0) + QString::number(Beef));
    EXPECT_THROW(MakeLineSource(Part[0].get(), Budget.get()), EKernel);
}

} // namespace
