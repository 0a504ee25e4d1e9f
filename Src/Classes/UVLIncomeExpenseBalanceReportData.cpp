/*
 * Groups the rows by money type and sorts them by its sign, then by the money type itself.
 */
#include "UVLIncomeExpenseBalanceReportData.h"

#include "UKTranslate.h"

QString TIncomeExpenseBalanceReportData::GetTitle() const
{
    return KTr("Баланс доходов и расходов");
}

void TIncomeExpenseBalanceReportData::AfterPrepare()
{
    TIncomeExpenseReportData::AfterPrepare();
    AddGroupField(QStringLiteral("MoneyType"));
    AddSortField(QStringLiteral("MoneyType.Sign"));
    AddSortField(QStringLiteral("MoneyType"));
}
