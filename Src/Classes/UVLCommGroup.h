#pragma once
// Commodity groups: a tree of named groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

class TCommGroup : public TNamedObject
{
    K_STORED_RECORD(TCommGroup, TNamedObject)
public:
    TId Parent = 0;
    static void Published(TPublisher<TCommGroup> &p) { p.Field<pt::TCommGroupId>("Parent", &TCommGroup::Parent); }
    static QString GetTableName() { return QStringLiteral("CommGroup"); }
};

class TCommGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TCommGroupLookupCollection, TNamedObjectLookupCollection, TCommGroup)
};
