#pragma once
// The commodity card: name, unit, group and remarks, the values a new line
// takes when the commodity is chosen, and the last known prices.

#include "UDBEditor.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCard.h"
#include "UKGridFrame.h"
#include "UKNotifier.h"
#include "UVLCommPrice.h"
#include "UVLCommodity.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class TParentGroupLookup;

// The price of the commodity's default trade place and money type, from the
// commodity's price list (read on first use).
class TDefaultPrice : public TCoatedObject
{
    K_COATED(TDefaultPrice, TCoatedObject)
public:
    TDefaultPrice() = default;
    explicit TDefaultPrice(TCommodity *commodity);
    ~TDefaultPrice() override;

    TCommodity *Commodity() const { return m_commodity; }
    // The newest price row of the default trade place and money type, or nil.
    TCommPrice *GetPriceRow();
    TCommPrices *GetPrices();
    double GetDefaultPrice() const;
    void GetAttrValueByIndex(int index, TVariant &value) const override;
    void PricesChanged(const TNotification &n);

    static void Published(TPublisher<TDefaultPrice> &p)
    {
        p.Property<pt::TPrice>("DefaultPrice", &TDefaultPrice::GetDefaultPrice);
    }

private:
    TCommodity *m_commodity = nullptr;
    std::unique_ptr<TCommPrices> m_prices;
};

class TfrmCommodityCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmCommodityCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCommodityCard() override;

    QTabWidget *pcCommodity;
    QWidget *tsMain;
    QWidget *tsPrices;
    QLabel *lblName;
    TDBEditor *edName;
    QLabel *lblUnitType;
    TDBEditorLookup *edUnitType;
    QLabel *lblParent;
    TDBEditorLookup *edParent;
    QLabel *lblRemarks;
    TDBEditor *edRemarks;
    QLabel *lblDefaultQty;
    TDBEditorNumeric *edDefaultQty;
    QLabel *lblRecalcAttr;
    TDBEditorFixedStates *edRecalcAttr;
    QGroupBox *gbDefaultPrice;
    QLabel *lblDefaultTradePlace;
    TDBEditorLookup *edDefaultTradePlace;
    QLabel *lblMoneyType;
    TDBEditorLookup *edMoneyType;
    QLabel *lblDefaultPrice;
    TDBEditorNumeric *edDefaultPrice;
    QLabel *lblPricesHint;
    TfrGrid *frPrices;
    TCoatedColDataSet *ccdPrices;
    TCoatedObjDataSet *codDefaultPrice;
    TDataSource *dsDefaultPrice;

    const TStoredRecordClass *ObjectClass() const override { return TCommodity::StoredClass(); }
    TCommodity *GetCommodity() const { return static_cast<TCommodity *>(Object()); }
    TDefaultPrice *DefaultPrice() const { return m_defaultPrice.get(); }

    void pcCommodityChange();
    void ccdPricesAfterOpen(TCoatedDataSet *dataSet);
    void dsCardDataDataChange(TField *field);
    void edUnitTypeAfterPost(TDBEditor *sender, const TVariant &value);
    void frPricesugGridGetCellParams(int row, const TGridColumn *column, TGridCellParams &params);
    void frPricesugGridDataCellBtnDblClick(int row);

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    std::unique_ptr<TDefaultPrice> m_defaultPrice;
    std::unique_ptr<TEventDataLink> m_cardLink;
    TParentGroupLookup *m_parentLookup = nullptr;
};

// The standard quantity of a recalculation mode: none for the quantity, 1 for the price.
TVariant StandardQtyOf(TContentItemRecalcAttr mode);
