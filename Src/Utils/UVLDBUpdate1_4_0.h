#pragma once
// Update step 1.4.0: groups of stored reports.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_0 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_0();
    QString GetDescription() override;
    void Execute() override;
};
