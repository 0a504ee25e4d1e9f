#pragma once
// Update step 1.1.0: the budget tables and the items of executed calendar incomes and expenses.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_1_0 : public TDBUpdateStep
{
public:
    TDBUpdate1_1_0();
    QString GetDescription() override;
    void Execute() override;
};
