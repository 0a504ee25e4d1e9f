#pragma once
// The "Budgets" page of the default settings: the colour bands of the
// progress bars, incomes and expenses each in an editable grid.

#include "UKDefaultSettingsFrame.h"

class QTabWidget;
class TfrGrid;
class TBudgetProgressColors;

class TfrBudgetDefaultSettings : public TfrDefaultSettingsNode
{
    Q_OBJECT
public:
    explicit TfrBudgetDefaultSettings(QWidget *parent = nullptr);
    ~TfrBudgetDefaultSettings() override;

    const TClass *NodeClass() const override;
    QString NodeName() const override;

    QTabWidget *pcBudget;
    TfrGrid *frIncomeColors;
    TfrGrid *frExpenseColors;

protected:
    void NodeAssigned() override;

private:
    void SetupSide(TfrGrid *grid, TCoatedColDataSet *data, TBudgetProgressColors *bands);

    TCoatedColDataSet *m_incomeData;
    TCoatedColDataSet *m_expenseData;
};
