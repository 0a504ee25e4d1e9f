/*
 * Extends the earn/spend card with the date, user, money type and remarks of a transfer, all bound
 * to the card's data source. The constructor creates the editors and places them in the layouts of
 * the base card, InitForm settles alignment and tab order, AfterConstruction places the focus, and
 * InitNewObject fills in the defaults of a new document. Each of these overrides calls its base
 * version first and then adjusts the result.
 */
#include "UVLTransferCard.h"

#include "UDBDateEdit.h"
#include "UKDefaultSettingsManager.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLExpenseDefaultSettings.h"
#include "UVLIncomeDefaultSettings.h"
#include "UVLUserVL.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmTransferCard::TfrmTransferCard(const TFormContext &context, QWidget *parent)
    : TfrmEarnSpendCard(context, parent)
{
    setObjectName(QStringLiteral("frmTransferCard"));
    edTransferDate = new TDBDateEdit(pnlHeader);
    edTransferDate->setObjectName(QStringLiteral("edTransferDate"));
    edTransferDate->SetDataSource(dsCardData);
    edTransferDate->SetDataField(QStringLiteral("TransferDate"));
    lblTransferDate = NewLabel(pnlHeader, "lblTransferDate", KTr("Дата:"), edTransferDate);
    edUserVL = NewLookupEditor(pnlHeader, "edUserVL", dsCardData, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(pnlHeader, "lblUserVL", KTr("Пользователь:"), edUserVL);
    // The trade place label and editor are made by the base card and only get their place here:
    // row 1, with the editor spanning the three columns beside its label, under the date and the
    // user.
    QGridLayout *header = HeaderLayout();
    header->addWidget(lblTransferDate, 0, 0);
    header->addWidget(edTransferDate, 0, 1);
    header->addWidget(lblUserVL, 0, 2);
    header->addWidget(edUserVL, 0, 3);
    header->addWidget(lblCommonTradePlace, 1, 0);
    header->addWidget(edCommonTradePlace, 1, 1, 1, 3);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);

    edMoneyType = NewLookupEditor(pnlDetails, "edMoneyType", dsCardData, QStringLiteral("MoneyType"), nullptr);
    // The money type joins the details row in column 2 with no stretch and a width limit, so extra
    // width goes to the other columns.
    DetailsLayout()->addWidget(edMoneyType, 0, 2);
    DetailsLayout()->setColumnStretch(2, 0);
    edMoneyType->setMaximumWidth(90);

    pnlRemarks = new QFrame(pnlCard);
    pnlRemarks->setObjectName(QStringLiteral("pnlRemarks"));
    auto *remarks = new QVBoxLayout(pnlRemarks);
    remarks->setContentsMargins(0, 0, 0, 0);
    edRemarks = NewFieldEditor(pnlRemarks, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(pnlRemarks, "lblRemarks", KTr("Примечание:"), edRemarks);
    remarks->addWidget(lblRemarks);
    remarks->addWidget(edRemarks);
    CardLayout()->addWidget(pnlRemarks);
}

void TfrmTransferCard::InitForm()
{
    TfrmEarnSpendCard::InitForm();
    // Aligned to the top, the editor keeps its own height instead of stretching when the panel
    // grows.
    if (auto *layout = qobject_cast<QVBoxLayout *>(pnlRemarks->layout()))
        layout->setAlignment(edRemarks, Qt::AlignTop);
    // Each call links one pair, and together they form the chain from the grid through date and
    // user to the trade place; the pairs have to be set in this order.
    QWidget::setTabOrder(frItems->ugGrid, edTransferDate);
    QWidget::setTabOrder(edTransferDate, edUserVL);
    QWidget::setTabOrder(edUserVL, edCommonTradePlace);
}

void TfrmTransferCard::AfterConstruction()
{
    TfrmEarnSpendCard::AfterConstruction();
    InitDateEdit(edTransferDate);
    // If the grid has no "Comm" column, the current cell stays as it was and the grid still gets
    // the focus.
    if (TGridColumn *comm = FindGridColumn(frItems->ugGrid, QStringLiteral("Comm")))
        frItems->ugGrid->setCurrentIndex(frItems->ugGrid->model()->index(0, comm->Section()));
    // The keyboard waits on the first line's article; only a new line opens its editor.
    frItems->ugGrid->setFocus(Qt::OtherFocusReason);
}

void TfrmTransferCard::InitNewObject()
{
    TfrmEarnSpendCard::InitNewObject();
    TTransfer *doc = GetTransfer();
    TDefaultSettingsManager *settings = GetDefaultSettingsManager();
    // Income and expense keep their defaults in separate nodes. The cast on the first branch gives
    // both branches a common base type, which the conditional expression needs.
    const TIncomeExpenseDefaultSettings *node =
        doc->IsIncome() ? static_cast<const TIncomeExpenseDefaultSettings *>(settings->GetNode<TIncomeDefaultSettings>())
                        : settings->GetNode<TExpenseDefaultSettings>();
    doc->SetAttrValue(QStringLiteral("Account"), node->GetAttrValue(QStringLiteral("Account")));
    // A current user id of 0 means there is no user, so the field is stored as null rather than as
    // a reference to id 0.
    doc->SetAttrValue(QStringLiteral("UserVL"), CurrentUserId() != 0 ? TVariant(CurrentUserId()) : TVariant::Null());
}

#include "moc_UVLTransferCard.cpp"
