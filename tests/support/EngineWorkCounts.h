#pragma once
// What the engine has done for one connection so far, by its own count: pages
// fetched from its cache and records read. Counts, unlike times, do not
// change with the machine's load, so a test can hold a path's work to them.

#include "UKStorage.h"

struct TEngineWorkCounts
{
    qint64 PageFetches = 0;
    qint64 RecordReads = 0; // walked and through an index
};

// Read in a transaction of its own: the engine takes its monitoring snapshot
// once a transaction. The look itself costs the same every time.
inline TEngineWorkCounts EngineWorkCounts(IStorage &storage)
{
    storage.StartTransaction();
    IQueryPtr q = storage.CreateQuery(QStringLiteral(
        "SELECT io.MON$PAGE_FETCHES, r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS a "
        "JOIN MON$IO_STATS io ON io.MON$STAT_ID = a.MON$STAT_ID "
        "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q->Execute();
    TEngineWorkCounts counts;
    if (q->Next())
        counts = {q->GetValue(0).AsInt64(), q->GetValue(1).AsInt64()};
    q.reset();
    storage.Commit();
    return counts;
}

inline TEngineWorkCounts operator-(const TEngineWorkCounts &a, const TEngineWorkCounts &b)
{
    return {a.PageFetches - b.PageFetches, a.RecordReads - b.RecordReads};
}
