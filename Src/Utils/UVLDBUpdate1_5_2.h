#pragma once
// Update step 1.5.2: executed plan lines and calendar transfers go with their
// owner.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_2();
    QString GetDescription() override;
    void Execute() override;
};
