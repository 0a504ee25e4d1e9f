#pragma once
// A new user starts with a copy of the default settings of the user who made him.

#include "UKStoredRecord.h"

class TInitUserSettings : public TBasicStoredRecordOperationHandler
{
public:
    // Only for a user that was new: inside the same save.
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *oldState) override;
};
