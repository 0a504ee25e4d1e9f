#pragma once
// Update step 1.2.1: a column for the rate plug-in libraries.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_1();
    QString GetDescription() override;
    void Execute() override;
};
