#pragma once
// Update step 1.5.0: one id sequence for all tables.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_0 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_0();
    QString GetDescription() override;
    void Execute() override;
};
