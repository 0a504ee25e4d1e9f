#pragma once
// Update step 1.3.3: the closed flag of credits, filled and made NOT NULL by 1.3.4.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_3 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_3();
    QString GetDescription() override;
    void Execute() override;
};
