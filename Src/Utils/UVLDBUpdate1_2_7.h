#pragma once
// Update step 1.2.7: group names become unique per parent group.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_7 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_7();
    QString GetDescription() override;
    void Execute() override;
};
