/*
 * Provides the income and expense totals module: it registers the module type, creates its report
 * data and adapts the common report frame to it. The frame inherits the loading and the text
 * lines, and steps in through three hooks: the graph description that names the fields to show,
 * and the adjustments after a chart or a text grid is ready. The GUI class hands out factories for
 * the frame and its settings form.
 */
#include "UVLInfoIncomeExpenseBalanceFrame.h"

#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKTranslate.h"
#include "UVLIncomeExpenseBalanceReportData.h"
#include "UVLIncomeExpenseBalanceReportFrame.h"
#include "UVLInfoIncomeExpenseBalanceSettingsFrame.h"
#include "UVLMoneyItemListGrid.h"

#include <QAbstractBarSeries>
#include <QChart>
#include <QChartView>

namespace {
const bool UVLInfoIncomeExpenseBalanceFrameRegistered = [] {
    RegisterInfoModuleType<TInfoIncomeExpenseBalanceModule, TInfoIncomeExpenseBalanceModuleGUI>();
    return true;
}();
} // namespace

std::unique_ptr<TIncomeExpenseReportData> TInfoIncomeExpenseBalanceModule::CreateReportData() const
{
    return std::make_unique<TIncomeExpenseBalanceReportData>();
}

TfrInfoIncomeExpenseBalance::TfrInfoIncomeExpenseBalance(QWidget *owner)
    : TfrInfoIncomeExpenseReport(owner)
{
    setObjectName(QStringLiteral("frInfoIncomeExpenseBalance"));
}

IGraphDataDescriptionPtr TfrInfoIncomeExpenseBalance::GetGraphDataDescription()
{
    // Built over the frame's own report data, so the chart and the text lines work from the filter
    // that LoadData has completed.
    return std::make_shared<TIncomeExpenseBalanceGraphDataDescription>(ReportData());
}

void TfrInfoIncomeExpenseBalance::AfterGraphBuilt(TfrGraph *graph)
{
    TfrInfoIncomeExpenseReport::AfterGraphBuilt(graph);
    // No side margins: the bars fill their category.
    for (QAbstractSeries *series : graph->chChart->chart()->series())
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            bars->setBarWidth(1.0);
}

void TfrInfoIncomeExpenseBalance::AfterTextRefreshed(TMoneyItemListGrid *grid)
{
    TfrInfoIncomeExpenseReport::AfterTextRefreshed(grid);
    // The lines already include the balance, so a total would add it to the incomes and expenses
    // it comes from.
    grid->SetShowTotal(false);
}

TInfoWindowModuleFrameClass TInfoIncomeExpenseBalanceModuleGUI::GetFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModule * { return new TfrInfoIncomeExpenseBalance(owner); };
}

TInfoWindowModuleSettingsFrameClass TInfoIncomeExpenseBalanceModuleGUI::GetSettingsFrameClass()
{
    return [](QWidget *owner) -> TfrInfoWindowModuleSettings * {
        return new TfrInfoIncomeExpenseBalanceSettings(owner);
    };
}

QString TInfoIncomeExpenseBalanceModuleGUI::GetCaption()
{
    return KTr("Доходы и расходы");
}

QString TInfoIncomeExpenseBalanceModuleGUI::GetDescription()
{
    return KTr("Данный модуль отображает информацию о суммарных доходах, расходах и балансе за определенный период "
               "времени.");
}

#include "moc_UVLInfoIncomeExpenseBalanceFrame.cpp"
