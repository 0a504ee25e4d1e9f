/*
 * Registers notes as an event subject and as a calendar object class at program start, and limits
 * their text to 128 characters.
 */
#include "UVLCalendarNote.h"

#include "UKAttrInfoTypes.h"
#include "UVLCalendarRemind.h"

void TCalendarNote::InitAttrInfo(TAttrInfo *info)
{
    TCalendarEventSubject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Subject")}, {128});
}

namespace {
const bool CalendarNoteRegistered = [] {
    RegisterCalendarEventSubjectClass<TCalendarNote>();
    // Notes carry no money.
    GetCalendarClassesRegistry().Register(
        std::make_shared<TRemindCalendarObjectClass>(TCalendarNote::StoredClass(), TRemindCalendarFinanceFieldSet()));
    return true;
}();
} // namespace
