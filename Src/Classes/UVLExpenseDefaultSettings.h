/*
 * Default settings of expenses, which differ from their base class by the node name "Expense".
 */
#pragma once

#include "UVLIncomeExpenseDefaultSettings.h"

class TExpenseDefaultSettings : public TIncomeExpenseDefaultSettings
{
    K_COATED(TExpenseDefaultSettings, TIncomeExpenseDefaultSettings)
public:
    static QString GetNodeName() { return QStringLiteral("Expense"); }
    QString NodeName() const override { return GetNodeName(); }
};
