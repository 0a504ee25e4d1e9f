/*
 * Declares a dialog that overrides all five part getters, so its frame, report, data, chart and
 * exporter are chosen here, while the working logic is inherited from TfrmIncomeExpenseReportDlg.
 */
#pragma once
// The dialog of the dynamics of incomes and expenses.

#include "UVLIncomeExpenseReportDlg.h"

class TfrmIncomeExpenseDynamicsReportDlg : public TfrmIncomeExpenseReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseDynamicsReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    TFrameClass GetFrameClass() const override;
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override;
    TTableExporterClass GetTableExporterClass() const override;
};
