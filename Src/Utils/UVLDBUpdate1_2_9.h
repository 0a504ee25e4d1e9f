#pragma once
// Update step 1.2.9: transfers and exchanges in reports and budgets; the columns are filled and made NOT NULL
// by 1.2.10.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_9 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_9();
    QString GetDescription() override;
    void Execute() override;
};
