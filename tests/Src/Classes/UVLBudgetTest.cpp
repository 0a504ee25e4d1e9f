/*
 * Checks a budget's period arithmetic and its model of nodes, items and constraints, both in
 * memory and in the database. The period tests set up bare TBudget objects through one helper and
 * need no fixture. The model tests attach nodes, items and constraints through the fixture's
 * helpers, and most then save the budget and compare a second object loaded by id, or raw table
 * cells, with what was built. Ids and rows come into being at Save, so the queries follow it.
 */
#include "FinanceTestEnv.h"
#include "BudgetTestLines.h"
#include "QtPrinters.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UVLBudget.h"

#include <gtest/gtest.h>

namespace {

// Comparing days as text drops the time part and makes a failed check print a readable date.
QString UVLBudgetTestDate(TDateTime d)
{
    return FormatDateTime(u"yyyy-mm-dd", d);
}

TDateTime UVLBudgetTestParse(const char *text)
{
    const QStringList p = QString::fromLatin1(text).split(QLatin1Char('-'));
    return EncodeDate(p.at(0).toInt(), p.at(1).toInt(), p.at(2).toInt());
}

// The type is written first because switching a new budget to bptCustom empties its default
// anchor; an anchor written afterwards stays. A null anchor leaves AnchorDate as the type change
// left it, and the length is written for custom periods only.
void UVLBudgetTestSetPeriod(TBudget &b, TBudgetPeriodType type, const char *anchor, int days = 0)
{
    b.SetAttrValue("PeriodType", qint32(type));
    if (type == bptCustom)
        b.SetAttrValue("PeriodicityDays", days);
    if (anchor)
        b.SetAttrValue("AnchorDate", UVLBudgetTestParse(anchor));
}

// The helpers append to the budget's own collections and return raw pointers into them, so a
// pointer must not be used once its entry is deleted or the budget is gone.
class BudgetModel : public THouseholdDbTest
{
protected:
    std::unique_ptr<TBudget> NewBudget(const QString &name) { return NewTestBudget(name, Rub); }
    // A null parent makes a top-level node. The side is not taken from the parent, so callers must
    // pass the same income flag for a child as for its parent.
    static TBudgetNode *AddNode(TBudget &b, const QString &name, bool income, TBudgetNode *parent = nullptr)
    {
        TBudgetNode *n = b.Nodes->AddNode();
        n->SetAttrValue("Name", name);
        n->SetAttrValue("IsIncome", income);
        n->SetParentNode(parent);
        return n;
    }
    static TBudgetNodeItem *AddItem(TBudget &b, TId comm, bool income, TBudgetNode *parent)
    {
        TBudgetNodeItem *i = b.Items->AddNodeItem();
        i->SetAttrValue("IsIncome", income);
        i->SetAttrValue("ItemType", qint32(bnitComm));
        i->SetAttrValue("Item", comm);
        i->SetParentNode(parent);
        return i;
    }
    // A node wins over an id: linking by object lets the constraint refer to a node that has not
    // been saved and has no id yet. With neither, as for betRoot, Target stays unset and is stored
    // as NULL.
    static TBudgetConstraint *AddConstraint(TBudget &b, TBudgetElementType type, TId target, double amount,
                                            TBudgetNode *node = nullptr)
    {
        TBudgetConstraint *c = b.Constraints->AddConstraint();
        c->SetAttrValue("TargetType", qint32(type));
        if (node)
            c->SetParentNode(node);
        else if (target)
            c->SetAttrValue("Target", target);
        c->SetAttrValue("ConstraintType", qint32(bctAmount));
        c->SetAttrValue("ConstrValue", amount);
        return c;
    }
    // Nodes are shown by name and items by number, so one list comparison checks both kinds and
    // their order. Whatever is not a node is taken to be an item.
    static QStringList Names(const QList<TBudgetNodeChild *> &children)
    {
        QStringList names;
        for (TBudgetNodeChild *c : children)
            names << (dynamic_cast<TBudgetNode *>(c) ? static_cast<TBudgetNode *>(c)->Name
                                                       : QString::number(static_cast<TBudgetNodeItem *>(c)->Item));
        return names;
    }
};

// Both ends are inclusive: anchored on the 10th, 5 March 2008 lies in 10 February to 9 March, and
// 10 March opens the next period. Dates before the anchor must round towards the past: 24 December
// 2007 is 8 days before 1 January, so with 7-day periods it belongs to the second one back, 18 to
// 24 December.
TEST(BudgetPeriods, ThePeriodThatContainsADate)
{
    struct TCase
    {
        TBudgetPeriodType Type;
        const char *Anchor;
        int Days;
        const char *Date, *Begin, *End;
    };
    // Quarters are counted from the anchor and not from the calendar: with 15 January as anchor,
    // 10 January 2008 still belongs to the quarter that began on 15 October 2007.
    const TCase cases[] = {
        {bptDay, nullptr, 0, "2008-03-05", "2008-03-05", "2008-03-05"},
        {bptMonth, "2008-01-10", 0, "2008-03-05", "2008-02-10", "2008-03-09"},
        {bptMonth, "2008-01-10", 0, "2008-03-10", "2008-03-10", "2008-04-09"},
        {bptQuarter, "2008-01-15", 0, "2008-02-10", "2008-01-15", "2008-04-14"},
        {bptQuarter, "2008-01-15", 0, "2008-01-10", "2007-10-15", "2008-01-14"},
        // 2008-01-02 is a Wednesday: a Tuesday lies in the week that began on the Wednesday before.
        {bptWeek, "2008-01-02", 0, "2008-03-04", "2008-02-27", "2008-03-04"},
        {bptWeek, "2008-01-02", 0, "2008-03-05", "2008-03-05", "2008-03-11"},
        {bptYear, "1996-04-01", 0, "2008-03-05", "2007-04-01", "2008-03-31"},
        {bptCustom, "2008-01-01", 7, "2007-12-25", "2007-12-25", "2007-12-31"},
        {bptCustom, "2008-01-01", 7, "2007-12-24", "2007-12-18", "2007-12-24"},
        // Anchored on the 31st over the leap year 2024: the start is the 31st clamped into each month.
        {bptMonth, "2008-01-31", 0, "2024-02-15", "2024-01-31", "2024-02-28"},
        {bptMonth, "2008-01-31", 0, "2024-02-29", "2024-02-29", "2024-03-30"},
        {bptMonth, "2008-01-31", 0, "2024-03-30", "2024-02-29", "2024-03-30"},
        {bptMonth, "2008-01-31", 0, "2024-03-31", "2024-03-31", "2024-04-29"},
        {bptMonth, "2008-01-31", 0, "2024-04-30", "2024-04-30", "2024-05-30"},
        {bptQuarter, "2008-01-31", 0, "2024-05-01", "2024-04-30", "2024-07-30"},
        {bptYear, "1996-02-29", 0, "2024-02-28", "2023-02-28", "2024-02-28"},
        {bptYear, "1996-02-29", 0, "2024-02-29", "2024-02-29", "2025-02-27"},
    };
    for (const TCase &c : cases) {
        // A fresh budget for each row keeps the anchor and length of one row out of the next.
        TBudget b;
        UVLBudgetTestSetPeriod(b, c.Type, c.Anchor, c.Days);
        TDateTime begin, end;
        ASSERT_TRUE(b.GetPeriod(UVLBudgetTestParse(c.Date), begin, end)) << c.Date;
        EXPECT_EQ(UVLBudgetTestDate(begin) + " " + UVLBudgetTestDate(end), QString("%1 %2").arg(c.Begin, c.End))
            << int(c.Type) << " " << c.Date;
    }
}

// Walks day by day over 16 months that include 29 February 2024 and the shorter February of 2025.
// Each day must lie inside its period, and the next period must start right after the end, which
// rules out gaps and overlaps for anchors that have to be clamped.
TEST(BudgetPeriods, EveryDateLiesInOnePeriodWhateverTheAnchorDay)
{
    const QList<QPair<TBudgetPeriodType, const char *>> settings{
        {bptMonth, "2008-01-31"}, {bptMonth, "2008-01-29"}, {bptQuarter, "2008-03-30"}, {bptYear, "1996-02-29"},
        {bptWeek, "2008-01-06"}};
    for (const auto &[type, anchor] : settings) {
        TBudget b;
        UVLBudgetTestSetPeriod(b, type, anchor);
        for (TDateTime d = EncodeDate(2023, 12, 1); d <= EncodeDate(2025, 3, 31); d += 1) {
            TDateTime begin, end, nextBegin, nextEnd;
            ASSERT_TRUE(b.GetPeriod(d, begin, end));
            ASSERT_TRUE(begin <= d && d <= end) << anchor << " " << UVLBudgetTestDate(d).toStdString();
            ASSERT_TRUE(b.GetPeriod(end + 1, nextBegin, nextEnd));
            ASSERT_EQ(nextBegin, end + 1) << anchor << " " << UVLBudgetTestDate(d).toStdString();
        }
    }
}

// The count is between the periods that hold the two dates, not the time elapsed: 20 January to 5
// March is under two full months, yet March is two periods after January. Month and year rows turn
// negative when the dates are reversed, while the week rows expect 2 in either order and the
// reversed day row expects 18.
TEST(BudgetPeriods, PeriodsBetweenAndShifts)
{
    struct TCase
    {
        TBudgetPeriodType Type;
        int Days;
        const char *From, *To;
        int Expected;
    };
    const TCase cases[] = {
        {bptMonth, 0, "2008-01-20", "2008-03-05", 2},  {bptMonth, 0, "2008-03-05", "2008-01-20", -2},
        {bptWeek, 0, "2008-01-02", "2008-01-20", 2},   {bptWeek, 0, "2008-01-20", "2008-01-02", 2},
        {bptDay, 0, "2008-01-20", "2008-01-02", 18},   {bptQuarter, 0, "2008-01-20", "2008-12-31", 3},
        {bptYear, 0, "2009-06-01", "2008-01-20", -1},  {bptCustom, 10, "2008-01-01", "2008-02-01", 3},
    };
    for (const TCase &c : cases) {
        TBudget b;
        UVLBudgetTestSetPeriod(b, c.Type, c.Type == bptDay ? nullptr : "2008-01-01", c.Days);
        EXPECT_EQ(b.PeriodsBetween(UVLBudgetTestParse(c.From), UVLBudgetTestParse(c.To)), c.Expected)
            << int(c.Type) << " " << c.From << " " << c.To;
    }
    // Left at its defaults the budget is monthly, so one period after 31 January 2008 is clamped
    // to 29 February.
    TBudget b;
    EXPECT_EQ(UVLBudgetTestDate(b.IncPeriod(1, UVLBudgetTestParse("2008-01-31"))), "2008-02-29");
    // A custom shift is plain day arithmetic: two periods of 10 days back from 31 January is 11
    // January.
    UVLBudgetTestSetPeriod(b, bptCustom, "2008-01-01", 10);
    EXPECT_EQ(UVLBudgetTestDate(b.IncPeriod(-2, UVLBudgetTestParse("2008-01-31"))), "2008-01-11");
}

// GetRequiredField reports one missing attribute at a time, the length before the anchor, and a
// length of 0 counts as missing. GetPeriod has to agree with it and succeed only where nothing is
// required.
TEST(BudgetPeriods, RequiredFieldsAndTheEndDateRule)
{
    struct TCase
    {
        TBudgetPeriodType Type;
        const char *Anchor;
        int Days;
        const char *Required;
    };
    const TCase cases[] = {
        {bptDay, nullptr, 0, ""},           {bptMonth, "2008-01-01", 0, ""},
        {bptCustom, nullptr, 0, "PeriodicityDays"}, {bptCustom, nullptr, 3, "AnchorDate"},
        {bptCustom, "2008-01-01", 3, ""},
    };
    for (const TCase &c : cases) {
        TBudget b;
        UVLBudgetTestSetPeriod(b, c.Type, c.Anchor, c.Days);
        EXPECT_EQ(b.GetRequiredField(), QString::fromLatin1(c.Required)) << int(c.Type);
        TDateTime begin, end;
        EXPECT_EQ(b.GetPeriod(EncodeDate(2008, 5, 5), begin, end), !*c.Required);
    }
    // The end date closes a period, also after the anchor moved.
    TBudget b;
    UVLBudgetTestSetPeriod(b, bptMonth, "2008-01-10");
    // The end is pushed to the last day of the period it falls in: 1 June lies in 10 May to 9
    // June, so 9 June is kept.
    b.SetAttrValue("EndDate", UVLBudgetTestParse("2008-06-01"));
    EXPECT_EQ(UVLBudgetTestDate(b.EndDate), "2008-06-09");
    // Moving the anchor rounds the kept end again: 9 June now lies in 20 May to 19 June.
    b.SetAttrValue("AnchorDate", UVLBudgetTestParse("2008-01-20"));
    EXPECT_EQ(UVLBudgetTestDate(b.EndDate), "2008-06-19");
    TDateTime begin, end;
    // For a day long after the end date, the current period is the last one the budget has, 20 May
    // to 19 June.
    ASSERT_TRUE(b.GetCurrentPeriod(begin, end, EncodeDate(2030, 1, 1)));
    EXPECT_EQ(UVLBudgetTestDate(begin), "2008-05-20");
}

TEST_F(BudgetModel, ANewBudgetHasItsDefaults)
{
    TBudget b;
    EXPECT_EQ(b.PeriodType, bptMonth);
    EXPECT_EQ(UVLBudgetTestDate(b.AnchorDate), "1996-01-01");
    EXPECT_TRUE(b.IsAttrNull("EndDate"));
    for (const char *flag : {"IncludeExpenses", "IncludeIncome", "IncludeExchangeFee", "IncludeTransferFee",
                             "IncludeCreditPrincipal", "IncludeCreditInterest"})
        EXPECT_TRUE(b.GetAttrValue(flag).AsBoolean()) << flag;
    EXPECT_FALSE(b.IncludeTransfers);
    EXPECT_FALSE(b.IncludeExchanges);
    // The default anchor goes away with the switch to bptCustom, which leaves two fields for Save
    // to refuse, one per attempt.
    b.SetAttrValue("PeriodType", qint32(bptCustom));
    EXPECT_TRUE(b.IsAttrNull("AnchorDate"));
    b.SetAttrValue("Name", "Дом");
    b.SetAttrValue("MoneyType", Rub);
    // A try block is used in place of EXPECT_THROW because the test also reads which field the
    // exception names.
    try {
        b.Save();
        ADD_FAILURE() << "saved without a period length";
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, "PeriodicityDays");
    }
    b.SetAttrValue("PeriodicityDays", 5);
    try {
        b.Save();
        ADD_FAILURE() << "saved without an anchor";
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, "AnchorDate");
    }
}

TEST_F(BudgetModel, NewNestedNodesAreSavedWithTheirParentsAndIdsAsText)
{
    auto b = NewBudget("Дом");
    TBudgetNode *food = AddNode(*b, "Еда", false);
    TBudgetNode *meat = AddNode(*b, "Мясо", false, food);
    // A child listed before its parent: the parent is saved first to get its id.
    b->Nodes->Move(meat->Index(), 0);
    AddItem(*b, 77, false, meat);
    AddConstraint(*b, betNode, 0, 500, meat);
    AddConstraint(*b, betRoot, 0, 900);
    b->Save();

    TBudget loaded;
    loaded.LoadById(b->Id());
    ASSERT_EQ(loaded.Nodes->Count(), 2);
    const QList<TBudgetNodeChild *> top = loaded.GetChildren(nullptr, false);
    ASSERT_EQ(Names(top), QStringList{"Еда"});
    const QList<TBudgetNodeChild *> below = loaded.GetChildren(static_cast<TBudgetNode *>(top.first()), false);
    ASSERT_EQ(Names(below), QStringList{"Мясо"});
    EXPECT_EQ(Names(loaded.GetChildren(static_cast<TBudgetNode *>(below.first()), false)), QStringList{"77"});
    EXPECT_TRUE(loaded.GetChildren(nullptr, true).isEmpty());

    // Ids travel as decimal text, 0 as NULL.
    EXPECT_EQ(Cell("SELECT Item FROM BudgetNodeItem WHERE Budget = ?", {b->Id()}).AsString(), "77");
    // The expected order, node first and root second, relies on betNode sorting below betRoot in
    // TargetType.
    EXPECT_EQ(Column("SELECT Target FROM BudgetConstraint WHERE Budget = ? ORDER BY TargetType", {b->Id()}),
              TVariantDynArray({QString::number(meat->Id()), TVariant::Null()}));
    TBudgetConstraint pattern;
    pattern.SetAttrValue("TargetType", qint32(betNode));
    // As a line fills it: the node object stands for the target.
    pattern.SetParentNode(static_cast<TBudgetNode *>(below.first()));
    // The pattern belongs to no budget and carries no amount; it is matched by what it targets,
    // and the amount is then read from the entry found.
    TBudgetConstraint *found = loaded.Constraints->FindSame(&pattern);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ConstrValue, 500);
    EXPECT_EQ(found->GetParentNode()->Name, "Мясо");
}

TEST_F(BudgetModel, DuplicateConstraintsStayInMemoryAndOnlyTheFirstIsSaved)
{
    auto b = NewBudget("Дом");
    TBudgetConstraint *first = AddConstraint(*b, betComm, 5, 100);
    TBudgetConstraint *second = AddConstraint(*b, betComm, 5, 200);
    AddConstraint(*b, betComm, 6, 300);
    TBudgetConstraint pattern;
    pattern.SetAttrValue("Target", 5);
    EXPECT_EQ(b->Constraints->FindSame(&pattern), first);
    EXPECT_EQ(b->Constraints->Duplicates(), QList<TBudgetConstraint *>{second});
    // Freeing the first makes the second the indexed one.
    b->Constraints->Delete(first->Index());
    EXPECT_EQ(b->Constraints->FindSame(&pattern), second);
    EXPECT_TRUE(b->Constraints->Duplicates().isEmpty());
    // A third with the same key is dropped at save.
    AddConstraint(*b, betComm, 5, 400);
    // Memory now holds 200 and 400 for target 5 and 300 for target 6. Save keeps the earlier 200
    // and also takes the 400 out of the collection, which is why two entries remain.
    b->Save();
    EXPECT_EQ(Column("SELECT ConstrValue FROM BudgetConstraint WHERE Budget = ? ORDER BY Target", {b->Id()}),
              TVariantDynArray({200.0, 300.0}));
    EXPECT_EQ(b->Constraints->Count(), 2);
}

// The links of a copy must lead to the copied nodes, before and after it is saved. The second
// "Мясо" on the income side would expose a copy that looks up its nodes by name alone.
TEST_F(BudgetModel, ACopyRefersToItsOwnNodes)
{
    auto b = NewBudget("Дом");
    TBudgetNode *food = AddNode(*b, "Еда", false);
    TBudgetNode *meat = AddNode(*b, "Мясо", false, food);
    AddNode(*b, "Мясо", true); // same name on the other side
    AddItem(*b, 77, false, meat);
    AddConstraint(*b, betNode, 0, 500, meat);
    b->Save();

    auto copy = NewBudget(QString());
    copy->AssignFrom(*b);
    // The copy needs a name of its own, since a second budget with the same name and settings
    // would break the unique index at Save.
    copy->SetAttrValue("Name", "Копия");
    ASSERT_EQ(copy->Nodes->Count(), 3);
    TBudgetNode *copyFood = copy->Nodes->GetNode(0), *copyMeat = copy->Nodes->GetNode(1);
    EXPECT_EQ(copyMeat->GetParentNode(), copyFood);
    EXPECT_EQ(copy->Items->GetNodeItem(0)->GetParentNode(), copyMeat);
    EXPECT_EQ(copy->Constraints->GetConstraint(0)->GetParentNode(), copyMeat);
    copy->Save();
    // Only one of the three nodes has a parent, and the join demands that this parent is in the
    // copy too; a Parent still pointing at the source would give 0.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BudgetNode n JOIN BudgetNode p ON p.Id = n.Parent "
                   "WHERE n.Budget = ? AND p.Budget = ?",
                   {copy->Id(), copy->Id()})
                  .AsInteger(),
              1);
    // Target holds the id as text, so it is cast before it can be joined to a node id.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM BudgetConstraint c JOIN BudgetNode n ON n.Id = CAST(c.Target AS INTEGER) "
                   "WHERE c.Budget = ? AND n.Budget = ?",
                   {copy->Id(), copy->Id()})
                  .AsInteger(),
              1);
}

// Deleting "Еда" takes "Мясо", "Говядина" and items 77 and 78 with it. The income node and item
// 79, which hangs at the top level, belong to no part of that subtree and stay, so one node and
// one item remain.
TEST_F(BudgetModel, RemovingANodeRemovesItsSubtreeOfItsSide)
{
    auto b = NewBudget("Дом");
    TBudgetNode *food = AddNode(*b, "Еда", false);
    TBudgetNode *meat = AddNode(*b, "Мясо", false, food);
    AddNode(*b, "Говядина", false, meat);
    AddItem(*b, 77, false, meat);
    AddItem(*b, 78, false, food);
    AddNode(*b, "Работа", true);
    AddItem(*b, 79, false, nullptr);
    b->Save();
    const TId budget = b->Id();

    TBudget loaded;
    loaded.LoadById(budget);
    // The top level of this side holds a node and item 79, so the cast relies on nodes being
    // listed before items.
    TBudgetNode *loadedFood = static_cast<TBudgetNode *>(loaded.GetChildren(nullptr, false).first());
    ASSERT_EQ(loadedFood->Name, "Еда");
    loaded.Nodes->Delete(loadedFood->Index());
    EXPECT_EQ(loaded.Nodes->Count(), 1);
    EXPECT_EQ(loaded.Items->Count(), 1);
    loaded.Save();
    EXPECT_EQ(Column("SELECT Name FROM BudgetNode WHERE Budget = ?", {budget}), TVariantDynArray({QString("Работа")}));
    EXPECT_EQ(Column("SELECT Item FROM BudgetNodeItem WHERE Budget = ?", {budget}), TVariantDynArray({QString("79")}));
}

// The last argument is a node to leave out of the check, so that "Еда" can be renamed to a
// different case of itself. With null nothing is left out, and the same name on the same side is
// refused.
TEST_F(BudgetModel, NodeNamesAreUniquePerSideWithoutRegardToCase)
{
    auto b = NewBudget("Дом");
    TBudgetNode *food = AddNode(*b, "Еда", false);
    EXPECT_NO_THROW(b->Nodes->CheckNameUnique("ЕДА", true, nullptr));
    EXPECT_NO_THROW(b->Nodes->CheckNameUnique("ЕДА", false, food));
    try {
        b->Nodes->CheckNameUnique("еДа", false, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EUniqueIndexViolation &e) {
        EXPECT_EQ(e.TableName, "BudgetNode");
        EXPECT_EQ(e.FieldNames, QStringList{"Name"});
    }
    AddNode(*b, "ЕДА", true);
    b->Save();
    // Save enforces the rule by itself, also when nobody called CheckNameUnique beforehand.
    AddNode(*b, "еда", false);
    EXPECT_THROW(b->Save(), EUniqueIndexViolation);
}

// SQL databases commonly treat NULLs in a unique index as different from each other, so a NULL
// length would let "Дом" and "ДОМ" stand side by side. Stored as 0, the two rows collide.
TEST_F(BudgetModel, APeriodLengthLeftNullIsStoredAsZeroSoTheUniqueIndexHolds)
{
    auto first = NewBudget("Дом");
    first->Save();
    auto second = NewBudget("ДОМ");
    second->SetAttrValue("PeriodicityDays", TVariant::Null());
    EXPECT_THROW(second->Save(), EUniqueIndexViolation);
    second->SetAttrValue("Name", "Дача");
    // Written again so that the result does not depend on what the refused save left in the
    // attribute.
    second->SetAttrValue("PeriodicityDays", TVariant::Null());
    second->Save();
    EXPECT_EQ(Cell("SELECT PeriodicityDays FROM Budget WHERE Id = ?", {second->Id()}), TVariant(0));
}

} // namespace
