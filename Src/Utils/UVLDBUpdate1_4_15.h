#pragma once
// Update step 1.4.15: rate plug-ins become rate sources; the plug-in table
// goes.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_15 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_15();
    QString GetDescription() override;
    void Execute() override;
};

// The code of the rate source a plug-in library becomes: upper case, cut before
// the first "." and the first "_", at most 8 characters.
QString RateSourceCode(const QString &dllName);
