#pragma once
// Content lines: a commodity with quantity, price and total that keep
// quantity x price = total as any of the three is typed, and the collection
// of such lines that a document owns.

#include "UKParentedObject.h"
#include "UKSysTypes.h"
#include "UVLType.h"

class TContentItem : public TStoredObject
{
    K_STORED_RECORD(TContentItem, TStoredObject)
public:
    TId Comm = 0;

    double Price() const { return m_price; }
    void SetPrice(double value);
    double Qty() const { return m_qty; }
    void SetQty(double value);
    TCurrency Total() const { return m_total; }
    void SetTotal(TCurrency value);

    // The line's total changed by Delta (reported before the new total is stored).
    virtual void TotalChanged(TCurrency) {}
    // Typing a total recomputes the price (true) or the quantity (false).
    virtual bool GetRecalcPrice() const { return false; }

    void BeforeRemove() override;

    static void Published(TPublisher<TContentItem> &p)
    {
        p.Field<pt::TCommodityId>("Comm", &TContentItem::Comm);
        p.Property<pt::TPrice>("Price", &TContentItem::Price, &TContentItem::SetPrice);
        p.Property<pt::TQty>("Qty", &TContentItem::Qty, &TContentItem::SetQty);
        p.Property<pt::TSum>("Total", &TContentItem::Total, &TContentItem::SetTotal);
    }

private:
    double m_price = 0;
    double m_qty = 0;
    TCurrency m_total;
};

class TContent : public TParentedCollection
{
    K_COATED_COLLECTION(TContent, TParentedCollection, TContentItem)
public:
    TContentItem *GetContentItem(int index) const { return static_cast<TContentItem *>(GetItem(index)); }
};
