#pragma once
// Update step 1.0.6: the rouble code RUR becomes RUB.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_6 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_6();
    QString GetDescription() override;
    void Execute() override;
};
