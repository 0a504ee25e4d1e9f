#pragma once
// The reports a budget line opens: a menu of the income and expense report
// dialogs, each offering its report, its chart and the dialog itself, over a
// filter of the budget's operation filters, the line's side and commodities
// (whole groups standing for their members) and the shown budget period.

#include "UVLBudgetCommIndex.h"
#include "UVLBudgetLineIntf.h"
#include "UVLIncomeExpenseReportDlg.h"

#include <QAction>
#include <memory>

class QMenu;
class TIncomeExpenseReportData;
class TIncomeExpenseReportFilter;

// The commodity groups whose every commodity and subgroup is in the set stand for them: the set keeps the
// rest, the groups are returned (0: commodities without a group, -12345: all groups).
QSet<TId> CompressBudgetLineComms(const TBudgetCommIndex &index, QSet<TId> &commIds);

// Sets the filter from the budget, the side, the period and the line's commodities.
void SetBudgetLineReportFilter(TIncomeExpenseReportFilter &filter, const TBudget &budget, bool isIncome,
                               TDateTime begin, TDateTime end, const TBudgetCommIndex &index,
                               const QSet<TId> &commIds);

// A menu item that runs one output of a report dialog class for the selected budget line.
class TBudgetLineReportItem : public QAction
{
public:
    using TDialogClass = TfrmIncomeExpenseReportDlg::TDialogClass;

    TBudgetLineReportItem(const QString &caption, const IBudgetLineReportParamsGetterPtr &paramsGetter,
                          const QString &formId, QObject *parent);

    IBudgetLineReportParamsGetterPtr ParamsGetter;
    QString FormId;

    // The click: the line's report data prepared for the shown budget period, then RunReport; nothing
    // when the budget gives no period.
    void Run();

protected:
    // The data is freed after the call unless the item takes it over.
    virtual void RunReport(const TDialogClass &dialogClass, std::unique_ptr<TIncomeExpenseReportData> &data) = 0;
};

// "Отчет": the printed report, previewed.
class TBudgetLineReportPrintFormItem : public TBudgetLineReportItem
{
public:
    TBudgetLineReportPrintFormItem(const IBudgetLineReportParamsGetterPtr &paramsGetter, const QString &formId,
                                   QObject *parent);

protected:
    void RunReport(const TDialogClass &dialogClass, std::unique_ptr<TIncomeExpenseReportData> &data) override;
};

// "График": the chart window without a settings key; the chart keeps the data as long as it is shown.
class TBudgetLineReportGraphItem : public TBudgetLineReportItem
{
public:
    TBudgetLineReportGraphItem(const IBudgetLineReportParamsGetterPtr &paramsGetter, const QString &formId,
                               QObject *parent);

protected:
    void RunReport(const TDialogClass &dialogClass, std::unique_ptr<TIncomeExpenseReportData> &data) override;
};

// "Настроить...": a new dialog of the form id showing the line's filter.
class TBudgetLineReportDialogItem : public TBudgetLineReportItem
{
public:
    TBudgetLineReportDialogItem(const IBudgetLineReportParamsGetterPtr &paramsGetter, const QString &formId,
                                QObject *parent);

protected:
    void RunReport(const TDialogClass &dialogClass, std::unique_ptr<TIncomeExpenseReportData> &data) override;
};

// One submenu per income and expense report dialog among the stored report types, in the order of their
// captions, each with "Отчет", "График" (when the dialog has a chart) and "Настроить...".
void AddBudgetLineReportItems(QMenu *parentMenu, const IBudgetLineReportParamsGetterPtr &paramsGetter);
