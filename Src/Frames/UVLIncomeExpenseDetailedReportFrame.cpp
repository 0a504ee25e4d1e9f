/*
 * Adds the choice between sums only and price with quantity, and a check box for remarks, to the
 * base filter frame, both bound to dsFilter.
 */
#include "UVLIncomeExpenseDetailedReportFrame.h"

#include "UDBEditors.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseDynamicsReportFrame.h"

#include <QGridLayout>

TfrIncomeExpenseDetailedReport::TfrIncomeExpenseDetailedReport(QWidget *parent)
    : TfrIncomeExpenseReport(parent)
{
    setObjectName(QStringLiteral("frIncomeExpenseDetailedReport"));
    // ShowQty is a boolean, so the values are the texts TVariant gives for false and true instead
    // of the positions "0" and "1". Their order must match the captions.
    rgShowQty = NewIncomeExpenseRadioGroup(this, "rgShowQty", KTr(" Поля "),
                                           {KTr("Отображать только суммы"), KTr("Отображать цену и количество")},
                                           "ShowQty", {TVariant(false).AsString(), TVariant(true).AsString()});
    cbShowRemarks = new TDBEditorCheckBox(pnlHeader);
    cbShowRemarks->setObjectName(QStringLiteral("cbShowRemarks"));
    cbShowRemarks->setText(KTr("Показывать примечания"));
    cbShowRemarks->SetDataSource(dsFilter);
    cbShowRemarks->SetDataField(QStringLiteral("ShowRemarks"));
    HeaderLayout()->addWidget(rgShowQty, 2, 0, 1, -1);
    HeaderLayout()->addWidget(cbShowRemarks, 3, 0, 1, -1);
}

TfrIncomeExpenseDetailedReport::~TfrIncomeExpenseDetailedReport()
{
    // Unbound while the base's dsFilter still exists.
    rgShowQty->SetDataSource(nullptr);
}

#include "moc_UVLIncomeExpenseDetailedReportFrame.cpp"
