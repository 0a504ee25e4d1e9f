// Reading every cell's display text of a collection of 100,000 objects through
// the dataset's item model, against reading the same members straight from the
// collection and converting them with the same routines, in the same run.
#include "UKCoatedDataSet.h"
#include "UKSysUtils.h"

#include <benchmark/benchmark.h>

namespace {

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
    static TRows *rows = [] {
        auto *r = new TRows;
        for (int i = 0; i < RowCount; ++i) {
            TCoatedObject *o = r->Add();
            o->SetAttrValue("Id", qint64(i + 1));
            o->SetAttrValue("Day", TDateTime{45000.0 + i % 700});
            o->SetAttrValue("Income", TCurrency::FromDouble(1000.25 + i));
            o->SetAttrValue("Expense", TCurrency::FromDouble(i * 0.5));
            o->SetAttrValue("Qty", i % 97);
            o->SetAttrValue("Name", QStringLiteral("Товар %1").arg(i % 1000));
        }
        return r;
    }();
    return *rows;
}

} // namespace

static void BM_ModelDisplayText(benchmark::State &state)
{
    TRows &rows = Rows();
    TCoatedColDataSet ds;
    ds.SetCollection(&rows);
    ds.Open();
    const int cols = ds.columnCount();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < ds.rowCount(); ++r)
            for (int c = 0; c < cols; ++c)
                chars += ds.data(ds.index(r, c), Qt::DisplayRole).toString().size();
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
        for (int r = 0; r < rows.LoadedCount(); ++r) {
            const auto *row = static_cast<const TRow *>(rows.GetItem(r));
            chars += QVariant(IntToStr(row->Id)).toString().size();
            chars += QVariant(DateToStr(row->Day)).toString().size();
            chars += QVariant(FloatToStrF(row->Income.ToDouble(), 'n', 15, 2)).toString().size();
            chars += QVariant(FloatToStrF(row->Expense.ToDouble(), 'n', 15, 2)).toString().size();
            chars += QVariant(IntToStr(row->Qty)).toString().size();
            chars += QVariant(row->Name).toString().size();
        }
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * RowCount * 6);
}
BENCHMARK(BM_RawDisplayText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
