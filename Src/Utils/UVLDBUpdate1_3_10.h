#pragma once
// Update step 1.3.10: the automatic payment calculation starts unlocked.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_10 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_10();
    QString GetDescription() override;
    void Execute() override;
};
