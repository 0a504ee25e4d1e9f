#include "UVLOrganizationCard.h"

#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLOrganizationGroup.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmOrganizationCard::TfrmOrganizationCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmOrganizationCard"));
    pcOrganization = new QTabWidget(pnlCard);
    pcOrganization->setObjectName(QStringLiteral("pcOrganization"));
    tsGeneral = new QWidget();
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsRemarks = new QWidget();
    tsRemarks->setObjectName(QStringLiteral("tsRemarks"));
    tsOther = new QWidget();
    tsOther->setObjectName(QStringLiteral("tsOther"));
    pcOrganization->addTab(tsGeneral, KTr("Главная"));
    pcOrganization->addTab(tsRemarks, KTr("Примечание"));
    pcOrganization->addTab(tsOther, KTr("Прочее"));
    CardLayout()->addWidget(pcOrganization, 1);

    auto *general = new QFormLayout(tsGeneral);
    const auto row = [&](QLabel *&label, TDBEditor *&editor, const char *labelName, const char *name,
                         const QString &caption, const QString &field) {
        editor = NewFieldEditor(tsGeneral, name, dsCardData, field);
        label = NewLabel(tsGeneral, labelName, caption, editor);
        general->addRow(label, editor);
    };
    row(lblName, edName, "lblName", "edName", KTr("Название:"), QStringLiteral("Name"));
    row(lblFullName, edFullName, "lblFullName", "edFullName", KTr("Полное название:"), QStringLiteral("FullName"));
    edParent = NewLookupEditor(tsGeneral, "edParent", dsCardData, QStringLiteral("Parent"), nullptr);
    lblParent = NewLabel(tsGeneral, "lblParent", KTr("Группа:"), edParent);
    general->addRow(lblParent, edParent);
    row(lblPhone, edPhone, "lblPhone", "edPhone", KTr("Телефон:"), QStringLiteral("Phone"));
    row(lblFax, edFax, "lblFax", "edFax", KTr("Факс:"), QStringLiteral("Fax"));
    row(lblUrl, edUrl, "lblUrl", "edUrl", KTr("Web-страница:"), QStringLiteral("Url"));
    row(lblEmail, edEmail, "lblEmail", "edEmail", KTr("Эл. почта:"), QStringLiteral("Email"));
    edAddress = NewMemoEditor(tsGeneral, "edAddress", dsCardData, QStringLiteral("Address"));
    edAddress->setFixedHeight(edAddress->fontMetrics().lineSpacing() * 3 + 2 * edAddress->frameWidth() + 8);
    lblAddress = NewLabel(tsGeneral, "lblAddress", KTr("Адрес:"), edAddress);
    general->addRow(lblAddress, edAddress);

    auto *remarks = new QVBoxLayout(tsRemarks);
    edRemarks = NewMemoEditor(tsRemarks, "edRemarks", dsCardData, QStringLiteral("Remarks"));
    remarks->addWidget(edRemarks);

    auto *other = new QFormLayout(tsOther);
    edExchangeFee = NewNumericEditor(tsOther, "edExchangeFee", dsCardData, QStringLiteral("ExchangeFee"), nullptr);
    lblExchangeFee = NewLabel(tsOther, "lblExchangeFee", KTr("Комиссия при обмене, %:"), edExchangeFee);
    other->addRow(lblExchangeFee, edExchangeFee);

    QWidget::setTabOrder(edName, edFullName);
    QWidget::setTabOrder(edFullName, edParent);
    QWidget::setTabOrder(edParent, edPhone);
    QWidget::setTabOrder(edPhone, edFax);
    QWidget::setTabOrder(edFax, edUrl);
    QWidget::setTabOrder(edUrl, edEmail);
    QWidget::setTabOrder(edEmail, edAddress);
    resize(440, 380);
}

TfrmOrganizationCard::~TfrmOrganizationCard()
{
    delete m_parentLookup;
    m_parentLookup = nullptr;
}

void TfrmOrganizationCard::InitForm()
{
    TfrmCard::InitForm();
    m_parentLookup = new TParentGroupLookup(this, edParent, TOrganizationGroup::StaticClass());
}

void TfrmOrganizationCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
    edName->setFocus(Qt::OtherFocusReason);
}

namespace {
const bool UVLOrganizationCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("OrganizationCard");
    info.FormClass = FormClassOf<TfrmOrganizationCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLOrganizationCard.cpp"
