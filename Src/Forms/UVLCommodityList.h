#pragma once
// The commodities in their group tree; the list shows each commodity's
// current price at its default trade place in its default money type.

#include "UKListClassified.h"

class TfrmCommodityList : public TfrmNamedObjectListClassified
{
    Q_OBJECT
public:
    explicit TfrmCommodityList(const TFormContext &context, QWidget *parent = nullptr);
    IQueryTextPtr BuildQuery() override;
};

// The sub-select of the newest cached price of the commodity row at its
// default trade place in its default money type, named DefaultPrice.
QString CommodityDefaultPriceSelect(IStorage *storage);
void RegisterCommodityList(TFormManager &manager);
