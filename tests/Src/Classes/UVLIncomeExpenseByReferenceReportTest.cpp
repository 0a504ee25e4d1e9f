#include "IncomeExpenseReportsTestEnv.h"
#include "UVLIncomeExpenseByReferenceReport.h"
#include "UVLIncomeExpenseByReferenceReportData.h"

namespace {

class TUVLIncomeExpenseByCommProbe : public TIncomeExpenseByCommReport
{
public:
    using TIncomeExpenseByCommReport::TIncomeExpenseByCommReport;
    QString Call(const QString &name, const TVariant &a1, const TVariant &a2 = TVariant())
    {
        TVariant v;
        DoUserFunction(name, a1, a2, TVariant(), v);
        return v.AsString();
    }
};

TEST_F(IncomeExpenseReports, ByCommodityTemplateFunctionsTotalPerSideGroupMoneyTypeAndUnit)
{
    TIncomeExpenseByCommReportData data;
    SetPeriod(*data.Filter());
    auto report = TFreeRepBasedReport::Make<TUVLIncomeExpenseByCommProbe>(&data);
    // Incomes: salary 1000 + 200 in roubles. Expenses: food 100 + 30 roubles and 2 dollars, misc 30 roubles.
    struct TCase
    {
        const char *Function;
        TVariant Side, Group;
        const char *Expected;
    };
    const TCase cases[] = {
        {"GetTotals", 1, {}, "'1 200,00'"},
        {"GetTotalSigns", 1, {}, "'р.'"},
        // Money types in the order of the rows, by sign: "$" before "р.", though roubles were made first.
        {"GetTotals", 0, {}, "'2,00\r\n160,00'"},
        {"GetTotalSigns", 0, {}, "'$\r\nр.'"},
        {"GetGroupTotals", 0, Food, "'2,00\r\n130,00'"},
        {"GetGroupTotalSigns", 0, Food, "'$\r\nр.'"},
        {"GetGroupTotals", 0, TVariant::Null(), "'30,00'"},
        {"GetGroupIncome", 1, Job, "'1 200,00'"},
        {"GetGroupExpense", 0, Food, "'2,00\r\n130,00'"},
        {"GetGroupBalance", 0, Food, "'-2,00\r\n-130,00'"},
        // Two kilograms of beef; three loaves in roubles and one in dollars.
        {"GetGroupQty", 0, Food, "'2,00\r\n4,00'"},
        {"GetGroupUnitTypes", 0, Food, "'кг\r\nшт'"},
    };
    // The thousands separator is the locale's.
    const auto plain = [](QString text) {
        return text.remove(QLatin1Char(' ')).remove(QChar(0xA0)).remove(QChar(0x202F));
    };
    for (const TCase &c : cases)
        EXPECT_EQ(plain(report->Call(c.Function, c.Side, c.Group)), plain(QString::fromUtf8(c.Expected)))
            << c.Function << " " << c.Side.AsString().toStdString();
}

TEST_F(IncomeExpenseReports, ByReferenceTemplatesPrintTheHousehold)
{
    struct TCase
    {
        const char *Name;
        std::function<std::shared_ptr<TFreeRepBasedReport>(TIncomeExpenseByReferenceReportData *)> Make;
        std::function<std::unique_ptr<TIncomeExpenseByReferenceReportData>()> Data;
        qint32 Groupping;
    };
    const auto comm = [] { return std::make_unique<TIncomeExpenseByCommReportData>(); };
    const auto org = [] { return std::make_unique<TIncomeExpenseByOrganizationReportData>(); };
    const auto account = [] { return std::make_unique<TIncomeExpenseByAccountReportData>(); };
    const auto commReport = [](TIncomeExpenseByReferenceReportData *d) {
        return TFreeRepBasedReport::Make<TIncomeExpenseByCommReport>(d);
    };
    const auto orgReport = [](TIncomeExpenseByReferenceReportData *d) {
        return TFreeRepBasedReport::Make<TIncomeExpenseByOrganizationReport>(d);
    };
    const auto accountReport = [](TIncomeExpenseByReferenceReportData *d) {
        return TFreeRepBasedReport::Make<TIncomeExpenseByAccountReport>(d);
    };
    const TCase cases[] = {
        {"IncomeExpenseByComm", commReport, comm, ierrgField},
        {"IncomeExpenseByCommGroup", commReport, comm, ierrgGroup},
        {"IncomeExpenseByOrganization", orgReport, org, ierrgField},
        {"IncomeExpenseByOrganizationGroup", orgReport, org, ierrgGroup},
        {"IncomeExpenseByAccount", accountReport, account, ierrgField},
        {"IncomeExpenseByAccountGroup", accountReport, account, ierrgGroup},
    };
    for (const TCase &c : cases) {
        auto data = c.Data();
        SetPeriod(*data->Filter());
        data->Filter()->SetAttrValue("Groupping", c.Groupping);
        data->Filter()->SetAttrValue("IncludeTransfers", true);
        auto report = c.Make(data.get());
        EXPECT_TRUE(data->ForReport) << c.Name;
        ExpectPages(c.Name, *report);
    }
    TIncomeExpenseByUserVLReportData users;
    SetPeriod(*users.Filter());
    ExpectPages("IncomeExpenseByUserVL", *TFreeRepBasedReport::Make<TIncomeExpenseByUserVLReport>(&users));
}

} // namespace
