/*
 * Builds the card of a stored transfer around the editors of the base card: date and user go into
 * the top layout, the remarks into the bottom one, and one tab chain runs through all three parts.
 * A new object first takes the base card's defaults and then today's date and the current user.
 * Data changes pass through the base handler before the label of the fee's article is brought up
 * to date. A static initializer makes the form known under its id.
 */
#include "UVLMoneyTransferCard.h"

#include "UDBDateEdit.h"
#include "UKFormSettings.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLUserVL.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfrmMoneyTransferCard::TfrmMoneyTransferCard(const TFormContext &context, QWidget *parent)
    : TfrmMoneyTransferBaseCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTransferCard"));
    QWidget *top = TopLayout()->parentWidget();
    edTransferDate = new TDBDateEdit(top);
    edTransferDate->setObjectName(QStringLiteral("edTransferDate"));
    edTransferDate->SetDataSource(dsCardData);
    edTransferDate->SetDataField(QStringLiteral("TransferDate"));
    lblTransferDate = NewLabel(top, "lblTransferDate", KTr("Дата:"), edTransferDate);
    edUserVL = NewLookupEditor(top, "edUserVL", dsCardData, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(top, "lblUserVL", KTr("Пользователь:"), edUserVL);
    TopLayout()->addWidget(lblTransferDate, 0, 0);
    TopLayout()->addWidget(edTransferDate, 0, 1);
    TopLayout()->addWidget(lblUserVL, 0, 2);
    TopLayout()->addWidget(edUserVL, 0, 3);
    TopLayout()->setColumnStretch(3, 1);

    QWidget *bottom = BottomLayout()->parentWidget();
    edRemarks = NewFieldEditor(bottom, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(bottom, "lblRemarks", KTr("Примечание:"), edRemarks);
    BottomLayout()->addWidget(lblRemarks, 0, 0);
    BottomLayout()->addWidget(edRemarks, 1, 0);
    // The base card's own editors go between the two groups made here, so an editor that
    // TransferTabChain gains later is reached without a change in this list.
    SetTabChain(QList<QWidget *>{edTransferDate, edUserVL} + TransferTabChain() +
                QList<QWidget *>{edRemarks, btnOK, btnCancel});
    resize(420, 470);
}

void TfrmMoneyTransferCard::AfterConstruction()
{
    TfrmMoneyTransferBaseCard::AfterConstruction();
    InitDateEdit(edTransferDate);
    // The stored transfer cannot do without them.
    MarkRequired(lblOrganization);
    MarkRequired(lblComm);
    // Date and user of a new transfer are filled by InitNewObject, so typing starts at the source
    // account.
    if (Mode() == cmNew)
        edSource->setFocus(Qt::OtherFocusReason);
}

void TfrmMoneyTransferCard::InitNewObject()
{
    TfrmMoneyTransferBaseCard::InitNewObject();
    TMoneyTransfer *t = GetTransfer();
    t->SetAttrValue(QStringLiteral("TransferDate"), TVariant(Date()));
    // User id 0 means that no user is known and is stored as Null, not as a reference to 0.
    t->SetAttrValue(QStringLiteral("UserVL"), CurrentUserId() != 0 ? TVariant(CurrentUserId()) : TVariant::Null());
}

void TfrmMoneyTransferCard::dsCardDataDataChange(TField *field)
{
    TfrmMoneyTransferBaseCard::dsCardDataDataChange(field);
    // A null field names no single field and refreshes the label as well; changes of fields other
    // than Fee are passed over.
    if (GetTransfer() && (!field || field->FieldName().compare(QLatin1String("Fee"), Qt::CaseInsensitive) == 0))
        EmphasizeFeeComm(lblFeeComm, GetTransfer()->Fee.ToDouble());
}

namespace {
const bool UVLMoneyTransferCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTransferCard");
    info.FormClass = FormClassOf<TfrmMoneyTransferCard>();
    info.Register();
    // Tied to the base class, not to this card.
    AssociateFormSettings<TfrmMoneyTransferBaseCard, TUniqueFormSizePosSettings>();
    return true;
}();
} // namespace

#include "moc_UVLMoneyTransferCard.cpp"
