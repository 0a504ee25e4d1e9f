/*
 * Takes one rate for a day and adds it to a history of the money type card that opened the dialog.
 * The input goes into a rate object of the dialog's own, so nothing reaches the history before
 * DoOK has checked it. The card is disabled from InitForm until the dialog is destroyed. Its
 * captions are followed meanwhile, one through the card's signal and the other through a link to
 * the card's data set.
 */
#include "UVLMoneyTypeRateDlg.h"

#include "UKRegistryBinding.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLMoneyTypeCard.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

TfrmMoneyTypeRateDlg::TfrmMoneyTypeRateDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeRateDlg"));
    setWindowTitle(KTr("Введите курс"));
    btnOK->setText(KTr("Сохранить"));
    codMoneyTypeRate = new TCoatedObjDataSet(this);
    codMoneyTypeRate->setObjectName(QStringLiteral("codMoneyTypeRate"));
    dsMoneyTypeRate = new TDataSource(this);
    dsMoneyTypeRate->setObjectName(QStringLiteral("dsMoneyTypeRate"));
    dsMoneyTypeRate->SetDataSet(codMoneyTypeRate);
    dsMoneyType = new TDataSource(this);
    dsMoneyType->setObjectName(QStringLiteral("dsMoneyType"));

    QWidget *client = ClientLayout()->parentWidget();
    auto *form = new QFormLayout();
    edRateDate = new TDBDateEdit(client);
    edRateDate->setObjectName(QStringLiteral("edRateDate"));
    edRateDate->SetDataSource(dsMoneyTypeRate);
    edRateDate->SetDataField(QStringLiteral("RateDate"));
    lblRateDate = NewLabel(client, "lblRateDate", KTr("Дата:"), edRateDate);
    edEffRate = new TDBEditorNumeric(client);
    edEffRate->setObjectName(QStringLiteral("edEffRate"));
    edEffRate->SetDataSource(dsMoneyTypeRate);
    edEffRate->SetDataField(QStringLiteral("EffRate"));
    lblEffRate = NewLabel(client, "lblEffRate", QString(), edEffRate);
    edEffInvRate = new TDBEditorNumeric(client);
    edEffInvRate->setObjectName(QStringLiteral("edEffInvRate"));
    edEffInvRate->SetDataSource(dsMoneyTypeRate);
    edEffInvRate->SetDataField(QStringLiteral("EffInvRate"));
    lblEffInvRate = NewLabel(client, "lblEffInvRate", QString(), edEffInvRate);
    form->addRow(lblRateDate, edRateDate);
    form->addRow(lblEffRate, edEffRate);
    form->addRow(lblEffInvRate, edEffInvRate);
    ClientLayout()->addLayout(form);
    ClientLayout()->addStretch();
    QWidget::setTabOrder(edRateDate, edEffRate);
    QWidget::setTabOrder(edEffRate, edEffInvRate);
    resize(280, 150);
}

TfrmMoneyTypeRateDlg::~TfrmMoneyTypeRateDlg()
{
    // Undoes the disabling done in InitForm. If InitForm threw before it took hold of the card,
    // there is nothing to release.
    if (m_heldCard)
        m_heldCard->setEnabled(true);
    // The link watches the card's data set and calls this dialog, so it goes before the rest is
    // taken down.
    m_moneyTypeLink.reset();
    codMoneyTypeRate->Close();
}

// Null when the owner is a form of another class. InitForm refuses such an owner, and DoOK relies
// on that when it uses the result without a test.
TfrmMoneyTypeCard *TfrmMoneyTypeRateDlg::GetMoneyTypeCard() const
{
    return qobject_cast<TfrmMoneyTypeCard *>(OwnerForm());
}

void TfrmMoneyTypeRateDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    TfrmMoneyTypeCard *card = GetMoneyTypeCard();
    if (!card)
        throw EKernel(QStringLiteral("TfrmMoneyTypeRateDlg: the owner is no money type card"));
    m_rate = std::make_unique<TMoneyTypeCrossRate>();
    // Today is proposed as the day; the rates stay empty for the user to fill.
    m_rate->SetAttrValue(QStringLiteral("RateDate"), TVariant(Date()));
    dsMoneyType->SetDataSet(card->codCardData);
    lblEffRate->setText(card->RateColumnCaption(QStringLiteral("EffRate")));
    // The text is copied, not shared, so it has to be fetched again whenever the card rebuilds its
    // captions.
    connect(card, &TfrmMoneyTypeCard::RateCaptionsChanged, this,
            [this] { lblEffRate->setText(GetMoneyTypeCard()->RateColumnCaption(QStringLiteral("EffRate"))); });
    m_heldCard = card;
    card->setEnabled(false);
}

void TfrmMoneyTypeRateDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    InitDateEdit(edRateDate);
    if (TRegistryItem *item = GetRegistryItemOfClass(TMoneyTypeCrossRate::StoredClass()))
    {
        // The registry's settings reach the editors before the data set opens and its fields after
        // it. Without a registry item the dialog still works, with the object bound plainly.
        ApplyRegistryToEditors(this, dsMoneyTypeRate, item);
        codMoneyTypeRate->SetObject(m_rate.get());
        codMoneyTypeRate->Open();
        ApplyRegistryToDataSetFields(codMoneyTypeRate, item);
    }
    else
    {
        codMoneyTypeRate->SetObject(m_rate.get());
        codMoneyTypeRate->Open();
    }
    m_moneyTypeLink = std::make_unique<TEventDataLink>();
    m_moneyTypeLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsMoneyTypeDataChange(field); }); };
    m_moneyTypeLink->SetDataSource(dsMoneyType);
    // Sets the label of the inverse rate for the first time; later changes of the sign arrive
    // through the link.
    dsMoneyTypeDataChange(nullptr);
    edEffRate->setFocus(Qt::OtherFocusReason);
}

void TfrmMoneyTypeRateDlg::dsMoneyTypeDataChange(TField *)
{
    if (TfrmMoneyTypeCard *card = GetMoneyTypeCard(); card && card->GetMoneyType())
        lblEffInvRate->setText(Format(KTr("1 %s ="), {card->GetMoneyType()->Sign}));
}

void TfrmMoneyTypeRateDlg::DoOK()
{
    // An edit still pending must be posted first, since the checks below read m_rate and not the
    // editors.
    if (codMoneyTypeRate->State() != TDataSetState::dsBrowse)
        codMoneyTypeRate->Post();
    const auto empty = [this](const QString &name) {
        const TVariant v = m_rate->GetAttrValue(name);
        // The date only has to be present. A rate must also be finite and not zero: 92.5 passes,
        // while 0, infinity and NaN count as empty.
        return v.IsNullOrEmpty() || (name != QLatin1String("RateDate") && !(std::isfinite(v.AsDouble()) && v.AsDouble() != 0));
    };
    // The first empty field in this order is reported: with both rates missing, the error names
    // EffRate.
    for (const QString &name : {QStringLiteral("RateDate"), QStringLiteral("EffRate"), QStringLiteral("EffInvRate")})
        if (empty(name))
            throw EFieldRequired(QString(), m_rate.get(), name);
    TfrmMoneyTypeCard *card = GetMoneyTypeCard();
    // The other money type is the one passed on opening, so the rate goes to the history the
    // dialog was opened for.
    const TId other = Params().isEmpty() ? 0 : Params().at(0).AsInt64();
    // Only the day and EffRate are handed on; EffInvRate is checked above but not passed.
    card->GetMoneyType()->GetRates(other)->AddRate(m_rate->RateDate, m_rate->EffRate());
}

namespace {
const bool UVLMoneyTypeRateDlgRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTypeRateDlg");
    info.FormClass = FormClassOf<TfrmMoneyTypeRateDlg>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLMoneyTypeRateDlg.cpp"
