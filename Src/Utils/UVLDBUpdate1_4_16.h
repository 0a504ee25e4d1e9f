#pragma once
// Update step 1.4.16: account totals by date without id and version.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_16 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_16();
    QString GetDescription() override;
    void Execute() override;
};
