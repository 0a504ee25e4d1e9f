#pragma once
// Update step 1.1.1: default colours of the budget progress bars in every set of default settings.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_1_1 : public TDBUpdateStep
{
public:
    TDBUpdate1_1_1();
    QString GetDescription() override;
    void Execute() override;
};
