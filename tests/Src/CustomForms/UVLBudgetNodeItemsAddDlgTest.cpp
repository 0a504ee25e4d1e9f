/*
 * Tests the dialog that picks commodity groups and commodities from a tree and hands them to a
 * budget line. Some tests open it from the lines frame and look at the budget afterwards; another
 * opens it on a recorder and looks at the id lists it passes. Nodes are named by their path from a
 * top folder, and Check marks them the way a choice in the tree would. On OK the checked nodes
 * become one list of group ids and one of commodity ids, and the receiver places them.
 */
#include "../Frames/BudgetLinesFrameTestEnv.h"
#include "UKTreeLoader.h"
#include "UVLBudgetNodeItemsAddDlg.h"
#include "UVLItemSelectTree.h"
#include "WindowTestSupport.h"

#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

class BudgetNodeItemsAddDlgTest : public BudgetLinesFrameTestEnv
{
protected:
    BudgetNodeItemsAddDlgTest() : BudgetLinesFrameTestEnv(600, {"BudgetNodeItemsAddDlg"}) {}
    // The items dialog the frame opens for its root line.
    TfrmBudgetNodeItemsAddDlg *OpenFromFrame()
    {
        // The action works on the current line, so row 0, the root, is made current before it is
        // triggered.
        Frame->show();
        Frame->Grid->setCurrentIndex(Frame->Grid->model()->index(0, 1));
        EXPECT_TRUE(Frame->aAddChildComm->isEnabled());
        Frame->aAddChildComm->trigger();
        WindowTest::PumpEvents();
        // With no child window value(0) is null and so is the result; the tests assert on it
        // before they go on.
        return dynamic_cast<TfrmBudgetNodeItemsAddDlg *>(Frame->OpenChildWindows().value(0));
    }
    // The node of the dialog's tree by its names from a folder down.
    static TObjTreeObject *Node(TfrmBudgetNodeItemsAddDlg *dlg, const QStringList &path)
    {
        // Goes down one level for each name and takes the first child that matches. An empty path
        // gives the top of the tree, and a name missing at its level gives null even if it exists
        // deeper down.
        TObjTreeObject *node = dlg->Classifier();
        for (const QString &name : path) {
            TObjTreeObject *next = nullptr;
            TObjTree *children = node->Children();
            for (int i = 0; !next && children->HasItem(i); ++i)
                if (children->GetNode(i)->GetAttrValue("Name").AsString() == name)
                    next = children->GetNode(i);
            if (!next)
                return nullptr;
            node = next;
        }
        return node;
    }
    // The children of a node as "<object type> <name>" in tree order.
    static QStringList Children(TObjTreeObject *node)
    {
        // Groups and the two folders have type 0 and commodities type 1, so "1 Говядина (проба)"
        // is a commodity; the tests tell the kinds apart by this prefix.
        QStringList result;
        TObjTree *children = node->Children();
        for (int i = 0; children->HasItem(i); ++i)
            result << QString::number(children->GetNode(i)->ObjectType) + " "
                          + children->GetNode(i)->GetAttrValue("Name").AsString();
        return result;
    }
    void Check(TfrmBudgetNodeItemsAddDlg *dlg, const QStringList &path)
    {
        // A wrong path fails here with its text, but the ASSERT leaves only this function and the
        // test itself runs on.
        TObjTreeObject *node = Node(dlg, path);
        ASSERT_NE(node, nullptr) << path.join('/').toStdString();
        dlg->frCommGroups->ToggleNode(node);
    }
};

namespace {
// Keeps what the dialog hands over.
class UVLBudgetNodeItemsAddDlgTestRecorder : public IBudgetLineAddChildComms
{
public:
    // Keeps the lists of the latest call, and the counter shows whether it was the only one.
    void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) override
    {
        Groups = commGroupIds;
        Comms = commIds;
        ++Calls;
    }
    TIdArray Groups, Comms;
    int Calls = 0;
};
} // namespace

TEST_F(BudgetNodeItemsAddDlgTest, TheFoldersHoldTheTopGroupsAndTheCommoditiesWithoutAGroup)
{
    TfrmBudgetNodeItemsAddDlg *dlg = OpenFromFrame();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Добавление статей бюджета");
    EXPECT_EQ(dlg->btnOK->text(), "Добавить");
    // The order matters too: it is the tree order in which the checked nodes are handed over
    // later.
    EXPECT_EQ(Children(dlg->Classifier()), QStringList({"0 Неклассифицированные", "0 Все"}));

    const QStringList all = Children(Node(dlg, {"Все"}));
    EXPECT_TRUE(all.contains("0 Еда (проба)") && all.contains("0 Работа (проба)")) << all.join(", ").toStdString();
    for (const QString &child : all)
        EXPECT_TRUE(child.startsWith("0 ")) << child.toStdString(); // groups only
    // "Мясо" lies under "Еда", so it must not be repeated among the top groups.
    EXPECT_FALSE(all.contains("0 Мясо (проба)"));

    const QStringList loose = Children(Node(dlg, {"Неклассифицированные"}));
    for (const char *name : {"1 Разное (проба)", "1 Перевод (проба)", "1 Комиссия (проба)"})
        EXPECT_TRUE(loose.contains(name)) << name;
    for (const QString &child : loose)
        EXPECT_TRUE(child.startsWith("1 ")) << child.toStdString(); // commodities only
    // "Говядина" has a group, "Мясо", and so does not belong with the loose commodities.
    EXPECT_FALSE(loose.contains("1 Говядина (проба)"));

    const struct
    {
        QStringList Path, Children;
    } cases[] = {
        {{"Все", "Еда (проба)"}, {"0 Мясо (проба)", "0 Хлеб (проба)"}},
        {{"Все", "Еда (проба)", "Мясо (проба)"}, {"1 Говядина (проба)"}},
        {{"Все", "Работа (проба)"}, {"1 Зарплата (проба)"}},
        // A commodity's id may be a group's id: it has no children all the same.
        {{"Все", "Еда (проба)", "Мясо (проба)", "Говядина (проба)"}, {}},
    };
    for (const auto &c : cases) {
        TObjTreeObject *node = Node(dlg, c.Path);
        ASSERT_NE(node, nullptr) << c.Path.join('/').toStdString();
        EXPECT_EQ(Children(node), c.Children) << c.Path.join('/').toStdString();
    }
    Check(dlg, {"Все", "Еда (проба)", "Хлеб (проба)"});
    TfrTreeLoader *tree = dlg->frCommGroups->frItems;
    // Opens the top rows for the picture; nothing is checked after it.
    for (int row = 0; row < tree->tvTree->model()->rowCount(); ++row)
        tree->ExpandNode(tree->tvTree->model()->index(row, 0), true, false);
    Shot(dlg, "BudgetNodeItemsAddDlg.png");
}

TEST_F(BudgetNodeItemsAddDlgTest, TheCheckedNodesGoToTheLineAsGroupsAndCommoditiesInTreeOrder)
{
    // In the second case "Зарплата" is checked first but Beef comes first in the result: the order
    // follows the tree, not the clicks. In the third, "Хлеб" is dropped because "Еда" above it is
    // checked. A checked folder is passed as a group id of its own.
    const struct
    {
        QList<QStringList> Checked;
        TIdArray Groups, Comms;
    } cases[] = {
        {{{"Неклассифицированные", "Разное (проба)"}, {"Все", "Еда (проба)", "Мясо (проба)"}}, {Meat}, {Misc}},
        {{{"Все", "Работа (проба)", "Зарплата (проба)"}, {"Все", "Еда (проба)", "Мясо (проба)", "Говядина (проба)"}},
         {},
         {Beef, Salary}},
        // A checked group stands for everything below it.
        {{{"Все", "Еда (проба)", "Хлеб (проба)"}, {"Все", "Еда (проба)"}}, {Food}, {}},
        {{{"Все"}, {"Неклассифицированные"}}, {0, -12345}, {}},
    };
    for (const auto &c : cases) {
        // A new recorder for each case, so its count of calls belongs to this dialog alone.
        auto recorder = std::make_shared<UVLBudgetNodeItemsAddDlgTestRecorder>();
        auto *dlg = dynamic_cast<TfrmBudgetNodeItemsAddDlg *>(OpenBudgetNodeItemsAddDlg(recorder, nullptr, manager));
        ASSERT_NE(dlg, nullptr);
        for (const QStringList &path : c.Checked)
            Check(dlg, path);
        dlg->aOK->trigger();
        WindowTest::PumpEvents();
        EXPECT_EQ(recorder->Calls, 1);
        EXPECT_EQ(recorder->Groups, c.Groups);
        EXPECT_EQ(recorder->Comms, c.Comms);
        // OK must also close the dialog, so that the next case starts with none open.
        EXPECT_TRUE(manager.AllInstances().isEmpty());
    }
}

TEST_F(BudgetNodeItemsAddDlgTest, ChoosingItemsAddsTheirLinesToTheFrame)
{
    TBudgetLines *lines = Frame->Lines();
    // Expanded beforehand, so that lines added under the root show up in the list.
    lines->GetLine(0)->SetAttrValue("Expanded", true);
    ASSERT_EQ(lines->Count(), 2); // the root and "Дом"
    TfrmBudgetNodeItemsAddDlg *dlg = OpenFromFrame();
    ASSERT_NE(dlg, nullptr);
    Check(dlg, {"Все", "Еда (проба)", "Хлеб (проба)"});
    Check(dlg, {"Неклассифицированные", "Разное (проба)"});
    dlg->aOK->trigger();
    WindowTest::PumpEvents();
    EXPECT_TRUE(manager.AllInstances().isEmpty());
    // "Хлеб" is a group and "Разное" a commodity: each must be stored as its own kind of item,
    // directly under the root.
    EXPECT_EQ(PlacedAt(bnitCommGroup, Bread), "root");
    EXPECT_EQ(PlacedAt(bnitComm, Misc), "root");
    QStringList shown;
    // Starts at 1 to skip the root line.
    for (int i = 1; i < lines->Count(); ++i)
        shown << lines->GetLine(i)->GetName();
    EXPECT_EQ(shown, QStringList({"Дом", "Хлеб (проба)", "Разное (проба)"}));
}

TEST_F(BudgetNodeItemsAddDlgTest, CancellingTheDialogOrTheConflictQuestionAddsNothing)
{
    // The first round cancels the dialog at once; the second presses OK, cancels the question that
    // follows and then the dialog. Both must leave the budget as it was, which also lets the
    // second round start from the same state.
    for (bool viaQuestion : {false, true}) {
        const int items = Budget->Items->Count();
        TfrmBudgetNodeItemsAddDlg *dlg = OpenFromFrame();
        ASSERT_NE(dlg, nullptr);
        Check(dlg, {"Все", "Еда (проба)"}); // "Говядина" below it is placed under "Дом"
        // Set up before OK is triggered, because the question comes up during that call and needs
        // its answer ready.
        WindowTest::TDialogAnswerer answers;
        if (viaQuestion) {
            answers.ThenClick(QMessageBox::Cancel);
            dlg->aOK->trigger();
            WindowTest::PumpEvents();
            EXPECT_EQ(answers.Answered(), 1);
            // The dialog stays open for another choice.
            EXPECT_EQ(manager.AllInstances().size(), 1);
            dlg->aCancel->trigger();
        } else
            dlg->aCancel->trigger();
        WindowTest::PumpEvents();
        EXPECT_TRUE(manager.AllInstances().isEmpty()) << viaQuestion;
        EXPECT_EQ(Budget->Items->Count(), items) << viaQuestion;
        // "-" stands for an item placed nowhere, and "Говядина" must not have been moved away from
        // "Дом".
        EXPECT_EQ(PlacedAt(bnitCommGroup, Food), "-") << viaQuestion;
        EXPECT_EQ(PlacedAt(bnitComm, Beef), "Дом") << viaQuestion;
    }
}
