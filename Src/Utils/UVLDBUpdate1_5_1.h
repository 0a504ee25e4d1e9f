#pragma once
// Update step 1.5.1: the group "all" of budgets by its id.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_1();
    QString GetDescription() override;
    void Execute() override;
};
