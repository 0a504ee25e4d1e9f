/*
 * A note keeps its text in the record itself, so its subject text needs no other object, unlike
 * plan subjects, which load a plan to describe themselves.
 */
#pragma once
// Notes: the simplest subject of a calendar event, a line of text.

#include "UVLCalendarEvent.h"

class TCalendarNote : public TCalendarEventSubject
{
    K_STORED_RECORD(TCalendarNote, TCalendarEventSubject)
public:
    QString Subject;

    QString GetSubjectText() const override { return Subject; }
    static QString GetEventDisplayTemplate() { return QStringLiteral("[CalendarNote<-Subject]"); }
    // A reminder reaches the note through its event, hence the extra first step.
    static QString GetRemindDisplayTemplate() { return QStringLiteral("[CalendarEvent->CalendarNote<-Subject]"); }

    static void Published(TPublisher<TCalendarNote> &p) { p.Field("Subject", &TCalendarNote::Subject); }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("CalendarNote"); }
};
