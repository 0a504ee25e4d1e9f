#pragma once
// Update step 1.4.18: every rate stored with the smaller money-type id buying.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_18 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_18();
    QString GetDescription() override;
    void Execute() override;
};
