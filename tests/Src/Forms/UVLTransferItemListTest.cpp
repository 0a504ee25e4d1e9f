/*
 * Database-backed tests for the form that lists income and expense lines together. The fixture
 * creates one income and two expenses, shows an MDI host, registers the list and card forms with
 * the test's manager and sets the row colours. Each test opens the list and reads its row objects
 * through Lines. From there the tests change the filter, trigger the edit and delete actions or
 * change a colour, and look at totals, cards, tables and cell backgrounds.
 */
#include "../../editors/EditorTestSupport.h"
#include "OperationTestEnv.h"
#include "UKDefaultSettingsManager.h"
#include "UVLEarnSpendCard.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLTransactionColorSettings.h"
#include "UVLTransferItemList.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

using namespace WindowTest;

namespace {

class TransferItemLists : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the documents would be created on a half-built environment.
        if (HasFatalFailure())
            return;
        C = NewAccount("Заначка", Rub);
        Earned = NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, 1, 250, "премия"}}, Ann);
        // Two at 50 make 100 and the discount takes 10, so this line counts as 90. It is the only
        // document on account C, which lets a filter on that account single it out.
        Spent = NewDoc<TExpense>(C, Day(2026, 3, 2), {{Bread, 2, 50, {}}}, Bob,
                                 [](TExpense &e) { e.SetAttrValue("Disc", 10.0); });
        Lone = NewDoc<TExpense>(B, Day(2026, 3, 3), {{Milk, 1, 30, {}}}, Ann);
        MakeDM();
        ShowMdiHost(1100, 700);
        RegisterTransferItemList(manager);
        // The real document cards, so that opening a row lands on its line.
        for (const char *id : {"IncomeCard", "ExpenseCard"})
            if (TRegInfo *reg = GetFormManager().FindRegInfo(QLatin1String(id)))
            {
                TRegInfo copy;
                copy.Id = reg->Id;
                copy.FormClass = reg->FormClass;
                copy.Register(manager);
            }
        colors = GetDefaultSettingsManager()->GetNode<TTransactionColorSettings>();
        // Colours keep red in the lowest byte. This green reads the same in either order, while
        // the null below means expense rows get no background at all.
        colors->SetAttrValue("IncomeColor", 0x00C0FFC0);
        colors->SetAttrValue("ExpenseColor", TVariant::Null());
    }

    void TearDown() override
    {
        EXPECT_TRUE(boxes.Messages.isEmpty()) << boxes.Messages.join("; ").toStdString();
        TOperationDbTest::TearDown();
    }

    TfrmTransferItemList *OpenItems() { return OpenList<TfrmTransferItemList>("TransferItemList"); }
    static QList<TTransferItemInList *> Lines(TfrmList *list)
    {
        QList<TTransferItemInList *> lines;
        // Walks by HasItem instead of a count. The cast is unchecked, so the list passed in must
        // hold TTransferItemInList objects. Tests call this again after a filter change or a
        // deletion instead of keeping old pointers.
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            lines << static_cast<TTransferItemInList *>(list->Collection()->GetItem(i));
        return lines;
    }
    TId LineOf(TId document, const QString &table, const QString &column)
    {
        // Only the id is bound; table and column go into the SQL text. Without an ORDER BY the row
        // is definite only for documents with one line, as all three here are.
        return Cell(QString("SELECT FIRST 1 Id FROM %1 WHERE %2 = ?").arg(table, column), {document}).AsInt64();
    }

    // What would otherwise wait in a modal box.
    TCaughtExceptions boxes;
    TTransactionColorSettings *colors = nullptr;
    TId C = 0, Earned = 0, Spent = 0, Lone = 0;
};

} // namespace

TEST_F(TransferItemLists, LinesOfBothKindsWithTheirDocumentsValues)
{
    auto *list = OpenItems();
    ASSERT_TRUE(list);
    const QList<TTransferItemInList *> lines = Lines(list);
    // The indexing below needs exactly three rows, hence ASSERT.
    ASSERT_EQ(lines.size(), 3);
    // Newest first.
    EXPECT_EQ(lines[0]->Id(), LineOf(Lone, "ExpenseItem", "Expense"));
    TTransferItemInList *spent = lines[1];
    EXPECT_EQ(spent->TransferItemType, 1);
    EXPECT_DOUBLE_EQ(spent->Total().ToDouble(), -90) << "the line's 100 less its share of the discount";
    EXPECT_EQ(spent->Account, C);
    EXPECT_EQ(spent->MoneyType, Rub);
    EXPECT_EQ(spent->UserVL, Bob);
    EXPECT_EQ(spent->TransferDate(), Day(2026, 3, 2));
    EXPECT_DOUBLE_EQ(spent->Qty(), 2);
    EXPECT_EQ(spent->GetAttrValue("Comm2").AsInt64(), Bread);
    TTransferItemInList *earned = lines[2];
    EXPECT_EQ(earned->TransferItemType, 0);
    EXPECT_DOUBLE_EQ(earned->Total().ToDouble(), 250);
    EXPECT_EQ(earned->Remarks, "премия");
    EXPECT_EQ(earned->GetAttrValue("Comm2").AsInt64(), 0) << "income lines have no unit";
    EXPECT_TRUE(earned->IsAttrNull("Qty") || earned->Qty() == 0);

    // The current row opens its document.
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(spent->Id())));
    EXPECT_EQ(list->GetCurrentId(), Spent);
    EXPECT_EQ(list->GetCardFormId(), "ExpenseCard");

    // Totals over the account of the discounted expense.
    TOperationListFilter *f = list->GetFilter();
    // With account C only the discounted expense remains: no income, 90 spent, and a balance of 0
    // - 90 = -90.
    f->SetAttrValue("Account", QString::number(C));
    auto *income = RequireWidget<TfrMoneyTypeTotalsGrid>(list->frTotals, "frIncome");
    auto *expense = RequireWidget<TfrMoneyTypeTotalsGrid>(list->frTotals, "frExpense");
    auto *balance = RequireWidget<TfrMoneyTypeTotalsGrid>(list->frTotals, "frBalance");
    EXPECT_TRUE(balance->Totals()->UsesAggregate());
    EXPECT_EQ(income->Totals()->Count(), 0);
    EXPECT_DOUBLE_EQ(expense->Totals()->ValueOf(Rub), 90);
    EXPECT_DOUBLE_EQ(balance->Totals()->ValueOf(Rub), -90);

    // The user of a line is its document's.
    f->BeginChange();
    // Ann has no document on account C, so that condition has to go or the list would be empty.
    f->SetAttrValue("Account", TVariant::Null());
    f->SetAttrValue("UserVL", Ann);
    f->EndChange();
    // Holds user ids, newest line first: Ann's expense of 30, then her income of 250, which leaves
    // a balance of 220.
    QList<TId> docs;
    for (TTransferItemInList *line : Lines(list))
        docs << line->UserVL;
    EXPECT_EQ(docs, (QList<TId>{Ann, Ann}));
    EXPECT_DOUBLE_EQ(income->Totals()->ValueOf(Rub), 250);
    EXPECT_DOUBLE_EQ(expense->Totals()->ValueOf(Rub), 30);
    EXPECT_DOUBLE_EQ(balance->Totals()->ValueOf(Rub), 220);
}

TEST_F(TransferItemLists, RowsOpenOnTheirLineAndDeleteOnlyTheLine)
{
    auto *list = OpenItems();
    ASSERT_TRUE(list);
    TCaughtExceptions caught;
    QStringList offered;
    for (QAction *a : list->pmAdd->actions())
        offered << a->objectName();
    EXPECT_EQ(offered, (QStringList{"miAddIncomeCard", "miAddExpenseCard"}));
    EXPECT_EQ(list->tlbNew->menu(), list->pmAdd);

    const TId line = LineOf(Spent, "ExpenseItem", "Expense");
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(line)));
    list->aEdit->trigger();
    PumpEvents();
    // value(0) gives null when no card is open for that document, and the cast passes null on to
    // the assertion.
    auto *card = dynamic_cast<TfrmEarnSpendCard *>(manager.FindInstances("ExpenseCard", QString::number(Spent)).value(0));
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->ccdItems->CurrentObject());
    EXPECT_EQ(IdOfObject(card->ccdItems->CurrentObject()), line);
    card->SubWindow()->close();
    PumpEvents();

    // The only line of a document goes; the document stays, empty.
    const TId lone = LineOf(Lone, "ExpenseItem", "Expense");
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(lone)));
    {
        // Must exist before the trigger, since the modal confirmation box blocks inside it until
        // answered.
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        list->aDelete->trigger();
        PumpEvents();
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ExpenseItem WHERE Expense = ?", {Lone}).AsInteger(), 0);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Expense WHERE Id = ?", {Lone}).AsInteger(), 1);
    // The stored total falls from 30 to 0 along with the line.
    EXPECT_DOUBLE_EQ(Cell("SELECT Total FROM Expense WHERE Id = ?", {Lone}).AsDouble(), 0);
    EXPECT_EQ(Lines(list).size(), 2) << "the list reloaded";
}

TEST_F(TransferItemLists, RowColoursFollowTheSettings)
{
    auto *list = OpenItems();
    ASSERT_TRUE(list);
    const QAbstractItemModel *model = list->ugItems->model();
    for (int row = 0; row < model->rowCount(); ++row)
    {
        // The loop pairs a model row with the same index in the collection, so both must share one
        // order.
        const QVariant background = model->index(row, 0).data(Qt::BackgroundRole);
        if (Lines(list)[row]->TransferItemType == 0)
            EXPECT_EQ(background.value<QColor>(), QColor(0xC0, 0xFF, 0xC0));
        else
            EXPECT_FALSE(background.isValid());
    }
    // 0x00C0C0FF has FF in the low byte, which is red, so row 0, the newest expense, must turn to
    // (FF, C0, C0).
    colors->SetAttrValue("ExpenseColor", 0x00C0C0FF);
    list->FilterChanged();
    list->SubWindow()->resize(1120, 560);
    PumpEvents();
    EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xC0, 0xC0));
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("TransferItemList.png", shots.path())));
}
