#pragma once
// Incomes, expenses and their balance of a period in one row per money type:
// the data of the dashboard's totals module.

#include "UVLIncomeExpenseReportData.h"

class TIncomeExpenseBalanceReportData : public TIncomeExpenseReportData
{
    K_CLASS(TIncomeExpenseBalanceReportData, TIncomeExpenseReportData)
public:
    QString GetTitle() const override;

protected:
    void AfterPrepare() override;
};
