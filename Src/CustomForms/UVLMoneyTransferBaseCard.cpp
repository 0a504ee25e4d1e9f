/*
 * Builds the fields that money transfer cards share and keeps the fee choice and lock buttons in
 * step with the transfer object. The constructor stacks an empty top grid, the shared grid and an
 * empty bottom grid; InitForm sets up the locks and AfterConstruction attaches the data link.
 * After that, record changes reach dsCardDataDataChange through the link and refresh the controls,
 * while clicks write to codCardData. m_updatingFeeType separates a button set by the program from
 * one set by the user. Two small label helpers used by cards are here too.
 */
#include "UVLMoneyTransferBaseCard.h"

#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLMoneyTransferDefaultSettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

// Changes only the weight of the label's font; it checks no value. Passing false takes the bold
// off again, so it can follow a changing condition.
void MarkRequired(QLabel *label, bool required)
{
    QFont font = label->font();
    font.setBold(required);
    label->setFont(font);
}

// The small threshold keeps rounding residue in a double from counting as a fee, and fabs lets a
// negative fee count. So 0.000001 gives a plain label, while 0.01 and -5 give a bold one.
void EmphasizeFeeComm(QLabel *label, double fee)
{
    MarkRequired(label, std::fabs(fee) > 0.00001);
}

TfrmMoneyTransferBaseCard::TfrmMoneyTransferBaseCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTransferBaseCard"));
    TDataSource *ds = dsCardData;
    auto *top = new QWidget(pnlCard);
    // Left empty here, as room above the shared fields; m_bottom is the same below them.
    m_top = new QGridLayout(top);
    m_top->setContentsMargins(0, 0, 0, 0);
    CardLayout()->addWidget(top);

    auto *main = new QWidget(pnlCard);
    auto *grid = new QGridLayout(main);
    grid->setContentsMargins(0, 0, 0, 0);
    edSource = NewLookupEditor(main, "edSource", ds, QStringLiteral("Source"), nullptr);
    lblSource = NewLabel(main, "lblSource", KTr("Откуда:"), edSource);
    edDest = NewLookupEditor(main, "edDest", ds, QStringLiteral("Dest"), nullptr);
    lblDest = NewLabel(main, "lblDest", KTr("Куда:"), edDest);
    edAmount = NewNumericEditor(main, "edAmount", ds, QStringLiteral("Amount"), nullptr);
    lblAmount = NewLabel(main, "lblAmount", KTr("Снято:"), edAmount);
    // Both amounts and the fee show the one MoneyType field: a transfer stays in a single money
    // type.
    edMoneyTypeAmount = NewMoneyTypeView(main, "edMoneyTypeAmount", ds, QStringLiteral("MoneyType"));
    sbLockAmount = NewLockButton(main, "sbLockAmount");
    edDestAmount = NewNumericEditor(main, "edDestAmount", ds, QStringLiteral("DestAmount"), nullptr);
    lblDestAmount = NewLabel(main, "lblDestAmount", KTr("Начислено:"), edDestAmount);
    edMoneyTypeDestAmount = NewMoneyTypeView(main, "edMoneyTypeDestAmount", ds, QStringLiteral("MoneyType"));
    sbLockDestAmount = NewLockButton(main, "sbLockDestAmount");
    grid->addWidget(lblSource, 0, 0);
    grid->addWidget(edSource, 0, 1, 1, 3);
    grid->addWidget(lblDest, 1, 0);
    grid->addWidget(edDest, 1, 1, 1, 3);
    grid->addWidget(lblAmount, 2, 0);
    grid->addWidget(edAmount, 2, 1);
    grid->addWidget(edMoneyTypeAmount, 2, 2);
    grid->addWidget(sbLockAmount, 2, 3);
    grid->addWidget(lblDestAmount, 3, 0);
    grid->addWidget(edDestAmount, 3, 1);
    grid->addWidget(edMoneyTypeDestAmount, 3, 2);
    grid->addWidget(sbLockDestAmount, 3, 3);

    gbFee = new QGroupBox(KTr(" Комиссия  "), main);
    gbFee->setObjectName(QStringLiteral("gbFee"));
    auto *fee = new QGridLayout(gbFee);
    rbFeePercent = new QRadioButton(KTr("% от снято"), gbFee);
    rbFeePercent->setObjectName(QStringLiteral("rbFeePercent"));
    edFeePercent = NewNumericEditor(gbFee, "edFeePercent", ds, QStringLiteral("FeePercent"), nullptr);
    rbFee = new QRadioButton(KTr("Сумма"), gbFee);
    rbFee->setObjectName(QStringLiteral("rbFee"));
    edFee = NewNumericEditor(gbFee, "edFee", ds, QStringLiteral("Fee"), nullptr);
    edMoneyTypeFee = NewMoneyTypeView(gbFee, "edMoneyTypeFee", ds, QStringLiteral("MoneyType"));
    rbFeeDestPercent = new QRadioButton(KTr("% от начислено"), gbFee);
    rbFeeDestPercent->setObjectName(QStringLiteral("rbFeeDestPercent"));
    edFeeDestPercent = NewNumericEditor(gbFee, "edFeeDestPercent", ds, QStringLiteral("FeeDestPercent"), nullptr);
    edFeeComm = NewLookupEditor(gbFee, "edFeeComm", ds, QStringLiteral("FeeComm"), nullptr);
    lblFeeComm = NewLabel(gbFee, "lblFeeComm", KTr("Статья:"), edFeeComm);
    pnlLockFee = new QFrame(gbFee);
    pnlLockFee->setObjectName(QStringLiteral("pnlLockFee"));
    auto *lockFee = new QVBoxLayout(pnlLockFee);
    lockFee->setContentsMargins(0, 0, 0, 0);
    sbLockFee = NewLockButton(pnlLockFee, "sbLockFee");
    lockFee->addWidget(sbLockFee);
    fee->addWidget(rbFeePercent, 0, 0);
    fee->addWidget(edFeePercent, 0, 1);
    fee->addWidget(rbFee, 1, 0);
    fee->addWidget(edFee, 1, 1);
    fee->addWidget(edMoneyTypeFee, 1, 2);
    fee->addWidget(rbFeeDestPercent, 2, 0);
    fee->addWidget(edFeeDestPercent, 2, 1);
    // Spans the three fee rows because this one lock stands for all three ways of giving the fee.
    fee->addWidget(pnlLockFee, 0, 3, 3, 1, Qt::AlignVCenter);
    fee->addWidget(lblFeeComm, 3, 0);
    fee->addWidget(edFeeComm, 3, 1, 1, 3);
    fee->setColumnStretch(1, 1);
    grid->addWidget(gbFee, 4, 0, 1, 4);

    edOrganization = NewLookupEditor(main, "edOrganization", ds, QStringLiteral("Organization"), nullptr);
    lblOrganization = NewLabel(main, "lblOrganization", KTr("Организация:"), edOrganization);
    edComm = NewLookupEditor(main, "edComm", ds, QStringLiteral("Comm"), nullptr);
    lblComm = NewLabel(main, "lblComm", KTr("Статья:"), edComm);
    grid->addWidget(lblOrganization, 5, 0);
    grid->addWidget(edOrganization, 5, 1, 1, 3);
    grid->addWidget(lblComm, 6, 0);
    grid->addWidget(edComm, 6, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    CardLayout()->addWidget(main);

    auto *bottom = new QWidget(pnlCard);
    m_bottom = new QGridLayout(bottom);
    m_bottom->setContentsMargins(0, 0, 0, 0);
    CardLayout()->addWidget(bottom);
    CardLayout()->addStretch();

    // A switch emits toggled for the button going off as well as the one going on. Only the latter
    // is passed, so FeeType is written once and one button is surely checked.
    for (QRadioButton *rb : {rbFeePercent, rbFee, rbFeeDestPercent})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RunGuarded(nullptr, [this] { FeeTypeChange(); });
        });
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsCardDataDataChange(field); }); };
}

// Drops the link before the widgets and the base class go, since its callback captures this.
TfrmMoneyTransferBaseCard::~TfrmMoneyTransferBaseCard()
{
    m_cardLink.reset();
}

void TfrmMoneyTransferBaseCard::InitForm()
{
    TfrmCard::InitForm();
    // A lock lists the fields it covers. The three fee fields share a button and so are locked
    // together, while each amount has its own.
    m_locks.Setup({{sbLockFee, {QStringLiteral("Fee"), QStringLiteral("FeePercent"), QStringLiteral("FeeDestPercent")}},
                   {sbLockAmount, {QStringLiteral("Amount")}},
                   {sbLockDestAmount, {QStringLiteral("DestAmount")}}});
    for (const TCalcFieldLocks::TLock &lock : m_locks.Locks())
        connect(lock.Button, &QToolButton::clicked, this, Guarded([this, b = lock.Button] { LockClick(b); }));
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
}

// The link gets its data source only here, after the base is done. The direct call then does the
// first refresh, with no field to name.
void TfrmMoneyTransferBaseCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    m_cardLink->SetDataSource(dsCardData);
    dsCardDataDataChange(nullptr);
}

// Copies four attributes from the default settings straight into the new object, past the data
// set. They are matched by name at run time, so each name must exist in both classes; the compiler
// will not notice a renamed one. CalcField is among them, so the settings also choose which value
// a new transfer computes.
void TfrmMoneyTransferBaseCard::InitNewObject()
{
    TfrmCard::InitNewObject();
    const auto *d = GetDefaultSettingsManager()->GetNode<TMoneyTransferDefaultSettings>();
    TMoneyTransferBase *t = GetTransferBase();
    for (const char *name : {"Organization", "Comm", "FeeComm", "CalcField"})
        t->SetAttrValue(QLatin1String(name), d->GetAttrValue(QLatin1String(name)));
}

// Only the shared middle part of the tab order: it holds nothing from the top and bottom grids,
// nor the OK and Cancel buttons.
QList<QWidget *> TfrmMoneyTransferBaseCard::TransferTabChain() const
{
    return {edSource, edDest,           edAmount,         edDestAmount, rbFeePercent,   edFeePercent, rbFee,
            edFee,    rbFeeDestPercent, edFeeDestPercent, edFeeComm,    edOrganization, edComm};
}

void TfrmMoneyTransferBaseCard::LockClick(QObject *button)
{
    m_locks.Click(button, codCardData);
    // A click on the down button of the computed field raised it; it stays down.
    UpdateLocks();
}

// Carries the user's choice to the record. It does nothing while UpdateFeeType is at work, or
// showing a record would start an edit of it.
void TfrmMoneyTransferBaseCard::FeeTypeChange()
{
    if (m_updatingFeeType > 0)
        return;
    // The last kind is the fallback: with rbFee checked the result is mtftFlat, and with neither
    // rbFeePercent nor rbFee checked it is mtftDestPercent.
    const int type = rbFeePercent->isChecked() ? mtftSourcePercent : rbFee->isChecked() ? mtftFlat : mtftDestPercent;
    codCardData->Edit();
    codCardData->FieldByName(QStringLiteral("FeeType"))->SetValue(TVariant(type));
}

// Checks the button for the stored kind and enables only that kind's editor. For mtftFlat, rbFee
// is checked, edFee is enabled and both percent editors are disabled.
void TfrmMoneyTransferBaseCard::UpdateFeeType()
{
    const TMoneyTransferFeeType type = GetTransferBase()->FeeType;
    // setChecked emits toggled before it returns, so the counter must be up around the call and
    // down again before the user can click.
    ++m_updatingFeeType;
    (type == mtftSourcePercent ? rbFeePercent : type == mtftFlat ? rbFee : rbFeeDestPercent)->setChecked(true);
    --m_updatingFeeType;
    edFeePercent->setEnabled(type == mtftSourcePercent);
    edFee->setEnabled(type == mtftFlat);
    edFeeDestPercent->setEnabled(type == mtftDestPercent);
}

// Button states come from CalcField in the object, so they show what is stored and not what was
// last clicked.
void TfrmMoneyTransferBaseCard::UpdateLocks()
{
    m_locks.Update(this, GetTransferBase()->CalcField);
}

// The field argument is unused: any change refreshes both groups. Without an object it must stop
// here, as both update methods use GetTransferBase() unchecked.
void TfrmMoneyTransferBaseCard::dsCardDataDataChange(TField *)
{
    if (!GetTransferBase())
        return;
    UpdateFeeType();
    UpdateLocks();
}

#include "moc_UVLMoneyTransferBaseCard.cpp"
