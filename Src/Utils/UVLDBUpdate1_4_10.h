#pragma once
// Update step 1.4.10: no recalculation choice for existing commodities and
// units.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_10 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_10();
    QString GetDescription() override;
    void Execute() override;
};
