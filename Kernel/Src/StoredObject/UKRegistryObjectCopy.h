#pragma once
// Attributes that the repository registry marks SkipOnCopy (ObjVersion, for
// one) are left out when one stored record is copied into another.

#include "UKBitArray.h"
#include "UKStoredRecord.h"

#include <QHash>

// One bit per value attribute and one per collection attribute of a class.
class TSkippedBits : public TObject
{
    K_CLASS(TSkippedBits, TObject)
public:
    TBitArray Values;
    TBitArray Collections;
};

class TRegistryObjectCopy : public TBasicStoredRecordOperationHandler
{
public:
    void BeforeCopy(TStoredRecord *record, const TCoatedObject &source, TBitArray &valueExclusions,
                    TBitArray &collectionExclusions) override;

private:
    // Nil for a class without a registry item or without skipped attributes.
    const TSkippedBits *SkippedBitsOf(const TStoredRecord *record);

    QHash<const TClass *, std::shared_ptr<TSkippedBits>> m_cache; // the registry items bind at start-up
};
