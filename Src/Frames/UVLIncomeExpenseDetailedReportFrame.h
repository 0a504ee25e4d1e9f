#pragma once
// The detailed report's filter frame: sums only or with price and quantity,
// and the remarks of the lines.

#include "UVLIncomeExpenseReportFrame.h"

class TDBEditorRadioGroup;

class TfrIncomeExpenseDetailedReport : public TfrIncomeExpenseReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseDetailedReport(QWidget *parent = nullptr);
    ~TfrIncomeExpenseDetailedReport() override;
    TDBEditorRadioGroup *rgShowQty;
    TDBEditorCheckBox *cbShowRemarks;
};
