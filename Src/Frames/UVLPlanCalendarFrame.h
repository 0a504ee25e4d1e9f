#pragma once
// The plan cards' calendar frame: "Выполнить" opens the document the plan is
// a template of, "Календарь" lists the plan's events (stored ones and open
// event cards) and makes a new one. Frames enter the plan cards through a form
// listener, by the plan card's form id.

#include "UKNotifier.h"
#include "UVLCalendarPlan.h"

#include <QFrame>
#include <QList>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;
class TfrmCard;
class TFormManager;

// A plan-card frame class: the plan card that carries it, the document card and the processor.
struct TPlanCalendarFrameClass
{
    QString PlanCardId;
    QString TargetCardId;
    const TCalendarPlanProcessor *Processor = nullptr;
};

class TPlanCalendarFrameRegistry
{
public:
    TPlanCalendarFrameRegistry();
    void RegisterFrame(const TPlanCalendarFrameClass &cls);
    // By the plan card's form id (compared exactly); nil when none.
    const TPlanCalendarFrameClass *FindByCardFormId(const QString &planCardId) const;
    // The first class whose processor serves exactly PlanClass; nil when none.
    const TPlanCalendarFrameClass *FindByPlanClass(const TStoredRecordClass *planClass) const;
    // Puts a frame into every plan card opened by Manager.
    void Listen(TFormManager &manager);

private:
    QList<TPlanCalendarFrameClass> m_classes;
};

TPlanCalendarFrameRegistry &GetPlanCalendarFrameRegistry();

class TfrPlanCalendar : public QFrame
{
    Q_OBJECT
public:
    TfrPlanCalendar(TfrmCard *card, const TPlanCalendarFrameClass &frameClass, TFormManager &manager);
    ~TfrPlanCalendar() override;

    QToolButton *btnCalendar;
    QMenu *pmCalendar;
    QAction *miCreateEvent;
    QAction *miShowAllEvents;
    QPushButton *btnCreateTarget;

    // Opens a new card of the frame class's document, filled from the plan and dated Date; answers it.
    static TfrmCard *ExecutePlan(const TPlanCalendarFrameClass &frameClass, TStoredObject *plan, TDateTime date,
                                 TFormManager &manager);
    // The same, dated the reminder's day; the document's first save marks the reminder executed.
    static TfrmCard *ExecutePlanReminder(const TPlanCalendarFrameClass &frameClass, TStoredObject *plan,
                                         TCalendarRemind *remind, TFormManager &manager);

    // Rebuilds the menu: the two commands, then the plan's valid events by period text.
    void pmCalendarPopup();
    void miCreateEventClick();
    void miShowAllEventsClick();
    void btnCreateTargetClick();

private:
    struct TEntry
    {
        TId EventId = 0;
        QString Text;
        QWidget *Card = nullptr; // an open event card, nil for a stored event
    };
    const TCalendarPlanKind &Kind() const;
    void OpenEntry(int index);
    // Reads the plan's valid stored events once, until events change.
    void LoadEvents();
    void EventsChanged(const TNotification &notification);

    TfrmCard *m_card;
    TPlanCalendarFrameClass m_class;
    TFormManager &m_manager;
    QList<TEntry> m_entries;
    std::unique_ptr<TStoredCollection> m_events;
    bool m_loaded = false;
    TId m_loadedPlan = 0;
};
