/*
 * Drives the budget lines frame and the wrapper that adds commodities and groups to a budget node,
 * with the message boxes answered by the test. An answerer has to exist before the call that opens
 * a box, since that call does not return until the box is closed. Placements are read back as
 * text: a node's name, "root" for the top level, or "-" for none. Edit cards opened from the frame
 * are counted in the form manager.
 */
#include "BudgetLinesFrameTestEnv.h"
#include "UKApplication.h"
#include "UVLBudgetCalculator.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

class BudgetLinesFrameTest : public BudgetLinesFrameTestEnv
{
protected:
    BudgetLinesFrameTest() : BudgetLinesFrameTestEnv(500, {"BudgetNodeChildEditCard"}) {}
    void SetUp() override
    {
        BudgetLinesFrameTestEnv::SetUp();
        // The base SetUp may have failed before it made the frame.
        if (Frame)
            Frame->resize(900, 300);
    }
    // Returns a reference into WrapperObject, so it is good until the next call replaces it. The
    // line source is kept in a member too. A null node means the root of the budget.
    IBudgetLineAddChildComms &Wrapper(TBudgetNode *node)
    {
        TBudgetLineSourcePtrHolder = MakeLineSource(Part(), node);
        WrapperObject = std::make_shared<TBudgetLineAddChildCommsWrapper>(
            std::dynamic_pointer_cast<IBudgetLineAddChildComms>(TBudgetLineSourcePtrHolder), Frame->Lines());
        return *WrapperObject;
    }
    IBudgetLineSourcePtr TBudgetLineSourcePtrHolder;
    std::shared_ptr<TBudgetLineAddChildCommsWrapper> WrapperObject;
};

TEST_F(BudgetLinesFrameTest, AGroupHoldingAPlacedCommodityAsksWhetherToMoveIt)
{
    // Yes takes the commodity's own placement away, so it goes with its group. No places the group
    // and leaves the commodity in "Дом". Cancel changes nothing.
    const struct
    {
        QMessageBox::StandardButton Answer;
        const char *Group, *Beef;
    } cases[] = {
        {QMessageBox::Yes, "root", "-"},
        {QMessageBox::No, "root", "Дом"},
        {QMessageBox::Cancel, "-", "Дом"},
    };
    for (const auto &c : cases) {
        // The previous answer changed the placements, so each case starts again with just the
        // commodity in "Дом".
        Budget->Items->Clear();
        Part()->PlaceItem(bnitComm, House, true, Beef);
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(c.Answer);
        // Calls that may be answered with Cancel run guarded; those answered with Yes or No alone,
        // or with no question at all, are made directly.
        RunGuarded(nullptr, [&] { Wrapper(nullptr).AddChildComms({Food}, {}); });
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.SeenTexts().value(0).contains("Дом - Говядина (проба)\r\nВы хотите"))
            << answers.SeenTexts().value(0).toStdString();
        EXPECT_EQ(PlacedAt(bnitCommGroup, Food), c.Group) << c.Answer;
        EXPECT_EQ(PlacedAt(bnitComm, Beef), c.Beef) << c.Answer;
    }
}

TEST_F(BudgetLinesFrameTest, ACommodityBelowAPlacedGroupIsPlacedHereOnlyOnYes)
{
    Budget->Items->Clear();
    Part()->PlaceItem(bnitCommGroup, House, true, Food);
    // The budget is cleared once, before the loop, so No has to come first: it places nothing and
    // leaves the same start for Yes. In the other order the commodity would already be at the
    // root.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(answer);
        Wrapper(nullptr).AddChildComms({}, {Beef});
        EXPECT_EQ(answers.SeenTexts().value(0).count("Дом - Говядина (проба)"), 1);
        EXPECT_EQ(PlacedAt(bnitComm, Beef), answer == QMessageBox::Yes ? "root" : "-");
        EXPECT_EQ(PlacedAt(bnitCommGroup, Food), "Дом");
    }
}

TEST_F(BudgetLinesFrameTest, MoreThanFiveConflictsListFiveAndAnEllipsis)
{
    // The budget is not cleared here: these five placements come on top of those the fixture made,
    // which takes the list beyond its limit.
    for (TId group : {Meat, Bread, Job})
        Part()->PlaceItem(bnitCommGroup, House, true, group);
    for (TId comm : {Loaf, Salary})
        Part()->PlaceItem(bnitComm, House, true, comm);
    WindowTest::TDialogAnswerer answers;
    answers.ThenClick(QMessageBox::Cancel);
    // The id stands for the group of all commodities, so every placed group or commodity conflicts
    // with it.
    RunGuarded(nullptr, [&] { Wrapper(nullptr).AddChildComms({-12345}, {}); });
    const QString text = answers.SeenTexts().value(0);
    // A listed conflict reads "node - item", so the separators count the listed conflicts.
    EXPECT_EQ(text.count(" - "), 5) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\n...\r\nВы хотите")) << text.toStdString();
}

TEST_F(BudgetLinesFrameTest, AGroupAddedAgainRevivesItsDeletedCommoditySilently)
{
    Budget->Items->Clear();
    // The commodity was deleted from the budget, then its group.
    Part()->PlaceItem(bnitComm, nullptr, false, Beef);
    Part()->PlaceItem(bnitCommGroup, nullptr, false, Food);
    // No answer is prepared; the answerer is there to show that no box appeared.
    WindowTest::TDialogAnswerer none;
    Wrapper(House).AddChildComms({Food}, {});
    EXPECT_EQ(none.Answered(), 0);
    // The commodity gets no placement of its own back. Its deletion mark no longer stands in the
    // way, and it comes in through the group.
    EXPECT_EQ(PlacedAt(bnitComm, Beef), "-");
    EXPECT_EQ(PlacedAt(bnitCommGroup, Food), "Дом");
}

TEST_F(BudgetLinesFrameTest, DeletingAGroupClosesTheCardsOfItsLines)
{
    TBudgetLines *lines = Frame->Lines();
    lines->GetLine(0)->SetAttrValue("Expanded", true);
    lines->GetLine(1)->SetAttrValue("Expanded", true);
    ASSERT_EQ(lines->Count(), 3);
    Frame->show();
    EXPECT_FALSE(Frame->aDelete->isEnabled()); // the root
    Frame->Grid->setCurrentIndex(Frame->Grid->model()->index(2, 1));
    // Opens the card of the line inside the group first, then that of the group, so that the
    // deletion has two cards to close.
    Frame->EditLine();
    Frame->Grid->setCurrentIndex(Frame->Grid->model()->index(1, 1));
    EXPECT_TRUE(Frame->aDelete->isEnabled());
    Frame->EditLine();
    ASSERT_EQ(manager.AllInstances().size(), 2);
    Frame->EditLine(); // the open card comes to the front
    ASSERT_EQ(manager.AllInstances().size(), 2);
    Shot(Frame.get(), "BudgetLinesFrame.png");
    Shot(manager.AllInstances().value(0), "BudgetLinesFrame-EditCard.png");
    {
        // The block ends this answerer before the next one is made, so that two of them never wait
        // for the same box.
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        Frame->DeleteLine();
        EXPECT_EQ(lines->Count(), 3);
    }
    WindowTest::TDialogAnswerer answers;
    answers.ThenClick(QMessageBox::Yes);
    Frame->DeleteLine();
    // Gives the cards a turn of the event loop to finish closing before they are counted.
    WindowTest::PumpEvents();
    EXPECT_EQ(lines->Count(), 1);
    EXPECT_TRUE(manager.AllInstances().isEmpty());
    EXPECT_TRUE(Frame->OpenChildWindows().isEmpty());
}

TEST_F(BudgetLinesFrameTest, HidingZeroLinesKeepsTheFrameLoaded)
{
    TBudgetLines *lines = Frame->Lines();
    lines->GetLine(0)->SetAttrValue("Expanded", true);
    EXPECT_EQ(lines->Count(), 2);
    Frame->edHideZeroLines->setChecked(true);
    EXPECT_TRUE(lines->HideZeroLines);
    EXPECT_TRUE(Frame->edHideZeroLines->font().bold());
    // The group has no figures and goes; the root stays, though it is a line as well.
    EXPECT_EQ(lines->Count(), 1);
    EXPECT_EQ(Frame->lblUnplannedCommsFact->text(), "Неучтенные расходы:");
    // Compared with its own earlier value, because the steps above may have refreshed the frame an
    // unknown number of times.
    const qint64 before = Frame->RefreshCounter();
    Frame->Refresh();
    EXPECT_EQ(Frame->RefreshCounter(), before + 1);
}
