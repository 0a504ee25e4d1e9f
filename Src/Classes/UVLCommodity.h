/*
 * Describes the stored commodity record and the collection used to look commodities up. Published
 * ties the fields to named, typed attributes, and the constructor then sets two of them by name.
 */
#pragma once
// Commodities: the income and expense items of the content lines, with the
// values a new line is proposed.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UVLType.h"
#include "UVLUnitType.h"

class TCommodity : public TNamedObject
{
    K_STORED_RECORD(TCommodity, TNamedObject)
public:
    // Sets RecalcAttr and DefaultQty through their attribute names, so those names must stay the
    // same as in Published.
    TCommodity();
    TId DefaultMoneyType = 0;
    double DefaultPrice = 0;
    double DefaultQty = 0;
    TId DefaultTradePlace = 0;
    // The commodity group this item belongs to; Published gives it the group's id type.
    TId Parent = 0;
    TContentItemRecalcAttr RecalcAttr = ciraPrice;
    QString Remarks;
    TId UnitType = 0;
    // The id types given here are what mark a plain TId field as a reference to a particular
    // table.
    static void Published(TPublisher<TCommodity> &p)
    {
        p.Field<pt::TMoneyTypeId>("DefaultMoneyType", &TCommodity::DefaultMoneyType);
        p.Field("DefaultPrice", &TCommodity::DefaultPrice);
        p.Field<pt::TQty>("DefaultQty", &TCommodity::DefaultQty);
        p.Field<pt::TOrganizationId>("DefaultTradePlace", &TCommodity::DefaultTradePlace);
        p.Field<pt::TCommGroupId>("Parent", &TCommodity::Parent);
        p.Field("RecalcAttr", &TCommodity::RecalcAttr);
        p.Field("Remarks", &TCommodity::Remarks);
        p.Field<pt::TUnitTypeId>("UnitType", &TCommodity::UnitType);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("Commodity"); }
};

class TCommodityLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TCommodityLookupCollection, TNamedObjectLookupCollection, TCommodity)
};
