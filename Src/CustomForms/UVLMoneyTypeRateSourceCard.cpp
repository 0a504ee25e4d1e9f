#include "UVLMoneyTypeRateSourceCard.h"

#include "UDBDateEdit.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLMoneyTypeRateSource.h"

#include <QFormLayout>
#include <QPushButton>
#include <QLabel>

namespace {

template <class E>
E *Bound(E *editor, QLabel *label, const char *name, TDataSource *source, const char *field)
{
    editor->setObjectName(QLatin1String(name));
    editor->SetDataSource(source);
    editor->SetDataField(QLatin1String(field));
    label->setBuddy(editor);
    return editor;
}

QLabel *UVLMoneyTypeRateSourceCardNewLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TfrmMoneyTypeRateSourceCard::TfrmMoneyTypeRateSourceCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeRateSourceCard"));
    lblName = UVLMoneyTypeRateSourceCardNewLabel(pnlCard, "lblName", KTr("Название:"));
    edName = Bound(new TDBEditor(pnlCard), lblName, "edName", dsCardData, "Name");
    lblCode = UVLMoneyTypeRateSourceCardNewLabel(pnlCard, "lblCode", KTr("Код:"));
    edCode = Bound(new TDBEditor(pnlCard), lblCode, "edCode", dsCardData, "Code");
    lblUpdateKind = UVLMoneyTypeRateSourceCardNewLabel(pnlCard, "lblUpdateKind", KTr("Загружать:"));
    edUpdateKind = Bound(new TDBEditorFixedStates(pnlCard), lblUpdateKind, "edUpdateKind", dsCardData, "UpdateKind");
    lblUpdateInterval = UVLMoneyTypeRateSourceCardNewLabel(pnlCard, "lblUpdateInterval", KTr("Интервал, дней:"));
    edUpdateInterval =
        Bound(new TDBEditorNumeric(pnlCard), lblUpdateInterval, "edUpdateInterval", dsCardData, "UpdateInterval");
    lblLastUpdated = UVLMoneyTypeRateSourceCardNewLabel(pnlCard, "lblLastUpdated", KTr("Курсы обновлены:"));
    edLastUpdated = Bound(new TDBDateEdit(pnlCard), lblLastUpdated, "edLastUpdated", dsCardData, "LastUpdated");
    edUpdateInterval->setFixedWidth(110);
    edLastUpdated->setFixedWidth(110);

    auto *form = new QFormLayout;
    form->setVerticalSpacing(8);
    form->addRow(lblName, edName);
    form->addRow(lblCode, edCode);
    form->addRow(lblUpdateKind, edUpdateKind);
    form->addRow(lblUpdateInterval, edUpdateInterval);
    form->addRow(lblLastUpdated, edLastUpdated);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();

    setTabOrder(edName, edCode);
    setTabOrder(edCode, edUpdateKind);
    setTabOrder(edUpdateKind, edUpdateInterval);
    setTabOrder(edUpdateInterval, edLastUpdated);
    setTabOrder(edLastUpdated, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(400, 230);

    m_dataChange.OnRecordChanged = [this](TField *) { UpdateIntervalState(); };
    m_dataChange.OnDataSetChanged = [this] { UpdateIntervalState(); };
    m_dataChange.OnActiveChanged = [this] { UpdateIntervalState(); };
    m_dataChange.SetDataSource(dsCardData);
}

TfrmMoneyTypeRateSourceCard::~TfrmMoneyTypeRateSourceCard()
{
    m_dataChange.SetDataSource(nullptr);
}

const TStoredRecordClass *TfrmMoneyTypeRateSourceCard::ObjectClass() const
{
    return TMoneyTypeRateSource::StoredClass();
}

void TfrmMoneyTypeRateSourceCard::InitForm()
{
    TfrmCard::InitForm();
    InitFixedStatesByItem(edUpdateKind, GetRegistryItem());
    InitDateEdit(edLastUpdated);
    UpdateIntervalState();
}

void TfrmMoneyTypeRateSourceCard::UpdateIntervalState()
{
    const auto *source = dynamic_cast<const TMoneyTypeRateSource *>(Object());
    const bool sinceLast = source && codCardData->Active() && source->UpdateKind == mtrukSinceLastUpdate;
    edUpdateInterval->setEnabled(sinceLast);
    QFont font = lblUpdateInterval->font();
    font.setBold(sinceLast);
    lblUpdateInterval->setFont(font);
}

namespace {
const bool UVLMoneyTypeRateSourceCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("MoneyTypeRateSourceCard");
    info.FormClass = FormClassOf<TfrmMoneyTypeRateSourceCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLMoneyTypeRateSourceCard.cpp"
