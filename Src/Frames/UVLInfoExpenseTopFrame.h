/*
 * Narrows the shared income and expense top classes to one side: the module supplies its type name
 * and side 1, the GUI class its texts.
 */
#pragma once
// The top expenses module of the info window.

#include "UVLInfoIncomeExpenseTopFrame.h"

class TInfoExpenseTopModule : public TInfoIncomeExpenseTopModule
{
    K_COATED(TInfoExpenseTopModule, TInfoIncomeExpenseTopModule)
public:
    QString TypeName() const override { return QStringLiteral("ExpenseTop"); }
    int GetSide() const override { return 1; }
};

class TInfoExpenseTopModuleGUI : public TInfoIncomeExpenseTopModuleGUI
{
public:
    QString GetCaption() override;
    QString GetDescription() override;
};
