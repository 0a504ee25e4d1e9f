#pragma once
// Update step 1.4.1: the rate index no longer unique, for cross rates.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_1();
    QString GetDescription() override;
    void Execute() override;
};
