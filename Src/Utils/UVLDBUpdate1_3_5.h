#pragma once
// Update step 1.3.5: debt increases; principal and interest of a payment become optional.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_5 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_5();
    QString GetDescription() override;
    void Execute() override;
};
