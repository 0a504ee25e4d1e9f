#pragma once
// Update step 1.4.8: remarks of budget constraints.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_8 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_8();
    QString GetDescription() override;
    void Execute() override;
};
