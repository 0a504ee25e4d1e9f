#pragma once
// Plain statements against a test database, parameters by position.

#include "UKStorage.h"

inline void ExecSql(IStorage &storage, const QString &sql, const TVariantDynArray &params = {})
{
    IQueryPtr q = storage.CreateQuery(sql);
    CopyQueryParams(*q, params);
    q->Execute();
}

// The first column of every row.
inline TVariantDynArray SqlColumn(IStorage &storage, const QString &sql, const TVariantDynArray &params = {})
{
    IQueryPtr q = storage.CreateQuery(sql);
    CopyQueryParams(*q, params);
    q->Execute();
    TVariantDynArray out;
    while (q->Next())
        out << q->GetValue(0);
    return out;
}
