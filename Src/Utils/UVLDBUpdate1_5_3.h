#pragma once
// Update step 1.5.3: the price table re-created around the last price of a
// commodity.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_3();
    QString GetDescription() override;
    void Execute() override;
};
