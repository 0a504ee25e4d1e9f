/*
 * Exercises income and expense documents from typing a line to what the database holds afterwards.
 * Most tests build a document with NewDoc, save it, and then check the account balance, the
 * CommPrice rows or a second copy read by Load. Values typed into a line drive its arithmetic and
 * autofill, the lines drive the document's sums, and saving carries both into the balance and the
 * price cache. Later tests cover the cost of a save among many documents, saves that fail halfway,
 * copying, and the registry's descriptions.
 */
#include "EngineWorkCounts.h"
#include "FinanceTestEnv.h"
#include "RaisedMessage.h"
#include "UKUtil.h"
#include "UVLCommPrice.h"
#include "UKDefaultSettingsManager.h"
#include "UVLCommodity.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"

namespace {

// Gives each test two shops and two commodities that have nothing but a name, so a test that needs
// a default place or quantity has to set it itself. Also holds the helpers that build, reload and
// query documents.
class Documents : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the four records below are stored through what it
        // prepares.
        THouseholdDbTest::SetUp();
        Shop1 = NewNamed<TOrganization>("Магазин 1");
        Shop2 = NewNamed<TOrganization>("Магазин 2");
        Bread = NewNamed<TCommodity>("Хлеб");
        Milk = NewNamed<TCommodity>("Молоко");
    }

    // One line to be typed into a document. A Comm or TradePlace of 0 stands for an attribute left
    // Null.
    struct TLine
    {
        TId Comm;
        TId TradePlace;
        double Qty;
        double Price;
    };

    // Builds a document in memory and leaves saving to the caller. The account and date go in
    // before the lines because choosing a commodity looks up its last price, and that lookup
    // depends on the document's money type, which the account fixes, and on its date.
    template <class D>
    std::unique_ptr<D> NewDoc(TId account, TDateTime date, const QList<TLine> &lines)
    {
        auto d = std::make_unique<D>();
        d->SetAttrValue("Account", account);
        d->SetAttrValue("TransferDate", date);
        for (const TLine &l : lines)
            AddLine(*d, l);
        return d;
    }

    // Comm is typed first because it makes the line fill in its own place, quantity and price; the
    // values set after it then replace those proposals. In the opposite order the autofill could
    // overwrite or clear them. The returned line belongs to d.Items and lives no longer than the
    // document.
    template <class D>
    TEarnSpendItem *AddLine(D &d, const TLine &l)
    {
        auto *line = static_cast<TEarnSpendItem *>(d.Items->Add());
        line->SetAttrValue("Comm", l.Comm ? TVariant(l.Comm) : TVariant::Null());
        line->SetAttrValue("TradePlace", l.TradePlace ? TVariant(l.TradePlace) : TVariant::Null());
        line->SetAttrValue("Qty", l.Qty);
        line->SetAttrValue("Price", l.Price);
        return line;
    }

    // Reads the stored document into a fresh object, so checks on it see what was saved and not
    // what the first object still remembers. The lines need their own LoadAll after the header.
    template <class D>
    std::unique_ptr<D> Load(TId id)
    {
        auto d = std::make_unique<D>();
        d->LoadById(id);
        d->Items->LoadAll();
        return d;
    }

    // The cached price of a triple, or Null.
    TVariant CachedPrice(TId comm, TId place, TId moneyType = 0)
    {
        // A moneyType of 0 falls back to Rub, so tests name a money type only when they look for
        // another one.
        return Cell("SELECT Price FROM CommPrice WHERE Comm = ? AND TradePlace = ? AND MoneyType = ?",
                    {comm, place, moneyType ? moneyType : Rub});
    }
    // The id of the document line from which the cached rouble price was taken.
    TVariant CachedRef(TId comm, TId place)
    {
        return Cell("SELECT Ref FROM CommPrice WHERE Comm = ? AND TradePlace = ? AND MoneyType = ?",
                    {comm, place, Rub});
    }
    int Rows(const QString &table) { return Cell("SELECT COUNT(*) FROM " + table).AsInteger(); }

    TId Shop1 = 0, Shop2 = 0, Bread = 0, Milk = 0;
};

// ---------------------------------------------------------------------------
// Line arithmetic

struct TArithmeticCase
{
    const char *Name;
    bool Expense;
    // The commodity's own setting for which factor gives way when a total is typed.
    TContentItemRecalcAttr Recalc;
    // Typed in this order, which matters: each value recalculates the line from what is already
    // there.
    QList<QPair<QString, double>> Typed;
    double Qty, Price, Total;
};

TEST_F(Documents, LinesKeepQuantityTimesPriceAsAnyOfTheThreeIsTyped)
{
    // With 2 x 3.5 typed and the total changed to 10, ciraPrice keeps the quantity and gives 10 /
    // 2 = 5, while ciraQty keeps the price and gives 10 / 3.5 = 2.8571, to four decimals. Income
    // lines recalculate the price even under ciraQty. A zero factor cannot be divided by, so it is
    // the one worked out whatever the setting: 10 / 4 = 2.5 in both zero cases. On an empty line
    // the quantity becomes 1 and the price takes the whole total.
    const QList<TArithmeticCase> cases = {
        {"qty and price give the total", true, ciraPrice, {{"Qty", 2}, {"Price", 3.5}}, 2, 3.5, 7},
        {"income total gives the price", false, ciraQty, {{"Qty", 2}, {"Price", 3.5}, {"Total", 10}}, 2, 5, 10},
        {"expense total gives the quantity", true, ciraQty, {{"Qty", 2}, {"Price", 3.5}, {"Total", 10}}, 2.8571, 3.5, 10},
        {"expense total gives the price", true, ciraPrice, {{"Qty", 2}, {"Price", 3.5}, {"Total", 10}}, 2, 5, 10},
        {"total on an empty line", true, ciraQty, {{"Total", 12}}, 1, 12, 12},
        {"total with a zero price", true, ciraQty, {{"Qty", 4}, {"Total", 10}}, 4, 2.5, 10},
        {"total with a zero quantity", true, ciraPrice, {{"Price", 4}, {"Total", 10}}, 2.5, 4, 10},
        {"total rounded to hundredths", true, ciraPrice, {{"Qty", 3}, {"Price", 0.3333}}, 3, 0.3333, 1.00},
    };
    for (const TArithmeticCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCommodity comm;
        comm.SetAttrValue("Name", QString("Статья ") + c.Name);
        comm.SetAttrValue("RecalcAttr", qint32(c.Recalc));
        comm.Save();
        std::unique_ptr<TTransfer> doc;
        // Points into the document's list. It stays valid when the document is moved into doc
        // below, since moving a unique_ptr hands over ownership without relocating the object.
        TContentItem *line;
        if (c.Expense) {
            auto e = std::make_unique<TExpense>();
            line = static_cast<TContentItem *>(e->Items->Add());
            doc = std::move(e);
        } else {
            auto i = std::make_unique<TIncome>();
            line = static_cast<TContentItem *>(i->Items->Add());
            doc = std::move(i);
        }
        line->Comm = comm.Id(); // no autofill: only the arithmetic
        for (const auto &[attr, value] : c.Typed)
            line->SetAttrValue(attr, value);
        EXPECT_NEAR(line->Qty(), c.Qty, 1e-9);
        EXPECT_NEAR(line->Price(), c.Price, 1e-9);
        EXPECT_NEAR(line->Total().ToDouble(), c.Total, 1e-9);
        // With a single line, the document's sum has to equal that line's total.
        EXPECT_NEAR(doc->TotalItems().ToDouble(), c.Total, 1e-9);
    }
}

TEST_F(Documents, DeletingALineLowersTheDocumentTotal)
{
    auto d = NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, Shop1, 2, 3.5}, {Milk, Shop1, 1, 5}});
    EXPECT_DOUBLE_EQ(d->TotalItems().ToDouble(), 12.0);
    d->Items->Delete(0);
    EXPECT_DOUBLE_EQ(d->TotalItems().ToDouble(), 5.0);
    EXPECT_DOUBLE_EQ(d->Total().ToDouble(), 5.0);
    d->SetAttrValue("TotalItems", 100.0);
    EXPECT_DOUBLE_EQ(d->TotalItems().ToDouble(), 5.0) << "only the lines set the sum";
}

// The document's sums are its lines' to the kopeck at any size, and a sum past what a currency holds
// is refused at the line that would reach it.
TEST_F(Documents, DocumentSumsKeepTheirKopecksAtAnySize)
{
    TExpense e;
    // Adds a line, types its total and returns the error message raised, or an empty string if the
    // total was accepted. The amount is passed as text because a double near 123 456 789 012 345
    // moves in steps of about 0.016 and could not carry exact kopecks.
    const auto typeTotal = [&](const char *text) {
        auto *line = static_cast<TContentItem *>(e.Items->Add());
        line->Comm = Bread; // no autofill: only the sums
        return RaisedMessage([&] { line->SetAttrValue("Total", QString::fromUtf8(text)); });
    };
    EXPECT_EQ(typeTotal("123456789012345,67"), QString());
    EXPECT_EQ(typeTotal("0,02"), QString());
    // Raw counts ten-thousandths of a unit, so 0,01 is 100 in it. Comparing integers avoids the
    // tolerance that a comparison of doubles would need.
    EXPECT_EQ(e.TotalItems().Raw, 1234567890123456900); // 123 456 789 012 345,69
    e.SetAttrValue("Disc", QStringLiteral("0,69"));
    EXPECT_EQ(e.Total().Raw, 1234567890123450000); // 123 456 789 012 345,00
    // Takes away the 0,02 line. The discount of 0,69 stays, so the total becomes 345,67 - 0,69 =
    // 344,98 in its last digits.
    e.Items->Delete(1);
    EXPECT_EQ(e.TotalItems().Raw, 1234567890123456700);
    EXPECT_EQ(e.Total().Raw, 1234567890123449800); // 123 456 789 012 344,98
    // 123 456 789 012 345,67 + 922 337 203 685 477,58 is past the range: the line keeps no total.
    EXPECT_EQ(typeTotal("922337203685477,58"),
              QStringLiteral("Значение вне диапазона денежного типа: от -922\u00A0337\u00A0203\u00A0685\u00A0477,58 "
                             "до 922\u00A0337\u00A0203\u00A0685\u00A0477,58"));
    // The refused line is still in the list at index 1, but with a total of 0, so the document's
    // sum is the one it had before.
    EXPECT_EQ(e.TotalItems().Raw, 1234567890123456700);
    EXPECT_EQ(e.Items->GetContentItem(1)->Total().Raw, 0);
}

// ---------------------------------------------------------------------------
// Discounts

struct TDiscountCase
{
    // Shown in the trace when a case fails.
    const char *Name;
    // True when the typed prices already contain the discount, false when it still has to be taken
    // off them.
    bool InPrice;
    QString TypedAttr;
    double Typed;
    // The share expected on each line, in line order.
    QList<double> LineDiscs;
    double Disc, Percent, Total;
};

TEST_F(Documents, ExpenseDiscountIsSpreadOverTheLinesWhenSaved)
{
    // The lines come to 10 + 20 + 30 = 60. A sum of 10 taken off is shared in proportion, 10 x 10
    // / 60 = 1.67 for the first line, and is 16.67 percent of 60. Inside the prices, the 60 is
    // what remains after the discount: 10 is 14.29 percent of the original 70, and 25 percent
    // means 60 / 0.75 = 80 before it, hence a discount of 20. There the total stays 60 and the
    // lines get no share.
    const QList<TDiscountCase> cases = {
        {"sum taken off", false, "Disc", 10, {1.67, 3.33, 5.00}, 10, 16.67, 50},
        {"sum inside the prices", true, "Disc", 10, {0, 0, 0}, 10, 14.29, 60},
        {"percent taken off", false, "DiscPercent", 10, {1, 2, 3}, 6, 10, 54},
        {"percent inside the prices", true, "DiscPercent", 25, {0, 0, 0}, 20, 25, 60},
    };
    for (const TDiscountCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto e = NewDoc<TExpense>(A, Day(2026, 3, 1), {{Bread, Shop1, 1, 10}, {Milk, Shop1, 1, 20}, {Bread, Shop2, 2, 15}});
        // Set before the discount itself, so that the amount or percent derived from the typed one
        // follows the right formula.
        e->SetAttrValue("DiscInPrice", c.InPrice);
        e->SetAttrValue(c.TypedAttr, c.Typed);
        e->Save();
        auto l = Load<TExpense>(e->Id());
        EXPECT_NEAR(l->Disc.ToDouble(), c.Disc, 1e-9);
        EXPECT_NEAR(l->DiscPercent, c.Percent, 1e-9);
        EXPECT_NEAR(l->Total().ToDouble(), c.Total, 1e-9);
        // The stored column is checked beside the loaded object, because the object could work its
        // total out again from the lines.
        EXPECT_NEAR(Cell("SELECT Total FROM Expense WHERE Id = ?", {e->Id()}).AsDouble(), c.Total, 1e-9);
        QList<double> discs;
        // Ordering by Idx brings the shares back in the order in which NewDoc added the lines.
        for (const TVariant &v : Column("SELECT Disc FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {e->Id()}))
            discs << v.AsDouble();
        // An assertion that stops the test, because the loop below indexes three elements.
        ASSERT_EQ(discs.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(discs[i], c.LineDiscs[i], 1e-9) << i;
    }
}

// ---------------------------------------------------------------------------
// Balances

TEST_F(Documents, DocumentsMoveTheirAccountsBalanceThroughInsertEditAndDelete)
{
    // Expenses lower the balance and income raises it: -(2 x 3.5 + 5) = -12, then -12 + 100 = 88.
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 2, 3.5}, {Milk, Shop1, 1, 5}});
    e->Save();
    EXPECT_DOUBLE_EQ(Balance(A), -12.0);
    auto i = NewDoc<TIncome>(A, Day(2026, 3, 11), {{Milk, Shop2, 1, 100}});
    i->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 88.0);

    // One save carries an added, a deleted and a changed line together: 12 + 3 - 7 + 1 = 9. After
    // Delete(0) the milk line has moved up to index 0, so the price change lands on it and not on
    // the bread.
    auto l = Load<TExpense>(e->Id());
    AddLine(*l, {Milk, Shop2, 3, 1});                        // +3
    l->Items->Delete(0);                                     // -7
    l->Items->GetContentItem(0)->SetAttrValue("Price", 6.0); // 5 -> 6
    l->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 100.0 - 9.0);
    EXPECT_EQ(Column("SELECT Idx FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {e->Id()}),
              TVariantDynArray({1, 2}));

    l = Load<TExpense>(e->Id());
    EXPECT_DOUBLE_EQ(l->Total().ToDouble(), 9.0);
    l->LoadById(e->Id()); // reloading drops the loaded lines without touching the sum
    l->Items->LoadAll();
    EXPECT_DOUBLE_EQ(l->TotalItems().ToDouble(), 9.0);
    EXPECT_FALSE(l->IsModified());
    // Moving the document has to touch two balances: A gets its 9 back and returns to 100, while B
    // is charged the 9.
    l->SetAttrValue("Account", B);
    l->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 100.0);
    EXPECT_DOUBLE_EQ(Balance(B), -9.0);

    // Deleting by id works on the stored document without loading it here; its lines must go with
    // it and its amount must return to the account.
    DeleteById(TExpense::StoredClass(), Storage, e->Id());
    EXPECT_DOUBLE_EQ(Balance(B), 0.0);
    EXPECT_EQ(Rows("ExpenseItem"), 0);
    DeleteById(TIncome::StoredClass(), Storage, i->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
}

TEST_F(Documents, NewDateAndMoneyTypeRewriteEveryLine)
{
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 1, 2}, {Milk, Shop2, 1, 3}});
    e->Save();
    auto l = Load<TExpense>(e->Id());
    // The date is set on the document alone, yet each line stores a copy of it. DISTINCT returning
    // a single row shows that no line kept the old date.
    l->SetAttrValue("TransferDate", Day(2026, 4, 1));
    l->Save();
    EXPECT_EQ(Column("SELECT DISTINCT TransferDate FROM ExpenseItem WHERE Expense = ?", {e->Id()}),
              TVariantDynArray({Day(2026, 4, 1)}));

    // Another account in another money type: the balance and both cache rows move.
    l = Load<TExpense>(e->Id());
    // The new account brings its own money type, so the sum 1 x 2 + 1 x 3 = 5 leaves the rouble
    // account and is charged to U. The money type is part of the cache key, so the prices must
    // leave their rouble rows and turn up under Usd.
    l->SetAttrValue("Account", U);
    EXPECT_EQ(l->MoneyType(), Usd);
    l->Save();
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(U), -5.0);
    EXPECT_TRUE(CachedPrice(Bread, Shop1).IsNull());
    EXPECT_TRUE(CachedPrice(Milk, Shop2).IsNull());
    EXPECT_EQ(CachedPrice(Bread, Shop1, Usd), 2.0);
    EXPECT_EQ(CachedPrice(Milk, Shop2, Usd), 3.0);
}

// The account and the money type have to agree, and the one set last wins: an account brings its
// money type, and a money type that does not fit empties the account. An emptied account reads as
// id 0 and as Null.
TEST_F(Documents, AccountFixesTheMoneyTypeAndAnotherMoneyTypeClearsTheAccount)
{
    TExpense e;
    e.SetAttrValue("Account", U);
    EXPECT_EQ(e.MoneyType(), Usd);
    EXPECT_EQ(e.Account(), U);
    e.SetAttrValue("MoneyType", Rub);
    EXPECT_EQ(e.Account(), 0);
    EXPECT_TRUE(e.IsAttrNull("Account"));
}

TEST_F(Documents, CommonTradePlaceOverridesEveryLine)
{
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 1, 1}, {Milk, Shop1, 1, 2}});
    e->SetAttrValue("CommonTradePlace", Shop2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(static_cast<TEarnSpendItem *>(e->Items->GetItem(i))->TradePlace(), Shop2);
    auto *line = static_cast<TEarnSpendItem *>(e->Items->GetItem(0));
    // A place typed into a line does not show while the document has a common one.
    line->SetAttrValue("TradePlace", Shop1);
    EXPECT_EQ(line->TradePlace(), Shop2);
}

// ---------------------------------------------------------------------------
// Price cache

TEST_F(Documents, PriceCacheFollowsInsertEditAndDeleteOfLines)
{
    // A purchase at the other shop on an earlier date. It is the rival that the moves below have
    // to win or lose against.
    auto older = NewDoc<TExpense>(A, Day(2026, 3, 1), {{Bread, Shop2, 1, 5}});
    older->Save();
    EXPECT_EQ(CachedPrice(Bread, Shop2), 5.0);

    auto e = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 2, 3}});
    e->Save();
    // The id can be read only after the save, since a line that has not been stored has id 0.
    const TId line = e->Items->GetContentItem(0)->Id();
    EXPECT_EQ(CachedPrice(Bread, Shop1), 3.0);
    EXPECT_EQ(CachedRef(Bread, Shop1), line);

    auto l = Load<TExpense>(e->Id());
    l->Items->GetContentItem(0)->SetAttrValue("Price", 4.0);
    l->Save();
    EXPECT_EQ(CachedPrice(Bread, Shop1), 4.0);

    // Moved to the other place: the old row goes, the new one takes the newer line.
    l = Load<TExpense>(e->Id());
    // The line of 10 March arrives at the place where the line of 1 March held the price 5. The
    // later date wins, so the cached price becomes 4.
    l->Items->GetContentItem(0)->SetAttrValue("TradePlace", Shop2);
    l->Save();
    EXPECT_TRUE(CachedPrice(Bread, Shop1).IsNull());
    EXPECT_EQ(CachedPrice(Bread, Shop2), 4.0);

    // Dated back before the older line: the older line is the latest again.
    l = Load<TExpense>(e->Id());
    // With 1 February the price of 4 is now older than the 5 of 1 March, so the cache has to
    // search the remaining lines and not simply keep the last one saved.
    l->SetAttrValue("TransferDate", Day(2026, 2, 1));
    l->Save();
    EXPECT_EQ(CachedPrice(Bread, Shop2), 5.0);

    // Deleting the line the row points to falls back to the next one, then removes the row.
    DeleteById(TExpense::StoredClass(), Storage, older->Id());
    EXPECT_EQ(CachedPrice(Bread, Shop2), 4.0);
    DeleteById(TExpense::StoredClass(), Storage, e->Id());
    EXPECT_TRUE(CachedPrice(Bread, Shop2).IsNull());
    EXPECT_EQ(Rows("CommPrice"), 0);
}

TEST_F(Documents, PriceCacheKeepsTheHigherIdOnTheSameDateAndSkipsLinesWithoutPlace)
{
    // Two bread lines share commodity, place and date, so only their ids can decide, and the
    // second line has the higher one. The milk line has no place and so no complete key, which is
    // why the table holds a single row.
    auto d = NewDoc<TIncome>(A, Day(2026, 3, 1), {{Bread, Shop1, 1, 7}, {Bread, Shop1, 1, 8}, {Milk, 0, 1, 9}});
    d->Save();
    EXPECT_EQ(CachedPrice(Bread, Shop1), 8.0);
    EXPECT_EQ(CachedRef(Bread, Shop1), d->Items->GetContentItem(1)->Id());
    EXPECT_EQ(Rows("CommPrice"), 1);
    double price = 0;
    TDateTime date;
    TId ref = 0;
    // An empty date sets no upper limit. Otherwise the given day is included: a price of 1 March
    // is found for 1 March but not for 28 February. Another money type finds nothing, because
    // prices are not converted.
    EXPECT_FALSE(FindLastCommPrice(Storage, Milk, 0, Rub, TDateTime(), price, date, ref));
    EXPECT_TRUE(FindLastCommPrice(Storage, Bread, Shop1, Rub, Day(2026, 3, 1), price, date, ref));
    EXPECT_FALSE(FindLastCommPrice(Storage, Bread, Shop1, Rub, Day(2026, 2, 28), price, date, ref));
    EXPECT_FALSE(FindLastCommPrice(Storage, Bread, Shop1, Usd, TDateTime(), price, date, ref));
}

// The table has no unique key on the triple (databases upgraded through 1.5.3
// have none), so a second row for one triple may exist: the cache must keep
// working and bring every row of the triple along.
TEST_F(Documents, PriceCacheToleratesASecondRowForOneTriple)
{
    auto first = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 1, 3}});
    first->Save();
    // The row is written directly into the table, past the document classes. Its date is earlier
    // than the stored purchase and its Ref names no line of this test, so it starts out stale.
    Exec(QStringLiteral("INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) "
                        "VALUES (:c, :t, :m, '2026-03-01', 999999, 1)"),
         {Bread, Shop1, Rub});
    // Returns the prices of the whole triple, in ascending order, so that a row left behind shows
    // up as a differing value.
    auto rows = [&] {
        QStringList out;
        for (const TVariant &v : Column(QStringLiteral("SELECT Price FROM CommPrice WHERE Comm = :c AND "
                                                       "TradePlace = :t AND MoneyType = :m ORDER BY Price"),
                                        {Bread, Shop1, Rub}))
            out << v.AsString();
        return out;
    };
    ASSERT_EQ(rows(), (QStringList{"1", "3"}));

    auto newer = NewDoc<TExpense>(A, Day(2026, 3, 20), {{Bread, Shop1, 1, 4}});
    ASSERT_NO_THROW(newer->Save());
    // Both rows take the new price, not just the first one found. Otherwise a lookup could return
    // either 1 or 4, depending on which row it met.
    EXPECT_EQ(rows(), (QStringList{"4", "4"}));
    double price = 0;
    TDateTime date;
    TId ref = 0;
    EXPECT_TRUE(FindLastCommPrice(Storage, Bread, Shop1, Rub, TDateTime(), price, date, ref));
    EXPECT_EQ(price, 4.0);

    // Deleting the line both rows point at repairs both; the last line takes them away.
    ASSERT_NO_THROW(DeleteById(TExpense::StoredClass(), Storage, newer->Id()));
    EXPECT_EQ(rows(), (QStringList{"3", "3"}));
    ASSERT_NO_THROW(DeleteById(TExpense::StoredClass(), Storage, first->Id()));
    EXPECT_EQ(rows(), QStringList());
}

TEST_F(Documents, DiscountInsideThePriceIsUndoneForTheCache)
{
    // Undoing 10 percent gives 90 / 0.9 = 100. Undoing 0.001 percent gives about 90.0009, which is
    // close enough to a round tenth to be cached as 90.
    const QList<QPair<double, double>> cases = {{10, 100}, {0.001, 90}};
    for (const auto &[percent, cached] : cases) {
        SCOPED_TRACE(percent);
        auto e = NewDoc<TExpense>(A, Day(2026, 3, 1), {{Milk, Shop1, 1, 90}});
        e->SetAttrValue("DiscInPrice", true);
        e->SetAttrValue("DiscPercent", percent);
        e->Save();
        EXPECT_NEAR(CachedPrice(Milk, Shop1).AsDouble(), cached, 1e-9);
        // Removes the document and with it the cache row, so the next percentage starts without a
        // price.
        DeleteById(TExpense::StoredClass(), Storage, e->Id());
    }
    // 44.995 / 0.9 is about 49.9944, less than 0.01 away from 50, so it snaps to 50. 89.99 / 0.9
    // is about 99.9889, a little more than 0.01 away from 100, so it stays, rounded to four
    // decimals. With the flag false the price comes back untouched.
    EXPECT_DOUBLE_EQ(UndoDiscountInPrice(44.995, true, 10), 50.0) << "within 0.01 of tenths";
    EXPECT_DOUBLE_EQ(UndoDiscountInPrice(89.99, true, 10), 99.9889);
    EXPECT_DOUBLE_EQ(UndoDiscountInPrice(90, false, 10), 90.0);
}

// ---------------------------------------------------------------------------
// Autofill

// The engine's work of a save of twenty lines, by its own count (pages fetched
// from its cache, records read), on an account that holds 10,000 documents of
// a household's range of purchases (300 commodities bought in 40 places, every
// pair in the price cache) against the same save on one without any. A cache
// lookup that walked the index of the place or of the money type read nearly
// every row of the cache at each line.
TEST_F(Documents, ASavesEngineWorkStaysTheSameHoweverManyDocumentsWereSavedBefore)
{
    QList<TId> comms;
    for (int i = 1; i <= 20; ++i)
        comms << NewNamed<TCommodity>(QStringLiteral("Товар %1").arg(i));
    // Counts the documents saved so far and is shared by the lambdas below. It moves the date on
    // by a day and varies the price, so each save really has to rewrite the cache rows of its
    // lines.
    int saved = 0;
    // A document newer than any before it, its lines in the two shops in turn.
    const auto saveOne = [&] {
        QList<TLine> lines;
        // A commodity always goes to the same shop, so however often this runs, its lines occupy
        // 20 cache rows.
        for (int i = 0; i < comms.size(); ++i)
            lines << TLine{comms[i], i % 2 ? Shop2 : Shop1, 1.0 + i % 3, 10.0 + saved % 7};
        NewDoc<TExpense>(A, Day(2026, 1, 1) + double(saved++), lines)->Save();
    };
    // The second of two saves: the first prepares the statements and reads the pages.
    const auto work = [&] {
        saveOne();
        // The counters run on, so the cost of one save is the difference between two readings.
        const TEngineWorkCounts before = EngineWorkCounts(*Storage);
        saveOne();
        return EngineWorkCounts(*Storage) - before;
    };
    // Measured before the bulk rows go in; the figure is the yardstick for the second measurement.
    const TEngineWorkCounts none = work();

    // A table of the numbers from 1 up to the given count, made by crossing a system table with
    // itself. It lets a single statement insert thousands of rows.
    const QString numbers = QStringLiteral(
        "(SELECT ROW_NUMBER() OVER () N FROM RDB$TYPES T1 CROSS JOIN RDB$TYPES T2 ROWS %1)");
    Exec(QStringLiteral("INSERT INTO Organization (Id, Name) SELECT 800000000 + N, 'Магазин ' || N FROM %1 R")
             .arg(numbers.arg(40)));
    Exec(QStringLiteral("INSERT INTO Commodity (Id, Name, RecalcAttr) SELECT 810000000 + N, 'Покупка ' || N, 0 "
                        "FROM %1 R").arg(numbers.arg(300)));
    // N / 20 is an integer division, so twenty documents share a day and 10,000 of them cover
    // about 500 days from the start of 2000. They all lie before the documents that saveOne dates
    // from 2026 on.
    Exec(QStringLiteral("INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, "
                        "Disc, DiscInPrice) SELECT 820000000 + N, %1, %2, 30, 30, DATE '2000-01-01' + N / 20, 1, 0, 0 "
                        "FROM %3 R").arg(A).arg(Rub).arg(numbers.arg(10000)));
    // Three lines to a document, numbered through by L. The commodity changes with each line and
    // the place after every 300 lines, so the pairs begin to repeat only after 300 x 40 = 12,000
    // lines.
    Exec(QStringLiteral("INSERT INTO ExpenseItem (Id, Expense, Comm, TradePlace, Price, Qty, Total, TransferDate, "
                        "Disc, Idx) SELECT 830000000 + L, E.Id, 810000001 + MOD(L, 300), 800000001 + MOD(L / 300, 40), "
                        "10, 1, 10, E.TransferDate, 0, K + 1 FROM (SELECT E.Id, E.TransferDate, K.K, "
                        "(E.Id - 820000000) * 3 + K.K L FROM Expense E CROSS JOIN (SELECT 0 K FROM RDB$DATABASE "
                        "UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) K "
                        "WHERE E.Id > 820000000) E"));
    // One cache row for each of the 12,000 pairs. They share one Ref, the first bulk line
    // (document 1, K = 0, so L = 3), since the measured saves buy other commodities.
    Exec(QStringLiteral("INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) "
                        "SELECT C.Id, O.Id, %1, DATE '2020-01-01', 830000003, 10 FROM Commodity C "
                        "CROSS JOIN Organization O WHERE C.Id > 810000000 AND O.Id > 800000000").arg(Rub));
    // The row counts are checked before measuring: if the bulk inserts had added too little, the
    // comparison would pass without proving anything. The 12,000 pairs come on top of the 20 rows
    // left by saveOne.
    ASSERT_EQ(Rows("Expense"), 10000 + saved);
    ASSERT_EQ(Rows("CommPrice"), 12000 + comms.size());
    const TEngineWorkCounts held = work();

    // Allows a quarter more work than without the documents, for example 1250 fetches against
    // 1000. That leaves room for somewhat deeper indexes but not for a scan that grows with the
    // table.
    EXPECT_LE(held.PageFetches, none.PageFetches * 5 / 4)
        << "pages fetched by a save: " << none.PageFetches << " without documents, " << held.PageFetches
        << " after 10,000";
    EXPECT_LE(held.RecordReads, none.RecordReads * 5 / 4)
        << "records read by a save: " << none.RecordReads << " without documents, " << held.RecordReads
        << " after 10,000";
}

TEST_F(Documents, NewLineFillsItselfFromTheCommodityAndTheLastPrice)
{
    {
        // The defaults have to be stored before a line is typed, because the line gets only the
        // commodity's id.
        TCommodity c;
        c.LoadById(Bread);
        c.SetAttrValue("DefaultTradePlace", Shop1);
        c.SetAttrValue("DefaultQty", 2.0);
        c.Save();
    }
    // Gives the two shops different prices, so the price a line proposes shows which place it was
    // looked up for.
    NewDoc<TExpense>(A, Day(2026, 3, 5), {{Bread, Shop1, 1, 3.5}, {Bread, Shop2, 1, 4.25}})->Save();

    auto e = NewDoc<TExpense>(A, Day(2026, 3, 6), {});
    auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
    // From the commodity alone the line takes place Shop1 and quantity 2, then the last price
    // there, 3.5, and so the total 7.
    line->SetAttrValue("Comm", Bread);
    EXPECT_EQ(line->TradePlace(), Shop1);
    EXPECT_DOUBLE_EQ(line->Qty(), 2.0);
    EXPECT_DOUBLE_EQ(line->Price(), 3.5);
    EXPECT_DOUBLE_EQ(line->Total().ToDouble(), 7.0);
    // A proposed price is not marked as typed. That mark decides whether a later change of place
    // may replace it: 3.5 gives way to 4.25 below, while the typed 9 stays.
    EXPECT_FALSE(line->Typed("Price"));

    line->SetAttrValue("TradePlace", Shop2);
    EXPECT_DOUBLE_EQ(line->Price(), 4.25) << "another place proposes its own price";
    line->SetAttrValue("Price", 9.0);
    line->SetAttrValue("TradePlace", Shop1);
    EXPECT_DOUBLE_EQ(line->Price(), 9.0) << "a typed price stays";

    // Dated before any purchase: no price, and the line's is cleared.
    auto early = NewDoc<TExpense>(A, Day(2026, 3, 1), {});
    auto *l2 = static_cast<TEarnSpendItem *>(early->Items->Add());
    // Set before the commodity, so that there is a price to be cleared. The only purchases are
    // from 5 March, later than this document.
    l2->SetAttrValue("Price", 1.0);
    l2->SetAttrValue("Comm", Bread);
    EXPECT_TRUE(l2->IsAttrNull("Price"));

    // Income lines keep their quantity of 1.
    auto i = NewDoc<TIncome>(A, Day(2026, 3, 6), {});
    auto *l3 = static_cast<TEarnSpendItem *>(i->Items->Add());
    // The default quantity of 2 is ignored here, but the commodity's default place is still used.
    l3->SetAttrValue("Comm", Bread);
    EXPECT_DOUBLE_EQ(l3->Qty(), 1.0);
    EXPECT_EQ(l3->TradePlace(), Shop1);
}

TEST_F(Documents, CommodityWithoutATradePlaceTakesTheUsersDefaultOne)
{
    // The last resort for a place: it applies because Milk has no default of its own.
    GetDefaultSettingsManager()->GetNode<TCommodityDefaultSettings>()->SetAttrValue("DefaultTradePlace", Shop2);
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 5), {});
    auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
    line->SetAttrValue("Comm", Milk);
    EXPECT_EQ(line->TradePlace(), Shop2);
    // Set after the first line exists, and the second line is added later, so the second has to
    // pick the common place while the user's default is still in force.
    e->SetAttrValue("CommonTradePlace", Shop1);
    auto *second = static_cast<TEarnSpendItem *>(e->Items->Add());
    second->SetAttrValue("Comm", Milk);
    EXPECT_EQ(second->TradePlace(), Shop1) << "the document's common place wins";
}

TEST_F(Documents, CommodityTakesItsDefaultsFromItsFirstLine)
{
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 5), {});
    auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
    line->SetAttrValue("Comm", Milk);
    line->SetAttrValue("TradePlace", Shop2);
    line->SetAttrValue("Price", 2.0);
    // Saving the document also writes to the commodity, which had no defaults yet. Hence the fresh
    // load by id below; the money type comes from the document, whose account is in roubles.
    e->Save();
    TCommodity c;
    c.LoadById(Milk);
    EXPECT_EQ(c.DefaultTradePlace, Shop2);
    EXPECT_EQ(c.DefaultMoneyType, Rub);
}

// ---------------------------------------------------------------------------
// Failed saves

TEST_F(Documents, FailedSaveLeavesTheDatabaseAndTheObjectsAsTheyWere)
{
    // Leaves a balance of -5 and a cached price of 5, the state that has to be found again after
    // the failure.
    NewDoc<TExpense>(A, Day(2026, 3, 1), {{Bread, Shop1, 1, 5}})->Save();
    const int docs = Rows("Expense");
    const TVariant cache = CachedPrice(Bread, Shop1);

    // The second line refers to a commodity that does not exist: its insert fails
    // after the first line, its price and the balance were written.
    auto e = NewDoc<TExpense>(A, Day(2026, 3, 10), {{Bread, Shop1, 1, 7}, {Bread, Shop1, 1, 1}});
    // Assigning the field directly avoids the autofill that SetAttrValue would start for an
    // unknown commodity. The change is then not recorded by itself, so MarkModified reports it.
    e->Items->GetContentItem(1)->Comm = 999999;
    e->Items->GetContentItem(1)->MarkModified(e->Items->GetContentItem(1)->AttrIndex("Comm"));
    EXPECT_ANY_THROW(e->Save());
    EXPECT_EQ(Rows("Expense"), docs);
    EXPECT_EQ(Rows("ExpenseItem"), 1);
    EXPECT_DOUBLE_EQ(Balance(A), -5.0);
    EXPECT_EQ(CachedPrice(Bread, Shop1), cache);
    // The objects must go back to being new with id 0. If they kept the ids from the undone
    // insert, the next save would treat them as stored rows that do not exist.
    EXPECT_TRUE(e->IsNew());
    EXPECT_EQ(e->Id(), 0);
    EXPECT_TRUE(e->Items->GetContentItem(0)->IsNew());
    EXPECT_EQ(e->Items->GetContentItem(0)->Id(), 0);

    // Mended, the same objects save (the new line fills itself again: no price of milk yet).
    e->Items->GetContentItem(1)->SetAttrValue("Comm", Milk);
    EXPECT_TRUE(e->Items->GetContentItem(1)->IsAttrNull("Price"));
    e->Items->GetContentItem(1)->SetAttrValue("Price", 1.0);
    e->Save();
    EXPECT_EQ(Column("SELECT Total FROM ExpenseItem WHERE Expense = ? ORDER BY Idx", {e->Id()}),
              TVariantDynArray({7.0, 1.0}));
    EXPECT_EQ(Cell("SELECT Total FROM Expense WHERE Id = ?", {e->Id()}), 8.0);
    // -5 from the first document and -(7 + 1) from this one.
    EXPECT_DOUBLE_EQ(Balance(A), -13.0);
    EXPECT_EQ(CachedPrice(Bread, Shop1), 7.0);

    // A failed edit keeps the stored document, its balance and its cache row.
    auto l = Load<TExpense>(e->Id());
    // A valid change comes before the broken line, so the save has something to undo when the
    // second line fails.
    l->Items->GetContentItem(0)->SetAttrValue("Price", 20.0);
    l->Items->GetContentItem(1)->Comm = 999999;
    l->Items->GetContentItem(1)->MarkModified(l->Items->GetContentItem(1)->AttrIndex("Comm"));
    EXPECT_ANY_THROW(l->Save());
    EXPECT_DOUBLE_EQ(Balance(A), -13.0);
    EXPECT_EQ(CachedPrice(Bread, Shop1), 7.0);
    EXPECT_EQ(Cell("SELECT Total FROM Expense WHERE Id = ?", {e->Id()}), 8.0);
    EXPECT_TRUE(l->Items->GetContentItem(0)->IsModified()) << "the edit is still there to be saved";
    l->Items->GetContentItem(1)->SetAttrValue("Comm", Milk);
    l->Save();
    // Saving the mended edit applies the change once: 20 + 1 = 21 replaces 8, so -5 - 21 = -26.
    // Had the failed attempt left a trace, the balance would be lower.
    EXPECT_DOUBLE_EQ(Balance(A), -26.0);
    EXPECT_EQ(CachedPrice(Bread, Shop1), 20.0);
}

// ---------------------------------------------------------------------------
// Copies and registry modules

TEST_F(Documents, CopiesLeaveOutTheDateTheUserAndIncomeLinePricesAndQuantities)
{
    auto src = NewDoc<TIncome>(A, Day(2020, 1, 2), {{Bread, Shop1, 2, 3}});
    src->SetAttrValue("UserVL", TVariant::Null());
    TIncome copy;
    // The date a new document gives itself, noted before copying, because the source's date of
    // 2020 must not replace it.
    const TDateTime today = copy.TransferDate();
    copy.AssignFrom(*src);
    EXPECT_EQ(copy.TransferDate(), today);
    EXPECT_EQ(copy.Account(), A);
    ASSERT_EQ(copy.Items->LoadedCount(), 1);
    auto *incomeLine = static_cast<TEarnSpendItem *>(copy.Items->GetItem(0));
    EXPECT_EQ(incomeLine->Comm, Bread);
    // The total is copied; the new line keeps its own quantity of 1 and prices the total by it.
    EXPECT_DOUBLE_EQ(incomeLine->Qty(), 1.0);
    // The source line was 2 x 3 = 6. With the quantity at 1, the copied total of 6 can only be
    // matched by a price of 6.
    EXPECT_DOUBLE_EQ(incomeLine->Price(), 6.0);
    EXPECT_DOUBLE_EQ(copy.Total().ToDouble(), 6.0);

    auto exp = NewDoc<TExpense>(A, Day(2020, 1, 2), {{Bread, Shop1, 2, 3}});
    TExpense expCopy;
    expCopy.AssignFrom(*exp);
    ASSERT_EQ(expCopy.Items->LoadedCount(), 1);
    auto *expenseLine = static_cast<TEarnSpendItem *>(expCopy.Items->GetItem(0));
    // Expense lines copy the price and quantity as they are, so 2 x 3 survives unchanged.
    EXPECT_DOUBLE_EQ(expenseLine->Price(), 3.0);
    EXPECT_DOUBLE_EQ(expenseLine->Qty(), 2.0);
}

TEST_F(Documents, RegistryModulesDescribeDocumentsLinesAndPrices)
{
    // The same attribute carries a different caption by document kind: a source for income, a
    // place of purchase for expenses. Documents describe their common place, lines and cached
    // prices their own.
    const struct
    {
        const char *Repository, *Object, *List, *TradePlaceAttr, *TradePlace;
    } items[] = {
        {"Income", "Доход", "Доходы", "CommonTradePlace", "Источник"},
        {"Expense", "Расход", "Расходы", "CommonTradePlace", "Место покупки"},
        {"IncomeItem", "Элемент дохода", "Элементы дохода", "TradePlace", "Источник"},
        {"ExpenseItem", "Элемент расхода", "Элементы расхода", "TradePlace", "Место покупки"},
        {"CommPrice", "Цена товара", "Цены товаров", "TradePlace", "Организация"},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.Repository);
        TRegistryItem *item = GetRegistry().FindItem(i.Repository);
        // Stops the test when a module is not registered, since item is dereferenced right after.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ObjectName, QString::fromUtf8(i.Object));
        EXPECT_EQ(item->RepositoryCaption, QString::fromUtf8(i.List));
        ASSERT_NE(item->FindAttr(i.TradePlaceAttr), nullptr);
        EXPECT_EQ(item->FindAttr(i.TradePlaceAttr)->Caption, QString::fromUtf8(i.TradePlace));
    }
    TRegistry &r = GetRegistry();
    // SkipOnCopy is the setting behind the copying rules: the date and the user are left out, and
    // so are an income line's price and quantity, while an expense line's price is kept. Changing
    // a flag here changes what AssignFrom carries over.
    EXPECT_TRUE(r.FindAttr("Income", "TransferDate")->SkipOnCopy);
    EXPECT_TRUE(r.FindAttr("Expense", "UserVL")->SkipOnCopy);
    EXPECT_TRUE(r.FindAttr("Expense", "TotalItems")->Hidden);
    EXPECT_TRUE(r.FindAttr("IncomeItem", "Price")->SkipOnCopy);
    EXPECT_TRUE(r.FindAttr("IncomeItem", "Qty")->SkipOnCopy);
    EXPECT_FALSE(r.FindAttr("ExpenseItem", "Price")->SkipOnCopy);
    EXPECT_TRUE(r.FindAttr("ExpenseItem", "Idx")->Hidden);
    EXPECT_EQ(r.FindAttr("Expense", "Disc")->Caption, "Скидка");
}

} // namespace
