/*
 * Drives a date range frame and the period dialogs it opens, with today pinned to 13 March 2024 so
 * that the expected texts stay fixed. Each test binds its own range to the frame; choices and
 * arrow clicks change the range, and the frame's text follows it. An offset counts whole periods
 * from the one that holds today, with negative values in the past. Options that need a dialog are
 * answered by a callback queued before the choice is made.
 */
#include "EditorTestSupport.h"
#include "UDBEditors.h"
#include "UKBalloonHint.h"
#include "UKDateRangeFilter.h"
#include "UKList.h"
#include "UKPeriodPickers.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

using namespace WindowTest;

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Replaces the clock used by date ranges for as long as the object lives. The clock is shared by
// the whole program, so the destructor has to clear it or later tests would keep the pinned date.
class TPinnedToday
{
public:
    explicit TPinnedToday(TDateTime today)
    {
        SetDateRangeClock([today] { return today; });
    }
    ~TPinnedToday() { SetDateRangeClock({}); }
};

void Shot(QWidget *w, const QString &name)
{
    // One directory serves all shots of the run; being static, it is removed only when the program
    // ends.
    static QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(w, ShotPath(name, dir.path())));
    // More than four colours show that the widget was really painted and is not a blank area.
    EXPECT_GT(DistinctColours(w->grab().toImage()), 4);
}

// Counts the reloads a list filter asks for.
class TReloadCounter : public ISpecialConsumer
{
public:
    int Reloads = 0;
    void SpecialRequest(TEventNotifier *, int code, const TVariantDynArray &, TVariant &) override
    {
        // Other request codes pass through uncounted, so the number reflects reloads alone.
        if (code == TListFilter::RequestReload)
            ++Reloads;
    }
};

class DateRangeFilterFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = std::make_unique<TfrDateRangeFilter>();
        frame->resize(260, frame->sizeHint().height());
        frame->show();
        QApplication::setActiveWindow(frame.get());
        // Focus and key handling need an active window, and activation can take a few turns of the
        // event loop.
        WaitUntil([&] { return frame->isActiveWindow(); });
    }
    void TearDown() override
    {
        frame.reset();
        // Lets events still queued after the frame's destruction run before the next test starts.
        PumpEvents();
    }
    // The user's choice of an option in the drop-down.
    void Choose(int option)
    {
        // Goes through the editor's own way of accepting a value, so the frame reacts as it does
        // to a user instead of having its range set behind its back.
        frame->edDateRangeType->AcceptValue(option);
        PumpEvents();
    }
    QString Text() const { return frame->edDateRangeType->text(); }

    // Declared before the frame, so the date is already pinned when SetUp() builds it and still
    // pinned when TearDown() destroys it.
    TPinnedToday today{D(2024, 3, 13)};
    std::unique_ptr<TfrDateRangeFilter> frame;
};

} // namespace

TEST_F(DateRangeFilterFrame, CurrentMonthAndTheArrows)
{
    TDateRange range;
    EXPECT_EQ(Text(), "") << "no range, no text";
    frame->SetDateRange(&range);
    EXPECT_EQ(Text(), "Все даты");
    EXPECT_TRUE(frame->sbPrior->autoRaise());
    EXPECT_EQ(frame->Options()->Count(), 10);
    EXPECT_EQ(frame->Options()->GetItem(6)->GetAttrValue("Name").AsString(), "Выбрать неделю...");

    Choose(droCurrentMonth);
    EXPECT_EQ(range.GetDateRangeType(), drtMonth);
    EXPECT_EQ(Text(), "Март 2024") << "the period, not the option's name";
    Shot(frame.get(), "DateRangeFilterFrame.png");
    Click(frame->sbPrior);
    EXPECT_EQ(range.Offset(), -1);
    EXPECT_EQ(Text(), "Февраль 2024");
    // From offset −1 two steps forward lead to +1, that is from February past March to April.
    Click(frame->sbNext);
    Click(frame->sbNext);
    EXPECT_EQ(Text(), "Апрель 2024");

    // 13 March 2024 is a Wednesday, so its week runs from Monday the 11th to Sunday the 17th.
    Choose(droCurrentWeek);
    EXPECT_EQ(Text(), "Нед 11.03 - 17.03.2024");
    range.SetDateRangeType(drtYear);
    EXPECT_EQ(Text(), "2024 год") << "follows the range's own changes";
}

TEST_F(DateRangeFilterFrame, CancelledYearDialogLeavesTheRange)
{
    TDateRange range;
    range.SetDateRangeType(drtMonth);
    range.SetOffset(-2);
    frame->SetDateRange(&range);
    int changes = 0;
    // Attached after the range is set up and bound, so the counter sees only what the cancelled
    // dialog does.
    range.OnChange = [&](TDateRange *) { ++changes; };
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *w) {
            EXPECT_EQ(w->objectName(), "frmSelectYearDlg");
            Click(static_cast<TfrmSelectYearDlg *>(w)->btnCancel);
        });
        Choose(droSelectYear);
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(range.GetDateRangeType(), drtMonth);
    EXPECT_EQ(range.Offset(), -2);
    // Two months back from March 2024.
    EXPECT_EQ(Text(), "Январь 2024");
}

TEST_F(DateRangeFilterFrame, MonthDialogChoosesAMonth)
{
    TDateRange range;
    frame->SetDateRange(&range);
    TDialogAnswerer answers;
    answers.Then([](QWidget *w) {
        auto *dlg = static_cast<TfrmSelectMonthDlg *>(w);
        EXPECT_EQ(dlg->windowTitle(), "Выберите месяц");
        EXPECT_EQ(dlg->edMonth->text(), "Март") << "starts at today for all dates";
        EXPECT_EQ(dlg->edYear->text(), "2024");
        dlg->edMonth->setFocus();
        // Months are numbered from zero here, so 10 is November.
        dlg->edMonth->AcceptValue(10);
        EXPECT_EQ(dlg->edMonth->text(), "Ноябрь");
        Shot(dlg, "SelectMonthDlg.png");
        Click(dlg->btnOk);
    });
    Choose(droSelectMonth);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(range.GetDateRangeType(), drtMonth);
    // March is 2 and November is 10, which makes the offset 10 − 2 = 8 within the same year.
    EXPECT_EQ(range.Offset(), 8);
    EXPECT_EQ(Text(), "Ноябрь 2024");
}

TEST_F(DateRangeFilterFrame, ForgetsARangeThatGoes)
{
    auto range = std::make_unique<TDateRange>();
    range->SetDateRangeType(drtDay);
    frame->SetDateRange(range.get());
    EXPECT_EQ(Text(), "13.03.2024");
    // The range is destroyed while the frame still shows it. The frame has to drop its pointer by
    // itself, or the click and the choice below would reach freed memory.
    range.reset();
    EXPECT_EQ(frame->DateRange(), nullptr);
    EXPECT_EQ(Text(), "");
    Click(frame->sbNext); // nothing to step
    Choose(droToday);
}

TEST_F(DateRangeFilterFrame, ListFilterReloadsOncePerChange)
{
    TListFilter filter;
    TReloadCounter counter;
    filter.SetSpecialConsumer(&counter);
    TDateRangeFilter range(&filter);
    frame->SetDateRange(&range);
    Choose(droCurrentYear); // type and offset in one bracket
    // The count also shows that binding the range to the frame asks for no reload of its own.
    EXPECT_EQ(counter.Reloads, 1);
    Click(frame->sbPrior);
    EXPECT_EQ(counter.Reloads, 2);
    EXPECT_EQ(Text(), "2023 год");
    // The counter is destroyed before the filter, which was declared earlier, so the filter must
    // let go of it first.
    filter.SetSpecialConsumer(nullptr);
}

TEST(PeriodPickersMonth, EmptyYearKeepsTheDialogOpenWithTheBalloonAtTheYear)
{
    std::unique_ptr<TfrmSelectMonthDlg> dlg(CreateForm<TfrmSelectMonthDlg>());
    // The test clicks the dialog's buttons itself and never runs a modal loop.
    dlg->setModal(false);
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(WaitUntil([&] { return dlg->isActiveWindow(); }));
    EXPECT_EQ(dlg->Months()->Count(), 12);
    // Only the month is filled in, as 2 for March; the year stays empty and is the sole reason for
    // OK to fail.
    dlg->Month()->SetAttrValue("Month", 2);
    EXPECT_EQ(dlg->edMonth->text(), "Март");
    TCaughtExceptions caught;
    Click(dlg->btnOk);
    PumpEvents();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(dlg->bhError->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg->edYear);
    EXPECT_EQ(caught.Messages, QStringList{"Operation aborted"}) << "the silent abort only";
    Shot(dlg.get(), "SelectMonthDlgRequired.png");
}

// The list the period was chosen in is gone from the screen before the dialog its choice opens is
// shown, so it never covers the dialog's fields.
TEST_F(DateRangeFilterFrame, ChosenListIsGoneBeforeThePeriodDialogShows)
{
    TDateRange range;
    frame->SetDateRange(&range);
    TDBEditorCustomLookup *ed = frame->edDateRangeType;
    ed->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return ed->hasFocus(); });
    QStringList shownLists;
    TDialogAnswerer answers;
    answers.Then([&](QWidget *w) {
        EXPECT_EQ(w->objectName(), "frmSelectDateRangeDlg");
        // Looks while the dialog is on screen. A drop-down form may still exist at this point, so
        // only a visible one counts.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "DropDownForm" && top->isVisible())
                shownLists << top->objectName();
        Shot(w, "SelectDateRangeDlg-from-the-list.png");
        Click(static_cast<TfrmSelectDateRangeDlg *>(w)->btnCancel);
    });
    QTest::keyClick(ed, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(ed->OpenPopup(), nullptr);
    // Down to the last option, "Выбрать период...".
    for (int i = 0; i < droCount; ++i)
        QTest::keyClick(ed, Qt::Key_Down);
    // An option's value is also its row number. The loop doesn't look at the starting row, so
    // presses beyond the last row must leave the highlight there.
    EXPECT_EQ(ed->StdPopup()->CurrentRow(), int(droSelectRange));
    // Enter comes from the program's running event loop, as a user's key does, so that the dialog runs
    // a loop of its own inside it.
    QEventLoop running;
    // The timer fires once the loop below is running. The key click returns only after the dialog
    // has been answered and closed, and then the loop is told to end.
    QTimer::singleShot(0, &running, [&] {
        QTest::keyClick(ed, Qt::Key_Return);
        running.quit();
    });
    running.exec();
    PumpEvents();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(shownLists.isEmpty()) << "the list stayed over the dialog";
    EXPECT_EQ(ed->OpenPopup(), nullptr);
}
