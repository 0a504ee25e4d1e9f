// The calendar event card on a real database, offscreen in an MDI host.
#include "CalendarWindowTestEnv.h"
#include "UKBalloonHint.h"
#include "UKSysClock.h"
#include "UKSysUtils.h"
#include "UVLCalendarEventCard.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarNoteFrame.h"
#include "UVLDM.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Runs the event card inside a real form manager and database, so the tests see what the user sees
// and what reaches the table. A test gets its card either as a new event from OpenEventCard or as
// a stored weekly note, saved first and then opened by its id. It then changes the event's
// attributes or clicks the card's buttons, pumps events so that the editors catch up, and compares
// widgets, event and, where saving matters, the stored row. Answers to dialogs are queued before
// the click that raises them.
class CalendarEventCard : public TCalendarWindowTest<>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the registration would run on a half-built environment.
        if (HasFatalFailure())
            return;
        RegisterProgramForms({"CalendarEventCard"});
    }
    // Gives null when no card was opened or it is of another class, so callers assert on the
    // result before using it.
    TfrmCalendarEventCard *OpenStored(TId id)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "CalendarEventCard", id, nullptr, &card);
        PumpEvents();
        return qobject_cast<TfrmCalendarEventCard *>(card);
    }
    // Stores a repeating event and returns the id under which OpenStored finds it. The subject
    // type is set first, because the topic text is written to the event's subject.
    static TId SaveWeeklyNote(TDateTime start)
    {
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", "CalendarNote");
        e.SetAttrValue("Periodicity", qint32(ptWeekly));
        e.SetAttrValue("StartDate", start);
        e.GetSubject()->SetAttrValue("Subject", "Полив");
        e.Save();
        return e.Id();
    }
};

TEST_F(CalendarEventCard, ANewNoteEventStartsTodayOnceForTheCurrentUser)
{
    const int before = GetActiveCalendarEventCards().Count();
    TfrmCalendarEventCard *card = OpenEventCard(manager, "CalendarNote", false);
    PumpEvents();
    ASSERT_TRUE(card);
    EXPECT_EQ(GetActiveCalendarEventCards().Count(), before + 1);
    // The new card must be last in the list: with 0 cards open before, it is item 0.
    EXPECT_EQ(GetActiveCalendarEventCards().Items(before), card);
    TCalendarEvent *e = card->GetEvent();
    EXPECT_EQ(DateToStr(e->StartDate), DateToStr(Date()));
    EXPECT_EQ(e->GetAttrValue("Periodicity").AsInteger(), qint32(ptOnce));
    EXPECT_EQ(card->edPeriodicity->text(), "Один раз");
    EXPECT_EQ(e->UserVL, User);
    EXPECT_EQ(card->edSubjectType->text(), "Заметка");
    EXPECT_EQ(card->windowTitle(), "Событие (Заметка)");
    EXPECT_EQ(card->edNextDate->text(), DateToStr(Date()));
    auto *frame = qobject_cast<TfrCalendarNote *>(card->SubjectFrame());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->edSubject->ReadOnly());
    EXPECT_TRUE(frame->lblSubject->font().bold());
    // The topic lines up with the periodicity editor and reaches the interval's right edge.
    const auto left = [](QWidget *w) { return w->mapTo(w->window(), QPoint()).x(); };
    // The two editors have different parents, so their own x() values can't be compared; both are
    // mapped to the window first.
    EXPECT_EQ(left(frame->edSubject), left(card->edPeriodicity));
    EXPECT_EQ(left(frame->edSubject) + frame->edSubject->width(),
              left(card->edPeriodicityDays) + card->edPeriodicityDays->width());
    card->GetEvent()->GetSubject()->SetAttrValue("Subject", "Позвонить маме");
    Shot(card, "calendar_event_card.png");

    struct TCase
    {
        qint32 Periodicity;
        bool Enabled;
    };
    // Starting from ptOnce, the order covers switching the days editor on from both ptOnce and
    // ptWeekly, and off again to both.
    for (const TCase &c : {TCase{ptCustom, true}, TCase{ptWeekly, false}, TCase{ptCustom, true}, TCase{ptOnce, false}}) {
        e->SetAttrValue("Periodicity", c.Periodicity);
        PumpEvents();
        EXPECT_EQ(card->edPeriodicityDays->isEnabled(), c.Enabled) << c.Periodicity;
        EXPECT_EQ(card->lblPeriodicityDays->font().bold(), c.Enabled) << c.Periodicity;
    }
}

TEST_F(CalendarEventCard, AFixedSubjectCannotBeEdited)
{
    TfrmCalendarEventCard *card = OpenEventCard(manager, "CalendarNote", true);
    PumpEvents();
    auto *frame = qobject_cast<TfrCalendarNote *>(card->SubjectFrame());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->edSubject->ReadOnly());
    EXPECT_FALSE(frame->lblSubject->font().bold());
    // Tests the single Tab bit, so the editor may still take focus by other means.
    EXPECT_FALSE(frame->edSubject->focusPolicy() & Qt::TabFocus);
}

TEST_F(CalendarEventCard, AMovedStartAsksAndNoStoresNothing)
{
    const TId id = SaveWeeklyNote(Day(2024, 3, 4));
    TfrmCalendarEventCard *card = OpenStored(id);
    ASSERT_TRUE(card);
    // Changes only the card's event; the row keeps 4 March until a save goes through.
    card->GetEvent()->SetAttrValue("StartDate", Day(2024, 3, 5));
    PumpEvents();
    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        Click(card->btnOK);
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
        // Asserted rather than expected, since first() below needs a non-empty list.
        ASSERT_EQ(answers.SeenTexts().size(), 1);
        EXPECT_TRUE(answers.SeenTexts().first().startsWith("В связи с изменением периодичности"));
    }
    // Read by SQL, as the card's own event already holds 5 March.
    EXPECT_EQ(DateToStr(Cell("SELECT StartDate FROM CalendarEvent WHERE Id = ?", {id}).AsDateTime()), "04.03.2024");
    EXPECT_TRUE(card->isVisible());
    // The refused save left the card open with its change, so the same button is pressed again,
    // this time with Yes.
    TDialogAnswerer answers;
    answers.ThenClick(QMessageBox::Yes);
    Click(card->btnOK);
    PumpEvents();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(DateToStr(Cell("SELECT StartDate FROM CalendarEvent WHERE Id = ?", {id}).AsDateTime()), "05.03.2024");
}

TEST_F(CalendarEventCard, FinishProposesTodayAndTellsTheEndDate)
{
    const TId id = SaveWeeklyNote(Day(2024, 3, 4));
    TfrmCalendarEventCard *card = OpenStored(id);
    ASSERT_TRUE(card);
    QString proposed, caption;
    {
        TDialogAnswerer answers;
        answers.Then([&](QWidget *dialog) {
            auto *dlg = qobject_cast<TfrmSelectDateDlg *>(dialog);
            ASSERT_TRUE(dlg);
            // Copied out while the dialog is open; the values are compared after it has closed.
            caption = dlg->windowTitle();
            proposed = dlg->edDate->text();
            Click(dlg->btnOk);
        });
        Click(card->btnFinish);
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    EXPECT_EQ(caption, "Завершение события");
    EXPECT_EQ(proposed, DateToStr(Date()));
    EXPECT_EQ(DateToStr(card->GetEvent()->EndDate), DateToStr(Date()));
    EXPECT_TRUE(card->bhFinish->isVisible());
    EXPECT_EQ(card->bhFinish->lblHeader->text(), "Завершение действия события");
    EXPECT_EQ(card->bhFinish->lblText->text(), "Действие события будет завершено " + DateToStr(Date()));
    ASSERT_TRUE(card->bhFinish->btnClose);
    EXPECT_TRUE(GrabToPng(card->bhFinish, ShotPath("calendar_event_finish_hint.png", shots.path())));
    Click(card->bhFinish->btnClose);
    // Hiding the hint here gives the last check its meaning: a cancelled dialog must not bring it
    // up again.
    EXPECT_FALSE(card->bhFinish->isVisible());

    // A cancelled dialog changes nothing.
    card->GetEvent()->SetAttrValue("EndDate", Day(2030, 1, 1));
    TDialogAnswerer cancel;
    cancel.ThenClick("btnCancel");
    Click(card->btnFinish);
    PumpEvents();
    // The date set above differs from the proposed today, so a cancel that still wrote the
    // proposal would show here.
    EXPECT_EQ(DateToStr(card->GetEvent()->EndDate), "01.01.2030");
    EXPECT_FALSE(card->bhFinish->isVisible());
}

} // namespace
