#pragma once
// A reminder of a stored event for one day, saved as the calendar makes it.

#include "UVLCalendarEvent.h"
#include "UVLCalendarRemind.h"

inline TId SaveRemind(TId event, TDateTime day, bool executed = false, bool deleted = false)
{
    TCalendarEvent e;
    e.LoadById(event);
    TCalendarRemind r;
    r.InitFromEvent(e, day);
    r.SetAttrValue("Executed", executed);
    r.SetAttrValue("Deleted", deleted);
    r.Save();
    return r.Id();
}
