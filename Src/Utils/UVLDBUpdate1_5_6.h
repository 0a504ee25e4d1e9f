#pragma once
// Update step 1.5.6: the common trade place cleared where a line names another.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_6 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_6();
    QString GetDescription() override;
    void Execute() override;
};
