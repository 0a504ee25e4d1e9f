#pragma once
// The date and time initializers and the built-in alias registrations
// (TDate and TTime of TDateTime, TMemoBlob of TBlob).

#include "UKAttrInfoTypeRegistry.h"

// Keeps only the date part of a date-time attribute.
class TDateAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    void Initialize(TAttrInfo *info) override;
};

// Keeps only the time part of a date-time attribute.
class TTimeAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    void Initialize(TAttrInfo *info) override;
};
