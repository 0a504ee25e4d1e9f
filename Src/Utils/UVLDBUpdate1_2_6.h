#pragma once
// Update step 1.2.6: the last-check date starts now.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_6 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_6();
    QString GetDescription() override;
    void Execute() override;
};
