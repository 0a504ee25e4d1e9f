/*
 * Builds the money exchange form, binds its editors by field name to the card's data source and
 * keeps buttons, enabled states and label weight in step with the record. The constructor makes
 * and wires the widgets, InitForm fills the lock table, and AfterConstruction attaches the data
 * link and does the first refresh. From then on a record change goes through the link to
 * dsCardDataDataChange. User choices run the other way: the fee buttons write FeeType into
 * codCardData and lock clicks go through m_locks. m_updatingFeeType keeps the two directions from
 * feeding each other.
 */
#include "UVLMoneyExchangeCard.h"

#include "UDBDateEdit.h"
#include "UKApplication.h"
#include "UKFormSettings.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLMoneyTransferBaseCard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Wraps one lock button in a named frame without margins, so that the frame can span several grid
// rows. The button comes back through the reference parameter; the parent owns the frame and the
// frame owns the button.
QFrame *NewLockPanel(QWidget *parent, const char *name, QToolButton *&button, const char *buttonName)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    button = NewLockButton(panel, buttonName);
    layout->addWidget(button);
    return panel;
}
} // namespace

TfrmMoneyExchangeCard::TfrmMoneyExchangeCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyExchangeCard"));
    TDataSource *ds = dsCardData;
    auto *main = new QWidget(pnlCard);
    auto *grid = new QGridLayout(main);
    grid->setContentsMargins(0, 0, 0, 0);

    edExchangeDate = new TDBDateEdit(main);
    edExchangeDate->setObjectName(QStringLiteral("edExchangeDate"));
    edExchangeDate->SetDataSource(ds);
    edExchangeDate->SetDataField(QStringLiteral("ExchangeDate"));
    lblExchangeDate = NewLabel(main, "lblExchangeDate", KTr("Дата:"), edExchangeDate);
    edUserVL = NewLookupEditor(main, "edUserVL", ds, QStringLiteral("UserVL"), nullptr);
    lblUserVL = NewLabel(main, "lblUserVL", KTr("Пользователь:"), edUserVL);
    edExchangeDate->setMaximumWidth(120);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(edExchangeDate);
    dateRow->addWidget(lblUserVL);
    dateRow->addWidget(edUserVL, 1);
    grid->addWidget(lblExchangeDate, 0, 0);
    grid->addLayout(dateRow, 0, 1, 1, 3);

    edSource = NewLookupEditor(main, "edSource", ds, QStringLiteral("Source"), nullptr);
    lblSource = NewLabel(main, "lblSource", KTr("Откуда:"), edSource);
    edDest = NewLookupEditor(main, "edDest", ds, QStringLiteral("Dest"), nullptr);
    lblDest = NewLabel(main, "lblDest", KTr("Куда:"), edDest);
    edSourceAmount = NewNumericEditor(main, "edSourceAmount", ds, QStringLiteral("SourceAmount"), nullptr);
    lblSourceAmount = NewLabel(main, "lblSourceAmount", KTr("Отдано:"), edSourceAmount);
    edSourceMoneyType = NewMoneyTypeView(main, "edSourceMoneyType", ds, QStringLiteral("SourceMoneyType"));
    sbLockSourceAmount = NewLockButton(main, "sbLockSourceAmount");
    edDestAmount = NewNumericEditor(main, "edDestAmount", ds, QStringLiteral("DestAmount"), nullptr);
    lblDestAmount = NewLabel(main, "lblDestAmount", KTr("Получено:"), edDestAmount);
    edDestMoneyType = NewMoneyTypeView(main, "edDestMoneyType", ds, QStringLiteral("DestMoneyType"));
    sbLockDestAmount = NewLockButton(main, "sbLockDestAmount");
    grid->addWidget(lblSource, 1, 0);
    grid->addWidget(edSource, 1, 1, 1, 3);
    grid->addWidget(lblDest, 2, 0);
    grid->addWidget(edDest, 2, 1, 1, 3);
    grid->addWidget(lblSourceAmount, 3, 0);
    grid->addWidget(edSourceAmount, 3, 1);
    grid->addWidget(edSourceMoneyType, 3, 2);
    grid->addWidget(sbLockSourceAmount, 3, 3);
    grid->addWidget(lblDestAmount, 4, 0);
    grid->addWidget(edDestAmount, 4, 1);
    grid->addWidget(edDestMoneyType, 4, 2);
    grid->addWidget(sbLockDestAmount, 4, 3);

    gbRate = new QGroupBox(KTr(" Курс  "), main);
    gbRate->setObjectName(QStringLiteral("gbRate"));
    auto *rate = new QGridLayout(gbRate);
    rbRate = new QRadioButton(QStringLiteral("1"), gbRate);
    rbRate->setObjectName(QStringLiteral("rbRate"));
    // Checked before toggled is connected, so no handler runs here; the first refresh enables the
    // matching editor. The chosen rate direction lives only in these two buttons and is not
    // written to the record.
    rbRate->setChecked(true);
    // This row reads as 1 of the source money = Rate of the destination money, the next as 1 of
    // the destination money = InvRate of the source money, so the two money type views swap sides.
    edRateSourceMoneyType = NewMoneyTypeView(gbRate, "edRateSourceMoneyType", ds, QStringLiteral("SourceMoneyType"));
    edRate = NewNumericEditor(gbRate, "edRate", ds, QStringLiteral("Rate"), nullptr);
    edRateDestMoneyType = NewMoneyTypeView(gbRate, "edRateDestMoneyType", ds, QStringLiteral("DestMoneyType"));
    rbInvRate = new QRadioButton(QStringLiteral("1"), gbRate);
    rbInvRate->setObjectName(QStringLiteral("rbInvRate"));
    edInvRateDestMoneyType = NewMoneyTypeView(gbRate, "edInvRateDestMoneyType", ds, QStringLiteral("DestMoneyType"));
    edInvRate = NewNumericEditor(gbRate, "edInvRate", ds, QStringLiteral("InvRate"), nullptr);
    edInvRateSourceMoneyType = NewMoneyTypeView(gbRate, "edInvRateSourceMoneyType", ds, QStringLiteral("SourceMoneyType"));
    pnlLockRate = NewLockPanel(gbRate, "pnlLockRate", sbLockRate, "sbLockRate");
    rate->addWidget(rbRate, 0, 0);
    rate->addWidget(edRateSourceMoneyType, 0, 1);
    rate->addWidget(new QLabel(QStringLiteral("="), gbRate), 0, 2);
    rate->addWidget(edRate, 0, 3);
    rate->addWidget(edRateDestMoneyType, 0, 4);
    rate->addWidget(rbInvRate, 1, 0);
    rate->addWidget(edInvRateDestMoneyType, 1, 1);
    rate->addWidget(new QLabel(QStringLiteral("="), gbRate), 1, 2);
    rate->addWidget(edInvRate, 1, 3);
    rate->addWidget(edInvRateSourceMoneyType, 1, 4);
    rate->addWidget(pnlLockRate, 0, 5, 2, 1, Qt::AlignVCenter);
    rate->setColumnStretch(3, 1);
    grid->addWidget(gbRate, 5, 0, 1, 4);

    gbFee = new QGroupBox(KTr(" Комиссия  "), main);
    gbFee->setObjectName(QStringLiteral("gbFee"));
    auto *fee = new QGridLayout(gbFee);
    // Qt makes radio buttons exclusive among children of one parent. The fee pair must stay under
    // gbFee and the rate pair under gbRate, or picking a fee kind would clear the rate choice.
    rbFeePercent = new QRadioButton(KTr("%"), gbFee);
    rbFeePercent->setObjectName(QStringLiteral("rbFeePercent"));
    edFeePercent = NewNumericEditor(gbFee, "edFeePercent", ds, QStringLiteral("FeePercent"), nullptr);
    rbFee = new QRadioButton(KTr("Сумма"), gbFee);
    rbFee->setObjectName(QStringLiteral("rbFee"));
    edFee = NewNumericEditor(gbFee, "edFee", ds, QStringLiteral("Fee"), nullptr);
    edMoneyTypeFee = NewMoneyTypeView(gbFee, "edMoneyTypeFee", ds, QStringLiteral("SourceMoneyType"));
    edFeeComm = NewLookupEditor(gbFee, "edFeeComm", ds, QStringLiteral("FeeComm"), nullptr);
    lblFeeComm = NewLabel(gbFee, "lblFeeComm", KTr("Статья:"), edFeeComm);
    pnlLockFee = NewLockPanel(gbFee, "pnlLockFee", sbLockFee, "sbLockFee");
    fee->addWidget(rbFeePercent, 0, 0);
    fee->addWidget(edFeePercent, 0, 1);
    fee->addWidget(rbFee, 1, 0);
    fee->addWidget(edFee, 1, 1);
    fee->addWidget(edMoneyTypeFee, 1, 2);
    fee->addWidget(pnlLockFee, 0, 3, 2, 1, Qt::AlignVCenter);
    fee->addWidget(lblFeeComm, 2, 0);
    fee->addWidget(edFeeComm, 2, 1, 1, 3);
    fee->setColumnStretch(1, 1);
    grid->addWidget(gbFee, 6, 0, 1, 4);

    edTradePlace = NewLookupEditor(main, "edTradePlace", ds, QStringLiteral("TradePlace"), nullptr);
    lblTradePlace = NewLabel(main, "lblTradePlace", KTr("Место обмена:"), edTradePlace);
    edComm = NewLookupEditor(main, "edComm", ds, QStringLiteral("Comm"), nullptr);
    lblComm = NewLabel(main, "lblComm", KTr("Статья:"), edComm);
    edRemarks = NewFieldEditor(main, "edRemarks", ds, QStringLiteral("Remarks"));
    lblRemarks = NewLabel(main, "lblRemarks", KTr("Примечание:"), edRemarks);
    grid->addWidget(lblTradePlace, 7, 0);
    grid->addWidget(edTradePlace, 7, 1, 1, 3);
    grid->addWidget(lblComm, 8, 0);
    grid->addWidget(edComm, 8, 1, 1, 3);
    grid->addWidget(lblRemarks, 9, 0, 1, 4);
    grid->addWidget(edRemarks, 10, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    CardLayout()->addWidget(main);
    CardLayout()->addStretch();
    // Leaves out the money type views and the lock buttons, and ends with the form's own OK and
    // Cancel.
    SetTabChain(QList<QWidget *>{edExchangeDate, edUserVL, edSource, edDest, edSourceAmount, edDestAmount, rbRate,
                                 edRate, rbInvRate, edInvRate, rbFeePercent, edFeePercent, rbFee, edFee, edFeeComm,
                                 edTradePlace, edComm, edRemarks, btnOK, btnCancel});

    // Switching an exclusive pair emits toggled twice, off for one button and on for the other.
    // Passing only the "on" signal makes one write to FeeType for one switch.
    for (QRadioButton *rb : {rbFeePercent, rbFee})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RunGuarded(nullptr, [this] { FeeTypeChange(); });
        });
    for (QRadioButton *rb : {rbRate, rbInvRate})
        connect(rb, &QRadioButton::toggled, this, Guarded([this] { RateClick(); }));
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsCardDataDataChange(field); }); };
    resize(440, 540);
}

// The link's callback captures this, so the link goes first, while the widgets and the base class
// it reaches are still alive.
TfrmMoneyExchangeCard::~TfrmMoneyExchangeCard()
{
    m_cardLink.reset();
}

void TfrmMoneyExchangeCard::InitForm()
{
    TfrmCard::InitForm();
    // Rate and InvRate share one button, as do Fee and FeePercent, so each pair is locked as one
    // value. The loop below needs this table filled.
    m_locks.Setup({{sbLockRate, {QStringLiteral("Rate"), QStringLiteral("InvRate")}},
                   {sbLockFee, {QStringLiteral("Fee"), QStringLiteral("FeePercent")}},
                   {sbLockSourceAmount, {QStringLiteral("SourceAmount")}},
                   {sbLockDestAmount, {QStringLiteral("DestAmount")}}});
    for (const TCalcFieldLocks::TLock &lock : m_locks.Locks())
        connect(lock.Button, &QToolButton::clicked, this, Guarded([this, b = lock.Button] { LockClick(b); }));
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
}

// Attaches the link only after the base has finished, then calls the handler by hand so that the
// controls match the record without waiting for a change.
void TfrmMoneyExchangeCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    InitDateEdit(edExchangeDate);
    MarkRequired(lblComm); // the stored exchange cannot do without it
    m_cardLink->SetDataSource(dsCardData);
    dsCardDataDataChange(nullptr);
    if (Mode() == cmNew)
        edSource->setFocus(Qt::OtherFocusReason);
}

// The base call comes first: GetExchange() only casts Object(), and InitNew is called on the
// result with no null check.
void TfrmMoneyExchangeCard::InitNewObject()
{
    TfrmCard::InitNewObject();
    GetExchange()->InitNew();
}

void TfrmMoneyExchangeCard::LockClick(QObject *button)
{
    m_locks.Click(button, codCardData);
    // A click on the down button of the computed field raised it; it stays down.
    UpdateLocks();
}

// Stores 1 for a flat sum and 0 for a percentage. Returns early while UpdateFeeType sets the
// buttons, as that change came from the record.
void TfrmMoneyExchangeCard::FeeTypeChange()
{
    if (m_updatingFeeType > 0)
        return;
    codCardData->Edit();
    codCardData->FieldByName(QStringLiteral("FeeType"))->SetValue(TVariant(rbFee->isChecked() ? 1 : 0));
}

// With FeeType 1, sum is true: rbFee is checked, edFee enabled and edFeePercent disabled; 0 gives
// the reverse. Any nonzero value counts as a sum.
void TfrmMoneyExchangeCard::UpdateFeeType()
{
    const bool sum = GetExchange()->FeeType != 0;
    // setChecked emits toggled at once when the state changes, which would lead to FeeTypeChange
    // and start an edit just by showing a record. The raised counter stops that.
    ++m_updatingFeeType;
    (sum ? rbFee : rbFeePercent)->setChecked(true);
    --m_updatingFeeType;
    edFeePercent->setEnabled(!sum);
    edFee->setEnabled(sum);
}

void TfrmMoneyExchangeCard::UpdateLocks()
{
    m_locks.Update(this, GetExchange()->CalcField);
}

// Only the rate direction picked by its radio button can be typed in.
void TfrmMoneyExchangeCard::UpdateRateEditors()
{
    edRate->setEnabled(rbRate->isChecked());
    edInvRate->setEnabled(rbInvRate->isChecked());
}

// Ignores which field changed and refreshes everything, since FeeType, CalcField and Fee each
// drive some control. The null check covers the update methods below, which use GetExchange()
// unchecked.
void TfrmMoneyExchangeCard::dsCardDataDataChange(TField *)
{
    if (!GetExchange())
        return;
    UpdateFeeType();
    UpdateLocks();
    UpdateRateEditors();
    EmphasizeFeeComm(lblFeeComm, GetExchange()->Fee.ToDouble());
}

namespace {
// Runs during static initialization, in no fixed order against other units. The bool is there only
// so that its initializer does the registering.
const bool UVLMoneyExchangeCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyExchangeCard");
    info.FormClass = FormClassOf<TfrmMoneyExchangeCard>();
    info.Register();
    AssociateFormSettings<TfrmMoneyExchangeCard, TUniqueFormSizePosSettings>();
    return true;
}();
} // namespace

#include "moc_UVLMoneyExchangeCard.cpp"
