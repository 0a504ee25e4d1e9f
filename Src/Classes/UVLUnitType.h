#pragma once
// Units of measure of the content lines, with the short name shown beside
// quantities and what a line recomputes when its total is typed.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"

// What a content line recomputes when its total is typed.
enum TContentItemRecalcAttr { ciraQty, ciraPrice };

class TUnitType : public TNamedObject
{
    K_STORED_RECORD(TUnitType, TNamedObject)
public:
    TUnitType();
    TContentItemRecalcAttr RecalcAttr = ciraQty;
    QString ShortName;
    static void Published(TPublisher<TUnitType> &p)
    {
        p.Field("RecalcAttr", &TUnitType::RecalcAttr);
        p.Field("ShortName", &TUnitType::ShortName);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("UnitType"); }
};

class TUnitTypeLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TUnitTypeLookupCollection, TNamedObjectLookupCollection, TUnitType)
};
