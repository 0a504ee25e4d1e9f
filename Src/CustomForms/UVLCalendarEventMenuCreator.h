#pragma once
// The "new" menu of the calendar and the event list: one item per kind of
// event subject, then the quick income and expense cards.

#include "UKCoatedObject.h"
#include "UKFormManager.h"
#include "UVLType.h"

#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>

class QMenu;

// The date a quick card's new plan is due on.
class TCalendarFastActionEventDate : public TCoatedObject
{
    K_COATED(TCalendarFastActionEventDate, TCoatedObject)
public:
    TDateTime EventDate;
    static void Published(TPublisher<TCalendarFastActionEventDate> &p)
    {
        p.Field("EventDate", &TCalendarFastActionEventDate::EventDate);
    }
};

// An action the quick cards attach to their new plan.
class ICalendarFastAction : public IInterface
{
public:
    virtual TCalendarFastActionEventDate *GetEventDate() = 0;
};

class TCalendarEventMenuCreator : public QObject
{
    Q_OBJECT
public:
    // Adjusts the date new objects take (today until then).
    using TDateEvent = std::function<void(TCalendarEventMenuCreator *sender, TDateTime &date)>;

    // Fills the menu at once; the menu owns the creator.
    TCalendarEventMenuCreator(QMenu *menu, TFormManager &manager, TDateEvent onDate = {});

    QStringList ClassNames;
    QList<QPair<QString, QString>> FastCards; // caption, form id

    void SubjectItemClick(int index);
    void FastItemClick(int index);

private:
    TDateTime EventDate();
    TFormManager &m_manager;
    TDateEvent m_onDate;
};
