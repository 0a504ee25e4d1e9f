/*
 * Exercises BuildExcelDataFromTable with a table held in memory. The builder takes captions,
 * alignments and formats by column index, walks the rows through the IExportTable interface and
 * returns sheet data; the tests look at that data directly or save it and read the workbook back.
 * SetUp defines four columns and no rows, so each test supplies the rows it needs before building.
 * The Closed counter and FailAtRow show that the walk is closed once, also when a value raises
 * halfway.
 */
#include "UKExportTable.h"
#include "UKException.h"
#include "XlsxTestReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Rows in memory; counts its walks so that a test sees Close.
class TMemoryExportTable : public IExportTable
{
public:
    struct TCol
    {
        QString Field, Caption, Format;
        Qt::Alignment Header, Data;
    };
    QList<TCol> Cols;
    QList<TVariantDynArray> Rows;
    // Zero-based row whose values raise instead of being returned. At -1 it matches no row, since
    // m_row starts at 0 and only grows or returns to 0.
    int FailAtRow = -1;
    int Closed = 0;

    bool Eof() const override { return m_row >= Rows.size(); }
    void Next() override { ++m_row; }
    void First() override { m_row = 0; }
    void Close() override { ++Closed; }
    int GetColumnCount() const override { return int(Cols.size()); }
    Qt::Alignment GetHeaderAlignment(int i) const override { return Cols[i].Header; }
    Qt::Alignment GetAlignment(int i) const override { return Cols[i].Data; }
    QString GetCaption(int i) const override { return Cols[i].Caption; }
    QString GetNumberFormat(int i) const override { return Cols[i].Format; }
    // Raises before Rows is touched, so a test sees the failure at the first column read from that
    // row. Otherwise valid only while Eof is false, as the index is not checked here.
    TVariant GetValue(int i) const override
    {
        if (m_row == FailAtRow)
            RaiseKernelError(QStringLiteral("broken row"));
        return Rows[m_row][i];
    }
    QString GetFieldName(int i) const override { return Cols[i].Field; }

private:
    int m_row = 0;
};

class ExportTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The header of Total is left-aligned while its data is right-aligned, so mixing up the
        // two getters would show. Code adds a vertical flag to its header, which must still come
        // out as plain "left".
        Table.Cols = {
            {"Name", "Название", "", Qt::AlignHCenter, Qt::AlignLeft},
            {"Qty", "Кол-во", "", Qt::AlignRight, Qt::AlignRight},
            {"Total", "Сумма", "#,0.00", Qt::AlignLeft, Qt::AlignRight},
            {"Code", "Код", "", Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft},
        };
    }
    XlsxTest::TWorkbook Write(TExcelData &data)
    {
        const QString path = Dir.filePath(QStringLiteral("t.xlsx"));
        data.SaveToFile(path);
        return XlsxTest::TWorkbook(path);
    }
    TMemoryExportTable Table;
    QTemporaryDir Dir;
};

} // namespace

TEST_F(ExportTableTest, HeaderRowsAndTotals)
{
    Table.Rows = {{"Хлеб", 2, 10.5, "01"}, {"Молоко", 1, 20.0, "1-2"}, {"Такси", TVariant::Null(), 1.25, "3.5"}};
    // Matched without regard to case; a name of no column is passed over.
    auto data = BuildExcelDataFromTable(Table, {"TOTAL", "nothing", "qty"});
    EXPECT_EQ(Table.Closed, 1);
    // One header row, three data rows and one row of totals.
    ASSERT_EQ(data->GetRowCount(), 5);
    XlsxTest::TWorkbook book = Write(*data);

    EXPECT_EQ(book.Cell("A1").Value, "Название");
    const XlsxTest::TStyle h = book.StyleOf("A1");
    EXPECT_TRUE(h.Bold);
    EXPECT_EQ(h.Horizontal, "center");
    EXPECT_EQ(book.StyleOf("B1").Horizontal, "right");
    EXPECT_EQ(book.StyleOf("D1").Horizontal, "left");
    EXPECT_EQ(book.Cell("D2").Value, "01");
    EXPECT_EQ(book.Cell("D2").Type, "s");
    EXPECT_EQ(book.Cell("C3").Value.toDouble(), 20);
    EXPECT_EQ(book.StyleOf("C3").NumFmt, "#,0.00");
    EXPECT_EQ(book.StyleOf("C3").Horizontal, "right");
    EXPECT_FALSE(book.StyleOf("C3").Bold);
    for (const char *cell : {"A1", "D1", "A2", "B4", "D4"})
        for (const QString &b : book.StyleOf(cell).Borders)
            EXPECT_EQ(b, "thin") << cell;

    EXPECT_EQ(book.Cell("C5").Formula, "SUM(C2:C4)");
    EXPECT_DOUBLE_EQ(book.Cell("C5").Value.toDouble(), 31.75);
    EXPECT_TRUE(book.StyleOf("C5").Bold);
    EXPECT_EQ(book.StyleOf("C5").NumFmt, "#,0.00");
    for (const QString &b : book.StyleOf("C5").Borders)
        EXPECT_EQ(b, "thin");
    // The null quantity of the third row adds nothing: 2 + 1 = 3.
    EXPECT_EQ(book.Cell("B5").Formula, "SUM(B2:B4)");
    EXPECT_DOUBLE_EQ(book.Cell("B5").Value.toDouble(), 3);
    // Name was not among the totals asked for, so its cell in the last row is not written at all.
    EXPECT_FALSE(book.Has("A5"));
}

TEST_F(ExportTableTest, EmptyTableTotalIsZero)
{
    auto data = BuildExcelDataFromTable(Table, {"Total"});
    // Only the header and the totals row remain, so the total sits at row 1, column 2, which is
    // C2.
    ASSERT_EQ(data->GetRowCount(), 2);
    EXPECT_FALSE(data->GetExpr(1, 2));
    XlsxTest::TWorkbook book = Write(*data);
    // No formula: a SUM over no rows would have to reach its own cell.
    EXPECT_EQ(book.Cell("C2").Formula, "");
    EXPECT_EQ(book.Cell("C2").Value.toDouble(), 0);
    EXPECT_EQ(book.Cell("C2").Type, "");
    EXPECT_TRUE(book.StyleOf("C2").Bold);
    EXPECT_EQ(book.StyleOf("C2").NumFmt, "#,0.00");

    auto plain = BuildExcelDataFromTable(Table);
    EXPECT_EQ(plain->GetRowCount(), 1);
}

TEST_F(ExportTableTest, WalkIsClosedOnError)
{
    Table.Rows = {{"a", 1, 1.0, "x"}, {"b", 2, 2.0, "y"}};
    // The first row is read in full and the second raises, so the error arrives in the middle of
    // the walk.
    Table.FailAtRow = 1;
    EXPECT_THROW(BuildExcelDataFromTable(Table, {"Total"}), EKernel);
    EXPECT_EQ(Table.Closed, 1);
}
