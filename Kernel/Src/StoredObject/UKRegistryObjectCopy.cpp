/*
 * Keeps attributes marked SkipOnCopy in the registry out of record copies. The marks are turned
 * into bit sets once per class, cached, and merged into the exclusions before each copy. A static
 * initialiser registers the handler for TStoredRecord.
 */
#include "UKRegistryObjectCopy.h"

#include "UKRegistry.h"

const TSkippedBits *TRegistryObjectCopy::SkippedBitsOf(const TStoredRecord *record)
{
    const TClass *cls = record->ClassType();
    auto it = m_cache.constFind(cls);
    if (it != m_cache.constEnd())
        return it.value().get();
    // Stays null when the class has no registry item or no marked attribute; the null is cached
    // too, so the search is not repeated.
    std::shared_ptr<TSkippedBits> bits;
    if (const TRegistryItem *item = GetRegistry().FindItem(record->GetStoredClass()->GetTableName())) {
        const TAttrsInfo &info = record->AttrsInfo();
        auto b = std::make_shared<TSkippedBits>();
        b->Values.SetSize(info.Values.Count());
        b->Collections.SetSize(info.Collections.Count());
        bool any = false;
        for (int i = 0; i < info.Values.Count(); ++i)
            if (const TRegistryAttr *a = item->FindAttr(info.Values.At(i)->Name); a && a->SkipOnCopy) {
                // Bit i stands for the attribute at index i of the record's own attribute list,
                // not of the registry's.
                b->Values.SetBit(i, true);
                any = true;
            }
        for (int i = 0; i < info.Collections.Count(); ++i)
            if (const TRegistryAttr *a = item->FindAttr(info.Collections.At(i)->Name); a && a->SkipOnCopy) {
                b->Collections.SetBit(i, true);
                any = true;
            }
        if (any)
            bits = b;
    }
    m_cache.insert(cls, bits);
    return bits.get();
}

void TRegistryObjectCopy::BeforeCopy(TStoredRecord *record, const TCoatedObject &, TBitArray &valueExclusions,
                                     TBitArray &collectionExclusions)
{
    if (const TSkippedBits *bits = SkippedBitsOf(record)) {
        // Or-ing keeps the exclusions that were already set by the time this handler runs.
        valueExclusions.OrWith(bits->Values);
        collectionExclusions.OrWith(bits->Collections);
    }
}

namespace {
const bool UKRegistryObjectCopyRegistered = [] {
    GetStoredRecordOperationHandlers()->Register(TStoredRecord::StaticClass(), std::make_shared<TRegistryObjectCopy>());
    return true;
}();
} // namespace
