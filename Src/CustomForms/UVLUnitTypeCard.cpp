/*
 * Lays out the name, short name and recalculation editors of a unit type in a form layout, binds
 * them to the card's data source and registers the card as "UnitTypeCard". Two steps wait for
 * AfterConstruction because they need the card's registry item.
 */
#include "UVLUnitTypeCard.h"

#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"

#include <QFormLayout>
#include <QLabel>

TfrmUnitTypeCard::TfrmUnitTypeCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmUnitTypeCard"));
    auto *form = new QFormLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Название:"), edName);
    edShortName = NewFieldEditor(pnlCard, "edShortName", dsCardData, QStringLiteral("ShortName"));
    lblShortName = NewLabel(pnlCard, "lblShortName", KTr("Сокращение:"), edShortName);
    // This editor has no helper like NewFieldEditor here, so its object name, source and field are
    // set by hand.
    edRecalcAttr = new TDBEditorFixedStates(pnlCard);
    edRecalcAttr->setObjectName(QStringLiteral("edRecalcAttr"));
    edRecalcAttr->SetDataSource(dsCardData);
    edRecalcAttr->SetDataField(QStringLiteral("RecalcAttr"));
    lblRecalcAttr = NewLabel(pnlCard, "lblRecalcAttr", KTr("Автопересчет:"), edRecalcAttr);
    form->addRow(lblName, edName);
    form->addRow(lblShortName, edShortName);
    form->addRow(lblRecalcAttr, edRecalcAttr);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();
    QWidget::setTabOrder(edName, edShortName);
    QWidget::setTabOrder(edShortName, edRecalcAttr);
    resize(360, 150);
}

void TfrmUnitTypeCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    // The base class goes first; then the same registry item serves both the data set fields and
    // the list of fixed states, so the editor's choices agree with the field's description.
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    InitFixedStatesByItem(edRecalcAttr, GetRegistryItem());
}

namespace {
const bool UVLUnitTypeCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("UnitTypeCard");
    info.FormClass = FormClassOf<TfrmUnitTypeCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLUnitTypeCard.cpp"
