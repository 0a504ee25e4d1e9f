#pragma once
// Folders of stored reports: classifier groups; Parent is the group above (Null at the top).

#include "UKAutoRefreshCollection.h"
#include "UKAttrInfoTypes.h"
#include "UKClassifier.h"
#include "UVLType.h"

class TStoredReportGroup : public TClassifierGroup
{
    K_STORED_RECORD(TStoredReportGroup, TClassifierGroup)
public:
    static void InitAttrInfo(TAttrInfo *info)
    {
        TClassifierGroup::InitAttrInfo(info);
        SetStringAttrLengths(info, {QStringLiteral("Name")}, {64});
    }
    static QString GetTableName() { return QStringLiteral("StoredReportGroup"); }
};

class TStoredReportGroupLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TStoredReportGroupLookupCollection, TNamedObjectLookupCollection, TStoredReportGroup)
};
