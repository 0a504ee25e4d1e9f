#pragma once
// Update step 1.5.4: the price table filled with the last prices.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_5_4 : public TDBUpdateStep
{
public:
    TDBUpdate1_5_4();
    QString GetDescription() override;
    void Execute() override;
};

// The price cache filled with the last price of every commodity per trade place
// and money type; a line without price gives 0 when asked, else fails the fill.
void FillCommPrices(bool missingPriceAsZero);
