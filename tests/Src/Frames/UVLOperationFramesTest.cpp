/*
 * Tests money totals, the money item grid and the detail panels of operations on a database
 * fixture. Totals are reached in two ways, by passing over the objects of a collection or by a
 * database aggregate for a paged list with a load text, and both ways must give the same sums.
 * Getter objects name the attributes that hold the money type and the amount, so a small class
 * kept in memory can feed the totals too. The grid is repainted after changes and before its rows
 * and widths are read. One test frees the data modules and therefore runs in a child process.
 */
#include "../Classes/LargeSumsTable.h"
#include "../Forms/OperationTestEnv.h"
#include "CrashHarness.h"
#include "UKCoatedObjectRegistry.h"
#include "UKList.h"
#include "UKQueryWorks.h"
#include "UKRegistryItemDM.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLTransferDetailsDisplay.h"

#include <QMdiSubWindow>
#include <QStyle>

using namespace WindowTest;

namespace {

// Carries two pairs of money type and amount, so that one object can add to one total and take
// from another, as an exchange does. The getters find the fields by the names given in Published,
// so a name changed there must be changed in the tests as well.
class TTotalsThing : public TCoatedObject
{
    K_COATED(TTotalsThing, TCoatedObject)
public:
    TId MoneyType = 0;
    TId OtherType = 0;
    double Total = 0;
    double Other = 0;
    static void Published(TPublisher<TTotalsThing> &p)
    {
        p.Field<pt::TMoneyTypeId>("MoneyType", &TTotalsThing::MoneyType);
        p.Field<pt::TMoneyTypeId>("OtherType", &TTotalsThing::OtherType);
        p.Field("Total", &TTotalsThing::Total);
        p.Field("Other", &TTotalsThing::Other);
    }
};
class TTotalsThings : public TCoatedCollection
{
    K_COATED_COLLECTION(TTotalsThings, TCoatedCollection, TTotalsThing)
};
// A constant at namespace level, so the class is registered before main starts the tests.
const TCoatedClassRegistrar<TTotalsThing> UVLOperationFramesTestThingRegistered;

class OperationFrames : public TOperationDbTest
{
protected:
    void SetUp() override
    {
        TOperationDbTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp; MakeDM must not run after it.
        if (HasFatalFailure())
            return;
        MakeDM();
    }
    void Add(TTotalsThings &things, TId moneyType, double total, TId otherType = 0, double other = 0)
    {
        auto *t = static_cast<TTotalsThing *>(things.Add());
        // An id of 0 is written as Null, which is how the cases below make an object without a
        // money type.
        t->SetAttrValue("MoneyType", moneyType ? TVariant(moneyType) : TVariant::Null());
        t->SetAttrValue("Total", total);
        t->SetAttrValue("OtherType", otherType ? TVariant(otherType) : TVariant::Null());
        t->SetAttrValue("Other", other);
    }
    // Keeps the order of the totals, so a comparison checks their order as well as the amounts.
    static QList<std::pair<TId, double>> Sums(const TMoneyTypeTotals &totals)
    {
        QList<std::pair<TId, double>> out;
        for (int i = 0; i < totals.Count(); ++i)
            out << std::pair{totals.Total(i)->MoneyType, totals.Total(i)->Value.ToDouble()};
        return out;
    }
    // With negative set, the getter's amount is taken from the total instead of added to it.
    static IGetObjectValuePtr Value(bool negative = false, const char *mt = "MoneyType", const char *amount = "Total")
    {
        return std::make_shared<TGetObjectValue>(mt, negative, amount);
    }
};

} // namespace

// Child: the totals' money, before and after the data modules are freed and
// made anew, as the program's end and a later start in the process do them.
TEST(OperationFramesChild, DISABLED_TotalsShowMoneyAfterTheDataModulesAreMadeAnew)
{
    // An empty folder means that the crash harness did not start this process. The test then skips
    // before it can free data modules that other tests still use.
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by OperationFrames only";
    CrashChildReady();
    const auto shown = [] {
        const TRegistryAttr *value = MoneyTypeTotalsRegistryItem()->FindAttr(QStringLiteral("Value"));
        return value && value->AttrType() ? value->AttrType()->DisplayText(TVariant(100.5)) : QStringLiteral("<none>");
    };
    const QString first = shown();
    GetRegistryDataModules().FreeAll();
    const QString again = shown();
    std::cout << first.toStdString() << " then " << again.toStdString() << std::endl;
    // Two equal but wrong texts also count as "differ", because the first one must be 100,50.
    CrashChildSays(first == QStringLiteral("100,50") && again == first ? "same" : "differ");
}

// In a process of its own: freed modules would take the lookups of the suites after it along.
TEST(OperationFramesModules, TotalsShowMoneyAsTheDataModulesNowAlive)
{
    QTemporaryDir folder;
    // Suite and test name must match the disabled test above letter for letter, or the child has
    // nothing to run.
    TCrashChild child(QStringLiteral("OperationFramesChild.DISABLED_TotalsShowMoneyAfterTheDataModulesAreMadeAnew"),
                      folder.path());
    ASSERT_TRUE(child.Start()) << child.Output();
    EXPECT_TRUE(child.WaitFor("same", 60000)) << child.Output();
    // The exit code is checked besides the word, so a child that says "same" and then crashes on
    // its way out still fails the test.
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
}

TEST_F(OperationFrames, TotalsPerMoneyType)
{
    // The getters decide what is counted, and sums holds the expected totals in order. A money
    // type whose amounts come to 0 keeps its entry.
    struct Case
    {
        const char *what;
        std::function<void(TTotalsThings &)> fill;
        QList<IGetObjectValuePtr> getters;
        QList<std::pair<TId, double>> sums;
    };
    const Case cases[] = {
        {"empty", [](TTotalsThings &) {}, {Value()}, {}},
        {"rounded after each addition",
         [this](TTotalsThings &t) {
             // Each step rounds to the kopeck: 0 + 0.004 gives 0.00, three times over, so the
             // total stays 0. Rounding once at the end would turn 0.012 into 0.01.
             Add(t, Rub, 0.004);
             Add(t, Rub, 0.004);
             Add(t, Rub, 0.004);
             Add(t, Usd, 0.005);
         },
         {Value()},
         {{Usd, 0.01}, {Rub, 0}}},
        {"no money type is not counted",
         [this](TTotalsThings &t) {
             // An amount with a Null money type belongs to no total, so the 7 leaves neither a sum
             // nor an entry.
             Add(t, 0, 7);
             Add(t, Usd, 1.5);
         },
         {Value()},
         {{Usd, 1.5}}},
        {"only negative amounts, as positive ones",
         [this](TTotalsThings &t) {
             // This getter, with its negative flag set, takes only amounts below zero and turns
             // their sign. The -5 counts as 5, while 3 and 2 are passed over, so dollars get no
             // entry at all.
             Add(t, Rub, -5);
             Add(t, Rub, 3);
             Add(t, Usd, 2);
         },
         {std::make_shared<TGetObjectValuePositive>("MoneyType", true, "Total")},
         {{Rub, 5}}},
        {"received against given",
         [this](TTotalsThings &t) {
             // The first getter adds 10 dollars and 1000 roubles, the second takes off 900 roubles
             // and 12 dollars. That leaves 10 - 12 = -2 dollars and 1000 - 900 = 100 roubles.
             Add(t, Usd, 10, Rub, 900); // 900 roubles for 10 dollars
             Add(t, Rub, 1000, Usd, 12);
         },
         {Value(false, "MoneyType", "Total"), Value(true, "OtherType", "Other")},
         {{Usd, -2}, {Rub, 100}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TTotalsThings things;
        c.fill(things);
        // Declared after the collection, so the totals are destroyed before the objects they
        // watch.
        TMoneyTypeTotals totals(&things, MoneyTypeTotalsRegistryItem(), c.getters);
        EXPECT_FALSE(totals.UsesAggregate());
        EXPECT_EQ(Sums(totals), c.sums) << "in the order of the signs";
    }

    // The sums follow the collection and let it go first.
    auto things = std::make_unique<TTotalsThings>();
    // Built on an empty collection, so the sums below must pick up an object added later and an
    // amount changed later.
    TMoneyTypeTotals totals(things.get(), MoneyTypeTotalsRegistryItem(), {Value()});
    Add(*things, Rub, 2.5);
    EXPECT_EQ(Sums(totals), (QList<std::pair<TId, double>>{{Rub, 2.5}}));
    things->GetItem(0)->SetAttrValue("Total", 4.0);
    EXPECT_EQ(Sums(totals), (QList<std::pair<TId, double>>{{Rub, 4}}));
    things.reset();
    // The totals outlive their collection here and must not keep a pointer to it.
    EXPECT_EQ(totals.Watched(), nullptr);
}

TEST_F(OperationFrames, AggregateEqualsTheObjectPass)
{
    // Amounts that would drift if summed without rounding.
    for (int i = 0; i < 23; ++i)
    {
        // Every third document goes to the dollar account, so more than one money type is summed.
        // The date comes from i as well: i = 5 gives 6 February.
        const TId account = i % 3 == 0 ? U : (i % 2 ? A : B);
        NewDoc<TExpense>(account, Day(2026, 1 + i % 4, 1 + i), {{Bread, 1.0 + i % 3, 0.1 * i + 0.07, {}}},
                         i % 2 ? Ann : 0, [i](TExpense &e) {
                             if (i % 4 == 0)
                                 e.SetAttrValue("Disc", 0.03 * i);
                         });
    }
    // The filter leaves the eleven documents with an odd i, since an even i has no user. That is
    // more than one page of 3, so a sum over a single page would come out short.
    const QString where = "TransferDate >= '2026-02-01' AND UserVL = :FilterUserVL";
    for (const QList<IGetObjectValuePtr> &getters :
         {QList<IGetObjectValuePtr>{Value()}, QList<IGetObjectValuePtr>{Value(false, "MoneyType", "Disc")},
          QList<IGetObjectValuePtr>{std::make_shared<TGetObjectValuePositive>("MoneyType", false, "Total"),
                                    Value(true, "MoneyType", "Disc")}})
    {
        auto paged = TStoredRecordCollection::CreateInStorage<TListCollection>(nullptr, TExpense::CoatedClass());
        paged->SetPageSize(3);
        TMoneyTypeTotals aggregate(paged.get(), MoneyTypeTotalsRegistryItem(), getters);
        ISelectQueryTextPtr text = TExpense::StoredClass()->CreateSelectQueryText("Id", where, Storage);
        // One binder serves both the load text and the page query, so the aggregate and the pages
        // filter by the same user.
        const auto bind = [this](IQuery &q) { q.SetParamValue(q.FindParam("FilterUserVL"), TVariant(Ann)); };
        paged->SetLoadText(text, bind);
        IQueryPtr query = Storage->CreateQuery(text);
        bind(*query);
        paged->OpenQuery(query);
        EXPECT_TRUE(aggregate.UsesAggregate());
        EXPECT_EQ(paged->LoadedCount(), 0) << "the aggregate fetched no page";

        auto all = TStoredRecordCollection::CreateInStorage<TStoredCollection>(nullptr, TExpense::CoatedClass());
        // The same condition with a positional parameter, this time loading the records as objects
        // for the second way of summing.
        all->LoadBySQL("SELECT * FROM Expense WHERE TransferDate >= '2026-02-01' AND UserVL = ?", {Ann});
        TMoneyTypeTotals objects(all.get(), MoneyTypeTotalsRegistryItem(), getters);
        EXPECT_FALSE(objects.UsesAggregate());
        // Without this check two empty lists would compare equal and prove nothing.
        ASSERT_GT(objects.Count(), 0);
        EXPECT_EQ(Sums(aggregate), Sums(objects));
    }
}

// Amounts of 13 to 15 digits as a DOUBLE PRECISION column holds them: the totals show each
// money type's sum to the kopeck, whether they pass over the objects or ask the database.
TEST_F(OperationFrames, LargeSumsAddToTheKopeck)
{
    // Amounts stay decimal text until they are written to the column; shown is the text expected
    // in the only row of the totals.
    struct Case
    {
        QString what;
        QList<const char *> amounts;
        const char *shown;
    };
    // The last case is beyond plain double addition. Near 922 337 203 685 477 neighbouring doubles
    // lie 0.125 apart, so adding -0.01 to ...477.50 would round straight back to ...477.50, while
    // ...477,49 is expected.
    QList<Case> cases{
        // 3 x 12 345 678 901 234,56 = 37 037 036 703 703,68; + 840 192 043,91.
        {"three plans and a payment",
         {"840192043.91", "12345678901234.56", "12345678901234.56", "12345678901234.56"},
         "37 037 876 895 747,59"},
        {"a sum and its opposite", {"54816926227803.77", "1000000000000.01", "-54816926227803.77"},
         "1 000 000 000 000,01"},
        {"a kopeck off the limit", {"922337203685477.50", "-0.01"}, "922 337 203 685 477,49"},
    };
    for (const TLargeSum &sum : LargeSums)
        cases << Case{QString::fromLatin1(sum.Typed), {sum.Typed}, sum.Shown};
    const QString where = "TransferDate = :CaseDay";
    for (int i = 0; i < cases.size(); ++i)
    {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what.toStdString());
        // Each case gets a day of its own, so the filter by date keeps the cases apart in one
        // table. Case 30, for example, falls on 3 February 2027: month 1 + 30 / 28 = 2, day 1 + 30
        // % 28 = 3.
        const TDateTime day = Day(2027, 1 + i / 28, 1 + i % 28);
        for (const char *amount : c.amounts)
        {
            const TId e = NewDoc<TExpense>(A, day, {{Bread, 1, 1, {}}});
            // As the program writes an amount: the double nearest to the decimal.
            ExecSql(*Storage, QStringLiteral("UPDATE Expense SET Total = :Total WHERE Id = :Id"),
                    {TVariant(QString::fromLatin1(amount).toDouble()), TVariant(e)});
        }
        // Gives the cell's text only when there is exactly one row. No row, or a second money
        // type, yields <rows> and fails the comparison.
        const auto shown = [](TfrMoneyTypeTotalsGrid &grid) {
            QAbstractItemModel *model = grid.ugTotals->model();
            return model->rowCount() == 1 ? model->index(0, 0).data().toString() : QStringLiteral("<rows>");
        };

        auto paged = TStoredRecordCollection::CreateInStorage<TListCollection>(nullptr, TExpense::CoatedClass());
        paged->SetPageSize(3);
        TfrMoneyTypeTotalsGrid aggregate;
        // The grid gets its source before the query is opened, so it has to follow the collection
        // when the text and the query arrive.
        aggregate.SetSource(paged.get(), {Value()});
        ISelectQueryTextPtr text = TExpense::StoredClass()->CreateSelectQueryText("Id", where, Storage);
        const auto bind = [day](IQuery &q) { q.SetParamValue(q.FindParam("CaseDay"), TVariant(day)); };
        paged->SetLoadText(text, bind);
        IQueryPtr query = Storage->CreateQuery(text);
        bind(*query);
        paged->OpenQuery(query);
        ASSERT_TRUE(aggregate.Totals()->UsesAggregate());
        EXPECT_EQ(shown(aggregate), LargeSumText(c.shown)) << "summed by the database";

        // The objects hold what the column holds.
        TTotalsThings things;
        IQueryPtr stored = Storage->CreateQuery(QStringLiteral("SELECT Total FROM Expense WHERE TransferDate = :D"));
        stored->SetParamValue(stored->FindParam("D"), TVariant(day));
        stored->Execute();
        while (stored->Next())
            Add(things, Rub, stored->GetValue(0).AsDouble());
        // Makes sure that the day holds this case's amounts and no others before the sums are
        // compared.
        ASSERT_EQ(things.Count(), c.amounts.size());
        TfrMoneyTypeTotalsGrid objects;
        objects.SetSource(&things, {Value()});
        ASSERT_FALSE(objects.Totals()->UsesAggregate());
        EXPECT_EQ(shown(objects), LargeSumText(c.shown)) << "summed over the objects";
    }
}

TEST_F(OperationFrames, GridRowsTextsAndColours)
{
    TMoneyItemListGrid grid;
    grid.resize(400, 200);
    grid.show();
    PumpEvents();
    // Painting lets the grid lay itself out, so a repaint comes before the rows are counted, here
    // and after the items are added.
    grid.viewport()->repaint();
    EXPECT_EQ(grid.RowCount(), 0) << "no items, no rows";

    TMoneyItemData *plain = grid.Items()->Add();
    plain->SetText("Хлеб");
    plain->SetAmount(12.5);
    plain->SetMoneyType(Rub);
    TMoneyItemData *heading = grid.Items()->Add();
    heading->SetAmount(99);
    TMoneyItemData *negative = grid.Items()->Add();
    negative->SetText("Скидка");
    negative->SetAmount(-5);
    grid.viewport()->repaint();
    // A header row, three items and a total row.
    EXPECT_EQ(grid.RowCount(), 1 + 3 + 1);
    EXPECT_EQ(grid.GetCellText(heading, 1), "") << "an empty text hides the amount";
    EXPECT_EQ(grid.GetCellText(negative, 1), "-5,00");
    // 12.5 + 99 - 5 = 106.5: the heading's 99 is hidden in its own row but still counts in the
    // total. A null item stands for the total row.
    EXPECT_EQ(grid.GetCellText(nullptr, 1), "106,50");
    EXPECT_EQ(grid.GetCellText(nullptr, 2), "р.") << "the total shows the first item's sign";

    // The negative amount is drawn red, the others in the font colour.
    const auto redIn = [&](int row) {
        const QImage image = grid.viewport()->grab().toImage();
        int top = 0;
        for (int r = 0; r < row; ++r)
            top += grid.RowHeight(r);
        const int left = TMoneyItemListGrid::LeftMargin + grid.ActualColumnWidth(0);
        for (int y = top; y < top + grid.RowHeight(row); ++y)
            for (int x = left; x < left + grid.ActualColumnWidth(1); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(redIn(1));
    EXPECT_TRUE(redIn(3));
    negative->SetColor(QColor(0, 0, 255));
    grid.viewport()->repaint();
    EXPECT_FALSE(redIn(3)) << "a row colour wins";

    // Measured only when something changed.
    const int layouts = grid.LayoutCount();
    grid.viewport()->repaint();
    grid.viewport()->repaint();
    EXPECT_EQ(grid.LayoutCount(), layouts);
    EXPECT_TRUE(GrabToPng(&grid, ShotPath("MoneyItemListGrid.png", shots.path())));
}

TEST_F(OperationFrames, GridColumnWidths)
{
    TMoneyItemListGrid grid;
    // The width is chosen so that 101 pixels are left for the columns once the frame and a scroll
    // bar are taken off. Shared by two fill columns, that is 50 each with one pixel over.
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    grid.resize(101 + scrollBar + 2 * grid.frameWidth(), 150);
    grid.SetColumnWidth(0, TMoneyItemListGrid::cwFill);
    grid.SetColumnWidth(1, TMoneyItemListGrid::cwFill);
    grid.SetColumnWidth(2, 0);
    // The grid has not been shown, so no paint has laid it out and the layout is asked for
    // directly.
    grid.UpdateLayout();
    EXPECT_EQ(grid.ActualColumnWidth(0), 50);
    EXPECT_EQ(grid.ActualColumnWidth(1), 51) << "the second fill column takes the odd pixel";

    grid.resize(500, 150);
    grid.SetColumnWidth(1, TMoneyItemListGrid::cwFit);
    for (double amount : {5.0, 12345.67, 99.0})
    {
        TMoneyItemData *item = grid.Items()->Add();
        item->SetText("x");
        item->SetAmount(amount);
    }
    grid.show();
    PumpEvents();
    grid.viewport()->repaint();
    const QFontMetrics fm(grid.font());
    // 5 + 12345.67 + 99 = 12449.67, with a no-break space between the thousands. An ordinary space
    // in the expected text would not match.
    EXPECT_EQ(grid.GetCellText(nullptr, 1), QString::fromUtf8("12\u00A0449,67"));
    EXPECT_EQ(grid.ActualColumnWidth(1), fm.horizontalAdvance(grid.GetCellText(nullptr, 1)) + 4)
        << "the widest amount is the total";
}

TEST_F(OperationFrames, DetailsDisplays)
{
    // The class already has a display, and a second registration for it must throw.
    EXPECT_ANY_THROW(GetTransactionDisplayRegistry().Register(TExpense::StoredClass(),
                                                              std::make_shared<TExpenseDetailsDisplay>()));

    // A discount inside the prices makes no line of its own.
    TExpense inPrice;
    inPrice.SetAttrValue("Account", A);
    inPrice.SetAttrValue("Disc", 5.0);
    inPrice.SetAttrValue("DiscInPrice", true);
    TMoneyItemListData items;
    TExpenseDetailsDisplay().FillItems(&inPrice, &items);
    EXPECT_EQ(items.Count(), 0);
    // Outside the prices the same discount becomes a line, with its sign turned: 5 gives -5.
    inPrice.SetAttrValue("DiscInPrice", false);
    TExpenseDetailsDisplay().FillItems(&inPrice, &items);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.GetItem(0)->Text(), "Скидка");
    EXPECT_DOUBLE_EQ(items.GetItem(0)->Amount(), -5);

    // The fee of a transfer of nothing is 0 % of it.
    const auto texts = TTransferDetailsBox::MakeTexts({A, U, 0, 10, 0}); // an exchange's accounts
    // The fee is 10 and the amount withdrawn is 0, so there is no ratio to work out; the text must
    // show 0,00% and not the outcome of a division by zero.
    EXPECT_EQ(texts.Fee, "10,00 р. (0,00% от снято)");
    EXPECT_EQ(texts.Source, "Кошелек");
    EXPECT_EQ(texts.DestAmount, "0,00 $");

    // One control per class, reused.
    const TId t = NewTransfer(A, B, 1000, 1000, Day(2026, 3, 2));
    const TId t2 = NewTransfer(B, A, 30, 30, Day(2026, 3, 3));
    const TId e = NewExchange(A, U, 900, 10, Day(2026, 3, 4));
    // Declared before the display that uses it, so the panel is destroyed last.
    QFrame panel;
    panel.resize(900, 110);
    panel.show();
    TTransactionDetailsDisplay display(&panel);
    display.ShowObject(TMoneyTransfer::StoredClass(), t);
    QWidget *box = display.ControlOf(TMoneyTransfer::StoredClass());
    ASSERT_TRUE(box);
    PumpEvents();
    EXPECT_TRUE(GrabToPng(&panel, ShotPath("TransferDetailsBox.png", shots.path())));
    display.ShowObject(TMoneyTransfer::StoredClass(), t2);
    EXPECT_EQ(display.ControlOf(TMoneyTransfer::StoredClass()), box);
    EXPECT_EQ(display.GetObject()->Id(), t2);
    display.ShowObject(TMoneyExchange::StoredClass(), e);
    EXPECT_EQ(display.ControlCount(), 2);
    // The transfer's control is hidden and not deleted, so the return to a transfer below finds it
    // again and the count stays at 2.
    EXPECT_TRUE(box->isHidden());
    display.ShowObject(TMoneyTransfer::StoredClass(), t);
    EXPECT_EQ(display.ControlCount(), 2);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->geometry(), panel.contentsRect());

    // A save of the shown transfer drops the cached object, so the next paint reads it again.
    display.GetObject();
    const int generation = display.ObjectGeneration();
    TMoneyTransfer saved;
    saved.LoadById(t);
    saved.SetAttrValue("Remarks", "сдача");
    saved.Save();
    // Gives a notice of the save that may wait in the event queue time to arrive before the object
    // is asked for.
    PumpEvents();
    display.GetObject();
    // Exactly one more: a save must cause one new read, not several.
    EXPECT_EQ(display.ObjectGeneration(), generation + 1);
    EXPECT_EQ(static_cast<TMoneyTransfer *>(display.GetObject())->Remarks, "сдача");

    // A class with no display leaves the panel's caption.
    display.ShowObject(TIncome::StoredClass(), 0);
    display.ShowObject(TCommodity::StoredClass(), Bread);
    EXPECT_EQ(display.ControlOf(TCommodity::StoredClass()), nullptr);
}
