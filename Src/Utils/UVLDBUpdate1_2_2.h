#pragma once
// Update step 1.2.2: the rate plug-in libraries from the folder "Plugins"
// beside the program are stored in the database.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_2_2 : public TDBUpdateStep
{
public:
    TDBUpdate1_2_2();
    QString GetDescription() override;
    void Execute() override;
};
