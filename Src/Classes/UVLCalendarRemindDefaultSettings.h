#pragma once
// The user's life spans of reminders: per calendar object class, the number
// of days a past, unhandled object of it still pops up.

#include "UKDefaultSettings.h"

class TCalendarRemindLifeSpanItem : public TCoatedObject
{
    K_COATED(TCalendarRemindLifeSpanItem, TCoatedObject)
public:
    qint32 LifeSpan = 0; // days, never Null
    QString SubjectType; // the calendar object class name
    static void Published(TPublisher<TCalendarRemindLifeSpanItem> &p)
    {
        p.Field("LifeSpan", &TCalendarRemindLifeSpanItem::LifeSpan);
        p.Field("SubjectType", &TCalendarRemindLifeSpanItem::SubjectType);
    }
    static void InitAttrInfo(TAttrInfo *info);
};

class TCalendarRemindLifeSpanItems : public TCoatedCollection
{
    K_COATED_COLLECTION(TCalendarRemindLifeSpanItems, TCoatedCollection, TCalendarRemindLifeSpanItem)
};

class TCalendarRemindDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TCalendarRemindDefaultSettings, TDefaultSettingsNode)
public:
    std::unique_ptr<TCalendarRemindLifeSpanItems> RemindLifeSpan = std::make_unique<TCalendarRemindLifeSpanItems>(this);

    // The row of the class; a row of 5 days is added when there is none.
    TCalendarRemindLifeSpanItem *GetLifeSpanItem(const QString &subjectType);

    static void Published(TPublisher<TCalendarRemindDefaultSettings> &p)
    {
        p.Field("RemindLifeSpan", &TCalendarRemindDefaultSettings::RemindLifeSpan);
    }
    static QString GetNodeName() { return QStringLiteral("CalendarRemind"); }
    QString NodeName() const override { return GetNodeName(); }
};
