/*
 * Shows incomes, expenses and balance over time in print, chart and spreadsheet. The chart draws
 * the three value columns along a date axis and gives each finished graph a trend. The exporter
 * looks at the filter's grouping to decide how the date column appears.
 */
#include "UVLIncomeExpenseDynamicsReport.h"

#include "UKGraphBuilder.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLReportUtil.h"

TIncomeExpenseDynamicsReport::TIncomeExpenseDynamicsReport(TIncomeExpenseReportData *data)
    : TIncomeExpenseReport(QStringLiteral("Reports\\IncomeExpenseDynamics.frf"), data)
{
}

// Matches names regardless of case; for an unknown column the title and chart types stay as the
// caller passed them.
void IncomeExpenseValueGraphInfo(const QString &valueField, QString &title, TChartTypes &chartTypes)
{
    const auto is = [&valueField](const char *name) {
        return valueField.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("Income"))
        title = KTr("Доходы");
    else if (is("Expense"))
        title = KTr("Расходы");
    else if (is("Balance")) {
        title = KTr("Баланс");
        // A balance may be negative, which a slice of a pie cannot show.
        chartTypes.remove(ctPie);
    }
}

void TIncomeExpenseDynamicsGraphDataDescription::GetGraphInfo(const TVariantDynArray &, const QString &valueField,
                                                              QString &title, quint32 &, TChartTypes &chartTypes)
{
    // The key values are ignored because this chart has no key fields, and the colour is left as
    // passed in.
    IncomeExpenseValueGraphInfo(valueField, title, chartTypes);
}

void TIncomeExpenseDynamicsGraphDataDescription::GetValueFields(QStringList &names)
{
    names = {QStringLiteral("Income"), QStringLiteral("Expense"), QStringLiteral("Balance")};
}

bool TIncomeExpenseDynamicsGraphDataDescription::GetXField(QString &name, bool &isNumeric)
{
    name = QStringLiteral("TransferDate");
    // Dates lie on a continuous scale, so points are placed by their distance in time and not side
    // by side as categories.
    isNumeric = true;
    return true;
}

void TIncomeExpenseDynamicsGraphDataDescription::GraphsBuilt(TGraphBuilder *builder)
{
    // The count is taken before the loop, so graphs added along the way get no trends of their
    // own: with 3 graphs only indexes 0 to 2 are visited.
    const int count = builder->GetGraphCount();
    for (int i = 0; i < count; ++i)
        AddTrendGraph(builder->GetGraph(i));
}

QStringList TIncomeExpenseDynamicsReportTableExporter::GetColumns()
{
    // A line of a day carries the day itself, a date in the sheet; weeks, months and years their texts.
    auto *data = dynamic_cast<TIncomeExpenseReportData *>(Builder());
    // If the builder is not this kind of data or its filter is of another type, filter is null and
    // the text column is used.
    auto *filter = data ? dynamic_cast<TIncomeExpenseDynamicsReportFilter *>(data->Filter()) : nullptr;
    const bool days = filter && filter->Groupping == iedrgDay;
    return {days ? QStringLiteral("TransferDate") : QStringLiteral("TransferDateDisplay"), QStringLiteral("Income"),
            QStringLiteral("Expense"), QStringLiteral("Balance"), QStringLiteral("MoneyType")};
}
