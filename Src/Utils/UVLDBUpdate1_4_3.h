#pragma once
// Update step 1.4.3: transfer plans on the calendar.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_3();
    QString GetDescription() override;
    void Execute() override;
};
