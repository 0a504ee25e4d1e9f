#pragma once
// The totals module of the info window: a period's incomes, expenses and
// their balance, as three lines or three bars per money type.

#include "UVLInfoIncomeExpenseReportFrame.h"
#include "UVLInfoModuleTypeGUI.h"

class TInfoIncomeExpenseBalanceModule : public TInfoIncomeExpenseReportModule
{
    K_COATED(TInfoIncomeExpenseBalanceModule, TInfoIncomeExpenseReportModule)
public:
    QString TypeName() const override { return QStringLiteral("IncomeExpenseBalance"); }
    std::unique_ptr<TIncomeExpenseReportData> CreateReportData() const override;
};

class TfrInfoIncomeExpenseBalance : public TfrInfoIncomeExpenseReport
{
    Q_OBJECT
public:
    explicit TfrInfoIncomeExpenseBalance(QWidget *owner = nullptr);

protected:
    IGraphDataDescriptionPtr GetGraphDataDescription() override;
    void AfterGraphBuilt(TfrGraph *graph) override;
    void AfterTextRefreshed(TMoneyItemListGrid *grid) override;
};

class TInfoIncomeExpenseBalanceModuleGUI : public IInfoModuleTypeGUI
{
public:
    TInfoWindowModuleFrameClass GetFrameClass() override;
    TInfoWindowModuleSettingsFrameClass GetSettingsFrameClass() override;
    QString GetCaption() override;
    QString GetDescription() override;
};
