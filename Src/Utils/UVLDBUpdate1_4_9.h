#pragma once
// Update step 1.4.9: the recalculation choice of commodities and units, filled
// and made NOT NULL by 1.4.10.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_9 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_9();
    QString GetDescription() override;
    void Execute() override;
};

// The tables whose rows choose the field recalculated when an amount is typed.
QStringList RecalcAttrTables();
