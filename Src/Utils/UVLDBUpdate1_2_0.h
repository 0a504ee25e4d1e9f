#pragma once
// Update step 1.2.0: a marker version for the info window; nothing changes.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_0 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_0();
    QString GetDescription() override;
    void Execute() override;
};
