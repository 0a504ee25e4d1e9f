/*
 * Checks the tile that lists chosen income, expense and transfer plans and opens a new operation
 * from a plan's line. Plans are saved first and their ids kept in the fixture; Module writes the
 * chosen ids into three text fields, and the frame turns these into lines with separators between
 * the kinds. The tests read the lines back, click one of them, save a plan to see which frames
 * reload, and choose plans on the settings page. A counting subclass of the frame supplies the
 * number of loads.
 */
#include "InfoModuleTestEnv.h"

#include "UKObjectSelectList.h"
#include "UKUtil.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLInfoPlanFrame.h"
#include "UVLInfoPlanSettingsFrame.h"
#include "UVLMoneyTransferPlan.h"

#include <gtest/gtest.h>

namespace {

// Counts its loads.
class TCountingPlanFrame : public TfrInfoPlan
{
public:
    using TfrInfoPlan::TfrInfoPlan;
    int Loads = 0;

protected:
    void LoadData() override
    {
        ++Loads;
        TfrInfoPlan::LoadData();
    }
};

class InfoPlanModule : public TInfoModuleTest
{
protected:
    // P is the plan class and decides between income and expense. The plan gets a single line with
    // a quantity of 1, so its amount equals the price.
    template <class P>
    TId SavePlan(const QString &name, double price)
    {
        P plan;
        plan.SetAttrValue("Name", name);
        plan.SetAttrValue("MoneyType", Rub);
        plan.SetAttrValue("Account", A);
        TCoatedObject *line = plan.Items->Add();
        line->SetAttrValue("Comm", Misc);
        line->SetAttrValue("Qty", 1);
        line->SetAttrValue("Price", price);
        plan.Save();
        return plan.Id();
    }
    TId SaveTransferPlan(const QString &name, double amount)
    {
        TMoneyTransferPlan plan;
        plan.SetAttrValue("Name", name);
        plan.SetAttrValue("Source", A);
        plan.SetAttrValue("Dest", B);
        plan.SetAttrValue("CalcField", 0);
        plan.SetAttrValue("Amount", amount);
        plan.SetAttrValue("DestAmount", amount);
        plan.Save();
        return plan.Id();
    }
    // Two plans of each kind and one expense plan deleted.
    void SavePlans()
    {
        // This leaves one income plan, two expense plans and one transfer plan. Gone keeps the id
        // of a plan that has been deleted, for the case of a module that still refers to it.
        SalaryPlan = SavePlan<TIncomePlan>("Зарплата", 1000);
        Rent = SavePlan<TExpensePlan>("Аренда", 300);
        FoodPlan = SavePlan<TExpensePlan>("Продукты", 45.5);
        Card = SaveTransferPlan("На карту", 200);
        Gone = SavePlan<TExpensePlan>("Удаленный", 1);
        DeleteById(TExpensePlan::StoredClass(), Storage, Gone);
    }
    std::unique_ptr<TInfoPlanModule> Module(const TIdArray &incomes, const TIdArray &expenses,
                                            const TIdArray &transfers)
    {
        auto m = std::make_unique<TInfoPlanModule>();
        m->Name = QStringLiteral("Шаблоны");
        m->IncomePlans = IdsToText(incomes);
        m->ExpensePlans = IdsToText(expenses);
        m->MoneyTransferPlans = IdsToText(transfers);
        return m;
    }
    TId SalaryPlan = 0, Rent = 0, FoodPlan = 0, Card = 0, Gone = 0;
};

} // namespace

TEST_F(InfoPlanModule, TheLinesOfEachKindAndTheSeparatorsFollowTheChosenSets)
{
    SavePlans();
    Start();
    // Expenses carry a minus. A separator, read back as an empty name with 0.00, depends on which
    // id lists are filled and not on which lines exist: with only the deleted plan chosen, the
    // expense part has no line, yet the separators on both sides of it stay.
    const struct
    {
        const char *Name;
        TIdArray Incomes, Expenses, Transfers;
        QStringList Lines;
    } cases[] = {
        {"expenses only", {}, {Rent, FoodPlan}, {}, {"Аренда|-300.00|", "Продукты|-45.50|"}},
        {"incomes and transfers", {SalaryPlan}, {}, {Card}, {"Зарплата|1000.00|", "|0.00|", "На карту|200.00|"}},
        {"all three",
         {SalaryPlan},
         {FoodPlan},
         {Card},
         {"Зарплата|1000.00|", "|0.00|", "Продукты|-45.50|", "|0.00|", "На карту|200.00|"}},
        {"a deleted expense plan keeps its separators", {SalaryPlan}, {Gone}, {Card},
         {"Зарплата|1000.00|", "|0.00|", "|0.00|", "На карту|200.00|"}},
        {"nothing chosen", {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        auto m = Module(c.Incomes, c.Expenses, c.Transfers);
        auto *frame = Show<TfrInfoPlan>(m.get());
        EXPECT_EQ(Lines(frame), c.Lines) << c.Name;
        EXPECT_FALSE(frame->TextGrid()->ShowTotal());
        if (QLatin1String(c.Name) == QLatin1String("all three")) {
            TMoneyItemListData *items = frame->TextGrid()->Items();
            EXPECT_EQ(items->GetItem(0)->Color(), QColor(0, 128, 0));
            EXPECT_EQ(items->GetItem(2)->Color(), QColor(Qt::red));
            EXPECT_EQ(items->GetItem(4)->Color(), QColor(Qt::blue));
            EXPECT_EQ(items->GetItem(2)->MoneyType(), Rub);
            // An expense plan's key is "E" followed by its id, so the kind can be told from the
            // key alone. The separator checked next has an amount of 0 in the data but an empty
            // cell in the grid.
            EXPECT_EQ(items->GetItem(2)->Key(), QStringLiteral("E") + IdToStr(FoodPlan));
            EXPECT_EQ(frame->TextGrid()->GetCellText(items->GetItem(1), 1), QString());
            Shot(host.get(), "info-plans-text.png");
        }
        // The frame is deleted while its module still lives, as the module ends with this pass.
        // Taking it out of the list keeps a deleted frame from staying there.
        delete frame;
        frames.removeAll(frame);
    }
}

TEST_F(InfoPlanModule, AnExpensePlansLineOpensANewExpenseCardDatedToday)
{
    SavePlans();
    Start({"ExpenseCard"});
    auto m = Module({}, {Rent}, {});
    auto *frame = Show<TfrInfoPlan>(m.get());
    Lines(frame);
    TMoneyItemListGrid *grid = frame->TextGrid();
    ASSERT_TRUE(grid->OnItemClick);
    grid->OnItemClick(grid, grid->Items()->GetItem(0));
    WindowTest::PumpEvents();
    const QList<TfrmUnique *> cards = manager.FindInstances("ExpenseCard", QString());
    ASSERT_EQ(cards.size(), 1);
    auto *card = dynamic_cast<TfrmCard *>(cards.first());
    ASSERT_NE(card, nullptr);
    // The card holds an unsaved expense made from the plan: the account and the single line are
    // the plan's, while the date is today's.
    TStoredObject *expense = card->Object();
    EXPECT_TRUE(expense->IsNew());
    EXPECT_EQ(expense->GetAttrValue("TransferDate").AsDateTime(), Date());
    EXPECT_EQ(expense->GetAttrValue("Account").AsInt64(), A);
    EXPECT_EQ(static_cast<TExpense *>(expense)->Items->LoadedCount(), 1);
    // A separator line does nothing.
    frame->ExecuteTemplate(QString());
    EXPECT_EQ(manager.FindInstances("ExpenseCard", QString()).size(), 1);
}

TEST_F(InfoPlanModule, SavingAnExpensePlanRefreshesOnlyAModuleHoldingExpensePlans)
{
    SavePlans();
    Start();
    auto withExpenses = Module({}, {Rent}, {});
    auto withIncomes = Module({SalaryPlan}, {}, {Card});
    auto *expenses = Show<TCountingPlanFrame>(withExpenses.get());
    auto *incomes = Show<TCountingPlanFrame>(withIncomes.get());
    // Both frames are alive while the plan is saved, so the same save has to reach one and pass
    // the other by: exactly one more load for the module with the expense plan, none for the one
    // with an income and a transfer plan.
    const int expenseLoads = expenses->Loads, incomeLoads = incomes->Loads;
    TExpensePlan rent;
    rent.LoadById(Rent);
    rent.SetAttrValue("Name", "Аренда квартиры");
    rent.Save();
    EXPECT_EQ(expenses->Loads, expenseLoads + 1);
    EXPECT_EQ(incomes->Loads, incomeLoads);
    EXPECT_EQ(Lines(expenses), QStringList{"Аренда квартиры|-300.00|"});
}

TEST_F(InfoPlanModule, TheSettingsChooseThePlansOfEachKind)
{
    SavePlans();
    Start({"IncomePlanMultiPickList", "ExpensePlanMultiPickList", "MoneyTransferPlanMultiPickList"});
    auto m = Module({SalaryPlan}, {Rent, FoodPlan}, {});
    TfrInfoPlanSettings settings;
    settings.resize(420, 220);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    TObjectSelectListItems &items = settings.oslFIlter->Items();
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Item(0)->Ids(), (TIdArray{SalaryPlan}));
    EXPECT_EQ(items.Item(1)->Ids(), (TIdArray{Rent, FoodPlan}));
    EXPECT_EQ(items.Item(2)->SelectionPart(), QStringLiteral("Нет"));
    EXPECT_EQ(items.Item(2)->PickListRegInfoId(), QStringLiteral("MoneyTransferPlanMultiPickList"));
    Shot(&settings, "info-plans-settings.png");
    // The choice travels in steps: SetIds changes the list item, WriteToField puts it into the
    // edited field, and Post passes it on to the module. The module is therefore read only after
    // Post.
    items.Item(2)->SetIds({Card});
    items.Item(2)->WriteToField();
    settings.codModule->Post();
    EXPECT_EQ(m->MoneyTransferPlans, IdToStr(Card));
}
