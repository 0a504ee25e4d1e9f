/*
 * Prepares the query for the list of single movements: AfterPrepare lets the general data set
 * itself up, then adds the order and the commodity fields. No grouping is added here, so movements
 * are not summed up by this class.
 */
#include "UVLIncomeExpenseDetailedReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UVLReportUtil.h"

namespace {
const TCoatedClassRegistrar<TIncomeExpenseDetailedReportFilter> UVLIncomeExpenseDetailedReportFilterRegistrar;
} // namespace

QString TIncomeExpenseDetailedReportData::Title()
{
    return KTr("Доходы и расходы детально");
}

std::unique_ptr<TIncomeExpenseReportFilter> TIncomeExpenseDetailedReportData::CreateFilter() const
{
    return std::make_unique<TIncomeExpenseDetailedReportFilter>();
}

void TIncomeExpenseDetailedReportData::AfterPrepare()
{
    TIncomeExpenseReportData::AfterPrepare();
    AddSortField(QStringLiteral("TransferDate"));
    // True means descending: within one day the largest amount comes first.
    AddSortField(QStringLiteral("Total"), true);
    AddField(QStringLiteral("Comm.UnitType.ShortName"));
    AddField(QStringLiteral("Comm.Name"));
    // Lets a row without a commodity show the name of its group instead of an empty cell.
    SetConversion(QStringLiteral("Comm.Name"), std::make_shared<TReferenceNameFieldConversion>());
}
