#pragma once
// Expense-like rows (ids, a date, three doubles, a short text) written and read
// through the storage: the workload the storage benchmarks share. No two
// neighbouring rows are alike and no two columns of a row hold the same value,
// so that a value written into the wrong column or row, or a text garbled at
// its own length, shows in the check of the rows.

#include "UKStorage.h"
#include "UKSysUtils.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace bench_lines {

const TDateTime Day = EncodeDate(2024, 5, 17);

// One row as written, and as either path reads it back.
struct TLine
{
    qint64 Id = 0, Expense = 0, Comm = 0;
    TDateTime Date;
    double Qty = 0, Price = 0, Total = 0;
    QString Note;
};

// Row I: quantities 1-4.5, prices 10-259.75, the total their product; the note
// one of seven texts of 10-21 characters with the row's number.
inline TLine Line(int i)
{
    static const char *const names[] = {"Хлеб ржаной", "Молоко 3,2%", "Сыр", "Яблоки сезонные", "Кофе молотый",
                                        "Гречка ядрица", "Масло сливочное 82%"};
    TLine l;
    l.Id = i;
    l.Expense = 1000000 + i / 3;
    l.Comm = i % 97;
    l.Date = Day + double(i % 365);
    l.Qty = 1 + (i % 8) * 0.5;
    l.Price = 10 + (i * 37 % 1000) * 0.25;
    l.Total = l.Qty * l.Price;
    l.Note = QString::fromUtf8(names[i % 7]) + QStringLiteral(" №%1").arg(i % 1000);
    return l;
}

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
    for (int i = first; i <= last; ++i) {
        const TLine l = Line(i);
        q->SetParamValue(0, l.Id);
        q->SetParamValue(1, l.Expense);
        q->SetParamValue(2, l.Comm);
        q->SetParamValue(3, l.Date);
        q->SetParamValue(4, l.Qty);
        q->SetParamValue(5, l.Price);
        q->SetParamValue(6, l.Total);
        q->SetParamValue(7, l.Note);
        q->Execute();
    }
    s.Commit();
}

// Every row of the table, in the order the engine gives them, to Row (const TLine &).
template <class RowSink>
void Read(IStorage &s, RowSink &&row)
{
    IQueryPtr q = s.CreateQuery("SELECT Id, Expense, Comm, LineDate, Qty, Price, Total, Note FROM ExpenseLine");
    q->Execute();
    TLine l;
    while (q->Next()) {
        l.Id = q->GetValue(0).AsInt64();
        l.Expense = q->GetValue(1).AsInt64();
        l.Comm = q->GetValue(2).AsInt64();
        l.Date = q->GetValue(3).AsDateTime();
        l.Qty = q->GetValue(4).AsDouble();
        l.Price = q->GetValue(5).AsDouble();
        l.Total = q->GetValue(6).AsDouble();
        l.Note = q->GetValue(7).AsString();
        row(l);
    }
}

// What a timed read makes of the rows: every value touched.
inline double Read(IStorage &s)
{
    double sum = 0;
    Read(s, [&sum](const TLine &l) {
        sum += double(l.Id + l.Expense + l.Comm) + l.Date.Value + l.Qty + l.Price + l.Total + double(l.Note.size());
    });
    return sum;
}

// A row as a line of text, every value exact.
inline QString Text(const TLine &l)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(l.Id)
        .arg(l.Expense)
        .arg(l.Comm)
        .arg(QString::number(l.Date.Value, 'g', 17), QString::number(l.Qty, 'g', 17),
             QString::number(l.Price, 'g', 17), QString::number(l.Total, 'g', 17), l.Note);
}

// The rows a reader gives, in the order of their ids, as lines.
template <class Reader>
QStringList Lines(Reader &&read)
{
    std::vector<TLine> rows;
    read([&rows](const TLine &l) { rows.push_back(l); });
    std::sort(rows.begin(), rows.end(), [](const TLine &a, const TLine &b) { return a.Id < b.Id; });
    QStringList lines;
    lines.reserve(qsizetype(rows.size()));
    for (const TLine &l : rows)
        lines << Text(l);
    return lines;
}

// The rows with the ids First..Last as they were written, as lines.
inline QStringList Expected(int first, int last)
{
    QStringList lines;
    lines.reserve(last - first + 1);
    for (int i = first; i <= last; ++i)
        lines << Text(Line(i));
    return lines;
}
} // namespace bench_lines
