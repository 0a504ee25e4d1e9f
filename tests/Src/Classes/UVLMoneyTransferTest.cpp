/*
 * Tests money transfers within one money type, exchanges between two, and transfer templates, from
 * typing the figures to the account balances. One figure of each operation is chosen as computed:
 * it follows the typed ones and refuses to be typed, so the choice has to be set before the
 * figures. Saving then checks accounts, commodities and organization, and moves the source balance
 * down and the destination balance up. The tests read rows and balances back from the database to
 * show that a refused save changes neither, and that an edit or a deletion replaces or undoes the
 * earlier movement.
 */
#include "FinanceTestEnv.h"
#include "RaisedMessage.h"
#include "UKStorageException.h"
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCommodity.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyExchangeDefaultSettings.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"
#include "UVLUserVL.h"

namespace {

// Adds to the household database the commodities and the bank that the operations refer to.
// Accounts A and B share one money type, U has another, so A to B is a valid transfer and A to U a
// valid exchange.
class MoneyTransfers : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the objects below are saved into the database it
        // prepares.
        THouseholdDbTest::SetUp();
        Comm = NewNamed<TCommodity>("Перевод на карту");
        FeeComm = NewNamed<TCommodity>("Комиссия банка");
        Bank = NewNamed<TOrganization>("Банк");
    }

    // Gives an unsaved transfer whose fee is computed: 100 sent and 98 received make a fee of 2.
    // The organization and the fee's commodity are left out, so a test that wants the save to
    // succeed must add the organization, and the commodity too if there is a fee.
    std::unique_ptr<TMoneyTransfer> NewTransfer(TId source, TId dest, double amount, double destAmount)
    {
        auto t = std::make_unique<TMoneyTransfer>();
        // Set before the amounts, so that both of them may be typed and the fee follows.
        t->SetAttrValue("CalcField", qint32(mtcfFee));
        t->SetAttrValue("Source", source);
        t->SetAttrValue("Dest", dest);
        t->SetAttrValue("Amount", amount);
        t->SetAttrValue("DestAmount", destAmount);
        t->SetAttrValue("Comm", Comm);
        t->SetAttrValue("TransferDate", Day(2026, 4, 1));
        return t;
    }

    // The counterpart for two money types, with the rate computed: 1000 against 30 gives 0.03.
    // Without a fee it can be saved as it is, since an exchange needs no organization.
    std::unique_ptr<TMoneyExchange> NewExchange(TId source, TId dest, double sourceAmount, double destAmount)
    {
        auto e = std::make_unique<TMoneyExchange>();
        e->SetAttrValue("CalcField", qint32(mecfRate));
        e->SetAttrValue("Source", source);
        e->SetAttrValue("Dest", dest);
        e->SetAttrValue("SourceAmount", sourceAmount);
        e->SetAttrValue("DestAmount", destAmount);
        e->SetAttrValue("Comm", Comm);
        e->SetAttrValue("ExchangeDate", Day(2026, 4, 2));
        return e;
    }

    // The table name is joined into the text because SQL takes no parameter in that place; callers
    // pass fixed names.
    int Rows(const QString &table) { return Cell("SELECT COUNT(*) FROM " + table).AsInteger(); }

    TId Comm = 0, FeeComm = 0, Bank = 0;
};

// ---------------------------------------------------------------------------
// Figures as the user types

// A new transfer or exchange with the figures typed in that order.
template <typename TValue>
std::unique_ptr<TCoatedObject> Typed(bool exchange, const QList<QPair<QString, TValue>> &typed)
{
    // The value type is a parameter so that one table can hold plain doubles and another variants
    // carrying exact currency. Attributes are set strictly in list order, since an earlier one,
    // such as CalcField, decides how the later ones act.
    std::unique_ptr<TCoatedObject> o;
    if (exchange)
        o = std::make_unique<TMoneyExchange>();
    else
        o = std::make_unique<TMoneyTransfer>();
    for (const auto &[attr, value] : typed)
        o->SetAttrValue(attr, value);
    return o;
}

// One row of typing: the attributes in the order they are entered, then the figures that must
// follow. The enumeration values travel as doubles, like the sums.
struct TFigureCase
{
    const char *Name;
    bool Exchange;
    QList<QPair<QString, double>> Typed;
    QList<QPair<QString, double>> Expected;
    QString Refused; // a computed attribute the user may not type
};

TEST_F(MoneyTransfers, ComputedFigureFollowsTheTypedOnesAndCannotBeTyped)
{
    // Some rows by hand. 1 % of 1000 is 10, leaving 990, and 10 / 990 is 1.01 % after rounding to
    // two places. 2 / 98 gives 2.04 % in the same way. For the flat exchange fee, 10 / 0.5 + 3 =
    // 23. For the computed exchange fee, 45 / 0.5 = 90 of the 100 was exchanged, so 10 remains.
    const QList<TFigureCase> cases = {
        {"transfer: dest amount from a source percent", false,
         {{"CalcField", mtcfDestAmount}, {"FeeType", mtftSourcePercent}, {"FeePercent", 1}, {"Amount", 1000}},
         {{"Fee", 10}, {"FeeDestPercent", 1.01}, {"DestAmount", 990}}, "DestAmount"},
        {"transfer: fee from both amounts", false,
         {{"CalcField", mtcfFee}, {"Amount", 100}, {"DestAmount", 98}},
         {{"Fee", 2}, {"FeePercent", 2}, {"FeeDestPercent", 2.04}}, "FeePercent"},
        {"transfer: amount from a flat fee", false,
         {{"CalcField", mtcfAmount}, {"FeeType", mtftFlat}, {"Fee", 5}, {"DestAmount", 100}},
         {{"Amount", 105}}, "Amount"},
        {"transfer: amount from a dest percent", false,
         {{"CalcField", mtcfAmount}, {"FeeType", mtftDestPercent}, {"FeeDestPercent", 2}, {"DestAmount", 100}},
         {{"Amount", 102}, {"Fee", 2}}, "Amount"},
        {"transfer: a 100 % fee divides by zero as 0", false,
         {{"CalcField", mtcfAmount}, {"FeeType", mtftSourcePercent}, {"FeePercent", 100}, {"DestAmount", 50}},
         {{"Amount", 0}}, "Amount"},
        {"exchange: rate from the amounts", true,
         {{"CalcField", mecfRate}, {"SourceAmount", 1000}, {"Fee", 0}, {"DestAmount", 30}},
         {{"Rate", 0.03}, {"InvRate", 1000.0 / 30}}, "Rate"},
        {"exchange: dest amount from rate and fee percent", true,
         {{"CalcField", mecfDestAmount}, {"Rate", 0.03}, {"SourceAmount", 1000}, {"FeePercent", 1}},
         {{"Fee", 10}, {"DestAmount", 29.70}}, "DestAmount"},
        {"exchange: typed inverse rate", true,
         {{"CalcField", mecfDestAmount}, {"InvRate", 4}, {"SourceAmount", 100}},
         {{"Rate", 0.25}, {"DestAmount", 25}}, "DestAmount"},
        {"exchange: source amount with a flat fee", true,
         {{"CalcField", mecfSourceAmount}, {"FeeType", 1}, {"Rate", 0.5}, {"Fee", 3}, {"DestAmount", 10}},
         {{"SourceAmount", 23}}, "SourceAmount"},
        {"exchange: fee from rate and amounts", true,
         {{"CalcField", mecfFee}, {"Rate", 0.5}, {"SourceAmount", 100}, {"DestAmount", 45}},
         {{"Fee", 10}, {"FeePercent", 10}}, "FeePercent"},
    };
    for (const TFigureCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TCoatedObject> o = Typed(c.Exchange, c.Typed);
        // The narrow tolerance also pins the rounding: an unrounded 1.0101 would not pass for
        // 1.01.
        for (const auto &[attr, value] : c.Expected)
            EXPECT_NEAR(o->GetAttrValue(attr).AsDouble(), value, 1e-9) << attr.toStdString();
        // The refusal covers figures tied to the computed one: with the fee computed, typing its
        // percentage is refused as well.
        EXPECT_EQ(RaisedMessage([&] { o->SetAttrValue(c.Refused, 1); }), "Измненение вычислимого поля запрещено");
    }
}

// A fee from a percentage and an exchanged amount are worked out from the typed sum's kopecks,
// not from its double: each figure below is the exact product, rounded half away, by hand.
TEST_F(MoneyTransfers, FeesAndExchangedAmountsOfFourteenDigitSumsAreToTheKopeck)
{
    // Two rows by hand. 12.5 % of 110000000001260.60 is 13750000000157.575, which rounds up to
    // .58. When the fee is 1.25 % of the credited sum, it is the amount times 0.0125 / 1.0125,
    // that is one 81st: 98765432109876.54 / 81 = 1219326322344.1548, so .15. The sums are entered
    // through StrToCurr to keep them out of double on the way in.
    const struct
    {
        const char *Name;
        bool Exchange;
        QList<QPair<QString, TVariant>> Typed;
        const char *Attr;
        const char *Expected;
    } cases[] = {
        {"transfer: 12,5 % of 110 000 000 001 260,60", false,
         {{"CalcField", qint32(mtcfDestAmount)}, {"FeeType", qint32(mtftSourcePercent)},
          {"Amount", StrToCurr("110000000001260,60")}, {"FeePercent", 12.5}},
         "Fee", "13750000000157,58"},
        {"transfer: 2,5 % of 240 412 246 476 354,59", false,
         {{"CalcField", qint32(mtcfDestAmount)}, {"FeeType", qint32(mtftSourcePercent)},
          {"Amount", StrToCurr("240412246476354,59")}, {"FeePercent", 2.5}},
         "Fee", "6010306161908,86"},
        {"transfer: 1,25 % of what is credited of 98 765 432 109 876,54", false,
         {{"CalcField", qint32(mtcfDestAmount)}, {"FeeType", qint32(mtftDestPercent)},
          {"Amount", StrToCurr("98765432109876,54")}, {"FeeDestPercent", 1.25}},
         "Fee", "1219326322344,15"},
        {"exchange: 12,5 % of 110 000 000 001 260,60", true,
         {{"CalcField", qint32(mecfDestAmount)}, {"Rate", 1}, {"SourceAmount", StrToCurr("110000000001260,60")},
          {"FeePercent", 12.5}},
         "Fee", "13750000000157,58"},
        {"exchange: 37 037 876 895 747,59 at 1,0725", true,
         {{"CalcField", qint32(mecfDestAmount)}, {"Rate", 1.0725}, {"SourceAmount", StrToCurr("37037876895747,59")}},
         "DestAmount", "39723122970689,29"},
        {"exchange: 54 816 926 227 803,77 at 1,1", true,
         {{"CalcField", qint32(mecfDestAmount)}, {"Rate", 1.1}, {"SourceAmount", StrToCurr("54816926227803,77")}},
         "DestAmount", "60298618850584,15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The result is compared as text, so a difference of a single kopeck fails whatever the
        // size of the sum.
        const std::unique_ptr<TCoatedObject> o = Typed(c.Exchange, c.Typed);
        // As the card shows it, to the kopeck.
        EXPECT_EQ(CurrToStr(RoundToDigits(o->GetAttrValue(c.Attr).AsCurrency(), -2)), c.Expected);
    }
}

// Choosing an account fills in its money type. Changing the money type afterwards clears the
// account, so the two cannot disagree.
TEST_F(MoneyTransfers, AccountsBringTheirMoneyTypes)
{
    TMoneyTransfer t;
    t.SetAttrValue("Source", U);
    EXPECT_EQ(t.MoneyType(), Usd);
    t.SetAttrValue("MoneyType", Rub);
    EXPECT_TRUE(t.IsAttrNull("Source")) << "another money type leaves the account";

    TMoneyExchange e;
    e.SetAttrValue("Source", A);
    e.SetAttrValue("Dest", U);
    EXPECT_EQ(e.SourceMoneyType, Rub);
    EXPECT_EQ(e.DestMoneyType, Usd);
    // With the destination amount computed the rate may be typed, and therefore also emptied; the
    // inverse rate must become null with it.
    e.SetAttrValue("CalcField", qint32(mecfDestAmount));
    e.SetAttrValue("Rate", TVariant::Null());
    EXPECT_TRUE(e.IsAttrNull("InvRate"));
}

// ---------------------------------------------------------------------------
// Refusals: nothing is written and no balance moves

TEST_F(MoneyTransfers, RefusedSavesWriteNothing)
{
    using TMake = std::function<std::unique_ptr<TStoredObject>()>;
    // One refused save. Either Message or MissingAttr is filled, according to the kind of
    // exception expected.
    struct TRefusal
    {
        const char *Name;
        // A factory, so that the object is built inside the loop, under the trace of its own case.
        TMake Make;
        QString Message;     // the message, or empty
        QString MissingAttr; // or the attribute EFieldRequired names
    };
    // In the fee rows 10 is sent and 9 received, so the computed fee of 1 is what demands a
    // commodity. Each row supplies the other required attributes as far as needed to single out
    // the one it names.
    const QList<TRefusal> cases = {
        {"transfer between money types", [&] { return NewTransfer(A, U, 10, 10); },
         "Валюты счета-источника и счета-приемника должны совпадать", ""},
        {"transfer fee without its commodity",
         [&] {
             auto t = NewTransfer(A, B, 10, 9);
             t->SetAttrValue("Organization", Bank);
             return t;
         },
         "", "FeeComm"},
        {"transfer fee without organization",
         [&] {
             auto t = NewTransfer(A, B, 10, 9);
             t->SetAttrValue("FeeComm", FeeComm);
             return t;
         },
         "", "Organization"},
        {"transfer without organization, the column requires one", [&] { return NewTransfer(A, B, 10, 10); }, "",
         "Organization"},
        {"transfer without commodity",
         [&] {
             auto t = NewTransfer(A, B, 10, 10);
             t->SetAttrValue("Organization", Bank);
             t->SetAttrValue("Comm", TVariant::Null());
             return t;
         },
         "", "Comm"},
        {"exchange within one money type", [&] { return NewExchange(A, B, 10, 10); },
         "Валюты счета-источника и счета-приемника должны быть различны", ""},
        {"exchange fee without its commodity",
         [&] {
             auto e = NewExchange(A, U, 100, 3);
             e->SetAttrValue("Fee", 1);
             return e;
         },
         "", "FeeComm"},
        {"exchange without commodity",
         [&] {
             auto e = NewExchange(A, U, 100, 3);
             e->SetAttrValue("Comm", TVariant::Null());
             return e;
         },
         "", "Comm"},
    };
    for (const TRefusal &c : cases) {
        SCOPED_TRACE(c.Name);
        auto o = c.Make();
        try {
            o->Save();
            ADD_FAILURE() << "saved";
        } catch (const EFieldRequired &e) {
            // Caught ahead of the general exception so that the field name can be compared. In a
            // row that expects a message MissingAttr is empty, so a missing field reported there
            // fails the check.
            EXPECT_EQ(e.FieldName.compare(c.MissingAttr, Qt::CaseInsensitive), 0) << e.FieldName.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The object must not keep an identifier from a failed insert, or it would pass for a
        // stored one.
        EXPECT_EQ(o->Id(), 0);
        EXPECT_EQ(Rows("MoneyTransfer") + Rows("MoneyExchange"), 0);
        // All three accounts are checked after each row, so a balance moved by one half of an
        // operation would be seen.
        for (TId account : {A, B, U})
            EXPECT_DOUBLE_EQ(Balance(account), 0.0);
    }

    // A fee rounded away needs neither commodity nor organization beyond the column's.
    auto t = NewTransfer(A, B, 10, 9.99999);
    t->SetAttrValue("Organization", Bank);
    t->Save();
    // 10 - 9.99999 = 0.00001 rounds to a fee of 0, so the save succeeds although FeeComm was never
    // set.
    EXPECT_DOUBLE_EQ(t->Fee.ToDouble(), 0.0);
    EXPECT_DOUBLE_EQ(Balance(A), -10.0);
}

// ---------------------------------------------------------------------------
// Balances

TEST_F(MoneyTransfers, TransferMovesBothBalancesThroughInsertEditAndDelete)
{
    // A pays the full 100 and B receives 98; the fee of 2 is the part that reaches neither
    // balance.
    auto t = NewTransfer(A, B, 100, 98);
    t->SetAttrValue("Organization", Bank);
    t->SetAttrValue("FeeComm", FeeComm);
    t->Save();
    EXPECT_DOUBLE_EQ(Balance(A), -100.0);
    EXPECT_DOUBLE_EQ(Balance(B), 98.0);

    t->SetAttrValue("Amount", 50);
    t->SetAttrValue("DestAmount", 50);
    // The second save replaces the first movement instead of adding to it: A ends at -50, not
    // -150.
    t->Save();
    EXPECT_DOUBLE_EQ(Balance(A), -50.0);
    EXPECT_DOUBLE_EQ(Balance(B), 50.0);

    // A failed edit leaves the balances as they were.
    t->SetAttrValue("Dest", U);
    // The new destination is in another money type, so the save is refused before B is given back
    // its 50 or U receives anything.
    EXPECT_EQ(RaisedMessage([&] { t->Save(); }), "Валюты счета-источника и счета-приемника должны совпадать");
    EXPECT_DOUBLE_EQ(Balance(B), 50.0);
    EXPECT_DOUBLE_EQ(Balance(U), 0.0);
    t->SetAttrValue("Dest", B);

    // Deleting takes back both sides of the last saved state, so the balances return to zero.
    DeleteById(TMoneyTransfer::StoredClass(), Storage, t->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(B), 0.0);
}

// The same path as for a transfer, but the two balances move by sums in different money types:
// 1000 leaves A and 30 reaches U.
TEST_F(MoneyTransfers, ExchangeMovesBothBalancesThroughInsertEditAndDelete)
{
    auto e = NewExchange(A, U, 1000, 30);
    e->Save();
    EXPECT_DOUBLE_EQ(Balance(A), -1000.0);
    EXPECT_DOUBLE_EQ(Balance(U), 30.0);

    e->SetAttrValue("SourceAmount", 2000);
    e->SetAttrValue("DestAmount", 61);
    e->Save();
    EXPECT_DOUBLE_EQ(Balance(A), -2000.0);
    EXPECT_DOUBLE_EQ(Balance(U), 61.0);

    // A fee without its commodity makes the save fail after an earlier success. Both balances and
    // the stored fee must keep the values of the last good save, which is why the fee is read from
    // the table and not from the object.
    e->SetAttrValue("Fee", 5);
    EXPECT_ANY_THROW(e->Save());
    EXPECT_DOUBLE_EQ(Balance(A), -2000.0);
    EXPECT_DOUBLE_EQ(Balance(U), 61.0);
    EXPECT_DOUBLE_EQ(Cell("SELECT Fee FROM MoneyExchange WHERE Id = ?", {e->Id()}).AsDouble(), 0.0);

    DeleteById(TMoneyExchange::StoredClass(), Storage, e->Id());
    EXPECT_DOUBLE_EQ(Balance(A), 0.0);
    EXPECT_DOUBLE_EQ(Balance(U), 0.0);
}

// The fee percentage travels both ways: choosing a place copies its fee into the exchange, and
// saving the exchange writes a changed percentage back to the place.
TEST_F(MoneyTransfers, TradePlaceProposesAndKeepsItsExchangeFee)
{
    TOrganization place;
    place.SetAttrValue("Name", "Обменный пункт");
    place.SetAttrValue("ExchangeFee", 1.5);
    place.Save();

    auto e = NewExchange(A, U, 1000, 30);
    e->SetAttrValue("FeeComm", FeeComm);
    e->SetAttrValue("TradePlace", place.Id());
    EXPECT_DOUBLE_EQ(e->FeePercent, 1.5);
    // 1.5 % of the 1000 being exchanged.
    EXPECT_DOUBLE_EQ(e->Fee.ToDouble(), 15.0);
    e->SetAttrValue("FeePercent", 2);
    e->Save();
    EXPECT_DOUBLE_EQ(Cell("SELECT ExchangeFee FROM Organization WHERE Id = ?", {place.Id()}).AsDouble(), 2.0);

    // Without a place the fee is simply not remembered.
    auto other = NewExchange(A, U, 100, 3);
    other->SetAttrValue("FeeComm", FeeComm);
    other->SetAttrValue("FeePercent", 3);
    other->Save();
    // Shows that the save went through; the next line shows that the other place kept its 2 % and
    // did not take the 3 % typed here.
    EXPECT_NE(other->Id(), 0);
    EXPECT_DOUBLE_EQ(Cell("SELECT ExchangeFee FROM Organization WHERE Id = ?", {place.Id()}).AsDouble(), 2.0);
}

TEST_F(MoneyTransfers, NewExchangeStartsFromTheUsersDefaults)
{
    TOrganization place;
    place.SetAttrValue("Name", "Касса банка");
    place.SetAttrValue("ExchangeFee", 0.5);
    place.Save();
    // The settings node is changed in place and not saved; InitNew must pick the values up from
    // the same manager.
    auto *d = GetDefaultSettingsManager()->GetNode<TMoneyExchangeDefaultSettings>();
    d->SetAttrValue("CalcField", qint32(mecfDestAmount));
    d->SetAttrValue("Comm", Comm);
    d->SetAttrValue("FeeComm", FeeComm);
    d->SetAttrValue("ExchangePlace", place.Id());
    // With no current user the new exchange must leave its user null instead of storing 0.
    SetCurrentUserId(0);
    TMoneyExchange e;
    e.InitNew();
    EXPECT_EQ(e.CalcField, mecfDestAmount);
    EXPECT_EQ(e.Comm, Comm);
    EXPECT_EQ(e.FeeComm, FeeComm);
    EXPECT_EQ(e.TradePlace, place.Id());
    // The percentage is not among the defaults set above; it arrives through the default place, as
    // if the user had chosen that place.
    EXPECT_DOUBLE_EQ(e.FeePercent, 0.5) << "the place proposes its fee";
    EXPECT_EQ(e.ExchangeDate, Date());
    EXPECT_TRUE(e.IsAttrNull("UserVL"));
}

// A template follows the transfer's rule on money types, but saving it leaves the balances alone.
TEST_F(MoneyTransfers, TemplateSavesWithItsNameAndRefusesMixedMoneyTypes)
{
    TMoneyTransferPlan p;
    p.SetAttrValue("Name", "Зарплата на карту");
    p.SetAttrValue("Source", A);
    p.SetAttrValue("Dest", U);
    EXPECT_EQ(RaisedMessage([&] { p.Save(); }), "Валюты счета-источника и счета-приемника должны совпадать");
    // The same object is corrected and saved again, so the refusal must not have left it unusable.
    p.SetAttrValue("Dest", B);
    p.SetAttrValue("Amount", 10);
    p.SetAttrValue("DestAmount", 10);
    p.Save();
    // The test never sets the money type: it was derived from the rouble accounts and stored with
    // the template.
    EXPECT_EQ(Cell("SELECT MoneyType FROM MoneyTransferPlan WHERE Id = ?", {p.Id()}).AsInt64(), Rub);
    EXPECT_DOUBLE_EQ(Balance(A), 0.0) << "a template moves no money";
}

} // namespace
