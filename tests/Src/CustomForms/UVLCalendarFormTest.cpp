// The calendar window on a real database, offscreen in an MDI host.
#include "CalendarWindowTestEnv.h"
#include "../Classes/LargeSumsTable.h"
#include "UDBEditors.h"
#include "UKDBGrid.h"
#include "UKCard.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKStoredObjectSaveAttachment.h"
#include "UKSysUtils.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarEventMenuCreator.h"
#include "UVLCalendarForm.h"
#include "UVLHidingFrame.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLExpensePlan.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLCalendarRemind.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

class TCalendarFormTestManager : public ICalendarObjectCardManager
{
public:
    QStringList Shown;
    void ShowCard(TCalendarObject *object) override { Shown << object->Name; }
};

TEST(CalendarFormGrid, DayOneFallsInTheColumnOfItsWeekday)
{
    struct TCase
    {
        QDate Month;
        int Column;
    };
    for (const TCase &c : {TCase{QDate(2024, 3, 1), 4}, TCase{QDate(2024, 9, 1), 6}, TCase{QDate(2024, 4, 1), 0}}) {
        EXPECT_EQ(CalendarDayOfCell(c.Column, 1, c.Month), 1) << c.Month.toString().toStdString();
        EXPECT_LT(CalendarDayOfCell(c.Column - 1, 1, c.Month), 1);
    }
    EXPECT_EQ(CalendarDayOfCell(6, 6, QDate(2024, 9, 1)), 36); // past the month's end
}

TEST(CalendarFormTotals, EachLineAddsToItsMoneyTypeRowRoundedToHundredths)
{
    std::vector<std::unique_ptr<TRemindCalendarObject>> owned;
    QList<TCalendarObject *> objects;
    const auto add = [&](quint8 type, bool income, double val, TId moneyType) {
        owned.push_back(std::make_unique<TRemindCalendarObject>());
        owned.back()->FinanceItems.Add().SetValues(type, cfsIncome, income, val, moneyType, 0, 0, 0);
        objects << owned.back().get();
    };
    add(cftPlan, true, 100, 1);
    add(cftPlan, true, 50, 2);
    add(cftActual, true, 80, 1);
    add(cftPlan, false, 0.1, 1);
    add(cftPlan, false, 0.2, 1);
    TPlanTotals incomes, expenses;
    AddCalendarPlanTotals(objects, incomes, expenses);
    ASSERT_EQ(incomes.Count(), 2);
    const auto row = [](TPlanTotals &t, int i) { return static_cast<TPlanTotal *>(t.GetItem(i)); };
    EXPECT_EQ(row(incomes, 0)->MoneyType, "1");
    EXPECT_EQ(row(incomes, 0)->Plan.ToDouble(), 100);
    EXPECT_EQ(row(incomes, 0)->Actual.ToDouble(), 80);
    EXPECT_EQ(row(incomes, 1)->MoneyType, "2");
    EXPECT_EQ(row(incomes, 1)->Plan.ToDouble(), 50);
    EXPECT_EQ(row(incomes, 1)->Actual.ToDouble(), 0);
    ASSERT_EQ(expenses.Count(), 1);
    EXPECT_EQ(row(expenses, 0)->Plan.ToDouble(), 0.3);
}

class CalendarForm : public TCalendarWindowTest<>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterCalendarForm(manager);
        Cards = std::make_shared<TCalendarFormTestManager>();
        // Every kind, the program's reminders too, comes to the probe.
        for (const TClass *cls : {TCalendarObject::StaticClass(), TRemindCalendarObject::StaticClass()})
            StandIns.push_back(std::make_unique<TCardManagerStandIn>(cls, Cards));
        Today = QDate::currentDate();
    }
    void TearDown() override
    {
        StandIns.clear();
        TCalendarWindowTest::TearDown();
    }
    static TDateTime At(const QDate &d) { return EncodeDate(d.year(), d.month(), d.day()); }
    static TId SaveNote(const QString &subject, const QDate &day, TId label = 0)
    {
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", "CalendarNote");
        e.SetAttrValue("Periodicity", qint32(ptOnce));
        e.SetAttrValue("StartDate", At(day));
        if (label)
            e.SetAttrValue("CalendarLabel", label);
        e.GetSubject()->SetAttrValue("Subject", subject);
        e.Save();
        return e.Id();
    }
    // An income plan of one line at that price in "руб.", on the calendar that day.
    static void SavePlannedIncome(const QString &name, double price, const QDate &day)
    {
        SavePlan(true, name, price, day, SaveMoneyType("Рубль", "руб."));
    }
    static TId SaveMoneyType(const QString &name, const QString &sign)
    {
        // Saved as the program saves it, so that the data module's lists hear of it.
        TMoneyType money;
        money.SetAttrValue("Name", name);
        money.SetAttrValue("Sign", sign);
        money.Save();
        return money.Id();
    }
    // A plan of one line of that sum, on the calendar once that day.
    static void SavePlan(bool income, const QString &name, const TVariant &sum, const QDate &day, TId moneyType)
    {
        std::unique_ptr<TIncomeExpensePlan> plan;
        if (income)
            plan = std::make_unique<TIncomePlan>();
        else
            plan = std::make_unique<TExpensePlan>();
        plan->SetAttrValue("Name", name);
        plan->SetAttrValue("MoneyType", moneyType);
        TCoatedObject *line = income ? static_cast<TIncomePlan *>(plan.get())->Items->Add()
                                     : static_cast<TExpensePlan *>(plan.get())->Items->Add();
        line->SetAttrValue("Qty", 1);
        line->SetAttrValue(sum.Type() == TVarType::Currency ? "Total" : "Price", sum);
        plan->Save();
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", income ? "CalendarIncome" : "CalendarExpense");
        e.SetAttrValue("Periodicity", qint32(ptOnce));
        e.SetAttrValue("StartDate", At(day));
        e.GetSubject()->SetAttrValue(income ? "IncomePlan" : "ExpensePlan", plan->Id());
        e.Save();
    }
    static void StoreRemind(TId event, const QDate &day, bool executed, bool deleted)
    {
        TCalendarEvent e;
        e.LoadById(event);
        TCalendarRemind r;
        r.InitFromEvent(e, At(day));
        r.SetAttrValue("Executed", executed);
        r.SetAttrValue("Deleted", deleted);
        r.Save();
    }
    TfrmCalendar *Open()
    {
        TfrmCalendar *form = nullptr;
        manager.OpenForm("CalendarForm", QString(), nullptr, form);
        PumpEvents();
        return form;
    }
    // The drawn cell of the day in the current month.
    static const TDrawnCalendarCell *DrawnCellOf(TfrmCalendar *form, const QDate &day)
    {
        for (int r = 1; r <= 6; ++r)
            for (int c = 0; c < 7; ++c)
                if (form->pbMonth->DrawnCell(c, r).Date == day)
                    return &form->pbMonth->DrawnCell(c, r);
        return nullptr;
    }
    static bool HasPixel(const QImage &image, const QRect &r, const QColor &color)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(image.pixel(x, y)) == color)
                    return true;
        return false;
    }
    QImage Grab(TfrmCalendar *form)
    {
        PumpEvents();
        return form->pbMonth->grab().toImage();
    }
    std::shared_ptr<TCalendarFormTestManager> Cards;
    std::vector<std::unique_ptr<TCardManagerStandIn>> StandIns;
    QDate Today;
};

TEST_F(CalendarForm, TheGridSharesTheClientAmongSevenColumnsAndSixWeeks)
{
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    form->SubWindow()->resize(1080, 740);
    // At 96 dpi the weekday row is 17 pixels.
    ASSERT_EQ(ScaleToScreenDPI(17), 17);
    struct TCase
    {
        QSize Client;
        QList<int> Columns, Rows;
    };
    for (const TCase &c : {TCase{{706, 500}, {100, 100, 100, 100, 100, 100, 100}, {17, 79, 79, 79, 79, 79, 82}},
                           TCase{{700, 400}, {99, 99, 99, 99, 99, 99, 100}, {17, 62, 62, 62, 62, 62, 67}}}) {
        form->pbMonth->setMinimumSize(c.Client);
        form->pbMonth->setMaximumSize(c.Client);
        PumpEvents();
        ASSERT_EQ(form->pbMonth->size(), c.Client);
        EXPECT_EQ(form->pbMonth->ColumnWidths(), c.Columns);
        EXPECT_EQ(form->pbMonth->RowHeights(), c.Rows);
    }
}

TEST_F(CalendarForm, DaysAreColouredAndObjectsDrawnByTheirState)
{
    const TId label = [] {
        TCalendarLabel l;
        l.SetAttrValue("Name", "Работа");
        l.SetAttrValue("Color", ColorToBGR(QColor(120, 200, 90)));
        l.Save();
        return l.Id();
    }();
    PumpEvents();
    // A weekday of this month other than today for the objects.
    QDate day(Today.year(), Today.month(), 1);
    while (day == Today)
        day = day.addDays(1);
    SaveNote("Открытая", day, label);
    const TId done = SaveNote("Выполненная", day, label);
    StoreRemind(done, day, true, false);
    const TId removed = SaveNote("Удаленная", day, label);
    StoreRemind(removed, day, false, true);

    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    QImage image = Grab(form);
    const TDrawnCalendarCell *today = DrawnCellOf(form, Today);
    ASSERT_TRUE(today);
    EXPECT_TRUE(HasPixel(image, today->Cell.adjusted(0, 0, 0, -today->Cell.height() / 2), TfrmCalendar::TodayColor));
    QDate weekend(Today.year(), Today.month(), 1);
    while (weekend.dayOfWeek() < 6)
        weekend = weekend.addDays(1);
    const TDrawnCalendarCell *saturday = DrawnCellOf(form, weekend);
    ASSERT_TRUE(saturday);
    EXPECT_EQ(QColor(image.pixel(saturday->Cell.left() + 4, saturday->Cell.bottom() - 4)), TfrmCalendar::WeekendColor);

    const auto lineOf = [&](const char *name) {
        const TDrawnCalendarCell *cell = DrawnCellOf(form, day);
        for (int i = 0; cell && i < cell->Lines.size(); ++i)
            if (cell->Objects.at(i)->Name == QString::fromUtf8(name))
                return cell->Lines.at(i);
        return QRect();
    };
    const QColor green(120, 200, 90);
    ASSERT_FALSE(lineOf("Открытая").isNull());
    EXPECT_EQ(QColor(image.pixel(lineOf("Открытая").right() - 1, lineOf("Открытая").top() + 1)), green);
    ASSERT_FALSE(lineOf("Выполненная").isNull());
    EXPECT_FALSE(HasPixel(image, lineOf("Выполненная"), green));
    EXPECT_TRUE(lineOf("Удаленная").isNull());
    Shot(form, "calendar.png");

    form->cbShowDeleted->click();
    image = Grab(form);
    ASSERT_FALSE(lineOf("Удаленная").isNull());
    EXPECT_TRUE(HasPixel(image, lineOf("Удаленная"), QColor(Qt::red)));
    EXPECT_FALSE(HasPixel(image, lineOf("Удаленная"), green));
    EXPECT_FALSE(HasPixel(image, lineOf("Открытая"), QColor(Qt::red)));
}

TEST_F(CalendarForm, ObjectsOpenAndGoThroughTheCardManager)
{
    const TId id = SaveNote("Полить цветы", Today);
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    const TDrawnCalendarCell *cell = DrawnCellOf(form, Today);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->Lines.size(), 1);
    QTest::mouseClick(form->pbMonth, Qt::LeftButton, {}, cell->Lines.first().center());
    EXPECT_EQ(Cards->Shown, QStringList{"Полить цветы"});

    int rows = -1;
    {
        TDialogAnswerer answers;
        answers.Then([&](QWidget *dialog) {
            auto *dlg = qobject_cast<TfrmCalendarRemindSelectDlg *>(dialog);
            ASSERT_TRUE(dlg);
            rows = dlg->lbReminds->count();
            EXPECT_TRUE(dlg->btnOk->isEnabled());
            EXPECT_TRUE(GrabToPng(dlg, ShotPath("calendar_remind_select_dlg.png", shots.path())));
            Click(dlg->btnOk);
        });
        form->aEdit->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Cards->Shown.size(), 2);

    const int builds = form->BuildCount();
    TDialogAnswerer answers;
    answers.ThenClick("btnOk");
    form->aDelete->trigger();
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(); return form->BuildCount() > builds; }));
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarRemind WHERE CalendarEvent = ? AND Deleted = 1", {id}).AsInteger(), 1);
    EXPECT_TRUE(DrawnCellOf(form, Today)->Lines.isEmpty());

    // An event saved elsewhere shows at once.
    SaveNote("Позвонить", Today);
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(); return DrawnCellOf(form, Today)->Lines.size() == 1; }));
}

TEST_F(CalendarForm, AFullDayShowsTheMoreButtonAndItsListAtMostEightLines)
{
    const QDate day(Today.year(), Today.month(), 15);
    for (int i = 0; i < 12; ++i)
        SaveNote(QString("Дело %1").arg(i + 1, 2, 10, QChar('0')), day);
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    const TDrawnCalendarCell *cell = DrawnCellOf(form, day);
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->MoreButton.isEmpty());
    EXPECT_LT(cell->Lines.size(), 12);
    for (const QRect &line : cell->Lines)
        EXPECT_LE(line.bottom(), cell->MoreButton.top());
    QTest::mousePress(form->pbMonth, Qt::LeftButton, {}, cell->MoreButton.center());
    QTest::mouseRelease(form->pbMonth, Qt::LeftButton, {}, cell->MoreButton.center());
    PumpEvents();
    TfrmCalendarDateRemindList *list = form->DayList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->LineCount(), 12);
    EXPECT_EQ(list->height(), 8 * list->LineHeight() + 2);
    EXPECT_EQ(list->geometry().left(), form->pbMonth->mapToGlobal(cell->MoreButton.topLeft()).x());
    EXPECT_TRUE(GrabToPng(list, ShotPath("calendar_day_list.png", shots.path())));
    list->ClickLine(2);
    PumpEvents();
    EXPECT_EQ(Cards->Shown, QStringList{"Дело 03"});
}

TEST_F(CalendarForm, TheTotalsShowTheMoneyTypeSignAndEveryColumnAndTheTodayButtonItsWholeText)
{
    SavePlannedIncome("Зарплата", 50000, Today);

    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    TDBGrid *grid = form->ugIncomes;
    ASSERT_EQ(grid->model()->rowCount(), 1);
    const auto text = [grid](const QString &field) {
        return grid->model()->index(0, FindGridColumn(grid, field)->Section()).data().toString();
    };
    EXPECT_EQ(text("MoneyType"), "руб.");
    EXPECT_EQ(text("Plan"), QString("50") + QChar(0x00A0) + "000,00");
    // At the window's first size every column shows, in order from the plan on.
    QStringList order;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        order << grid->Column(i)->FieldName();
    EXPECT_EQ(order, (QStringList{"Plan", "Actual", "MoneyType"}));
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    for (const QString &field : {QString("Plan"), QString("Actual"), QString("MoneyType")}) {
        const int section = FindGridColumn(grid, field)->Section();
        EXPECT_GE(grid->columnViewportPosition(section), 0) << field.toStdString();
        EXPECT_LE(grid->columnViewportPosition(section) + grid->columnWidth(section), grid->viewport()->width())
            << field.toStdString();
    }
    // Today's date, then its weekday once, on a button wide enough for both.
    const QString weekday = QLocale(QLocale::Russian).dayName(Today.dayOfWeek());
    EXPECT_TRUE(form->btnToday->text().endsWith("\n" + weekday)) << form->btnToday->text().toStdString();
    EXPECT_EQ(form->btnToday->text().count(weekday), 1);
    EXPECT_GE(form->btnToday->width(), form->btnToday->sizeHint().width());
    Shot(form, "calendar_totals.png");
}

// Sums of 14 and 15 digits, read back from the database, are added in kopecks: the month's expenses
// of three plans of 12 345 678 901 234,56 and one of 840 192 043,91 make 37 037 876 895 747,59.
TEST_F(CalendarForm, TheTotalsAddLargeSumsToTheKopeck)
{
    const QDate first(Today.year(), Today.month(), 1);
    const TId rouble = SaveMoneyType("Рубль", "руб.");
    // The smallest first: a sum of doubles rounded after each step ends on ,60.
    SavePlan(false, "Оплата ремонта загородного дома", StrToCurr("840192043,91"), first, rouble);
    for (int i = 1; i <= 3; ++i)
        SavePlan(false, QString("Взнос за долю в компании, часть %1").arg(i), StrToCurr("12345678901234,56"),
                 first.addDays(i), rouble);

    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    const auto shown = [](TDBGrid *grid) {
        QMap<QString, QString> plans; // by money type sign
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            plans[grid->model()->index(r, FindGridColumn(grid, "MoneyType")->Section()).data().toString()] =
                grid->model()->index(r, FindGridColumn(grid, "Plan")->Section()).data().toString();
        return plans;
    };
    const QMap<QString, QString> expenses = shown(form->ugExpenses);
    EXPECT_EQ(expenses.value("руб."), LargeSumText("37 037 876 895 747,59"));
    Shot(form, "calendar_totals_large_sums.png");
}

// Each sum of the table as one income plan in a money type of its own: the side panel shows the
// kopeck nearest to what the database holds.
TEST_F(CalendarForm, TheTotalsShowEachLargeSumReadBackToTheKopeck)
{
    const QDate first(Today.year(), Today.month(), 1);
    QMap<QString, QString> expected; // by money type sign
    int n = 0;
    for (const TLargeSum &sum : LargeSums)
    {
        const QString sign = QString("в%1").arg(++n);
        const TId money = SaveMoneyType(QString("Валюта %1").arg(n), sign);
        SavePlan(true, QString("Поступление %1").arg(n), StrToCurr(QString::fromLatin1(sum.Typed).replace('.', ',')),
                 first.addDays(n % 28), money);
        expected[sign] = LargeSumText(sum.Shown);
    }
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    TDBGrid *grid = form->ugIncomes;
    QMap<QString, QString> shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown[grid->model()->index(r, FindGridColumn(grid, "MoneyType")->Section()).data().toString()] =
            grid->model()->index(r, FindGridColumn(grid, "Plan")->Section()).data().toString();
    EXPECT_EQ(shown.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(shown.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

// Long sums in the narrow pane: the titles show whole and every column stays in sight beside
// its sum, so that no sum stands without its sign; a sum the pane cannot hold is shortened and
// told whole by its tooltip.
TEST_F(CalendarForm, TheTotalsOfLongSumsShowEveryTitleAndSumWhole)
{
    SavePlannedIncome("Продажа квартиры на Садовой улице", 12345678.9, Today);

    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    TDBGrid *grid = form->ugIncomes;
    ASSERT_EQ(grid->model()->rowCount(), 1);
    int columns = 0;
    for (const QString &field : {QString("Plan"), QString("Actual"), QString("MoneyType")}) {
        SCOPED_TRACE(field.toStdString());
        const TGridColumn *c = FindGridColumn(grid, field);
        const int width = grid->columnWidth(c->Section());
        columns += width;
        EXPECT_TRUE(TextFitsColumn(grid, c->TitleCaption(), width, false, true)) << width;
        const QModelIndex cell = grid->model()->index(0, c->Section());
        const QString text = cell.data().toString();
        if (!TextFitsColumn(grid, text, width, false))
            EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(), text.toStdString()) << width;
        else
            EXPECT_FALSE(cell.data(Qt::ToolTipRole).isValid());
    }
    EXPECT_LE(columns, grid->viewport()->width());
    Shot(form, "calendar_totals_long_sums.png");
}

// A plan of ten digits in a money type of a four-letter sign reads whole beside its "Факт" and
// "Валюта": the pane widens to what its columns need, at the window's first size and at 1024x700,
// and still leaves the month two thirds of the window.
TEST_F(CalendarForm, ATenDigitPlanReadsWholeBesideItsActualAndSign)
{
    SavePlan(true, "Продажа загородного дома с участком", StrToCurr("1234567890,12"), Today,
             SaveMoneyType("Украинская гривна", "ГРВН"));

    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SubWindow());
    const auto check = [&](const QString &where) {
        SCOPED_TRACE(where.toStdString());
        PumpEvents(20);
        TDBGrid *grid = form->ugIncomes;
        ASSERT_EQ(grid->model()->rowCount(), 1);
        // Thousands apart by a no-break space; no actual sum leaves "Факт" empty.
        const std::pair<QString, QString> shown[] = {
            {"Plan", QString("1 234 567 890,12").replace(u' ', QChar(0x00A0))},
            {"Actual", QString()},
            {"MoneyType", "ГРВН"},
        };
        // The cell's text keeps the focus frame's margin and a pixel on each side; its rect leaves out the grid line.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (const auto &[field, text] : shown) {
            SCOPED_TRACE(field.toStdString());
            const QModelIndex cell = grid->model()->index(0, FindGridColumn(grid, field)->Section());
            ASSERT_EQ(cell.data().toString().toStdString(), text.toStdString());
            // What the grid draws of the cell: in sight whole, and as wide as the text takes in the grid's font.
            const QRect rect = grid->visualRect(cell);
            EXPECT_TRUE(grid->viewport()->rect().contains(rect)) << rect.left() << ".." << rect.right();
            EXPECT_GE(rect.width(), QFontMetrics(grid->font()).horizontalAdvance(text) + margins) << rect.width();
            EXPECT_FALSE(grid->CellTextCut(cell));
        }
        // The pane lies in the window, and leaves the month two thirds of it.
        EXPECT_TRUE(form->rect().contains(QRect(form->frRight->mapTo(form, QPoint(0, 0)), form->frRight->size())));
        EXPECT_LE(form->frRight->width(), form->width() / 3) << form->width();
    };
    check("the window's first size");
    Shot(form, "calendar_ten_digits.png");
    window.resize(1024, 700);
    form->SubWindow()->showMaximized();
    check("1024x700");
    EXPECT_GE(form->width(), 1000);
    Shot(form, "calendar_ten_digits_1024x700.png");

    // A window too narrow for it: the pane stops at its least width, and the sum is shortened
    // and told whole by its tooltip, beside its "Факт" and "Валюта" in sight.
    form->SubWindow()->showNormal();
    form->SubWindow()->resize(560, 520);
    PumpEvents(20);
    TDBGrid *grid = form->ugIncomes;
    EXPECT_EQ(form->frRight->width(), form->frRight->nsHide->width() + TfrHiding::DefaultWidth);
    const QModelIndex plan = grid->model()->index(0, FindGridColumn(grid, "Plan")->Section());
    EXPECT_TRUE(grid->CellTextCut(plan));
    EXPECT_EQ(plan.data(Qt::ToolTipRole).toString().toStdString(), plan.data().toString().toStdString());
    for (const char *field : {"Actual", "MoneyType"})
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(
            grid->model()->index(0, FindGridColumn(grid, field)->Section()))))
            << field;
}

TEST_F(CalendarForm, TheNewMenuHoldsEveryEventKindASeparatorAndTheQuickItems)
{
    // The quick cards' registrations enable their items.
    RegisterProgramForms({"CalendarFastIncomeCard", "CalendarFastExpenseCard"});
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    QStringList items;
    QList<bool> enabled;
    for (QAction *a : form->pmNew->actions()) {
        items << (a->isSeparator() ? QString("-") : a->text());
        enabled << a->isEnabled();
    }
    // The plans' subjects join the note.
    EXPECT_EQ(items, (QStringList{"Заметка", "Планируемый доход", "Планируемый расход", "Планируемый перевод", "-",
                                  "Быстрый доход", "Быстрый расход"}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, true, true, true, true, true}));

    // A quick card opened from the menu is due on the calendar's current date.
    form->SetCurrentDate(QDate(2024, 5, 12));
    form->findChild<QAction *>("miNewCalendarFastExpenseCard")->trigger();
    PumpEvents();
    const QList<TfrmUnique *> cards = manager.FindInstances("CalendarFastExpenseCard", QString());
    ASSERT_EQ(cards.size(), 1);
    auto *card = dynamic_cast<TfrmCard *>(cards.first());
    ASSERT_TRUE(card);
    QList<TDateTime> dates;
    for (const IAttachedObjectActionPtr &a : GetStoredObjectSaveAttacher()->GetActions(card->Object()))
        if (auto *fast = dynamic_cast<ICalendarFastAction *>(a.get()))
            dates << fast->GetEventDate()->EventDate;
    EXPECT_EQ(dates, QList<TDateTime>{EncodeDate(2024, 5, 12)});
}

TEST_F(CalendarForm, TheDayListScrollsToEveryObjectByWheelKeysAndScrollBar)
{
    const QDate day(Today.year(), Today.month(), 15);
    for (int i = 0; i < 12; ++i)
        SaveNote(QString("Дело %1").arg(i + 1, 2, 10, QChar('0')), day);
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    const auto openList = [&] {
        PumpEvents();
        const TDrawnCalendarCell *cell = DrawnCellOf(form, day);
        if (!cell || cell->MoreButton.isEmpty())
            return static_cast<TfrmCalendarDateRemindList *>(nullptr);
        QTest::mousePress(form->pbMonth, Qt::LeftButton, {}, cell->MoreButton.center());
        QTest::mouseRelease(form->pbMonth, Qt::LeftButton, {}, cell->MoreButton.center());
        PumpEvents();
        return form->DayList();
    };
    // The middle of the visible line.
    const auto lineAt = [](TfrmCalendarDateRemindList *list, int line) {
        return QPoint(20, 1 + line * list->LineHeight() + list->LineHeight() / 2);
    };

    // Eight lines show; the wheel and the scroll bar bring the rest; the mouse opens the twelfth.
    TfrmCalendarDateRemindList *list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->height(), 8 * list->LineHeight() + 2);
    auto *bar = list->findChild<QScrollBar *>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 4);
    QWheelEvent wheel(QPointF(lineAt(list, 3)), QPointF(list->mapToGlobal(lineAt(list, 3))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(bar->maximum());
    PumpEvents();
    EXPECT_TRUE(GrabToPng(list, ShotPath("calendar_day_list_scrolled.png", shots.path())));
    QTest::mouseClick(list, Qt::LeftButton, {}, lineAt(list, 7));
    PumpEvents();
    EXPECT_EQ(Cards->Shown, QStringList{"Дело 12"});

    // By keys alone: End and Enter, then Home, nine times down and Enter.
    list = openList();
    ASSERT_TRUE(list);
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    PumpEvents();
    EXPECT_EQ(Cards->Shown.value(1), "Дело 12");
    list = openList();
    ASSERT_TRUE(list);
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    PumpEvents();
    EXPECT_EQ(Cards->Shown.value(2), "Дело 10");
    EXPECT_EQ(Cards->Shown.size(), 3);
}

TEST_F(CalendarForm, TheMonthGridIsDrivenByKeysAlone)
{
    const QDate first(Today.year(), Today.month(), 1);
    SaveNote("Одно дело", first.addDays(1));
    SaveNote("Первое из двух", first.addDays(2));
    SaveNote("Второе из двух", first.addDays(2));
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->pbMonth->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus);
    form->pbMonth->setFocus();
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(form->pbMonth, k);
        PumpEvents();
        return form->CurrentDate();
    };
    EXPECT_EQ(key(Qt::Key_Home), first);
    EXPECT_EQ(key(Qt::Key_Right), first.addDays(1));
    // One object opens at once.
    key(Qt::Key_Return);
    EXPECT_EQ(Cards->Shown, QStringList{"Одно дело"});
    EXPECT_EQ(key(Qt::Key_Right), first.addDays(2));
    // Two go through the choice dialog.
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *dialog) {
            auto *dlg = qobject_cast<TfrmCalendarRemindSelectDlg *>(dialog);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->lbReminds->count(), 2);
            dlg->lbReminds->setCurrentRow(1);
            Click(dlg->btnOk);
        });
        key(Qt::Key_Enter);
        EXPECT_TRUE(answers.AllAnswered());
    }
    ASSERT_EQ(Cards->Shown.size(), 2);
    EXPECT_EQ(Cards->Shown.at(1), form->ObjectsOn(first.addDays(2)).at(1)->Name);
    EXPECT_EQ(key(Qt::Key_Down), first.addDays(9));
    EXPECT_EQ(key(Qt::Key_Up), first.addDays(2));
    EXPECT_EQ(key(Qt::Key_Left), first.addDays(1));
    // Across the month's ends, and a month at a time with the day kept where it can be.
    const QDate last(first.year(), first.month(), first.daysInMonth());
    EXPECT_EQ(key(Qt::Key_End), last);
    EXPECT_EQ(key(Qt::Key_Right), last.addDays(1));
    EXPECT_EQ(form->lblMonth->text(), form->lblPreviewMonth->text());
    EXPECT_EQ(key(Qt::Key_Left), last);
    EXPECT_EQ(key(Qt::Key_Home), first);
    EXPECT_EQ(key(Qt::Key_Up), first.addDays(-7));
    EXPECT_EQ(key(Qt::Key_Down), first);
    EXPECT_EQ(key(Qt::Key_End), last);
    EXPECT_EQ(key(Qt::Key_PageDown), last.addMonths(1));
    EXPECT_EQ(key(Qt::Key_PageUp), last.addMonths(1).addMonths(-1));
    EXPECT_EQ(key(Qt::Key_PageUp), last.addMonths(1).addMonths(-2));
    Shot(form, "calendar_by_keys.png");
}

// The calendar opens with the keyboard in its month, not in the user filter above it: the
// first ↓ goes a week on and leaves the filter of users as it was.
TEST_F(CalendarForm, ItOpensWithTheKeyboardInTheMonth)
{
    SaveNote("Оплатить квартиру за прошлый месяц", Today);
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focus, form->pbMonth) << (focus ? focus->objectName().toStdString() : "(none)");
    QTest::keyClick(focus, Qt::Key_Down);
    PumpEvents();
    EXPECT_EQ(form->CurrentDate(), Today.addDays(7));
    EXPECT_EQ(form->Filter()->UserVL, 0);
    Shot(form, "calendar_opened.png");
}

TEST_F(CalendarForm, TheRightClickMenuIsNotCoveredByTheHintOfACutOffLine)
{
    const QDate day(Today.year(), Today.month(), 10);
    const QString name = "Позвонить в банк насчет переоформления вклада до конца месяца";
    SaveNote(name, day);
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    PumpEvents();
    const TDrawnCalendarCell *cell = DrawnCellOf(form, day);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->Lines.size(), 1);
    ASSERT_TRUE(cell->Truncated.first());
    const QPoint line = cell->Lines.first().center();
    // Resting on the line, its whole name comes up.
    QTest::mouseMove(form->pbMonth, line);
    PumpEvents(TCalendarMonthGrid::HintPauseMs + 200);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), name);
    // A right click there: the menu comes, and the hint goes.
    QTest::mousePress(form->pbMonth, Qt::RightButton, {}, line);
    PumpEvents();
    EXPECT_TRUE(form->pmNew->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(form->CurrentDate(), day);
    form->pmNew->close();
    QToolTip::hideText();
    PumpEvents();
    // Clicked at once, and the mouse stirs under the open menu (a window system may tell the grid so):
    // the hint does not come up over the menu later.
    QTest::mouseMove(form->pbMonth, line + QPoint(1, 0));
    QTest::mousePress(form->pbMonth, Qt::RightButton, {}, line + QPoint(1, 0));
    PumpEvents();
    const QPoint global = form->pbMonth->mapToGlobal(line);
    QMouseEvent stir(QEvent::MouseMove, QPointF(line), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->pbMonth, &stir);
    PumpEvents(TCalendarMonthGrid::HintPauseMs + 200);
    EXPECT_TRUE(form->pmNew->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
    form->pmNew->close();
    PumpEvents();
}

TEST_F(CalendarForm, TheWindowsIconThePreviewsColoursAndThePaneBesideTheMonth)
{
    TfrmCalendar *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SubWindow());
    // The program's calendar picture, as its command in the main window shows it.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    EXPECT_EQ(image(form->SubWindow()->windowIcon()), image(ImageListIcon(GetKernelImages().Find("siCalendar"))));
    // The preview's header in the working-day colour, its month name in the month colour.
    auto *header = form->findChild<QWidget *>("pnlPreviewHeader");
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isAncestorOf(form->lblPreviewMonth));
    const QImage pane = form->frRight->grab().toImage();
    const QPoint corner = header->mapTo(form->frRight, QPoint(header->width() / 2, 1));
    EXPECT_EQ(QColor(pane.pixel(corner)), TfrmCalendar::WorkdayColor);
    EXPECT_EQ(form->lblPreviewMonth->palette().color(QPalette::WindowText), TfrmCalendar::MonthColor);
    EXPECT_TRUE(HasPixel(pane, QRect(form->lblPreviewMonth->mapTo(form->frRight, QPoint(0, 0)), form->lblPreviewMonth->size()),
                         TfrmCalendar::MonthColor));
    Shot(form, "calendar_window.png");
    // A narrow window: the pane keeps beside the month, whose last column stays in view.
    form->SubWindow()->resize(480, 520);
    PumpEvents();
    const QRect month(form->pbMonth->mapTo(form, QPoint(0, 0)), form->pbMonth->size());
    const QRect right(form->frRight->mapTo(form, QPoint(0, 0)), form->frRight->size());
    EXPECT_LT(month.right(), right.left());
    EXPECT_LE(form->pbMonth->CellRect(6, 1).right(), form->pbMonth->width());
    Shot(form, "calendar_window_narrow.png");
}

// The filter is saved with the window when it closes and comes back when it opens again:
// the month is built by the restored filter, and its editors show it.
TEST_F(CalendarForm, TheFilterComesBackWhenTheWindowOpensAgain)
{
    const TId other = NewNamed<TUserVL>("Гость");
    QDate day(Today.year(), Today.month(), 1);
    const TId removed = SaveNote("Удаленная", day);
    StoreRemind(removed, day, false, true);
    SaveNote("Открытая", day);
    Exec("UPDATE CalendarEvent SET UserVL = ?", {User}); // an event of no user shows for every user
    const auto names = [this](TfrmCalendar *form, const QDate &d) {
        Grab(form);
        QStringList list;
        const TDrawnCalendarCell *cell = DrawnCellOf(form, d);
        for (int i = 0; cell && i < cell->Objects.size(); ++i)
            list << cell->Objects.at(i)->Name;
        list.sort();
        return list;
    };
    struct TCase
    {
        const char *What;
        bool ShowDeleted;
        TVariant SubjectType, UserVL;
        QStringList Shown;
    };
    const TCase cases[] = {
        {"deleted shown, notes only", true, "CalendarNote", TVariant::Null(), {"Открытая", "Удаленная"}},
        {"another user's", false, TVariant::Null(), other, {}},
        {"all again", false, TVariant::Null(), TVariant::Null(), {"Открытая"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TfrmCalendar *form = Open();
        ASSERT_TRUE(form);
        form->Filter()->BeginChange();
        form->Filter()->SetAttrValue("ShowDeleted", c.ShowDeleted);
        form->Filter()->SetAttrValue("SubjectType", c.SubjectType);
        form->Filter()->SetAttrValue("UserVL", c.UserVL);
        form->Filter()->EndChange();
        EXPECT_EQ(names(form, day), c.Shown);
        ASSERT_TRUE(form->CloseForm());
        PumpEvents();

        form = Open();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Filter()->GetAttrValue("ShowDeleted").AsBoolean(), c.ShowDeleted);
        EXPECT_EQ(form->Filter()->GetAttrValue("SubjectType").AsString(), c.SubjectType.AsString());
        EXPECT_EQ(form->Filter()->GetAttrValue("UserVL").IsNullOrEmpty(), c.UserVL.IsNullOrEmpty());
        EXPECT_EQ(form->cbShowDeleted->isChecked(), c.ShowDeleted);
        EXPECT_EQ(names(form, day), c.Shown);
        if (c.ShowDeleted)
            Shot(form, "calendar_filter_restored.png");
        ASSERT_TRUE(form->CloseForm());
        PumpEvents();
    }
}

} // namespace
