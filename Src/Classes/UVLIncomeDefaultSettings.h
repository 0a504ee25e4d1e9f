/*
 * Default settings of incomes, which differ from their base class by the node name "Income".
 */
#pragma once

#include "UVLIncomeExpenseDefaultSettings.h"

class TIncomeDefaultSettings : public TIncomeExpenseDefaultSettings
{
    K_COATED(TIncomeDefaultSettings, TIncomeExpenseDefaultSettings)
public:
    static QString GetNodeName() { return QStringLiteral("Income"); }
    QString NodeName() const override { return GetNodeName(); }
};
