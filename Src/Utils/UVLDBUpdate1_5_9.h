#pragma once
// Update step 1.5.9: transfers and exchanges indexed by their date, which their
// lists filter on as the expense and income lists do.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_9 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_9();
    QString GetDescription() override;
    void Execute() override;
};
