#pragma once
// Update step 1.4.17: the unclassified group's id in user settings.

#include "UVLDBUpdateStep.h"

class TDBUpdate1_4_17 : public TDBUpdateStep
{
public:
    TDBUpdate1_4_17();
    QString GetDescription() override;
    void Execute() override;
};

// The text with every key of the unclassified group replaced by that group's
// id.
QString GroupKeyAsId(QString data);
