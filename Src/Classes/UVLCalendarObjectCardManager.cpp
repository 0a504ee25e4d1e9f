/*
 * Keeps one card manager per class and finds the one for an object by walking up its class chain.
 * ShowCard turns a failed search into an exception.
 */
#include "UVLCalendarObjectCardManager.h"

#include "UKException.h"

ICalendarObjectCardManagerPtr TCalendarObjectCardManagerRegistry::RegisterManager(
    const TClass *cls, const ICalendarObjectCardManagerPtr &manager)
{
    // Read before the insert overwrites it, so that the caller can put the earlier manager back.
    ICalendarObjectCardManagerPtr previous = m_managers.value(cls);
    m_managers.insert(cls, manager);
    return previous;
}

void TCalendarObjectCardManagerRegistry::UnregisterManager(const TClass *cls)
{
    m_managers.remove(cls);
}

ICalendarObjectCardManagerPtr TCalendarObjectCardManagerRegistry::FindManager(const TClass *cls) const
{
    for (const TClass *c = cls; c; c = c->ClassParent()) {
        // A null manager stored for a class counts as none, and the search goes on to the parent.
        if (ICalendarObjectCardManagerPtr found = m_managers.value(c))
            return found;
        // Tested after the lookup, so a manager registered for TCalendarObject itself still serves
        // as the fallback.
        if (c == TCalendarObject::StaticClass())
            break;
    }
    return nullptr;
}

void TCalendarObjectCardManagerRegistry::ShowCard(TCalendarObject *object)
{
    const ICalendarObjectCardManagerPtr manager = object ? FindManager(object->ClassType()) : nullptr;
    if (!manager)
        throw EKernel(QStringLiteral("No card manager for the calendar object class %1")
                          .arg(object ? object->ClassName() : QStringLiteral("(nil)")));
    manager->ShowCard(object);
}

TCalendarObjectCardManagerRegistry &GetCalendarObjectCardManagerRegistry()
{
    static TCalendarObjectCardManagerRegistry registry;
    return registry;
}
