#pragma once
// Update step 1.5.5: the price table rebuilt.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_5 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_5();
    QString GetDescription() override;
    void Execute() override;
};
