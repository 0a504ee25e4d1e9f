/*
 * Prints the dynamics report for the household's movements grouped by week and hands it to
 * ExpectPages, which covers the template along with the data.
 */
#include "IncomeExpenseReportsTestEnv.h"
#include "UVLIncomeExpenseDynamicsReport.h"
#include "UVLIncomeExpenseDynamicsReportData.h"

namespace {

TEST_F(IncomeExpenseReports, DynamicsTemplatePrintsTheHouseholdByWeek)
{
    TIncomeExpenseDynamicsReportData data;
    SetPeriod(*data.Filter());
    data.Filter()->SetAttrValue("Groupping", qint32(iedrgWeek));
    ExpectPages("IncomeExpenseDynamics", *TFreeRepBasedReport::Make<TIncomeExpenseDynamicsReport>(&data));
}

} // namespace
