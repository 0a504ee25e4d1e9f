#include "OperationTestEnv.h"
#include "UKCard.h"
#include "LoggedQuery.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLIBStorage.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "WindowSweepChecks.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableView>

using namespace WindowTest;

namespace {

// Sets a custom period. The change object lives until the function returns, so type and bounds are
// handled as one change. A Null bound leaves that side open.
void SetPeriod(TDateRange &range, const TVariant &begin, const TVariant &end)
{
    TDateRangeChange change(range);
    range.SetAttrValue("DateRangeType", qint32(drtCustom));
    range.SetAttrValue("BeginDate", begin);
    range.SetAttrValue("EndDate", end);
}

class OperationLists : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // Without this check the documents below would be created even after the base set-up had
        // failed.
        if (HasFatalFailure())
            return;
        C = NewAccount("Заначка", Rub);
        D = NewAccount("Вклад", Rub);
        I1 = NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, 1, 100, {}}}, Ann);
        I2 = NewDoc<TIncome>(B, Day(2026, 3, 5), {{Bread, 1, 200.5, {}}}, Bob);
        // I3 shares its date with I2 and is saved later, so it comes first in the newest-first
        // order. Its total is 2 x 10 = 20.
        I3 = NewDoc<TIncome>(A, Day(2026, 3, 5), {{Milk, 2, 10, {}}});
        // The three transfers add up to 50 + 90 + 10 = 150 roubles, and each has a different pair
        // of accounts, so account filters can tell them apart.
        T1 = NewTransfer(A, B, 50, 50, Day(2026, 3, 2));
        T2 = NewTransfer(B, D, 90, 90, Day(2026, 3, 3));
        T3 = NewTransfer(B, C, 10, 10, Day(2026, 3, 4));
        MakeDM();
        ShowMdiHost(1100, 700);
        RegisterLists();
        RegisterStandInCards();
    }
    void TearDown() override
    {
        // The default storage is switched back before the base class cleans up, and only if the
        // test had replaced it.
        if (m_logging)
            SetDefaultStorage(Storage);
        TOperationDbTest::TearDown();
    }
    // What is opened from now on works on a storage that logs every statement it runs.
    TStatementLoggingStorage<TIBStorage> &LogStatements()
    {
        // A second connection to the database at Path. The fixture's own Storage stays connected,
        // and documents saved through it earlier are what the new lists read.
        m_logging = std::make_shared<TStatementLoggingStorage<TIBStorage>>();
        m_logging->Connect(QString(), Path, QString(), QString());
        SetDefaultStorage(m_logging);
        return *m_logging;
    }
    TId C = 0, D = 0, I1 = 0, I2 = 0, I3 = 0, T1 = 0, T2 = 0, T3 = 0;

private:
    // Null until LogStatements is called, which is how TearDown knows whether there is anything to
    // undo.
    std::shared_ptr<TStatementLoggingStorage<TIBStorage>> m_logging;
};

} // namespace

TEST_F(OperationLists, FiltersNarrowTheRowsNewestFirst)
{
    {
        TTransferListFilter all;
        // Starts with some text, so an empty result proves that GetCondition clears what it is
        // given instead of leaving it alone.
        QString condition = "x";
        all.GetCondition(condition);
        EXPECT_TRUE(condition.isEmpty()) << "all dates, every user and account: no condition";
    }
    auto *incomes = OpenList<TfrmIncomeList>("IncomeList");
    ASSERT_TRUE(incomes);
    auto *transfers = OpenList<TfrmMoneyTransferList>("MoneyTransferList");
    ASSERT_TRUE(transfers);
    struct Case
    {
        const char *what;
        TfrmOperationList *list;
        std::function<void(TOperationListFilter &)> set;
        TIdArray rows;
    };
    // The account filter holds a list of ids as text, separated by semicolons.
    const QString aAndD = IdToStr(A) + ";" + IdToStr(D);
    const Case cases[] = {
        {"all incomes", incomes, [](TOperationListFilter &) {}, {I3, I2, I1}},
        {"a user", incomes, [this](TOperationListFilter &f) { f.SetAttrValue("UserVL", Ann); }, {I1}},
        {"an account", incomes, [this](TOperationListFilter &f) { f.SetAttrValue("Account", IdToStr(A)); }, {I3, I1}},
        {"one day", incomes,
         [](TOperationListFilter &f) { SetPeriod(*f.DateRangeFilter, Day(2026, 3, 5), Day(2026, 3, 5)); },
         {I3, I2}},
        {"all transfers", transfers, [](TOperationListFilter &) {}, {T3, T2, T1}},
        {"source or destination", transfers, [&](TOperationListFilter &f) { f.SetAttrValue("Account", aAndD); },
         {T2, T1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TOperationListFilter *f = c.list->GetFilter();
        // Both lists serve several cases, so user, account and period are cleared before the case
        // sets its own values. All of it is one change, and the rows are compared after EndChange.
        f->BeginChange();
        f->SetAttrValue("UserVL", TVariant::Null());
        f->SetAttrValue("Account", TVariant::Null());
        SetPeriod(*f->DateRangeFilter, TVariant::Null(), TVariant::Null());
        // Set after SetPeriod, because that function leaves the type as custom.
        f->DateRangeFilter->SetAttrValue("DateRangeType", qint32(drtAll));
        c.set(*f);
        f->EndChange();
        // For "source or destination" the accounts are A and D: T1 leaves A and T2 arrives at D,
        // while T3 goes from B to C and is left out.
        EXPECT_EQ(RowIds(c.list), c.rows);
    }
}

TEST_F(OperationLists, NewOperationsTakeTheFiltersDayAndAccount)
{
    auto *incomes = OpenList<TfrmIncomeList>("IncomeList");
    auto *transfers = OpenList<TfrmMoneyTransferList>("MoneyTransferList");
    ASSERT_TRUE(incomes && transfers);
    const TDateTime today = Date();

    // The period begins and ends on the same day, so the filter names one date that a new income
    // can take.
    SetPeriod(*incomes->GetFilter()->DateRangeFilter, Day(2026, 3, 5), Day(2026, 3, 5));
    incomes->GetFilter()->SetAttrValue("Account", IdToStr(B));
    incomes->aAdd->trigger();
    PumpEvents();
    // A card for a new object has no id yet, so it is looked up with an empty key.
    const QList<TfrmUnique *> cards = manager.FindInstances("IncomeCard", QString());
    ASSERT_EQ(cards.size(), 1);
    auto *card = dynamic_cast<TfrmCard *>(cards.first());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Object()->GetAttrValue("TransferDate").AsDateTime(), Day(2026, 3, 5));
    EXPECT_EQ(card->Object()->GetAttrValue("Account").AsInt64(), B);
    card->ForceClose();
    PumpEvents();

    // A transfer takes the account as its source; a month leaves the card's date.
    SetPeriod(*transfers->GetFilter()->DateRangeFilter, Day(2026, 3, 1), Day(2026, 3, 31));
    transfers->GetFilter()->SetAttrValue("Account", IdToStr(C));
    TMoneyTransfer fresh;
    fresh.SetAttrValue("TransferDate", today);
    // The initializer is called directly, without opening a card, so the object shows exactly what
    // it sets: the source from the filter and no destination.
    transfers->Initializers()->Initialize(&fresh);
    EXPECT_EQ(fresh.Source(), C);
    EXPECT_EQ(fresh.Dest, 0);
    EXPECT_EQ(fresh.TransferDate, today);

    // Several accounts: none of them is chosen.
    transfers->GetFilter()->SetAttrValue("Account", IdToStr(A) + ";" + IdToStr(C));
    TMoneyTransfer other;
    transfers->Initializers()->Initialize(&other);
    EXPECT_EQ(other.Source(), 0);
}

// The initializer may outlive the filter it reads, for instance when a list closes first. It must
// then leave the object as it is and not touch the destroyed filter.
TEST_F(OperationLists, InitializerForgetsItsFilter)
{
    auto filter = std::make_unique<TTransferListFilter>();
    filter->SetAttrValue("Account", IdToStr(A));
    TOperationInitializer init(filter.get());
    // Destroys the filter while the initializer still exists, before the call under test.
    filter.reset();
    TIncome income;
    init.Initialize(&income); // nothing to read any more
    EXPECT_EQ(income.Account(), 0);
}

TEST_F(OperationLists, SettingsTextNeverReachesTheSql)
{
    auto *incomes = OpenList<TfrmIncomeList>("IncomeList");
    ASSERT_TRUE(incomes);
    TTransferListFilter filter;
    filter.SetAttrValue("Account", IdToStr(A) + ";" + IdToStr(B));
    filter.SetAttrValue("UserVL", Ann);
    QString condition;
    filter.GetCondition(condition);
    // Each value is named by a parameter, and the account list gets one for each id: two accounts
    // give FilterAccount0 and FilterAccount1.
    EXPECT_TRUE(condition.contains("UserVL = :FilterUserVL")) << condition.toStdString();
    EXPECT_TRUE(condition.contains("Account IN (:FilterAccount0, :FilterAccount1)")) << condition.toStdString();
    EXPECT_FALSE(condition.contains(IdToStr(A))) << condition.toStdString();
    // A stored filter whose account text is no id list is refused, not spliced.
    EXPECT_ANY_THROW(incomes->GetFilter()->SetAttrValue("Account", "1) OR (1=1"));
}

TEST_F(OperationLists, ListsOpenWithTheirColumnsTotalsAndDetails)
{
    // The total is 2 x 30 + 45.5 - 5 = 100.5 roubles. This expense and the exchange below give
    // their lists a row, as the fixture creates neither kind.
    NewDoc<TExpense>(A, Day(2026, 3, 6), {{Bread, 2, 30, "к обеду"}, {Milk, 1, 45.5, {}}}, Ann,
                     [](TExpense &e) { e.SetAttrValue("Disc", 5.0); });
    NewExchange(A, U, 900, 10, Day(2026, 3, 7));
    struct Case
    {
        const char *id;
        QStringList columns; // the first ones, in order
        QStringList totals;  // object names of the grids
    };
    const Case cases[] = {
        {"IncomeList", {"TransferDate", "UserVL", "Total", "MoneyType", "Account"}, {"frTotals"}},
        {"ExpenseList", {"TransferDate", "UserVL", "Total", "Disc", "MoneyType", "Account"}, {"frTotal", "frDisc"}},
        {"MoneyTransferList",
         {"TransferDate", "Amount", "Fee", "DestAmount", "MoneyType", "Source", "Dest", "UserVL"},
         {"frAmount", "frFee"}},
        {"MoneyExchangeList",
         {"ExchangeDate", "UserVL", "TradePlace", "Source", "SourceAmount", "SourceMoneyType", "Rate", "InvRate", "Dest",
          "DestAmount", "DestMoneyType"},
         {"frSource", "frDest", "frTotals"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.id);
        auto *list = OpenList<TfrmOperationList>(c.id);
        ASSERT_TRUE(list);
        PumpEvents();
        QStringList columns;
        // Compares just the leading columns, since a list may have more. A grid with fewer than
        // expected gives a shorter list and fails the comparison.
        for (int i = 0; i < c.columns.size() && i < list->ugItems->ColumnCount(); ++i)
            columns << list->ugItems->Column(i)->FieldName();
        EXPECT_EQ(columns, c.columns);
        // Without a stored layout every column shows its title and its cells whole where the
        // grid has room for them all; where not, dates and money still do.
        EXPECT_EQ(WindowSweep::CutColumnFindings(list->ugItems), QStringList());
        ASSERT_TRUE(list->TotalsFrame());
        for (const QString &name : c.totals)
        {
            auto *grid = RequireWidget<TfrMoneyTypeTotalsGrid>(list->TotalsFrame(), name);
            // An empty totals grid would pass the other checks, so at least one money type has to
            // be present.
            EXPECT_GT(grid->Totals()->Count(), 0);
            EXPECT_TRUE(grid->Totals()->UsesAggregate()) << "the lists are paged";
        }
        for (const char *name : {"pnlFilter", "edUserVL", "edAccount", "frDateRange", "lblUserVL", "lblAccount"})
            EXPECT_TRUE(FindWidget(list, name)) << name;
        // At the form's least width the filters stay within reach, not in the tool bar's overflow.
        list->SubWindow()->resize(list->SubWindow()->minimumSizeHint().width(), 600);
        PumpEvents();
        for (const char *name : {"edUserVL", "edAccount", "frDateRange"})
            EXPECT_TRUE(FindWidget(list, name)->isVisible()) << name;
        // Widened again before the screenshot, so the picture shows the usual layout.
        list->SubWindow()->resize(1120, 600);
        PumpEvents();
        Shot(list, QString(c.id) + ".png");
    }
}

// Checks the totals and the lines of the current row twice: after opening, and after the same
// expense has been changed and saved through another object.
TEST_F(OperationLists, ExpenseTotalsAndDetailsFollowTheRows)
{
    const TId e1 = NewDoc<TExpense>(A, Day(2026, 3, 6), {{Bread, 2, 30, "к обеду"}, {Milk, 1, 45.5, {}}}, Ann,
                                    [](TExpense &e) { e.SetAttrValue("Disc", 5.0); });
    NewDoc<TExpense>(U, Day(2026, 3, 7), {{Milk, 1, 3.25, {}}});
    auto *list = OpenList<TfrmExpenseList>("ExpenseList");
    ASSERT_TRUE(list);
    PumpEvents();
    auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotal");
    auto *disc = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frDisc");
    // The total is taken after the discount: 60 + 45.5 - 5 = 100.5. The second expense is in
    // dollars and must not be mixed in.
    EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Rub), 100.5);
    EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Usd), 3.25);
    EXPECT_DOUBLE_EQ(disc->Totals()->ValueOf(Rub), 5);
    QStringList shown;
    for (int r = 0; r < totals->ugTotals->model()->rowCount(); ++r)
        shown << totals->ugTotals->model()->index(r, 0).data().toString();
    // Sorted as text so that the order of the money types in the grid does not matter; "100,50"
    // then comes before "3,25".
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"100,50", "3,25"}));

    // The current row's lines under the grid.
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(e1)));
    PumpEvents();
    auto *grid = dynamic_cast<TTransferDetailsListGrid *>(list->Details()->ControlOf(TExpense::StoredClass()));
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    // repaint draws at once, unlike update, so the lines are checked after the grid has been
    // painted for the new row.
    grid->viewport()->repaint();
    // Two bought articles and one more line for the discount, which is not an item of the
    // document.
    ASSERT_EQ(grid->Items()->Count(), 3);
    EXPECT_EQ(grid->Items()->GetItem(0)->Text(), "Хлеб (2 шт)");
    EXPECT_EQ(grid->Items()->GetItem(1)->Text(), "Молоко (1)");
    EXPECT_EQ(grid->Items()->GetItem(2)->Text(), "Скидка");
    // The discount is shown as a negative amount, so the lines add up to the document's total: 60
    // + 45.5 - 5.
    EXPECT_DOUBLE_EQ(grid->Items()->GetItem(2)->Amount(), -5);
    EXPECT_EQ(grid->GetCellText(grid->Items()->GetItem(2), 1), "-5,00");
    list->SubWindow()->resize(1120, 600);
    PumpEvents();
    Shot(list, "ExpenseList-details.png");

    // Saved elsewhere: the totals and the lines follow.
    TExpense e;
    e.LoadById(e1);
    // The items are loaded explicitly before one of them is fetched by index and changed.
    e.Items->LoadAll();
    static_cast<TEarnSpendItem *>(e.Items->GetItem(1))->SetAttrValue("Price", 50.0);
    e.Save();
    PumpEvents();
    // The price of the milk goes from 45.5 to 50, so the total becomes 60 + 50 - 5 = 105.
    EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Rub), 105);
    grid->viewport()->repaint();
    EXPECT_DOUBLE_EQ(grid->Items()->GetItem(1)->Amount(), 50);
}

// A line left without an article is named in the details under the list as the reports name it.
TEST_F(OperationLists, ALineWithoutAnArticleIsNamedInTheDetailsAsInTheReports)
{
    // An article id of 0 stands for a line without an article. There is no discount here, so the
    // grid must show exactly two lines.
    const TId expense = NewDoc<TExpense>(A, Day(2026, 3, 6), {{0, 1, 236.4, {}}, {Milk, 2, 45.5, {}}});
    auto *list = OpenList<TfrmExpenseList>("ExpenseList");
    ASSERT_TRUE(list);
    PumpEvents();
    ASSERT_TRUE(list->ccdItems->Locate("Id", TVariant(expense)));
    PumpEvents();
    auto *grid = dynamic_cast<TTransferDetailsListGrid *>(list->Details()->ControlOf(TExpense::StoredClass()));
    ASSERT_TRUE(grid);
    grid->viewport()->repaint();
    ASSERT_EQ(grid->Items()->Count(), 2);
    EXPECT_EQ(grid->Items()->GetItem(0)->Text(), "Неклассифицированные (1)");
    EXPECT_EQ(grid->Items()->GetItem(1)->Text(), "Молоко (2)");
}

// One unreadable amount must not spoil the list. The broken expense lies between two good ones by
// date, so rows on both sides of it are seen to keep their figures.
TEST_F(OperationLists, AnAmountPastTheMoneyRangeIsAnErrorInItsCellAndTheOtherRowsStay)
{
    const TId first = NewDoc<TExpense>(A, Day(2026, 3, 6), {{Bread, 2, 30, {}}});
    const TId broken = NewDoc<TExpense>(A, Day(2026, 3, 7), {{Milk, 1, 10, {}}});
    const TId last = NewDoc<TExpense>(A, Day(2026, 3, 8), {{Milk, 1, 20, {}}});
    // Written from outside the program, past what a money amount holds (about 9.2e14).
    ExecSql(*Storage, QStringLiteral("UPDATE Expense SET Total = 1e18, TotalItems = 1e18 WHERE Id = :Id"),
            {TVariant(broken)});
    const TDialogAnswerer noBox; // a message box, one per cell or one for all, fails the test
    // Opened after the direct UPDATE, so the list reads the oversized value from the table. The
    // answerer already exists by then and notes any message box.
    auto *list = OpenList<TfrmExpenseList>("ExpenseList");
    ASSERT_TRUE(list);
    PumpEvents();
    EXPECT_EQ(noBox.SeenTexts(), QStringList());
    int totalColumn = -1;
    for (int i = 0; i < list->ugItems->ColumnCount(); ++i)
        if (list->ugItems->Column(i)->FieldName() == QLatin1String("Total"))
            totalColumn = list->ugItems->Column(i)->Section();
    // Stays -1 if the grid has no Total column, and the model must not be asked for that section.
    ASSERT_GE(totalColumn, 0);
    // Every row, with its own figures: 2 x 30 and 1 x 20; the broken one says so in its cell.
    QMap<TId, QString> shown, tips;
    QAbstractItemModel *model = list->ugItems->model();
    // Results are kept by id and not by row, because the newest-first order puts the last expense
    // on top.
    for (int row = 0; row < model->rowCount(); ++row) {
        const TId id = list->ccdItems->ObjectAt(row)->GetAttrValue(QStringLiteral("Id")).AsInt64();
        shown[id] = model->index(row, totalColumn).data().toString();
        tips[id] = model->index(row, totalColumn).data(Qt::ToolTipRole).toString();
    }
    EXPECT_EQ(shown, (QMap<TId, QString>{{first, "60,00"}, {broken, "Ошибка"}, {last, "20,00"}}));
    EXPECT_TRUE(tips[broken].startsWith(QStringLiteral("Значение вне диапазона денежного типа"))) << tips[broken].toStdString();
    // Row 0 is the newest expense, a good one, so it must carry no colour of its own.
    EXPECT_EQ(model->index(0, totalColumn).data(Qt::ForegroundRole), QVariant());
    // The sum of the roubles cannot be told either: an error in its cell, the discounts' sum as it is.
    auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotal");
    auto *disc = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frDisc");
    // All three expenses are on one account, so there is a single money type and one row of
    // totals.
    ASSERT_EQ(totals->ugTotals->model()->rowCount(), 1);
    EXPECT_EQ(totals->ugTotals->model()->index(0, 0).data().toString(), QStringLiteral("Ошибка"));
    EXPECT_TRUE(totals->ugTotals->model()->index(0, 0).data(Qt::ToolTipRole).toString().startsWith(
        QStringLiteral("Значение вне диапазона денежного типа")));
    ASSERT_EQ(disc->ugTotals->model()->rowCount(), 1);
    EXPECT_EQ(disc->ugTotals->model()->index(0, 0).data().toString(), QStringLiteral("0,00"));
    list->SubWindow()->resize(1120, 600);
    PumpEvents();
    Shot(list, "ExpenseList-out-of-range.png");
}

// Counts the statements sent by one opening of each list. Totals over the same money type must
// share one aggregate, however many grids show them.
TEST_F(OperationLists, OneOpenSendsEachTotalsAggregateOnce)
{
    NewDoc<TExpense>(A, Day(2026, 3, 6), {{Bread, 2, 30, {}}}, Ann, [](TExpense &e) { e.SetAttrValue("Disc", 5.0); });
    NewDoc<TExpense>(U, Day(2026, 3, 7), {{Milk, 1, 3.25, {}}});
    NewDoc<TExpense>(A, Day(2026, 4, 1), {{Milk, 1, 7, {}}});
    NewExchange(A, U, 100, 1.1, Day(2026, 3, 8));
    // Called after the documents are saved, so their INSERTs stay out of the log, and before the
    // lists open, so their reads are in it.
    TStatementLoggingStorage<TIBStorage> &logging = LogStatements();
    const struct
    {
        const char *Id, *Table;
        int Sums; // one aggregate per money type the totals grids group by
    } cases[] = {
        {"ExpenseList", "Expense", 1},            // "Сумма" and "Скидка" by MoneyType
        {"IncomeList", "Income", 1},              // the total
        {"MoneyTransferList", "MoneyTransfer", 1}, // "Обороты" and "Комиссия" by MoneyType
        {"MoneyExchangeList", "MoneyExchange", 2}, // "Отдано" and "Получено", each with its part of "Итог"
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Id);
        // Leaves the statements of just this opening to be counted.
        logging.Statements.clear();
        auto *list = OpenList<TfrmOperationList>(c.Id);
        ASSERT_TRUE(list);
        PumpEvents();
        QStringList sums, selects;
        const QString rows = QStringLiteral("SELECT %1.").arg(QLatin1String(c.Table));
        // Reading a single object by id also starts with "SELECT" and the table name, so it is
        // told apart by this condition and not counted as a read of the rows.
        const QString byId = QStringLiteral("%1.Id = :Id").arg(QLatin1String(c.Table));
        for (const QString &s : std::as_const(logging.Statements))
        {
            // Tested first, so that an aggregate is never counted among the reads of the rows.
            if (s.contains("SUM("))
                sums << s;
            else if (s.startsWith(rows) && !s.contains(byId))
                selects << s;
        }
        // One read of the rows, and the summed values of each money type one aggregate.
        EXPECT_EQ(selects.size(), 1) << selects.join("\n").toStdString();
        EXPECT_EQ(sums.size(), c.Sums) << sums.join("\n").toStdString();
        if (QLatin1String(c.Id) == QLatin1String("ExpenseList"))
        {
            auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotal");
            auto *disc = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frDisc");
            EXPECT_TRUE(totals->Totals()->UsesAggregate());
            // Totals after the discount: 60 - 5 + 7.
            EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Rub), 62);
            // The dollar expense has no discount and keeps its full 3.25.
            EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Usd), 3.25);
            EXPECT_DOUBLE_EQ(disc->Totals()->ValueOf(Rub), 5);
        }
        if (QLatin1String(c.Id) == QLatin1String("MoneyTransferList"))
        {
            // The three transfers of the set-up, without fees.
            EXPECT_DOUBLE_EQ(RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frAmount")->Totals()->ValueOf(Rub), 150);
            EXPECT_DOUBLE_EQ(RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frFee")->Totals()->ValueOf(Rub), 0);
        }
        if (QLatin1String(c.Id) == QLatin1String("MoneyExchangeList"))
        {
            // 100 roubles given for 1.1 dollars.
            const TMoneyTypeTotals *source = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frSource")->Totals();
            const TMoneyTypeTotals *dest = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frDest")->Totals();
            const TMoneyTypeTotals *result = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotals")->Totals();
            EXPECT_DOUBLE_EQ(source->ValueOf(Rub), 100);
            EXPECT_DOUBLE_EQ(source->ValueOf(Usd), 0);
            EXPECT_DOUBLE_EQ(dest->ValueOf(Usd), 1.1);
            EXPECT_DOUBLE_EQ(dest->ValueOf(Rub), 0);
            // The result is what was received less what was given: 0 - 100 roubles and 1.1 - 0
            // dollars.
            EXPECT_DOUBLE_EQ(result->ValueOf(Rub), -100);
            EXPECT_DOUBLE_EQ(result->ValueOf(Usd), 1.1);
        }
        // Closes the list before the log is cleared for the next case, so an open window cannot
        // add statements to it.
        CloseAllForms();
    }
}

TEST_F(OperationLists, UnknownColumnInTheOrderIsSkipped)
{
    // The middle name is not a column of incomes. It must take no place in the grid, so Total
    // moves up to index 1, and the rows must load as usual.
    RegisterOperationList(manager, "OddIncomeList", FormClassOf<TfrmIncomeList>(), TIncome::StoredClass(),
                          "IncomeCard", "TransferDate;TradePlaceFee;Total");
    auto *list = OpenList<TfrmIncomeList>("OddIncomeList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ugItems->Column(0)->FieldName(), "TransferDate");
    EXPECT_EQ(list->ugItems->Column(1)->FieldName(), "Total");
    EXPECT_EQ(RowIds(list), (TIdArray{I3, I2, I1}));
}

// A list with a details pane reopens as it was left; a stored position that would hide the
// grid is no layout to come back to.
TEST_F(OperationLists, DetailsPaneComesBackAsLeftAndNeverHidesTheGrid)
{
    // Ties the lists to their settings before the first one opens, so that closing and reopening
    // below can carry the layout over.
    AssociateFormSettings<TfrmList, TListSettings>(manager);
    struct TCase
    {
        const char *Id;
        int Details; // the details pane's height left; -1: the grid dragged away entirely
    };
    const TCase cases[] = {
        {"ExpenseList", 180},
        {"IncomeList", 90},
        {"ExpenseList", -1},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(std::string(c.Id) + " " + std::to_string(c.Details));
        auto *list = OpenList<TfrmOperationList>(c.Id);
        ASSERT_TRUE(list);
        PumpEvents();
        auto *splitter = RequireWidget<QSplitter>(list, "nsTransferItems");
        ASSERT_TRUE(splitter);
        const int total = splitter->sizes()[0] + splitter->sizes()[1];
        // Makes sure there is room for the tallest pane tried: with a total of 400, a pane of 180
        // leaves 220 for the grid.
        ASSERT_GT(total, 200);
        splitter->setSizes(c.Details < 0 ? QList<int>{0, total} : QList<int>{total - c.Details, c.Details});
        PumpEvents();
        ASSERT_TRUE(list->CloseForm());
        PumpEvents();

        // The closed window's pointers are no longer used; both the list and its splitter are
        // fetched again from the reopened one.
        list = OpenList<TfrmOperationList>(c.Id);
        ASSERT_TRUE(list);
        PumpEvents(20);
        splitter = RequireWidget<QSplitter>(list, "nsTransferItems");
        ASSERT_TRUE(splitter);
        EXPECT_GT(splitter->sizes()[0], 50) << "the grid shows";
        EXPECT_TRUE(list->ugItems->isVisible());
        EXPECT_GT(list->ugItems->height(), 30);
        // When the grid had been dragged away, the stored position is not restored, so there is no
        // exact height to expect.
        if (c.Details >= 0) {
            EXPECT_EQ(splitter->sizes()[1], c.Details);
        }
        Shot(list, QString("%1-reopened.png").arg(c.Id));
        ASSERT_TRUE(list->CloseForm());
        PumpEvents();
    }
}

// The period reaches the list's SELECT and its sums as parameters: a month, a day and open
// bounds give exactly their rows, the days at the bounds included.
TEST_F(OperationLists, PeriodAsParametersGivesExactlyItsDays)
{
    // Amounts are powers of ten, so a sum shows which days went into it: 1110 is March 1, 15 and
    // 31, and a stray April 1 would add 10000.
    const TId feb28 = NewDoc<TExpense>(A, Day(2026, 2, 28), {{Bread, 1, 1, {}}});
    const TId mar1 = NewDoc<TExpense>(A, Day(2026, 3, 1), {{Bread, 1, 10, {}}});
    const TId mar15 = NewDoc<TExpense>(A, Day(2026, 3, 15), {{Bread, 1, 100, {}}});
    const TId mar31 = NewDoc<TExpense>(A, Day(2026, 3, 31), {{Bread, 1, 1000, {}}});
    const TId apr1 = NewDoc<TExpense>(A, Day(2026, 4, 1), {{Bread, 1, 10000, {}}});
    // Fixes the current day for the date ranges, so "this month" is March 2026 whenever the test
    // runs.
    SetDateRangeClock([] { return Day(2026, 3, 10); });
    // Puts the clock back even when an assertion leaves the test early, so later tests do not run
    // with a fixed day.
    const auto clock = qScopeGuard([] { SetDateRangeClock({}); });
    TStatementLoggingStorage<TIBStorage> &logging = LogStatements();
    auto *list = OpenList<TfrmExpenseList>("ExpenseList");
    ASSERT_TRUE(list);
    PumpEvents();
    auto *totals = RequireWidget<TfrMoneyTypeTotalsGrid>(list, "frTotal");
    ASSERT_TRUE(totals);
    const struct
    {
        const char *What;
        TDateRangeType Type;
        TVariant Begin, End;
        TIdArray Rows;
        double Sum;
    } cases[] = {
        {"this month", drtMonth, TVariant::Null(), TVariant::Null(), {mar31, mar15, mar1}, 1110},
        {"its last day", drtCustom, Day(2026, 3, 31), Day(2026, 3, 31), {mar31}, 1000},
        {"from its last day", drtCustom, Day(2026, 3, 31), TVariant::Null(), {apr1, mar31}, 11000},
        {"up to its first day", drtCustom, TVariant::Null(), Day(2026, 3, 1), {mar1, feb28}, 11},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.What);
        logging.Statements.clear();
        TDateRange &range = *list->GetFilter()->DateRangeFilter;
        {
            TDateRangeChange change(range);
            range.SetAttrValue("DateRangeType", qint32(c.Type));
            // An offset of 0 means the period that holds the current day, not one before or after
            // it.
            range.SetOffset(0);
            range.SetAttrValue("BeginDate", c.Begin);
            range.SetAttrValue("EndDate", c.End);
        }
        PumpEvents();
        EXPECT_EQ(RowIds(list), c.Rows);
        EXPECT_DOUBLE_EQ(totals->Totals()->ValueOf(Rub), c.Sum);
        QStringList withDates;
        // Picks the statements on expenses that compare the date, both the read of the rows and
        // the sums.
        for (const QString &s : std::as_const(logging.Statements))
            if (s.contains("FROM Expense") && s.contains("TransferDate "))
                withDates << s;
        // Without this the loop below would pass with nothing to look at.
        ASSERT_FALSE(withDates.isEmpty());
        // A date written into the text would begin with a quote and the year, as all bounds used
        // here lie in 2026.
        for (const QString &s : std::as_const(withDates))
            EXPECT_FALSE(s.contains("'2026-")) << s.toStdString();
    }
}

// The lines under the grid come from the list's own object of the row: moving between rows
// reads the lines, never the document again.
TEST_F(OperationLists, DetailsShowTheListsRowWithoutReadingItAgain)
{
    const TId e1 = NewDoc<TExpense>(A, Day(2026, 3, 6), {{Bread, 2, 30, {}}}, Ann,
                                    [](TExpense &e) { e.SetAttrValue("Disc", 5.0); });
    const TId e2 = NewDoc<TExpense>(A, Day(2026, 3, 7), {{Milk, 1, 3.25, {}}, {Bread, 1, 20, {}}});
    TStatementLoggingStorage<TIBStorage> &logging = LogStatements();
    auto *list = OpenList<TfrmExpenseList>("ExpenseList");
    ASSERT_TRUE(list);
    PumpEvents();
    const struct
    {
        TId Row;
        QStringList Texts;
        QList<double> Amounts;
    } cases[] = {
        {e1, {"Хлеб (2 шт)", "Скидка"}, {60, -5}},
        {e2, {"Молоко (1)", "Хлеб (1 шт)"}, {3.25, 20}},
        {e1, {"Хлеб (2 шт)", "Скидка"}, {60, -5}},
    };
    // The first expense is visited twice, so returning to a row is checked as well as reaching it
    // for the first time.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Row);
        // Cleared after the list has opened, so its own read of the rows does not count as reading
        // the document again.
        logging.Statements.clear();
        MakeCurrent(list, c.Row);
        PumpEvents();
        auto *grid = dynamic_cast<TTransferDetailsListGrid *>(list->Details()->ControlOf(TExpense::StoredClass()));
        ASSERT_TRUE(grid);
        grid->viewport()->repaint();
        QStringList texts;
        QList<double> amounts;
        for (int i = 0; i < grid->Items()->Count(); ++i)
        {
            texts << grid->Items()->GetItem(i)->Text();
            amounts << grid->Items()->GetItem(i)->Amount();
        }
        // The second expense has no discount, so it must show its two articles and no discount
        // line left from the row before.
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(amounts, c.Amounts);
        // Statements that read the lines are allowed; one that starts by selecting the columns of
        // Expense would be the document itself.
        for (const QString &s : std::as_const(logging.Statements))
            EXPECT_FALSE(s.startsWith("SELECT Expense.")) << s.toStdString();
    }
}
