/*
 * Shows and edits one account, with its balance kept apart from the account's own fields. The
 * account goes through the card's data set, the balance through a second one over a TBalance
 * object. Loading copies the stored balance there and clears the correction; AddCorrection then
 * adds to the correction, which marks the card as modified. A save with a correction pending is
 * followed by a reload, so that the corrected sum is not counted twice.
 */
#include "UVLAccountCard.h"

#include "UKApplication.h"
#include "UKGUIUtils.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsManager.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKStoredObjectSaveAttachment.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountGroup.h"
#include "UVLCardUtils.h"
#include "UVLMoneyTypeDefaultSettings.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// ---- balance

TCurrency TBalance::EndBal() const
{
    // A null correction counts as none: a balance of 100 gives 100, and with a correction of -30
    // it gives 70.
    return IsAttrNull(QStringLiteral("Correction")) ? Balance : Balance + Correction;
}

// EndBal is calculated and has no storage to change, so a change of either part has to announce
// it, or the bound editor would keep the old sum.
void TBalance::AttrChanged(int index)
{
    TCoatedObject::AttrChanged(index);
    if (AttrIndexIn(index, QStringLiteral("Balance;Correction")))
        NotifyAttrsChanged(QStringLiteral("EndBal"));
}

// EndBal always has a value, even with no correction, so it is reported as not null under any
// letter case; other names are left to the base class.
bool TBalance::IsCalcAttrNull(const QString &name) const
{
    return name.compare(QLatin1String("EndBal"), Qt::CaseInsensitive) != 0 && TCoatedObject::IsCalcAttrNull(name);
}

// ---- card

TfrmAccountCard::TfrmAccountCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmAccountCard"));
    // A data set of its own, since the balance shown belongs to TBalance and not to the account
    // record that the card saves.
    codBalance = new TCoatedObjDataSet(this);
    codBalance->setObjectName(QStringLiteral("codBalance"));
    dsBalance = new TDataSource(this);
    dsBalance->setObjectName(QStringLiteral("dsBalance"));
    dsBalance->SetDataSet(codBalance);

    auto *form = new QFormLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Название:"), edName);
    edEndBal = new TDBEditorNumeric(pnlCard);
    edEndBal->setObjectName(QStringLiteral("edEndBal"));
    edEndBal->SetDataSource(dsBalance);
    edEndBal->SetDataField(QStringLiteral("EndBal"));
    edEndBal->SetShowButton(false);
    // The sum can't be typed over; it changes through the button added below, which opens the
    // correction form.
    edEndBal->SetReadOnly(true);
    btnCorrectBalance = edEndBal->StoredButtons()->Add<TDBCustomEditorButton>();
    btnCorrectBalance->SetCompName(QStringLiteral("btnCorrectBalance"));
    btnCorrectBalance->Face()->setToolTip(KTr("Корректировать баланс"));
    btnCorrectBalance->OnClick = [this](TDBEditorButton *) { RunGuarded(nullptr, [this] { edEndBalButtonClick(); }); };
    lblEndBal = NewLabel(pnlCard, "lblEndBal", KTr("Остаток:"), edEndBal);
    edNotes = NewFieldEditor(pnlCard, "edNotes", dsCardData, QStringLiteral("Notes"));
    lblNotes = NewLabel(pnlCard, "lblNotes", KTr("Примечание:"), edNotes);
    edMoneyType = NewLookupEditor(pnlCard, "edMoneyType", dsCardData, QStringLiteral("MoneyType"), nullptr);
    lblMoneyType = NewLabel(pnlCard, "lblMoneyType", KTr("Валюта:"), edMoneyType);
    edParent = NewLookupEditor(pnlCard, "edParent", dsCardData, QStringLiteral("Parent"), nullptr);
    lblParent = NewLabel(pnlCard, "lblParent", KTr("Группа:"), edParent);
    form->addRow(lblName, edName);
    form->addRow(lblEndBal, edEndBal);
    form->addRow(lblNotes, edNotes);
    form->addRow(lblMoneyType, edMoneyType);
    form->addRow(lblParent, edParent);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();

    btnOperations = new QPushButton(KTr("Операции (F5)"), pnlOKCancel);
    btnOperations->setObjectName(QStringLiteral("btnOperations"));
    if (auto *buttons = qobject_cast<QBoxLayout *>(pnlOKCancel->layout()))
        buttons->insertWidget(0, btnOperations);
    connect(btnOperations, &QPushButton::clicked, this, Guarded([this] { btnOperationsClick(); }));

    // Each call links just one pair, so the chain has to be built from the first editor to the
    // last.
    QWidget::setTabOrder(edName, edEndBal);
    QWidget::setTabOrder(edEndBal, edNotes);
    QWidget::setTabOrder(edNotes, edMoneyType);
    QWidget::setTabOrder(edMoneyType, edParent);
    resize(420, 210);
}

TfrmAccountCard::~TfrmAccountCard()
{
    // The data set is a child of the form and is destroyed after the members, so it is closed
    // while m_balance still exists.
    codBalance->Close();
    delete m_parentLookup;
    m_parentLookup = nullptr;
}

void TfrmAccountCard::InitForm()
{
    TfrmCard::InitForm();
    btnCorrectBalance->Glyph = GetKernelImages().siExecute->GetIcon();
    btnCorrectBalance->SetWidth(ScaleToScreenDPI(19));
    // Made before AfterConstruction, which hands this object to the balance data set.
    m_balance = std::make_unique<TBalance>();
    m_parentLookup = new TParentGroupLookup(this, edParent, TAccountGroup::StaticClass());
}

void TfrmAccountCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    TRegistryItem *item = GetRegistryItem();
    ApplyRegistryToDataSetFields(codCardData, item);
    ApplyRegistryToEditors(this, dsCardData, item);
    // The editor takes the number settings of the registry's Balance attribute; without an item,
    // the attribute or a float type it keeps its defaults.
    if (const TRegistryAttr *attr = item ? item->FindAttr(QStringLiteral("Balance")) : nullptr)
        if (auto *type = dynamic_cast<const TRegistryFloat *>(attr->AttrType()))
            InitNumericEditorByFloatType(edEndBal, type);
    // The stored class refuses the change of an existing account's money type anyway.
    if (GetObjectId() != 0)
    {
        edMoneyType->SetReadOnly(true);
        edMoneyType->SetDropDownButton(false);
        edMoneyType->setFocusPolicy(Qt::NoFocus);
        // The window colour as background shows that the field is closed to input, in step with
        // the missing button and focus.
        QPalette palette = edMoneyType->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edMoneyType->setPalette(palette);
    }
    // The object goes in before the data set is opened, so that it opens on a balance.
    codBalance->SetObject(m_balance.get());
    codBalance->Open();
    edName->setFocus(Qt::OtherFocusReason);
}

void TfrmAccountCard::InitNewObject()
{
    TfrmCard::InitNewObject();
    // Zero means that no default is set: the field stays as it is, and the user has to choose,
    // since MoneyType is a required field.
    const TId moneyType = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType;
    if (moneyType != 0)
        GetAccount()->SetAttrValue(QStringLiteral("MoneyType"), TVariant(moneyType));
}

// Starts the balance afresh from the account just read. A load that comes before InitForm finds no
// m_balance and skips this.
void TfrmAccountCard::AfterLoad()
{
    TfrmCard::AfterLoad();
    if (!m_balance)
        return;
    m_balance->SetAttrValue(QStringLiteral("Balance"), GetAccount()->GetAttrValue(QStringLiteral("Balance")));
    // Has to go with the new balance: with 100 stored and 20 corrected the card shows 120, and
    // once 120 is stored, a correction left in place would make it 140.
    m_balance->SetAttrNull(QStringLiteral("Correction"), true);
}

void TfrmAccountCard::AfterSave()
{
    TfrmCard::AfterSave();
    // The booked documents moved the stored balance and the row's version.
    if (HasPendingCorrection())
        LoadObject();
}

bool TfrmAccountCard::HasPendingCorrection() const
{
    return m_balance && !m_balance->IsAttrNull(QStringLiteral("Correction"));
}

void TfrmAccountCard::AddCorrection(TCurrency diff)
{
    // Corrections add up until the save, with null taken as zero: +50 and then -20 leave 30. A
    // total of zero is still not null and so still counts as pending.
    const TCurrency before = HasPendingCorrection() ? m_balance->Correction : TCurrency();
    m_balance->SetAttrValue(QStringLiteral("Correction"), TVariant(before + diff));
    // Only a card in the saved state changes its mode; in other modes it is left alone.
    if (Mode() == cmSaved)
        SetMode(cmModified);
}

// The correction lives outside the account's data, so the base class can't see it and it has to be
// asked for separately.
bool TfrmAccountCard::IsModified()
{
    return TfrmCard::IsModified() || HasPendingCorrection();
}

void TfrmAccountCard::btnOperationsClick()
{
    // The list is opened by the account's id, so the card must be saved first; an id still at 0
    // gives nothing to list.
    RequireSaved(true);
    const TId id = GetAccount()->Id();
    if (id == 0)
        return;
    TFormManager *manager = Manager() ? Manager() : &GetFormManager();
    manager->OpenForm(QStringLiteral("TransactionForAccountList"), QString::number(id));
}

void TfrmAccountCard::edEndBalButtonClick()
{
    TFormManager *manager = Manager() ? Manager() : &GetFormManager();
    // The card's address travels as text in the form's parameter, so it has a meaning only while
    // this card exists.
    manager->OpenForm(QStringLiteral("CorrectAccountBalance"), PointerToHex(this), this);
}

void TfrmAccountCard::FormKeyDown(QKeyEvent *event)
{
    // Plain F5 only; with a modifier the key is passed on. A key event starts out accepted, so the
    // explicit ignore is what lets keyPressEvent see that it was not used.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier)
    {
        // Accepted before the action, so the key counts as handled even if opening the operations
        // fails.
        event->accept();
        btnOperationsClick();
    }
    else
        event->ignore();
}

void TfrmAccountCard::keyPressEvent(QKeyEvent *event)
{
    RunGuarded(nullptr, [&] { FormKeyDown(event); });
    if (!event->isAccepted())
        TfrmCard::keyPressEvent(event);
}

namespace {
// Runs during static initialisation, registering TBalance and then the form under the id by which
// it is opened.
const bool UVLAccountCardRegistered = [] {
    const TCoatedClassRegistrar<TBalance> balance;
    TRegInfo info;
    info.Id = QStringLiteral("AccountCard");
    info.FormClass = FormClassOf<TfrmAccountCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLAccountCard.cpp"
