#include "../../editors/MdiTestHost.h"
#include "../Classes/BudgetTestEnv.h"
#include "UDBEditorLookup.h"
#include "UVLBudgetNodeChildAddCard.h"
#include "UVLBudgetNodeChildEditCard.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <gtest/gtest.h>

// In roubles ("р."). Expenses: the group "Дом" with the groups "Свет" (100.00) and "Вода" (30.00, left out) and the commodity "Говядина".
class BudgetNodeChildCardTest : public BudgetData, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        BudgetData::SetUp();
        if (HasFatalFailure())
            return;
        TMoneyType rub;
        rub.LoadById(Rub);
        rub.SetAttrValue("Sign", QString("р."));
        rub.Save();
        dm = std::make_unique<TDM>();
        ShowMdiHost(900, 600);
        RegisterProgramForms({"BudgetNodeChildAddCard", "BudgetNodeChildEditCard"});
        Part = std::make_unique<TBudgetPartData>(Budget.get(), false);
        House = AddNode("Дом", nullptr);
        AddNode("Свет", House);
        Part->PlaceItem(bnitComm, House, true, Beef);
        Source("Свет")->SetConstraint(bctAmount, 100);
        Source("Вода", AddNode("Вода", House))->SetConstraint(bctAmount, 30);
        Source("Вода")->SetExcluded(true);
        Data = TBudgetCalcData::Create(&Loader);
        Calc = std::make_shared<TBudgetConstraintCalculator>(Data, Data, false);
        Facts = std::make_shared<TBudgetFactCalculator>(Data, false);
    }
    void TearDown() override
    {
        CloseAllForms();
        Part.reset();
        dm.reset();
        BudgetData::TearDown();
    }
    TBudgetNode *AddNode(const QString &name, TBudgetNode *parent)
    {
        TBudgetNode *n = Budget->Nodes->AddNode();
        n->SetAttrValue("Name", name);
        n->SetParentNode(parent);
        return n;
    }
    // The source of the node of that name (or of the given node).
    IBudgetLineSourcePtr Source(const QString &name, TBudgetNode *node = nullptr)
    {
        for (int i = 0; !node && i < Budget->Nodes->Count(); ++i)
            if (static_cast<TBudgetNode *>(Budget->Nodes->GetItem(i))->Name == name)
                node = static_cast<TBudgetNode *>(Budget->Nodes->GetItem(i));
        return MakeLineSource(Part.get(), node);
    }
    void Recalc() { Calc->SetRoot(MakeLineSource(Part.get(), nullptr)); }
    static void Choose(QButtonGroup *group, int id) { group->button(id)->click(); }

    std::unique_ptr<TDM> dm;
    TBudgetTestEmptyLoader Loader;
    TBudgetCalcData *Data = nullptr;
    std::unique_ptr<TBudgetPartData> Part;
    TBudgetNode *House = nullptr;
    std::shared_ptr<TBudgetConstraintCalculator> Calc;
    std::shared_ptr<TBudgetFactCalculator> Facts;
};

TEST_F(BudgetNodeChildCardTest, APartOfTheParentPreviewsItsAmount)
{
    const struct
    {
        TBudgetConstraintType ParentType;
        double Expected;
    } cases[] = {{bctAmount, 250}, {bctSummary, 0}};
    for (const auto &c : cases) {
        Source("Дом")->SetConstraint(c.ParentType, 1000);
        Recalc();
        auto *card = dynamic_cast<TfrmBudgetNodeChildAddCard *>(
            OpenBudgetNodeChildAddCard(Calc, Source("Дом"), nullptr, manager));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->ChosenType(), bctSummary);
        EXPECT_EQ(card->btnOK->text(), "Добавить");
        EXPECT_EQ(card->edMoneyType->text(), "р.");
        Choose(card->bgConstraintType, bctPart);
        EXPECT_TRUE(card->pnlPercent->isVisibleTo(card));
        card->Data()->SetAttrValue("ConstrPercent", 25);
        EXPECT_EQ(card->edConstrValue->text(), c.Expected ? "250,00" : "0,00") << c.ParentType;
        if (c.ParentType == bctAmount) {
            Shot(card, "BudgetNodeChildAddCard.png");
            card->Data()->SetAttrValue("Name", QString("Газ"));
            card->aOK->trigger();
            WindowTest::PumpEvents();
            EXPECT_EQ(Source("Газ")->GetElementType(), betNode);
            TBudgetConstraintType type = bctNone;
            double value = 0;
            Source("Газ")->GetConstraint(type, value);
            EXPECT_EQ(type, bctPart);
            EXPECT_EQ(value, 25);
        }
        CloseAllForms();
    }
}

TEST_F(BudgetNodeChildCardTest, TheEditCardSumsItsIncludedChildrenAndDeletesUncheckedLines)
{
    Recalc();
    bool created = false;
    auto *card = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Дом"), created, manager));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(card->Data()->Name, "Дом");
    EXPECT_EQ(card->ChosenType(), bctSummary);
    EXPECT_EQ(card->edConstrValue->text(), "100,00");
    EXPECT_TRUE(card->edConstrValue->ReadOnly());
    EXPECT_EQ(card->bgConstraintCalendar->button(bccInherited)->text(), "Наследуется (Да)");
    EXPECT_EQ(card->btnOK->text(), "Сохранить");
    EXPECT_EQ(FindGridColumn(card->Grid, "Included"), nullptr);
    EXPECT_EQ(card->Grid->Column(0)->TitleCaption(), "Название");
    // The same line brings the open card to the front.
    EXPECT_EQ(OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Дом"), created, manager), card);
    EXPECT_FALSE(created);

    TBudgetLines *lines = card->Lines();
    lines->GetLine(0)->SetAttrValue("Expanded", true);
    ASSERT_EQ(lines->Count(), 4);
    for (int i = 1; i < lines->Count(); ++i)
        if (lines->GetLine(i)->GetName() != "Свет")
            card->Grid->SetLineChecked(lines->GetLine(i), false);
    Shot(card, "BudgetNodeChildEditCard.png");
    card->aOK->trigger();
    WindowTest::PumpEvents();
    TBudgetLineSourceArray children;
    Source("Дом")->GetChildren(children);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.at(0)->GetName(), "Свет");
    EXPECT_TRUE(Part->FindNodeItem(bnitComm, Beef)->Deleted);
}
