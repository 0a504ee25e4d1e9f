/*
 * Puts the plan's name above the base card's editors and leaves the bottom layout unused. A new
 * plan takes the base defaults and then the money type from the default settings, and a static
 * initializer registers the form under its id.
 */
#include "UVLMoneyTransferPlanCard.h"

#include "UKDefaultSettingsManager.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLMoneyTypeDefaultSettings.h"

#include <QGridLayout>
#include <QLabel>

TfrmMoneyTransferPlanCard::TfrmMoneyTransferPlanCard(const TFormContext &context, QWidget *parent)
    : TfrmMoneyTransferBaseCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTransferPlanCard"));
    QWidget *top = TopLayout()->parentWidget();
    edName = NewFieldEditor(top, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(top, "lblName", KTr("Название:"), edName);
    TopLayout()->addWidget(lblName, 0, 0);
    TopLayout()->addWidget(edName, 0, 1);
    TopLayout()->setColumnStretch(1, 1);
    // The name comes first, then the base card's editors in their own order, then the buttons.
    SetTabChain(QList<QWidget *>{edName} + TransferTabChain() + QList<QWidget *>{btnOK, btnCancel});
    resize(420, 430);
}

void TfrmMoneyTransferPlanCard::InitNewObject()
{
    TfrmMoneyTransferBaseCard::InitNewObject();
    // Set after the base call, so this value stands if the base has given the attribute another
    // one.
    Object()->SetAttrValue(QStringLiteral("MoneyType"),
                           GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->GetAttrValue(
                               QStringLiteral("MoneyType")));
}

namespace {
const bool UVLMoneyTransferPlanCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTransferPlanCard");
    info.FormClass = FormClassOf<TfrmMoneyTransferPlanCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLMoneyTransferPlanCard.cpp"
