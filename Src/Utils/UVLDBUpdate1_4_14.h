#pragma once
// Update step 1.4.14: the table of exchange-rate sources.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_14 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_14();
    QString GetDescription() override;
    void Execute() override;
};
