#pragma once
// Update step 1.3.6: every existing payment retires the debt.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_6 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_6();
    QString GetDescription() override;
    void Execute() override;
};
