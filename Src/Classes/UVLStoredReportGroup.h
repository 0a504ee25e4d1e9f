#pragma once
// Folders of stored reports: a tree of named groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TStoredReportGroup : public TNamedObject
{
    K_STORED_RECORD(TStoredReportGroup, TNamedObject)
public:
    TId Parent = 0;
    static void Published(TPublisher<TStoredReportGroup> &p) { p.Field<pt::TStoredReportGroupId>("Parent", &TStoredReportGroup::Parent); }
    static QString GetTableName() { return QStringLiteral("StoredReportGroup"); }
};

class TStoredReportGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TStoredReportGroupLookupCollection, TNamedObjectLookupCollection, TStoredReportGroup)
};
