#pragma once
// Update step 1.0.1: the table of stored reports.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_0_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_0_1();
    QString GetDescription() override;
    void Execute() override;
};
