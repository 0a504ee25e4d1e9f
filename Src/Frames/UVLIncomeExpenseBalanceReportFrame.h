#pragma once
// The chart of the income and expense totals (three bars per money type) and
// the filter frame the totals module's settings embed.

#include "UVLIncomeExpenseGraphDataDescription.h"
#include "UVLIncomeExpenseReportFrame.h"

class TIncomeExpenseBalanceGraphDataDescription : public TIncomeExpenseGraphDataDescription
{
public:
    using TIncomeExpenseGraphDataDescription::TIncomeExpenseGraphDataDescription;
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override;
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override;
    void GetLabelFields(QStringList &names) override { names.clear(); }
    QString GetSettingsId() override { return QStringLiteral("{F34A2DC7-C870-44C1-9FEB-F8D6512CB34C}"); }
    TChartTypes GetChartTypes() override { return {ctHistogram}; }
};

class TfrIncomeExpenseBalanceReport : public TfrIncomeExpenseReport
{
    Q_OBJECT
public:
    explicit TfrIncomeExpenseBalanceReport(QWidget *parent = nullptr);
};
