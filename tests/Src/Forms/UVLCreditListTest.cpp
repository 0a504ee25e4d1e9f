/*
 * Tests the credit list windows on a database: row order and filters, totals per money type, when
 * commands are enabled, columns and the exported workbook. The fixture saves four credits,
 * registers the lists and opens them through the form manager; the tests then change a list's
 * filter or trigger its actions and compare what it shows. Three credits are open and one is paid
 * off, so the same data serves checks with and without closed credits. Events are pumped after a
 * window opens or an action is triggered, so that queued work is finished before anything is read.
 */
#include "UVLCreditList.h"

#include "../Classes/CreditTestEnv.h"
#include "../../editors/MdiTestHost.h"
#include "OperationTestEnv.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLDM.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLUserVL.h"
#include "UKExcelData.h"
#include "UKRegistryBinding.h"
#include "XlsxTestReader.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>

using namespace WindowTest;

namespace {

// Stands in for the credit wizard, which comes in another unit.
class TfrmStandInWizard : public TfrmUnique
{
public:
    using TfrmUnique::TfrmUnique;
};

// Saves the credits first and registers the lists last, so a list opened by a test finds all four
// rows. By date, newest first, they stand as K3, K2, K1, K4.
class CreditLists : public TCreditDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself before it uses Storage.
        if (HasFatalFailure())
            return;
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        Ann = NewNamed<TUserVL>("Анна");
        K1 = Save(NewCredit("Ипотека", A, 1000, Day(2024, 1, 10)));
        auto k2 = NewCredit("Машина", B, 2000, Day(2024, 2, 1));
        // K2 is the one credit given a user here, which is why filtering by Ann must leave a
        // single row.
        k2->SetAttrValue("UserVL", Ann);
        K2 = Save(std::move(k2));
        K3 = Save(NewCredit("Отпуск", U, 500, Day(2024, 3, 1)));
        // Paid off: closed, and the oldest.
        auto k4 = NewCredit("Телефон", A, 100, Day(2023, 12, 1));
        // The payment of 100 equals the credit's sum of 100, so nothing is left to pay and the
        // balance totals must not change when this credit is listed.
        AddPayment(*k4, Day(2023, 12, 20), 100, 0, cpsExecuted);
        K4 = Save(std::move(k4));
        dm = std::make_unique<TDM>();
        ShowMdiHost(1100, 650);
        RegisterCreditLists(manager);
    }
    void TearDown() override
    {
        // Windows go first, while dm and the storage still exist; the base class is torn down
        // last.
        CloseAllForms();
        dm.reset();
        // SetUp may have returned before the notifier was created, and then there is no handler to
        // remove.
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        TCreditDbTest::TearDown();
    }
    // Takes over the credit and returns the id read after saving. The object is destroyed on
    // return, so tests hold ids and not pointers.
    template <class C>
    TId Save(std::unique_ptr<C> c)
    {
        c->Save();
        return c->Id();
    }
    // The manager fills in the pointer through its reference argument. It stays null if no such
    // list is opened, so callers assert it before use.
    TfrmCreditList *Open(const QString &id)
    {
        TfrmCreditList *list = nullptr;
        manager.OpenForm(id, QString(), nullptr, list);
        PumpEvents();
        return list;
    }
    void Register(const char *id, const TFormFactory &form)
    {
        TRegInfo reg;
        reg.Id = id;
        reg.FormClass = form;
        reg.Register(manager);
    }
    // Lists the ids in display order, asking for each next index with HasItem until there is none,
    // so no row count is needed beforehand.
    static TIdArray RowIds(TfrmList *list)
    {
        TIdArray ids;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id();
        return ids;
    }
    static void MakeCurrent(TfrmList *list, TId id)
    {
        // Collection indexes start at 0 and record numbers at 1, so the item at index 2 becomes
        // record 3. An id that is not listed leaves the current row as it was.
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            if (static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id() == id)
                list->ccdItems->SetRecNo(i + 1);
    }
    // An id of 0 is stored as Null, which means no restriction on that field. The three values are
    // set inside one BeginChange and EndChange pair, so they form a single change of the filter.
    static void SetFilter(TCreditListFilter &f, TId user, TId account, bool activeOnly)
    {
        f.BeginChange();
        f.SetAttrValue("UserVL", user ? TVariant(user) : TVariant::Null());
        f.SetAttrValue("Account", account ? TVariant(account) : TVariant::Null());
        f.SetAttrValue("ActiveOnly", activeOnly);
        f.EndChange();
    }

    // Kept so that TearDown can remove this same handler from the storage.
    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
    TId Ann = 0, K1 = 0, K2 = 0, K3 = 0, K4 = 0;
};

} // namespace

TEST_F(CreditLists, NewestFirstNarrowedByUserAccountAndOpenCredits)
{
    {
        TCreditListFilter f;
        f.UserVL = 1;
        f.Account = 2;
        f.ActiveOnly = true;
        QString condition;
        f.GetCondition(condition);
        // Two colons stand for two parameters, the user and the account. The open-credits
        // condition compares with a constant and adds no parameter.
        EXPECT_EQ(condition.count(':'), 2) << "values travel as parameters: " << condition.toStdString();
        EXPECT_TRUE(condition.contains("IsClosed = 0"));
    }
    TfrmCreditList *list = Open("BorrowingList");
    ASSERT_TRUE(list);
    const struct
    {
        const char *What;
        TId User, Account;
        bool ActiveOnly;
        TIdArray Rows;
    } cases[] = {
        {"all", 0, 0, false, {K3, K2, K1, K4}},
        {"open ones", 0, 0, true, {K3, K2, K1}},
        {"a user", Ann, 0, false, {K2}},
        {"an account", 0, A, false, {K1, K4}},
        {"an account, open ones", 0, A, true, {K1}},
    };
    // Each case sets all three filter values, so nothing carries over from the case before. For
    // example, the account case gives K1 and K4, and adding open credits drops the paid K4.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        SetFilter(*list->GetFilter(), c.User, c.Account, c.ActiveOnly);
        EXPECT_EQ(RowIds(list), c.Rows);
    }
    // The check box writes the filter.
    SetFilter(*list->GetFilter(), 0, 0, false);
    // The filter was just reset to show everything, so one click must turn the box on and not off.
    list->cbActiveOnly->click();
    PumpEvents();
    EXPECT_TRUE(list->GetFilter()->ActiveOnly);
    EXPECT_EQ(RowIds(list), (TIdArray{K3, K2, K1}));
}

TEST_F(CreditLists, TotalsPerMoneyTypePagedOrNot)
{
    // With a frame size of 0 the list is read whole and the totals must not use an aggregate; with
    // 1 it is paged and they must. Both ways have to give the same figures.
    for (const int frame : {0, 1}) {
        SCOPED_TRACE(frame ? "paged" : "whole");
        // The frame size is set on the registration before the list opens, so the window opened
        // next works with it.
        for (const char *id : {"BorrowingList", "BorrowingMultiPickList"})
            static_cast<TListRegInfo *>(manager.FindRegInfo(id))->LoadFrameSize = frame;
        TfrmCreditList *list = Open("BorrowingList");
        ASSERT_TRUE(list);
        SetFilter(*list->GetFilter(), 0, 0, true);
        for (TfrMoneyTypeTotalsGrid *grid : {list->frTotals->frCreditSum, list->frTotals->frBalance}) {
            SCOPED_TRACE(grid->objectName().toStdString());
            EXPECT_EQ(grid->Totals()->UsesAggregate(), frame > 0);
            EXPECT_EQ(grid->Totals()->Count(), 2);
            // Roubles are 1000 of K1 plus 2000 of K2, and the 500 of K3 count apart as dollars.
            // Nothing has been paid on these three, so sum and balance agree.
            EXPECT_DOUBLE_EQ(grid->Totals()->ValueOf(Rub), 3000);
            EXPECT_DOUBLE_EQ(grid->Totals()->ValueOf(Usd), 500);
        }
        // The closed credit counts when listed.
        SetFilter(*list->GetFilter(), 0, 0, false);
        // K4 adds its 100 to the credit sum, 3000 + 100 = 3100, while its balance is 0 and the
        // debt stays at 3000.
        EXPECT_DOUBLE_EQ(list->frTotals->frCreditSum->Totals()->ValueOf(Rub), 3100);
        EXPECT_DOUBLE_EQ(list->frTotals->frBalance->Totals()->ValueOf(Rub), 3000);
        // Closed before the next pass, so that the list is opened anew with the other frame size.
        list->ForceClose();
        PumpEvents();
    }
}

TEST_F(CreditLists, CommandsWaitForTheCardsAndTheWizard)
{
    for (const char *id : {"BorrowingList", "BorrowingMultiPickList", "LendingList", "LendingMultiPickList"}) {
        const auto *reg = dynamic_cast<TListRegInfo *>(GetFormManager().FindRegInfo(id));
        ASSERT_TRUE(reg) << id;
        EXPECT_EQ(reg->PickListKind, QString(id).contains("Multi") ? plkMulti : plkNone) << id;
        // The id settles the order of credits with the same date, the later saved one first.
        EXPECT_EQ(reg->OrderBy, "CreditDate DESC,Id DESC");
    }
    EXPECT_FALSE(GetFormManager().FindRegInfo("BorrowingSinglePickList"));

    TfrmCreditList *list = Open("BorrowingList");
    ASSERT_TRUE(list);
    // Neither the card nor the wizard has been registered yet, so the commands that open them are
    // off. Deleting needs no card and stays on.
    for (QAction *a : {list->aAdd, list->aCopy, list->aEdit, list->aWizard})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(list->aDelete->isEnabled());
    // The wizard stands left of the copy button, behind a divider.
    const QList<QAction *> bar = list->tbMain->actions();
    const int wizard = bar.indexOf(list->aWizard);
    // Must be above 0, because the next check reads the action before the wizard.
    ASSERT_GT(wizard, 0);
    EXPECT_EQ(bar.at(wizard - 1), list->aAdd);
    EXPECT_TRUE(bar.at(wizard + 1)->isSeparator());
    EXPECT_EQ(bar.at(wizard + 2), list->aCopy);
    EXPECT_EQ(list->aWizard->toolTip(), "Создать с помощью мастера...");
    EXPECT_FALSE(list->aWizard->icon().isNull());
    // Triggering a disabled QAction does nothing, so no wizard window may appear.
    list->aWizard->trigger();
    list->aAdd->trigger();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances("BorrowingWizard", QString()).isEmpty());

    Register("BorrowingCard", FormClassOf<TfrmStandInCard<TBorrowing>>());
    Register("BorrowingWizard", FormClassOf<TfrmStandInWizard>());
    // Registering a form does not by itself refresh the open list in this test, so the action
    // states are worked out again here.
    list->UpdateActionState();
    for (QAction *a : {list->aAdd, list->aCopy, list->aEdit, list->aWizard})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    MakeCurrent(list, K2);
    list->aEdit->trigger();
    list->aWizard->trigger();
    PumpEvents();
    // The card is found under the id of the current row, K2, while the wizard, which creates a new
    // credit, has an empty key.
    EXPECT_EQ(manager.FindInstances("BorrowingCard", IdToStr(K2)).size(), 1);
    EXPECT_EQ(manager.FindInstances("BorrowingWizard", QString()).size(), 1);

    // The lending list asks for cards of its own.
    TfrmCreditList *lendings = Open("LendingList");
    ASSERT_TRUE(lendings);
    // The forms registered above carry borrowing ids, so they must not enable anything in the
    // lending list.
    EXPECT_FALSE(lendings->aWizard->isEnabled());
    EXPECT_FALSE(lendings->aAdd->isEnabled());
    EXPECT_EQ(lendings->GetWizardFormId(), "LendingWizard");
}

TEST_F(CreditLists, ColumnsAndTheShownList)
{
    TfrmCreditList *list = Open("BorrowingList");
    ASSERT_TRUE(list);
    const QStringList expected = {"CreditDate",   "Name",        "CreditSum",      "Organization",
                                  "InterestRate", "InterestType", "PaymentBaseSum", "CloseDate"};
    QStringList columns;
    // Bounded by the grid as well as by the expected names, so a grid with too few columns fails
    // the comparison instead of being read past its end.
    for (int i = 0; i < expected.size() && i < list->ugItems->ColumnCount(); ++i)
        columns << list->ugItems->Column(i)->FieldName();
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(list->ugItems->Column(5)->TitleCaption(), "Тип платежа");
    EXPECT_EQ(RequireWidget<QLabel>(list->frTotals, "lblCreditSum")->text(), "Сумма");
    EXPECT_EQ(RequireWidget<QLabel>(list->frTotals, "lblBalance")->text(), "Остаток долга");
    for (const char *name : {"pnlFilter", "edUserVL", "edAccount", "cbActiveOnly", "pnlGridArea"})
        EXPECT_TRUE(FindWidget<QWidget>(list, name)) << name;
    EXPECT_EQ(list->cbActiveOnly->text(), "Только актуальные");
    Shot(list, "BorrowingList.png");
}

// The list's export writes what the list shows: the rate as the fraction its percent format expects
// (12 shown as 12,00 %), and "Закрыт" as "Да" or "Нет", in the list and in the workbook alike.
TEST_F(CreditLists, ExportWritesPercentsAsFractionsAndBooleansAsShown)
{
    // Written before the list opens, so that the list reads the rate of 12 from the database.
    Exec("UPDATE " + TBorrowing::StoredClass()->GetTableName() + " SET InterestRate = 12 WHERE Id = ?", {K1});
    TfrmCreditList *list = Open("BorrowingList");
    ASSERT_TRUE(list);
    // K4 is the closed credit whose "Да" is checked below, so the list must not be limited to open
    // ones.
    if (list->cbActiveOnly->isChecked())
        Click(list->cbActiveOnly);
    PumpEvents();
    // "Закрыт" put first among the list's columns, as the column settings do.
    list->ugItems->SetColumnFields({"IsClosed", "CreditDate", "Name", "CreditSum", "Organization", "InterestRate",
                                    "InterestType", "PaymentBaseSum", "CloseDate"});
    ApplyRegistryToGridColumns(list->ugItems, list->GetRegistryItem());
    TGridColumn *closed = FindGridColumn(list->ugItems, "IsClosed");
    ASSERT_NE(closed, nullptr);
    // The workbook's column of a field: the visible columns in the grid's order.
    int rateColumn = -1;
    // Hidden columns are skipped in the count, because the workbook has none for them. With all
    // the columns before it visible, the rate comes sixth, giving index 5 and letter F.
    for (int i = 0, shown = 0; i < list->ugItems->ColumnCount(); ++i)
        if (TGridColumn *c = list->ugItems->Column(i); c && c->Visible())
        {
            if (c->FieldName() == "InterestRate")
                rateColumn = shown;
            ++shown;
        }
    ASSERT_GT(rateColumn, 0);
    const int k1 = int(RowIds(list).indexOf(K1));
    const int k4 = int(RowIds(list).indexOf(K4));
    ASSERT_GE(k1, 0);
    ASSERT_GE(k4, 0);
    QAbstractItemModel *model = list->ugItems->model();
    // The model is addressed by section, which is asked of the column rather than taken from its
    // place in the grid.
    const int closedSection = closed->Section();
    EXPECT_EQ(model->index(k1, closedSection).data().toString(), "Нет");
    EXPECT_EQ(model->index(k4, closedSection).data().toString(), "Да");
    Shot(list, "BorrowingList-closed-column.png");

    QString opened;
    // The replaced opener records the path and reports success, so the workbook is not launched in
    // another program.
    TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return true;
    });
    list->aExcelExport->trigger();
    PumpEvents();
    // Restored before the assertion that may leave the test, since the replacement refers to the
    // local variable opened.
    TExcelData::SetOpener(old);
    ASSERT_FALSE(opened.isEmpty());
    XlsxTest::TWorkbook book(opened);
    // Turns zero-based positions into a cell name: column 0 with row -1 is A1, the header, and
    // column 5 with row 2 is F4. One letter is enough for the nine columns here.
    const auto cell = [](int column, int row) {
        return QString(QChar(u'A' + column)) + QString::number(row + 2); // row 1 is the header
    };
    EXPECT_EQ(book.Cell(cell(0, -1)).Value, "Закрыт");
    EXPECT_EQ(book.Cell(cell(0, k1)).Value, "Нет");
    EXPECT_EQ(book.Cell(cell(0, k4)).Value, "Да");
    EXPECT_DOUBLE_EQ(book.Cell(cell(rateColumn, k1)).Value.toDouble(), 0.12);
    EXPECT_EQ(book.StyleOf(cell(rateColumn, k1)).NumFmt, "#,0.00%");
    QFile::remove(opened);
}
