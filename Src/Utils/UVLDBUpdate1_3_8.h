#pragma once
// Update step 1.3.8: interest per period; the payment base of automatic differential credits.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_8 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_8();
    QString GetDescription() override;
    void Execute() override;
};
