#pragma once
// Update step 1.4.2: remarks of commodities.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_2();
    QString GetDescription() override;
    void Execute() override;
};
