/*
 * Drives the budget tile and its settings frame against a stored budget with one expense group and
 * one loaf line inside it. The fixture fixes the clock, saves the budget and keeps the target keys
 * of both lines; a test puts those keys into a module, shows the module in a frame and reads the
 * frame's lines back as text. Saves and deletions go through storage, where the registered
 * notifier lets an open tile follow them. The other tests cover the passed-time mark, the money
 * sign, the XML round trip and how the settings remember a choice.
 */
#include "../../editors/MdiTestHost.h"
#include "../Classes/BudgetSourceTestEnv.h"
#include "InfoModuleFrameHost.h"
#include "UKCoatedDataSet.h"
#include "UKObjectAsString.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysClock.h"
#include "UVLDM.h"
#include "UVLInfoBudgetFrame.h"
#include "UVLInfoBudgetSettingsFrame.h"
#include "UKDBEditorLookupPick.h"
#include "UVLBudgetCard.h"
#include "UVLItemSelectTree.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Today is 10 April 2026, the tenth day of a month of thirty.
class InfoBudgetModule : public BudgetSourceData, protected TMdiTestHost, protected TInfoModuleFrameHost
{
protected:
    void SetUp() override
    {
        BudgetSourceData::SetUp();
        // A fatal failure in the base setup returns only from that function, so without this check
        // the code below would use objects that were not built.
        if (HasFatalFailure())
            return;
        // The half is noon. The tile's passed share depends on this clock, so it is set before any
        // frame is shown.
        SetSystemClock([] { return EncodeDate(2026, 4, 10) + 0.5; });
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        Budget->SetAttrValue("AnchorDate", EncodeDate(2026, 1, 1));
        Food = AddNode("Питание");
        std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Part[0].get(), Food))
            ->AddChildComms({}, {Loaf});
        Budget->Save();
        // Both keys are read after the save. The loaf has no pointer of its own here: it is the
        // child AddChildComms put under the group, found by its displayed name.
        NodeKey = MakeLineSource(Part[0].get(), Food)->GetTargetKey();
        LoafKey = Child(MakeLineSource(Part[0].get(), Food), "Батон (проба)")->GetTargetKey();
        dm = std::make_unique<TDM>();
        ShowMdiHost(800, 600);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: windows first, then the data module, the
        // handler and the clock. The notifier is still null if SetUp returned early, hence the
        // check on it.
        CloseFrames();
        CloseAllForms();
        dm.reset();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        SetSystemClock(nullptr);
        BudgetSourceData::TearDown();
    }
    std::unique_ptr<TInfoBudgetModule> Module(const QStringList &expense)
    {
        auto m = std::make_unique<TInfoBudgetModule>();
        m->Name = QStringLiteral("Бюджет");
        m->Budget = Budget->Id();
        m->ExpenseItems->SetPersistentIds(expense);
        return m;
    }
    TfrInfoBudget *Show(TInfoBudgetModule *module) { return ShowFrame<TfrInfoBudget>(&manager, module, 420, 240); }
    // Income lines come first with a plus, expense lines follow with a minus, so one list
    // comparison checks the side, the name and the order together.
    static QStringList Names(TfrInfoBudget *frame)
    {
        QStringList names;
        for (const TInfoBudgetLine &line : frame->Grid()->IncomeLines())
            names << "+" + line.Name;
        for (const TInfoBudgetLine &line : frame->Grid()->ExpenseLines())
            names << "-" + line.Name;
        return names;
    }

    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
    TBudgetNode *Food = nullptr;
    QString NodeKey, LoafKey;
};

} // namespace

TEST_F(InfoBudgetModule, AGroupAndOneOfItsLinesShowInTreeOrderWithTheMarkAtThePassedShare)
{
    // The loaf is passed before its group on purpose: the expected order below is that of the
    // tree, not of the choice.
    auto m = Module({LoafKey, NodeKey});
    TfrInfoBudget *frame = Show(m.get());
    EXPECT_EQ(Names(frame), (QStringList{"-Питание", "-Батон (проба)"}));
    // Whole days count, today included. Elapsed time at noon would give 9.5/30 instead of 10/30.
    EXPECT_DOUBLE_EQ(frame->Grid()->PassedShare(), 10.0 / 30.0);
    Shot(host.get(), "info-budget.png");

    // The dotted mark at 10/30 of the bar's width, over the row above the bar.
    const QRect bar = frame->Grid()->BarRect(0);
    // QRect::right() is left plus width minus one, so the span here is the width less one. With
    // left 10 and right 309, x is 10 + qRound(99.67) = 110.
    const int x = bar.left() + qRound((bar.right() - bar.left()) * 10.0 / 30.0);
    const QImage image = frame->Grid()->viewport()->grab().toImage();
    // Counts the pixels of exactly the mark's grey in the top four rows of one column. Because the
    // mark is dotted, a single row could fall in a gap; four rows are enough to ask for more than
    // zero.
    const auto greyAt = [&image](int px) {
        int grey = 0;
        for (int y = 0; y < 4; ++y)
            grey += image.pixelColor(px, y) == QColor(128, 128, 128) ? 1 : 0;
        return grey;
    };
    // The two columns three pixels away must hold no grey, which proves a thin line at x rather
    // than a grey area around it.
    EXPECT_GT(greyAt(x), 0);
    EXPECT_EQ(greyAt(x - 3), 0);
    EXPECT_EQ(greyAt(x + 3), 0);

    // Nothing planned: an empty bar, one colour inside from end to end.
    ASSERT_EQ(frame->Grid()->ExpenseLines().at(0).Plan, 0.0);
    const int mid = bar.center().y();
    EXPECT_EQ(image.pixelColor(bar.left() + 3, mid), image.pixelColor(bar.right() - 3, mid));
}

// The figures bear the sign of the budget's money type, and follow it when the budget changes it.
TEST_F(InfoBudgetModule, TheFiguresBearTheSignOfTheBudgetsMoneyType)
{
    SetSign(Rub, "РУБЛ");
    SetSign(Usd, "ДОЛЛ");
    SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    // U joins the accounts because the spending below is made on it.
    Budget->SetAttrValue("Accounts", IdsToText({A, B, U}));
    Budget->Save();
    // 15 432,10 $ spent on the loaf on 3 April: 1 234 568,00 roubles at 80.
    SaveItems<TExpense>(U, Day(2026, 4, 3), {{Loaf, 1, 15432.10}});
    // The fact and the plan painted right of the line's name.
    const auto amounts = [](TfrInfoBudget *frame) {
        // The repaint is synchronous, so the texts read next belong to the current state. If no
        // painted text has a bracket, the empty result makes the comparison fail.
        frame->Grid()->viewport()->repaint();
        for (const TInfoTileText &text : frame->Grid()->ShownTexts().Texts())
            if (text.Whole.contains(u'('))
                return text.Whole.trimmed();
        return QString();
    };
    // Thousands are parted by non-breaking spaces, while the spaces before the sign and the
    // bracket are ordinary ones.
    const QString nbsp(QChar(0x00A0));
    auto m = Module({NodeKey});
    TfrInfoBudget *frame = Show(m.get());
    EXPECT_EQ(amounts(frame), "1" + nbsp + "234" + nbsp + "568,00 РУБЛ (0,00 РУБЛ)") << "a budget in roubles";
    Budget->SetAttrValue("MoneyType", Usd);
    Budget->Save();
    WindowTest::PumpEvents();
    // The spending was entered in dollars, so the figure is now the entered 15 432,10 with no rate
    // applied.
    EXPECT_EQ(amounts(frame), "15" + nbsp + "432,10 ДОЛЛ (0,00 ДОЛЛ)") << "the budget kept in dollars";
}

TEST_F(InfoBudgetModule, TheChosenLinesReadBackFromTheStoredText)
{
    // A target key holds #0, which no XML text can: the module keeps what its text keeps.
    ASSERT_TRUE(NodeKey.contains(QChar(0)));
    auto m = Module({NodeKey, LoafKey});
    // A null node stands for the income part as a whole, which the tile lists under the name
    // "Доходы".
    m->IncomeItems->SetPersistentIds({MakeLineSource(Part[1].get(), nullptr)->GetTargetKey()});
    TInfoBudgetModule read;
    XmlTextToObject(ObjectToXmlText(m.get()), &read);
    EXPECT_EQ(read.Budget, Budget->Id());
    EXPECT_EQ(read.ExpenseItems->PersistentIdList(), (QStringList{NodeKey, LoafKey}));
    EXPECT_EQ(read.IncomeItems->PersistentIdList(), m->IncomeItems->PersistentIdList());
    // The object read from the text is shown, not the source, so the restored keys must also still
    // lead to real lines.
    TfrInfoBudget *frame = Show(&read);
    EXPECT_EQ(Names(frame), (QStringList{"+Доходы", "-Питание", "-Батон (проба)"}));
}

TEST_F(InfoBudgetModule, SavingTheBudgetReloadsAndDeletingItEmptiesTheTileSilently)
{
    auto m = Module({NodeKey});
    TfrInfoBudget *frame = Show(m.get());
    ASSERT_EQ(Names(frame), QStringList{"-Питание"});
    {
        // The rename goes through a second copy loaded by id. The fixture's own object keeps the
        // old name, so the new one can reach the tile only from storage.
        TBudget b;
        b.LoadById(Budget->Id());
        ASSERT_TRUE(b.Nodes->HasItem(0));
        TBudgetNode *node = static_cast<TBudgetNode *>(b.Nodes->GetItem(0));
        node->SetAttrValue("Name", "Еда");
        b.Save();
    }
    // The test pumps no events before this check, so the tile has to be reloaded by the time Save
    // returns.
    EXPECT_EQ(Names(frame), QStringList{"-Еда"});
    // No answer is scripted, as the deletion is expected to raise no dialog.
    WindowTest::TDialogAnswerer none;
    DeleteById(TBudget::StoredClass(), Storage, Budget->Id());
    WindowTest::PumpEvents();
    EXPECT_EQ(Names(frame), QStringList());
    EXPECT_EQ(frame->LoadedBudget(), nullptr);
    // A module whose budget is gone shows an empty tile from the start.
    EXPECT_EQ(Names(Show(m.get())), QStringList());
}

TEST_F(InfoBudgetModule, SwitchingTheBudgetAwayAndBackRestoresTheChoiceAFirstSwitchClearsIt)
{
    auto other = NewTestBudget("Отпуск", Rub);
    other->SetAttrValue("AnchorDate", EncodeDate(2026, 1, 1));
    other->Save();
    auto m = Module({NodeKey});
    TfrInfoBudgetSettings settings;
    settings.resize(460, 420);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    TBudgetPartNode *node = settings.FindNode(false, NodeKey);
    ASSERT_NE(node, nullptr);
    TIdArray ids;
    settings.frExpenses->GetSelectedIdList(ids);
    EXPECT_EQ(ids, TIdArray{node->Id()});
    Shot(&settings, "info-budget-settings.png");

    // Does what a user's change of budget does: the field is set in edit mode, then the trees are
    // rebuilt for the new budget.
    const auto choose = [&settings](TId budget) {
        settings.codModule->Edit();
        settings.codModule->FieldByName("Budget")->SetValue(budget);
        settings.RebuildTrees();
    };
    choose(other->Id());
    // The module's list is empty at this point, so the choice that comes back below must have been
    // remembered by the settings frame.
    EXPECT_EQ(m->ExpenseItems->Count(), 0);
    choose(Budget->Id());
    ASSERT_EQ(m->ExpenseItems->Count(), 1);
    EXPECT_EQ(m->ExpenseItems->PersistentIdList(), QStringList{NodeKey});

    // A check in the tree adds the line's persistent id.
    TBudgetPartNode *loaf = settings.FindNode(false, LoafKey);
    ASSERT_NE(loaf, nullptr);
    settings.frExpenses->ToggleNode(loaf);
    // Compared as a set, since the order in which the keys were added does not matter here.
    EXPECT_EQ(m->ExpenseItems->PersistentIds(), (QSet<QString>{NodeKey, LoafKey}));
}

TEST_F(InfoBudgetModule, SavingTheBudgetInItsCardReloadsTheTile)
{
    RegisterProgramForms({"BudgetCard"});
    auto m = Module({NodeKey});
    TfrInfoBudget *frame = Show(m.get());
    ASSERT_EQ(Names(frame), QStringList{"-Питание"});
    TfrmCard *opened = nullptr;
    TfrmCard::OpenCard(manager, "BudgetCard", Budget->Id(), nullptr, &opened);
    auto *card = qobject_cast<TfrmBudgetCard *>(opened);
    ASSERT_NE(card, nullptr);
    // The edit stays in the budget held by the card until PerformOK, so the tile must still show
    // the old name on the next line.
    static_cast<TBudgetNode *>(card->GetBudget()->Nodes->GetItem(0))->SetAttrValue("Name", "Еда");
    EXPECT_EQ(Names(frame), QStringList{"-Питание"}); // not before it is saved
    card->PerformOK();
    WindowTest::PumpEvents();
    EXPECT_EQ(Names(frame), QStringList{"-Еда"});
}

TEST_F(InfoBudgetModule, TheBudgetEditorPicksFromTheBudgetList)
{
    TfrInfoBudgetSettings settings;
    const TDBPickerEditorButton *picker = nullptr;
    // The picker is searched for by type, so the test does not depend on its position among the
    // buttons. A null result means the editor has none.
    for (int i = 0; i < settings.edBudget->BuiltInButtons()->Count(); ++i)
        if (auto *b = dynamic_cast<TDBPickerEditorButton *>(settings.edBudget->BuiltInButtons()->Item(i)))
            picker = b;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->PickListRegInfoId, "BudgetSinglePickList");
}
