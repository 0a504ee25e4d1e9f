#pragma once
// Commodity groups: classifier groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKAttrInfoTypes.h"
#include "UKClassifier.h"
#include "UVLType.h"

class TCommGroup : public TClassifierGroup
{
    K_STORED_RECORD(TCommGroup, TClassifierGroup)
public:
    static void InitAttrInfo(TAttrInfo *info)
    {
        TClassifierGroup::InitAttrInfo(info);
        SetStringAttrLengths(info, {QStringLiteral("Name")}, {64});
    }
    static QString GetTableName() { return QStringLiteral("CommGroup"); }
};

class TCommGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TCommGroupLookupCollection, TNamedObjectLookupCollection, TCommGroup)
};
