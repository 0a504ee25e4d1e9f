#pragma once
// Update step 1.0.5: the fee percentage of existing transfers, to hundredths; 0 when nothing was received.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_5 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_5();
    QString GetDescription() override;
    void Execute() override;
};
