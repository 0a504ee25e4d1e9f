/*
 * Checks the printed side of the reports by commodity, organization, account and user. The first
 * two tests call the functions that the commodity template uses for its totals, through a small
 * subclass, and compare the text they return. The last test builds each report over its own data
 * object and hands it to ExpectPages under a name. A report is made from the address of its data,
 * so the data is declared first and outlives it.
 */
#include "IncomeExpenseReportsTestEnv.h"
#include "UVLIncomeExpenseByReferenceReport.h"
#include "UVLIncomeExpenseByReferenceReportData.h"

namespace {

// Makes the template functions callable from a test by name. The inherited constructors let Make
// build it in the same way as the real report.
class TUVLIncomeExpenseByCommProbe : public TIncomeExpenseByCommReport
{
public:
    using TIncomeExpenseByCommReport::TIncomeExpenseByCommReport;
    // DoUserFunction hands its result back through the last argument. The third function argument
    // is left empty, as no function called here needs it.
    QString Call(const QString &name, const TVariant &a1, const TVariant &a2 = TVariant())
    {
        TVariant v;
        DoUserFunction(name, a1, a2, TVariant(), v);
        return v.AsString();
    }
};

TEST_F(IncomeExpenseReports, ByCommodityTemplateFunctionsTotalPerSideGroupMoneyTypeAndUnit)
{
    // The report keeps working on this object while functions are called, so it must live as long
    // as the report.
    TIncomeExpenseByCommReportData data;
    SetPeriod(*data.Filter());
    auto report = TFreeRepBasedReport::Make<TUVLIncomeExpenseByCommProbe>(&data);
    // Incomes: salary 1000 + 200 in roubles. Expenses: food 100 + 30 roubles and 2 dollars, misc 30 roubles.
    struct TCase
    {
        // The function's name as the template would call it. Side is 1 for incomes and 0 for
        // expenses; Group stays empty for the functions that total a whole side.
        const char *Function;
        TVariant Side, Group;
        const char *Expected;
    };
    // Results are quoted literals with one text line per money type, parted by CR LF. Amounts and
    // signs are separate functions that must list the money types in the same order to line up
    // when printed: for expenses 2,00 beside "$" and 100 + 30 + 30 = 160,00 beside "р.". A null
    // group selects the unclassified lines. Quantities have a line per unit instead, so the three
    // rouble loaves and the dollar one add up to 4,00.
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
        // Drops the plain, the no-break and the narrow no-break space. Both sides of a comparison
        // go through it, so the expected texts may be written with ordinary spaces.
        return text.remove(QLatin1Char(' ')).remove(QChar(0xA0)).remove(QChar(0x202F));
    };
    for (const TCase &c : cases)
        EXPECT_EQ(plain(report->Call(c.Function, c.Side, c.Group)), plain(QString::fromUtf8(c.Expected)))
            << c.Function << " " << c.Side.AsString().toStdString();
}

// The printed totals hold the lines with a sum and no article: under "Неклассифицированные", in
// "Итого по группе:" and in "Итого: Расходы".
TEST_F(IncomeExpenseReports, ByCommodityTotalsHoldLinesWithoutAnArticle)
{
    // Commodity 0 with a quantity of 1, so the price is also the sum of the line.
    SaveItems<TExpense>(A, Day(2026, 3, 6), {{0, 1, 136.80}, {0, 1, 0.99}});
    SaveItems<TExpense>(A, Day(2026, 3, 7), {{0, 1, 10000}});
    TIncomeExpenseByCommReportData data;
    SetPeriod(*data.Filter());
    auto report = TFreeRepBasedReport::Make<TUVLIncomeExpenseByCommProbe>(&data);
    // Removes the same three kinds of space as in the test above, since the thousands separator
    // varies with the locale.
    const auto plain = [](QString text) {
        return text.remove(QLatin1Char(' ')).remove(QChar(0xA0)).remove(QChar(0x202F));
    };
    // Roubles: 160,00 of the household and 136,80 + 0,99 + 10 000,00 without an article; the dollars as they
    // were, first, as the rows order money types by sign.
    EXPECT_EQ(plain(report->Call("GetTotals", 0)), plain("'2,00\r\n10 297,79'"));
    // Unclassified: 30,00 of "Разное" and the 10 137,79.
    EXPECT_EQ(plain(report->Call("GetGroupTotals", 0, TVariant::Null())), plain("'10 167,79'"));
    // Food keeps the totals it has without the added lines, so none of their money went to a named
    // group.
    EXPECT_EQ(plain(report->Call("GetGroupTotals", 0, Food)), plain("'2,00\r\n130,00'"));
    ShotFirstPage("IncomeExpenseByComm-without-article", *report);
    // The functions could be right while the page leaves the row out, so the sum is also looked
    // for in the printed text, with spaces removed there too.
    const QString text = PagesText(*report);
    EXPECT_TRUE(plain(text).contains(plain("10 137,79"))) << qPrintable(text);
}

TEST_F(IncomeExpenseReports, ByReferenceTemplatesPrintTheHousehold)
{
    struct TCase
    {
        const char *Name;
        // Each case needs its own report and data classes. Factories over the common base types
        // let one table and one loop serve them all.
        std::function<std::shared_ptr<TFreeRepBasedReport>(TIncomeExpenseByReferenceReportData *)> Make;
        std::function<std::unique_ptr<TIncomeExpenseByReferenceReportData>()> Data;
        qint32 Groupping;
    };
    const auto comm = [] { return std::make_unique<TIncomeExpenseByCommReportData>(); };
    const auto org = [] { return std::make_unique<TIncomeExpenseByOrganizationReportData>(); };
    const auto account = [] { return std::make_unique<TIncomeExpenseByAccountReportData>(); };
    // Takes the base pointer, so the three report factories share one signature and fit the Make
    // field.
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
        // Declared before the report in the loop body, so it is destroyed after it.
        auto data = c.Data();
        SetPeriod(*data->Filter());
        data->Filter()->SetAttrValue("Groupping", c.Groupping);
        data->Filter()->SetAttrValue("IncludeTransfers", true);
        auto report = c.Make(data.get());
        // Nothing in this test sets ForReport: making the report switches it on. Without it items
        // would come by name and not group by group, which would break up the printed groups.
        EXPECT_TRUE(data->ForReport) << c.Name;
        ExpectPages(c.Name, *report);
    }
    // The report by user stands outside the table because it sets neither grouping nor transfers.
    TIncomeExpenseByUserVLReportData users;
    SetPeriod(*users.Filter());
    // The temporary that owns the report lives until the end of the full expression, so the
    // reference stays valid for the whole call.
    ExpectPages("IncomeExpenseByUserVL", *TFreeRepBasedReport::Make<TIncomeExpenseByUserVLReport>(&users));
}

} // namespace
