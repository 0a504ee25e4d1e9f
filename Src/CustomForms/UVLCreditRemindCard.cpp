/*
 * Shows one credit payment as a calendar reminder and leads from it to the credit's own card.
 * TCreditRemindManager turns a calendar object into the card to open: the form id follows from the
 * credit's class, the object is the credit, and the parameters are the payment's id and the
 * reminder's name, in that order. The card reads them back by position, finding the payment by
 * parameter 0 and showing parameter 1 as the subject. The borrowing and lending cards differ only
 * in the credit class and the credit card they name.
 */
#include "UVLCreditRemindCard.h"

#include "UKApplication.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLCreditCalendarObject.h"
#include "UVLCreditCard.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A class without a registry item gives an empty name instead of an error.
QString UVLCreditRemindCardObjectName(const TStoredRecordClass *cls)
{
    TRegistryItem *item = GetRegistryItemOfClass(cls);
    return item ? item->ObjectName : QString();
}
} // namespace

TfrmCreditRemindCard::TfrmCreditRemindCard(const TFormContext &context, QWidget *parent)
    : TfrmRemindBaseCard(context, parent)
{
    setObjectName(QStringLiteral("frmCreditRemindCard"));
    btnCredit = new QPushButton(pnlButtons);
    btnCredit->setObjectName(QStringLiteral("btnCredit"));
    // Relies on the base card's layout: the second item of the panel's parent layout has to be a
    // box layout, and the button becomes its first widget. With any other kind of layout there the
    // button is not inserted.
    if (auto *row = qobject_cast<QBoxLayout *>(pnlOKCancel->parentWidget()->layout()->itemAt(1)->layout()))
        row->insertWidget(0, btnCredit);
    connect(btnCredit, &QPushButton::clicked, this, Guarded([this] { btnCreditClick(); }));

    // The base card's date editor is pointed at the attribute under which a payment keeps its
    // date.
    edDate->SetDataField(QStringLiteral("PaymentDate"));
    edSubject = new QLineEdit(tsMain);
    edSubject->setObjectName(QStringLiteral("edSubject"));
    edSubject->setReadOnly(true);
    SetControlReadOnlyLook(edSubject, true, QColor());
    lblSubject = NewLabel(tsMain, "lblSubject", KTr("Тема:"), edSubject);
    MainGrid()->addWidget(lblSubject, 1, 0);
    MainGrid()->addWidget(edSubject, 1, 1, 1, 4);
}

void TfrmCreditRemindCard::AfterConstruction()
{
    TfrmRemindBaseCard::AfterConstruction();
    // The caption needs ObjectClass(), which the borrowing and lending cards override, so it
    // cannot be set in the constructor of this class.
    btnCredit->setText(UVLCreditRemindCardObjectName(ObjectClass()) + QStringLiteral("..."));
    edSubject->setText(GetParam(1).AsString());
}

QString TfrmCreditRemindCard::GetDeletedAttrName() const
{
    // Removing the reminder only switches this flag on the payment; the payment itself stays in
    // the credit. The question below therefore has a wording for each direction.
    return QStringLiteral("HiddenInCalendar");
}

QString TfrmCreditRemindCard::GetDeleteQuestion(bool deleting) const
{
    return deleting ? KTr("Убрать платеж из календаря?") : KTr("Показать платеж в календаре?");
}

TCoatedObject *TfrmCreditRemindCard::GetRemindObject()
{
    // Searches the credit's payments by id after loading them all, since an unloaded one would
    // look missing. The result still belongs to the credit's list. A payment deleted after the
    // calendar was filled ends in the exception.
    const TId id = GetParam(0).AsInt64();
    TCreditPayments *payments = GetCredit()->Payments();
    payments->LoadAll();
    for (int i = 0; i < payments->LoadedCount(); ++i)
        if (payments->Payment(i)->Id() == id)
            return payments->Payment(i);
    throw EGUIException(
        Format(KTr("Платеж с идентификатором %d не найден. Возможно, объект был удален другим пользователем"), {id}));
}

QString TfrmCreditRemindCard::GetSubjectTypeText() const
{
    // Increases and retirements can share one payment class, so the type is checked before falling
    // back to the name of the class.
    const TCreditPayment *payment = GetPayment();
    if (payment && payment->PaymentType == cptIncrease)
        return KTr("Увеличение долга");
    return UVLCreditRemindCardObjectName(CreditPaymentClassOf(ObjectClass()));
}

bool TfrmCreditRemindCard::IsExecuted(TCoatedObject *object) const
{
    // Any status other than planned counts as executed, while SetExecuted writes only the two
    // values cpsExecuted and cpsPlanned.
    return object->GetAttrValue(QStringLiteral("Status")).AsInteger() != cpsPlanned;
}

void TfrmCreditRemindCard::SetExecuted(TCoatedObject *object, bool value)
{
    object->SetAttrValue(QStringLiteral("Status"), qint32(value ? cpsExecuted : cpsPlanned));
}

void TfrmCreditRemindCard::Execute()
{
    // The status is not set here. The credit card is opened at this payment, and its execution
    // dialog is started with the executed status.
    TfrmCreditCard *card = TfrmCreditCard::OpenForPayment(Manager() ? *Manager() : GetFormManager(),
                                                          GetCreditCardFormId(), GetParam(0).AsInt64(), nullptr);
    card->OpenPaymentExecution(card->CurrentPayment(), cpsExecuted);
}

void TfrmCreditRemindCard::btnCreditClick()
{
    TfrmCard::OpenCard(Manager() ? *Manager() : GetFormManager(), GetCreditCardFormId(), GetObjectId(), nullptr);
}

TRemindCardParams TCreditRemindManager::GetCardParams(TCalendarObject *object)
{
    // Expects a credit calendar object with its class filled in. InheritsFrom also accepts
    // descendants of the two credit classes; anything else fails the assertion.
    auto *payment = dynamic_cast<TCreditCalendarObject *>(object);
    KernelAssert(payment && payment->CreditClass, QStringLiteral("The credit reminder card shows credit payments only"));
    TRemindCardParams params;
    if (payment->CreditClass->InheritsFrom(TBorrowing::StoredClass()))
        params.FormId = QStringLiteral("BorrowingRemindCard");
    else if (payment->CreditClass->InheritsFrom(TLending::StoredClass()))
        params.FormId = QStringLiteral("LendingRemindCard");
    else
        KernelAssert(false, QStringLiteral("%1 is no credit class").arg(payment->CreditClass->ClassName()));
    params.ObjectId = payment->CreditId;
    params.Params = {TVariant(payment->PaymentId), TVariant(payment->Name)};
    // ObjectId is the credit's, so payments 11 and 12 of credit 3 have the same form and object
    // ids and differ only in Params. Forcing a new card keeps the second from landing on the card
    // of the first.
    params.ForceNew = true;
    return params;
}

namespace {
// Runs during static initialization: it registers both card forms and then ties the manager to the
// calendar object class, so that the ids GetCardParams returns have forms behind them.
const bool UVLCreditRemindCardRegistered = [] {
    for (const auto &[id, formClass] :
         {std::pair{QStringLiteral("BorrowingRemindCard"), FormClassOf<TfrmBorrowingRemindCard>()},
          std::pair{QStringLiteral("LendingRemindCard"), FormClassOf<TfrmLendingRemindCard>()}}) {
        TRegInfo info;
        info.Id = id;
        info.FormClass = formClass;
        info.Register();
    }
    GetCalendarObjectCardManagerRegistry().RegisterManager(TCreditCalendarObject::StaticClass(),
                                                           std::make_shared<TCreditRemindManager>(GetFormManager()));
    return true;
}();
} // namespace

#include "moc_UVLCreditRemindCard.cpp"
