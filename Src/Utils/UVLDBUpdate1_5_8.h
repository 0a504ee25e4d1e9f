#pragma once
// Update step 1.5.8: incomes indexed by their date, which their list filters on
// as the expense list does.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_8 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_8();
    QString GetDescription() override;
    void Execute() override;
};
