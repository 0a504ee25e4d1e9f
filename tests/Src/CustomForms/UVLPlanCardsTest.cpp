// Plans in windows: executing from a reminder card and from a plan list, the
// plan cards with their calendar frame, the quick cards.
#include "LoggedQuery.h"
#include "UKFormSettings.h"
#include "RemindCardTestEnv.h"
#include "UDBEditorLookup.h"
#include "UKList.h"
#include "UKStorageException.h"
#include "UKUtil.h"
#include "UVLCalendarFastAction.h"
#include "UVLCalendarEventCard.h"
#include "UVLCalendarEventForPlanList.h"
#include "UVLCalendarFastExpenseCard.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCalendarPlanFrame.h"
#include "UVLCommodity.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomeCard.h"
#include "UVLIncomeExpensePlanCard.h"
#include "UVLIncomeExpensePlanList.h"
#include "UVLIBStorage.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyTransferPlanCard.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"
#include "UVLPlanCalendarFrame.h"
#include "UVLPlanList.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace WindowTest;

namespace {

// Fixture for the plan windows: on top of the base test it stores a ruble money type, an account,
// two commodities and an organization, whose ids the tests use. SaveIncomePlan and SaveIncomeEvent
// write objects without a window, while OpenNew and Open work on the windows of the form manager.
class PlanWindows : public TRemindCardTest
{
protected:
    void SetUp() override
    {
        TRemindCardTest::SetUp();
        // A fatal assertion in the base set-up merely returns from that function, so its outcome
        // is checked here before the code below touches the database.
        if (HasFatalFailure())
            return;
        Rub = NewNamed<TMoneyType>("Рубль");
        // The sign is what the tests expect after rendered totals, as in "150,00 руб.".
        Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"руб.", Rub});
        Account = NewAccount("Кошелек", Rub);
        Salary = NewNamed<TCommodity>("Зарплата");
        Bonus = NewNamed<TCommodity>("Премия");
        Shop = NewNamed<TOrganization>("Магазин");
        // The old data module is destroyed before the next one is built; a plain assignment would
        // construct the new one while the old one still lived.
        dm.reset();
        dm = std::make_unique<TDM>(); // with the new reference books
        RegisterProgramForms({"IncomeCard", "IncomePlanCard", "ExpensePlanCard", "MoneyTransferPlanCard",
                              "IncomePlanList", "CalendarFastExpenseCard"});
        GetPlanCalendarFrameRegistry().Listen(manager);
    }

    // Stores an income plan with two lines of quantity 1 at 100 and 50, which is where the
    // expected "150,00 руб." in the captions comes from. The plan object ends with the call;
    // callers go on with the id of the stored row.
    TId SaveIncomePlan(const QString &name = QStringLiteral("Зарплата"))
    {
        TIncomePlan plan;
        plan.SetAttrValue("Name", name);
        plan.SetAttrValue("MoneyType", Rub);
        plan.SetAttrValue("Account", Account);
        for (const auto &[comm, total] : {std::pair{Salary, 100.0}, std::pair{Bonus, 50.0}}) {
            TCoatedObject *line = plan.Items->Add();
            line->SetAttrValue("Comm", comm);
            line->SetAttrValue("Qty", 1);
            line->SetAttrValue("Price", total);
        }
        plan.Save();
        return plan.Id();
    }
    // Stores a one-off event that belongs to the given plan. A start date in the past makes an
    // event that has already ended, which the tests use to tell valid events from the rest.
    TId SaveIncomeEvent(TId plan, TDateTime day)
    {
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", "CalendarIncome");
        e.SetAttrValue("Periodicity", qint32(ptOnce));
        e.SetAttrValue("StartDate", day);
        // The subject type is set before the subject is asked for, because the IncomePlan
        // attribute belongs to the income kind of subject.
        e.GetSubject()->SetAttrValue("IncomePlan", plan);
        e.Save();
        return e.Id();
    }
    // Collects the open forms of type C, matched by dynamic_cast, so forms of derived types count
    // too. A form in the middle of a forced close is passed over, which lets waits for an empty
    // list end without it.
    template <class C>
    QList<C *> Open() const
    {
        QList<C *> forms;
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *c = dynamic_cast<C *>(f); c && !c->IsForceClosing())
                forms << c;
        return forms;
    }
    // Opens a card for a new object, which the id 0 stands for, and lets the event queue run. The
    // result is null when no card came up or when it is of another type than C, hence the
    // assertion that follows in the tests.
    template <class C>
    C *OpenNew(const char *id)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, id, 0, nullptr, &card);
        PumpEvents();
        return dynamic_cast<C *>(card);
    }

    TId Rub = 0, Account = 0, Salary = 0, Bonus = 0, Shop = 0;
};

// The path from a reminder to an income: the occurrence's card is shown, its execute button opens
// an income card filled from the plan, and OK there stores the income, marks the reminder executed
// and links the two.
TEST_F(PlanWindows, AReminderCardExecutesIntoAnIncomeDatedOnItsDay)
{
    const TId plan = SaveIncomePlan();
    const TId event = SaveIncomeEvent(plan, Today());
    TCalendarEvent e;
    e.LoadById(event);
    TCalendarRemind r;
    r.InitFromEvent(e, Today());
    // The delay of two days separates the occurrence's own day from the day it was put off to;
    // with both on today the TransferDate check below could not tell which one the income took.
    r.SetAttrValue("DelayedDate", TDateTime(Today().Value + 2));
    r.Save();
    GetCalendarObjectCardManagerRegistry().ShowCard(Occurrence(event, Today(), r.Id()).get());
    PumpEvents();
    ASSERT_EQ(OpenCards().size(), 1);
    TfrmCalendarRemindCard *remindCard = OpenCards().first();
    // The plan as its processor renders it, in the money type's sign.
    auto *subjectFrame = remindCard->findChild<TfrCalendarPlan *>();
    ASSERT_TRUE(subjectFrame);
    EXPECT_EQ(subjectFrame->edPlan->text(), "Зарплата (150,00 руб.)");
    Shot(remindCard, "plan_remind_card.png");
    Click(remindCard->btnExecute);
    ASSERT_TRUE(WaitUntil([&] { return !Open<TfrmIncomeCard>().isEmpty(); }));
    TfrmIncomeCard *card = Open<TfrmIncomeCard>().first();
    auto *income = static_cast<TIncome *>(card->Object());
    EXPECT_EQ(income->GetAttrValue("TransferDate").AsDateTime(), TDateTime(Today().Value + 2));
    EXPECT_EQ(income->Account(), Account);
    EXPECT_EQ(income->Items->LoadedCount(), 2);
    Click(card->btnOK);
    ASSERT_TRUE(WaitUntil([&] { return Open<TfrmIncomeCard>().isEmpty(); }));
    EXPECT_TRUE(Cell("SELECT Executed FROM CalendarRemind WHERE Id = ?", {r.Id()}).AsBoolean());
    // The highest id stands for the income just saved, so the link must pair this reminder with
    // that row.
    EXPECT_EQ(Cell("SELECT Income FROM CalendarIncomeExecute WHERE CalendarRemind = ?", {r.Id()}).AsInt64(),
              Cell("SELECT MAX(Id) FROM Income").AsInt64());
}

// Executing from the list has no calendar occurrence behind it: the income takes today's date, and
// after OK there is an Income row but no CalendarIncomeExecute row.
TEST_F(PlanWindows, ThePlanListExecutesForTodayWithoutARecord)
{
    SaveIncomePlan();
    TfrmPlanList *list = nullptr;
    manager.OpenForm(QStringLiteral("IncomePlanList"), QString(), nullptr, list);
    PumpEvents();
    ASSERT_TRUE(list);
    // The execute action works on the current plan, and an id of 0 means there is none yet, so the
    // list gets time to select its row.
    ASSERT_TRUE(WaitUntil([&] { return list->GetCurrentId() != 0; }));
    Shot(list, "income_plan_list.png");
    list->aExecute->trigger();
    PumpEvents();
    ASSERT_EQ(Open<TfrmIncomeCard>().size(), 1);
    EXPECT_EQ(Open<TfrmIncomeCard>().first()->Object()->GetAttrValue("TransferDate").AsDateTime(), Date());
    Click(Open<TfrmIncomeCard>().first()->btnOK);
    ASSERT_TRUE(WaitUntil([&] { return Open<TfrmIncomeCard>().isEmpty(); }));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM Income").AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarIncomeExecute").AsInteger(), 0);
}

TEST_F(PlanWindows, ThePlanListNarrowsToTheChosenAccount)
{
    const TId other = NewAccount("Карта", Rub);
    const TId salary = SaveIncomePlan();
    // This plan has no account. It shows that choosing an account leaves out plans without one
    // instead of treating them as fitting.
    TIncomePlan free;
    free.SetAttrValue("Name", "Подработка");
    free.SetAttrValue("MoneyType", Rub);
    free.Save();
    TfrmIncomeExpensePlanList *list = nullptr;
    manager.OpenForm(QStringLiteral("IncomePlanList"), QString(), nullptr, list);
    PumpEvents();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lblAccount->text(), "Счет:");
    EXPECT_EQ(list->edAccount->text(), "(Все)");
    // Walks the collection by index until HasItem says no and keeps the list's order, so the
    // comparisons below check the order as well as the contents.
    const auto listed = [list] {
        TIdArray ids;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id();
        return ids;
    };
    EXPECT_EQ(listed(), (TIdArray{salary, free.Id()}));
    struct TCase
    {
        TVariant Account;
        TIdArray Listed;
    };
    // The cases run one after another on the same open list, so a filter must also replace the one
    // before it: the first account leaves the salary plan, the second leaves nothing, and Null
    // brings both plans back.
    for (const TCase &c : {TCase{Account, {salary}}, TCase{other, {}}, TCase{TVariant::Null(), {salary, free.Id()}}}) {
        list->Filter()->SetAttrValue("Account", c.Account);
        PumpEvents();
        EXPECT_EQ(listed(), c.Listed) << c.Account.AsString().toStdString();
    }
    list->Filter()->SetAttrValue("Account", Account);
    PumpEvents();
    EXPECT_EQ(list->edAccount->text(), "Кошелек");
    Shot(list, "income_plan_list_filtered.png");
}

// Checks that the frame keeps the plan's events between fillings of its menu: a second filling
// adds no reads, and a newly saved event makes the next filling read again. Reads are counted in
// the statement log of the storage that is the default when the card opens.
TEST_F(PlanWindows, ThePlanFrameReadsTheEventsOnceUntilEventsChange)
{
    const TId plan = SaveIncomePlan();
    SaveIncomeEvent(plan, TDateTime(Today().Value + 1));
    // A further connection to the fixture's database, made the default before the card opens so
    // that the statements of the frame pass through its log.
    auto logging = std::make_shared<TStatementLoggingStorage<TIBStorage>>();
    logging->Connect(QString(), Path, QString(), QString());
    SetDefaultStorage(logging);
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, "IncomePlanCard", plan, nullptr, &card);
    PumpEvents();
    ASSERT_TRUE(card);
    auto *frame = card->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar"));
    ASSERT_TRUE(frame);
    // Counts the logged statements whose text contains "CalendarEvent". How many one reading takes
    // does not matter, as the test compares counts with each other and expects no fixed number.
    const auto eventReads = [&logging] {
        int n = 0;
        for (const QString &sql : std::as_const(logging->Statements))
            n += sql.contains("CalendarEvent") ? 1 : 0;
        return n;
    };
    // Fills the menu as opening it would and counts the events in it: the actions that are not
    // separators, less the two fixed commands. With one event that is 3 - 2 = 1.
    const auto entries = [frame] {
        frame->pmCalendarPopup();
        int n = 0;
        for (QAction *a : frame->pmCalendar->actions())
            n += a->isSeparator() ? 0 : 1;
        return n - 2;
    };
    // Taken after the card has opened, so statements from the opening do not pass for reads by the
    // menu.
    const int before = eventReads();
    EXPECT_EQ(entries(), 1);
    const int first = eventReads();
    EXPECT_GT(first, before);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(eventReads(), first);
    // A new event of the plan: read again, once.
    SetDefaultStorage(Storage);
    // The event is saved with the fixture's own storage as the default, so the statements of the
    // save stay out of the log and the growth from first to second is the frame's reading.
    SaveIncomeEvent(plan, TDateTime(Today().Value + 2));
    EXPECT_EQ(entries(), 2);
    const int second = eventReads();
    EXPECT_GT(second, first);
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(eventReads(), second);
    // Closes the card while the test still holds the logging storage it was opened on.
    CloseAllForms();
}

TEST_F(PlanWindows, PlanCardsCarryTheCalendarFrame)
{
    auto *card = OpenNew<TfrmIncomePlanCard>("IncomePlanCard");
    ASSERT_TRUE(card);
    auto *frame = card->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->btnCalendar->text(), "Календарь");
    EXPECT_EQ(frame->btnCreateTarget->text(), "Выполнить");
    // A new plan: only the two commands.
    frame->pmCalendarPopup();
    QStringList items;
    for (QAction *a : frame->pmCalendar->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Новое событие...", "Все события..."}));
    card->GetEarnSpend()->SetAttrValue("Name", "Зарплата");
    card->AddCommodities({Salary, Bonus});
    EXPECT_EQ(card->GetEarnSpend()->Lines()->LoadedCount(), 2);
    Shot(card, "income_plan_card.png");

    // A stored plan lists its valid events by their period text, stored ones by id.
    const TId plan = SaveIncomePlan();
    SaveIncomeEvent(plan, TDateTime(Today().Value + 1));
    SaveIncomeEvent(plan, TDateTime(Today().Value - 5)); // ended before today: absent
    TfrmCard *stored = nullptr;
    TfrmCard::OpenCard(manager, "IncomePlanCard", plan, nullptr, &stored);
    PumpEvents();
    ASSERT_TRUE(stored);
    auto *storedFrame = stored->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar"));
    ASSERT_TRUE(storedFrame);
    storedFrame->pmCalendarPopup();
    items.clear();
    for (QAction *a : storedFrame->pmCalendar->actions())
        if (!a->isSeparator())
            items << a->text();
    // The two commands and tomorrow's event; had the ended event been listed, there would be four.
    // The commands come first, so the event stands at index 2.
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items.at(2).contains(DateToStr(TDateTime(Today().Value + 1)))) << items.at(2).toStdString();

    auto *expense = OpenNew<TfrmExpensePlanCard>("ExpensePlanCard");
    ASSERT_TRUE(expense);
    // The common trade place is set first, so the lines added next are expected to carry it
    // without being told their place one by one.
    expense->GetEarnSpend()->SetAttrValue("CommonTradePlace", Shop);
    expense->AddCommodities({Salary, Bonus});
    EXPECT_EQ(expense->GetEarnSpend()->Lines()->Line(1)->TradePlace(), Shop);
    // An empty choice adds no line and takes none away: the count stays at 2.
    expense->AddCommodities({});
    EXPECT_EQ(expense->GetEarnSpend()->Lines()->LoadedCount(), 2);
    Shot(expense, "expense_plan_card.png");
    auto *transfer = OpenNew<TfrmMoneyTransferPlanCard>("MoneyTransferPlanCard");
    ASSERT_TRUE(transfer);
    EXPECT_TRUE(transfer->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar")));
    Shot(transfer, "money_transfer_plan_card.png");
}

// One OK on the quick card must store a plan and its calendar event together. The date of the
// event is no attribute of the plan: it sits in an action attached to the card's object, which
// does its work when that object is saved.
TEST_F(PlanWindows, AQuickExpenseCardPutsItsPlanOnTheCalendarOnce)
{
    // Any message box fails the test instead of waiting for an answer.
    TDialogAnswerer answers;
    auto *card = OpenNew<TfrmCalendarFastExpenseCard>("CalendarFastExpenseCard");
    ASSERT_TRUE(card);
    ICalendarFastAction *fast = nullptr;
    // The assignment inside the condition leaves fast null if no attached action has the
    // interface, which the assertion below catches. It is a raw pointer and does not keep the
    // action alive; the attachment to the card's object does.
    for (const IAttachedObjectActionPtr &a : GetStoredObjectSaveAttacher()->GetActions(card->Object()))
        if ((fast = dynamic_cast<ICalendarFastAction *>(a.get())))
            break;
    ASSERT_TRUE(fast);
    fast->GetEventDate()->SetAttrValue("EventDate", EncodeDate(2024, 5, 12));
    card->GetEarnSpend()->SetAttrValue("Name", "Продукты");
    // The template has no default money type, which the plan requires.
    card->GetEarnSpend()->SetAttrValue("MoneyType", Rub);
    card->AddCommodities({Salary});
    Shot(card, "calendar_fast_expense_card.png");
    Click(card->btnOK);
    ASSERT_TRUE(WaitUntil([&] { return Open<TfrmCalendarFastExpenseCard>().isEmpty(); }));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ExpensePlan").AsInteger(), 1);
    const TId plan = Cell("SELECT Id FROM ExpensePlan").AsInt64();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarEvent").AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT StartDate FROM CalendarEvent").AsDateTime(), EncodeDate(2024, 5, 12));
    // A one-off event ends on the day it starts, so both columns hold the chosen 12 May 2024.
    EXPECT_EQ(Cell("SELECT EndDate FROM CalendarEvent").AsDateTime(), EncodeDate(2024, 5, 12));
    EXPECT_EQ(Cell("SELECT Periodicity FROM CalendarEvent").AsInteger(), qint32(ptOnce));
    EXPECT_EQ(Cell("SELECT SubjectType FROM CalendarEvent").AsString(), "CalendarExpense");
    EXPECT_EQ(Cell("SELECT ExpensePlan FROM CalendarExpense").AsInt64(), plan);
}

// The same action without a card, attached to a plan by hand. It checks the two limits of the
// action: no save without a date, and no second event when the plan is saved again.
TEST_F(PlanWindows, TheFastActionWantsADateAndActsOnlyOnTheFirstSave)
{
    TExpensePlan plan;
    plan.SetAttrValue("Name", "Продукты");
    plan.SetAttrValue("MoneyType", Rub);
    auto action = std::make_shared<TCalendarFastExpenseAction>();
    GetStoredObjectSaveAttacher()->Attach(&plan, action);
    // The missing event date stops the whole save: the exception leaves no ExpensePlan row behind,
    // so a plan cannot end up stored without the event it was meant to have.
    EXPECT_THROW(plan.Save(), EFieldRequired);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM ExpensePlan").AsInteger(), 0);
    action->GetEventDate()->SetAttrValue("EventDate", EncodeDate(2024, 5, 12));
    plan.Save();
    // The name is changed so that the second save has something to write; the counts below must
    // still be 1.
    plan.SetAttrValue("Name", "Продукты на неделю");
    plan.Save();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarEvent").AsInteger(), 1);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarExpense").AsInteger(), 1);
}

// "Все события..." lists the events of this plan alone under a caption that names it; the list's
// filter, saved and restored with its settings, keeps to the plan.
TEST_F(PlanWindows, AllEventsOfAPlanListItsEventsAloneUnderItsName)
{
    // The settings are tied to the form class before the first list opens, so that closing it
    // stores the filter and the next opening restores it.
    AssociateFormSettings<TfrmCalendarEventList, TListSettings>(manager);
    RegisterCalendarEventForPlanList(manager);
    const TId salary = SaveIncomePlan();
    const TId other = SaveIncomePlan("Аренда");
    const TId first = SaveIncomeEvent(salary, TDateTime(Today().Value + 1));
    const TId ended = SaveIncomeEvent(salary, TDateTime(Today().Value - 5));
    // An event of the other plan on the same day as first: it is valid too, so its absence from
    // the list can come from the plan condition alone.
    SaveIncomeEvent(other, TDateTime(Today().Value + 1));
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, "IncomePlanCard", salary, nullptr, &card);
    PumpEvents();
    ASSERT_TRUE(card);
    auto *frame = card->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar"));
    ASSERT_TRUE(frame);
    const auto listed = [](TfrmList *list) {
        TIdArray ids;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << list->Collection()->GetItem(i)->GetAttrValue("Id").AsInt64();
        // Sorting takes the list's own order out of the comparison. The expected {first, ended} is
        // in ascending order because first was saved earlier.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Gives null unless exactly one list is open, so a second window for the plan would fail the
    // assertions as surely as a missing one.
    const auto openList = [this] {
        const QList<TfrmCalendarEventForPlanList *> lists = Open<TfrmCalendarEventForPlanList>();
        return lists.size() == 1 ? lists.first() : nullptr;
    };
    {
        TDialogAnswerer answers; // a stored plan is not asked to be saved
        frame->miShowAllEvents->trigger();
        PumpEvents();
    }
    TfrmCalendarEventForPlanList *list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Key(), IdToStr(salary));
    // "События" lower-cased into the frame, then the first letter raised again.
    EXPECT_EQ(list->windowTitle(), "События для шаблона \"Зарплата (150,00 руб.)\"");
    EXPECT_EQ(listed(list), (TIdArray{first, ended}));
    Shot(list, "calendar_event_for_plan_list.png");

    // Narrowing to valid events drops the one that ended five days ago, and the other plan's event
    // for tomorrow must not slip in.
    list->GetFilter()->SetAttrValue("ValidOnly", true);
    PumpEvents();
    EXPECT_EQ(listed(list), TIdArray{first});
    ASSERT_TRUE(list->CloseForm());
    PumpEvents();
    frame->miShowAllEvents->trigger();
    PumpEvents();
    // The window is looked up again, because the old pointer belongs to the list that was closed.
    list = openList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->GetFilter()->GetAttrValue("ValidOnly").AsBoolean());
    EXPECT_EQ(listed(list), TIdArray{first});
}

// "Новое событие..." makes an event of this plan, its subject fixed; a new plan is saved first,
// and a "Нет" to that question ends both commands with nothing opened.
TEST_F(PlanWindows, TheNewEventOfAPlanIsOfThatPlanAndANewPlanIsSavedFirst)
{
    RegisterCalendarEventForPlanList(manager);
    auto *card = OpenNew<TfrmIncomePlanCard>("IncomePlanCard");
    ASSERT_TRUE(card);
    auto *frame = card->findChild<TfrPlanCalendar *>(QStringLiteral("frPlanCalendar"));
    ASSERT_TRUE(frame);
    card->GetEarnSpend()->SetAttrValue("Name", "Премия");
    card->GetEarnSpend()->SetAttrValue("MoneyType", Rub);
    card->AddCommodities({Bonus});
    // Both commands need a stored plan, so both ask to save it. AllAnswered proves that the
    // question really came up, and did not just go unasked.
    for (QAction *command : {frame->miCreateEvent, frame->miShowAllEvents}) {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::No);
        command->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered()) << command->text().toStdString();
    }
    EXPECT_TRUE(Open<TfrmCalendarEventCard>().isEmpty());
    EXPECT_TRUE(Open<TfrmCalendarEventForPlanList>().isEmpty());
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM IncomePlan").AsInteger(), 0);

    {
        TDialogAnswerer answers;
        answers.ThenClick(QMessageBox::Yes);
        frame->miCreateEvent->trigger();
        PumpEvents();
        EXPECT_TRUE(answers.AllAnswered());
    }
    ASSERT_EQ(Cell("SELECT COUNT(*) FROM IncomePlan").AsInteger(), 1);
    // The id is read after the save, when the card's object already carries the id of its stored
    // row.
    const TId plan = card->Object()->Id();
    EXPECT_EQ(Cell("SELECT Id FROM IncomePlan").AsInt64(), plan);
    ASSERT_EQ(Open<TfrmCalendarEventCard>().size(), 1);
    TfrmCalendarEventCard *eventCard = Open<TfrmCalendarEventCard>().first();
    EXPECT_EQ(eventCard->GetEvent()->SubjectType(), "CalendarIncome");
    EXPECT_EQ(eventCard->GetEvent()->GetSubject()->GetAttrValue("IncomePlan").AsInt64(), plan);
    auto *subjectFrame = eventCard->findChild<TfrCalendarPlan *>();
    ASSERT_TRUE(subjectFrame);
    EXPECT_TRUE(subjectFrame->edPlan->ReadOnly()); // the subject is fixed
    // The total is zero because AddCommodities was given a commodity and no price.
    EXPECT_EQ(subjectFrame->edPlan->text(), "Премия (0,00 руб.)");
    Shot(eventCard, "plan_new_event_card.png");
    // The unsaved event is already an entry of the plan's menu; saved, it is one entry still.
    frame->pmCalendarPopup();
    // Four actions: the two commands, a separator and the single event.
    EXPECT_EQ(frame->pmCalendar->actions().size(), 4);
    Click(eventCard->btnOK);
    ASSERT_TRUE(WaitUntil([&] { return Open<TfrmCalendarEventCard>().isEmpty(); }));
    EXPECT_EQ(Cell("SELECT IncomePlan FROM CalendarIncome").AsInt64(), plan);
    frame->pmCalendarPopup();
    EXPECT_EQ(frame->pmCalendar->actions().size(), 4);
}

// The plan button of an event's plan subject: "new plan" until the event has one, which the
// new plan's OK gives it; then it opens that plan's card. A plan picked in the editor turns it too.
TEST_F(PlanWindows, ThePlanSubjectsButtonMakesANewPlanOrShowsTheChosenOne)
{
    // A second stored plan, needed for the last step, where it is picked in place of the newly
    // made one. It is also why the new plan is looked up by name further down.
    const TId rent = SaveIncomePlan("Аренда");
    TfrmCalendarEventCard *eventCard = OpenEventCard(manager, "CalendarIncome", false);
    PumpEvents();
    ASSERT_TRUE(eventCard);
    auto *frame = eventCard->findChild<TfrCalendarPlan *>();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->edPlan->ReadOnly());
    EXPECT_EQ(frame->sbPlan->defaultAction(), frame->aNewPlan);
    frame->aNewPlan->trigger();
    PumpEvents();
    ASSERT_EQ(Open<TfrmIncomePlanCard>().size(), 1);
    TfrmIncomePlanCard *planCard = Open<TfrmIncomePlanCard>().first();
    planCard->GetEarnSpend()->SetAttrValue("Name", "Премия");
    planCard->GetEarnSpend()->SetAttrValue("MoneyType", Rub);
    planCard->AddCommodities({Bonus});
    Click(planCard->btnOK);
    ASSERT_TRUE(WaitUntil([&] { return Open<TfrmIncomePlanCard>().isEmpty(); }));
    const TId bonus = Cell("SELECT Id FROM IncomePlan WHERE Name = 'Премия'").AsInt64();
    ASSERT_NE(bonus, 0);
    // Nobody picked the plan in the event card: OK on the plan card passed its id to the subject.
    EXPECT_EQ(eventCard->GetEvent()->GetSubject()->GetAttrValue("IncomePlan").AsInt64(), bonus);
    EXPECT_EQ(frame->sbPlan->defaultAction(), frame->aShowPlan);
    EXPECT_EQ(frame->edPlan->text(), "Премия (0,00 руб.)");
    Shot(eventCard, "plan_subject_frame.png");
    frame->aShowPlan->trigger();
    PumpEvents();
    ASSERT_EQ(Open<TfrmIncomePlanCard>().size(), 1);
    EXPECT_EQ(Open<TfrmIncomePlanCard>().first()->Object()->Id(), bonus);
    // Closed so that the later check for a single open plan card counts the card of the other plan
    // alone.
    Open<TfrmIncomePlanCard>().first()->ForceClose();
    PumpEvents();

    // Cleared, the button makes a new plan again; a plan picked in the editor is the one it shows.
    frame->codSubject->Edit();
    // The field is changed through the data set, the way an editor does it. Nothing is posted
    // between the steps, so the button has to follow the field while the record is still being
    // edited.
    frame->codSubject->FieldByName("IncomePlan")->Clear();
    PumpEvents();
    EXPECT_EQ(frame->sbPlan->defaultAction(), frame->aNewPlan);
    frame->codSubject->FieldByName("IncomePlan")->SetValue(rent);
    PumpEvents();
    EXPECT_EQ(frame->sbPlan->defaultAction(), frame->aShowPlan);
    frame->aShowPlan->trigger();
    PumpEvents();
    ASSERT_EQ(Open<TfrmIncomePlanCard>().size(), 1);
    // The id must be that of the plan picked last, not of the one the button showed before.
    EXPECT_EQ(Open<TfrmIncomePlanCard>().first()->Object()->Id(), rent);
}

} // namespace
