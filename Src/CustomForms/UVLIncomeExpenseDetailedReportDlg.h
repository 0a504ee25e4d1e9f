#pragma once
// The dialog of every money movement line by line; it has no chart.

#include "UVLIncomeExpenseReportDlg.h"

class TfrmIncomeExpenseDetailedReportDlg : public TfrmIncomeExpenseReportDlg
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpenseDetailedReportDlg(const TFormContext &context, QWidget *parent = nullptr);

protected:
    TFrameClass GetFrameClass() const override;
    TReportClass GetReportClass() const override;
    TReportDataClass GetReportDataClass() const override;
    TGraphDataClass GetGraphDataClass() const override { return {}; }
    TTableExporterClass GetTableExporterClass() const override;
};
