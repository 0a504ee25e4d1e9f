/*
 * Prints and exports the list of single money movements, fitting both to the filter. The report
 * picks its template when it is constructed and answers the template's questions about remarks in
 * GetValue. The exporter builds its column list from the same filter flags each time it is asked.
 */
#include "UVLIncomeExpenseDetailedReport.h"

#include "UVLIncomeExpenseDetailedReportData.h"

// TemplateFileName is static and gets data as an argument because it runs before m_data is set.
TIncomeExpenseDetailedReport::TIncomeExpenseDetailedReport(TIncomeExpenseDetailedReportData *data)
    : TIncomeExpenseReport(TemplateFileName(data), data)
    , m_data(data)
{
}

QString TIncomeExpenseDetailedReport::TemplateFileName(TIncomeExpenseDetailedReportData *data)
{
    const TIncomeExpenseDetailedReportFilter *f = data->DetailedFilter();
    // With ShowQty on but both incomes and expenses excluded the plain template is used; either of
    // the two included is enough for the one with quantities.
    const bool qty = f->ShowQty && (f->IncludeIncome || f->IncludeExpenses);
    return qty ? QStringLiteral("Reports\\IncomeExpenseDetailedWQty.frf")
               : QStringLiteral("Reports\\IncomeExpenseDetailed.frf");
}

void TIncomeExpenseDetailedReport::GetValue(const QString &name, TVariant &value)
{
    const auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // Templates print no band conditionally: hidden remarks are given as empty text.
    if (is("Remarks") && !m_data->DetailedFilter()->ShowRemarks) {
        // Returning before the base is asked keeps it from filling in the real remarks.
        value = QString();
        return;
    }
    TIncomeExpenseReport::GetValue(name, value);
    // The flag is supplied only when the base gave no value, so an answer from the base wins.
    if (value.IsEmpty() && is("ShowRemarks"))
        value = m_data->DetailedFilter()->ShowRemarks;
}

TIncomeExpenseDetailedReportTableExporter::TIncomeExpenseDetailedReportTableExporter(
    TIncomeExpenseDetailedReportData *data)
    : TIncomeExpenseReportTableExporter(data)
    , m_data(data)
{
}

QStringList TIncomeExpenseDetailedReportTableExporter::GetColumns()
{
    const TIncomeExpenseDetailedReportFilter *f = m_data->DetailedFilter();
    // The order here is the order of the sheet. With both flags off there are 8 columns; ShowQty
    // adds 2 after Comm and ShowRemarks 1 at the end, 11 in all.
    QStringList columns{QStringLiteral("TransferDate"), QStringLiteral("Comm")};
    if (f->ShowQty)
        columns << QStringLiteral("Qty") << QStringLiteral("Price");
    columns << QStringLiteral("Income") << QStringLiteral("Expense") << QStringLiteral("MoneyType")
            << QStringLiteral("Account") << QStringLiteral("TradePlace") << QStringLiteral("UserVL");
    if (f->ShowRemarks)
        columns << QStringLiteral("Remarks");
    return columns;
}
