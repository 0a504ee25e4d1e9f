#pragma once
// Expense-like rows (ids, a date, three doubles, a short text) written and read
// through the storage: the workload the storage benchmarks share.

#include "UKStorage.h"
#include "UKSysUtils.h"

namespace bench_lines {

const TDateTime Day = EncodeDate(2024, 5, 17);

inline void Recreate(IStorage &s)
{
    s.CreateQuery("RECREATE TABLE ExpenseLine (Id BIGINT NOT NULL PRIMARY KEY, Expense BIGINT, "
                  "Comm BIGINT, LineDate TIMESTAMP, Qty DOUBLE PRECISION, Price DOUBLE PRECISION, "
                  "Total DOUBLE PRECISION, Note VARCHAR(40))")
        ->Execute();
}

// Rows with the ids First..Last, in one transaction.
inline void Fill(IStorage &s, int first, int last)
{
    s.StartTransaction();
    IQueryPtr q = s.CreateQuery("INSERT INTO ExpenseLine (Id, Expense, Comm, LineDate, Qty, Price, Total, Note) "
                                "VALUES (:Id, :Expense, :Comm, :LineDate, :Qty, :Price, :Total, :Note)");
    const QString note = QStringLiteral("Хлеб ржаной");
    for (int i = first; i <= last; ++i) {
        q->SetParamValue(0, qint64(i));
        q->SetParamValue(1, qint64(i / 10));
        q->SetParamValue(2, qint64(i % 97));
        q->SetParamValue(3, Day + double(i % 365));
        q->SetParamValue(4, 1.5);
        q->SetParamValue(5, 42.25);
        q->SetParamValue(6, 63.375);
        q->SetParamValue(7, note);
        q->Execute();
    }
    s.Commit();
}

inline double Read(IStorage &s)
{
    IQueryPtr q = s.CreateQuery("SELECT Id, Expense, Comm, LineDate, Qty, Price, Total, Note FROM ExpenseLine");
    q->Execute();
    double sum = 0;
    qsizetype chars = 0;
    while (q->Next()) {
        sum += double(q->GetValue(0).AsInt64() + q->GetValue(1).AsInt64() + q->GetValue(2).AsInt64());
        sum += q->GetValue(3).AsDateTime().Value + q->GetValue(4).AsDouble() + q->GetValue(5).AsDouble()
               + q->GetValue(6).AsDouble();
        chars += q->GetValue(7).AsString().size();
    }
    return sum + double(chars);
}
} // namespace bench_lines
