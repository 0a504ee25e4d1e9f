#pragma once
// Update step 1.5.7: expenses indexed by their date, which the lists filter on;
// the lines of execution records may lack a commodity or a trade place, as the
// plan lines they copy may.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_7 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_7();
    QString GetDescription() override;
    void Execute() override;
};
