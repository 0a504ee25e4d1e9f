#pragma once
// Update step 1.2.10: the service commodities of money exchanges and
// transfers, the default organization of transfers and the budget flags fill
// what 1.2.9 added; the filled columns then become NOT NULL.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_10 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_10();
    QString GetDescription() override;
    void Execute() override;
};
