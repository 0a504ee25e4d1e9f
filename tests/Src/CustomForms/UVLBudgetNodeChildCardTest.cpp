/*
 * Drives the cards that add and edit a child of a budget node through their real widgets in an MDI
 * window, and compares what they show with what the budget then holds. SetUp builds a small node
 * tree, a part over it and two calculators on shared data; Source turns a node name into the line
 * source a card is opened on. A test usually sets constraints, calls Recalc, opens a card, fills
 * it in and triggers OK, then reads the line source, the calculator or the database. Edits in an
 * open card stay out of the shared calculator, so a saved plan is read after another Recalc.
 */
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/BudgetTestEnv.h"
#include "UDBEditorLookup.h"
#include "UKCurrentUser.h"
#include "UKExceptionHandlers.h"
#include "UKFormSettings.h"
#include "UKGUIUtils.h"
#include "UVLBudgetNodeChildAddCard.h"
#include "UVLBudgetNodeChildEditCard.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

// In roubles ("р."). Expenses: the group "Дом" with the groups "Свет" (100.00) and "Вода" (30.00, left out) and the commodity "Говядина".
class BudgetNodeChildCardTest : public BudgetData, protected TMdiTestHost
{
protected:
    // The steps build on one another: Part stands on Budget, nodes must exist before Source can
    // find them, and both calculators take the same Data, which is made from Loader.
    void SetUp() override
    {
        BudgetData::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked about here before anything uses the budget.
        if (HasFatalFailure())
            return;
        // The sign is saved before a card opens because the add card's money type field is
        // compared with it.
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
        // The node is handed over directly, so the name is not searched for here; the next line
        // finds the same node by its name.
        Source("Вода", AddNode("Вода", House))->SetConstraint(bctAmount, 30);
        Source("Вода")->SetExcluded(true);
        Data = TBudgetCalcData::Create(&Loader);
        Calc = std::make_shared<TBudgetConstraintCalculator>(Data, Data, false);
        Facts = std::make_shared<TBudgetFactCalculator>(Data, false);
    }
    // Goes from the users to the used: open cards first, then the part their line sources were
    // made from, then dm, and the base class's budget last.
    void TearDown() override
    {
        CloseAllForms();
        Part.reset();
        dm.reset();
        BudgetData::TearDown();
    }
    // A null parent is how "Дом" is added; the other nodes of the fixture are given House.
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
        // The first node with the name wins, and a node passed in skips the loop. A name that is
        // not found leaves node null, which is also how Recalc asks for the root, so a misspelt
        // name is not reported here.
        for (int i = 0; !node && i < Budget->Nodes->Count(); ++i)
            if (static_cast<TBudgetNode *>(Budget->Nodes->GetItem(i))->Name == name)
                node = static_cast<TBudgetNode *>(Budget->Nodes->GetItem(i));
        return MakeLineSource(Part.get(), node);
    }
    // Starts the calculator again from the root of the part. Each test calls it before opening its
    // first card, and the preview test once more after OK to read the saved plan.
    void Recalc() { Calc->SetRoot(MakeLineSource(Part.get(), nullptr)); }
    // Typed into the card, which the user has brought to the front.
    static void Fill(QWidget *editor, const QString &text)
    {
        // Climbs from the field through its parents to the card that holds it. With several cards
        // open the field may lie in one that is behind, and the events are pumped so that the
        // change of window is over before the typing starts.
        for (QWidget *w = editor; w; w = w->parentWidget())
            if (auto *form = dynamic_cast<TfrmUnique *>(w)) {
                BringFormToFront(form);
                break;
            }
        WindowTest::PumpEvents();
        FillEditor(editor, text);
    }
    // A real click makes the group react as it does to the user. The ids are the constraint type
    // values, and the id must belong to the group because button() returns null for an unknown
    // one.
    static void Choose(QButtonGroup *group, int id) { group->button(id)->click(); }

    std::unique_ptr<TDM> dm;
    // Its address goes into Data, so it is declared before the calculators: members are destroyed
    // in reverse order and it outlives them.
    TBudgetTestEmptyLoader Loader;
    TBudgetCalcData *Data = nullptr;
    std::unique_ptr<TBudgetPartData> Part;
    TBudgetNode *House = nullptr;
    std::shared_ptr<TBudgetConstraintCalculator> Calc;
    std::shared_ptr<TBudgetFactCalculator> Facts;
};

TEST_F(BudgetNodeChildCardTest, APartOfTheParentPreviewsItsAmount)
{
    // A quarter of a parent planned at 1000 is 1000 * 25 / 100 = 250. A parent that sums its
    // children has no amount of its own to take a part of, so the same 25 percent shows 0.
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
        // A new line starts as the sum of its children until another type is chosen.
        EXPECT_EQ(card->ChosenType(), bctSummary);
        EXPECT_EQ(card->btnOK->text(), "Добавить");
        EXPECT_EQ(card->edMoneyType->text(), "р.");
        Choose(card->bgConstraintType, bctPart);
        // isVisibleTo asks whether the panel would show if the card did, so the answer does not
        // depend on the windows around it.
        EXPECT_TRUE(card->pnlPercent->isVisibleTo(card));
        // The percent is set on the data object, not typed, so this also checks that the amount
        // field follows a change of the data.
        card->Data()->SetAttrValue("ConstrPercent", 25);
        EXPECT_EQ(card->edConstrValue->text(), c.Expected ? "250,00" : "0,00") << c.ParentType;
        // Only the case with an amount goes on to OK; the other card is left unsaved and is closed
        // at the end of the loop.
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
            // The line stores the percentage, 25, and not the 250 it came to, so it keeps
            // following its parent.
            EXPECT_EQ(value, 25);
        }
        CloseAllForms();
    }
}

// A line's "Сумма" typed wrong and ended with Enter is told once, in the program's own box; the
// correction typed key by key right after it is what the saved budget holds.
TEST_F(BudgetNodeChildCardTest, ACorrectionTypedAfterTheBoxIsTheLinesAmount)
{
    // The earlier handler is kept so that it can be put back at the end of the test.
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler(nullptr);
    auto boxes = std::make_unique<TExceptionHandlers>();
    // Keyboard focus belongs to the active window, so typing has to wait until the host is active,
    // for at most a second.
    QApplication::setActiveWindow(&window);
    WindowTest::WaitUntil([&] { return window.isActiveWindow(); }, 1000);
    // What has the keyboard: the box's button while one is up, else the card's field.
    const auto keyboard = [this]() -> QWidget * {
        // The window system gives the keyboard back to the window under a closed box; the
        // offscreen one leaves no window active.
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(&window);
        // A modal box takes the keys before the card does. If nothing inside it has the focus, the
        // box itself gets them.
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal->focusWidget() ? modal->focusWidget() : modal;
        return WindowTest::KeyboardFocus();
    };
    // The target is looked up again for each character, so a box that came up halfway would
    // swallow the rest and the text compared afterwards would differ. Digits, separators and the
    // minus sign all fit into Latin-1.
    const auto type = [&](const QString &text) {
        for (const QChar c : text) {
            QWidget *target = keyboard();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
            WindowTest::PumpEvents();
        }
    };
    // One refusal of each kind: separators of another format, an amount 0,01 above the largest one
    // (922 337 203 685 477,58), and a negative amount. The second correction has sixteen digits,
    // so a loss of precision on the way to the database would show in Stored.
    const struct
    {
        const char *Refused, *Told, *Correction, *Stored;
    } cases[] = {{"1,234.56", "не является правильным числом", "1 000,00", "1000.00"},
                 {"922 337 203 685 477,59", "вне диапазона", "12 345 678 901 234,56", "12345678901234.56"},
                 {"-0,01", "", "0,01", "0.01"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Refused);
        // The names "Газ 1" to "Газ 3" differ because the query below finds the saved row by name,
        // and lines of earlier cases stay in the budget.
        const QString name = QString("Газ %1").arg(++n);
        Recalc();
        auto *card = dynamic_cast<TfrmBudgetNodeChildAddCard *>(
            OpenBudgetNodeChildAddCard(Calc, Source("Дом"), nullptr, manager));
        ASSERT_NE(card, nullptr);
        Fill(card->edName, name);
        // On its round mark: the button's middle lies past its short text, where a click misses it.
        QAbstractButton *amount = card->bgConstraintType->button(bctAmount);
        QTest::mouseClick(amount, Qt::LeftButton, Qt::NoModifier, QPoint(8, amount->height() / 2));
        WindowTest::PumpEvents();
        ASSERT_EQ(card->ChosenType(), bctAmount);
        card->edConstrValue->setFocus(Qt::MouseFocusReason); // as a click on it
        WindowTest::PumpEvents();
        ASSERT_EQ(keyboard(), card->edConstrValue) << keyboard()->metaObject()->className();
        // Select all and delete, so that the typed text replaces what the field held instead of
        // joining it.
        QTest::keyClick(card->edConstrValue, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(card->edConstrValue, Qt::Key_Delete);
        type(QString::fromUtf8(c.Refused));
        // The text must still be exactly as typed: nothing is refused or reformatted before the
        // entry is ended.
        ASSERT_EQ(card->edConstrValue->text(), QString::fromUtf8(c.Refused));
        {
            WindowTest::TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::Ok).ThenClick(QMessageBox::Ok); // the second would be one too many
            QTest::keyClick(keyboard(), Qt::Key_Return);
            WindowTest::WaitUntil([&] { return answers.Answered() > 0; });
            // Waiting on after the first answer gives a second box time to appear, which the count
            // on the next line would catch.
            WindowTest::PumpEvents(300);
            ASSERT_EQ(answers.SeenTexts().size(), 1) << answers.SeenTexts().join(" / ").toStdString();
            EXPECT_TRUE(answers.SeenTexts().first().contains(QString::fromUtf8(c.Told)))
                << answers.SeenTexts().first().toStdString();
            ASSERT_EQ(manager.FindInstances("BudgetNodeChildAddCard", QString()).size(), 1) << "the card stays open";
            EXPECT_EQ(card->edConstrValue->text(), QString::fromUtf8(c.Refused)) << "what was typed stays";
            EXPECT_EQ(keyboard(), card->edConstrValue);
            // Nothing is clicked first: the field must have got the keyboard back from the closed
            // box by itself.
            type(QString::fromUtf8(c.Correction));
            EXPECT_EQ(card->edConstrValue->text(), QString::fromUtf8(c.Correction));
            // Leaving the field ends the entry, and the number of answered boxes must still be one
            // afterwards.
            QTest::keyClick(keyboard(), Qt::Key_Tab);
            WindowTest::PumpEvents(100);
            EXPECT_EQ(answers.Answered(), 1) << answers.SeenTexts().join(" / ").toStdString();
        }
        {
            const WindowTest::TDialogAnswerer noBox;
            WindowTest::Click(card->btnOK);
            WindowTest::PumpEvents();
        }
        EXPECT_TRUE(manager.FindInstances("BudgetNodeChildAddCard", QString()).isEmpty()) << "the card stays open";
        // The card's OK changes the budget in memory; the query needs it written to the database.
        Budget->Save();
        // The cast to two decimals gives a fixed text, so 1 000,00 comes back as "1000.00",
        // followed by a space and the number of the constraint type. Target holds the node's id as
        // text, hence the cast in the join.
        EXPECT_EQ(Cell("SELECT CAST(CAST(c.ConstrValue AS NUMERIC(18, 2)) AS VARCHAR(32)) || ' ' || c.ConstraintType"
                       " FROM BudgetConstraint c JOIN BudgetNode n ON c.Target = CAST(n.Id AS VARCHAR(16))"
                       " WHERE n.Name = ?",
                       {name})
                      .AsString()
                      .toStdString(),
                  std::string(c.Stored) + " " + std::to_string(int(bctAmount)));
        CloseAllForms();
    }
    // The box handler goes before the earlier one is put back, so that the restored handler is set
    // last.
    boxes.reset();
    SetApplicationExceptionHandler(previous);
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
    // "Свет" gives 100 and "Говядина" has no plan; the 30 of "Вода" would make it 130 if left-out
    // lines were counted.
    EXPECT_EQ(card->edConstrValue->text(), "100,00");
    // A sum is computed from the children, so it cannot be typed over.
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
    // Starts at 1 to leave the edited line itself checked.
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
    // The commodity's item is still found after OK and carries a deleted mark, while its line is
    // gone from the children.
    EXPECT_TRUE(Part->FindNodeItem(bnitComm, Beef)->Deleted);
}

// Дом planned at 1000.00 with Свет at 10 percent of it: 100.00. Typing 2000 in the card shows Дом at
// 2000.00 and Свет at 200.00 in the card's lines before anything is saved; the budget's own
// calculator still plans 1000.00 and 100.00 until OK.
TEST_F(BudgetNodeChildCardTest, TheEditCardsLinesPreviewAChangedConstraintBeforeItIsSaved)
{
    Source("Дом")->SetConstraint(bctAmount, 1000);
    Source("Свет")->SetConstraint(bctPart, 10);
    Recalc();
    bool created = false;
    auto *card = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Дом"), created, manager));
    ASSERT_NE(card, nullptr);
    TBudgetLines *lines = card->Lines();
    lines->GetLine(0)->SetAttrValue("Expanded", true);
    // Searches the lines anew on each call, so it reads the current preview. A missing line gives
    // -1, which none of the plans expected here can equal.
    const auto planned = [lines](const QString &name) {
        for (int i = 0; i < lines->Count(); ++i)
            if (lines->GetLine(i)->GetName() == name)
                return lines->GetLine(i)->GetConstraintSum();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(planned("Дом"), 1000);
    EXPECT_DOUBLE_EQ(planned("Свет"), 100);
    Fill(card->edConstrValue, "2000");
    EXPECT_EQ(card->Data()->ConstrValue, 2000);
    EXPECT_DOUBLE_EQ(planned("Дом"), 2000);
    EXPECT_DOUBLE_EQ(planned("Свет"), 200);
    // The sum of the parts: Свет's 200 (Вода is left out, Говядина plans nothing).
    Choose(card->bgConstraintType, bctSummary);
    // "Свет" is 10 percent of a parent that now sums its children, so it has no amount to be taken
    // from and plans 0, and the sum over it is 0 as well.
    EXPECT_DOUBLE_EQ(planned("Дом"), 0);
    EXPECT_DOUBLE_EQ(planned("Свет"), 0);
    // Back to a typed amount, so that the larger plan is on show for the width checks and is what
    // OK saves.
    Choose(card->bgConstraintType, bctAmount);
    Fill(card->edConstrValue, "2000");
    Shot(card, "BudgetNodeChildEditCard-preview.png");
    // The previewed plan outgrew the 1 000 the column was fitted to: its bold root row shows whole.
    const int plan = FindGridColumn(card->Grid, "ConstraintSum")->Section();
    const QString rootPlan = card->Grid->model()->index(0, plan).data().toString();
    // simplified() turns the whitespace that groups the thousands into plain spaces, so the
    // comparison does not depend on which kind the format uses.
    EXPECT_EQ(rootPlan.simplified(), QStringLiteral("2 000,00"));
    EXPECT_TRUE(WindowTest::TextFitsColumn(card->Grid, rootPlan, card->Grid->columnWidth(plan), true))
        << card->Grid->columnWidth(plan);
    // Opened at its own size, the progress shows beside the plan and the fact without scrolling.
    const int progress = FindGridColumn(card->Grid, "Progress")->Section();
    // The column's right edge, its position plus its width, must lie within the visible area.
    EXPECT_LE(card->Grid->columnViewportPosition(progress) + card->Grid->columnWidth(progress),
              card->Grid->viewport()->width());
    // The preview belongs to the card: the shared calculator still gives 10 percent of 1000, not
    // of 2000.
    EXPECT_DOUBLE_EQ(Calc->GetPlannedValue(Source("Дом")), 1000);
    EXPECT_DOUBLE_EQ(Calc->GetPlannedValue(Source("Свет")), 100);
    card->aOK->trigger();
    WindowTest::PumpEvents();
    // The calculator is started again to take in the saved constraint: 2000, and 10 percent of it.
    Recalc();
    EXPECT_DOUBLE_EQ(Calc->GetPlannedValue(Source("Дом")), 2000);
    EXPECT_DOUBLE_EQ(Calc->GetPlannedValue(Source("Свет")), 200);
}

TEST_F(BudgetNodeChildCardTest, CaptionsFormatsAndButtonsAsTheCardsShowThem)
{
    Recalc();
    auto *add = dynamic_cast<TfrmBudgetNodeChildAddCard *>(OpenBudgetNodeChildAddCard(Calc, Source("Дом"), nullptr, manager));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), "Добавление бюджетной группы");
    Choose(add->bgConstraintType, bctPart);
    Fill(add->edConstrPercent, "25");
    // The data holds the bare number while the field adds two decimals and the percent sign.
    EXPECT_EQ(add->Data()->ConstrPercent, 25);
    EXPECT_EQ(add->edConstrPercent->text(), "25,00%");
    // A computed amount has no spin buttons; a typed one has.
    EXPECT_FALSE(add->edConstrValue->ShowButton());
    Shot(add, "BudgetNodeChildAddCard-percent.png");
    Choose(add->bgConstraintType, bctAmount);
    EXPECT_TRUE(add->edConstrValue->ShowButton());
    Choose(add->bgConstraintType, bctSummary);
    EXPECT_FALSE(add->edConstrValue->ShowButton());
    // The edit card opens while the add card is still up; the two do not replace each other.
    bool created = false;
    auto *edit = OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Свет"), created, manager);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), "Редактирование элемента");
}

// A plan takes what a money attribute of the model holds, never below zero, with the kernel's message.
TEST_F(BudgetNodeChildCardTest, APlanTakesTheRangeAndSignOfMoney)
{
    // Collects the messages of refused entries so that they can be compared as text.
    TCaughtExceptions caught;
    Recalc();
    bool created = false;
    auto *card = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Свет"), created, manager));
    ASSERT_NE(card, nullptr);
    // The cases run in order on one card, and Stored carries over: the two refusals leave the 100
    // from SetUp, 1234,567 is rounded to 1234.57, and 0 shows that the lower limit itself is
    // allowed. -700 lies within the money range and fails on the sign alone.
    const struct
    {
        const char *Typed;
        const char *Message; // empty: taken
        double Stored;
    } cases[] = {
        {"99999999999999999",
         "Значение вне диапазона денежного типа: от -922\u00A0337\u00A0203\u00A0685\u00A0477,58 до "
         "922\u00A0337\u00A0203\u00A0685\u00A0477,58",
         100},
        {"-700", "Значение должно быть больше или равно 0", 100},
        {"1234,567", "", 1234.57},
        {"0", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Cleared for each case, so that an accepted value is seen to add no message.
        caught.Messages.clear();
        Fill(card->edConstrValue, QString::fromUtf8(c.Typed));
        EXPECT_EQ(caught.Messages.join("; "), QString::fromUtf8(c.Message));
        if (*c.Message) {
            // The refused text stays where it was typed, for the user to mend.
            EXPECT_EQ(QApplication::focusWidget(), card->edConstrValue);
            // Puts the stored value back in place of the refused text, so the next case starts
            // from a valid field.
            card->edConstrValue->RefreshText();
        }
        EXPECT_DOUBLE_EQ(card->Data()->ConstrValue, c.Stored);
    }
    // A plan stored before the check is refused at OK, at its field.
    Source("Вода")->SetConstraint(bctAmount, -700);
    auto *old = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Вода"), created, manager));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->edConstrValue->text(), "-700,00");
    caught.Messages.clear();
    // The field was not touched, so the check must come from OK itself; the card staying visible
    // shows that nothing was closed over the refusal.
    old->aOK->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(caught.Messages, QStringList{"Значение должно быть больше или равно 0"});
    EXPECT_TRUE(old->isVisible());
}

// Size, position and the column layout come back with a card opened again.
TEST_F(BudgetNodeChildCardTest, TheCardsKeepTheirSizePositionAndColumns)
{
    // Form settings are kept per user, so a user is set before the cards open and taken away at
    // the end.
    SetSettingsUserId(User);
    AssociateFormSettings<TfrmBudgetNodeChildCard, TUniqueFormSizePosSettings>(manager);
    // The edit card gets settings of its own because it has grid columns to bring back besides its
    // size and position.
    AssociateFormSettings<TfrmBudgetNodeChildEditCard, TBudgetNodeChildEditCardSettings>(manager);
    Recalc();
    bool created = false;
    auto *edit = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Дом"), created, manager));
    ASSERT_NE(edit, nullptr);
    // Values are set by hand so that they can be told from the defaults when the card comes back.
    edit->SubWindow()->setGeometry(30, 20, 700, 520);
    edit->Grid->setColumnWidth(FindGridColumn(edit->Grid, "Name")->Section(), 150);
    edit->Grid->setColumnHidden(FindGridColumn(edit->Grid, "Remarks")->Section(), true);
    auto *add = dynamic_cast<TfrmBudgetNodeChildAddCard *>(OpenBudgetNodeChildAddCard(Calc, Source("Дом"), nullptr, manager));
    ASSERT_NE(add, nullptr);
    add->SubWindow()->move(60, 40);
    // The add card is only moved, so the size it opened with is what must return.
    const QSize addSize = add->SubWindow()->size();
    EXPECT_TRUE(edit->CloseForm());
    EXPECT_TRUE(add->CloseForm());
    WindowTest::PumpEvents();

    // Opened for "Свет" although "Дом" was closed: the layout goes with the kind of card, not with
    // the line it shows.
    edit = dynamic_cast<TfrmBudgetNodeChildEditCard *>(
        OpenBudgetNodeChildEditCard(Calc, Facts, nullptr, Source("Свет"), created, manager));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->SubWindow()->geometry(), QRect(30, 20, 700, 520));
    EXPECT_EQ(edit->Grid->columnWidth(FindGridColumn(edit->Grid, "Name")->Section()), 150);
    EXPECT_TRUE(edit->Grid->isColumnHidden(FindGridColumn(edit->Grid, "Remarks")->Section()));
    add = dynamic_cast<TfrmBudgetNodeChildAddCard *>(OpenBudgetNodeChildAddCard(Calc, Source("Дом"), nullptr, manager));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->SubWindow()->pos(), QPoint(60, 40));
    EXPECT_EQ(add->SubWindow()->size(), addSize);
    // The cards are closed while the user is still set, before the id goes back to 0.
    CloseAllForms();
    SetSettingsUserId(0);
}
