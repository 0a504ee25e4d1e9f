#pragma once
// Calculated report variables that a report's caller supplies.

#include "UKVariant.h"

class IReportCalcFields : public IInterface
{
public:
    // Leaving Value unassigned means the name is not one of these variables.
    virtual void GetValue(const QString &name, TVariant &value) = 0;
};
using IReportCalcFieldsPtr = std::shared_ptr<IReportCalcFields>;
