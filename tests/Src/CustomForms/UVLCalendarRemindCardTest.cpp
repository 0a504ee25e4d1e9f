// The reminder card and its manager on a real database, offscreen, with the clock pinned.
#include "RemindCardTestEnv.h"
#include "UDBEditors.h"
#include "UKUtil.h"
#include "UVLCalendarEventCard.h"
#include "UVLCalendarNoteFrame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Drives the reminder card from the outside: a test saves a note, shows one of its occurrences
// through the card manager, works the buttons, then compares the card, the list of open cards and
// the CalendarRemind rows. An occurrence is an unsaved reminder until some command stores it, so a
// row count of 0 or 1 tells whether the card wrote anything. The show helpers all end in Show,
// which leaves the card open for the test to close. The expected texts rely on the pinned clock,
// where Today() is 13.03.2024.
class CalendarRemindCard : public TRemindCardTest
{
protected:
    // Answers the last entry of the open card list, or null when no card is open. ShowCard itself
    // is not asked which card it used, so with several cards open the result depends on the order
    // of that list.
    TfrmCalendarRemindCard *Show(const TRemindCalendarObject &object)
    {
        // The cast lets the helpers pass a const object to a parameter that takes a plain pointer.
        GetCalendarObjectCardManagerRegistry().ShowCard(const_cast<TRemindCalendarObject *>(&object));
        // Queued events run before the list is read, so that a card finishing its opening there is
        // counted.
        PumpEvents();
        const QList<TfrmCalendarRemindCard *> cards = OpenCards();
        return cards.isEmpty() ? nullptr : cards.last();
    }
    TfrmCalendarRemindCard *ShowOccurrence(TId event, TDateTime moment)
    {
        return Show(*Occurrence(event, moment));
    }
    // The stored row is loaded just for its event and due moment. The id passed as the third
    // argument is what makes the card open as that stored reminder and not as a fresh occurrence.
    TfrmCalendarRemindCard *ShowStored(TId remind)
    {
        TCalendarRemind r;
        r.LoadById(remind);
        return Show(*Occurrence(r.CalendarEvent(), r.DueMoment(), remind));
    }
    // In this format mm is the month and nn the minutes, so 9:00 on 13 March gives "13.03.2024
    // 09:00".
    static QString Due(const TCalendarRemind &r) { return FormatDateTime(u"dd.mm.yyyy hh:nn", r.DueMoment()); }
    // Builds the four-byte numbers of a card key, lowest byte first: 10 becomes 0A 00 00 00, and
    // 300 would become 2C 01 00 00.
    static QByteArray Int32LE(int n)
    {
        // The explicit length matters, because the zero bytes belong to the key and must not end
        // the array.
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((n >> (8 * i)) & 0xFF);
        return b;
    }
};

TEST_F(CalendarRemindCard, AnOccurrenceShownTwiceHasOneCardKeyedByEventAndDate)
{
    const TId event = SaveNote("Полить цветы", Today() + At(9, 0));
    TfrmCalendarRemindCard *card = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(card);
    // The same pointer must come back: a second show finds the open card by its key and brings no
    // new one.
    EXPECT_EQ(ShowOccurrence(event, Today() + At(9, 0)), card);
    EXPECT_EQ(OpenCards().size(), 1);
    // Count, then length and bytes of each parameter; the form id; no object id.
    const QByteArray id = QByteArray::number(event);
    // Two parameters make this key: the event id as decimal text and the ten characters of the
    // date. For an event id of 7 the bytes are 2, 1, "7", 10, "13.03.2024", each number taking
    // four bytes. The time of day is not part of it.
    EXPECT_EQ(Cards->KeyOf(card), Int32LE(2) + Int32LE(int(id.size())) + id + Int32LE(10) + "13.03.2024"
                                      + "CalendarRemindCard");
    EXPECT_TRUE(card->Key().isEmpty());

    // A stored reminder opens by its id, once too.
    const TId stored = SaveRemind(SaveNote("Оплатить счет", Today() + At(8, 0)), Today());
    TfrmCalendarRemindCard *byId = ShowStored(stored);
    ASSERT_TRUE(byId);
    EXPECT_NE(byId, card);
    EXPECT_EQ(byId->Key(), QString::number(stored));
    // With no parameters the count of 0 is followed directly by the form id, and the reminder's
    // own id closes the key.
    EXPECT_EQ(Cards->KeyOf(byId), Int32LE(0) + "CalendarRemindCard" + QByteArray::number(stored));
    EXPECT_EQ(ShowStored(stored), byId);
    EXPECT_EQ(OpenCards().size(), 2);

    // A closed card leaves the manager: the next show opens a new one.
    card->ForceClose();
    PumpEvents();
    // The key is spelled out again because the closed card can no longer be asked for it.
    EXPECT_EQ(Cards->FindCard(Int32LE(2) + Int32LE(int(id.size())) + id + Int32LE(10) + "13.03.2024"
                              + "CalendarRemindCard"),
              nullptr);
    TfrmCalendarRemindCard *again = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(again);
    // The two are byId and again. The count proves the reopening, since a new card could get the
    // address of the closed one and a pointer comparison would prove nothing.
    EXPECT_EQ(OpenCards().size(), 2);
}

TEST_F(CalendarRemindCard, ANewOccurrenceIsFilledFromItsEventAndReadsOK)
{
    const TId event = SaveNote("Позвонить маме", Today() + At(9, 0), ptOnce, User);
    TfrmCalendarRemindCard *card = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(card);
    TCalendarRemind *r = card->GetRemind();
    // The reminder has no row yet, although the card below reports the saved mode. That pairing is
    // what lets OK close an untouched occurrence without writing it.
    EXPECT_TRUE(r->IsNew());
    EXPECT_EQ(r->CalendarEvent(), event);
    EXPECT_EQ(Due(*r), "13.03.2024 09:00");
    // GeneratedDate is the day the event produced the reminder for. It equals the due day here,
    // but snoozing moves just the due moment.
    EXPECT_EQ(DateToStr(r->GeneratedDate), "13.03.2024");
    EXPECT_EQ(r->UserVL, User);
    EXPECT_EQ(card->Mode(), int(TfrmCard::cmSaved));
    EXPECT_EQ(card->btnOK->text(), "OK");
    EXPECT_EQ(card->windowTitle(), "Напоминание (Заметка)");
    EXPECT_EQ(card->edSubjectType->text(), "Заметка");
    EXPECT_EQ(card->btnDelete->text(), "Удалить");
    EXPECT_FALSE(card->cbExecuted->isChecked());
    EXPECT_EQ(card->edDate->text(), "13.03.2024");
    // Hours and minutes are compared, whatever the editor shows after them.
    EXPECT_EQ(card->edTime->text().left(5), "09:00");
    // The cast gives null for a frame of another class, so the check below also proves that a note
    // gets the note frame.
    auto *frame = qobject_cast<TfrCalendarNote *>(card->SubjectFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->edSubject->text(), "Позвонить маме");
    EXPECT_TRUE(frame->edSubject->ReadOnly());
    // The topic starts where the label lookup starts and ends where it ends.
    const auto left = [](QWidget *w) { return w->mapTo(w->window(), QPoint()).x(); };
    // Both edits are measured in window coordinates, because they sit in different parents and
    // their own x values could not be compared.
    EXPECT_EQ(left(frame->edSubject), left(card->edCalendarLabel));
    EXPECT_EQ(left(frame->edSubject) + frame->edSubject->width(),
              left(card->edCalendarLabel) + card->edCalendarLabel->width());
    EXPECT_EQ(card->pnlSubject->height(), frame->height());
    EXPECT_EQ(card->pcMain->tabText(0), "Главная");
    EXPECT_EQ(card->pcMain->tabText(1), "Дополнительно");
    EXPECT_EQ(card->pmDelay->actions().size(), 7);
    Shot(card, "calendar_remind_card_new.png");

    // OK on an untouched occurrence stores nothing.
    Click(card->btnOK);
    PumpEvents();
    EXPECT_TRUE(OpenCards().isEmpty());
    EXPECT_EQ(StoredReminds(), 0);

    // "Событие..." opens the event's card.
    card = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(card);
    Click(card->btnEvent);
    PumpEvents();
    // The event's card is looked up by form id and key, the key being the event id as text.
    const QList<TfrmUnique *> events = manager.FindInstances("CalendarEventCard", QString::number(event));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(qobject_cast<TfrmCalendarEventCard *>(events.first())->GetEvent()->Id(), event);
}

TEST_F(CalendarRemindCard, SnoozingMovesTheDueMomentFromTheLaterOfDueAndNowAndOKStoresIt)
{
    // One snooze: the due moment, the clock, the object name of the menu item and the due moment
    // expected afterwards.
    struct TCase
    {
        TDateTime Due;
        TDateTime Now;
        const char *Item;
        const char *Expected;
    };
    const TDateTime tomorrow = Today() + 1;
    // The delay is added to the later moment. Due 9:00 at 10:30 plus 15 minutes gives 10:45; due
    // tomorrow 9:00 plus an hour gives 10:00 tomorrow, as now is earlier. A day from 23:50 lands
    // on 23:50 of the 14th, and due 9:00 at 8:00 plus four hours gives 13:00.
    for (const TCase &c : {TCase{Today() + At(9, 0), Today() + At(10, 30), "miDelay15Minutes", "13.03.2024 10:45"},
                           TCase{tomorrow + At(9, 0), Today() + At(10, 30), "miDelay1Hour", "14.03.2024 10:00"},
                           TCase{Today() + At(9, 0), Today() + At(23, 50), "miDelay1Day", "14.03.2024 23:50"},
                           TCase{Today() + At(9, 0), Today() + At(8, 0), "miDelay4Hours", "13.03.2024 13:00"}}) {
        SCOPED_TRACE(c.Item);
        // The table is fully computed before the first pass, so moving the clock here cannot shift
        // its moments.
        SetClock(c.Now);
        // Rows of the previous pass must go, or the count of 1 and the unfiltered SELECT below
        // would not describe this pass.
        Exec("DELETE FROM CalendarRemind");
        const TId event = SaveNote("Отложенное", c.Due);
        TfrmCalendarRemindCard *card = ShowOccurrence(event, c.Due);
        ASSERT_TRUE(card);
        QAction *item = card->pmDelay->findChild<QAction *>(QLatin1String(c.Item));
        ASSERT_TRUE(item);
        item->trigger();
        PumpEvents();
        EXPECT_EQ(Due(*card->GetRemind()), c.Expected);
        // The generated date stays on the original day even when the due moment crosses midnight,
        // as in the one-day case: due on the 14th, generated for the 13th.
        EXPECT_EQ(DateToStr(card->GetRemind()->GeneratedDate), DateToStr(c.Due));
        EXPECT_EQ(card->btnOK->text(), "Сохранить");
        // The snooze lives in the card's object until OK writes it.
        EXPECT_EQ(StoredReminds(), 0);
        Click(card->btnOK);
        PumpEvents();
        EXPECT_TRUE(OpenCards().isEmpty());
        ASSERT_EQ(StoredReminds(), 1);
        TCalendarRemind stored;
        stored.LoadById(Cell("SELECT Id FROM CalendarRemind").AsInt64());
        EXPECT_EQ(Due(stored), c.Expected);
        EXPECT_EQ(DateToStr(stored.GeneratedDate), DateToStr(c.Due));
    }
}

TEST_F(CalendarRemindCard, DeletingAsksStoresDeletedAndTheButtonThenRestores)
{
    const TId event = SaveNote("Вынести мусор", Today() + At(9, 0));
    TfrmCalendarRemindCard *card = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(card);
    const QString question = "Вы действительно хотите удалить напоминание? Это не приведет к удалению события.";
    // No: nothing happens.
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::No), QStringList{question});
    EXPECT_EQ(OpenCards().size(), 1);
    EXPECT_EQ(StoredReminds(), 0);

    // Yes acts at once, without OK: the card closes and the occurrence, which had no row, gets one
    // marked Deleted.
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::Yes), QStringList{question});
    EXPECT_TRUE(OpenCards().isEmpty());
    ASSERT_EQ(StoredReminds(), 1);
    const TId stored = Cell("SELECT Id FROM CalendarRemind").AsInt64();
    EXPECT_TRUE(Cell("SELECT Deleted FROM CalendarRemind").AsBoolean());

    card = ShowStored(stored);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->btnDelete->text(), "Восстановить");
    EXPECT_EQ(ClickAnswering(card->btnDelete, QMessageBox::Yes), QStringList{"Восстановить напоминание?"});
    EXPECT_TRUE(OpenCards().isEmpty());
    // Restoring clears the flag on the same row.
    EXPECT_FALSE(Cell("SELECT Deleted FROM CalendarRemind").AsBoolean());
}

TEST_F(CalendarRemindCard, ExecutingANoteStoresItExecutedOnceAndNeverTwice)
{
    const TId event = SaveNote("Купить хлеб", Today() + At(9, 0));
    TfrmCalendarRemindCard *card = ShowOccurrence(event, Today() + At(9, 0));
    ASSERT_TRUE(card);
    Click(card->btnExecute);
    // Runs once the click is over.
    EXPECT_EQ(StoredReminds(), 0);
    // The execution is deferred, so the event loop has to turn until the card closes before the
    // row can be counted.
    EXPECT_TRUE(WaitUntil([&] { return OpenCards().isEmpty(); }));
    ASSERT_EQ(StoredReminds(), 1);
    EXPECT_TRUE(Cell("SELECT Executed FROM CalendarRemind").AsBoolean());

    // The executed reminder: its box is ticked and it refuses to run again.
    card = ShowStored(Cell("SELECT Id FROM CalendarRemind").AsInt64());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->cbExecuted->isChecked());
    // Loading a stored reminder with its box ticked does not count as a change.
    EXPECT_EQ(card->btnOK->text(), "OK");
    Shot(card, "calendar_remind_card_executed.png");
    EXPECT_EQ(ClickAnswering(card->btnExecute, QMessageBox::Ok),
              QStringList{"Действия по данному напоминанию уже выполнены."});
    EXPECT_EQ(OpenCards().size(), 1);

    // Clearing the box and saving makes it pending again.
    card->cbExecuted->click();
    PumpEvents();
    EXPECT_EQ(card->btnOK->text(), "Сохранить");
    Click(card->btnOK);
    PumpEvents();
    EXPECT_FALSE(Cell("SELECT Executed FROM CalendarRemind").AsBoolean());
}

TEST_F(CalendarRemindCard, AVanishedOccurrenceIsRefusedAndTheCardStaysOpen)
{
    // Mondays from 4 March; the event then moves to Tuesdays behind the card's back.
    const TId event = SaveNote("Планерка", Day(2024, 3, 11) + At(9, 0), ptWeekly);
    TfrmCalendarRemindCard *card = ShowOccurrence(event, Day(2024, 3, 11) + At(9, 0));
    ASSERT_TRUE(card);
    // The update goes straight to the table, so the open card still holds 11 March, a Monday.
    // Weekly from Tuesday 12 March gives the 12th, the 19th and so on, and the 11th is no longer
    // among them.
    Exec("UPDATE CalendarEvent SET StartDate = ? WHERE Id = ?", {Day(2024, 3, 12), event});
    // An untouched card would just close on OK. The snooze gives it something to save, which leads
    // to the refusal.
    card->pmDelay->findChild<QAction *>("miDelay15Minutes")->trigger();
    PumpEvents();
    EXPECT_EQ(ClickAnswering(card->btnOK, QMessageBox::Ok),
              QStringList{"Были изменены период или диапазон действия события, породившего данное напоминание. "
                          "Сохранение невозможно."});
    EXPECT_EQ(OpenCards().size(), 1);
    EXPECT_EQ(StoredReminds(), 0);
}

} // namespace
