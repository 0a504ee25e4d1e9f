#pragma once
// Update step 1.1.3: the exclusion flag of budget constraints.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_1_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_1_3();
    QString GetDescription() override;
    void Execute() override;
};
