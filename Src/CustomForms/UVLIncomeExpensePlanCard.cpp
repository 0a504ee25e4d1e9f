/*
 * Builds the card for income and expense plans, which adds a name, a currency, a price update
 * check box and a button for adding several commodities to the earn and spend card. The
 * constructor creates the widgets, InitForm binds the check box, and InitNewObject fills a new
 * plan from the default settings. The income and expense cards differ in the account they supply
 * through DefaultAccount, and the expense card can also print. Both are registered by Id during
 * static initialization.
 */
#include "UVLIncomeExpensePlanCard.h"

#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKFormManager.h"
#include "UKList.h"
#include "UKRegistry.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLExpensePlanReport.h"
#include "UVLIncomeExpensePlanDefaultSettings.h"
#include "UVLMoneyTypeDefaultSettings.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmIncomeExpensePlanCard::TfrmIncomeExpensePlanCard(const TFormContext &context, QWidget *parent)
    : TfrmEarnSpendCard(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpensePlanCard"));
    edName = NewFieldEditor(pnlHeader, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlHeader, "lblName", KTr("Название:"), edName);
    edMoneyType = NewLookupEditor(pnlHeader, "edMoneyType", dsCardData, QStringLiteral("MoneyType"), nullptr);
    lblMoneyType = NewLabel(pnlHeader, "lblMoneyType", KTr("Валюта:"), edMoneyType);
    QGridLayout *header = HeaderLayout();
    header->addWidget(lblName, 0, 0);
    header->addWidget(edName, 0, 1);
    header->addWidget(lblMoneyType, 0, 2);
    header->addWidget(edMoneyType, 0, 3);
    header->addWidget(lblCommonTradePlace, 1, 0);
    // Spans one row and columns 1 to 3, so the trade place editor reaches under the name editor,
    // the currency label and the currency editor.
    header->addWidget(edCommonTradePlace, 1, 1, 1, 3);
    header->setColumnStretch(1, 1);

    pnlAddSeveral = new QFrame(pnlItems);
    pnlAddSeveral->setObjectName(QStringLiteral("pnlAddSeveral"));
    auto *addSeveral = new QHBoxLayout(pnlAddSeveral);
    addSeveral->setContentsMargins(0, 0, 0, 0);
    sbAddSeveral = new QPushButton(KTr("Добавить несколько..."), pnlAddSeveral);
    sbAddSeveral->setObjectName(QStringLiteral("sbAddSeveral"));
    sbAddSeveral->setFlat(true);
    addSeveral->addWidget(sbAddSeveral);
    addSeveral->addStretch(1);
    if (auto *items = qobject_cast<QVBoxLayout *>(pnlItems->layout()))
        items->insertWidget(1, pnlAddSeveral);
    connect(sbAddSeveral, &QPushButton::clicked, this, Guarded([this] {
                // Stays null unless OpenForm sets it, so the handler is attached only when a list
                // was obtained. The picked Ids arrive later through that handler, which passes
                // them to AddCommodities.
                TfrmList *list = nullptr;
                (Manager() ? *Manager() : GetFormManager()).OpenForm(QStringLiteral("CommodityMultiPickList"), QString(), this, list);
                if (list)
                    list->AddPickupHandler(std::make_shared<TEventPickupHandler>(
                        [this](TfrmList *picked) { AddCommodities(picked->GetSelectedIds()); }));
            }));

    cbUpdatePrices = new TDBEditorCheckBox(pnlCard);
    cbUpdatePrices->setObjectName(QStringLiteral("cbUpdatePrices"));
    CardLayout()->addWidget(cbUpdatePrices);
    resize(560, 480);
}

void TfrmIncomeExpensePlanCard::InitForm()
{
    TfrmEarnSpendCard::InitForm();
    cbUpdatePrices->SetDataSource(dsCardData);
    cbUpdatePrices->SetDataField(QStringLiteral("UpdatePrices"));
    // The caption is looked up by the table of ObjectClass(), a virtual call that would not reach
    // a derived card's override from this constructor. An attribute missing from the registry
    // leaves the check box without text.
    const TRegistryAttr *attr = GetRegistry().FindAttr(ObjectClass()->GetTableName(), QStringLiteral("UpdatePrices"));
    cbUpdatePrices->setText(attr ? attr->Caption : QString());
}

void TfrmIncomeExpensePlanCard::AfterConstruction()
{
    TfrmEarnSpendCard::AfterConstruction();
    // A template is named first.
    edName->setFocus(Qt::OtherFocusReason);
}

// Runs the base first, then writes the defaults over its result. The currency is set
// unconditionally, the account only when DefaultAccount() gives a nonzero Id.
void TfrmIncomeExpensePlanCard::InitNewObject()
{
    TfrmEarnSpendCard::InitNewObject();
    TStoredObject *plan = Object();
    plan->SetAttrValue(QStringLiteral("MoneyType"),
                       GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->GetAttrValue(
                           QStringLiteral("MoneyType")));
    if (const TId account = DefaultAccount())
        plan->SetAttrValue(QStringLiteral("Account"), account);
}

// Adds one line per Id in the given order without filtering repeats: Ids 5, 7, 5 lead to three Add
// calls. The plan's trade place is read once before the loop, and zero means the lines get none
// from here.
void TfrmIncomeExpensePlanCard::AddCommodities(const TIdArray &ids)
{
    TEarnSpend *plan = GetEarnSpend();
    TEarnSpendContent *lines = plan->Lines();
    const TId place = plan->CommonTradePlace();
    lines->BeginUpdate();
    try {
        for (const TId id : ids) {
            TCoatedObject *line = lines->Add();
            line->SetAttrValue(QStringLiteral("Comm"), id);
            if (place != 0)
                line->SetAttrValue(QStringLiteral("TradePlace"), place);
        }
    } catch (...) {
        // Closes the update before rethrowing, so BeginUpdate is matched on the failure path too.
        // Lines added before the exception are not removed here.
        lines->EndUpdate(!ids.isEmpty());
        throw;
    }
    // The argument depends on whether Ids were given, not on a count of added lines: it is false
    // for an empty selection.
    lines->EndUpdate(!ids.isEmpty());
}

TfrmIncomePlanCard::TfrmIncomePlanCard(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpensePlanCard(context, parent)
{
    setObjectName(QStringLiteral("frmIncomePlanCard"));
}

// Called by InitNewObject of the base card; the expense card reads its own settings node instead.
TId TfrmIncomePlanCard::DefaultAccount() const
{
    return GetDefaultSettingsManager()->GetNode<TIncomePlanDefaultSettings>()->Account;
}

TfrmExpensePlanCard::TfrmExpensePlanCard(const TFormContext &context, QWidget *parent)
    : TfrmIncomeExpensePlanCard(context, parent)
{
    setObjectName(QStringLiteral("frmExpensePlanCard"));
    btnPrint = new QPushButton(KTr("Печать"), pnlButtons);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Takes the last item of the panel's layout as the button row and puts the print button at its
    // front.
    if (QLayout *buttons = pnlButtons->layout())
        if (auto *row = qobject_cast<QBoxLayout *>(buttons->itemAt(buttons->count() - 1)->layout()))
            row->insertWidget(0, btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
}

void TfrmExpensePlanCard::btnPrintClick()
{
    // The cast is unchecked, so this card must hold a TExpensePlan.
    TFreeRepBasedReport::Make<TExpensePlanReport>(*static_cast<TExpensePlan *>(Object()))->Preview();
}

TId TfrmExpensePlanCard::DefaultAccount() const
{
    return GetDefaultSettingsManager()->GetNode<TExpensePlanDefaultSettings>()->Account;
}

namespace {
const bool UVLIncomeExpensePlanCardRegistered = [] {
    // Both pairs must have one type to form the list. Each pass fills a fresh TRegInfo, so nothing
    // carries over between the forms.
    for (const auto &[id, form] : {std::pair{"IncomePlanCard", FormClassOf<TfrmIncomePlanCard>()},
                                   std::pair{"ExpensePlanCard", FormClassOf<TfrmExpensePlanCard>()}}) {
        TRegInfo info;
        info.Id = QLatin1String(id);
        info.FormClass = form;
        info.Register();
    }
    return true;
}();
} // namespace

#include "moc_UVLIncomeExpensePlanCard.cpp"
