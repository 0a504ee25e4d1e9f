#pragma once
// Organization (and contact) groups: classifier groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKAttrInfoTypes.h"
#include "UKClassifier.h"
#include "UVLType.h"

class TOrganizationGroup : public TClassifierGroup
{
    K_STORED_RECORD(TOrganizationGroup, TClassifierGroup)
public:
    static void InitAttrInfo(TAttrInfo *info)
    {
        TClassifierGroup::InitAttrInfo(info);
        SetStringAttrLengths(info, {QStringLiteral("Name")}, {64});
    }
    static QString GetTableName() { return QStringLiteral("OrganizationGroup"); }
};

class TOrganizationGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TOrganizationGroupLookupCollection, TNamedObjectLookupCollection, TOrganizationGroup)
};
