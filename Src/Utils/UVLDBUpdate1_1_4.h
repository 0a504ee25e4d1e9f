#pragma once
// Update step 1.1.4: column settings that older versions kept as an escaped
// XML document inside a value are unwrapped into a "Columns" element.

#include "UVLDBUpdateStep.h"

// Unwraps every such block of one settings text; false when there was none.
bool UnwrapColumnSettings(QString &data);

class TDBUpdate1_1_4 : public TDBUpdateStep
{
public:
    TDBUpdate1_1_4();
    QString GetDescription() override;
    void Execute() override;
};
