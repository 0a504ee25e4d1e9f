#pragma once
// Update step 1.3.2: the default commodities and calendar label of credits,
// their default settings in every set, and the credit colours of transactions.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_2();
    QString GetDescription() override;
    void Execute() override;
};
