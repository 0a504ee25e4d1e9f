#pragma once
// Update step 1.1.2: the items and the plan account of executed calendar
// incomes and expenses, from their executed documents. The document's items
// are scaled to the plan total, to hundredths, the last item of a plan taking
// the rest so that they add up to it.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_1_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_1_2();
    QString GetDescription() override;
    void Execute() override;
};
