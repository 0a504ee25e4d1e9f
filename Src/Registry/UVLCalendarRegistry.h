#pragma once
// Registry data modules of calendar events, their subjects (the note among
// them) and reminders.

#include "UKRegistryTypes.h"
#include "UKVersionedObjectRegistry.h"

// Base of the subject modules: the link back to the event.
class TdmCalendarEventSubjectRegistry : public TdmRegistryItem
{
    K_CLASS(TdmCalendarEventSubjectRegistry, TdmRegistryItem)
public:
    TdmCalendarEventSubjectRegistry();
};

class TdmCalendarNoteRegistry : public TdmCalendarEventSubjectRegistry
{
    K_CLASS(TdmCalendarNoteRegistry, TdmCalendarEventSubjectRegistry)
public:
    TdmCalendarNoteRegistry();
};

class TdmCalendarEventRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmCalendarEventRegistry, TdmVersionedObjectRegistry)
public:
    TdmCalendarEventRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtCalendarEvent;
    // One value per registered subject class: its table name, captioned with its ObjectName.
    const std::shared_ptr<TRegistryEnumType> retSubjectType = std::make_shared<TRegistryEnumType>();
};

class TdmCalendarRemindRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmCalendarRemindRegistry, TdmVersionedObjectRegistry)
public:
    TdmCalendarRemindRegistry();
    const std::shared_ptr<TRegistryReferenceType> rrtCalendarRemind;
};
