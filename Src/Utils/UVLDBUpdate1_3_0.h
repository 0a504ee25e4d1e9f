#pragma once
// Update step 1.3.0: borrowings and lendings with their payments; budget flags filled and made NOT NULL by 1.3.1.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_3_0 : public TDBUpdateStep
{
public:
    TDBUpdate1_3_0();
    QString GetDescription() override;
    void Execute() override;
};
