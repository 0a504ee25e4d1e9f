#pragma once
// Update step 1.4.5: income lines of quantity 1 at their total.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_5 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_5();
    QString GetDescription() override;
    void Execute() override;
};
