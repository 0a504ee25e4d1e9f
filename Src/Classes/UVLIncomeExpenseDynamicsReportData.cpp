/*
 * Turns the family's rows into one row per period, and per money type when the filter names none.
 * AfterPrepare makes the converted TransferDate the group key, while SummedDates tells the base
 * how coarsely its SQL may add lines up beforehand. Both read the filter's Groupping and must
 * agree: the SQL sums may be finer than the periods, but not coarser.
 */
#include "UVLIncomeExpenseDynamicsReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKQueryFieldDateConversions.h"
#include "UKTranslate.h"

namespace {
const TCoatedClassRegistrar<TIncomeExpenseDynamicsReportFilter> UVLIncomeExpenseDynamicsReportFilterRegistrar;
} // namespace

QString TIncomeExpenseDynamicsReportData::Title()
{
    return KTr("Динамика доходов и расходов");
}

std::unique_ptr<TIncomeExpenseReportFilter> TIncomeExpenseDynamicsReportData::CreateFilter() const
{
    return std::make_unique<TIncomeExpenseDynamicsReportFilter>();
}

void TIncomeExpenseDynamicsReportData::AfterPrepare()
{
    TIncomeExpenseReportData::AfterPrepare();
    const QString date = QStringLiteral("TransferDate");
    // The date goes in before the money type, so that rows sort by period first and by money type
    // within it.
    AddGroupField(date);
    AddSortField(date);
    GroupByMoneyTypeWhenMixed();
    AddCalcField(QStringLiteral("TransferDateDisplay"), atString);
    IQueryFieldConversionPtr display;
    switch (DynamicsFilter()->Groupping) {
    case iedrgWeek:
        SetConversion(date, std::make_shared<TQueryFieldWeekConversion>());
        display = std::make_shared<TQueryFieldWeekDisplayConversion>(date);
        break;
    case iedrgMonth:
        SetConversion(date, std::make_shared<TQueryFieldMonthConversion>());
        display = std::make_shared<TQueryFieldMonthDisplayConversion>(date);
        break;
    case iedrgYear:
        SetConversion(date, std::make_shared<TQueryFieldYearConversion>());
        display = std::make_shared<TQueryFieldYearDisplayConversion>(date);
        break;
    // A day needs no conversion of the date itself, only of its display. A Groupping outside the
    // enumeration falls here too, and SummedDates treats it as a day as well.
    default:
        display = std::make_shared<TQueryFieldDayDisplayConversion>(date);
        break;
    }
    SetConversion(QStringLiteral("TransferDateDisplay"), display);
}

TIncomeExpenseReportData::TSummedDates TIncomeExpenseDynamicsReportData::SummedDates()
{
    // Weeks cross months and years: their rows are summed by day.
    switch (DynamicsFilter()->Groupping) {
    case iedrgMonth: return sdMonth;
    case iedrgYear: return sdYear;
    default: return sdDay;
    }
}
