/*
 * Ties plan cards to the calendar and to the documents that plans produce. Static initialisation
 * registers three card pairings and a form listener; when a card with a registered form id opens,
 * the listener builds a frame for it. The frame works on the card's current plan object. When the
 * menu is about to show, it merges open event cards with stored events into m_entries, and the
 * menu actions refer to that list by index. Event notifications only mark the stored collection
 * stale, so the next popup reads it again.
 */
#include "UVLPlanCalendarFrame.h"

#include "UKApplication.h"
#include "UKCard.h"
#include "UKFormManager.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendarEventCard.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCalendarMoneyTransferPlan.h"

#include <QBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace {

class TPlanCardListener final : public IUniqueFormListener
{
public:
    explicit TPlanCardListener(TFormManager &manager)
        : m_manager(manager)
    {
    }
    void FormEvent(TfrmUnique *form, int event) override
    {
        // Registration() may be null, so it is tested before its Id is used to look up the frame
        // class.
        if (event != feOpened || !form->Registration())
            return;
        const TPlanCalendarFrameClass *cls =
            GetPlanCalendarFrameRegistry().FindByCardFormId(form->Registration()->Id);
        auto *card = dynamic_cast<TfrmCard *>(form);
        if (!cls || !card)
            return;
        // The card is the frame's parent and frees it. The frame keeps its own copy of cls, so it
        // does not rely on the registry's list staying in place. Index 0 puts it before the
        // buttons already in the row.
        auto *frame = new TfrPlanCalendar(card, *cls, m_manager);
        if (QLayout *buttons = card->pnlButtons->layout())
            if (auto *row = qobject_cast<QBoxLayout *>(buttons->itemAt(buttons->count() - 1)->layout()))
                row->insertWidget(0, frame);
    }

private:
    TFormManager &m_manager;
};

} // namespace

TPlanCalendarFrameRegistry::TPlanCalendarFrameRegistry() = default;

void TPlanCalendarFrameRegistry::RegisterFrame(const TPlanCalendarFrameClass &cls)
{
    m_classes.append(cls);
}

// The result points into m_classes, so it should not be kept across a later RegisterFrame, which
// may move the elements.
const TPlanCalendarFrameClass *TPlanCalendarFrameRegistry::FindByCardFormId(const QString &planCardId) const
{
    for (const TPlanCalendarFrameClass &cls : m_classes)
        if (cls.PlanCardId == planCardId)
            return &cls;
    return nullptr;
}

// Compares class pointers, so a plan class derived from a registered one is not found. Processor
// is used without a null test; each registered class must have one.
const TPlanCalendarFrameClass *TPlanCalendarFrameRegistry::FindByPlanClass(const TStoredRecordClass *planClass) const
{
    for (const TPlanCalendarFrameClass &cls : m_classes)
        if (cls.Processor->GetPlanClass() == planClass)
            return &cls;
    return nullptr;
}

void TPlanCalendarFrameRegistry::Listen(TFormManager &manager)
{
    manager.AddFormListener(std::make_shared<TPlanCardListener>(manager));
}

TPlanCalendarFrameRegistry &GetPlanCalendarFrameRegistry()
{
    // Built on the first call, so static initialisers in other source files can register frames
    // whatever order they run in.
    static TPlanCalendarFrameRegistry registry;
    return registry;
}

TfrPlanCalendar::TfrPlanCalendar(TfrmCard *card, const TPlanCalendarFrameClass &frameClass, TFormManager &manager)
    : QFrame(card)
    , m_card(card)
    , m_class(frameClass)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("frPlanCalendar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    btnCalendar = new QToolButton(this);
    btnCalendar->setObjectName(QStringLiteral("btnCalendar"));
    btnCalendar->setText(KTr("Календарь"));
    // The button has no click action of its own: pressing it opens the menu at once.
    btnCalendar->setPopupMode(QToolButton::InstantPopup);
    btnCalendar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pmCalendar = new QMenu(btnCalendar);
    pmCalendar->setObjectName(QStringLiteral("pmCalendar"));
    miCreateEvent = pmCalendar->addAction(KTr("Новое событие..."));
    miCreateEvent->setObjectName(QStringLiteral("miCreateEvent"));
    miShowAllEvents = pmCalendar->addAction(KTr("Все события..."));
    miShowAllEvents->setObjectName(QStringLiteral("miShowAllEvents"));
    btnCalendar->setMenu(pmCalendar);
    btnCreateTarget = new QPushButton(KTr("Выполнить"), this);
    btnCreateTarget->setObjectName(QStringLiteral("btnCreateTarget"));
    layout->addWidget(btnCalendar);
    layout->addWidget(btnCreateTarget);
    // aboutToShow comes before the menu is displayed, so the user sees the entries rebuilt by this
    // very call.
    connect(pmCalendar, &QMenu::aboutToShow, this, Guarded([this] { pmCalendarPopup(); }));
    connect(miCreateEvent, &QAction::triggered, this, Guarded([this] { miCreateEventClick(); }));
    connect(miShowAllEvents, &QAction::triggered, this, Guarded([this] { miShowAllEventsClick(); }));
    connect(btnCreateTarget, &QPushButton::clicked, this, Guarded([this] { btnCreateTargetClick(); }));
    GetNotifier().Subscribe(TCalendarEvent::GetTableName(),
                            TNotificationHandler::Of(this, &TfrPlanCalendar::EventsChanged));
}

// Takes back the constructor's subscription. The notifier outlives the frame, and would otherwise
// hold a handler bound to a destroyed object.
TfrPlanCalendar::~TfrPlanCalendar()
{
    GetNotifier().Unsubscribe(TCalendarEvent::GetTableName(),
                              TNotificationHandler::Of(this, &TfrPlanCalendar::EventsChanged));
}

void TfrPlanCalendar::EventsChanged(const TNotification &)
{
    // Only the flag changes here. However many events are saved between two popups, they cost one
    // read, made by LoadEvents when the menu next opens.
    m_loaded = false;
}

// The cache is keyed by plan id as well as by the flag. A new plan first loads as id 0 with no
// events; once saved as, say, 15, the ids differ and the query runs although no event has changed.
void TfrPlanCalendar::LoadEvents()
{
    const TId planId = m_card->Object()->Id();
    // A plan saved since the last read has other events to show.
    if (m_loaded && m_loadedPlan == planId)
        return;
    m_loaded = true;
    m_loadedPlan = planId;
    const IStoragePtr &storage = m_card->Object()->Storage();
    // The new collection is made before the test for id 0, so pmCalendarPopup can walk m_events
    // even when the plan is unsaved.
    m_events = TStoredRecordCollection::CreateInStorage<TStoredCollection>(storage, TCalendarEvent::CoatedClass());
    if (planId == 0)
        return;
    const TCalendarPlanKind &kind = Kind();
    // Selects events whose subject refers to this plan and which satisfy the validity condition,
    // the stored counterpart of the IsValid test that pmCalendarPopup makes on open cards.
    IQueryPtr q = TCalendarEvent::StoredClass()->CreateSelectQuery(
        QString(),
        AndConditions(kind.SubjectClass->GetTableName() + QStringLiteral("*-") + kind.PlanAttrName
                          + QStringLiteral(" = :Id"),
                      TCalendarEvent::GetValidCondition(QString())),
        storage);
    q->SetParamValueByName(QStringLiteral("Id"), planId);
    m_events->OpenQuery(q);
}

// The lookup result is dereferenced without a test, so the plan class of a registered processor
// must have a calendar plan kind.
const TCalendarPlanKind &TfrPlanCalendar::Kind() const
{
    return *FindCalendarPlanKind(FindPlanSubjectClass(m_class.Processor->GetPlanClass()));
}

// Id 0 asks for a new document. The result is null when no card was opened, and FillTarget is
// skipped when the card has no object, so callers must test both, as ExecutePlanReminder does.
TfrmCard *TfrPlanCalendar::ExecutePlan(const TPlanCalendarFrameClass &frameClass, TStoredObject *plan, TDateTime date,
                                       TFormManager &manager)
{
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, frameClass.TargetCardId, 0, nullptr, &card);
    if (card && card->Object())
        frameClass.Processor->FillTarget(plan, card->Object(), date);
    return card;
}

TfrmCard *TfrPlanCalendar::ExecutePlanReminder(const TPlanCalendarFrameClass &frameClass, TStoredObject *plan,
                                               TCalendarRemind *remind, TFormManager &manager)
{
    // The document is filled first and the executor attached afterwards, to the same object that
    // the card will save. If no card or object came back, nothing is attached.
    TfrmCard *card = ExecutePlan(frameClass, plan, remind->DelayedDate, manager);
    if (card && card->Object())
        GetStoredObjectSaveAttacher()->Attach(card->Object(),
                                              std::make_shared<TCalendarPlanRemindExecutor>(plan, remind->Id()));
    return card;
}

void TfrPlanCalendar::btnCreateTargetClick()
{
    // Unlike the two menu commands, this does not ask for the plan to be saved: the document is
    // filled from the card's object as it stands, edits included.
    ExecutePlan(m_class, m_card->Object(), Date(), m_manager);
}

// Open cards are collected first and take precedence over stored rows. With stored events 5, 7 and
// 9, and 7 open in a card, the list starts as 7, gains 5 and 9, and is sorted to 5, 7, 9; new
// events without an id follow.
void TfrPlanCalendar::pmCalendarPopup()
{
    m_entries.clear();
    const TCalendarPlanKind &kind = Kind();
    const TId planId = m_card->Object()->Id();
    const QString subjectType = kind.SubjectClass->GetTableName();
    QList<TId> noted;
    QList<TEntry> unsaved;
    for (TfrmUnique *form : m_manager.AllInstances()) {
        auto *eventCard = dynamic_cast<TfrmCalendarEventCard *>(form);
        TCalendarEvent *event = eventCard ? eventCard->GetEvent() : nullptr;
        // An unsaved plan has id 0 and cannot be matched with an event, so it passes over all the
        // cards.
        if (!event || event->SubjectType() != subjectType || planId == 0 || !event->IsValid())
            continue;
        TCalendarEventSubject *subject = event->GetSubject();
        const TVariant plan = subject ? subject->GetAttrValue(kind.PlanAttrName) : TVariant::Null();
        if (plan.IsNullOrEmpty() || plan.AsInt64() != planId)
            continue;
        // The text comes from the card's own event object, so a period edited but not yet saved
        // shows in the menu.
        TEntry entry{event->Id(), event->GetPeriodText(), eventCard};
        if (event->Id() == 0)
            unsaved << entry;
        else {
            noted << event->Id();
            m_entries << entry;
        }
    }
    LoadEvents();
    for (int i = 0; m_events->HasItem(i); ++i) {
        auto *event = static_cast<TCalendarEvent *>(m_events->GetObject(i));
        // An event already taken from an open card is skipped, otherwise it would be listed twice,
        // perhaps with two different periods.
        if (!noted.contains(event->Id()))
            m_entries << TEntry{event->Id(), event->GetPeriodText(), nullptr};
    }
    // Sorting is done before the unsaved events are appended, because their id of 0 would put them
    // first.
    std::sort(m_entries.begin(), m_entries.end(), [](const TEntry &a, const TEntry &b) { return a.EventId < b.EventId; });
    m_entries << unsaved;
    // Indexes 0 and 1 are the permanent commands; what follows is the separator and entries of the
    // previous popup. With three old events there are six actions, and 2 to 5 go. The loop walks a
    // copy of the list, so removing an action does not shift the indexes.
    const QList<QAction *> actions = pmCalendar->actions();
    for (int i = 2; i < actions.size(); ++i) {
        pmCalendar->removeAction(actions.at(i));
        actions.at(i)->deleteLater();
    }
    if (m_entries.isEmpty())
        return;
    pmCalendar->addSeparator();
    for (int i = 0; i < m_entries.size(); ++i) {
        QAction *a = pmCalendar->addAction(m_entries.at(i).Text);
        a->setData(i);
        // The index is captured by value. It stays right because m_entries and these actions are
        // rebuilt together, in this method alone.
        connect(a, &QAction::triggered, this, Guarded([this, i] { OpenEntry(i); }));
    }
}

// An event that is already open is brought forward rather than opened from the storage again,
// which also serves unsaved events, as they have no id to open by.
void TfrPlanCalendar::OpenEntry(int index)
{
    const TEntry &entry = m_entries.at(index);
    if (entry.Card) {
        if (auto *card = qobject_cast<TfrmUnique *>(entry.Card); card && card->SubWindow()) {
            // showNormal also restores a minimised subwindow, which setting the focus alone would
            // not do.
            card->SubWindow()->showNormal();
            card->SubWindow()->setFocus();
        }
        entry.Card->activateWindow();
        return;
    }
    TfrmCard::OpenCard(m_manager, QStringLiteral("CalendarEventCard"), entry.EventId, nullptr);
}

void TfrPlanCalendar::miCreateEventClick()
{
    // Saving comes before the id is read: the event refers to its plan by id, and an unsaved plan
    // has only 0.
    m_card->RequireSaved(true);
    const TCalendarPlanKind &kind = Kind();
    const TId planId = m_card->Object()->Id();
    if (TfrmCalendarEventCard *card = OpenEventCard(m_manager, kind.SubjectClass->GetTableName(), true))
        if (TCalendarEventSubject *subject = card->GetEvent()->GetSubject())
            subject->SetAttrValue(kind.PlanAttrName, planId);
}

void TfrPlanCalendar::miShowAllEventsClick()
{
    m_card->RequireSaved(true);
    const TCalendarPlanKind &kind = Kind();
    // The list form is given the position of the subject class in the registry, not the class
    // itself: a class registered third gives 2, and one that is not found gives -1.
    const int subjectIndex = [&kind] {
        const TCalendarEventSubjectRegistry &subjects = GetCalendarEventSubjectRegistry();
        for (int i = 0; i < subjects.GetCount(); ++i)
            if (subjects.GetItem(i).StoredClass == kind.SubjectClass)
                return i;
        return -1;
    }();
    m_manager.OpenForm(QStringLiteral("CalendarEventForPlanList"), IdToStr(m_card->Object()->Id()), nullptr, nullptr,
                       {subjectIndex, m_class.Processor->GetPlanText(m_card->Object())});
}

namespace {
// The initialiser runs for its side effects; the constant only gives it a place to run. Classes
// are looked up as cards open, so a pairing registered after Listen is found too.
const bool UVLPlanCalendarFrameRegistered = [] {
    TPlanCalendarFrameRegistry &r = GetPlanCalendarFrameRegistry();
    r.RegisterFrame({QStringLiteral("IncomePlanCard"), QStringLiteral("IncomeCard"),
                     TCalendarIncomePlanProcessor::Instance()});
    r.RegisterFrame({QStringLiteral("ExpensePlanCard"), QStringLiteral("ExpenseCard"),
                     TCalendarExpensePlanProcessor::Instance()});
    r.RegisterFrame({QStringLiteral("MoneyTransferPlanCard"), QStringLiteral("MoneyTransferCard"),
                     TCalendarMoneyTransferPlanProcessor::Instance()});
    r.Listen(GetFormManager());
    return true;
}();
} // namespace

#include "moc_UVLPlanCalendarFrame.cpp"
