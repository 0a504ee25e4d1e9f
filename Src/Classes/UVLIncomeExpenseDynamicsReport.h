#pragma once
// The printed report, chart and spreadsheet export of the dynamics of
// incomes and expenses.

#include "UVLIncomeExpenseGraphDataDescription.h"
#include "UVLIncomeExpenseReport.h"
#include "UVLIncomeExpenseReportTableExporter.h"

class TIncomeExpenseDynamicsReportData;

class TIncomeExpenseDynamicsReport : public TIncomeExpenseReport
{
public:
    explicit TIncomeExpenseDynamicsReport(TIncomeExpenseReportData *data);
};

// Incomes, expenses and balance by date, each with a trend line the user may switch on.
class TIncomeExpenseDynamicsGraphDataDescription : public TIncomeExpenseGraphDataDescription
{
public:
    using TIncomeExpenseGraphDataDescription::TIncomeExpenseGraphDataDescription;
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override;
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("TransferDateDisplay")}; }
    bool GetXField(QString &name, bool &isNumeric) override;
    QString GetSettingsId() override { return QStringLiteral("{72E6804F-70A0-4C12-B248-F83E1745185A}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram, ctGraph, ctPie}; }
    void GraphsBuilt(TGraphBuilder *builder) override;
};

// "Доходы", "Расходы", "Баланс" by value column; the balance is no pie.
void IncomeExpenseValueGraphInfo(const QString &valueField, QString &title, TChartTypes &chartTypes);

class TIncomeExpenseDynamicsReportTableExporter : public TIncomeExpenseReportTableExporter
{
public:
    using TIncomeExpenseReportTableExporter::TIncomeExpenseReportTableExporter;

protected:
    QStringList GetColumns() override;
};
