/*
 * Builds and runs the dialogs that edit one payment of a credit: a shared base, with one form for
 * retirements and one for increases. The caller wraps the payment and the credit with
 * CoatedObjectParam; InitForm unwraps them, and AfterConstruction fills in the defaults of a new
 * payment, binds the editors through codPayment and starts tracking changes. A consumer attached
 * to the payment reports its changes and its destruction back to the dialog. On OK the pending
 * edit is posted and checked, and a new payment is copied into the credit's list. The dataset and
 * the consumer must let go of the payment before it is freed.
 */
#include "UVLCreditPaymentDlg.h"

#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCardUtils.h"
#include "UVLUserVL.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The condition is built from MoneyType at the time of the query, so the dialog sets it before
// calling Reload(). With 5 it reads "MoneyType = 5"; with 0 it is empty and nothing is filtered
// out.
void TAccountByMoneyTypeCollection::GetLoadQuery(IQueryPtr &query)
{
    // The money type is an id of our own, not text anybody typed.
    const QString where = MoneyType ? QStringLiteral("MoneyType = %1").arg(MoneyType) : QString();
    query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Name_mir"), where, Storage());
}

// The shared pointer owns the wrapper alone. The object inside is a bare pointer, so the caller
// has to keep it alive for as long as the form uses it.
TVariant CoatedObjectParam(TCoatedObject *object)
{
    return TVariant(IInterfacePtr(std::make_shared<TCoatedObjectParam>(object)));
}

namespace {

// Reverses CoatedObjectParam. An empty parameter and an interface of another kind both give null,
// which InitForm reads as "new payment" for parameter 0 and as an error for parameter 1.
TCoatedObject *UVLCreditPaymentDlgObjectOf(const TVariant &param)
{
    if (param.IsNullOrEmpty())
        return nullptr;
    const auto p = std::dynamic_pointer_cast<TCoatedObjectParam>(param.AsInterface());
    return p ? p->Object : nullptr;
}

QGroupBox *UVLCreditPaymentDlgGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A group of an amount and its commodity: "Сумма:" and "Статья:".
QGroupBox *UVLCreditPaymentDlgAmountGroup(QWidget *parent, const char *name, const QString &title,
                                          TDataSource *source, const QString &field, QLabel *&lblSum,
                                          TDBEditorNumeric *&edSum, QLabel *&lblComm, TDBEditorLookup *&edComm)
{
    // The widgets and the data fields take their names from the one field name: "Principal" gives
    // edPrincipal, lblPrincipal, edPrincipalComm and lblPrincipalComm, bound to the fields
    // Principal and PrincipalComm. Both fields therefore have to exist under exactly this pattern.
    // The created widgets go back to the form's members through the reference parameters.
    QGroupBox *box = UVLCreditPaymentDlgGroup(parent, name, title);
    const QByteArray sumName = ("ed" + field).toLatin1(), commName = ("ed" + field + "Comm").toLatin1();
    edSum = NewNumericEditor(box, sumName.constData(), source, field, nullptr);
    lblSum = NewLabel(box, ("lbl" + field).toLatin1().constData(), KTr("Сумма:"), edSum);
    edComm = NewLookupEditor(box, commName.constData(), source, field + QStringLiteral("Comm"), nullptr);
    lblComm = NewLabel(box, ("lbl" + field + "Comm").toLatin1().constData(), KTr("Статья:"), edComm);
    auto *form = new QFormLayout(box);
    form->addRow(lblSum, edSum);
    form->addRow(lblComm, edComm);
    return box;
}

} // namespace

// Passes the payment's notifications on to the dialog. The dialog owns this consumer and has to
// detach it from the payment before either of them is freed.
class TfrmCreditPaymentBaseDlg::TCreditPaymentConsumer : public IConsumer
{
public:
    explicit TCreditPaymentConsumer(TfrmCreditPaymentBaseDlg *dialog)
        : m_dialog(dialog)
    {
    }
    void ObjectChanged(TEventNotifier *, int code, int depth, const TVariantDynArray &) override
    {
        // Only notifications at depth 0 are passed on; those arriving with a greater depth are
        // ignored here.
        if (depth == 0 && m_dialog)
            m_dialog->PaymentNotified(code);
    }

private:
    QPointer<TfrmCreditPaymentBaseDlg> m_dialog;
};

TfrmCreditPaymentBaseDlg::TfrmCreditPaymentBaseDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCreditPaymentBaseDlg"));
    // The datasets and sources come before the editors because each editor is bound to its source
    // as it is created. They hold no data yet: the payment and the accounts are attached in
    // AfterConstruction.
    codPayment = new TCoatedObjDataSet(this);
    codPayment->setObjectName(QStringLiteral("codPayment"));
    dsPayment = new TDataSource(this);
    dsPayment->setObjectName(QStringLiteral("dsPayment"));
    dsPayment->SetDataSet(codPayment);
    ccdAccounts = new TCoatedColDataSet(this);
    ccdAccounts->setObjectName(QStringLiteral("ccdAccounts"));
    dsAccounts = new TDataSource(this);
    dsAccounts->setObjectName(QStringLiteral("dsAccounts"));
    dsAccounts->SetDataSet(ccdAccounts);

    QWidget *client = ClientLayout()->parentWidget();
    edPaymentDate = NewDateEditor(client, "edPaymentDate", dsPayment, QStringLiteral("PaymentDate"));
    lblPaymentDate = NewLabel(client, "lblPaymentDate", KTr("Дата платежа:"), edPaymentDate);
    edAccount = NewLookupEditor(client, "edAccount", dsPayment, QStringLiteral("Account"), nullptr);
    lblAccount = NewLabel(client, "lblAccount", KTr("Счет:"), edAccount);
    edUserVL = NewLookupEditor(client, "edUserVL", dsPayment, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(client, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edStatus = NewStatesEditor(client, "edStatus", dsPayment, QStringLiteral("Status"));
    lblStatus = NewLabel(client, "lblStatus", KTr("Статус:"), edStatus);
    edRemarks = NewMemoEditor(client, "edRemarks", dsPayment, QStringLiteral("Remarks"));
    edRemarks->setFixedHeight(48);
    lblRemarks = NewLabel(client, "lblRemarks", KTr("Примечание:"), edRemarks);

    auto *header = new QFormLayout();
    header->addRow(lblPaymentDate, edPaymentDate);
    header->addRow(lblAccount, edAccount);
    header->addRow(lblUserVL, edUserVL);
    header->addRow(lblStatus, edStatus);
    ClientLayout()->addLayout(header);
    // An empty slot between the header and the calendar group. The descendants' constructors run
    // after this one and add their amount groups here, so the groups keep their place although the
    // widgets below are laid out first.
    m_groupsLayout = new QVBoxLayout();
    ClientLayout()->addLayout(m_groupsLayout);

    gbCalendar = UVLCreditPaymentDlgGroup(client, "gbCalendar", KTr(" Отображение в календаре "));
    edCalendarLabel = NewLookupEditor(gbCalendar, "edCalendarLabel", dsPayment, QStringLiteral("CalendarLabel"), nullptr);
    lblCalendarLabel = NewLabel(gbCalendar, "lblCalendarLabel", KTr("Метка:"), edCalendarLabel);
    cbHiddenInCalendar = new TDBEditorCheckBox(gbCalendar);
    cbHiddenInCalendar->setObjectName(QStringLiteral("cbHiddenInCalendar"));
    cbHiddenInCalendar->setText(KTr("Скрывать в календаре"));
    cbHiddenInCalendar->SetDataSource(dsPayment);
    cbHiddenInCalendar->SetDataField(QStringLiteral("HiddenInCalendar"));
    auto *calendar = new QFormLayout(gbCalendar);
    calendar->addRow(lblCalendarLabel, edCalendarLabel);
    calendar->addRow(QString(), cbHiddenInCalendar);
    ClientLayout()->addWidget(gbCalendar);
    auto *remarks = new QFormLayout();
    remarks->addRow(lblRemarks, edRemarks);
    ClientLayout()->addLayout(remarks);
    resize(430, 330);
}

TfrmCreditPaymentBaseDlg::~TfrmCreditPaymentBaseDlg()
{
    // The datasets are Qt children and outlive the members, so they are closed while the payment
    // and the account collection still exist. The consumer is detached by hand because members are
    // destroyed in reverse order of declaration: m_consumer goes before m_ownPayment, which would
    // otherwise still hold a pointer to it. After Forget() m_payment is null and there is nothing
    // left to detach.
    m_paymentLink.reset();
    codPayment->Close();
    ccdAccounts->Close();
    if (m_payment && m_consumer)
        m_payment->RemoveConsumer(m_consumer.get());
}

const QStringList &TfrmCreditPaymentBaseDlg::CopiedAttrs()
{
    // The list serves two purposes: CopyPaymentAttrs copies these attributes, and CheckRequired
    // tests them in this order. If both PaymentDate and Account are required and empty,
    // PaymentDate is the one reported.
    static const QStringList names{
        QStringLiteral("PaymentType"),  QStringLiteral("Status"),   QStringLiteral("PaymentDate"),
        QStringLiteral("Account"),      QStringLiteral("UserVL"),   QStringLiteral("Principal"),
        QStringLiteral("PrincipalComm"), QStringLiteral("Interest"), QStringLiteral("InterestComm"),
        QStringLiteral("Increase"),     QStringLiteral("IncreaseComm"), QStringLiteral("CalendarLabel"),
        QStringLiteral("Remarks")};
    return names;
}

void TfrmCreditPaymentBaseDlg::CopyPaymentAttrs(const TCreditPayment &from, TCreditPayment &to)
{
    for (const QString &name : CopiedAttrs())
        to.SetAttrValue(name, from.GetAttrValue(name));
}

int TfrmCreditPaymentBaseDlg::InsertIndexFor(TCredit &credit, TDateTime date)
{
    // Scans for the first payment with a later date and returns its index. For dates 1, 5, 5 and 9
    // a new payment of day 5 gets index 3, after its equals, and one of day 10 gets 4, the end.
    // Undated payments never stop the scan. The whole list is loaded first, since LoadedCount()
    // covers loaded items only.
    TCreditPayments *list = credit.Payments();
    list->LoadAll();
    for (int i = 0; i < list->LoadedCount(); ++i) {
        const TCreditPayment *p = list->Payment(i);
        if (p->IsDated() && p->PaymentDate() > date)
            return i;
    }
    return list->LoadedCount();
}

void TfrmCreditPaymentBaseDlg::CheckRequired(TCreditPayment &payment)
{
    // Looks for empty attributes that the table declares as required and throws for the first one,
    // so that DoOK can point at its editor. Without a storage or its metadata this pass finds
    // nothing, and only the payment's own CheckRequiredFields() decides.
    const QString table = payment.GetStoredClass()->GetTableName();
    IMetaDataPtr meta;
    if (IStoragePtr storage = DefaultStorage())
        meta = storage->GetMetaData(table);
    for (const QString &name : CopiedAttrs()) {
        if (!payment.IsAttrNull(name) || !meta)
            continue;
        // An attribute without a column in the table gives a negative index and is passed over.
        const int column = meta->FindFieldIndex(name);
        if (column >= 0 && meta->FieldInfo(column).Required)
            throw EFieldRequired(table, &payment, name);
    }
    payment.CheckRequiredFields();
}

void TfrmCreditPaymentBaseDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    // Decides between editing and creating: no payment in parameter 0 means a new one. The credit
    // in parameter 1 is needed in both cases, so its absence ends the opening with an exception.
    m_accounts = std::make_unique<TAccountByMoneyTypeCollection>();
    m_credit = dynamic_cast<TCredit *>(UVLCreditPaymentDlgObjectOf(GetParam(1)));
    if (!m_credit)
        throw EKernel(QStringLiteral("TfrmCreditPaymentBaseDlg: no credit given"));
    m_payment = dynamic_cast<TCreditPayment *>(UVLCreditPaymentDlgObjectOf(GetParam(0)));
    m_new = !m_payment;
    if (m_new) {
        // The new payment is created through the list's item class, so it has the type this credit
        // keeps, but it stays outside the list. Until OK the credit knows nothing of it, and
        // cancelling needs no cleanup there, because m_ownPayment frees it.
        m_ownPayment = m_credit->Payments()->ActualItemClass()->Create();
        m_payment = static_cast<TCreditPayment *>(m_ownPayment.get());
    }
    m_consumer = std::make_unique<TCreditPaymentConsumer>(this);
    m_payment->AddConsumer(m_consumer.get());
    m_item = GetRegistryItemOfClass(m_payment->GetStoredClass());
}

void TfrmCreditPaymentBaseDlg::AfterConstruction()
{
    // Virtual steps such as CollectStatusLabels and InitNewPayment are called here and not in the
    // constructor, where a call would reach only the base versions and the descendants' labels
    // would not exist yet.
    TfrmGenericMDIDlg::AfterConstruction();
    m_accounts->MoneyType = m_credit->MoneyType;
    m_accounts->Reload();
    ccdAccounts->SetCollection(m_accounts.get());
    ccdAccounts->Open();
    edAccount->LookupParams().SetKeyField(QStringLiteral("Id"));
    edAccount->LookupParams().SetLookupField(QStringLiteral("Name"));
    edAccount->LookupParams().SetDataSource(dsAccounts);
    CollectStatusLabels(m_statusLabels);
    // The defaults go in before the dataset is opened on the payment, so the editors show them
    // from the start. m_constructed is still false, so setting them does not count as a change by
    // the user.
    if (m_new)
        InitNewPayment();
    for (TDBEditorLookup *e : {edUserVL, edCalendarLabel})
        SetLookupList(e, m_item);
    ApplyRegistryToEditors(this, dsPayment, m_item);
    // The account list is the dialog's own, not the program's list of every account.
    edAccount->LookupParams().SetDataSource(dsAccounts);
    codPayment->SetObject(m_payment);
    codPayment->Open();
    if (m_item)
        ApplyRegistryToDataSetFields(codPayment, m_item);
    InitDateEdit(edPaymentDate);
    InitFixedStatesByItem(edStatus, m_item);
    // The link reports changes of a single field as well as of the whole dataset. The direct call
    // that follows sets the labels for the status the payment has on opening.
    m_paymentLink = std::make_unique<TEventDataLink>();
    m_paymentLink->OnRecordChanged = [this](TField *field) { dsPaymentDataChange(field); };
    m_paymentLink->OnDataSetChanged = [this] { dsPaymentDataChange(nullptr); };
    m_paymentLink->SetDataSource(dsPayment);
    dsPaymentDataChange(nullptr);
    UpdateCaption();
    // From here on a notification from the payment counts as an edit; see PaymentNotified.
    m_constructed = true;
}

void TfrmCreditPaymentBaseDlg::UpdateCaption()
{
    if (m_item)
        setWindowTitle(m_item->ObjectName);
}

// Names the labels that turn bold once the payment is executed. Descendants call this version
// first and then append their own.
void TfrmCreditPaymentBaseDlg::CollectStatusLabels(QList<QLabel *> &list)
{
    list << lblUserVL << lblAccount;
}

void TfrmCreditPaymentBaseDlg::InitNewPayment()
{
    // A new payment starts as planned, dated today and assigned to the current user. Descendants
    // add the type and the amounts after calling this version.
    m_payment->SetAttrValue(QStringLiteral("PaymentDate"), TVariant(Date()));
    m_payment->SetAttrValue(QStringLiteral("Status"), qint32(cpsPlanned));
    m_payment->SetAttrValue(QStringLiteral("UserVL"), CurrentUserId());
}

void TfrmCreditPaymentBaseDlg::dsPaymentDataChange(TField *field)
{
    // A null field stands for a change of the whole dataset and always refreshes the labels. Of
    // the single fields only Status matters, so typing in the others costs nothing.
    if (field && field->FieldName() != QLatin1String("Status"))
        return;
    const bool executed = m_payment && m_payment->Status() == cpsExecuted;
    for (QLabel *label : std::as_const(m_statusLabels)) {
        QFont font = label->font();
        font.setBold(executed);
        label->setFont(font);
    }
}

void TfrmCreditPaymentBaseDlg::PaymentNotified(int code)
{
    // Destruction is handled first, whatever state the dialog is in: Forget() drops every tie to
    // the payment before the window closes, so nothing on the way out reaches the dying object.
    if (code == ncDestroying) {
        Forget();
        ForceClose();
        return;
    }
    // The first change after opening renames the button to "Сохранить"; m_changed keeps later
    // notifications from doing it again.
    if (code >= 0 && m_constructed && !m_changed) {
        m_changed = true;
        aOK->setText(KTr("Сохранить"));
        btnOK->setText(KTr("Сохранить"));
    }
}

void TfrmCreditPaymentBaseDlg::Forget()
{
    // The link goes before the dataset is closed, so that closing does not call back into
    // dsPaymentDataChange. Clearing m_payment last tells the destructor that the consumer is
    // already detached.
    m_paymentLink.reset();
    codPayment->Close();
    if (m_payment && m_consumer)
        m_payment->RemoveConsumer(m_consumer.get());
    m_payment = nullptr;
}

void TfrmCreditPaymentBaseDlg::DoOK()
{
    // A value still being edited lives only in the dataset; posting moves it into the payment,
    // which is what the check below reads.
    if (codPayment->State() != TDataSetState::dsBrowse)
        codPayment->Post();
    try {
        CheckRequired(*m_payment);
    } catch (const EFieldRequired &e) {
        // Nothing is stored here: the missing value is one of the dialog's own editors.
        QWidget *control = FocusControlByFieldNames(this, {e.FieldName}, false, m_payment);
        // If no editor of the dialog shows the missing field, there is nothing to point at and the
        // exception goes on to the caller. Otherwise the hint appears at that editor for 5000 ms.
        if (!control)
            throw;
        bhError->ActivateHint(control, KTr("Требуется указать значение поля"), 5000);
        Abort();
    }
    // An existing payment already belongs to the credit and was edited in place, so it is finished
    // here.
    if (!m_new)
        return;
    // The prepared payment is not moved into the list. A fresh item is inserted at the place its
    // date calls for and receives the copied attributes, while the original stays with the dialog
    // and is freed with it.
    TCreditPayments *list = m_credit->Payments();
    const int index = InsertIndexFor(*m_credit, m_payment->PaymentDate());
    auto *inserted = static_cast<TCreditPayment *>(list->Insert(index));
    try {
        CopyPaymentAttrs(*m_payment, *inserted);
    } catch (...) {
        // A failed copy must not leave a half-filled payment in the schedule, so the inserted item
        // is removed before the exception goes on.
        list->Delete(inserted->Index());
        throw;
    }
}

void TfrmCreditPaymentBaseDlg::DoCancel()
{
    // After Forget() the dataset is closed, so Active() is tested before its state.
    if (codPayment->Active() && codPayment->State() != TDataSetState::dsBrowse)
        codPayment->Cancel();
}

// ---------------------------------------------------------------------------

TfrmCreditPaymentDlg::TfrmCreditPaymentDlg(const TFormContext &context, QWidget *parent)
    : TfrmCreditPaymentBaseDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCreditPaymentDlg"));
    QWidget *client = ClientLayout()->parentWidget();
    gbPrincipal = UVLCreditPaymentDlgAmountGroup(client, "gbPrincipal", KTr(" Плата по основному долгу "), dsPayment,
                                                 QStringLiteral("Principal"), lblPrincipal, edPrincipal,
                                                 lblPrincipalComm, edPrincipalComm);
    gbInterest = UVLCreditPaymentDlgAmountGroup(
        client, "gbInterest", KTr(" Плата за обслуживание долга (проценты, комиссии, пени и штрафы) "), dsPayment,
        QStringLiteral("Interest"), lblInterest, edInterest, lblInterestComm, edInterestComm);
    GroupsLayout()->addWidget(gbPrincipal);
    GroupsLayout()->addWidget(gbInterest);
    resize(460, 470);
}

void TfrmCreditPaymentDlg::CollectStatusLabels(QList<QLabel *> &list)
{
    TfrmCreditPaymentBaseDlg::CollectStatusLabels(list);
    list << lblPrincipalComm << lblInterestComm;
}

void TfrmCreditPaymentDlg::InitNewPayment()
{
    TfrmCreditPaymentBaseDlg::InitNewPayment();
    Payment()->SetAttrValue(QStringLiteral("PaymentType"), qint32(cptRetirement));
    // The proposed principal is the whole open balance, but never a negative sum: a balance of
    // 1200 proposes 1200, one of -50 proposes 0.
    Payment()->SetAttrValue(QStringLiteral("Principal"), std::max(0.0, Credit()->GetOpenBalance()));
    Payment()->SetAttrValue(QStringLiteral("Interest"), 0.0);
}

TfrmCreditIncreaseDlg::TfrmCreditIncreaseDlg(const TFormContext &context, QWidget *parent)
    : TfrmCreditPaymentBaseDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCreditIncreaseDlg"));
    QWidget *client = ClientLayout()->parentWidget();
    gbIncrease = UVLCreditPaymentDlgAmountGroup(client, "gbIncrease", KTr(" Увеличение основного долга "), dsPayment,
                                                QStringLiteral("Increase"), lblIncrease, edIncrease, lblIncreaseComm,
                                                edIncreaseComm);
    GroupsLayout()->addWidget(gbIncrease);
    resize(430, 400);
}

void TfrmCreditIncreaseDlg::CollectStatusLabels(QList<QLabel *> &list)
{
    TfrmCreditPaymentBaseDlg::CollectStatusLabels(list);
    list << lblIncreaseComm;
}

void TfrmCreditIncreaseDlg::InitNewPayment()
{
    TfrmCreditPaymentBaseDlg::InitNewPayment();
    Payment()->SetAttrValue(QStringLiteral("PaymentType"), qint32(cptIncrease));
    Payment()->SetAttrValue(QStringLiteral("Increase"), 0.0);
}

void TfrmCreditIncreaseDlg::UpdateCaption()
{
    // The base takes the caption from the registry name of the payment's class, which does not
    // depend on the payment type, so the increase form sets its own.
    setWindowTitle(KTr("Увеличение долга"));
}

namespace {
// The constant exists only for its initializer, which registers both forms under their ids while
// the program's statics are initialized.
const bool UVLCreditPaymentDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CreditPaymentDlg");
    info.FormClass = FormClassOf<TfrmCreditPaymentDlg>();
    info.Register();
    info.Id = QStringLiteral("CreditIncreaseDlg");
    info.FormClass = FormClassOf<TfrmCreditIncreaseDlg>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCreditPaymentDlg.cpp"
