#pragma once
// The printed report and spreadsheet export of every money movement, with
// quantities and prices or remarks when the filter asks for them.

#include "UVLIncomeExpenseReport.h"
#include "UVLIncomeExpenseReportTableExporter.h"

class TIncomeExpenseDetailedReportData;

class TIncomeExpenseDetailedReport : public TIncomeExpenseReport
{
public:
    explicit TIncomeExpenseDetailedReport(TIncomeExpenseDetailedReportData *data);
    // Quantities only when asked and some commodity lines are counted.
    static QString TemplateFileName(TIncomeExpenseDetailedReportData *data);

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    TIncomeExpenseDetailedReportData *m_data;
};

class TIncomeExpenseDetailedReportTableExporter : public TIncomeExpenseReportTableExporter
{
public:
    explicit TIncomeExpenseDetailedReportTableExporter(TIncomeExpenseDetailedReportData *data);

protected:
    QStringList GetColumns() override;
    QStringList UnclassifiedColumns() override { return {QStringLiteral("Comm")}; }

private:
    TIncomeExpenseDetailedReportData *m_data;
};
