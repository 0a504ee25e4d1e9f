#pragma once
// Update step 1.0.3: remarks on incomes and expenses.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_3();
    QString GetDescription() override;
    void Execute() override;
};
