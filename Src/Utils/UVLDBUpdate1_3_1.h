#pragma once
// Update step 1.3.1: budgets include credits.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_1();
    QString GetDescription() override;
    void Execute() override;
};
