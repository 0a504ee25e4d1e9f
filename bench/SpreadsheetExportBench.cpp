// A list of 100,000 rows x 8 columns exported to an .xlsx workbook: through
// the export table, the spreadsheet table and its writer, against the same
// cells and formats written straight with libxlsxwriter.
#include "BenchCheck.h"
#include "BenchRatioReporter.h"
#include "UKExportTable.h"
#include "XlsxTestReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <vector>

namespace {
constexpr int RowCount = 100000;
constexpr int ColCount = 8;

// Format is a number format, where an empty string means that none is set.
struct TColumnInfo
{
    const char *Field, *Caption, *Format;
    Qt::Alignment Align;
};
// The order is shared with the values in TRows. WriteRaw also totals columns by position, 2 for
// Total and 6 for Fee, so moving a column means changing all three places.
const TColumnInfo Columns[ColCount] = {
    {"Name", "Название", "", Qt::AlignLeft},      {"Qty", "Кол-во", "", Qt::AlignRight},
    {"Total", "Сумма", "#,0.00", Qt::AlignRight}, {"Day", "Дата", "", Qt::AlignLeft},
    {"Note", "Примечание", "", Qt::AlignLeft},    {"Code", "Код", "", Qt::AlignRight},
    {"Fee", "Комиссия", "#,0.00", Qt::AlignRight}, {"Place", "Место", "", Qt::AlignLeft},
};

// Both export paths read these cells, so they write identical data. Row 12345, for example, holds
// name number 621, quantity 45, total 24.45, day "26.10.2024", note 7, code 12345, fee 0.45 and
// shop 33. The day is text, not a date value, and stays at 28 or below so that it exists in every
// month.
struct TRows
{
    std::vector<std::array<TVariant, ColCount>> Cells;
    TRows()
    {
        Cells.resize(RowCount);
        for (int r = 0; r < RowCount; ++r)
            Cells[size_t(r)] = {QStringLiteral("Продукты %1").arg(r % 977),
                                r % 50,
                                (r % 10000) / 100.0 + 1,
                                QStringLiteral("%1.%2.2024").arg(r % 28 + 1, 2, 10, QLatin1Char('0')).arg(r % 12 + 1, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Примечание %1").arg(r % 31),
                                r,
                                (r % 300) / 100.0,
                                QStringLiteral("Магазин №%1").arg(r % 57)};
    }
};
// Built on the first call. The benchmarks call it ahead of their loops to keep the building out of
// the timing.
const TRows &Rows()
{
    static const TRows rows;
    return rows;
}

// A forward cursor over Rows(). A new table stands on row 0 and First() returns there.
class TBenchTable : public IExportTable
{
public:
    bool Eof() const override { return m_row >= RowCount; }
    void Next() override { ++m_row; }
    void First() override { m_row = 0; }
    void Close() override {}
    int GetColumnCount() const override { return ColCount; }
    Qt::Alignment GetHeaderAlignment(int) const override { return Qt::AlignHCenter; }
    Qt::Alignment GetAlignment(int i) const override { return Columns[i].Align; }
    QString GetCaption(int i) const override { return QString::fromUtf8(Columns[i].Caption); }
    QString GetNumberFormat(int i) const override { return QString::fromLatin1(Columns[i].Format); }
    // Valid while Eof() is false; the row index is not checked here.
    TVariant GetValue(int i) const override { return Rows().Cells[size_t(m_row)][size_t(i)]; }
    QString GetFieldName(int i) const override { return QString::fromLatin1(Columns[i].Field); }

private:
    int m_row = 0;
};

// The directory lives until the program exits and is then removed with its files. Calls with the
// same name give the same path, so each timed run overwrites the previous workbook.
QString OutFile(const char *name = "bench.xlsx")
{
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}

void ExportThroughTable(const QString &file)
{
    TBenchTable table;
    // Total and Fee are the fields to be summed, matching the two formulas that WriteRaw adds by
    // hand.
    BuildExcelDataFromTable(table, {"Total", "Fee"})->SaveToFile(file);
}

// The name is already encoded for the file system, since libxlsxwriter takes a plain char string.
void WriteRaw(const QByteArray &name)
{
    lxw_workbook *wb = workbook_new(name.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_text_wrap(header);
    // Each column needs two formats because the totals row is bold and the data is not. The
    // formats belong to the workbook, which frees them on closing.
    lxw_format *data[ColCount], *total[ColCount];
    for (int c = 0; c < ColCount; ++c) {
        for (lxw_format **f : {&data[c], &total[c]}) {
            *f = workbook_add_format(wb);
            format_set_border(*f, LXW_BORDER_THIN);
            format_set_align(*f, Columns[c].Align == Qt::AlignRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
            // Tests the first character: an empty format leaves the column with the default number
            // format.
            if (*Columns[c].Format)
                format_set_num_format(*f, Columns[c].Format);
            format_set_text_wrap(*f);
        }
        format_set_bold(total[c]);
        worksheet_write_string(ws, 0, lxw_col_t(c), Columns[c].Caption, header);
    }
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c) {
            // Sheet rows count from 0 and row 0 is the header, so data row r goes to r + 1.
            // Strings are written as text and other values as numbers.
            const TVariant &v = Rows().Cells[size_t(r)][size_t(c)];
            if (v.Type() == TVarType::String)
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.AsString().toUtf8().constData(), data[c]);
            else
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.AsDouble(), data[c]);
        }
    for (int c : {2, 6}) {
        // libxlsxwriter does not calculate formulas, so the sum is worked out here and stored as
        // the formula's result.
        double sum = 0;
        for (int r = 0; r < RowCount; ++r)
            sum += Rows().Cells[size_t(r)][size_t(c)].AsDouble();
        // Cell references count rows from 1 and skip the header. Column 2 gives
        // "=SUM(C2:C100001)", placed in the row right after the data.
        const QByteArray f = QStringLiteral("=SUM(%1%2:%1%3)").arg(QChar(u'A' + c)).arg(2).arg(RowCount + 1).toLatin1();
        worksheet_write_formula_num(ws, lxw_row_t(RowCount + 1), lxw_col_t(c), f.constData(), total[c], sum);
    }
    for (int c = 0; c < ColCount; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
    // The file is assembled and written here, and the workbook is freed, so none of the pointers
    // above may be used afterwards.
    workbook_close(wb);
}

// A number as a spreadsheet reads it: to 15 significant digits. The export
// writes a number's shortest text, libxlsxwriter its 17 digits.
QString ReadNumber(const XlsxTest::TCell &cell)
{
    // "0.1" and "0.10000000000000001" both become "0.1". The cell type is checked too, so text
    // that merely looks like a number is compared unchanged.
    bool ok = false;
    const double v = cell.Value.toDouble(&ok);
    return ok && (cell.Type.isEmpty() || cell.Type == u"n") ? QString::number(v, 'g', 15) : cell.Value;
}

// Every cell read back: its value, formula and what its format shows.
QStringList CellLines(const QString &file)
{
    const XlsxTest::TWorkbook book(file);
    QStringList lines;
    for (auto it = book.Cells.cbegin(); it != book.Cells.cend(); ++it) {
        // Compares what the style resolves to, not its number, so the two workbooks may number
        // their styles differently.
        const XlsxTest::TStyle st = book.StyleOf(it.key());
        lines << QStringList{it.key(), it->Type, ReadNumber(*it), it->Formula, st.NumFmt, st.Horizontal,
                            st.Bold ? QStringLiteral("bold") : QString(), st.Wrap ? QStringLiteral("wrap") : QString(),
                            QStringList(std::begin(st.Borders), std::end(st.Borders)).join(QLatin1Char(','))}
                     .join(QLatin1Char('|'));
    }
    return lines;
}

void CheckPaths()
{
    // Two names, because both workbooks must exist when they are read back.
    const QString table = OutFile("table.xlsx"), raw = OutFile("raw.xlsx");
    ExportThroughTable(table);
    WriteRaw(QFile::encodeName(raw));
    TBenchCheck(QStringLiteral("the workbook"), QStringLiteral("export"), QStringLiteral("libxlsxwriter"))
        .Lines(QStringLiteral("cells"), CellLines(table), CellLines(raw));
}
} // namespace

static void BM_ExportTableToXlsx(benchmark::State &state)
{
    // Makes sure that the shared rows exist before the clock starts.
    Rows();
    for (auto _ : state)
        ExportThroughTable(OutFile());
}
BENCHMARK(BM_ExportTableToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RawXlsx(benchmark::State &state)
{
    Rows();
    // Encoded once, outside the loop. Both benchmarks write to the same default file.
    const QByteArray name = QFile::encodeName(OutFile());
    for (auto _ : state)
        WriteRaw(name);
}
BENCHMARK(BM_RawXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Runs before the command line is read, so a filter on the benchmarks does not skip the
    // comparison.
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    // The reporter gathers the results as they come, and the ratio below is taken from them, so it
    // has to be printed after this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ExportTableToXlsx", "BM_RawXlsx");
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
