#include "IncomeExpenseReportsTestEnv.h"
#include "UVLIncomeExpenseDetailedReport.h"
#include "UVLIncomeExpenseDetailedReportData.h"

namespace {

TEST_F(IncomeExpenseReports, DetailedTemplatesPrintTheHousehold)
{
    struct TCase
    {
        const char *Name;
        bool ShowQty, ShowRemarks;
    };
    const TCase cases[] = {{"IncomeExpenseDetailed", false, false}, {"IncomeExpenseDetailedWQty", true, true}};
    for (const TCase &c : cases) {
        TIncomeExpenseDetailedReportData data;
        SetPeriod(*data.Filter());
        data.Filter()->SetAttrValue("ShowQty", c.ShowQty);
        data.Filter()->SetAttrValue("ShowRemarks", c.ShowRemarks);
        ExpectPages(c.Name, *TFreeRepBasedReport::Make<TIncomeExpenseDetailedReport>(&data));
    }
}

} // namespace
