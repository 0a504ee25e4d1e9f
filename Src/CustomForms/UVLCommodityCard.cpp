/*
 * Edits a commodity on two tabs, one for its main fields and one for its prices. TDefaultPrice
 * loads the commodity's price rows on first use, keeps them current through table notifications
 * and picks the row matching the default trade place and currency. The card shows that price
 * read-only beside the card fields and shares the same collection with the grid. Any change in the
 * card data refreshes both the price and the grid's bold rows, while double-clicking a row copies
 * its trade place and currency back into the card.
 */
#include "UVLCommodityCard.h"

#include "UKGUIUtils.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLCommGroup.h"
#include "UVLUnitType.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString PricesGridSettingsName = QStringLiteral("{1E652444-C6C1-4EBC-800F-3F8F55F2AE31}");

// The value a reference book's lookup gives for the item (the application
// data module's list while it exists).
TVariant LookupAttr(const TStoredRecordClass *cls, TId id, const QString &attr)
{
    // Stays as constructed when the class has no registry item or the item has no lookup.
    TVariant value;
    if (TRegistryItem *item = GetRegistryItemOfClass(cls))
        if (const IRepositoryLookupPtr &lookup = item->RepositoryLookup())
            lookup->LookupValue(TVariant(id), attr, value);
    return value;
}

QString DisplayText(const TCoatedObject *obj, const QString &attr)
{
    QString text;
    GetAttrDisplayText(obj, attr, &GetRegistry(), text);
    return text;
}
} // namespace

// The default quantity that belongs to a recalculation mode: 1 for ciraPrice, no quantity at all
// for any other. edUnitTypeAfterPost uses it to tell an untouched quantity from one the user
// typed.
TVariant StandardQtyOf(TContentItemRecalcAttr mode)
{
    return mode == ciraPrice ? TVariant(1.0) : TVariant::Null();
}

// The commodity is borrowed and may be null; the methods that read it test for that.
TDefaultPrice::TDefaultPrice(TCommodity *commodity)
    : m_commodity(commodity)
{
}

TDefaultPrice::~TDefaultPrice()
{
    // The subscription is made together with the first load, so without prices there is nothing to
    // cancel. The handler has to name the same object and method as in GetPrices.
    if (m_prices)
        GetNotifier().Unsubscribe(TCommPrice::GetTableName(), TNotificationHandler::Of(this, &TDefaultPrice::PricesChanged));
}

// Loads on first call and returns the same object from then on. A commodity not yet stored has Id
// 0 and gets an empty collection, but the subscription is still made, so prices can arrive once it
// has an Id.
TCommPrices *TDefaultPrice::GetPrices()
{
    if (!m_prices)
    {
        m_prices = std::make_unique<TCommPrices>();
        // For Id 17 the condition reads "Comm = 17", newest price first.
        if (m_commodity && m_commodity->Id() != 0)
            m_prices->LoadWhere(QStringLiteral("PriceDate DESC"), Format(QStringLiteral("Comm = %d"), {m_commodity->Id()}));
        GetNotifier().Subscribe(TCommPrice::GetTableName(), TNotificationHandler::Of(this, &TDefaultPrice::PricesChanged));
    }
    return m_prices.get();
}

void TDefaultPrice::PricesChanged(const TNotification &)
{
    if (!m_prices || !m_commodity || m_commodity->Id() == 0)
        return;
    // Refills the existing collection instead of making a new one, because the grid's dataset
    // holds the pointer that GetPrices handed out.
    m_prices->LoadWhere(QStringLiteral("PriceDate DESC"), Format(QStringLiteral("Comm = %d"), {m_commodity->Id()}));
    // The attribute is calculated, so whoever displays it has to be told that its source rows
    // changed.
    NotifyAttrsChanged(QStringLiteral("DefaultPrice"));
}

// Finds the newest row whose trade place and money type both equal the commodity's defaults, or
// null if none does. The defaults are read afresh on each call, so an edit in the card takes
// effect without a reload. The comparison is strict: of rows dated 1, 3 and 3 May, the first met
// of the two from 3 May wins.
TCommPrice *TDefaultPrice::GetPriceRow()
{
    if (!m_commodity)
        return nullptr;
    TCommPrices *prices = GetPrices();
    TCommPrice *best = nullptr;
    // The cache may hold more than one row of a key; the newest counts.
    for (int i = 0; prices->HasItem(i); ++i)
    {
        auto *row = static_cast<TCommPrice *>(prices->GetItem(i));
        if (row->TradePlace == m_commodity->DefaultTradePlace && row->MoneyType == m_commodity->DefaultMoneyType &&
            (!best || row->PriceDate.Value > best->PriceDate.Value))
            best = row;
    }
    return best;
}

double TDefaultPrice::GetDefaultPrice() const
{
    // The cast is needed because the lookup may load the prices on first use, which changes the
    // object. A missing row gives 0 here, whereas GetAttrValueByIndex reports Null, so only the
    // latter tells "no price" from a price of zero.
    TCommPrice *row = const_cast<TDefaultPrice *>(this)->GetPriceRow();
    return row ? row->Price : 0;
}

void TDefaultPrice::GetAttrValueByIndex(int index, TVariant &value) const
{
    // A calculated attribute counts as Null by default: the row decides.
    if (AttrIndexIn(index, QStringLiteral("DefaultPrice")))
    {
        const TCommPrice *row = const_cast<TDefaultPrice *>(this)->GetPriceRow();
        value = row ? TVariant(row->Price) : TVariant::Null();
        return;
    }
    TCoatedObject::GetAttrValueByIndex(index, value);
}

TfrmCommodityCard::TfrmCommodityCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmCommodityCard"));
    pcCommodity = new QTabWidget(pnlCard);
    pcCommodity->setObjectName(QStringLiteral("pcCommodity"));
    // Created without a parent; addTab below hands the page over to the tab widget.
    tsMain = new QWidget();
    tsMain->setObjectName(QStringLiteral("tsMain"));
    tsPrices = new QWidget();
    tsPrices->setObjectName(QStringLiteral("tsPrices"));
    pcCommodity->addTab(tsMain, KTr("Главная"));
    pcCommodity->addTab(tsPrices, KTr("Цены"));
    CardLayout()->addWidget(pcCommodity, 1);

    auto *main = new QFormLayout(tsMain);
    edName = NewFieldEditor(tsMain, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(tsMain, "lblName", KTr("Название:"), edName);
    edUnitType = NewLookupEditor(tsMain, "edUnitType", dsCardData, QStringLiteral("UnitType"), nullptr);
    lblUnitType = NewLabel(tsMain, "lblUnitType", KTr("Ед. изм.:"), edUnitType);
    edParent = NewLookupEditor(tsMain, "edParent", dsCardData, QStringLiteral("Parent"), nullptr);
    lblParent = NewLabel(tsMain, "lblParent", KTr("Группа:"), edParent);
    edRemarks = NewFieldEditor(tsMain, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(tsMain, "lblRemarks", KTr("Примечание:"), edRemarks);
    main->addRow(lblName, edName);
    main->addRow(lblUnitType, edUnitType);
    main->addRow(lblParent, edParent);
    main->addRow(lblRemarks, edRemarks);

    auto *prices = new QVBoxLayout(tsPrices);
    auto *top = new QFormLayout();
    edDefaultQty = NewNumericEditor(tsPrices, "edDefaultQty", dsCardData, QStringLiteral("DefaultQty"), nullptr);
    lblDefaultQty = NewLabel(tsPrices, "lblDefaultQty", KTr("Стандартное количество:"), edDefaultQty);
    edRecalcAttr = new TDBEditorFixedStates(tsPrices);
    edRecalcAttr->setObjectName(QStringLiteral("edRecalcAttr"));
    edRecalcAttr->SetDataSource(dsCardData);
    edRecalcAttr->SetDataField(QStringLiteral("RecalcAttr"));
    lblRecalcAttr = NewLabel(tsPrices, "lblRecalcAttr", KTr("Автопересчет:"), edRecalcAttr);
    top->addRow(lblDefaultQty, edDefaultQty);
    top->addRow(lblRecalcAttr, edRecalcAttr);
    prices->addLayout(top);

    gbDefaultPrice = new QGroupBox(KTr(" Цена по умолчанию "), tsPrices);
    gbDefaultPrice->setObjectName(QStringLiteral("gbDefaultPrice"));
    auto *box = new QFormLayout(gbDefaultPrice);
    // The group box mixes two sources: trade place and currency are fields of the card, while the
    // price belongs to the separate TDefaultPrice object and needs its own dataset.
    codDefaultPrice = new TCoatedObjDataSet(this);
    codDefaultPrice->setObjectName(QStringLiteral("codDefaultPrice"));
    dsDefaultPrice = new TDataSource(this);
    dsDefaultPrice->setObjectName(QStringLiteral("dsDefaultPrice"));
    dsDefaultPrice->SetDataSet(codDefaultPrice);
    edDefaultTradePlace =
        NewLookupEditor(gbDefaultPrice, "edDefaultTradePlace", dsCardData, QStringLiteral("DefaultTradePlace"), nullptr);
    lblDefaultTradePlace = NewLabel(gbDefaultPrice, "lblDefaultTradePlace", KTr("Организация:"), edDefaultTradePlace);
    edMoneyType = NewLookupEditor(gbDefaultPrice, "edMoneyType", dsCardData, QStringLiteral("DefaultMoneyType"), nullptr);
    lblMoneyType = NewLabel(gbDefaultPrice, "lblMoneyType", KTr("Валюта:"), edMoneyType);
    edDefaultPrice = NewNumericEditor(gbDefaultPrice, "edDefaultPrice", dsDefaultPrice, QStringLiteral("DefaultPrice"), nullptr);
    // The price is calculated from the price rows, so there is nothing to type in.
    edDefaultPrice->SetReadOnly(true);
    lblDefaultPrice = NewLabel(gbDefaultPrice, "lblDefaultPrice", KTr("Цена:"), edDefaultPrice);
    box->addRow(lblDefaultTradePlace, edDefaultTradePlace);
    box->addRow(lblMoneyType, edMoneyType);
    box->addRow(lblDefaultPrice, edDefaultPrice);
    prices->addWidget(gbDefaultPrice);
    lblPricesHint = new QLabel(KTr("Цены заполняются автоматически при внесении доходов и расходов."), tsPrices);
    lblPricesHint->setObjectName(QStringLiteral("lblPricesHint"));
    lblPricesHint->setWordWrap(true);
    prices->addWidget(lblPricesHint);
    frPrices = new TfrGrid(tsPrices);
    frPrices->setObjectName(QStringLiteral("frPrices"));
    prices->addWidget(frPrices, 1);
    ccdPrices = new TCoatedColDataSet(this);
    ccdPrices->setObjectName(QStringLiteral("ccdPrices"));
    // Set before the dataset is ever opened, as the grid's columns are built in this handler.
    ccdPrices->AfterOpen = [this](TCoatedDataSet *ds) { ccdPricesAfterOpen(ds); };

    QWidget::setTabOrder(edName, edUnitType);
    QWidget::setTabOrder(edUnitType, edParent);
    QWidget::setTabOrder(edParent, edRemarks);
    QWidget::setTabOrder(edDefaultQty, edRecalcAttr);
    QWidget::setTabOrder(edRecalcAttr, edDefaultTradePlace);
    QWidget::setTabOrder(edDefaultTradePlace, edMoneyType);
    QWidget::setTabOrder(edMoneyType, edDefaultPrice);
    resize(480, 420);
}

TfrmCommodityCard::~TfrmCommodityCard()
{
    // The order matters. The link goes first, so no record change can reach the grid during
    // teardown; then the grid's handler and the grid itself. The datasets are closed while
    // m_defaultPrice still exists: as children of the form they would otherwise outlive the object
    // and the collection they read.
    m_cardLink.reset();
    frPrices->ugGrid->OnGetCellParams = nullptr;
    delete frPrices;
    frPrices = nullptr;
    ccdPrices->Close();
    codDefaultPrice->Close();
    delete m_parentLookup;
    m_parentLookup = nullptr;
}

void TfrmCommodityCard::InitForm()
{
    TfrmCard::InitForm();
    m_parentLookup = new TParentGroupLookup(this, edParent, TCommGroup::StaticClass());
    // Done before pcCommodityChange is connected, so choosing the first tab does not start the
    // handler.
    pcCommodity->setCurrentIndex(0);
    // Needs the commodity, hence after the base InitForm; AfterConstruction later binds this
    // object to codDefaultPrice.
    m_defaultPrice = std::make_unique<TDefaultPrice>(GetCommodity());
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
    edUnitType->AfterPost = [this](TDBEditor *sender, const TVariant &value) { edUnitTypeAfterPost(sender, value); };
}

void TfrmCommodityCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    // The dataset is attached while still closed; pcCommodityChange opens it on the first visit to
    // the prices tab.
    frPrices->dsGrid->SetDataSet(ccdPrices);
    frPrices->ugGrid->SetReadOnly(true);
    // The prices come from the documents alone: nothing to add or remove here.
    frPrices->aAdd->setVisible(false);
    frPrices->aRemove->setVisible(false);
    frPrices->pnlButtons->setVisible(false);
    frPrices->Setup(GetRegistryItemOfClass(TCommPrice::StoredClass()), PricesGridSettingsName, nullptr, this,
                    QStringLiteral("Comm;Ref"));
    frPrices->ugGrid->OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        frPricesugGridGetCellParams(row, column, params);
    };
    connect(frPrices->ugGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { RunGuarded(nullptr, [&] { frPricesugGridDataCellBtnDblClick(index.row()); }); });
    // Opened at once, unlike the grid's dataset, so the price editor has a record to show.
    codDefaultPrice->SetObject(m_defaultPrice.get());
    codDefaultPrice->Open();
    // Copies the number format from the registry when the attribute exists and has a float type;
    // otherwise the editor keeps its own settings.
    if (TRegistryItem *item = GetRegistryItem())
        if (const TRegistryAttr *attr = item->FindAttr(QStringLiteral("DefaultPrice")))
            if (auto *type = dynamic_cast<const TRegistryFloat *>(attr->AttrType()))
                InitNumericEditorByFloatType(edDefaultPrice, type);
    InitFixedStatesByItem(edRecalcAttr, GetRegistryItem());
    // The handler is assigned before the data source, so a change raised while attaching would not
    // be missed.
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsCardDataDataChange(field); }); };
    m_cardLink->SetDataSource(dsCardData);
    connect(pcCommodity, &QTabWidget::currentChanged, this, [this](int) { RunGuarded(nullptr, [&] { pcCommodityChange(); }); });
}

void TfrmCommodityCard::pcCommodityChange()
{
    // Runs for each tab change, but acts just once: after the first visit the dataset is active
    // and later changes of the rows arrive through PricesChanged.
    if (pcCommodity->currentWidget() != tsPrices || ccdPrices->Active())
        return;
    // The same collection that TDefaultPrice searches, so the grid and the default price cannot
    // disagree on the rows.
    ccdPrices->SetCollection(m_defaultPrice->GetPrices());
    ccdPrices->Open();
}

void TfrmCommodityCard::ccdPricesAfterOpen(TCoatedDataSet *dataSet)
{
    TRegistryItem *item = GetRegistryItemOfClass(TCommPrice::StoredClass());
    ApplyRegistryToDataSetFields(dataSet, item);
    // Setting the columns makes them anew: the registry's titles come after.
    frPrices->ugGrid->SetColumnFields({QStringLiteral("TradePlace"), QStringLiteral("MoneyType"), QStringLiteral("Price"),
                                       QStringLiteral("PriceDate")});
    ApplyRegistryToGridColumns(frPrices->ugGrid, item);
}

void TfrmCommodityCard::dsCardDataDataChange(TField *)
{
    // Any field counts, not just trade place and currency; working out the price again costs one
    // pass over rows already loaded.
    if (m_defaultPrice)
        m_defaultPrice->NotifyAttrsChanged(QStringLiteral("DefaultPrice"));
    // Bold is decided while cells are painted, so the grid needs a repaint to follow new defaults.
    frPrices->ugGrid->viewport()->update();
}

// Marks in bold the rows that fit the default trade place and currency. Dates play no part: if
// several rows share the pair, all of them are bold, though GetPriceRow takes the newest.
void TfrmCommodityCard::frPricesugGridGetCellParams(int row, const TGridColumn *, TGridCellParams &params)
{
    TCommPrices *prices = ccdPrices->Active() ? m_defaultPrice->GetPrices() : nullptr;
    // Rows outside the loaded part have no item to compare and keep their normal look.
    if (!prices || row < 0 || row >= prices->LoadedCount())
        return;
    const TCoatedObject *price = prices->GetItem(row);
    const TCommodity *c = GetCommodity();
    // Compared as the texts the user sees.
    if (DisplayText(price, QStringLiteral("TradePlace")) == DisplayText(c, QStringLiteral("DefaultTradePlace")) &&
        DisplayText(price, QStringLiteral("MoneyType")) == DisplayText(c, QStringLiteral("DefaultMoneyType")))
        params.Bold = true;
}

// Makes the clicked row's trade place and currency the commodity's defaults. The price is not
// copied, since TDefaultPrice finds it from this pair.
void TfrmCommodityCard::frPricesugGridDataCellBtnDblClick(int row)
{
    TCommPrices *prices = ccdPrices->Active() ? m_defaultPrice->GetPrices() : nullptr;
    if (!prices || row < 0 || row >= prices->LoadedCount())
        return;
    const auto *price = static_cast<const TCommPrice *>(prices->GetItem(row));
    // The dataset has to be in edit mode before its fields are set.
    codCardData->Edit();
    codCardData->FieldByName(QStringLiteral("DefaultTradePlace"))->SetValue(TVariant(price->TradePlace));
    codCardData->FieldByName(QStringLiteral("DefaultMoneyType"))->SetValue(TVariant(price->MoneyType));
}

// Takes over the recalculation mode of the chosen unit type, and the default quantity with it
// unless the user has set one. A cleared unit, or one without a mode, changes nothing.
void TfrmCommodityCard::edUnitTypeAfterPost(TDBEditor *, const TVariant &value)
{
    if (value.IsNullOrEmpty() || value.AsInt64() == 0)
        return;
    TCommodity *c = GetCommodity();
    // Judged against the old mode, so this must come before RecalcAttr is overwritten. Under
    // ciraPrice a quantity of 1 counts as standard; under another mode an empty one does.
    const TVariant standard = StandardQtyOf(c->RecalcAttr);
    const bool qtyIsStandard = c->IsAttrNull(QStringLiteral("DefaultQty"))
                                   ? standard.IsNull()
                                   : !standard.IsNull() && c->DefaultQty == standard.AsDouble();
    const TVariant mode = LookupAttr(TUnitType::StoredClass(), value.AsInt64(), QStringLiteral("RecalcAttr"));
    if (mode.IsNullOrEmpty())
        return;
    const auto newMode = TContentItemRecalcAttr(mode.AsInteger());
    c->SetAttrValue(QStringLiteral("RecalcAttr"), TVariant(qint32(newMode)));
    // Going from ciraPrice to another mode turns an untouched 1 into Null, and the way back turns
    // Null into 1. A typed 5 stays 5 in both directions.
    if (qtyIsStandard)
        c->SetAttrValue(QStringLiteral("DefaultQty"), StandardQtyOf(newMode));
}

namespace {
// Runs during static initialisation. Besides the card it registers TDefaultPrice as a coated
// class, whose attribute DefaultPrice the card reads by name, and associates the form with
// settings for its size and position.
const bool UVLCommodityCardRegistered = [] {
    const TCoatedClassRegistrar<TDefaultPrice> defaultPrice;
    TRegInfo info;
    info.Id = QStringLiteral("CommodityCard");
    info.FormClass = FormClassOf<TfrmCommodityCard>();
    info.Register();
    AssociateFormSettings<TfrmCommodityCard, TUniqueFormSizePosSettings>();
    return true;
}();
} // namespace

#include "moc_UVLCommodityCard.cpp"
