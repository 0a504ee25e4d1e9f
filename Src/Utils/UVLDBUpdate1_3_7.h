#pragma once
// Update step 1.3.7: the interest base of credits, filled and made NOT NULL by 1.3.8.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_7 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_7();
    QString GetDescription() override;
    void Execute() override;
};
