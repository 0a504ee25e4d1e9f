/*
 * Lets the user set an account's balance to a typed figure and turns the difference into an income
 * or expense document. The dialog edits a TCorrectAccountBalance, which stores the new balance and
 * computes the difference from it and the card's end balance. DoOK books nothing itself: it gives
 * the sum to the owning account card and attaches a TAccountBalanceCorrector to the account. When
 * the account is saved, the corrector's Execute writes the document, and a commit action takes the
 * booked mark back if that save is undone. The dialog needs an account card as its owner, because
 * it borrows the card's account, balance and data sets.
 */
#include "UVLCorrectAccountBalance.h"

#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBEditorLookupPick.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLAccountCard.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLCardUtils.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLUserVL.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// ---- what the dialog edits

TCorrectAccountBalance::TCorrectAccountBalance()
{
    // Zero is a valid target balance, so an untyped one has to be null: Diff then reads as null
    // and DoOK refuses to go on.
    SetAttrNull(QStringLiteral("NewBalance"), true);
}

TCorrectAccountBalance::TCorrectAccountBalance(TBalance *balance)
    : TCorrectAccountBalance()
{
    // Borrowed from the card, not owned. It may be null, and EndBal then counts as zero.
    m_balance = balance;
}

TCurrency TCorrectAccountBalance::EndBal() const
{
    return m_balance ? m_balance->EndBal() : TCurrency();
}

// Positive when the account has to grow: an end balance of 100.00 and a new one of 130.00 give
// 30.00, booked as income, while a new one of 80.00 gives -20.00, booked as an expense of 20.00.
// The result type has no null, so that case is handled in GetAttrValueByIndex.
TCurrency TCorrectAccountBalance::Diff() const
{
    return NewBalance - EndBal();
}

// Stores no difference but the new balance that yields it, so the two cannot disagree. With an end
// balance of 100.00, a typed difference of -20.00 stores 80.00.
void TCorrectAccountBalance::SetDiff(TCurrency value)
{
    // The value parameter cannot tell null from zero, so the null state is asked for separately.
    // Clearing the difference clears the new balance too, while typing zero proposes the present
    // balance.
    if (IsSettingNull(QStringLiteral("Diff")))
        SetDerivedAttrValue(QStringLiteral("NewBalance"), TVariant::Null());
    else
        SetDerivedAttrValue(QStringLiteral("NewBalance"), TVariant(EndBal() + value));
}

void TCorrectAccountBalance::GetAttrValueByIndex(int index, TVariant &value) const
{
    if (AttrIndexIn(index, QStringLiteral("Diff")))
    {
        // Without a typed balance the difference stays empty instead of showing a figure worked
        // out from nothing.
        value = IsAttrNull(QStringLiteral("NewBalance")) ? TVariant::Null() : TVariant(Diff());
        return;
    }
    TCoatedObject::GetAttrValueByIndex(index, value);
}

void TCorrectAccountBalance::AttrChanged(int index)
{
    TCoatedObject::AttrChanged(index);
    // The difference has no field of its own, so a change of the new balance must announce it as
    // well, or an editor bound to it would keep the old figure.
    if (AttrIndexIn(index, QStringLiteral("NewBalance")))
        NotifyAttrsChanged(QStringLiteral("Diff"));
}

// Choosing a commodity replaces the trade place by that commodity's default one, even if another
// was picked before. The user therefore picks the commodity first and a different trade place
// after it.
void TCorrectAccountBalance::AttrEdited(int index)
{
    TCoatedObject::AttrEdited(index);
    if (!AttrIndexIn(index, QStringLiteral("Comm")))
        return;
    const TVariant place =
        Comm == 0 ? TVariant::Null()
                  : ReadFieldById(TCommodity::StoredClass(), QStringLiteral("DefaultTradePlace"), nullptr, Comm);
    // A stored id of zero means no trade place, just as null does, and both clear the attribute.
    SetDerivedAttrValue(QStringLiteral("TradePlace"), place.IsNullOrEmpty() || place.AsInt64() == 0 ? TVariant::Null() : place);
}

// ---- the save action

// Undoes the booked mark when the save that booked rolls back.
class TCorrectorBookedAction final : public TCommitAction
{
public:
    explicit TCorrectorBookedAction(const std::shared_ptr<TAccountBalanceCorrector> &corrector)
        : m_corrector(corrector)
    {
    }
    // Execute has already set the mark, so a successful commit leaves nothing to do.
    void Finish() override {}
    void Undo() override
    {
        if (const auto corrector = m_corrector.lock())
            corrector->m_booked = false;
    }

private:
    // Weak, so that a pending action does not prolong the corrector's life. If the corrector is
    // gone by the time of the rollback, there is no mark to take back.
    std::weak_ptr<TAccountBalanceCorrector> m_corrector;
};

namespace {
// The id of the document booked.
template <class D>
TId BookCorrection(const TAccountBalanceCorrector &c, TStoredObject *account, TCurrency amount)
{
    // Created in the account's own storage, which is also where Execute later looks the document
    // up by its id.
    std::unique_ptr<D> doc = TStoredRecord::CreateInStorage<D>(account->Storage());
    doc->SetAttrValue(QStringLiteral("TransferDate"), TVariant(c.TransferDate));
    doc->SetAttrValue(QStringLiteral("Account"), TVariant(account->Id()));
    if (c.UserVL != 0)
        doc->SetAttrValue(QStringLiteral("UserVL"), TVariant(c.UserVL));
    auto *line = static_cast<TEarnSpendItem *>(doc->Items->Add());
    // The commodity fills the line first; what the user chose comes after it.
    line->SetAttrValue(QStringLiteral("Comm"), TVariant(c.Comm));
    // Null is written on purpose when no trade place was chosen: it clears one that the commodity
    // may have put on the line.
    line->SetAttrValue(QStringLiteral("TradePlace"), c.TradePlace != 0 ? TVariant(c.TradePlace) : TVariant::Null());
    line->SetAttrValue(QStringLiteral("Qty"), 1.0);
    // The price follows the total typed as the sum itself: a total made from the price's double
    // would round the range's end past it. No proposed price may turn it into a quantity.
    line->SetAttrValue(QStringLiteral("Price"), 0.0);
    // Positive for both document classes, since Execute negates the difference for an expense. A
    // correction of -20.00 arrives here as 20.00.
    line->SetAttrValue(QStringLiteral("Total"), TVariant(amount));
    if (!c.Remarks.isEmpty())
        line->SetAttrValue(QStringLiteral("Remarks"), c.Remarks);
    doc->Save();
    return doc->Id();
}
} // namespace

void TAccountBalanceCorrector::Execute(TStoredObject *account, bool)
{
    // The difference can be zero after several corrections were added up, such as 30.00 and then
    // -30.00 before one save. No empty document is booked for that.
    if (m_booked || Diff == TCurrency())
        return;
    // The rollback after a commit whose answer was lost took the mark back
    // while the database may have kept the document: its id is this booking's alone.
    if (m_document != 0
        && !ReadFieldById(m_documentClass, QStringLiteral("Id"), account->Storage(), m_document).IsNull()) {
        // The document of the earlier attempt exists, so the mark is all that has to be restored.
        // Booking again would count the correction twice.
        m_booked = true;
        return;
    }
    const bool income = Diff > TCurrency();
    // Class and id stay set even when this save rolls back: the check above needs both to look for
    // the document at the next attempt.
    m_documentClass = income ? TIncome::StoredClass() : TExpense::StoredClass();
    m_document = income ? BookCorrection<TIncome>(*this, account, Diff)
                        : BookCorrection<TExpense>(*this, account, -Diff);
    // Registered after the document has been saved and before the mark is set, so a failure in
    // either step leaves the corrector unbooked. shared_from_this requires a corrector owned by a
    // shared_ptr, which is how DoOK creates it.
    GetStoredRecordTransactionHandler()->AddAction(GetStorage(account->Storage()),
                                                   new TCorrectorBookedAction(shared_from_this()));
    m_booked = true;
}

// ---- dialog

TfrmCorrectAccountBalance::TfrmCorrectAccountBalance(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCorrectAccountBalance"));
    btnOK->setText(KTr("Сохранить"));
    aOK->setText(KTr("Сохранить"));
    codCorrect = new TCoatedObjDataSet(this);
    codCorrect->setObjectName(QStringLiteral("codCorrect"));
    dsCorrect = new TDataSource(this);
    dsCorrect->setObjectName(QStringLiteral("dsCorrect"));
    dsCorrect->SetDataSet(codCorrect);
    // This source and dsBalance get their data sets in InitForm, where the owner card is looked
    // up.
    dsAccount = new TDataSource(this);
    dsAccount->setObjectName(QStringLiteral("dsAccount"));
    dsBalance = new TDataSource(this);
    dsBalance->setObjectName(QStringLiteral("dsBalance"));

    QWidget *client = ClientLayout()->parentWidget();
    auto *top = new QFormLayout();
    edEndBal = new TDBEditorNumeric(client);
    edEndBal->setObjectName(QStringLiteral("edEndBal"));
    edEndBal->SetDataSource(dsBalance);
    edEndBal->SetDataField(QStringLiteral("EndBal"));
    edEndBal->SetShowButton(false);
    edEndBal->SetDisplayFormat(QStringLiteral("#,0.00"));
    // The end balance is there for comparison: it looks computed, has no button and takes no
    // focus, so typing starts at the new balance.
    SetComputedLook(edEndBal, true);
    edEndBal->setFocusPolicy(Qt::NoFocus);
    lblEndBal = NewLabel(client, "lblEndBal", KTr("Остаток:"), edEndBal);
    edNewBalance = NewNumericEditor(client, "edNewBalance", dsCorrect, QStringLiteral("NewBalance"), nullptr);
    lblNewBalance = NewLabel(client, "lblNewBalance", KTr("Новый остаток:"), edNewBalance);
    edDiff = NewNumericEditor(client, "edDiff", dsCorrect, QStringLiteral("Diff"), nullptr);
    edDiff->SetDisplayFormat(QStringLiteral("#,0.00"));
    lblDiff = NewLabel(client, "lblDiff", KTr("Разница:"), edDiff);
    top->addRow(lblEndBal, edEndBal);
    top->addRow(lblNewBalance, edNewBalance);
    top->addRow(lblDiff, edDiff);
    ClientLayout()->addLayout(top);

    gbParams = new QGroupBox(KTr(" Параметры дохода (расхода) "), client);
    gbParams->setObjectName(QStringLiteral("gbParams"));
    auto *params = new QFormLayout(gbParams);
    edComm = NewLookupEditor(gbParams, "edComm", dsCorrect, QStringLiteral("Comm"), nullptr);
    lblComm = NewLabel(gbParams, "lblComm", KTr("Статья:"), edComm);
    edTransferDate = new TDBDateEdit(gbParams);
    edTransferDate->setObjectName(QStringLiteral("edTransferDate"));
    edTransferDate->SetDataSource(dsCorrect);
    edTransferDate->SetDataField(QStringLiteral("TransferDate"));
    lblTransferDate = NewLabel(gbParams, "lblTransferDate", KTr("Дата:"), edTransferDate);
    edUserVL = NewLookupEditor(gbParams, "edUserVL", dsCorrect, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(gbParams, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edRemarks = NewFieldEditor(gbParams, "edRemarks", dsCorrect, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(gbParams, "lblRemarks", KTr("Примечание:"), edRemarks);
    edTradePlace = NewLookupEditor(gbParams, "edTradePlace", dsCorrect, QStringLiteral("TradePlace"), nullptr);
    lblTradePlace = NewLabel(gbParams, "lblTradePlace", KTr("Организация:"), edTradePlace);
    params->addRow(lblComm, edComm);
    params->addRow(lblTransferDate, edTransferDate);
    params->addRow(lblUserVL, edUserVL);
    params->addRow(lblRemarks, edRemarks);
    params->addRow(lblTradePlace, edTradePlace);
    ClientLayout()->addWidget(gbParams);

    lblHint = new QLabel(KTr("Для корректировки остатка счета будет автоматически создан доход (расход) на указанную "
                             "вами статью, дату и пользователя. Запись дохода (расхода) в базу данных произойдет "
                             "после сохранения данных счета."),
                         client);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    ClientLayout()->addWidget(lblHint);
    ClientLayout()->addStretch();

    QWidget::setTabOrder(edNewBalance, edDiff);
    QWidget::setTabOrder(edDiff, edComm);
    QWidget::setTabOrder(edComm, edTransferDate);
    QWidget::setTabOrder(edTransferDate, edUserVL);
    QWidget::setTabOrder(edUserVL, edRemarks);
    QWidget::setTabOrder(edRemarks, edTradePlace);
    resize(400, 390);
}

TfrmCorrectAccountBalance::~TfrmCorrectAccountBalance()
{
    // The link goes first, so that no record event calls into a form being destroyed. The data set
    // must close here because m_correct, the object it shows, is destroyed with the members after
    // this body.
    m_accountLink.reset();
    codCorrect->Close();
}

TfrmAccountCard *TfrmCorrectAccountBalance::GetAccountCard() const
{
    // Gives null for a missing owner or one of another class. InitForm refuses to continue in that
    // case, which is why DoOK uses the result unchecked.
    return qobject_cast<TfrmAccountCard *>(OwnerForm());
}

void TfrmCorrectAccountBalance::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    TfrmAccountCard *card = GetAccountCard();
    if (!card)
        throw EKernel(QStringLiteral("TfrmCorrectAccountBalance: the owner is no account card"));
    // These are the card's own data sets, not copies, so the caption and the shown end balance
    // follow edits made in the card while the dialog is open.
    dsAccount->SetDataSet(card->codCardData);
    dsBalance->SetDataSet(card->codBalance);
    m_correct = std::make_unique<TCorrectAccountBalance>(card->Balance());
    TCorrectAccountBalance *c = m_correct.get();
    const TAccount *account = card->GetAccount();
    // Proposals, not edits: the article does not bring its trade place here.
    c->SetDerivedAttrValue(QStringLiteral("TransferDate"), TVariant(Date()));
    // The commodity of the account's last correction comes first. The default settings are asked
    // when the account has none.
    const TId comm = account->LastCorrectBalComm != 0
                         ? account->LastCorrectBalComm
                         : GetDefaultSettingsManager()->GetNode<TAccountDefaultSettings>()->Comm;
    if (comm != 0)
        c->SetDerivedAttrValue(QStringLiteral("Comm"), TVariant(comm));
    if (account->LastCorrectBalOrg != 0)
        c->SetDerivedAttrValue(QStringLiteral("TradePlace"), TVariant(account->LastCorrectBalOrg));
    if (CurrentUserId() != 0)
        c->SetDerivedAttrValue(QStringLiteral("UserVL"), TVariant(CurrentUserId()));
    // The proposals alone must not make the object count as modified.
    c->ClearModified();
}

void TfrmCorrectAccountBalance::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    InitDateEdit(edTransferDate);
    // Relies on m_correct, which InitForm creates and fills, so InitForm has to run before this
    // method.
    codCorrect->SetObject(m_correct.get());
    codCorrect->Open();
    // The editors refer to what they become: the document's and its line's attributes.
    for (const TStoredRecordClass *cls : {TExpense::StoredClass(), TExpenseItem::StoredClass()})
        if (TRegistryItem *item = GetRegistryItemOfClass(cls))
        {
            // Both classes are needed because BookCorrection sets the date and the user on the
            // document, but the commodity and the trade place on its line.
            ApplyRegistryToEditors(this, dsCorrect, item);
            GetDBEditorLookupPickManager().AttachPickers(this, dsCorrect, item, true, true);
        }
    m_accountLink = std::make_unique<TEventDataLink>();
    m_accountLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsAccountDataChange(field); }); };
    m_accountLink->SetDataSource(dsAccount);
    UpdateCaption();
    edNewBalance->setFocus(Qt::OtherFocusReason);
}

void TfrmCorrectAccountBalance::dsAccountDataChange(TField *)
{
    UpdateCaption();
}

void TfrmCorrectAccountBalance::UpdateCaption()
{
    if (TfrmAccountCard *card = GetAccountCard(); card && card->GetAccount())
        setWindowTitle(Format(KTr("Остаток на счете \"%s\""), {card->GetAccount()->Name}));
}

void TfrmCorrectAccountBalance::DoOK()
{
    // A value still being edited has to reach the object first, because everything below reads the
    // object and not the data set.
    if (codCorrect->State() != TDataSetState::dsBrowse)
        codCorrect->Post();
    TCorrectAccountBalance *c = m_correct.get();
    // Remarks and trade place may stay empty. The difference needs no check of its own, as it is
    // null exactly when the new balance is.
    for (const QString &name : {QStringLiteral("NewBalance"), QStringLiteral("TransferDate"), QStringLiteral("Comm"),
                                QStringLiteral("UserVL")})
        if (c->GetAttrValue(name).IsNullOrEmpty())
            throw EFieldRequired(QString(), c, name);
    TfrmAccountCard *card = GetAccountCard();
    TAccount *account = card->GetAccount();
    // Taken once, before the card learns of it, so that the card and the corrector get the same
    // sum even if the end balance moves in between.
    const TCurrency diff = c->Diff();
    // The card takes the sum first: a refused one leaves nothing attached to book later.
    card->AddCorrection(diff);
    // The corrections typed before one save add up in the one waiting: booked one by one, the
    // balance between them could be one the stored figure cannot hold, and the save be refused.
    std::shared_ptr<TAccountBalanceCorrector> corrector;
    // A booked corrector is passed over, because its document has already been written and can
    // take no further sum.
    for (const IAttachedObjectActionPtr &action : GetStoredObjectSaveAttacher()->GetActions(account))
        if (auto waiting = std::dynamic_pointer_cast<TAccountBalanceCorrector>(action); waiting && !waiting->Booked())
            corrector = waiting;
    // A correction of 30.00 followed by one of -10.00 before the save leaves one corrector with
    // 20.00, booked as a single income.
    if (corrector)
        corrector->Diff = corrector->Diff + diff;
    else
    {
        corrector = std::make_shared<TAccountBalanceCorrector>();
        corrector->Diff = diff;
        GetStoredObjectSaveAttacher()->Attach(account, corrector);
    }
    // These are replaced, not merged: after several corrections the joint document carries the
    // commodity, date, remarks, user and trade place of the last one.
    corrector->Comm = c->Comm;
    corrector->TransferDate = c->TransferDate;
    corrector->Remarks = c->Remarks;
    corrector->UserVL = c->UserVL;
    corrector->TradePlace = c->TradePlace;
    // Kept on the account so that InitForm can propose them at the next correction.
    account->SetAttrValueIfChanged(QStringLiteral("LastCorrectBalComm"), TVariant(c->Comm));
    account->SetAttrValueIfChanged(QStringLiteral("LastCorrectBalOrg"),
                                   c->TradePlace != 0 ? TVariant(c->TradePlace) : TVariant::Null());
}

namespace {
// The constant exists to run the lambda during static initialization, which registers the edited
// class and the form under its id.
const bool UVLCorrectAccountBalanceRegistered = [] {
    const TCoatedClassRegistrar<TCorrectAccountBalance> correct;
    TRegInfo info;
    info.Id = QStringLiteral("CorrectAccountBalance");
    info.FormClass = FormClassOf<TfrmCorrectAccountBalance>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCorrectAccountBalance.cpp"
