/*
 * Checks the debts tile: the rows for borrowings and lendings, their totals, money conversion, the
 * opening of a card and the settings frame. The fixture gives both money types a sign, registers a
 * card form for each kind of credit and stores credits with an optional executed payment. A module
 * names credits by a flag for the actual ones, by a list of ids, or by both. Tests turn the grid's
 * rows into short texts and compare them, so one list covers order, amounts, bar shares and
 * totals.
 */
#include "../../editors/MdiTestHost.h"
#include "../Classes/CreditTestEnv.h"
#include "../Forms/OperationTestEnv.h"
#include "InfoModuleFrameHost.h"
#include "UKException.h"
#include "UKObjectSelectList.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLInfoCreditFrame.h"
#include "UVLInfoCreditSettingsFrame.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class InfoCreditModule : public TCreditDbTest, protected TMdiTestHost, protected TInfoModuleFrameHost
{
protected:
    void SetUp() override
    {
        TCreditDbTest::SetUp();
        if (HasFatalFailure())
            return;
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        // The signs end up in the expected amounts, so both money types get a known one.
        for (auto [id, sign] : {std::pair{Rub, "р."}, std::pair{Usd, "$"}}) {
            TMoneyType m;
            m.LoadById(id);
            m.SetAttrValue("Sign", sign);
            m.Save();
        }
        dm = std::make_unique<TDM>();
        ShowMdiHost(900, 600);
        // Both card ids are bound to simple test forms, so a click on a row can be checked by the
        // id of the form it opens.
        for (const auto &[id, form] : {std::pair{"BorrowingCard", FormClassOf<TfrmStandInCard<TBorrowing>>()},
                                       std::pair{"LendingCard", FormClassOf<TfrmStandInCard<TLending>>()}}) {
            TRegInfo card;
            card.Id = id;
            card.FormClass = form;
            card.Register(manager);
        }
    }
    void TearDown() override
    {
        CloseFrames();
        CloseAllForms();
        dm.reset();
        // The getter of today's rates is shared, and is dropped here so that the next test does
        // not start with it.
        FreeTodayMoneyTypeRateGetter();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        TCreditDbTest::TearDown();
    }
    // A credit of the sum on the account with what was paid of it executed; answers its id.
    template <class C = TBorrowing>
    TId SaveCredit(const QString &name, TId account, double sum, double paid)
    {
        auto c = NewCredit<C>(name, account, sum, Day(2026, 1, 10));
        // With nothing paid no payment is added at all, which leaves the credit open with its
        // whole sum owed.
        if (paid > 0)
            AddPayment(*c, Day(2026, 2, 10), paid, 0, cpsExecuted);
        c->Save();
        return c->Id();
    }
    std::unique_ptr<TInfoCreditModule> Module(bool borrowings, bool lendings)
    {
        auto m = std::make_unique<TInfoCreditModule>();
        m->Name = QStringLiteral("Долги");
        m->ActualBorrowings = borrowings;
        m->ActualLendings = lendings;
        return m;
    }
    TfrInfoCredit *Show(TInfoCreditModule *module) { return ShowFrame<TfrInfoCredit>(&manager, module, 420, 260); }
    // The rows as texts: a credit's "name|amounts", a bar's "bar icon share", the totals' "caption sum sign".
    static QStringList Rows(TfrInfoCredit *frame)
    {
        QStringList rows;
        TInfoCreditGrid *grid = frame->Grid();
        for (int i = 0; i < grid->RowCount(); ++i) {
            // The row's kind is found by casting; a row of any other kind would add no text. The
            // last number of a total is only 1 or 0, for having a money type or not, which keeps
            // database ids out of the expected texts.
            TInfoCreditGridItem *row = grid->Row(i);
            if (auto *v = dynamic_cast<TInfoCreditGridValue *>(row))
                rows << v->Name + "|" + v->AmountText();
            else if (auto *p = dynamic_cast<TInfoCreditGridProgress *>(row))
                rows << QString("bar %1 %2").arg(p->Icon).arg(p->Share);
            else if (auto *t = dynamic_cast<TInfoCreditGridTotal *>(row))
                for (const TInfoCreditGridTotalRec &rec : t->Totals)
                    rows << QString("%1 %2 %3").arg(rec.Caption).arg(rec.Sum).arg(rec.MoneyType == 0 ? 0 : 1);
        }
        return rows;
    }
    // Replaces every space, so it is applied to the number alone; the spaces around the brackets
    // and the sign stay ordinary.
    static QString Nbsp(QString text) { return text.replace(' ', QChar(0xA0)); }

    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
};

} // namespace

TEST_F(InfoCreditModule, NothingChosenShowsNothingAndNoTotal)
{
    // A credit is stored, so the zero rows below come from the module's choice and not from an
    // empty table.
    SaveCredit("Ипотека", A, 10000, 6000);
    auto m = Module(false, false);
    EXPECT_EQ(Show(m.get())->Grid()->RowCount(), 0);
    // With neither the flag nor any ids the loader answers an empty list, not all credits.
    EXPECT_TRUE(LoadCredits(TBorrowing::StoredClass(), false, QString()).isEmpty());
}

TEST_F(InfoCreditModule, WhatIsOwedOrPaidOfTheTotalAndTheBarOfThePaidShare)
{
    // Of 10 000 with 6 000 paid, 4 000 is owed and the bar stands at 6 000 / 10 000 = 0.6.
    const TId id = SaveCredit("Ипотека", A, 10000, 6000);
    auto m = Module(true, false);
    TfrInfoCredit *frame = Show(m.get());
    EXPECT_EQ(Rows(frame), (QStringList{"Ипотека|  " + Nbsp("4 000,00") + " (" + Nbsp("10 000,00") + ") р.", "bar siMinus 0.6",
                                        "Итого остаток кредитов 4000 1"}));
    Shot(host.get(), "info-credit.png");
    m->ValueType = icivtPaid;
    // The module was changed in memory only, so the reload is asked for here. The stored change
    // further down reaches the tile without it.
    frame->Reload();
    EXPECT_EQ(Rows(frame), (QStringList{"Ипотека|  " + Nbsp("6 000,00") + " (" + Nbsp("10 000,00") + ") р.", "bar siMinus 0.6",
                                        "Итого выплачено кредитов 6000 1"}));
    // Increases of payments that are not planned count in the total.
    {
        auto c = std::make_unique<TBorrowing>();
        c->LoadById(id);
        c->Payments()->LoadAll();
        // The executed increase of 2 000 raises the total to 12 000, and the planned 500 does not.
        // The share becomes 6 000 / 12 000 = 0.5, while the paid sum stays as it was.
        AddPayment(*c, Day(2026, 3, 10), 0, 0, cpsExecuted, 2000);
        AddPayment(*c, Day(2026, 4, 10), 0, 0, cpsPlanned, 500);
        c->Save();
    }
    EXPECT_EQ(Rows(frame), (QStringList{"Ипотека|  " + Nbsp("6 000,00") + " (" + Nbsp("12 000,00") + ") р.", "bar siMinus 0.5",
                                        "Итого выплачено кредитов 6000 1"}));
}

TEST_F(InfoCreditModule, MixedMoneyTypesDropTheirSideTotalButConvertedTheyKeepIt)
{
    // The borrowings are in two money types, so they get no total. Both lendings are in roubles
    // and sum to 400 + 300 = 700. Borrowings come before lendings, each side ordered by name.
    SaveCredit("Рубли", A, 1000, 0);
    SaveCredit("Доллары", U, 100, 0);
    SaveCredit<TLending>("Другу", B, 500, 100);
    SaveCredit<TLending>("Брату", A, 300, 0);
    auto m = Module(true, true);
    TfrInfoCredit *frame = Show(m.get());
    EXPECT_EQ(Rows(frame), (QStringList{"Доллары|  100,00 (100,00) $", "bar siMinus 0",
                                        "Рубли|  " + Nbsp("1 000,00") + " (" + Nbsp("1 000,00") + ") р.", "bar siMinus 0",
                                        "Брату|  300,00 (300,00) р.", "bar siPlus 0", "Другу|  400,00 (500,00) р.",
                                        "bar siPlus 0.2", "Итого остаток займов 700 1"}));

    // One dollar costs 80 roubles, so the 100 dollars become 8 000 and the borrowings' total 8 000
    // + 1 000 = 9 000.
    TMoneyTypeRate rate;
    rate.SetAttrValue("BuyMoneyType", Usd);
    rate.SetAttrValue("SellMoneyType", Rub);
    rate.SetAttrValue("Rate", 80);
    rate.SetAttrValue("RateDate", Day(2020, 1, 1));
    rate.Save();
    m->MoneyType = Rub;
    frame->Reload();
    const QStringList rows = Rows(frame);
    EXPECT_EQ(rows.first(), "Доллары|  " + Nbsp("8 000,00") + " (" + Nbsp("8 000,00") + ") р.");
    // With one money type for everything both sides have a total again, and the two stand together
    // at the end.
    EXPECT_EQ(rows.mid(rows.size() - 2),
              (QStringList{"Итого остаток кредитов 9000 1", "Итого остаток займов 700 1"}));
}

TEST_F(InfoCreditModule, AClosedCreditNamedByIdIsListedAndAClickOpensItsCard)
{
    const TId closed = SaveCredit("Закрытый", A, 1000, 1000);
    SaveCredit("Открытый", A, 1000, 0);
    // Paying the whole sum must have closed the credit in the database; otherwise the test would
    // not show what it is named for.
    ASSERT_TRUE(Cell("SELECT IsClosed FROM Borrowing WHERE Id = ?", {closed}).AsBoolean());
    auto m = Module(false, false);
    // The flag for actual borrowings is off, so the id alone brings the closed credit into the
    // tile.
    m->Borrowings = IdsToText({closed});
    TfrInfoCredit *frame = Show(m.get());
    EXPECT_EQ(Rows(frame).first(), "Закрытый|  0,00 (" + Nbsp("1 000,00") + ") р.");
    m->ActualBorrowings = true;
    frame->Reload();
    // Two credits with a bar each make four rows, and the total is the fifth. The credit named by
    // id is not listed twice.
    EXPECT_EQ(Rows(frame).size(), 5);

    TInfoCreditGrid *grid = frame->Grid();
    const QPoint inFirstRow(40, grid->RowHeight(0) / 2);
    // The move event is sent straight to the viewport, so the hot row and the cursor do not depend
    // on where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, inFirstRow, grid->viewport()->mapToGlobal(inFirstRow), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    EXPECT_EQ(grid->HotRow(), 0);
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, inFirstRow);
    WindowTest::PumpEvents();
    // The closed credit is first by name, so the first row must open the card with its id.
    EXPECT_EQ(manager.FindInstances("BorrowingCard", IdToStr(closed)).size(), 1);
}

TEST_F(InfoCreditModule, StoredIdListsAreParsedNeverSplicedIntoTheQuery)
{
    const TId credit = SaveCredit("Ипотека", A, 1000, 0);
    // The second id belongs to no credit; it is left out of the result without an error.
    EXPECT_EQ(LoadCredits(TBorrowing::StoredClass(), false, IdToStr(credit) + ";" + IdToStr(credit + 1000)).size(), 1);
    // Text that is not a list of ids must raise an error instead of becoming part of the query.
    // The count at the end confirms that the stored credit is still there.
    EXPECT_ANY_THROW(LoadCredits(TBorrowing::StoredClass(), false, "0) OR (1=1"));
    EXPECT_ANY_THROW(LoadCredits(TLending::StoredClass(), false, "1); DELETE FROM Borrowing; --"));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Borrowing").AsInteger(), 1);
}

TEST_F(InfoCreditModule, TheSettingsEditTheModule)
{
    const TId credit = SaveCredit("Ипотека", A, 1000, 0);
    auto m = Module(false, true);
    m->Borrowings = IdsToText({credit});
    TfrInfoCreditSettings settings;
    settings.resize(460, 380);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    EXPECT_TRUE(settings.edActualLendings->isChecked());
    EXPECT_FALSE(settings.edActualBorrowings->isChecked());
    EXPECT_EQ(settings.edMoneyType->NullValue(), "Исходная валюта");
    Shot(&settings, "info-credit-settings.png");
    // The click alone changes the module; no separate confirmation follows.
    WindowTest::Click(settings.edActualBorrowings);
    EXPECT_TRUE(m->ActualBorrowings);
    // The second list is the one for lendings. SetIds changes only the list, and WriteToField
    // carries it into the module. Only the stored text is compared, so the id of a borrowing
    // serves here.
    settings.oslFIlter->Items().Item(1)->SetIds({credit});
    settings.oslFIlter->Items().Item(1)->WriteToField();
    EXPECT_EQ(m->Lendings, IdsToText({credit}));
}
