#pragma once
// Update step 1.4.20: class codes of user settings; the filter class code of
// stored reports.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_20 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_20();
    QString GetDescription() override;
    void Execute() override;
};
