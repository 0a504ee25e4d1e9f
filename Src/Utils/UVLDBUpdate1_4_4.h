#pragma once
// Update step 1.4.4: quantity and price of income lines, filled and made NOT
// NULL by 1.4.5.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_4 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_4();
    QString GetDescription() override;
    void Execute() override;
};

// The income line tables that take quantity and price.
QStringList IncomeLineTables();
