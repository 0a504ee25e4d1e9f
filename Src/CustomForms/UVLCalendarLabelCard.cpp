/*
 * Builds the form that edits a calendar label's name and colour, binds both editors to the card's
 * data source by field name, and registers the form under the id CalendarLabelCard while static
 * objects are initialised.
 */
#include "UVLCalendarLabelCard.h"

#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"

#include <QFormLayout>
#include <QLabel>

TfrmCalendarLabel::TfrmCalendarLabel(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmCalendarLabel"));
    auto *form = new QFormLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Название:"), edName);
    edColor = new TDBEditorColor(pnlCard);
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->SetDataSource(dsCardData);
    edColor->SetDataField(QStringLiteral("Color"));
    lblColor = NewLabel(pnlCard, "lblColor", KTr("Цвет:"), edColor);
    form->addRow(lblName, edName);
    form->addRow(lblColor, edColor);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();
    QWidget::setTabOrder(edName, edColor);
    resize(340, 130);
}

void TfrmCalendarLabel::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    // The constructor bound the editors by field name alone; the registry item of the label's
    // class is applied to the dataset's fields here, once the inherited construction step is done.
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
}

namespace {
const bool UVLCalendarLabelCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("CalendarLabelCard");
    info.FormClass = FormClassOf<TfrmCalendarLabel>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLCalendarLabelCard.cpp"
