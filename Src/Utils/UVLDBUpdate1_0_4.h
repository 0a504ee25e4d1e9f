#pragma once
// Update step 1.0.4: the fee of a transfer as a percentage of the received amount.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_4 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_4();
    QString GetDescription() override;
    void Execute() override;
};
