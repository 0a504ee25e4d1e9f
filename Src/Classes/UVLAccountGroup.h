/*
 * Defines the account group as a stored classifier group in the AccountGroup table, together with
 * a lookup collection of such groups.
 */
#pragma once
// Account groups: classifier groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKAttrInfoTypes.h"
#include "UKClassifier.h"
#include "UVLType.h"

class TAccountGroup : public TClassifierGroup
{
    K_STORED_RECORD(TAccountGroup, TClassifierGroup)
public:
    static void InitAttrInfo(TAttrInfo *info)
    {
        // The base class sets up the attribute first; the length of 64 for Name is applied on top.
        TClassifierGroup::InitAttrInfo(info);
        SetStringAttrLengths(info, {QStringLiteral("Name")}, {64});
    }
    static QString GetTableName() { return QStringLiteral("AccountGroup"); }
};

class TAccountGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TAccountGroupLookupCollection, TNamedObjectLookupCollection, TAccountGroup)
};
