/*
 * Checks which events the calendar tile lists, in what order and colour, and how its settings
 * frame edits the module. The base fixture gives the fixed clock and the note helper; this one
 * adds a rouble money type and a helper that stores a plan together with its calendar event. A
 * test saves events, shows a module in a frame and compares the lines as text. The colour rule and
 * the end of the period are also tested on their own, without a frame.
 */
#include "../CustomForms/RemindCardTestEnv.h"
#include "InfoModuleFrameHost.h"
#include "UDBEditorFixedStates.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLInfoCalendarFrame.h"
#include "UVLInfoCalendarPeriodDaysDlg.h"
#include "UVLInfoCalendarSettingsFrame.h"
#include "UVLMoneyType.h"
#include "UVLUserVL.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Today is Wednesday 13 March 2024, 10:30 (the reminder cards' clock).
class InfoCalendarModule : public TRemindCardTest, protected TInfoModuleFrameHost
{
protected:
    void SetUp() override
    {
        TRemindCardTest::SetUp();
        if (HasFatalFailure())
            return;
        Rub = NewNamed<TMoneyType>("Рубль");
    }
    void TearDown() override
    {
        CloseFrames();
        TRemindCardTest::TearDown();
    }
    // A plan of one line of the total; its event on Day at 9:00.
    template <class P>
    TId SavePlanEvent(const QString &name, double total, TDateTime day, const QString &subjectType)
    {
        P plan;
        plan.SetAttrValue("Name", name);
        plan.SetAttrValue("MoneyType", Rub);
        // Quantity 1 at the price of the whole total makes the plan's sum equal to the total.
        TCoatedObject *line = plan.Items->Add();
        line->SetAttrValue("Qty", 1);
        line->SetAttrValue("Price", total);
        // The plan is stored before the event because the event refers to it by id.
        plan.Save();
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", subjectType);
        e.SetAttrValue("Periodicity", qint32(ptOnce));
        e.SetAttrValue("StartDate", DateOf(day));
        e.SetAttrValue("RemindTime", At(9, 0));
        // The link attribute bears the table name of the plan's class, which lets one template
        // serve both income and expense plans.
        e.GetSubject()->SetAttrValue(P::StoredClass()->GetTableName(), plan.Id());
        e.Save();
        return e.Id();
    }
    std::unique_ptr<TInfoCalendarModule> Module(TInfoCalendarPeriod period = icpWeek)
    {
        auto m = std::make_unique<TInfoCalendarModule>();
        m->Name = QStringLiteral("Календарь");
        m->Period = period;
        return m;
    }
    TfrInfoCalendar *Show(TInfoCalendarModule *module) { return ShowFrame<TfrInfoCalendar>(&manager, module, 380, 200); }
    static QStringList Texts(TfrInfoCalendar *frame)
    {
        QStringList texts;
        // A line holds several fields parted by bars; only the first, with the date and the topic,
        // is kept.
        for (const QString &line : Lines(frame))
            texts << line.section(QLatin1Char('|'), 0, 0);
        return texts;
    }
    static QColor ColorOf(TfrInfoCalendar *frame, int index)
    {
        return frame->TextGrid()->Items()->GetItem(index)->Color();
    }

    TId Rub = 0;
};

// A calendar object of no stored kind, for the colour rule alone.
class UVLInfoCalendarFrameTestObject : public TCalendarObject
{
public:
    // The object is never stored, so there is nothing to remove.
    void RemoveFromCalendar() override {}
};

} // namespace

TEST_F(InfoCalendarModule, TheChosenKindsFromTheirLifeSpanToThePeriodEndOverdueGreyMoneyColoured)
{
    // With today at 13 March the three listed events fall on 12, 15 and 14 March. They are saved
    // out of date order, so the order checked below comes from the tile.
    SavePlanEvent<TExpensePlan>("Продукты", 300, Today() - 1, "CalendarExpense");
    SavePlanEvent<TIncomePlan>("Зарплата", 1000, Today() + 2, "CalendarIncome");
    SaveNote("Позвонить", Today() + 1 + At(12, 0));
    // Before the five days of the life span, and after the week.
    SaveNote("Давно", Today() - 9);
    // This one falls on 22 March, while the week ends on 20 March.
    SaveNote("Нескоро", Today() + 9);
    auto m = Module();
    TfrInfoCalendar *frame = Show(m.get());
    const QStringList texts = Texts(frame);
    // The size is asserted, not just expected, because the checks below index into the list.
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.at(0).startsWith("12.03.2024    ")) << texts.at(0).toStdString();
    EXPECT_EQ(texts.at(1), "14.03.2024    Позвонить");
    EXPECT_TRUE(texts.at(2).startsWith("15.03.2024    ")) << texts.at(2).toStdString();
    // Yesterday's expense is grey rather than red: being overdue wins over the money colour.
    EXPECT_EQ(ColorOf(frame, 0), QColor(128, 128, 128));
    // An invalid colour means that the line has none of its own, as a note carries no money.
    EXPECT_FALSE(ColorOf(frame, 1).isValid());
    EXPECT_EQ(ColorOf(frame, 2), QColor(0, 128, 0));
    TMoneyItemListGrid *grid = frame->TextGrid();
    EXPECT_FALSE(grid->ShowTotal());
    EXPECT_TRUE(grid->ShowImages());
    EXPECT_EQ(grid->ColumnWidth(1), 0);
    EXPECT_EQ(grid->ColumnWidth(3), 0);
    // No label has a colour: one hatched swatch serves every line.
    EXPECT_EQ(frame->Swatches().size(), 1);
    Shot(host.get(), "info-calendar.png");

    m->ShowTime = true;
    frame = Show(m.get());
    EXPECT_EQ(Texts(frame).at(1), "14.03.2024 12:00    Позвонить");
}

TEST_F(InfoCalendarModule, IncomeAndExpenseOnOneObjectSumToItsColour)
{
    struct TCase
    {
        double Income, Expense;
        int DaysFromToday;
        QColor Color;
    };
    // The sign of income minus expense picks the colour: 100 - 40 = 60 gives green, 40 - 100 = -60
    // gives red and 50 - 50 = 0 gives none. The fourth case has the same 60 as the first, but lies
    // a day back and so turns grey.
    const TCase cases[] = {
        {100, 40, 0, QColor(0, 128, 0)}, {40, 100, 1, QColor(255, 0, 0)}, {50, 50, 1, QColor()},
        {100, 40, -1, QColor(128, 128, 128)}, {0, 0, 3, QColor()},
    };
    for (const TCase &c : cases) {
        UVLInfoCalendarFrameTestObject o;
        // At 23:00 an event of today is still ahead of the 10:30 clock, so only the case of -1 day
        // is overdue.
        o.DateTime = Today() + c.DaysFromToday + At(23, 0);
        // A zero amount adds no item at all, so the last case is an object without any finance
        // items.
        if (c.Income)
            o.FinanceItems.Add().SetValues(cftPlan, cfsIncome, true, c.Income, Rub, 0, 0, 0);
        if (c.Expense)
            o.FinanceItems.Add().SetValues(cftPlan, cfsExpense, false, c.Expense, Rub, 0, 0, 0);
        EXPECT_EQ(InfoCalendarObjectColor(o, Clock), c.Color) << c.Income << " " << c.Expense;
    }
}

TEST_F(InfoCalendarModule, OneTimeOrdersByNameAndOtherUsersShowOnlyWithTheOption)
{
    const TId other = NewNamed<TUserVL>("Другой");
    // A capital "Б" has a lower character code than a small "а", so "альфа" coming first shows
    // that names are compared without regard to case. The note at 8:00 precedes both because time
    // is compared before the name.
    SaveNote("Бета", Today() + 1 + At(9, 0));
    SaveNote("альфа", Today() + 1 + At(9, 0), ptOnce, User);
    SaveNote("Чужая", Today() + 1 + At(8, 0), ptOnce, other);
    // The one-day period still reaches tomorrow, 14 March, where all three notes are.
    auto m = Module(icpDay);
    EXPECT_EQ(Texts(Show(m.get())), (QStringList{"14.03.2024    альфа", "14.03.2024    Бета"}));
    m->ShowOtherUserReminds = true;
    EXPECT_EQ(Texts(Show(m.get())),
              (QStringList{"14.03.2024    Чужая", "14.03.2024    альфа", "14.03.2024    Бета"}));
}

TEST_F(InfoCalendarModule, AClickOpensTheCardTheLinkTheCalendarAndASaveRefreshes)
{
    RegisterProgramForms({"CalendarForm"});
    SaveNote("Позвонить", Today() + 1);
    auto m = Module();
    TfrInfoCalendar *frame = Show(m.get());
    ASSERT_EQ(Lines(frame).size(), 1);
    TMoneyItemListGrid *grid = frame->TextGrid();
    // The grid's click handler is called directly, so no mouse position is involved.
    grid->OnItemClick(grid, grid->Items()->GetItem(0));
    WindowTest::PumpEvents();
    EXPECT_EQ(OpenTopics(), QStringList{"Позвонить"});
    CloseAllForms();
    SaveNote("Купить", Today() + 2);
    // The count grows with no call to reload the tile: the save alone has to refresh it.
    EXPECT_EQ(Lines(frame).size(), 2);
    frame->lblDownloadRatesClick();
    WindowTest::PumpEvents();
    EXPECT_EQ(manager.FindInstances("CalendarForm", QString()).size(), 1);
}

TEST_F(InfoCalendarModule, ThePeriodEndsADayAWeekAMonthOrTheChosenDaysAhead)
{
    struct TCase
    {
        TInfoCalendarPeriod Period;
        qint32 Days;
        TDateTime End;
    };
    // A month is a calendar month: 13 March leads to 13 April, which is 31 days. A custom period
    // adds its days, so 10 gives 23 March and 0 ends on today itself; the other kinds leave the
    // days at 0.
    const TCase cases[] = {
        {icpDay, 0, EncodeDate(2024, 3, 14)},   {icpWeek, 0, EncodeDate(2024, 3, 20)},
        {icpMonth, 0, EncodeDate(2024, 4, 13)}, {icpCustom, 10, EncodeDate(2024, 3, 23)},
        {icpCustom, 0, EncodeDate(2024, 3, 13)},
    };
    for (const TCase &c : cases) {
        auto m = Module(c.Period);
        m->PeriodDays = c.Days;
        // Comparing the dates as text leaves out a time of day.
        EXPECT_EQ(DateToStr(m->GetPeriodEnd()), DateToStr(c.End)) << int(c.Period);
    }
}

TEST_F(InfoCalendarModule, TheSettingsCheckTheKindsAndUncheckingEveryKindListsNothing)
{
    SaveNote("Позвонить", Today() + 1);
    auto m = Module();
    TfrInfoCalendarSettings settings;
    settings.resize(420, 360);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    const QList<QCheckBox *> &boxes = settings.SubjectTypeBoxes();
    // One box per registered calendar class; the positions used below rely on this.
    ASSERT_EQ(boxes.size(), GetCalendarClassesRegistry().GetCount());
    for (QCheckBox *box : boxes)
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(boxes.first()->text(), GetRegistry().FindItem("CalendarNote")->ObjectName);
    Shot(&settings, "info-calendar-settings.png");
    for (QCheckBox *box : boxes)
        box->click();
    // An empty text means that no kind is chosen. The tile must then list nothing, not take it as
    // a missing filter.
    EXPECT_EQ(m->SubjectTypes, QString());
    EXPECT_EQ(Lines(Show(m.get())), QStringList());
    // The third box is clicked before the first, so the expected text cannot simply follow the
    // order of clicks.
    boxes.at(2)->click();
    boxes.at(0)->click();
    // In the set's key order.
    QStringList expected{GetCalendarClassesRegistry().GetItem(0)->GetName(),
                         GetCalendarClassesRegistry().GetItem(2)->GetName()};
    expected.sort();
    EXPECT_EQ(m->SubjectTypes, expected.join(';'));
    // Here the field changes without a click, and the boxes have to follow it: the second becomes
    // checked and the first is cleared.
    settings.codModule->Edit();
    settings.codModule->FieldByName("SubjectTypes")->SetValue(GetCalendarClassesRegistry().GetItem(1)->GetName());
    EXPECT_FALSE(boxes.at(0)->isChecked());
    EXPECT_TRUE(boxes.at(1)->isChecked());
}

TEST_F(InfoCalendarModule, ACustomPeriodAsksItsDaysAndShowsThemDeclined)
{
    struct TCase
    {
        qint32 Days;
        const char *Text;
    };
    // Russian picks the word by the last digit, so 21 goes like 1 and 23 like 3. The teens are the
    // exception: 12 and 111 end in 2 and 1 but still take "дней".
    for (const TCase &c : {TCase{21, "21 день"}, TCase{12, "12 дней"}, TCase{23, "23 дня"}, TCase{111, "111 дней"},
                           TCase{1, "1 день"}})
        EXPECT_EQ(TfrInfoCalendarSettings::DaysText(c.Days), c.Text);

    auto m = Module(icpDay);
    TfrInfoCalendarSettings settings;
    settings.SetModule(m.get());
    {
        // The inner block ends this answerer before the second one is created.
        WindowTest::TDialogAnswerer answers;
        answers.ThenClick("btnCancel");
        TVariant value = TVariant(qint32(icpCustom));
        bool doPost = true;
        // The handler is called as if the custom period had just been picked. It may clear doPost
        // to refuse the value, and on a cancel it also leaves the stored days alone.
        settings.edPeriodBeforePost(settings.edPeriod, value, doPost);
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_FALSE(doPost);
        EXPECT_EQ(m->PeriodDays, 0);
    }
    WindowTest::TDialogAnswerer answers;
    qint32 shownDays = 0;
    bool stayedOpen = false;
    // The checks run while the dialog is open, so what is needed later is copied to variables
    // outside. A failed ASSERT here leaves only the lambda.
    answers.Then([&](QWidget *dialog) {
        auto *dlg = qobject_cast<TfrmInfoCalendarPeriodDaysDlg *>(dialog);
        ASSERT_TRUE(dlg);
        shownDays = dlg->Days()->Days;
        EXPECT_TRUE(WindowTest::GrabToPng(dlg, WindowTest::ShotPath("info-calendar-days.png", shots.path())));
        dlg->edDays->setFocus();
        dlg->edDays->selectAll();
        // An empty number must be refused, with the dialog staying open after OK; the second try
        // with 21 closes it.
        dlg->edDays->clear();
        WindowTest::Click(dlg->btnOk);
        stayedOpen = dlg->isVisible();
        dlg->edDays->setText("21");
        WindowTest::Click(dlg->btnOk);
    });
    TVariant value = TVariant(qint32(icpCustom));
    bool doPost = true;
    settings.edPeriodBeforePost(settings.edPeriod, value, doPost);
    EXPECT_TRUE(answers.AllAnswered());
    // The module's days are still 0 after the cancel, yet the dialog proposes 1.
    EXPECT_EQ(shownDays, 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(doPost);
    EXPECT_EQ(m->PeriodDays, 21);
    QString text;
    settings.edPeriodGetText(settings.edPeriod, TVariant(qint32(icpCustom)), true, text);
    EXPECT_EQ(text, "21 день");
}
