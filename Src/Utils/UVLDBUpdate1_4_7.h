#pragma once
// Update step 1.4.7: document lines numbered from 1 in the order of their ids.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_7 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_7();
    QString GetDescription() override;
    void Execute() override;
};
