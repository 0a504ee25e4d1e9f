#pragma once
// Calendar labels: a named colour with which the calendar marks objects.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TCalendarLabel : public TNamedObject
{
    K_STORED_RECORD(TCalendarLabel, TNamedObject)
public:
    qint32 Color = 0;
    static void Published(TPublisher<TCalendarLabel> &p) { p.Field("Color", &TCalendarLabel::Color); }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("CalendarLabel"); }
};

class TCalendarLabelLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TCalendarLabelLookupCollection, TNamedObjectLookupCollection, TCalendarLabel)
};

// The colour of the label among the application data module's labels as
// stored (a BGR value); Null when the label or its colour is missing.
TVariant CalendarLabelColor(TId label);
