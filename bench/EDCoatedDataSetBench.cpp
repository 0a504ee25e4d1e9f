// Reading every cell's display text of a collection of 100,000 objects through
// the dataset's item model, against reading the same members straight from the
// collection and converting them with the same routines, in the same run.
#include "BenchCheck.h"
#include "UKCoatedDataSet.h"
#include "UKSysUtils.h"

#include <benchmark/benchmark.h>

namespace {

// The order of publishing matters: RawCells emits the members in this order and CheckPaths
// compares the texts line by line. A field added or moved here has to be matched there, and in the
// count of six in BM_RawDisplayText.
class TRow : public TCoatedObject
{
    K_COATED(TRow, TCoatedObject)
public:
    qint64 Id = 0;
    TDateTime Day;
    TCurrency Income;
    TCurrency Expense;
    qint32 Qty = 0;
    QString Name;
    static void Published(TPublisher<TRow> &p)
    {
        p.Field("Id", &TRow::Id);
        // Published as a date although the member is a TDateTime, which is why RawCells converts
        // it with DateToStr.
        p.Field<pt::TDate>("Day", &TRow::Day);
        p.Field("Income", &TRow::Income);
        p.Field("Expense", &TRow::Expense);
        p.Field("Qty", &TRow::Qty);
        p.Field("Name", &TRow::Name);
    }
};

class TRows : public TCoatedCollection
{
    K_COATED_COLLECTION(TRows, TCoatedCollection, TRow)
};

constexpr int RowCount = 100000;

TRows &Rows()
{
    // Built on the first call and shared by the check and both benchmarks, so they read the same
    // objects. It is not deleted, so no destructor of 100,000 rows runs at exit.
    static TRows *rows = [] {
        auto *r = new TRows;
        for (int i = 0; i < RowCount; ++i) {
            TCoatedObject *o = r->Add();
            o->SetAttrValue("Id", qint64(i + 1));
            // Whole days from 45000 to 45699, repeating every 700 rows: row 701 gets 45001.
            o->SetAttrValue("Day", TDateTime{45000.0 + i % 700});
            o->SetAttrValue("Income", TCurrency::FromDouble(1000.25 + i));
            // Alternates whole and half amounts, for example 1.0 for i = 2 and 1.5 for i = 3.
            o->SetAttrValue("Expense", TCurrency::FromDouble(i * 0.5));
            o->SetAttrValue("Qty", i % 97);
            // A thousand different names, each shared by a hundred rows.
            o->SetAttrValue("Name", QStringLiteral("Товар %1").arg(i % 1000));
        }
        return r;
    }();
    return *rows;
}

// Every cell's display text through the dataset's item model, row by row.
template <class Sink>
void ModelCells(TCoatedColDataSet &ds, Sink sink)
{
    // The column count is read once, while rowCount is asked again before each row, so rows that
    // appeared during the walk would be read too.
    const int cols = ds.columnCount();
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            sink(ds.data(ds.index(r, c), Qt::DisplayRole).toString());
}

// The same members straight from the collection, converted by the same routines.
template <class Sink>
void RawCells(TRows &rows, Sink sink)
{
    for (int r = 0; r < rows.LoadedCount(); ++r) {
        // The cast relies on TRows being declared with TRow as its item class.
        const auto *row = static_cast<const TRow *>(rows.GetItem(r));
        // Wrapped in a QVariant and read back so that the raw path bears the same boxing cost as
        // the model, whose data() returns a QVariant.
        sink(QVariant(IntToStr(row->Id)).toString());
        sink(QVariant(DateToStr(row->Day)).toString());
        sink(QVariant(FloatToStrF(row->Income.ToDouble(), 'n', 15, 2)).toString());
        sink(QVariant(FloatToStrF(row->Expense.ToDouble(), 'n', 15, 2)).toString());
        sink(QVariant(IntToStr(row->Qty)).toString());
        sink(QVariant(row->Name).toString());
    }
}

void CheckPaths()
{
    TCoatedColDataSet ds;
    ds.SetCollection(&Rows());
    ds.Open();
    // Each list takes one text per cell, 600,000 for six fields, so a mismatch can be traced to
    // its row and column.
    QStringList model, raw;
    ModelCells(ds, [&model](const QString &text) { model.append(text); });
    RawCells(Rows(), [&raw](const QString &text) { raw.append(text); });
    TBenchCheck(QStringLiteral("the cells"), QStringLiteral("model"), QStringLiteral("raw"))
        .Lines(QStringLiteral("texts"), model, raw);
}

} // namespace

static void BM_ModelDisplayText(benchmark::State &state)
{
    // Called before the loop so that a first call builds the collection outside the timing.
    TRows &rows = Rows();
    TCoatedColDataSet ds;
    ds.SetCollection(&rows);
    ds.Open();
    const int cols = ds.columnCount();
    for (auto _ : state) {
        // Adding up the lengths makes use of each text without storing it, which keeps the sink's
        // own cost small on both paths.
        qsizetype chars = 0;
        ModelCells(ds, [&chars](const QString &text) { chars += text.size(); });
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * RowCount * cols);
}
BENCHMARK(BM_ModelDisplayText)->Unit(benchmark::kMillisecond);

static void BM_RawDisplayText(benchmark::State &state)
{
    TRows &rows = Rows();
    for (auto _ : state) {
        qsizetype chars = 0;
        RawCells(rows, [&chars](const QString &text) { chars += text.size(); });
        benchmark::DoNotOptimize(chars);
    }
    // Six is the number of texts that RawCells emits for a row.
    state.SetItemsProcessed(state.iterations() * RowCount * 6);
}
BENCHMARK(BM_RawDisplayText)->Unit(benchmark::kMillisecond);

BENCH_CHECKED_MAIN(CheckPaths)
