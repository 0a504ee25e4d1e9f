/*
 * Opens the dialogs that pick a day, a week, a year or a date range and checks what they show,
 * refuse and return. Some tests drive a dialog directly, shown without modality; others call the
 * blocking functions and leave a TDialogAnswerer to run a prepared handler on the dialog that
 * appears. Values go in through Retype, which leaves the editor so that its value is written
 * before OK is pressed. A required value left empty or a reversed period keeps the dialog open
 * with a balloon, while Cancel ends in EAbort or in false.
 */
#include "EditorTestSupport.h"
#include "UDBDateEdit.h"
#include "UDBEditors.h"
#include "UKBalloonHint.h"
#include "UKCoatedDataSet.h"
#include "UKPeriodPickers.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"

#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace WindowTest;

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Shows a picker without modality, so that a test drives it directly.
template <class D>
std::unique_ptr<D> ShowPicker()
{
    // Inside this template D is the form class and hides the date helper of the same name.
    std::unique_ptr<D> dlg(CreateForm<D>());
    dlg->setModal(false);
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    // Focus and key events depend on the active window, and activation may arrive late, so the
    // helper waits for it.
    EXPECT_TRUE(WaitUntil([&] { return dlg->isActiveWindow(); }));
    return dlg;
}

// Replaces the whole content of an editor, which must be a QLineEdit. Only digits are typed, since
// the date editor puts in the dots: "13032024" becomes 13.03.2024. An empty string leaves the
// field cleared.
void Retype(QWidget *editor, const QString &digits)
{
    editor->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return editor->hasFocus(); });
    auto *line = qobject_cast<QLineEdit *>(editor);
    line->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    if (!digits.isEmpty())
        TypeText(editor, digits);
    // Leaving writes the value (Enter would press OK).
    QTest::keyClick(editor, Qt::Key_Tab);
    PumpEvents();
}

void Shot(QWidget *w, const QString &name)
{
    // Made at the first call and kept until the program ends, so that later shots can share the
    // folder.
    static QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(w, ShotPath(name, dir.path())));
    // More than four colours tell a painted dialog from a blank rectangle.
    EXPECT_GT(DistinctColours(w->grab().toImage()), 4);
}

} // namespace

TEST(PeriodPickers, WeekDialogFillsMondayAndSundayFromTheDay)
{
    auto dlg = ShowPicker<TfrmSelectWeekDlg>();
    EXPECT_EQ(dlg->windowTitle(), "Выберите неделю");
    EXPECT_EQ(dlg->gbWeek->title(), " Неделя ");
    EXPECT_EQ(RequireWidget<QLabel>(dlg.get(), "lblMonday")->text(), "Понедельник:");
    EXPECT_EQ(RequireWidget<QLabel>(dlg.get(), "lblSunday")->text(), "Воскресенье:");
    EXPECT_EQ(dlg->edMonday->text(), "");

    Retype(dlg->edWeek, "13032024"); // a Wednesday
    // Week keeps the day as typed, and the bounds are worked out from it: Wednesday the 13th less
    // two days is Monday the 11th, plus four days is Sunday the 17th.
    EXPECT_TRUE(dlg->Week()->Week == D(2024, 3, 13));
    EXPECT_EQ(dlg->edMonday->text(), "11.03.2024");
    EXPECT_EQ(dlg->edSunday->text(), "17.03.2024");
    EXPECT_TRUE(dlg->edMonday->ReadOnly());
    Shot(dlg.get(), "SelectWeekDlg.png");

    // Clearing the day has to clear both bounds as well, or the dialog would go on showing a week
    // that is no longer chosen.
    Retype(dlg->edWeek, "");
    EXPECT_TRUE(dlg->Week()->IsAttrNull("Monday"));
    EXPECT_EQ(dlg->edMonday->text(), "");
    EXPECT_EQ(dlg->edSunday->text(), "");

    // Created only now, so that it gathers nothing but what pressing OK raises.
    TCaughtExceptions caught;
    Click(dlg->btnOk);
    PumpEvents();
    EXPECT_TRUE(dlg->isVisible()) << "a week is required";
    EXPECT_TRUE(dlg->bhError->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dlg->edWeek);
    EXPECT_EQ(caught.Messages, QStringList{"Operation aborted"}) << "the silent abort only";
}

TEST(PeriodPickers, YearDialogWithAnEmptyYearStaysOpenWithTheBalloon)
{
    auto dlg = ShowPicker<TfrmSelectYearDlg>();
    EXPECT_EQ(dlg->windowTitle(), "Выберите год");
    TCaughtExceptions caught;
    // No answer is prepared: it is here to record any message box, and SeenTexts must stay empty
    // because the balloon is the only notice wanted.
    auto noBoxes = std::make_unique<TDialogAnswerer>();
    Click(dlg->btnOk);
    PumpEvents();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_TRUE(dlg->bhError->isVisible());
    EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
    EXPECT_EQ(QApplication::focusWidget(), dlg->edYear);
    EXPECT_TRUE(noBoxes->SeenTexts().isEmpty());
    EXPECT_EQ(caught.Messages, QStringList{"Operation aborted"}) << "the silent abort only";
    Shot(dlg.get(), "SelectYearDlgRequired.png");
}

TEST(PeriodPickers, SelectFunctionsReturnTheChoiceOrAbort)
{
    {
        TDialogAnswerer answers;
        // The handler has to be queued before SelectYear is called, because that call returns only
        // after the dialog has closed.
        answers.Then([](QWidget *w) {
            auto *dlg = static_cast<TfrmSelectYearDlg *>(w);
            EXPECT_EQ(dlg->edYear->text(), "2024") << "preset with the date's year";
            Retype(dlg->edYear, "2019");
            Click(dlg->btnOk);
        });
        // Just the year counts: 15.07.2024 presets 2024, and the typed 2019 comes back as 1
        // January 2019.
        EXPECT_TRUE(SelectYear(D(2024, 7, 15)) == D(2019, 1, 1));
        EXPECT_TRUE(answers.AllAnswered());
    }
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *w) {
            auto *dlg = static_cast<TfrmSelectDayDlg *>(w);
            EXPECT_EQ(dlg->windowTitle(), "Выберите дату");
            EXPECT_EQ(dlg->edDay->text(), "15.07.2024");
            Shot(dlg, "SelectDayDlg.png");
            Retype(dlg->edDay, "01082024");
            Click(dlg->btnOk);
        });
        // Half a day makes the argument noon. The editor shows the date alone, and the result
        // carries no time of day.
        EXPECT_TRUE(SelectDay(D(2024, 7, 15) + 0.5) == D(2024, 8, 1));
    }
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *w) {
            EXPECT_EQ(static_cast<TfrmSelectWeekDlg *>(w)->edSunday->text(), "21.07.2024");
            Click(static_cast<TfrmSelectWeekDlg *>(w)->btnOk);
        });
        // 17 July 2024 is a Wednesday. The dialog shows the Sunday, the 21st, yet the function
        // returns neither that nor the Monday, the 15th.
        EXPECT_TRUE(SelectWeek(D(2024, 7, 17)) == D(2024, 7, 17)) << "the chosen day itself";
    }
    // Cancel must end each function with EAbort, so that a caller cannot take a returned date for
    // a choice. The range function takes its variables by reference, so they are checked for being
    // unchanged as well.
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE(which);
        TDialogAnswerer answers;
        answers.ThenClick("btnCancel");
        TVariant begin = D(2024, 1, 1);
        TVariant end = TVariant::Null();
        switch (which)
        {
        case 0:
            EXPECT_THROW(SelectYear(D(2024, 1, 1)), EAbort);
            break;
        case 1:
            EXPECT_THROW(SelectWeek(D(2024, 1, 1)), EAbort);
            break;
        case 2:
            EXPECT_THROW(SelectDay(D(2024, 1, 1)), EAbort);
            break;
        case 3:
            EXPECT_THROW(SelectDateRange(begin, end), EAbort);
            EXPECT_TRUE(begin.AsDateTime() == D(2024, 1, 1));
            EXPECT_TRUE(end.IsNull());
            break;
        }
        // Proves that the dialog did appear; an EAbort thrown before it was shown would otherwise
        // pass.
        EXPECT_TRUE(answers.AllAnswered());
    }
}

TEST(PeriodPickers, SelectDateRangeWritesBothBoundsBack)
{
    TDialogAnswerer answers;
    answers.Then([](QWidget *w) {
        auto *dlg = static_cast<TfrmSelectDateRangeDlg *>(w);
        EXPECT_EQ(dlg->windowTitle(), "Выберите даты");
        EXPECT_EQ(dlg->edBeginDate->text(), "01.03.2024");
        EXPECT_EQ(dlg->edEndDate->text(), "");
        Shot(dlg, "SelectDateRangeDlg.png");
        // The bounds swap roles: the filled begin is emptied and the empty end is filled, so one
        // run covers writing back a null and a date.
        Retype(dlg->edBeginDate, "");
        Retype(dlg->edEndDate, "17032024");
        Click(dlg->btnOk);
    });
    TVariant begin = D(2024, 3, 1);
    TVariant end = TVariant::Null();
    SelectDateRange(begin, end);
    EXPECT_TRUE(begin.IsNull()) << "either bound may be emptied";
    EXPECT_TRUE(end.AsDateTime() == D(2024, 3, 17));
}

TEST(PeriodPickers, AReversedPeriodIsRefusedAtItsEnd)
{
    // 31.12 - 01.10 as typed; each range dialog keeps it open with the balloon at the end.
    struct TCase
    {
        const char *Name;
        // Both dialogs go through a pointer to their common base. ShowPicker returns a pointer to
        // the exact type, so release() hands the ownership over.
        std::function<std::unique_ptr<TfrmObjectPickerDlg>()> Make;
    };
    const TCase cases[] = {
        {"select", [] { return std::unique_ptr<TfrmObjectPickerDlg>(ShowPicker<TfrmSelectDateRangeDlg>().release()); }},
        {"range", [] { return std::unique_ptr<TfrmObjectPickerDlg>(ShowPicker<TfrmDateRangeDlg>().release()); }},
    };
    for (const TCase &c : cases) {
        auto dlg = c.Make();
        // Found by object name, since the base type in the table stands for either dialog.
        auto *begin = dlg->findChild<QLineEdit *>("edBeginDate");
        auto *end = dlg->findChild<QLineEdit *>("edEndDate");
        ASSERT_TRUE(begin && end) << c.Name;
        Retype(begin, "31122025");
        Retype(end, "01102025");
        TCaughtExceptions caught;
        auto noBoxes = std::make_unique<TDialogAnswerer>();
        Click(dlg->btnOk);
        PumpEvents();
        EXPECT_TRUE(dlg->isVisible()) << c.Name;
        EXPECT_NE(dlg->result(), int(QDialog::Accepted)) << c.Name;
        ASSERT_TRUE(dlg->bhError->isVisible()) << c.Name;
        EXPECT_EQ(dlg->bhError->lblText->text(), "Конец периода не может быть раньше его начала") << c.Name;
        EXPECT_EQ(QApplication::focusWidget(), end) << c.Name;
        EXPECT_TRUE(noBoxes->SeenTexts().isEmpty()) << c.Name;
        Shot(dlg.get(), QStringLiteral("ReversedPeriod-%1.png").arg(c.Name));
        // Put right, the period is taken.
        Retype(end, "31122026");
        // The end is now 31.12.2026, after the begin of 31.12.2025, so the same dialog that
        // refused the period has to accept it.
        Click(dlg->btnOk);
        PumpEvents();
        EXPECT_EQ(dlg->result(), int(QDialog::Accepted)) << c.Name;
    }
}

TEST(PeriodPickers, DateRangeDialogAnswersFalseOnCancelAndLeavesItsVariables)
{
    TVariant begin = D(2024, 3, 1);
    TVariant end = D(2024, 3, 31);
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *w) {
            auto *dlg = static_cast<TfrmDateRangeDlg *>(w);
            EXPECT_EQ(dlg->windowTitle(), "Диапазон дат");
            // The dialog enters the edit state by itself, before anything is typed.
            EXPECT_EQ(dlg->DataSet()->State(), TDataSetState::dsEdit);
            EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint) << "the system menu only";
            Retype(dlg->edEndDate, "15032024");
            // The Tab in Retype has already carried the date into the range object, so Cancel has
            // a written value to undo, not just text in an editor.
            EXPECT_TRUE(dlg->Range()->EndDate == D(2024, 3, 15));
            Shot(dlg, "DateRangeDlg.png");
            Click(dlg->btnCancel);
            EXPECT_EQ(dlg->DataSet()->State(), TDataSetState::dsBrowse);
            // Null, and not the 31.03.2024 passed in: the starting values were put in during the
            // same edit and go with it. The caller's own variables are checked after the call.
            EXPECT_TRUE(dlg->Range()->IsAttrNull("EndDate")) << "Cancel cancels the edit begun before the start";
        });
        EXPECT_FALSE(ShowDateRangeDialog(begin, end));
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_TRUE(begin.AsDateTime() == D(2024, 3, 1));
    EXPECT_TRUE(end.AsDateTime() == D(2024, 3, 31));
    {
        TDialogAnswerer answers;
        answers.Then([](QWidget *w) {
            auto *dlg = static_cast<TfrmDateRangeDlg *>(w);
            Retype(dlg->edBeginDate, "");
            Click(dlg->btnOk);
        });
        // Only the begin was emptied; the end comes back as it was given, 31.03.2024.
        EXPECT_TRUE(ShowDateRangeDialog(begin, end));
    }
    EXPECT_TRUE(begin.IsNull());
    EXPECT_TRUE(end.AsDateTime() == D(2024, 3, 31));
}
