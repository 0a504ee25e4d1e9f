#pragma once
// Account groups: a tree of named groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TAccountGroup : public TNamedObject
{
    K_STORED_RECORD(TAccountGroup, TNamedObject)
public:
    TId Parent = 0;
    static void Published(TPublisher<TAccountGroup> &p) { p.Field<pt::TAccountGroupId>("Parent", &TAccountGroup::Parent); }
    static QString GetTableName() { return QStringLiteral("AccountGroup"); }
};

class TAccountGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TAccountGroupLookupCollection, TNamedObjectLookupCollection, TAccountGroup)
};
