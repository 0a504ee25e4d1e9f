#pragma once
// The settings of a top incomes or expenses module: display, how many and
// whether the largest or the smallest, and the by-commodity report filter.

#include "UVLInfoIncomeExpenseBalanceSettingsFrame.h"

class QLabel;
class TDBEditorFixedStates;
class TDBEditorNumeric;
class TfrIncomeExpenseByCommReport;

class TfrInfoIncomeExpenseTopSettings : public TfrInfoIncomeExpenseReportSettings
{
    Q_OBJECT
public:
    explicit TfrInfoIncomeExpenseTopSettings(QWidget *owner = nullptr);
    ~TfrInfoIncomeExpenseTopSettings() override;

    QLabel *lblTopCount;
    TDBEditorNumeric *edTopCount;
    TDBEditorFixedStates *edSortOrder;
    TfrIncomeExpenseByCommReport *frIncomeExpenseByCommReport;
};
