#pragma once
// Update step 1.3.4: a credit is closed (-1) when its balance is 0 and none of its payments is planned.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_4 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_4();
    QString GetDescription() override;
    void Execute() override;
};
