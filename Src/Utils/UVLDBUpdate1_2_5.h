#pragma once
// Update step 1.2.5: the date of the last check for a newer program.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_5 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_5();
    QString GetDescription() override;
    void Execute() override;
};
