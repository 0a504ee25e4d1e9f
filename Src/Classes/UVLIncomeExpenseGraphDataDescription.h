#pragma once
// The chart base of the income and expense family: one money type is needed,
// and the values are formatted as money.

#include "UKGraphDataDescription.h"

class TIncomeExpenseReportData;

class TIncomeExpenseGraphDataDescription : public TGraphReportDataDescription
{
public:
    // EFieldRequired on "MoneyType" when the filter names no money type; the data is not owned.
    explicit TIncomeExpenseGraphDataDescription(TIncomeExpenseReportData *data);
    void GetValueFormats(QStringList &formats) override;
    TIncomeExpenseReportData *Data() const { return m_data; }

    // "<title> (<period>, <money type>)".
    static QString ChartTitle(TIncomeExpenseReportData *data);

private:
    TIncomeExpenseReportData *m_data;
};
