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

// Every row as its cells joined by "|" ("<null>" for Null, numbers with a decimal point).
inline QStringList SqlRows(IStorage &storage, const QString &sql, const TVariantDynArray &params = {})
{
    IQueryPtr q = storage.CreateQuery(sql);
    CopyQueryParams(*q, params);
    q->Execute();
    QStringList out;
    while (q->Next()) {
        QStringList cells;
        for (int i = 0; i < q->GetMetaData()->FieldCount(); ++i) {
            const TVariant v = q->GetValue(i);
            cells << (v.IsNull()                     ? QStringLiteral("<null>")
                      : v.Type() == TVarType::Double ? QString::number(v.AsDouble(), 'g', 15)
                                                     : v.AsString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}
