#pragma once
// Update step 1.4.11: every foreign key cascades on update.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_11 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_11();
    QString GetDescription() override;
    void Execute() override;
};
