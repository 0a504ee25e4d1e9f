#pragma once
// The card-manager registry: windows hand a calendar object here and the
// manager registered for its class (or the nearest ancestor) opens its card,
// so that they never name the cards themselves.

#include "UVLCalendar.h"

#include <QHash>
#include <memory>

class ICalendarObjectCardManager : public IInterface
{
public:
    virtual void ShowCard(TCalendarObject *object) = 0;
};
using ICalendarObjectCardManagerPtr = std::shared_ptr<ICalendarObjectCardManager>;

class TCalendarObjectCardManagerRegistry
{
public:
    // A later manager for the same class replaces the earlier one, which it answers (nil when none).
    ICalendarObjectCardManagerPtr RegisterManager(const TClass *cls, const ICalendarObjectCardManagerPtr &manager);
    void UnregisterManager(const TClass *cls);
    // The manager of the class or its nearest ancestor up to TCalendarObject; nil when none.
    ICalendarObjectCardManagerPtr FindManager(const TClass *cls) const;
    // An object without a manager is a programming error (EKernel).
    void ShowCard(TCalendarObject *object);

private:
    QHash<const TClass *, ICalendarObjectCardManagerPtr> m_managers;
};

TCalendarObjectCardManagerRegistry &GetCalendarObjectCardManagerRegistry();
