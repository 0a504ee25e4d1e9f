/*
 * Drives the reference-book windows (money types, commodities, units, organizations, users)
 * against a test database inside an MDI host. The fixture seeds a few rows, sets the current user,
 * registers the forms and collects the messages of exceptions raised while events run. A typical
 * test opens a card or list through the form manager, writes through the card's data sets,
 * triggers actions, pumps events, and then compares widgets, objects and table rows. Message boxes
 * are answered by an answerer that must exist before the action that raises the box. A test that
 * expects an error must empty the collected messages itself, because tear-down fails on leftovers.
 */
#include "../Classes/FinanceTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "UKBalloonHint.h"
#include "UKDBEditorLookupPick.h"
#include "UKClassifier.h"
#include "UKCommandLineParams.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormSettings.h"
#include "UKGUIUtils.h"
#include "UKListClassified.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLChangePasswordDlg.h"
#include "UVLCommPrice.h"
#include "UVLCommodity.h"
#include "UVLCommodityCard.h"
#include "UVLCommodityList.h"
#include "UVLDM.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeList.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateDlg.h"
#include "UVLOrganization.h"
#include "UVLOrganizationCard.h"
#include "UVLOrganizationList.h"
#include "UVLUnitType.h"
#include "UVLUnitTypeCard.h"
#include "UVLUnitTypeList.h"
#include "UVLUserVL.h"
#include "UVLUserVLCard.h"
#include "UVLUserVLList.h"
#include "SmallDisk.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <tuple>

using namespace WindowTest;

namespace {

class RefBookWindows : public THouseholdDbTest, protected TMdiTestHost
{
protected:
    // Order matters: rows first, then the user the settings belong to, then the data module, and
    // the form registrations last, so that a test body finds everything in place when it opens its
    // first window.
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        // A fatal failure inside the base method returns from that method only, so it has to be
        // asked for here; without the check the statements below would run on a database that may
        // not be set up.
        if (HasFatalFailure())
            return;
        // The signs are given by hand because the tests read them back inside captions such as "1
        // руб. =" and "1 $ =".
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"руб.", Rub});
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"$", Usd});
        Eur = NewNamed<TMoneyType>("Евро");
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"€", Eur});
        Shop = NewNamed<TOrganization>("Магазин");
        Market = NewNamed<TOrganization>("Рынок");
        // The user with the lowest Id becomes both the current user and the owner of the settings.
        // The Id is kept so that a test that switches to another user can switch back.
        User = Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        // Created after the rows above. A test that saves further lookup rows may have to rebuild
        // it, as the one about the standard quantity does with its new unit.
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 720);
        AssociateFormSettings<TfrmList, TListSettings>(manager);
        AssociateFormSettings<TfrmListClassified, TListClassifiedSettings>(manager);
        AssociateFormSettings<TfrmMoneyTypeCard, TMoneyTypeCardSettings>(manager);
        AssociateFormSettings<TfrmCommodityCard, TUniqueFormSizePosSettings>(manager);
        RegisterMoneyTypeList(manager);
        RegisterCommodityList(manager);
        RegisterUnitTypeList(manager);
        RegisterOrganizationList(manager);
        RegisterUserVLList(manager);
        // Ids of the cards that the tests open directly or reach through an action. A test for a
        // further card needs its id registered here as well.
        RegisterProgramForms({"MoneyTypeCard", "MoneyTypeRateDlg", "CommodityCard", "CommGroupCard", "UnitTypeCard",
                              "OrganizationCard", "OrganizationGroupCard", "UserVLCard"});
    }
    // Undoes SetUp from the outside in: the forms close while the data module, the settings and
    // the exception collector still exist, so an error raised by closing is collected too.
    void TearDown() override
    {
        CloseAllForms();
        // Null when SetUp returned early, since the collector is made after the check for a fatal
        // failure.
        if (caught)
        {
            // An exception the test did not expect surfaces here. That is why tests with an
            // expected message clear or take it once they have compared it.
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("; ").toStdString();
        }
        caught.reset();
        dm.reset();
        // Both ids are global state, so they go back to 0 before the base class closes down and
        // the next test starts.
        SetCurrentUserId(0);
        SetSettingsUserId(0);
        THouseholdDbTest::TearDown();
    }

    // With id 0 the card opens for a new object. The result is null when no card opened or when it
    // is of another class than C, so callers assert on it before use.
    template <class C>
    C *OpenCard(const QString &formId, TId id = 0)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, formId, id, nullptr, &card);
        PumpEvents();
        return dynamic_cast<C *>(card);
    }
    // The form manager fills the typed pointer, which starts as null so that a list that did not
    // open can be told from one that did.
    template <class F = TfrmList>
    F *OpenList(const QString &id)
    {
        F *list = nullptr;
        manager.OpenForm(id, QString(), nullptr, list);
        PumpEvents();
        return list;
    }
    // Changes the setting in the shared settings manager and saves it, so windows that are already
    // open can react during the event pump. Passing 0 stands for having no default money type.
    void SetDefaultMoneyType(TId id)
    {
        TDefaultSettingsManager *m = GetDefaultSettingsManager();
        m->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("MoneyType", id);
        m->Settings()->Save();
        PumpEvents();
    }
    // Stores a rate directly, without a card. With buy = Rub, sell = Usd and rate = 90, the dollar
    // card set against the rouble shows 90 as EffRate; EffInvRate is the reciprocal.
    TId NewRate(TId buy, TId sell, TDateTime date, double rate)
    {
        TMoneyTypeRate r;
        r.SetAttrValue("BuyMoneyType", buy);
        r.SetAttrValue("SellMoneyType", sell);
        r.SetAttrValue("RateDate", date);
        r.SetAttrValue("Rate", rate);
        r.Save();
        return r.Id();
    }
    // Imitates a finished edit in a bound editor. Edit is called just for a browsing data set, so
    // one that is already editing or inserting keeps its state. Post hands the value to the object
    // behind the card, not to the database; that takes the card's own OK.
    static void SetValue(TCoatedDataSet *ds, const QString &field, const TVariant &value)
    {
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        ds->FieldByName(field)->SetValue(value);
        ds->Post();
        PumpEvents();
    }
    // The card's rate dialog, as "Ввести курс" opens it; nil when none or more opened.
    TfrmMoneyTypeRateDlg *OpenRateDialog(TfrmMoneyTypeCard *card)
    {
        card->frRates->aAdd->trigger();
        PumpEvents();
        // The dialog's key is made of the card's address in hex, a NUL character and the Id of the
        // other money type. As Rub is fixed here, the helper finds the dialog only while the
        // rouble is the one chosen in the card.
        const QList<TfrmUnique *> dialogs =
            manager.FindInstances("MoneyTypeRateDlg", PointerToHex(card) + QChar(0) + IdToStr(Rub));
        return dialogs.size() == 1 ? dynamic_cast<TfrmMoneyTypeRateDlg *>(dialogs.first()) : nullptr;
    }
    // A missing or closed data set counts as 0 rows, so an expected 0 covers both a grid with no
    // data behind it and a query that found nothing.
    static int RowCount(TfrGrid *frame)
    {
        TCoatedColDataSet *ds = frame->ugGrid->DataSet();
        return ds && ds->Active() ? ds->RecordCount() : 0;
    }

    // Ids of the rows SetUp makes or finds; 0 until then.
    TId Eur = 0, Shop = 0, Market = 0, User = 0;
    std::unique_ptr<TDM> dm;
    // Holds the messages of exceptions that reached the event loop. Tests compare it and then
    // empty it.
    std::unique_ptr<TCaughtExceptions> caught;
};

// ---------------------------------------------------------------- money types

TEST_F(RefBookWindows, MoneyTypeCardShowsRatesOnlyAgainstAnotherMoneyType)
{
    // Both rates are between the rouble and the dollar, so the grid of the dollar card must go
    // through 0, 2, 0 and 0 rows as the other money type changes from none to Rub, Usd and null.
    NewRate(Rub, Usd, Day(2024, 3, 1), 90);
    NewRate(Rub, Usd, Day(2024, 3, 2), 91);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    // No default money type yet: nothing to buy, an empty grid.
    EXPECT_EQ(card->LastBuyMoneyType()->Value, 0);
    EXPECT_EQ(RowCount(card->frRates), 0);

    SetValue(card->codLastBuyMoneyType, "Value", Rub);
    EXPECT_EQ(RowCount(card->frRates), 2);
    EXPECT_EQ(card->RateColumnCaption("EffRate"), "1 руб. =");
    EXPECT_EQ(card->RateColumnCaption("EffInvRate"), "1 $ =");
    Shot(card, "MoneyTypeCard.png");

    // The card's own money type and a cleared one give no rates.
    SetValue(card->codLastBuyMoneyType, "Value", Usd);
    EXPECT_EQ(RowCount(card->frRates), 0);
    SetValue(card->codLastBuyMoneyType, "Value", TVariant::Null());
    EXPECT_EQ(RowCount(card->frRates), 0);
    // "Ввести курс" stays at hand to say what it misses.
    EXPECT_TRUE(card->frRates->aAdd->isEnabled());
}

// The rate history shows the date and the two rates only, on a new card as on a stored one.
TEST_F(RefBookWindows, MoneyTypeCardShowsOnlyTheRateColumns)
{
    // The second number of each case is the card's money type, 0 for a new card; the third is the
    // default money type, 0 for none.
    for (const auto &[name, id, buy] : {std::tuple<const char *, TId, TId>{"a new card", 0, 0},
                                        {"a new card with a default money type", 0, Rub},
                                        {"a stored card", Usd, 0},
                                        {"a stored card against another money type", Usd, Rub}})
    {
        SCOPED_TRACE(name);
        SetDefaultMoneyType(buy);
        auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", id);
        ASSERT_NE(card, nullptr);
        QStringList shown;
        // Walks all columns of the grid and keeps the visible ones, so the comparison below checks
        // their order as well as which of them are shown.
        for (int i = 0; i < card->frRates->ugGrid->ColumnCount(); ++i)
            if (const TGridColumn *column = card->frRates->ugGrid->Column(i); column->Visible())
                shown << column->FieldName();
        EXPECT_EQ(shown, QStringList({"RateDate", "EffRate", "EffInvRate"}));
        if (id == 0)
            Shot(card, "MoneyTypeCardNew.png");
        // The card is closed before the next case changes the default money type, so each case
        // opens a card of its own.
        card->ForceClose();
        PumpEvents();
    }
}

// Stores 120 rates, more than two pages of 50, and checks that opening the card reads whole pages
// from the start of the history and not all of it.
TEST_F(RefBookWindows, MoneyTypeCardReadsRatesInPagesOf50)
{
    // The rouble becomes the default so that the dollar card has another money type, and therefore
    // rates, as soon as it opens.
    SetDefaultMoneyType(Rub);
    for (int day = 0; day < 120; ++day)
        NewRate(Rub, Usd, Day(2024, 1, 1) + day, 90 + day);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->ShownRates(), nullptr);
    // The view asks whether more rows follow, which may read one page ahead.
    const int loaded = card->ShownRates()->LoadedCount();
    // With one page read the count is 50, with one page ahead it is 100. Reading everything would
    // give 120, which fails both this check and the next one.
    EXPECT_EQ(loaded % 50, 0);
    EXPECT_LT(loaded, 120);
    // Newest first, the cells showing the rate seen from the card's money type.
    const QModelIndex first = card->ccdMoneyTypeRates->index(0, card->ccdMoneyTypeRates->FieldByName("EffRate")->Index());
    EXPECT_FALSE(first.data(Qt::DisplayRole).toString().isEmpty());
    // The days run from 0 to 119 with the rate 90 + day, so the newest row, at index 0, holds 90 +
    // 119 = 209.
    EXPECT_DOUBLE_EQ(card->ShownRates()->Rate(0)->EffRate(), 209);
    EXPECT_EQ(card->RateColumnCaption("RateDate"), "Дата");
    // Asked after the loaded count was taken, because reaching for a far row may read the
    // remaining pages. Index 119 is the last of the 120 rows.
    EXPECT_TRUE(card->ShownRates()->HasItem(119));
    EXPECT_FALSE(card->ShownRates()->HasItem(120));
}

// Opens the dollar card twice and then the euro card. The choice made in the first card has to
// come back for the dollar and must not leak into the euro card.
TEST_F(RefBookWindows, MoneyTypeCardRemembersTheOtherMoneyTypePerMoneyType)
{
    SetDefaultMoneyType(Rub);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->LastBuyMoneyType()->Value, Rub);
    // The editor shows it too.
    EXPECT_EQ(card->codLastBuyMoneyType->FieldByName("Value")->Value().AsInt64(), Rub);
    // The euro replaces the default rouble as the dollar card's other money type. This choice
    // belongs to the card's settings, not to the money type row.
    SetValue(card->codLastBuyMoneyType, "Value", Eur);
    // The card data is unchanged: closing asks nothing and stores the settings.
    card->aCancel->trigger();
    PumpEvents();

    card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->LastBuyMoneyType()->Value, Eur);
    // This test stores no rates, so the grid stays empty for the remembered euro too.
    EXPECT_EQ(RowCount(card->frRates), 0);
    card->aCancel->trigger();
    PumpEvents();
    // Another money type starts from the default one.
    card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Eur);
    ASSERT_NE(card, nullptr);
    // If the choice were remembered once for all cards, the euro would be found here instead of
    // the rouble.
    EXPECT_EQ(card->LastBuyMoneyType()->Value, Rub);
}

// Runs one card through three entries: a rate for a taken day answered with No, the same answered
// with Yes, and a rate for a free day. The caught messages and the grid are checked between them.
TEST_F(RefBookWindows, RateDialogAsksBeforeReplacingADirectRateOnly)
{
    SetDefaultMoneyType(Rub);
    const TDateTime day = Day(2024, 3, 1);
    NewRate(Rub, Usd, day, 90);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(RowCount(card->frRates), 1);

    // Opens the rate dialog from the card, fills it in and presses OK. The returned pointer is
    // meant for the case where the dialog stays open; callers whose dialog closes ignore it.
    const auto typeRate = [&](TDateTime date, double rate) {
        card->frRates->aAdd->trigger();
        PumpEvents();
        const QList<TfrmUnique *> dialogs = manager.FindInstances(
            "MoneyTypeRateDlg", PointerToHex(card) + QChar(0) + IdToStr(Rub));
        // EXPECT and a null check stand in for ASSERT, which returns void and cannot be used in a
        // lambda that returns a value.
        EXPECT_EQ(dialogs.size(), 1);
        auto *dialog = dialogs.isEmpty() ? nullptr : dynamic_cast<TfrmMoneyTypeRateDlg *>(dialogs.first());
        // The cast gives this return the same type as the last one; a bare nullptr would make the
        // two deduced return types differ.
        if (!dialog)
            return static_cast<TfrmMoneyTypeRateDlg *>(nullptr);
        EXPECT_EQ(dialog->lblEffRate->text(), "1 руб. =");
        EXPECT_EQ(dialog->lblEffInvRate->text(), "1 $ =");
        SetValue(dialog->codMoneyTypeRate, "RateDate", date);
        SetValue(dialog->codMoneyTypeRate, "EffRate", rate);
        Shot(dialog, "MoneyTypeRateDlg.png");
        dialog->aOK->trigger();
        PumpEvents();
        return dialog;
    };

    {
        // A direct rate of the day: No keeps it and the dialog.
        TDialogAnswerer answers;
        // Queued before the dialog's OK is triggered, because the question is answered while that
        // call is still running.
        answers.ThenClick(QMessageBox::No);
        TfrmMoneyTypeRateDlg *dialog = typeRate(day, 95);
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_EQ(answers.SeenTexts().value(0), Format(u"Заменить текущий курс на %s?", {DateToStr(day)}));
        EXPECT_DOUBLE_EQ(card->ShownRates()->Rate(0)->EffRate(), 90);
        // No aborts silently.
        EXPECT_EQ(caught->Messages.size(), 1);
        // The abort was expected, so it is removed here, or tear-down would report it as a
        // failure.
        caught->Messages.clear();
        ASSERT_NE(dialog, nullptr);
        // The refused dialog is still open under the key the next entry looks for. It has to go
        // first, as the lambda expects exactly one dialog there.
        dialog->ForceClose();
        PumpEvents();
    }
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        typeRate(day, 95);
        EXPECT_TRUE(answers.AllAnswered());
        // The same row changes from 90 to 95: the typed rate takes the place of the old one for
        // that day.
        EXPECT_DOUBLE_EQ(card->ShownRates()->Rate(0)->EffRate(), 95);
    }
    {
        // A day without a rate: no question.
        TDialogAnswerer answers;
        typeRate(Day(2024, 3, 5), 97);
        // No answer is queued, so a question appearing here would be counted or left unanswered.
        // The free day adds a second row.
        EXPECT_EQ(answers.Answered(), 0);
        EXPECT_EQ(RowCount(card->frRates), 2);
    }
    // Typed rates reach the database with the card.
    card->aOK->trigger();
    PumpEvents();
    // One row for 1 March, replaced, and one for 5 March, new. A replacement stored as an extra
    // row would make it 3.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 2);
}

// Presses OK in a rate dialog that has just opened with no rate typed, and checks that it stays
// open and points at the field with its own balloon.
TEST_F(RefBookWindows, RateDialogRequiresTheRate)
{
    SetDefaultMoneyType(Rub);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    TfrmMoneyTypeRateDlg *dialog = OpenRateDialog(card);
    ASSERT_NE(dialog, nullptr);
    dialog->aOK->trigger();
    PumpEvents();
    // The dialog is still registered under its own key, which shows that OK did not close it.
    EXPECT_EQ(manager.FindInstances("MoneyTypeRateDlg", dialog->Key()).size(), 1);
    // The field is pointed at, with no message naming a class that is none: the silent abort only.
    EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"});
    caught->Messages.clear();
    EXPECT_TRUE(dialog->bhError->isVisible());
    EXPECT_EQ(dialog->bhError->lblText->text(), "Требуется указать значение поля");
    // The focus may sit on a widget nested inside the editor, so being anywhere within the dialog
    // is enough. The null test comes first because there may be no focus at all.
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && dialog->isAncestorOf(focused));
}

// One way of typing a rate: the object name of the editor, used to find it in the dialog, and the
// text typed into it, with a comma as the decimal sign.
struct TTypedRateCase
{
    const char *Editor;
    const char *Typed;
};

// Goes through real key presses rather than the data set, so it also covers the editor's parsing
// and the calculation of one rate from the other.
TEST_F(RefBookWindows, RateDialogTakesARateTypedIntoEitherField)
{
    SetDefaultMoneyType(Rub);
    // A dollar for 80 roubles, typed as one or the other rate.
    const QList<TTypedRateCase> cases = {{"edEffRate", "0,0125"}, {"edEffInvRate", "80"}};
    for (const TTypedRateCase &c : cases)
    {
        SCOPED_TRACE(c.Editor);
        auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
        ASSERT_NE(card, nullptr);
        TfrmMoneyTypeRateDlg *dialog = OpenRateDialog(card);
        ASSERT_NE(dialog, nullptr);
        auto *editor = dialog->findChild<TDBEditorNumeric *>(c.Editor);
        ASSERT_NE(editor, nullptr);
        // Copied before OK is triggered: the dialog is expected to be gone afterwards and can no
        // longer be asked for its key.
        const QString key = dialog->Key();
        editor->setFocus(Qt::MouseFocusReason);
        PumpEvents();
        TypeText(editor, c.Typed);
        // Leaving the field with Tab is what passes the typed text on to the data set.
        QTest::keyClick(editor, Qt::Key_Tab);
        PumpEvents();
        // Both cases must end at the same value: 80 typed directly, or 0,0125 turned round, 1 /
        // 0.0125 = 80.
        EXPECT_DOUBLE_EQ(dialog->codMoneyTypeRate->FieldByName("EffInvRate")->Value().AsDouble(), 80);
        dialog->aOK->trigger();
        PumpEvents();
        EXPECT_TRUE(manager.FindInstances("MoneyTypeRateDlg", key).isEmpty());
        ASSERT_EQ(RowCount(card->frRates), 1);
        EXPECT_DOUBLE_EQ(card->ShownRates()->Rate(0)->EffInvRate(), 80);
        // The card is closed without its OK, so the rate is not stored and the next case again
        // expects exactly one row in the grid.
        CloseAllForms();
        PumpEvents();
    }
}

// Checks the font the list's model reports per row, first with the rouble as default and then with
// the dollar, while the same list window stays open.
TEST_F(RefBookWindows, MoneyTypeListDrawsTheDefaultMoneyTypeBold)
{
    SetDefaultMoneyType(Rub);
    auto *list = OpenList<TfrmMoneyTypeList>("MoneyTypeList");
    ASSERT_NE(list, nullptr);
    // Goes row by row until the collection has no further item, asks the grid's model for the font
    // of that row's first cell, and takes the name from the collection item with the same row
    // number.
    const auto boldRows = [&] {
        QStringList names;
        for (int row = 0; list->Collection()->HasItem(row); ++row)
        {
            const QModelIndex index = list->ugItems->model()->index(row, 0);
            if (index.data(Qt::FontRole).value<QFont>().bold())
                names << list->Collection()->GetItem(row)->GetAttrValue("Name").AsString();
        }
        return names;
    };
    EXPECT_EQ(boldRows(), QStringList({"Рубль"}));
    const TGridColumn *code = FindGridColumn(list->ugItems, "Code");
    ASSERT_NE(code, nullptr);
    EXPECT_GT(code->Width(), list->ugItems->fontMetrics().horizontalAdvance("USD")) << "a code is read whole";
    Shot(list, "MoneyTypeList.png");
    // The list is not reopened: the bold row has to move from the rouble to the dollar through the
    // settings change alone.
    SetDefaultMoneyType(Usd);
    EXPECT_EQ(boldRows(), QStringList({"Доллар"}));
    EXPECT_NE(manager.FindRegInfo("MoneyTypeMultiPickList"), nullptr);
}

// ---------------------------------------------------------------- commodities

class CommodityPrices : public RefBookWindows
{
protected:
    // The default trade place and default money type set here form the key by which the
    // commodity's default price is looked up.
    TId NewCommodity(const QString &name, TId tradePlace, TId moneyType)
    {
        TCommodity c;
        c.SetAttrValue("Name", name);
        c.SetAttrValue("DefaultTradePlace", tradePlace);
        c.SetAttrValue("DefaultMoneyType", moneyType);
        c.Save();
        return c.Id();
    }
    // Writes the price row by SQL, without a document behind it. Ref is 1 in each row, so rows
    // differ just by commodity, trade place, money type, date and price.
    void NewPrice(TId comm, TId tradePlace, TId moneyType, TDateTime date, double price)
    {
        Exec("INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) VALUES (?, ?, ?, ?, ?, ?)",
             {comm, tradePlace, moneyType, date, 1, price});
    }
};

// Three commodities share the default key of shop and rouble and differ in their price rows: none,
// one on the key plus a newer one elsewhere, and two on the key. The object and the list must
// agree on null, 40 and 80.
TEST_F(CommodityPrices, DefaultPriceIsTheNewestCachedRowOfTheDefaultKey)
{
    const TId none = NewCommodity("Соль", Shop, Rub);
    const TId one = NewCommodity("Хлеб", Shop, Rub);
    const TId two = NewCommodity("Молоко", Shop, Rub);
    NewPrice(one, Shop, Rub, Day(2024, 1, 1), 40);
    NewPrice(one, Market, Rub, Day(2024, 2, 1), 35); // another key
    // The cache has no unique key: two rows of one key, the newer counts.
    NewPrice(two, Shop, Rub, Day(2024, 1, 1), 70);
    NewPrice(two, Shop, Rub, Day(2024, 3, 1), 80);

    // A commodity and its expected default price; a null Price means that none may be found.
    struct TCase
    {
        TId Comm;
        TVariant Price;
    };
    for (const TCase &c : {TCase{none, TVariant::Null()}, TCase{one, 40.0}, TCase{two, 80.0}})
    {
        TCommodity commodity;
        commodity.LoadById(c.Comm);
        TDefaultPrice price(&commodity);
        const TVariant v = price.GetAttrValue("DefaultPrice");
        EXPECT_EQ(v.IsNull(), c.Price.IsNull()) << c.Comm;
        // The number is compared just where one is expected; for the commodity without prices the
        // null check above is the whole test.
        if (!c.Price.IsNull())
        {
            EXPECT_DOUBLE_EQ(v.AsDouble(), c.Price.AsDouble()) << c.Comm;
        }
    }

    // The list shows the same, two rows of a key included.
    auto *list = OpenList<TfrmCommodityList>("CommodityList");
    ASSERT_NE(list, nullptr);
    // Gathered by name first, because the list holds other commodities too and its order does not
    // matter here.
    QMap<QString, TVariant> shown;
    for (int row = 0; list->Collection()->HasItem(row); ++row)
    {
        TCoatedObject *o = list->Collection()->GetItem(row);
        shown[o->GetAttrValue("Name").AsString()] = o->GetAttrValue("DefaultPrice");
    }
    // The template's own commodities are listed too.
    for (const char *name : {"Хлеб", "Молоко", "Соль"})
        ASSERT_TRUE(shown.contains(QString::fromUtf8(name))) << name;
    // Bread stays at 40 although the market row of 35 is newer, as that row has another trade
    // place. Milk takes 80 from March over 70 from January.
    EXPECT_DOUBLE_EQ(shown["Хлеб"].AsDouble(), 40);
    EXPECT_DOUBLE_EQ(shown["Молоко"].AsDouble(), 80);
    // The list may show a missing price as null, empty or zero, so this is looser than the check
    // on the object above.
    EXPECT_TRUE(shown["Соль"].IsNullOrEmpty() || shown["Соль"].AsDouble() == 0);
    Shot(list, "CommodityList.png");
    for (const char *id : {"CommodityMultiPickList", "CommoditySinglePickList"})
        EXPECT_NE(manager.FindRegInfo(id), nullptr) << id;
}

// Adds a group while "Все" is selected and follows it from the card to the table and back into the
// tree.
TEST_F(RefBookWindows, GroupAddedBelowAllIsATopLevelGroup)
{
    // Saved groups reach the list's tree through the notifier, as in the program.
    const TStoredObjectSaveNotifierPtr notifier = TStoredObjectSaveNotifier::Create(Storage);
    auto *list = OpenList<TfrmCommodityList>("CommodityList");
    ASSERT_NE(list, nullptr);
    list->frTree->SelectNode(list->frTree->FindNodeById(TClassifierFolder::AllFolderId));
    PumpEvents();
    EXPECT_FALSE(list->aAddSibling->isEnabled()) << "\"Все\" has no level beside it";
    ASSERT_TRUE(list->aAddChild->isEnabled());
    list->aAddChild->trigger();
    PumpEvents();
    // The card of an object not yet saved is registered under an empty key, which is how the tests
    // find cards opened by an action.
    const QList<TfrmUnique *> cards = manager.FindInstances("CommGroupCard", QString());
    ASSERT_EQ(cards.size(), 1);
    auto *card = dynamic_cast<TfrmCard *>(cards.first());
    ASSERT_NE(card, nullptr);
    SetValue(card->codCardData, "Name", "Бытовая химия");
    card->aOK->trigger();
    PumpEvents();
    EXPECT_TRUE(manager.FindInstances("CommGroupCard", QString()).isEmpty());
    const TVariantDynArray parents = Column("SELECT Parent FROM CommGroup WHERE Name = ?", {"Бытовая химия"});
    ASSERT_EQ(parents.size(), 1);
    // "Все" is a node of the tree, not a stored group. The new group must therefore have no
    // Parent, and not the id of that node.
    EXPECT_TRUE(parents[0].IsNull());
    // Looked up again after the save, since a model index is not kept valid when the tree's rows
    // change.
    const QModelIndex all = list->frTree->FindNodeById(TClassifierFolder::AllFolderId);
    QStringList shown;
    for (int i = 0; i < list->frTree->Model()->rowCount(all); ++i)
        shown << list->frTree->Model()->index(i, 0, all).data().toString();
    EXPECT_TRUE(shown.contains("Бытовая химия")) << shown.join(", ").toStdString();
}

// Starts with the shop as default place, so the default price is 40, then picks the market's row
// and expects 35. It ends with a new commodity, which has neither prices nor a default price.
TEST_F(CommodityPrices, CardShowsPricesAndTheDefaultPrice)
{
    const TId bread = NewCommodity("Хлеб", Shop, Rub);
    NewPrice(bread, Shop, Rub, Day(2024, 1, 1), 40);
    NewPrice(bread, Market, Rub, Day(2024, 2, 1), 35);
    auto *card = OpenCard<TfrmCommodityCard>("CommodityCard", bread);
    ASSERT_NE(card, nullptr);
    Shot(card, "CommodityCard-Main.png");
    card->pcCommodity->setCurrentWidget(card->tsPrices);
    PumpEvents();
    EXPECT_EQ(RowCount(card->frPrices), 2);
    // The prices come from the documents: the grid offers no adding or removing.
    EXPECT_FALSE(card->frPrices->sbAdd->isVisible());
    EXPECT_FALSE(card->frPrices->sbRemove->isVisible());
    EXPECT_FALSE(card->frPrices->aAdd->isVisible());
    EXPECT_FALSE(card->frPrices->aRemove->isVisible());
    EXPECT_DOUBLE_EQ(card->DefaultPrice()->GetAttrValue("DefaultPrice").AsDouble(), 40);
    Shot(card, "CommodityCard-Prices.png");
    // A double click takes the row's trade place as the default.
    int market = -1;
    for (int row = 0; row < 2; ++row)
        if (static_cast<TCommPrice *>(card->DefaultPrice()->GetPrices()->GetItem(row))->TradePlace == Market)
            market = row;
    // Searching by trade place keeps the test independent of the order in which the card lists the
    // prices. -1 is left when the row was not found.
    ASSERT_GE(market, 0);
    // The handler is called with the row number directly in place of a simulated double click on
    // the grid.
    card->frPricesugGridDataCellBtnDblClick(market);
    PumpEvents();
    EXPECT_EQ(card->GetCommodity()->DefaultTradePlace, Market);
    // The default price is looked up again under the new key of market and rouble, giving 35
    // instead of 40.
    EXPECT_DOUBLE_EQ(card->DefaultPrice()->GetAttrValue("DefaultPrice").AsDouble(), 35);
    {
        // The changed card asks before it drops the change.
        TDialogAnswerer answers;
        // No gives the change up, so the commodity keeps the shop in the database.
        answers.ThenClick(QMessageBox::No);
        card->aCancel->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }

    // A new commodity has no prices.
    auto *fresh = OpenCard<TfrmCommodityCard>("CommodityCard");
    ASSERT_NE(fresh, nullptr);
    fresh->pcCommodity->setCurrentWidget(fresh->tsPrices);
    PumpEvents();
    EXPECT_EQ(RowCount(fresh->frPrices), 0);
    EXPECT_TRUE(fresh->DefaultPrice()->GetAttrValue("DefaultPrice").IsNull());
}

// A new unit brings its own recalculation mode to the commodity. The default quantity is cleared
// when it was merely the standard one of the old mode and kept when the user had chosen it.
TEST_F(CommodityPrices, UnitChangeResetsOnlyAStandardQuantity)
{
    TUnitType kg;
    kg.SetAttrValue("Name", "килограмм");
    kg.SetAttrValue("ShortName", "кг");
    kg.SetAttrValue("RecalcAttr", qint32(ciraQty));
    kg.Save();
    // The old module goes first: each gives back the lookups it found when made.
    dm.reset();
    // Built anew after the unit was saved, so that the lookups used by the card include the
    // kilogram.
    dm = std::make_unique<TDM>();
    struct TCase
    {
        TVariant Qty;
        TVariant Expected;
    };
    // Standard under the price mode is 1; a typed 3 stays.
    for (const TCase &c : {TCase{1.0, TVariant::Null()}, TCase{3.0, 3.0}})
    {
        // Each case has a commodity of its own in price mode, holding the quantity under test.
        TCommodity commodity;
        commodity.SetAttrValue("Name", QStringLiteral("Товар %1").arg(c.Qty.AsDouble()));
        commodity.SetAttrValue("RecalcAttr", qint32(ciraPrice));
        commodity.SetAttrValue("DefaultQty", c.Qty);
        commodity.Save();
        auto *card = OpenCard<TfrmCommodityCard>("CommodityCard", commodity.Id());
        ASSERT_NE(card, nullptr);
        SetValue(card->codCardData, "UnitType", kg.Id());
        // SetValue writes to the data set without passing through the editor, so the editor's
        // handler that follows a post is called by hand.
        card->edUnitTypeAfterPost(card->edUnitType, TVariant(kg.Id()));
        // The commodity takes over the mode of its unit, from ciraPrice to ciraQty.
        EXPECT_EQ(card->GetCommodity()->RecalcAttr, ciraQty);
        const TVariant qty = card->GetCommodity()->GetAttrValue("DefaultQty");
        EXPECT_EQ(qty.IsNull(), c.Expected.IsNull());
        if (!c.Expected.IsNull())
        {
            EXPECT_DOUBLE_EQ(qty.AsDouble(), c.Expected.AsDouble());
        }
        TDialogAnswerer answers;
        // The unit was changed, so closing asks; the question is answered with No and the
        // commodity is left as it was stored.
        answers.ThenClick(QMessageBox::No);
        card->aCancel->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
}

// Checks that each of these windows can be opened at all. They stay open together until tear-down
// closes them.
TEST_F(RefBookWindows, UnitOrganizationAndGroupWindowsOpen)
{
    for (const char *id : {"UnitTypeList", "OrganizationList", "UserVLList"})
    {
        TfrmList *list = OpenList(id);
        ASSERT_NE(list, nullptr) << id;
        Shot(list, QStringLiteral("%1.png").arg(id));
    }
    // The pick lists are checked for being registered with the form manager, without opening them.
    for (const char *id : {"OrganizationMultiPickList", "OrganizationSinglePickList", "UserVLMultiPickList"})
        EXPECT_NE(manager.FindRegInfo(id), nullptr) << id;
    for (const char *id : {"UnitTypeCard", "OrganizationCard", "CommGroupCard", "OrganizationGroupCard"})
    {
        // The common card class is enough here, because no member of a particular card is used.
        auto *card = OpenCard<TfrmCard>(id);
        ASSERT_NE(card, nullptr) << id;
        Shot(card, QStringLiteral("%1.png").arg(id));
    }
}

// A disk that fills while the household works: the card's save is told in
// Russian with the database file, the engine's words after it; the card stays
// open with what was typed, and no row of it is in the database.
TEST_F(RefBookWindows, ACardSavedOnAFullDiskSaysSoAndStaysOpenWithWhatWasTyped)
{
    // Sized from the database file itself plus 2 MiB, so the copy fits with a little to spare
    // whatever the size of the template.
    TSmallDisk disk(QFileInfo(Path).size() + 2 * 1024 * 1024);
    // Mounting a small disk depends on the machine, so the test is skipped with the reason instead
    // of failing where that is not possible.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    const QString database = disk.FilePath(QStringLiteral("vl.fdb"));
    // The connection is closed before the file is copied and opened again on the copy, so the
    // storage works from the small disk from here on.
    Storage->Disconnect();
    ASSERT_TRUE(QFile::copy(Path, database));
    Storage->Connect(QString(), database, QString(), QString());
    // Takes the space left over on the disk. From now on the database file cannot grow, and new
    // rows must fit into pages it already has.
    ASSERT_TRUE(disk.Fill());
    // The pages the database has left, taken by other organisations.
    bool full = false;
    // The limit of 20000 rows keeps the loop from running on if the disk does not fill; the
    // assertion after it then reports that.
    for (int i = 1; i <= 20000 && !full; ++i)
    {
        TOrganization o;
        o.SetAttrValue("Name", QStringLiteral("Торговый дом «Северное сияние» № %1").arg(i));
        // Caught here because this failure is the wanted state and must not end the test. It
        // proves that the next save has no room either.
        try
        {
            o.Save();
        }
        catch (const Exception &)
        {
            full = true;
        }
    }
    ASSERT_TRUE(full) << "the disk never filled";

    const QString name = QStringLiteral("Садовое товарищество «Рассвет-4»");
    // A guarded pointer: should the card close and be deleted after all, it becomes null, and the
    // check further down fails cleanly instead of reading a deleted object.
    QPointer<TfrmOrganizationCard> card = OpenCard<TfrmOrganizationCard>("OrganizationCard");
    ASSERT_NE(card, nullptr);
    SetValue(card->codCardData, "Name", name);
    Click(card->btnOK);
    PumpEvents();
    ASSERT_EQ(caught->Messages.size(), 1);
    // Taking the message out of the list leaves it empty for tear-down.
    const QString message = caught->Messages.takeFirst();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("На диске, где находится файл базы данных \"%1\", не осталось свободного места.\r\n").arg(database)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("Error while trying to write to file"))) << message.toStdString();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->codCardData->FieldByName("Name")->Value().AsString(), name);
    // The failed save must leave nothing behind, not even a partly written organization of that
    // name.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Organization WHERE Name = ?", {name}).AsInt64(), 0);
    Shot(card, "OrganizationCardFullDisk.png");
    // The box the program shows it in.
    TDialogAnswerer answers;
    answers.Then([&](QWidget *box) {
        Shot(box, "OrganizationCardFullDiskMessage.png");
        TDialogAnswerer::CloseDialog(box);
    });
    // Shows the real text in the real kind of box. The call returns once the box is closed, so the
    // answerer above had to be prepared first.
    ShowMessageOK(message, mikError);
    EXPECT_TRUE(answers.AllAnswered());
}

// ---------------------------------------------------------------- users

// Splits an Exec value by the Desktop Entry rules: string escapes first,
// then arguments, double quotes with backslash escapes, "%%" for "%".
QStringList ParseExec(const QString &value)
{
    // First pass: a backslash and s, n, t or r give a space, line feed, tab or carriage return,
    // and any other escaped character stands for itself. The text "a\\$b" in double quotes thus
    // becomes "a\$b" for the second pass, which reduces it to a$b.
    QString text;
    for (int i = 0; i < value.size(); ++i)
    {
        if (value[i] == '\\' && i + 1 < value.size())
        {
            const QChar n = value[++i];
            text += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n == 'r' ? QChar('\r') : n;
        }
        else
            text += value[i];
    }
    QStringList args;
    QString current;
    // inArg is kept apart from the collected text so that an empty pair of quotes still counts as
    // an argument, while several spaces in a row produce none.
    bool inArg = false, quoted = false;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (quoted)
        {
            // Inside quotes a backslash takes the next character literally, so an escaped quote
            // does not end the argument.
            if (c == '\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        }
        else if (c == ' ')
        {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        }
        else if (c == '"')
            quoted = inArg = true;
        else
        {
            current += c;
            inArg = true;
        }
    }
    // The last argument has no space after it to finish it, so it is added here.
    if (inArg)
        args << current;
    // Done after splitting, on each argument: 100%% becomes 100%.
    for (QString &a : args)
        a.replace("%%", "%");
    return args;
}

// Needs no database or windows, hence a plain test outside the fixture. The written launcher is
// read back and parsed with the rules above, and must give exactly the program path and one user
// argument.
TEST(UserLauncher, ExecStartsTheProgramAsTheUser)
{
    QTemporaryDir dir;
    // The second path holds a space, double quotes, a percent sign, a dollar sign and a backslash,
    // so each kind of escaping has to survive the round trip.
    for (const QString &program : {QStringLiteral("/opt/velmora/Velmora"),
                                   QStringLiteral("/home/ann/My \"Apps\"/100% $HOME\\Velmora")})
    {
        // Both passes use the same file, so the second one also covers writing over an existing
        // launcher.
        const QString file = dir.filePath("Velmora Анна.desktop");
        WriteUserLauncher(file, program, "Velmora Анна", 42);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        EXPECT_EQ(lines.value(0), "[Desktop Entry]");
        EXPECT_TRUE(lines.contains("Type=Application"));
        EXPECT_TRUE(lines.contains("Name=Velmora Анна"));
        QString exec;
        for (const QString &l : lines)
            if (l.startsWith("Exec="))
                exec = l.mid(5);
        const QStringList args = ParseExec(exec);
        ASSERT_EQ(args.size(), 2) << exec.toStdString();
        EXPECT_EQ(args[0], program);
        EXPECT_EQ(args[1], "user=42");
        // The argument is handed to the program's own command-line parser, without the program
        // path, to show that the launcher and the start-up code agree on its form.
        EXPECT_EQ(TCommandLineParams::CreateFromArguments(args.mid(1))->Value("user"), "42");
        // The file must be executable by its owner as well as readable.
        EXPECT_TRUE(f.permissions() & QFileDevice::ExeOwner);
    }
}

TEST_F(RefBookWindows, UserCardWritesTheLauncherOfTheSavedUser)
{
    const TId ann = NewNamed<TUserVL>("Анна");
    auto *card = OpenCard<TfrmUserVLCard>("UserVLCard", ann);
    ASSERT_NE(card, nullptr);
    Shot(card, "UserVLCard.png");
    QString proposed;
    // Takes the place of the question for a file name: it records the proposed name and directs
    // the launcher to the folder for screenshots.
    card->AskLauncherFileName = [&](const QString &name) {
        proposed = name;
        return QDir(shots.path()).filePath(name);
    };
    card->miCreateShortcut->trigger();
    PumpEvents();
    // Only the ending is compared, which holds the user's name; whatever comes before it is left
    // open.
    EXPECT_TRUE(proposed.endsWith(" Анна.desktop")) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(card->LauncherFile()));
}

TEST_F(RefBookWindows, PasswordDialogChecksTheConfirmationAndTheOldPassword)
{
    TUserVL user;
    user.SetAttrValue("Name", "Борис");
    user.SetPassword("old");
    user.Save();
    // The three texts typed, whether the passwords are shown while typing, and the expected
    // message, with null meaning that the change is accepted.
    struct TCase
    {
        const char *Old, *New, *Confirmation;
        bool Shown;
        const char *Message; // nullptr: changed
    };
    const TCase cases[] = {
        {"old", "new", "other", false, "Новый пароль и его подтверждение не совпадают"},
        {"wrong", "new", "new", false, "Введен неверный старый пароль"},
        {"old", "new", "", true, nullptr},
        {"old", "new", "new", false, nullptr},
    };
    for (const TCase &c : cases)
    {
        TUserVL u;
        // Each case starts from the stored user. The dialog changes the object and not the
        // database, which is why "old" is still the right old password in the fourth case after
        // the third one succeeded.
        u.LoadById(user.Id());
        TfrmChangePasswordDlg dialog(&u);
        dialog.show();
        if (c.Shown)
            Click(dialog.cbShowPasswords);
        // With the passwords visible there is nothing to confirm: the confirmation field
        // disappears, and the third case passes with it empty.
        EXPECT_EQ(dialog.edConfirmation->isVisible(), !c.Shown);
        EXPECT_EQ(dialog.edNewPassword->echoMode(), c.Shown ? QLineEdit::Normal : QLineEdit::Password);
        dialog.edOldPassword->setText(c.Old);
        dialog.edNewPassword->setText(c.New);
        dialog.edConfirmation->setText(c.Confirmation);
        // The picture is taken for the fourth case, the plain successful change with hidden
        // passwords.
        if (!c.Shown && !c.Message)
            GrabToPng(&dialog, ShotPath("ChangePasswordDlg.png", shots.path()));
        Click(dialog.btnOk);
        PumpEvents();
        if (c.Message)
        {
            EXPECT_EQ(caught->Messages, QStringList({c.Message}));
            EXPECT_TRUE(dialog.isVisible());
            // A refused change must leave the object with its old hash, whichever of the two
            // checks refused it.
            EXPECT_EQ(u.PasswordHash, HashPassword("old"));
        }
        else
        {
            EXPECT_TRUE(caught->Messages.isEmpty());
            EXPECT_EQ(u.PasswordHash, HashPassword("new"));
        }
        // Emptied after each case so that neither the next one nor tear-down sees an expected
        // message.
        caught->Messages.clear();
    }
}

// Resets the password twice from the user card, first cancelling the card and then saving it, and
// reads the stored hash after each step.
TEST_F(RefBookWindows, PasswordResetTakesEffectWhenTheCardIsSaved)
{
    TUserVL user;
    user.SetAttrValue("Name", "Борис");
    user.SetPassword("secret");
    user.Save();
    // Loads a fresh object on each call, so it reports what the database holds and not what the
    // open card has in memory.
    const auto storedHash = [&] {
        TUserVL u;
        u.LoadById(user.Id());
        return u.PasswordHash;
    };
    // Cancelling comes first: it leaves the password in place, so the saving pass still has one to
    // reset.
    for (const bool ok : {false, true})
    {
        auto *card = OpenCard<TfrmUserVLCard>("UserVLCard", user.Id());
        ASSERT_NE(card, nullptr);
        {
            TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::Yes);
            card->miClearPassword->trigger();
            PumpEvents();
            EXPECT_TRUE(answers.AllAnswered());
            EXPECT_EQ(answers.SeenTexts().value(0),
                      "Вы действительно хотите сбросить пароль для пользователя \"Борис\"?");
        }
        // Confirming the question changes the card's object alone; the database still holds the
        // old password.
        EXPECT_EQ(storedHash(), HashPassword("secret"));
        if (ok)
            card->aOK->trigger();
        else
        {
            // The reset counts as a change, so cancelling asks about it, and No drops it. The
            // scope keeps the answerer alive for the whole trigger call.
            TDialogAnswerer answers;
            answers.ThenClick(QMessageBox::No);
            card->aCancel->trigger();
        }
        PumpEvents();
        // After saving, the stored value is the hash of an empty password; after cancelling it is
        // still that of "secret".
        EXPECT_EQ(storedHash(), HashPassword(ok ? "" : "secret"));
    }
}

// The creator has the dollar as default money type. A user created from the card must begin with
// the same setting, read back here under the new user's own Id.
TEST_F(RefBookWindows, NewUserStartsWithTheCreatorsDefaultSettings)
{
    SetDefaultMoneyType(Usd);
    auto *card = OpenCard<TfrmUserVLCard>("UserVLCard");
    ASSERT_NE(card, nullptr);
    SetValue(card->codCardData, "Name", "Вера");
    card->aOK->trigger();
    PumpEvents();
    const TId vera = Cell("SELECT Id FROM UserVL WHERE Name = ?", {"Вера"}).AsInt64();
    ASSERT_NE(vera, 0);
    // The settings manager is shared and still holds the creator's settings. It is freed so that
    // the next request builds one for the new user.
    FreeDefaultSettingsManager();
    SetSettingsUserId(vera);
    EXPECT_EQ(GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType, Usd);
    // Freed once more before the user is switched back, so that nothing later works with the new
    // user's settings.
    FreeDefaultSettingsManager();
    SetSettingsUserId(User);
}

} // namespace

// A card opens with the keyboard in its first field, so that nothing typed is lost.
TEST_F(RefBookWindows, CardsOpenWithTheFocusOnTheirFirstField)
{
    const QList<QPair<QString, QString>> cases{
        {"MoneyTypeCard", "edCode"},
        {"UnitTypeCard", "edName"},
    };
    for (const auto &[formId, field] : cases)
    {
        SCOPED_TRACE(formId.toStdString());
        auto *card = OpenCard<TfrmCard>(formId);
        ASSERT_NE(card, nullptr);
        // The focus may arrive some time after the card is shown, so the test waits up to a second
        // for it to land inside the card.
        WaitUntil([&] { return QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()); }, 1000);
        QWidget *focused = QApplication::focusWidget();
        // With no focused widget an empty name is compared, which gives a readable failure instead
        // of reading through a null pointer.
        EXPECT_EQ(focused ? focused->objectName() : QString(), field);
        card->ForceClose();
        PumpEvents();
    }
}

// "Ввести курс" tells what it is missing; with the other money type it opens the dialog, and
// closing the dialog brings the card back in front of the list it came from.
TEST_F(RefBookWindows, EnterRateSaysWhatIsMissingAndTheCardComesBack)
{
    SetDefaultMoneyType(Rub);
    struct TCase
    {
        const char *Name;
        TId MoneyType; // the card's
        TId Buy;       // chosen in "Покупаем"; 0: left as it opened
        bool Opens;
    };
    // The rouble card comes first with nothing chosen and then with the dollar, because a card
    // remembers the other money type for each money type and a choice made earlier would change
    // the first case.
    const TCase cases[] = {
        {"the default money type buys itself", Rub, 0, false},
        {"another money type chosen", Rub, Usd, true},
        {"a money type that buys the default one", Usd, 0, true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The list is opened before the card so that there is another window which could wrongly
        // come to the front when the dialog closes.
        TfrmList *list = OpenList("MoneyTypeList");
        ASSERT_NE(list, nullptr);
        auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", c.MoneyType);
        ASSERT_NE(card, nullptr);
        if (c.Buy != 0)
            SetValue(card->codLastBuyMoneyType, "Value", c.Buy);
        PumpEvents();
        EXPECT_TRUE(card->frRates->aAdd->isEnabled());
        card->frRates->aAdd->trigger();
        PumpEvents();
        // The key contains the other money type: the chosen one or, where nothing was chosen, the
        // default rouble.
        const QList<TfrmUnique *> dialogs = manager.FindInstances(
            "MoneyTypeRateDlg", PointerToHex(card) + QChar(0) + IdToStr(c.Buy ? c.Buy : Rub));
        if (!c.Opens)
        {
            EXPECT_TRUE(dialogs.isEmpty());
            EXPECT_EQ(caught->Messages, QStringList{"Требуется ввести значение поля \"Покупаем\""});
            caught->Messages.clear();
            // Besides the message, the focus goes to the field that has to be filled in.
            EXPECT_EQ(QApplication::focusWidget(), card->edLastBuyMoneyType);
        }
        else
        {
            ASSERT_EQ(dialogs.size(), 1);
            EXPECT_TRUE(caught->Messages.isEmpty());
            ASSERT_TRUE(dialogs.first()->CloseForm());
            // Pumped longer than usual, since the activation of the card's window follows the
            // closing of the dialog.
            PumpEvents(20);
            EXPECT_EQ(area->activeSubWindow(), card->SubWindow()) << "the card, not the list";
        }
        CloseAllForms();
        PumpEvents();
    }
}

// "Ед. изм." of the item card has its picker: Shift+F4 opens the card of a new unit, whose save fills
// the field; F4 then opens the unit's own card.
TEST_F(RefBookWindows, ItemCardUnitTakesANewUnitByShiftF4)
{
    // Connects the lookup editors' pick keys with this test's form manager; it is done before any
    // key is pressed.
    GetDBEditorLookupPickManager().Listen(manager);
    // The saved unit reaches the card's list of units through the notifier, as in the program.
    const TStoredObjectSaveNotifierPtr notifier = TStoredObjectSaveNotifier::Create(Storage);
    auto *card = OpenCard<TfrmCommodityCard>("CommodityCard");
    ASSERT_NE(card, nullptr);
    TDBEditorLookup *ed = card->edUnitType;
    ed->setFocus(Qt::OtherFocusReason);
    // The key press is sent once the editor really has the focus, which may take a few event
    // rounds.
    WaitUntil([&] { return ed->hasFocus(); });
    QTest::keyClick(ed, Qt::Key_F4, Qt::ShiftModifier);
    PumpEvents(20);
    const QList<TfrmUnique *> units = manager.FindInstances("UnitTypeCard", QString());
    ASSERT_EQ(units.size(), 1) << "Shift+F4 opens a new unit's card";
    auto *unit = dynamic_cast<TfrmCard *>(units.first());
    ASSERT_NE(unit, nullptr);
    SetValue(unit->codCardData, "Name", QStringLiteral("ящик"));
    SetValue(unit->codCardData, "ShortName", QStringLiteral("ящ."));
    unit->aOK->trigger();
    PumpEvents(50);
    EXPECT_TRUE(manager.FindInstances("UnitTypeCard", QString()).isEmpty());
    const TId saved = Cell("SELECT Id FROM UnitType WHERE Name = ?", {"ящик"}).AsInt64();
    ASSERT_NE(saved, 0);
    // The item receives the Id of the new unit without any choice by the user, while its own card
    // is still open and unsaved.
    EXPECT_EQ(card->GetCommodity()->UnitType, saved);
    // The field shows the unit's short name, not its full one.
    EXPECT_EQ(ed->text(), "ящ.");
    Shot(card, "CommodityCard-new-unit.png");

    // The unit's card had the focus in between, so the editor needs it again before the next key.
    ed->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return ed->hasFocus(); });
    QTest::keyClick(ed, Qt::Key_F4);
    PumpEvents(20);
    // The card of a stored unit is registered under its Id, in contrast to the empty key of a new
    // one.
    const QList<TfrmUnique *> opened = manager.FindInstances("UnitTypeCard", IdToStr(saved));
    EXPECT_EQ(opened.size(), 1) << "F4 opens the unit's card";
}

// The card waits for its rate dialog as for a modal one: it cannot be saved under a rate still being
// typed, and the rate typed reaches the database with the card afterwards.
TEST_F(RefBookWindows, RateDialogHoldsItsCardUntilItCloses)
{
    SetDefaultMoneyType(Rub);
    auto *card = OpenCard<TfrmMoneyTypeCard>("MoneyTypeCard", Usd);
    ASSERT_NE(card, nullptr);
    // Gives the card a change of its own, so there is something its OK could save while the dialog
    // is open.
    SetValue(card->codCardData, "Sign", QStringLiteral("USD"));
    TfrmMoneyTypeRateDlg *dialog = OpenRateDialog(card);
    ASSERT_NE(dialog, nullptr);
    dialog->edEffInvRate->setFocus(Qt::MouseFocusReason);
    PumpEvents();
    // The field is not left afterwards: the typed text is still in the editor when the card's
    // button and keys are tried.
    TypeText(dialog->edEffInvRate, "80");
    EXPECT_FALSE(card->isEnabled());
    EXPECT_FALSE(card->btnOK->isEnabled());
    Shot(card, "MoneyTypeCard-with-its-rate-dialog.png");
    // The user tries the card's button and its keys while the dialog is open.
    Click(card->btnOK);
    QTest::keyClick(card, Qt::Key_Return, Qt::ControlModifier);
    PumpEvents();
    ASSERT_EQ(manager.FindInstances("MoneyTypeCard", IdToStr(Usd)).size(), 1) << "the card stays";
    ASSERT_EQ(manager.FindInstances("MoneyTypeRateDlg", dialog->Key()).size(), 1) << "the dialog stays";
    // The attempts on the card must not have disturbed the text being typed.
    EXPECT_EQ(dialog->edEffInvRate->text(), "80");
    // OK has to take over the text still in the editor, as no Tab was pressed before it.
    dialog->aOK->trigger();
    PumpEvents();
    // The card is usable again as soon as the dialog has closed, with the new rate already in its
    // grid.
    EXPECT_TRUE(card->isEnabled());
    ASSERT_EQ(RowCount(card->frRates), 1);
    card->aOK->trigger();
    PumpEvents();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 1) << "the typed rate is stored with the card";
}
