/*
 * Narrows the shared top module to incomes: GetSide returns 0, which the frame turns into
 * iesIncome, and the type name keys the registry entry.
 */
#pragma once
// The top incomes module of the info window.

#include "UVLInfoIncomeExpenseTopFrame.h"

class TInfoIncomeTopModule : public TInfoIncomeExpenseTopModule
{
    K_COATED(TInfoIncomeTopModule, TInfoIncomeExpenseTopModule)
public:
    QString TypeName() const override { return QStringLiteral("IncomeTop"); }
    int GetSide() const override { return 0; }
};

class TInfoIncomeTopModuleGUI : public TInfoIncomeExpenseTopModuleGUI
{
public:
    QString GetCaption() override;
    QString GetDescription() override;
};
