// Budgets saved and then edited by a process that is killed at seeded
// moments: a budget is there with all of its nodes, node items and planned
// lines as one save left them, before or after the edit, or not at all.

#include "BudgetTestLines.h"
#include "SaveCrashTestEnv.h"
#include "UVLBudget.h"
#include "UVLCommodity.h"

#include <algorithm>

namespace UVLBudgetCrashTest {

// Budget N is anchored N days after this day, which tells its number in the database.
const TDateTime FirstDay = EncodeDate(2020, 1, 1);
const char *const DayNumberSql = "DATEDIFF(DAY FROM DATE '2020-01-01' TO AnchorDate)";

// The commodities the budgets plan, in the order the parent hands them over after the money type.
struct THousehold
{
    TId Rub = 0;
    TId Meat = 0, Petrol = 0, Bonus = 0, Phone = 0;
};

TBudgetNode *AddNode(TBudget &b, const QString &name, bool income, TBudgetNode *parent = nullptr)
{
    TBudgetNode *node = b.Nodes->AddNode();
    node->SetAttrValue("Name", name);
    node->SetAttrValue("IsIncome", income);
    node->SetParentNode(parent);
    return node;
}

void AddItem(TBudget &b, TId comm, bool income, TBudgetNode *parent)
{
    TBudgetNodeItem *item = b.Items->AddNodeItem();
    item->SetAttrValue("IsIncome", income);
    item->SetAttrValue("ItemType", qint32(bnitComm));
    item->SetAttrValue("Item", comm);
    item->SetParentNode(parent);
}

// A planned amount on a node (or the side's root without one), or on a commodity.
void AddAmount(TBudget &b, TBudgetElementType type, double amount, TBudgetNode *node = nullptr, TId comm = 0)
{
    TBudgetConstraint *c = b.Constraints->AddConstraint();
    c->SetAttrValue("TargetType", qint32(type));
    if (node)
        c->SetParentNode(node);
    else if (comm)
        c->SetAttrValue("Target", comm);
    c->SetAttrValue("ConstraintType", qint32(bctAmount));
    c->SetAttrValue("ConstrValue", amount);
}

TBudgetNode *FindNode(TBudget &b, const QString &name)
{
    for (int i = 0; i < b.Nodes->Count(); ++i)
        if (b.Nodes->GetNode(i)->Name == name)
            return b.Nodes->GetNode(i);
    return nullptr;
}

// Budget N as first saved: a nested expense node listed before its parent
// (so that the save stores the parent first), an income node, a commodity
// under each leaf and planned amounts on nodes, the root and a commodity.
std::unique_ptr<TBudget> NewBudget(int n, const THousehold &h)
{
    std::unique_ptr<TBudget> b = NewTestBudget(QStringLiteral("Семейный бюджет Ивановых №%1").arg(n), h.Rub);
    b->SetAttrValue("AnchorDate", FirstDay + double(n));
    TBudgetNode *food = AddNode(*b, "Продукты питания", false);
    TBudgetNode *meat = AddNode(*b, "Мясо и рыба", false, food);
    b->Nodes->Move(meat->Index(), 0);
    TBudgetNode *transport = AddNode(*b, "Транспорт и поездки", false);
    TBudgetNode *salary = AddNode(*b, "Зарплата и премии", true);
    AddItem(*b, h.Meat, false, meat);
    AddItem(*b, h.Petrol, false, transport);
    AddItem(*b, h.Bonus, true, salary);
    AddAmount(*b, betNode, 120000 + n, meat);
    AddAmount(*b, betNode, 45000, transport);
    AddAmount(*b, betRoot, 1500000);
    AddAmount(*b, betComm, 30000, nullptr, h.Petrol);
    return b;
}

// The edit of budget N, on the budget as loaded: the transport node goes with
// its commodity and both its amounts, the meat plan grows, and a new node
// with a commodity and an amount comes in.
void EditBudget(TBudget &b, int n, const THousehold &h)
{
    TBudgetNode *transport = FindNode(b, "Транспорт и поездки");
    for (int i = b.Constraints->Count() - 1; i >= 0; --i) {
        TBudgetConstraint *c = b.Constraints->GetConstraint(i);
        if ((c->TargetType == betNode && c->GetParentNode() == transport)
            || (c->TargetType == betComm && c->Target == h.Petrol))
            b.Constraints->Delete(i);
        else if (c->TargetType == betNode && c->GetParentNode() == FindNode(b, "Мясо и рыба"))
            c->SetAttrValue("ConstrValue", 130000 + n);
    }
    b.Nodes->Delete(transport->Index());
    TBudgetNode *phone = AddNode(b, "Связь и интернет", false);
    AddItem(b, h.Phone, false, phone);
    AddAmount(b, betNode, 12000, phone);
}

// Budget N's rows as each save leaves them, worked out from the two functions above.
QStringList FirstState(int n, const THousehold &h)
{
    return {QStringLiteral("constraint|0|0|%1|1|30000").arg(h.Petrol),
            QStringLiteral("constraint|0|2|Мясо и рыба|1|%1").arg(120000 + n),
            QStringLiteral("constraint|0|2|Транспорт и поездки|1|45000"),
            QStringLiteral("constraint|0|3|-|1|1500000"),
            QStringLiteral("item|0|%1|1|0|Мясо и рыба").arg(h.Meat),
            QStringLiteral("item|0|%1|1|0|Транспорт и поездки").arg(h.Petrol),
            QStringLiteral("item|1|%1|1|0|Зарплата и премии").arg(h.Bonus),
            QStringLiteral("node|0|Мясо и рыба|Продукты питания"),
            QStringLiteral("node|0|Продукты питания|-"),
            QStringLiteral("node|0|Транспорт и поездки|-"),
            QStringLiteral("node|1|Зарплата и премии|-")};
}
QStringList EditedState(int n, const THousehold &h)
{
    return {QStringLiteral("constraint|0|2|Мясо и рыба|1|%1").arg(130000 + n),
            QStringLiteral("constraint|0|2|Связь и интернет|1|12000"),
            QStringLiteral("constraint|0|3|-|1|1500000"),
            QStringLiteral("item|0|%1|1|0|Мясо и рыба").arg(h.Meat),
            QStringLiteral("item|0|%1|1|0|Связь и интернет").arg(h.Phone),
            QStringLiteral("item|1|%1|1|0|Зарплата и премии").arg(h.Bonus),
            QStringLiteral("node|0|Мясо и рыба|Продукты питания"),
            QStringLiteral("node|0|Продукты питания|-"),
            QStringLiteral("node|0|Связь и интернет|-"),
            QStringLiteral("node|1|Зарплата и премии|-")};
}

THousehold HouseholdOf(const QList<TId> &ids)
{
    THousehold h;
    if (ids.size() == 5)
        h = THousehold{ids[0], ids[1], ids[2], ids[3], ids[4]};
    return h;
}

// The child: saves budget after budget, each then edited (saves 2N and 2N + 1), until killed.
TEST(BudgetCrashChild, DISABLED_SaveAndEditBudgetsUntilKilled)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by BudgetCrash tests only";
    const TCrashChildDatabase db;
    const THousehold h = HouseholdOf(db.Ids());
    ASSERT_NE(h.Rub, 0);
    int n = int(db.Number(QStringLiteral("SELECT MAX(%1) FROM Budget").arg(DayNumberSql)));
    CrashChildReady();
    for (bool first = true;; first = false) {
        ++n;
        const std::unique_ptr<TBudget> budget = NewBudget(n, h);
        JournalledSave(db.Journal(), 2 * n, [&] {
            budget->Save();
            return QString::number(budget->Id());
        });
        if (first)
            CrashChildSays("saved");
        TBudget loaded;
        loaded.LoadById(budget->Id());
        EditBudget(loaded, n, h);
        JournalledSave(db.Journal(), 2 * n + 1, [&] {
            loaded.Save();
            return QString::number(loaded.Id());
        });
    }
}

class BudgetCrash : public TSaveCrashTest
{
protected:
    void SetUp() override
    {
        TSaveCrashTest::SetUp();
        if (HasFatalFailure())
            return;
        H.Rub = NewNamed<TMoneyType>("Российский рубль");
        H.Meat = NewNamed<TCommodity>("Говядина мраморная");
        H.Petrol = NewNamed<TCommodity>("Бензин АИ-95 на заправке");
        H.Bonus = NewNamed<TCommodity>("Премия по итогам года");
        H.Phone = NewNamed<TCommodity>("Мобильная связь и интернет");
        HandOver({H.Rub, H.Meat, H.Petrol, H.Bonus, H.Phone});
    }

    // The budget's nodes, node items and planned amounts, sorted, in the form of FirstState.
    QStringList StateOf(TId budget)
    {
        QStringList rows;
        for (const QString &r : Rows("SELECT n.IsIncome, n.Name, COALESCE(p.Name, '-') FROM BudgetNode n "
                                     "LEFT JOIN BudgetNode p ON p.Id = n.Parent WHERE n.Budget = ?",
                                     {budget}))
            rows << QStringLiteral("node|") + r;
        for (const QString &r : Rows("SELECT i.IsIncome, i.Item, i.ItemType, i.Deleted, COALESCE(p.Name, '-') "
                                     "FROM BudgetNodeItem i LEFT JOIN BudgetNode p ON p.Id = i.Parent "
                                     "WHERE i.Budget = ?",
                                     {budget}))
            rows << QStringLiteral("item|") + r;
        for (const QString &r : Rows("SELECT c.IsIncome, c.TargetType, COALESCE(n.Name, c.Target, '-'), "
                                     "c.ConstraintType, c.ConstrValue FROM BudgetConstraint c "
                                     "LEFT JOIN BudgetNode n ON c.TargetType = 2 AND n.Id = CAST(c.Target AS INTEGER) "
                                     "WHERE c.Budget = ?",
                                     {budget}))
            rows << QStringLiteral("constraint|") + r;
        rows.sort();
        return rows;
    }

    // Every budget whole, in a state its saves allow; nothing outside a budget.
    void Check(const TCrashJournal &journal) override
    {
        QSet<int> present;
        const QStringList budgets = Rows(QStringLiteral("SELECT %1, Id, Name FROM Budget ORDER BY 1").arg(DayNumberSql));
        for (const QString &row : budgets) {
            const QStringList cells = row.split(u'|');
            const int n = cells[0].toInt();
            SCOPED_TRACE(QStringLiteral("budget %1").arg(n).toStdString());
            EXPECT_FALSE(present.contains(n)) << "saved twice";
            present.insert(n);
            EXPECT_EQ(cells[2], QStringLiteral("Семейный бюджет Ивановых №%1").arg(n));
            const QStringList state = StateOf(cells[1].toLongLong());
            QStringList first = FirstState(n, H), edited = EditedState(n, H);
            first.sort();
            edited.sort();
            // What the journal allows: the edit if it was reported saved, either
            // if a kill cut it, else the first save's rows, which a budget never
            // saved must not have.
            const bool editDone = journal.Done.contains(2 * n + 1);
            const bool mayBeEdited = journal.MayHave(2 * n + 1);
            EXPECT_TRUE(journal.MayHave(2 * n)) << "never saved";
            if (state == edited) {
                EXPECT_TRUE(mayBeEdited) << "edited, but the edit was never saved";
            } else if (state == first) {
                EXPECT_FALSE(editDone) << "the edit was reported saved";
            } else {
                ADD_FAILURE() << "half saved:\n" << state.join(u'\n').toStdString();
            }
        }
        for (auto it = journal.Done.cbegin(); it != journal.Done.cend(); ++it)
            EXPECT_TRUE(present.contains(it.key() / 2)) << "budget " << it.key() / 2 << " was reported saved";
        for (const char *table : {"BudgetNode", "BudgetNodeItem", "BudgetConstraint"})
            EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Budget NOT IN (SELECT Id FROM Budget)")
                               .arg(QLatin1String(table))),
                      QStringList{"0"})
                << table << " rows without their budget";
    }

    THousehold H;
};

TEST_F(BudgetCrash, AKilledSaveOrEditLeavesTheBudgetWithAllItsNodesAndLinesAsOneSaveLeftThem)
{
    KillAndCheck(QStringLiteral("BudgetCrashChild.DISABLED_SaveAndEditBudgetsUntilKilled"), 20260412);
}

} // namespace UVLBudgetCrashTest
