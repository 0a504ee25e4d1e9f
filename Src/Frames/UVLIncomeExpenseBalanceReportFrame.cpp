/*
 * Describes the balance chart by three value fields without key or label fields, and gives the
 * matching filter frame its object name.
 */
#include "UVLIncomeExpenseBalanceReportFrame.h"

#include "UVLIncomeExpenseDynamicsReport.h"

// Title and chart types depend on the value field alone; the colour keeps whatever the caller
// passed in.
void TIncomeExpenseBalanceGraphDataDescription::GetGraphInfo(const TVariantDynArray &, const QString &valueField,
                                                             QString &title, quint32 &, TChartTypes &chartTypes)
{
    IncomeExpenseValueGraphInfo(valueField, title, chartTypes);
}

void TIncomeExpenseBalanceGraphDataDescription::GetValueFields(QStringList &names)
{
    names = {QStringLiteral("Income"), QStringLiteral("Expense"), QStringLiteral("Balance")};
}

TfrIncomeExpenseBalanceReport::TfrIncomeExpenseBalanceReport(QWidget *parent)
    : TfrIncomeExpenseReport(parent)
{
    setObjectName(QStringLiteral("frIncomeExpenseBalanceReport"));
}

#include "moc_UVLIncomeExpenseBalanceReportFrame.cpp"
