/*
 * Drives the budget card as a user would, on a budget kept in test storage, with the clock pinned
 * so that periods and day counts are fixed numbers. The fixture builds the budget, its lines and
 * the form manager; a test opens a card by the budget's id, or by 0 for a new one, and then
 * compares labels, grids and calculated balances with sums worked out by hand. Exceptions that
 * reach the user are collected along the way and make the teardown fail unless the test has said
 * it tolerates them. The clock, the user id and the form settings are global, so the teardown puts
 * them back for the suites that follow.
 */
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "../Classes/BudgetSourceTestEnv.h"
#include "UKBalloonHint.h"
#include "UKList.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistryItemDM.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysClock.h"
#include "UKUserSettings.h"
#include "UVLBudgetCard.h"
#include "UVLBudgetConvertDlg.h"
#include "UVLBudgetLinesFrame.h"
#include "UVLDM.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A monthly budget from the 15th in roubles ("р.") over the accounts A and B: incomes
// 1000.00, expenses 600.00 with the group "Еда" holding the loaf. Today is 10 March 2024.
class BudgetCardTest : public BudgetSourceData, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        BudgetSourceData::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here before its data is used.
        if (HasFatalFailure())
            return;
        // The clock is set before any card exists, because the period a card opens on is the one
        // that holds today.
        SetToday(EncodeDate(2024, 3, 10));
        GetRegistryDataModules().CreateAll();
        SetCurrentUserId(User);
        SetSettingsUserId(User);
        notifier = TStoredObjectSaveNotifier::Create(Storage);
        // Only the day of the anchor shows in the periods: with the 15th they run from the 15th to
        // the 14th of the next month, however old the anchor is.
        Budget->SetAttrValue("AnchorDate", EncodeDate(1996, 1, 15));
        // 1000.00 in and 600.00 out leave 400.00 of planned savings per period, the figure behind
        // the forecast and savings tests.
        RootOf(true)->SetConstraint(bctAmount, 1000);
        RootOf(false)->SetConstraint(bctAmount, 600);
        Food = AddNode("Еда");
        // The first list takes commodity groups and the second single commodities, so the loaf
        // goes directly under "Еда".
        std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Part[0].get(), Food))->AddChildComms({}, {Loaf});
        Budget->Save();
        TMoneyType rub;
        rub.LoadById(Rub);
        // The sign is what the summary test expects next to each amount and in "р./день".
        rub.SetAttrValue("Sign", QString("р."));
        rub.Save();
        dm = std::make_unique<TDM>();
        // Collects the messages of exceptions raised from here on; the teardown and several tests
        // read them.
        caught = std::make_unique<TCaughtExceptions>();
        ShowMdiHost(1000, 720);
        // Ties the card to its settings class, which the test on expanded lines needs to get its
        // state back. The teardown undoes it.
        AssociateFormSettings<TfrmBudgetCard, TBudgetCardSettings>(manager);
        RegisterProgramForms({"BudgetCard", "BudgetConvertDlg", "BudgetList", "AccountMultiPickList",
                              "OrganizationMultiPickList", "UserVLMultiPickList", "BudgetNodeChildEditCard",
                              "BudgetNodeChildAddCard"});
    }
    // Forms close first, while the data module, the notifier and the collector still exist.
    // Messages are checked after that, so an exception raised during closing counts too. The null
    // checks cover a SetUp that stopped before creating these objects.
    void TearDown() override
    {
        CloseAllForms();
        if (caught && !Tolerated) {
            EXPECT_TRUE(caught->Messages.isEmpty()) << caught->Messages.join("|").toStdString();
        }
        caught.reset();
        dm.reset();
        if (notifier)
            Storage->GetHandlers()->Remove(notifier);
        SetSystemClock(nullptr);
        // The suites after it start with nobody logged in and no card settings.
        DissociateFormSettings(&TfrmBudgetCard::staticMetaObject);
        SetCurrentUserId(0);
        BudgetSourceData::TearDown();
    }
    void SetToday(TDateTime day)
    {
        // TDateTime counts in days, so adding 0.5 gives noon of the given day. The day is captured
        // by value, and the clock stands still until the next call.
        SetSystemClock([day] { return TDateTime(day.Value + 0.5); });
    }
    // Null when no card opened or when it is of another class; the tests assert the result before
    // going on.
    TfrmBudgetCard *Open(TId id)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "BudgetCard", id, nullptr, &card);
        WindowTest::PumpEvents();
        return qobject_cast<TfrmBudgetCard *>(card);
    }
    // A card may refuse CloseForm, for instance over unsaved changes; it is then closed by force
    // so that the next Open starts from a new card.
    void Close(TfrmBudgetCard *card)
    {
        if (!card->CloseForm())
            card->ForceClose();
        WindowTest::PumpEvents();
    }
    static void ShowSummary(TfrmBudgetCard *card)
    {
        card->pcBudget->setCurrentWidget(card->tsSummary);
        WindowTest::PumpEvents();
    }
    static double Root(TfrmBudgetCard *card, bool isIncome, const char *attr)
    {
        return card->LinesFrame(isIncome)->Lines()->GetLine(0)->GetAttrValue(attr).AsDouble();
    }

    // Storage keeps this among its handlers, so the teardown has to remove it there and not just
    // drop the pointer.
    TStoredObjectSaveNotifierPtr notifier;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    // Set by tests that provoke a message on purpose. It switches off the teardown's check, so
    // such a test has to look at the messages itself where they matter.
    bool Tolerated = false;
    TBudgetNode *Food = nullptr;
};

TEST_F(BudgetCardTest, OnTheTenthOfMarchTheMonthFromTheFifteenthIsShown)
{
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->edPeriod->text(), "15.02.2024 - 14.03.2024");
    // 2024 is a leap year: 15 to 29 February is 15 days and 1 to 14 March is 14, together 29.
    // Today counts as elapsed, so 10 March gives 15 + 10 = 25, and 25 / 29 is 86%.
    EXPECT_EQ(card->lblElapsed->text(), "Прошло 25 дней из 29 (86% времени)");
    EXPECT_EQ(card->PeriodDetail()->MonthDay, 15);
    EXPECT_TRUE(card->pnlMonth->isVisibleTo(card));
    EXPECT_FALSE(card->pnlWeek->isVisibleTo(card));
    EXPECT_TRUE(card->sbPrior->isEnabled());
    EXPECT_DOUBLE_EQ(Root(card, true, "ConstraintSum"), 1000);
    EXPECT_DOUBLE_EQ(Root(card, false, "ConstraintSum"), 600);
    Shot(card, "BudgetCard-settings.png");
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    Shot(card, "BudgetCard-expenses.png");
    card->sbPrior->click();
    EXPECT_EQ(card->edPeriod->text(), "15.01.2024 - 14.02.2024");
    // 15 January to 14 February is 17 + 14 = 31 days, all of them in the past.
    EXPECT_EQ(card->lblElapsed->text(), "Прошло 31 дней из 31 (100% времени)");
    // The first click returns to today's period, the second goes one ahead to 15 March, where no
    // day has elapsed yet.
    card->sbNext->click();
    card->sbNext->click();
    EXPECT_EQ(card->lblElapsed->text(), "Прошло 0 дней из 31 (0% времени)");
    // A day editor moves the anchor, so the period.
    card->PeriodDetail()->SetAttrValue("MonthDay", 1);
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy", card->GetBudget()->AnchorDate), "01.01.1996");
    // The card still stands one period ahead of today's. With the 1st as the starting day today
    // falls into March, so April is expected.
    EXPECT_EQ(card->edPeriod->text(), "01.04.2024 - 30.04.2024");
}

TEST_F(BudgetCardTest, AFixedBudgetShowsItsLastPeriodWhenReopened)
{
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    // Fixing is done one period ahead of today on purpose: after reopening, a card that merely
    // went to today's period would show 15.02.2024 and be caught.
    card->sbNext->click();
    card->sbFixed->click();
    // The end date is the last day of the period shown at the click, not of today's period.
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy", card->GetBudget()->EndDate), "14.04.2024");
    EXPECT_TRUE(card->sbFixed->isChecked());
    EXPECT_FALSE(card->sbPrior->isEnabled());
    EXPECT_FALSE(card->sbNext->isEnabled());
    card->PerformOK();
    Close(card);
    card = Open(Budget->Id());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->edPeriod->text(), "15.03.2024 - 14.04.2024");
    EXPECT_TRUE(card->sbFixed->isChecked());
    EXPECT_FALSE(card->sbNext->isEnabled());
    // The button works as a switch: the second click clears the end date and frees the arrows
    // again.
    card->sbFixed->click();
    EXPECT_TRUE(card->GetBudget()->IsAttrNull("EndDate"));
    EXPECT_TRUE(card->sbNext->isEnabled());
}

TEST_F(BudgetCardTest, TwoPeriodsAheadTheBalancesAreForecast)
{
    SaveLines<TIncome>(A, EncodeDate(2024, 1, 20), {{Salary, 5000}});
    // Planned before the shown period, and within it.
    Plan(EncodeDate(2024, 3, 1), Loaf, 50);
    // 1 March falls into today's period, 1 April into the next one and 1 May into the one shown
    // after two steps ahead, so each plan enters the sums at a different place.
    Plan(EncodeDate(2024, 4, 1), Loaf, 30);
    Plan(EncodeDate(2024, 5, 1), Loaf, 70);
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    card->sbNext->click();
    card->sbNext->click();
    EXPECT_EQ(card->edPeriod->text(), "15.04.2024 - 14.05.2024");
    ShowSummary(card);
    // Taken once and read again after paging back, so the same object has to follow the period the
    // card shows.
    const TBudgetBalance *balance = card->Balance();
    // The balance of 15 February, two periods of 400.00, the plans from 15 February to 14 April.
    EXPECT_DOUBLE_EQ(balance->GetBeginBalance(), 5000 + 2 * 400 - 50 - 30);
    // One period more and the plans of the shown period.
    EXPECT_DOUBLE_EQ(balance->GetPlanBalance(), 5000 + 3 * 400 - 50 - 30 - 70);
    // The end balance holds only what really happened. No money has moved since the income of 20
    // January, so it stays 5000 while the plan reaches 6050.
    EXPECT_DOUBLE_EQ(balance->GetEndBalance(), 5000);
    Shot(card, "BudgetCard-forecast.png");
    // In today's period the plan is the start plus this period's plans.
    card->sbPrior->click();
    card->sbPrior->click();
    EXPECT_DOUBLE_EQ(balance->GetBeginBalance(), 5000);
    // The loaf planned for 1 March lies in this period and adds to the 600.00 of planned expenses:
    // 5000 + 1000 - 650 = 5350.
    EXPECT_DOUBLE_EQ(balance->GetPlanBalance(), 5000 + 1000 - (600 + 50));
}

TEST_F(BudgetCardTest, OnThePeriodsLastDayNoMoreSpendingIsAdvised)
{
    // 1 March lies in the period 15 February to 14 March, which is the one shown on both days the
    // cases use.
    SaveLines<TExpense>(A, EncodeDate(2024, 3, 1), {{Loaf, 290}});
    const struct
    {
        TDateTime Today;
        const char *Plan, *Fact, *Advice;
    } cases[] = {
        // 600.00 over 29 days: 517.24 planned by the 25th, 20.69 a day; 290.00 spent, 11.60 a day;
        // 29 x 9.09 to save more; 310.00 left for 4 days.
        {EncodeDate(2024, 3, 10), "по бюджету: не более 20,69", "по факту: 11,60",
         "сбережения еще на 263,61"},
        {EncodeDate(2024, 3, 10), "", "", "Рекомендуется тратить не более 77,50"},
        {EncodeDate(2024, 3, 14), "по бюджету: не более 20,69", "по факту: 10,00",
         "Рекомендуется больше не совершать покупок в этом бюджетном периоде."},
    };
    for (const auto &c : cases) {
        // The day changes before the card opens, and each case opens a new card, so no figure is
        // carried over from another day. On the 14th all 29 days have elapsed: 290 / 29 gives
        // 10.00 a day, and no days are left to divide the remaining 310.00 by.
        SetToday(c.Today);
        TfrmBudgetCard *card = Open(Budget->Id());
        ASSERT_TRUE(card);
        ShowSummary(card);
        EXPECT_TRUE(card->lblDailyPlan->text().contains(c.Plan)) << card->lblDailyPlan->text().toStdString();
        EXPECT_TRUE(card->lblDailyFact->text().contains(c.Fact)) << card->lblDailyFact->text().toStdString();
        EXPECT_TRUE(card->lblDailyAdvice->text().contains(c.Advice)) << card->lblDailyAdvice->text().toStdString();
        Shot(card, "BudgetCard-summary.png");
        Close(card);
    }
}

TEST_F(BudgetCardTest, TheSavingsRowIsIncomesLessExpensesWithoutProgress)
{
    SaveLines<TExpense>(A, EncodeDate(2024, 3, 1), {{Loaf, 700}});
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    ShowSummary(card);
    TBudgetSummaryItem *savings = card->Summary()->Item(bmtSavings);
    // Planned 1000 - 600 = 400; in fact nothing came in and 700 went out, so -700; the difference
    // is fact less plan, -700 - 400 = -1100.
    EXPECT_DOUBLE_EQ(savings->GetConstraintSum(), 400);
    EXPECT_DOUBLE_EQ(savings->GetFactVal(), -700);
    EXPECT_DOUBLE_EQ(savings->GetDiffVal(), -1100);
    EXPECT_TRUE(savings->IsCalcAttrNull("Progress"));
    EXPECT_TRUE(savings->IsCalcAttrNull("ProgressToday"));
    EXPECT_FALSE(card->Summary()->Item(bmtExpense)->IsCalcAttrNull("Progress"));
    const TGridColumn *measure = FindGridColumn(card->ugSummary, "MeasureType");
    ASSERT_TRUE(measure);
    // The measure's enum value doubles as the row number in the grid, here and in the loops below.
    EXPECT_EQ(card->ugSummary->model()->index(bmtSavings, measure->Section()).data().toString(), "Сбережения");
    const TGridColumn *progress = FindGridColumn(card->ugSummary, "Progress");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(card->ugSummary->model()->index(bmtSavings, progress->Section()).data().toString().isEmpty());
    // Every title and cell shows whole, the bold savings row included.
    for (int c = 0; c < card->ugSummary->ColumnCount(); ++c) {
        const TGridColumn *column = card->ugSummary->Column(c);
        EXPECT_TRUE(WindowTest::TextFitsColumn(card->ugSummary, column->TitleCaption(), column->Width(), false, true))
            << column->TitleCaption().toStdString();
        for (int row = 0; row < 3; ++row) {
            const QString text = card->ugSummary->model()->index(row, column->Section()).data().toString();
            EXPECT_TRUE(WindowTest::TextFitsColumn(card->ugSummary, text, column->Width(), row == bmtSavings))
                << text.toStdString() << " in " << column->Width();
        }
    }
    // 700.00 spent of 600.00 planned.
    EXPECT_TRUE(card->lblFactOverPlan->isVisibleTo(card));
    // The two warnings are independent: 600.00 of planned expenses stay below the 1000.00 of
    // planned income, so only the overspending one shows.
    EXPECT_FALSE(card->lblPlanOverIncome->isVisibleTo(card));
    Shot(card, "BudgetCard-savings.png");
}

TEST_F(BudgetCardTest, TheSummaryShowsTheBalancesInTheBudgetsMoneyType)
{
    SaveLines<TIncome>(A, EncodeDate(2024, 1, 20), {{Salary, 5000}});
    SaveLines<TExpense>(A, EncodeDate(2024, 3, 1), {{Loaf, 1234.5}});
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    ShowSummary(card);
    // 5000.00 on 15 February; 1000.00 planned in, 600.00 out; 1234.50 spent by today.
    EXPECT_EQ(card->edBeginBalance->text(), "5\u00A0000,00");
    EXPECT_EQ(card->edPlanBalance->text(), "5\u00A0400,00");
    EXPECT_EQ(card->edEndBalance->text(), "3\u00A0765,50");
    for (const char *name : {"edMoneyTypeView", "edBeginBalanceMoneyType", "edPlanBalanceMoneyType",
                             "edEndBalanceMoneyType", "edUnplannedCommsMoneyType"}) {
        // Several editors may carry the same object name, so every match is checked. The assertion
        // on an empty result keeps a renamed editor from passing unnoticed.
        const QList<QLineEdit *> views = card->findChildren<QLineEdit *>(name);
        ASSERT_FALSE(views.isEmpty()) << name;
        for (QLineEdit *view : views)
            EXPECT_EQ(view->text(), "р.") << name;
    }
    EXPECT_TRUE(card->lblDailyFact->text().endsWith("р./день")) << card->lblDailyFact->text().toStdString();
    Shot(card, "BudgetCard-balances.png");
    // The money type of the settings drops its list down.
    card->pcBudget->setCurrentWidget(card->tsSettings);
    card->edMoneyType->setFocus();
    card->edMoneyType->DropDown(true, 0);
    TDropDownPopup *popup = card->edMoneyType->OpenPopup();
    // The popup has to exist right after DropDown; it is closed at once so that it does not cover
    // the pages grabbed below.
    ASSERT_NE(popup, nullptr);
    popup->CloseDropDown(false);
    for (QWidget *page : {card->tsSettings, card->tsIncome, card->tsExpenses}) {
        card->pcBudget->setCurrentWidget(page);
        Shot(card, "BudgetCard-" + page->objectName() + ".png");
    }
}

// A new budget saved without its money type points at the field a person fills: the
// balloon stands under "Валюта:" on the settings page, which comes to the front with the
// keyboard in that field, not under the small read-only box of the heading that shows it.
TEST_F(BudgetCardTest, SavedWithoutItsMoneyTypeItPointsAtTheFieldToFill)
{
    // The refused save raises an exception that the collector records, which the teardown would
    // otherwise count as a failure.
    Tolerated = true;
    TfrmCard *opened = nullptr;
    TfrmCard::OpenCard(manager, "BudgetCard", 0, nullptr, &opened);
    WindowTest::PumpEvents();
    auto *card = qobject_cast<TfrmBudgetCard *>(opened);
    ASSERT_TRUE(card);
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    card->edName->setFocus(Qt::MouseFocusReason);
    TypeText(card->edName, QStringLiteral("Расходы семьи на отпуск у моря в августе"));
    card->edMoneyType->setFocus(Qt::MouseFocusReason);
    card->pcBudget->setCurrentWidget(card->tsSettings);
    WindowTest::PumpEvents();
    // Clears the field through the keyboard, whatever a new budget started with; the assertion
    // below accepts null or 0 as empty.
    card->edMoneyType->selectAll();
    QTest::keyClick(card->edMoneyType, Qt::Key_Delete);
    // Leaves the settings page again, so the field is hidden when OK is clicked and the card has
    // to bring its page forward itself.
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    WindowTest::PumpEvents();
    ASSERT_TRUE(card->GetBudget()->IsAttrNull("MoneyType") || card->GetBudget()->MoneyType == 0);
    QTest::mouseClick(card->btnOK, Qt::LeftButton);
    WindowTest::PumpEvents(50);
    // Only the pointer's value is compared here, so the check holds even if the card were already
    // destroyed; the lines after it use the object.
    ASSERT_TRUE(manager.AllInstances().contains(card)) << "the card stays open";
    EXPECT_TRUE(card->bhError->isVisible());
    EXPECT_EQ(card->bhError->lblText->text(), "Требуется указать значение поля");
    EXPECT_EQ(card->pcBudget->currentWidget(), card->tsSettings) << "the settings page comes to the front";
    EXPECT_EQ(QApplication::focusWidget(), card->edMoneyType);
    const QRect field(card->edMoneyType->mapToGlobal(QPoint(0, 0)), card->edMoneyType->size());
    const QPoint balloon = card->bhError->mapToGlobal(QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle (top + height - 1), so one more is the
    // first row below the field.
    EXPECT_EQ(balloon.y(), field.bottom() + 1) << "the balloon stands under \"Валюта:\"";
    EXPECT_TRUE(balloon.x() >= field.left() && balloon.x() <= field.right()) << balloon.x();
    Shot(card, "BudgetCard-money-type-required.png");
    // The card still holds an unsaved budget, so it is closed by force instead of through a
    // question about the changes.
    card->ForceClose();
    WindowTest::PumpEvents();
}

// A new budget as a person starts it: its name typed, "Валюта:" left empty, the accounts in
// three money types of which only the dollar has a rate. "Итоги" shows no figure without a
// money type and says nothing; "Добавить" points at "Валюта:". Once the rouble is chosen,
// the euro's missing rate is told once, however often the pages are switched and drawn
// again, its balances stay empty rather than wrong, and the card closes as any card does.
TEST_F(BudgetCardTest, WithoutItsMoneyTypeOrARateTheSummaryTellsOnceAndTheCardCloses)
{
    Tolerated = true;
    const TId eur = NewNamed<TMoneyType>("Евро");
    const TId e = NewAccount("Евровый", eur);
    // The dollar is the one foreign money type given a rate to the rouble. The euro gets an
    // account and an income but no rate, so converting its balance has to fail.
    SaveRate(Usd, Rub, 90, EncodeDate(2024, 1, 1));
    SaveLines<TIncome>(U, EncodeDate(2024, 1, 20), {{Salary, 100}});
    SaveLines<TIncome>(e, EncodeDate(2024, 2, 1), {{Salary, 200}});
    TfrmCard *opened = nullptr;
    TfrmCard::OpenCard(manager, "BudgetCard", 0, nullptr, &opened);
    WindowTest::PumpEvents();
    // The guarded pointer turns null when the card is destroyed, which the end of the test uses to
    // see that Cancel closed it.
    QPointer<TfrmBudgetCard> card = qobject_cast<TfrmBudgetCard *>(opened);
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->GetBudget()->IsAttrNull("MoneyType") || card->GetBudget()->MoneyType == 0);
    card->edName->setFocus(Qt::MouseFocusReason);
    TypeText(card->edName, QStringLiteral("Семейный бюджет на отпуск и ремонт"));
    // The boxes a person meets; the refused save's silent abort shows none.
    const auto boxes = [this] {
        QStringList shown = caught->Messages;
        shown.removeAll(QStringLiteral("Operation aborted"));
        return shown;
    };
    // Pages are switched by real clicks on the tabs, the way a person does it, instead of setting
    // the current widget.
    QTabBar *tabs = card->pcBudget->tabBar();
    const auto showPage = [&](QWidget *page) {
        const int i = card->pcBudget->indexOf(page);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        WindowTest::PumpEvents(20);
        // The grab forces the page to be painted, so anything calculated only while drawing runs
        // here and its messages are collected.
        card->grab();
        WindowTest::PumpEvents();
    };
    showPage(card->tsSummary);
    EXPECT_EQ(boxes(), QStringList()) << "without a money type nothing is converted";
    for (TDBEditorNumeric *balance : {card->edBeginBalance, card->edPlanBalance, card->edEndBalance})
        EXPECT_EQ(balance->text(), QString()) << balance->objectName().toStdString();
    for (int row = 0; row < card->ccdSummary->rowCount(); ++row)
        for (const char *field : {"ConstraintSum", "FactVal", "DiffVal"}) {
            const TGridColumn *column = FindGridColumn(card->ugSummary, QLatin1String(field));
            ASSERT_TRUE(column);
            EXPECT_EQ(card->ugSummary->model()->index(row, column->Section()).data().toString(), QString())
                << row << " " << field;
        }
    EXPECT_FALSE(card->lblDailyPlan->isVisible()) << card->lblDailyPlan->text().toStdString();
    Shot(card, "BudgetCard-no-money-type.png");

    QTest::mouseClick(card->btnOK, Qt::LeftButton);
    WindowTest::PumpEvents(50);
    // Stops the test if OK closed the card, since everything below works on it.
    ASSERT_TRUE(card) << "the card stays open";
    EXPECT_TRUE(card->bhError->isVisible());
    EXPECT_EQ(card->pcBudget->currentWidget(), card->tsSettings);
    EXPECT_EQ(QApplication::focusWidget(), card->edMoneyType);
    // The refusal is told by the balloon alone; the silent abort has been filtered out of this
    // list.
    EXPECT_EQ(boxes(), QStringList());

    // The rouble chosen from the field's list with a click; the euro has no rate.
    card->edMoneyType->DropDown(true, 0);
    WindowTest::PumpEvents();
    ASSERT_TRUE(card->edMoneyType->StdPopup() && card->edMoneyType->StdPopup()->Form());
    // The entry is looked up by name or by sign, because which of the two the list shows is not
    // fixed here. Hidden columns are skipped: they have no place on the screen that could be
    // clicked.
    QTableView *entries = card->edMoneyType->StdPopup()->Grid();
    QModelIndex rouble;
    for (int row = 0; row < entries->model()->rowCount(); ++row)
        for (int column = 0; column < entries->model()->columnCount(); ++column)
            if (const QModelIndex entry = entries->model()->index(row, column);
                !entries->isColumnHidden(column) && QStringList{"Рубль", "р."}.contains(entry.data().toString()))
                rouble = entry;
    ASSERT_TRUE(rouble.isValid());
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, Qt::NoModifier, entries->visualRect(rouble).center());
    WindowTest::PumpEvents(20);
    // Makes sure the click really chose the rouble; otherwise a lack of messages below would prove
    // nothing.
    ASSERT_EQ(card->GetBudget()->MoneyType, Rub);
    // Three rounds of four pages give twelve drawings, six of them of the summary, and still a
    // single message is expected.
    for (int round = 0; round < 3; ++round)
        for (QWidget *page : {card->tsSummary, card->tsSettings, card->tsExpenses, card->tsSummary})
            showPage(page);
    ASSERT_EQ(boxes().size(), 1) << boxes().join("|").toStdString();
    EXPECT_TRUE(boxes().first().startsWith("Не найден курс обмена валют \"Евро\" и \"Рубль\""))
        << boxes().first().toStdString();
    EXPECT_EQ(card->edBeginBalance->text(), QString()) << "a balance without the euro's rate is unknown, not smaller";
    Shot(card, "BudgetCard-rate-missing.png");

    // Cancel asks whether to keep what was typed; "Нет" closes the card.
    WindowTest::TDialogAnswerer answers;
    // Queued before the click, because the question blocks until it is answered.
    answers.ThenClick(QMessageBox::No);
    QTest::mouseClick(card->btnCancel, Qt::LeftButton);
    WindowTest::PumpEvents(50);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_FALSE(card) << "the card closes";
    // Still the one message from before: closing must not calculate the balances and complain
    // again.
    EXPECT_EQ(boxes().size(), 1) << boxes().join("|").toStdString();
}

TEST_F(BudgetCardTest, AConversionRescalesTheLinesShown)
{
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    card->btnConvert->click();
    WindowTest::PumpEvents();
    TfrmBudgetConvertDlg *dlg = nullptr;
    // The button opens the dialog without handing it out, so it is found among the manager's open
    // forms.
    for (TfrmUnique *f : manager.AllInstances())
        if (auto *d = qobject_cast<TfrmBudgetConvertDlg *>(f))
            dlg = d;
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Key().size(), 8);
    // The dialog belongs to the card it was opened from, which is how its result gets back to that
    // card's lines.
    EXPECT_EQ(dlg->OwnerForm(), card);
    // Own coefficient is chosen first and set after that. With 2 the expenses go from 600 to 1200,
    // the incomes from 1000 to 2000 and the savings from 400 to 800.
    dlg->rbCustomConversion->click();
    dlg->Conversion()->SetAttrValue("ConversionCoef", 2);
    dlg->PerformOK();
    WindowTest::PumpEvents();
    // Read from the card that stayed open, so the new sums have to arrive without reopening it.
    EXPECT_DOUBLE_EQ(Root(card, false, "ConstraintSum"), 1200);
    EXPECT_DOUBLE_EQ(Root(card, true, "ConstraintSum"), 2000);
    EXPECT_DOUBLE_EQ(card->Summary()->Item(bmtSavings)->GetConstraintSum(), 800);
}

TEST_F(BudgetCardTest, ExpandedLinesComeBackPerBudget)
{
    // Incomes: the group "Работа" holding the commodity group of the salary, earned this period.
    TBudgetNode *work = AddNode("Работа", true);
    std::dynamic_pointer_cast<IBudgetLineAddChildComms>(MakeLineSource(Part[1].get(), work))->AddChildComms({Job}, {});
    Budget->Save();
    // Dated within the shown period so that the income lines are not zero: the test later switches
    // on hiding of zero lines, and without this sum they could vanish from the comparison.
    SaveLines<TIncome>(A, EncodeDate(2024, 3, 1), {{Salary, 100}});
    // A second budget with the same anchor, opened in between to show that one budget's state does
    // not leak into another's card.
    auto other = NewTestBudget("Дача", Rub);
    other->SetAttrValue("AnchorDate", EncodeDate(1996, 1, 15));
    other->Save();
    const auto expandedNames = [](TfrBudgetLines *frame) {
        QStringList names;
        TBudgetLines *lines = frame->Lines();
        for (int i = 0; i < lines->Count(); ++i)
            if (lines->GetLine(i)->GetExpanded())
                names << lines->GetLine(i)->GetName();
        return names;
    };
    // Count() is asked again on every pass, because opening a line inserts its children below it.
    // The loop then reaches them too and opens nested lines in the same run.
    const auto expandAll = [](TfrBudgetLines *frame) {
        TBudgetLines *lines = frame->Lines();
        for (int i = 0; i < lines->Count(); ++i)
            if (lines->GetLine(i)->GetIsExpandable())
                lines->GetLine(i)->SetAttrValue("Expanded", true);
    };
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    expandAll(card->frExpenses);
    expandAll(card->frIncome);
    card->frIncome->edHideZeroLines->setChecked(true);
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    const QStringList expenses = {"Все", "Еда"};
    const QStringList incomes = {"Все", "Работа", "Работа (проба)"};
    ASSERT_EQ(expandedNames(card->frExpenses), expenses);
    ASSERT_EQ(expandedNames(card->frIncome), incomes);
    Close(card);
    card = Open(other->Id());
    ASSERT_TRUE(card);
    EXPECT_TRUE(expandedNames(card->frExpenses).isEmpty());
    // A budget without stored settings starts on the settings page, although the card closed just
    // before stood on the expenses.
    EXPECT_EQ(card->pcBudget->currentWidget(), card->tsSettings);
    Close(card);
    card = Open(Budget->Id());
    ASSERT_TRUE(card);
    // Nested lines open again: each one appears as its parent opens.
    EXPECT_EQ(expandedNames(card->frExpenses), expenses);
    // "Все", "Еда" and the loaf. The income side has one level more, hence 4 lines there.
    EXPECT_EQ(card->frExpenses->Lines()->Count(), 3);
    EXPECT_EQ(expandedNames(card->frIncome), incomes);
    EXPECT_EQ(card->frIncome->Lines()->Count(), 4);
    EXPECT_EQ(card->pcBudget->currentWidget(), card->tsExpenses);
    EXPECT_TRUE(card->frIncome->edHideZeroLines->isChecked());
    Shot(card, "BudgetCard-reopened.png");
    TBudgetCardSettings stored;
    // Settings are stored per budget under a name ending in its id. Reading them directly shows
    // what was saved, apart from what the reopened card made of it.
    ASSERT_TRUE(GetUserSettingsManager()->TryLoad(&stored, "BudgetCard_" + QString::number(Budget->Id())));
    EXPECT_EQ(stored.ExpenseExpandedLines->Count(), 2);
    EXPECT_EQ(stored.IncomeExpandedLines->Count(), 3);
    // The page is stored by its object name, so renaming the widget would lose the remembered
    // page.
    EXPECT_EQ(stored.ActivePage, "tsExpenses");
}

TEST_F(BudgetCardTest, ABalanceReadThatRebuildsAccountTotalsRunsOnce)
{
    SaveLines<TIncome>(A, EncodeDate(2024, 1, 20), {{Salary, 5000}});
    int accountNotices = 0;
    // Its address merely serves as the subscriber's identity for the handler; the value is not
    // used.
    int dummy = 0;
    const TNotificationHandler counter(&dummy, "count", [&](const TNotification &) { ++accountNotices; });
    GetNotifier().Subscribe("Account", counter);
    TfrmBudgetCard *card = Open(Budget->Id());
    ASSERT_TRUE(card);
    TBudgetBalance *balance = card->Balance();
    // The second round runs after the notices of the first have been delivered, so it would ask
    // the storage again if the rebuild's own notice had emptied the cache.
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(balance->GetBeginBalance(), 5000);
        EXPECT_DOUBLE_EQ(balance->GetEndBalance(), 5000);
        WindowTest::PumpEvents();
    }
    // The start and the day after the end, each asked once; the rebuild's own notice changes nothing.
    EXPECT_EQ(balance->Cache()->QueryCount(), 2);
    EXPECT_EQ(accountNotices, 1);
    // An operation of the period: read anew.
    SaveLines<TExpense>(A, EncodeDate(2024, 3, 1), {{Loaf, 100}});
    WindowTest::PumpEvents();
    // 5000 less the 100 just spent. The count of queries must have grown, which shows that the
    // value was read again and not patched in the cache.
    EXPECT_DOUBLE_EQ(balance->GetEndBalance(), 4900);
    EXPECT_GT(balance->Cache()->QueryCount(), 2);
    // The handler refers to local variables of this test, so it is taken off the notifier before
    // they go out of scope.
    GetNotifier().Unsubscribe("Account", counter);
}

TEST_F(BudgetCardTest, TheListOpensTheCardAndItsLinesWindows)
{
    // The items dialog may not be registered with the program, and then its command raises a
    // message that the test expects.
    Tolerated = true;
    TfrmList *list = nullptr;
    manager.OpenForm("BudgetList", QString(), nullptr, list);
    WindowTest::PumpEvents();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->aEdit->isEnabled());
    list->aEdit->trigger();
    WindowTest::PumpEvents();
    TfrmBudgetCard *card = nullptr;
    for (TfrmUnique *f : manager.AllInstances())
        if (auto *c = qobject_cast<TfrmBudgetCard *>(f))
            card = c;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->GetObjectId(), Budget->Id());
    // The lines frame's windows from the card: a group card, and the items dialog that may not be there.
    card->pcBudget->setCurrentWidget(card->tsExpenses);
    TfrBudgetLines *frame = card->frExpenses;
    // Row 0 is the root line, so both commands below add under "Все".
    frame->Grid->setCurrentIndex(frame->Grid->model()->index(0, 1));
    const int before = int(manager.AllInstances().size());
    frame->aAddChildNode->trigger();
    WindowTest::PumpEvents();
    EXPECT_EQ(int(manager.AllInstances().size()), before + 1);
    // The items dialog opens when the program has it; until then the command says so and nothing breaks.
    const bool itemsDialog = GetFormManager().FindRegInfo("BudgetNodeItemsAddDlg") != nullptr;
    if (itemsDialog)
        RegisterProgramForms({"BudgetNodeItemsAddDlg"});
    frame->aAddChildComm->trigger();
    WindowTest::PumpEvents();
    if (itemsDialog)
        EXPECT_EQ(int(manager.AllInstances().size()), before + 2);
    else
        EXPECT_TRUE(caught->Messages.value(0).contains("BudgetNodeItemsAddDlg")) << caught->Messages.join("|").toStdString();
    EXPECT_EQ(card->GetObjectId(), Budget->Id());
    // A new budget from the list.
    list->aAdd->trigger();
    WindowTest::PumpEvents();
    int cards = 0;
    for (TfrmUnique *f : manager.AllInstances())
        if (auto *c = qobject_cast<TfrmBudgetCard *>(f)) {
            ++cards;
            // A card for a budget not yet saved has the id 0, which tells it from the one opened
            // through Edit. Its money type has to come from the user's default settings.
            if (c->GetObjectId() == 0) {
                EXPECT_EQ(c->GetBudget()->MoneyType, GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType);
            }
        }
    // The new budget gets a card of its own, and the card of the existing budget stays open beside
    // it.
    EXPECT_EQ(cards, 2);
}

} // namespace
