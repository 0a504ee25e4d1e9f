#pragma once
// Organization (and contact) groups: a tree of named groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TOrganizationGroup : public TNamedObject
{
    K_STORED_RECORD(TOrganizationGroup, TNamedObject)
public:
    TId Parent = 0;
    static void Published(TPublisher<TOrganizationGroup> &p) { p.Field<pt::TOrganizationGroupId>("Parent", &TOrganizationGroup::Parent); }
    static QString GetTableName() { return QStringLiteral("OrganizationGroup"); }
};

class TOrganizationGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TOrganizationGroupLookupCollection, TNamedObjectLookupCollection, TOrganizationGroup)
};
