#pragma once
// Update step 1.2.8: income and expense plans may share names.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_8 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_8();
    QString GetDescription() override;
    void Execute() override;
};
