#pragma once
// Update step 1.3.9: the lock of the automatic payment calculation, filled and made NOT NULL by 1.3.10.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_9 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_9();
    QString GetDescription() override;
    void Execute() override;
};
