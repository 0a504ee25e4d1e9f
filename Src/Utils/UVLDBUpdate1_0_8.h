#pragma once
// Update step 1.0.8: the unique constraint of the price cache becomes a unique index of that name.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_8 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_8();
    QString GetDescription() override;
    void Execute() override;
};
