#include "UKBusyIndicator.h"
#include "UKExcelData.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "XlsxTestReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExcelDataTest : public ::testing::Test
{
protected:
    QString Save(TExcelData &data, const QString &name = QStringLiteral("out.xlsx"))
    {
        const QString path = Dir.filePath(name);
        data.SaveToFile(path);
        return path;
    }
    static TCellStyle Bordered(double weight)
    {
        TCellStyle s;
        std::fill(std::begin(s.Borders), std::end(s.Borders), weight);
        return s;
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(ExcelDataTest, ValuesKeepTheirKinds)
{
    TExcelData data;
    data.SetColCount(3);
    data.SetRowCount(4);
    const TVariant values[][3] = {
        {"01", "1-2", "3.5"},
        {42, 2.5, TVariant(true)},
        {TVariant::Null(), qint64(1) << 40, EncodeDate(2024, 3, 15)},
        {TCurrency::FromDouble(12.34), QStringLiteral("=1+1"), QStringLiteral("Строка\nвторая")},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            data.SetValue(r, c, values[r][c]);
    XlsxTest::TWorkbook book(Save(data));

    // Texts that look like numbers, dates or formulas stay texts.
    for (const auto &[cell, text] : {std::pair{"A1", "01"}, {"B1", "1-2"}, {"C1", "3.5"}, {"B4", "=1+1"},
                                     {"C4", "Строка\nвторая"}}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(book.Cell(cell).Type, "s");
        EXPECT_EQ(book.Cell(cell).Value, QString::fromUtf8(text));
        EXPECT_TRUE(book.Cell(cell).Formula.isEmpty());
    }
    for (const auto &[cell, number] : {std::pair{"A2", 42.0}, {"B2", 2.5}, {"B3", 1099511627776.0}, {"A4", 12.34}}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(book.Cell(cell).Type, "");
        EXPECT_DOUBLE_EQ(book.Cell(cell).Value.toDouble(), number);
    }
    EXPECT_EQ(book.Cell("C2").Type, "b");
    EXPECT_EQ(book.Cell("C2").Value, "1");
    EXPECT_FALSE(book.Has("A3")); // Null: nothing written
    // A date is the spreadsheet's day number (1900 system) shown through a date format.
    EXPECT_EQ(book.Cell("C3").Value.toDouble(), 45366);
    EXPECT_EQ(book.StyleOf("C3").NumFmt, "dd.mm.yyyy");
}

TEST_F(ExcelDataTest, FormulaCarriesItsComputedResultAndStyle)
{
    TExcelData data;
    data.SetColCount(3);
    data.SetRowCount(5);
    const double amounts[] = {10.5, 20, 1.25};
    for (int r = 1; r <= 3; ++r)
        data.SetValue(r, 2, amounts[r - 1]);
    data.SetValue(2, 1, "текст не в счет");
    TCellStyle total = Bordered(CellBorderThin);
    total.FontStyle = cfsBold;
    total.NumberFormat = QStringLiteral("#,0.00");
    data.SetStyle(4, 2, total);
    data.SetExpr(4, 2, RelSum(-3, 0, -1, 0));
    // A reference to the sum and a range with a text in it.
    data.SetExpr(4, 1, RelCell(0, 1));
    data.SetExpr(4, 0, RelSum(-3, 1, -1, 2));
    EXPECT_DOUBLE_EQ(data.FormulaResult(4, 2), 31.75);
    XlsxTest::TWorkbook book(Save(data));

    const XlsxTest::TCell sum = book.Cell("C5");
    EXPECT_EQ(sum.Formula, "SUM(C2:C4)");
    EXPECT_DOUBLE_EQ(sum.Value.toDouble(), 31.75); // what a viewer that does not recalculate shows
    const XlsxTest::TStyle s = book.StyleOf("C5");
    EXPECT_TRUE(s.Bold);
    for (const QString &b : s.Borders)
        EXPECT_EQ(b, "thin");
    EXPECT_EQ(s.NumFmt, "#,0.00");
    EXPECT_EQ(book.Cell("B5").Formula, "C5");
    EXPECT_DOUBLE_EQ(book.Cell("B5").Value.toDouble(), 31.75);
    EXPECT_EQ(book.Cell("A5").Formula, "SUM(B2:C4)");
    EXPECT_DOUBLE_EQ(book.Cell("A5").Value.toDouble(), 31.75);
}

// A number cell holds the figure the sheet shows, in its shortest decimal: a sum added in doubles
// to the decimals of its format, a figure without a format to the 15 digits shown, a quantity with
// the decimals it has; a formula's stored result likewise.
TEST_F(ExcelDataTest, NumbersAreWrittenAsTheSheetShowsThem)
{
    struct Case
    {
        TVariant value;
        const char *format;
        const char *text;
    };
    const Case cases[] = {
        {9446.35 + 0.01, "#,0.00", "9446.36"}, // the double nearest 9446.36, 9446.360000000001 in 16 digits
        {std::nextafter(98979.01, 0.0), "#,0.00", "98979.01"},
        {std::nextafter(98979.01, 0.0), "", "98979.01"},
        {0.125, "", "0.125"},
        {0.123456, "0.00%", "0.1235"},
        {TCurrency::FromRaw(123456789012345600), "#,0.00", "12345678901234.56"},
        {TCurrency::FromRaw(-370378768957475900), "#,0.00", "-37037876895747.59"},
        {EncodeDate(2024, 3, 15) + 0.25, "", "45366.25"},
        // More decimals than shown: rounded half away from zero as the print shows them.
        {2.675, "0.00", "2.68"},
        {1234.5678, "#,0.00", "1234.57"},
        {TCurrency::FromRaw(-12345), "#,0.00", "-1.23"},
        {TCurrency::FromRaw(-987654300), "#,0.00", "-98765.43"},
    };
    TExcelData data;
    data.SetColCount(2);
    data.SetRowCount(int(std::size(cases)) + 1);
    for (int r = 0; r < int(std::size(cases)); ++r) {
        data.SetValue(r, 0, cases[r].value);
        TCellStyle s;
        s.NumberFormat = QString::fromLatin1(cases[r].format);
        data.SetStyle(r, 0, s);
    }
    // 9446.35 + 0.01 added by a formula.
    data.SetValue(0, 1, 9446.35);
    data.SetValue(1, 1, 0.01);
    TCellStyle money;
    money.NumberFormat = QStringLiteral("#,0.00");
    data.SetStyle(int(std::size(cases)), 1, money);
    data.SetExpr(int(std::size(cases)), 1, RelSum(-int(std::size(cases)), 0, -1, 0));
    XlsxTest::TWorkbook book(Save(data));
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(cases[r].text);
        EXPECT_EQ(book.Cell(ExcelCellName(r, 0)).Value, QString::fromLatin1(cases[r].text));
    }
    const XlsxTest::TCell sum = book.Cell(ExcelCellName(int(std::size(cases)), 1));
    EXPECT_EQ(sum.Formula, "SUM(B1:B12)");
    EXPECT_EQ(sum.Value, "9446.36");
    // The other parts of the workbook read as before.
    EXPECT_EQ(book.StyleOf("A1").NumFmt, "#,0.00");
}

TEST_F(ExcelDataTest, CyclicFormulaEndsAndIsWritten)
{
    TExcelData data;
    data.SetColCount(1);
    data.SetRowCount(2);
    data.SetExpr(0, 0, RelCell(1, 0));
    data.SetExpr(1, 0, RelCell(-1, 0));
    EXPECT_EQ(data.FormulaResult(0, 0), 0);
    XlsxTest::TWorkbook book(Save(data));
    EXPECT_EQ(book.Cell("A1").Formula, "A2");
}

TEST_F(ExcelDataTest, StylesBecomeFormats)
{
    TExcelData data;
    data.SetColCount(4);
    data.SetRowCount(50);
    TCellStyle framed = Bordered(CellBorderThin);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 4; ++c) {
            data.SetValue(r, c, r * 4 + c);
            data.SetStyle(r, c, framed);
        }
    TCellStyle look;
    look.FontName = QStringLiteral("DejaVu Sans");
    look.FontSize = 9;
    look.FontStyle = cfsItalic | cfsUnderline | cfsStrikeOut;
    look.FontColor = 0x0000FF; // red in the platform's BGR
    look.FillColor = 0xFF8000; // blue-ish: B=FF G=80 R=00
    look.Borders[0] = CellBorderHair;
    look.Borders[1] = CellBorderMedium;
    look.Borders[2] = CellBorderThick;
    look.HorAlignment = chaCenterAcrossSelection;
    look.VertAlignment = cvaTop;
    data.SetStyle(0, 0, look);
    // Differs from framed only in row height: the same cell format.
    TCellStyle tall = framed;
    tall.RowHeight = 30;
    data.SetStyle(1, 1, tall);
    EXPECT_EQ(data.StyleCount(), 4); // default, framed, look, tall
    XlsxTest::TWorkbook book(Save(data));

    const XlsxTest::TStyle a1 = book.StyleOf("A1");
    EXPECT_EQ(a1.FontName, "DejaVu Sans");
    EXPECT_EQ(a1.FontSize, 9);
    EXPECT_TRUE(a1.Italic && a1.Underline && a1.Strike && !a1.Bold);
    EXPECT_EQ(a1.FontColor, "FFFF0000");
    EXPECT_EQ(a1.Pattern, "solid");
    EXPECT_EQ(a1.FillColor, "FF0080FF");
    EXPECT_EQ(a1.Borders[0], "hair");
    EXPECT_EQ(a1.Borders[1], "medium");
    EXPECT_EQ(a1.Borders[2], "thick");
    EXPECT_EQ(a1.Borders[3], "");
    EXPECT_EQ(a1.Horizontal, "centerContinuous");
    EXPECT_EQ(a1.Vertical, "top");
    // Equal looks share one format; an unset colour leaves fill and font colour alone.
    EXPECT_EQ(book.Cell("B1").Style, book.Cell("D50").Style);
    EXPECT_EQ(book.Cell("B2").Style, book.Cell("C2").Style);
    const XlsxTest::TStyle b1 = book.StyleOf("B1");
    EXPECT_EQ(b1.Pattern, "none");
    EXPECT_EQ(b1.FontColor, "");
    EXPECT_TRUE(b1.Wrap);
    EXPECT_EQ(book.Styles.size(), 3); // the library's default and our two looks
    EXPECT_EQ(book.RowHeights.value(1), 30);
    EXPECT_FALSE(book.RowHeights.contains(0));
}

TEST_F(ExcelDataTest, MergesAndWidths)
{
    TExcelData data;
    data.SetColCount(4);
    data.SetRowCount(3);
    TCellStyle title;
    title.MergeCols = 3;
    title.FontSize = 16;
    data.SetValue(0, 0, QStringLiteral("Очень длинный заголовок над всеми столбцами таблицы"));
    data.SetStyle(0, 0, title);
    // Overlaps the first merge: left unmerged rather than a file the spreadsheet refuses.
    TCellStyle overlapping;
    overlapping.MergeRows = 1;
    data.SetStyle(0, 2, overlapping);
    TCellStyle down;
    down.MergeRows = 1;
    data.SetValue(1, 3, 7);
    data.SetStyle(1, 3, down);
    data.SetValue(1, 0, QStringLiteral("короткий"));
    data.SetValue(2, 0, QString(20, u'ж') + u'\n' + QStringLiteral("x"));
    data.SetValue(1, 1, QString(400, u'w'));
    TCellStyle wide;
    wide.ColumnWidth = 12.5;
    data.SetStyle(2, 2, wide);
    XlsxTest::TWorkbook book(Save(data));

    EXPECT_EQ(book.Merges, QStringList({"A1:D1", "D2:D3"}));
    EXPECT_EQ(book.Cell("D2").Value.toDouble(), 7); // a number in a merged range stays a number
    EXPECT_EQ(book.Cell("D2").Type, "");
    // Fitted from the longest line, not the merged title; at most 255; a width given wins.
    EXPECT_GT(book.ColWidths.value(0), 20);
    EXPECT_LT(book.ColWidths.value(0), 30);
    // The file keeps widths with the cell padding added (255 is stored as 255.71).
    EXPECT_NEAR(book.ColWidths.value(1), 255, 1);
    EXPECT_NEAR(book.ColWidths.value(2), 12.5, 1);
    EXPECT_FALSE(book.ColWidths.contains(3) && book.ColWidths.value(3) > 20);
}

TEST_F(ExcelDataTest, OutOfRangeAccessRaises)
{
    TExcelData data;
    data.SetColCount(2);
    data.SetRowCount(2);
    for (const auto &[row, col] : {std::pair{2, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        SCOPED_TRACE(row * 10 + col);
        EXPECT_THROW(data.GetValue(row, col), ECheckIndexException);
        EXPECT_THROW(data.SetStyle(row, col, TCellStyle()), ECheckIndexException);
    }
    data.SetRowCount(3);
    EXPECT_TRUE(data.GetValue(2, 1).IsEmpty());
    EXPECT_EQ(data.GetStyle(2, 1), data.GetDefaultStyle());
    EXPECT_EQ(data.GetDefaultStyle().FillColor, CellColorNone);
}

TEST(ExcelCellNames, Columns)
{
    for (const auto &[col, name] : {std::pair{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}}) {
        SCOPED_TRACE(col);
        EXPECT_EQ(ExcelColumnName(col), QString::fromLatin1(name));
    }
    EXPECT_EQ(ExcelRangeName(0, 0, 9, 27), "A1:AB10");
    EXPECT_THROW(ExcelColumnName(-1), EKernel);
}

TEST_F(ExcelDataTest, ShowHandsTheFileToTheOpener)
{
    TExcelData data;
    data.SetColCount(1);
    data.SetRowCount(1);
    data.SetValue(0, 0, "x");
    QString opened;
    TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return true;
    });
    data.Show();
    EXPECT_TRUE(opened.endsWith(".xlsx"));
    EXPECT_EQ(XlsxTest::TWorkbook(opened).Cell("A1").Value, "x");
    QFile::remove(opened);

    // Nothing opens it: the user is told where the workbook is.
    TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return false;
    });
    try {
        data.Show();
        ADD_FAILURE() << "no error";
    } catch (const EGUIException &e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(opened))) << e.what();
        EXPECT_TRUE(QFileInfo::exists(opened));
    }
    QFile::remove(opened);
    TExcelData::SetOpener(old);
}

TEST_F(ExcelDataTest, FailedWriteNamesTheFileAndLeavesNothing)
{
    TExcelData data;
    data.SetColCount(1);
    data.SetRowCount(1);
    const QString path = Dir.filePath(QStringLiteral("нет/out.xlsx"));
    try {
        data.SaveToFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EKernel &e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
    }
    // Over an existing file: replaced whole.
    const QString existing = Dir.filePath(QStringLiteral("old.xlsx"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    data.SetValue(0, 0, 5);
    data.SaveToFile(existing);
    EXPECT_EQ(XlsxTest::TWorkbook(existing).Cell("A1").Value, "5");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.xlsx"}));
}

namespace {
// Ends the busy indicator by telling whether the workbook was already there.
class TExcelDataTestBusy : public IInterface
{
public:
    explicit TExcelDataTestBusy(std::function<void()> onEnd)
        : m_onEnd(std::move(onEnd))
    {
    }
    ~TExcelDataTestBusy() override { m_onEnd(); }

private:
    std::function<void()> m_onEnd;
};
} // namespace

TEST_F(ExcelDataTest, TheWholeWriteRunsUnderTheBusyIndicator)
{
    TExcelData data;
    data.SetColCount(1);
    data.SetRowCount(1);
    const QString path = Dir.filePath(QStringLiteral("busy.xlsx"));
    int shown = 0;
    bool writtenWhenEnded = false;
    const TBusyIndicator old = SetBusyIndicator([&] {
        ++shown;
        EXPECT_FALSE(QFileInfo::exists(path));
        return std::make_shared<TExcelDataTestBusy>([&] { writtenWhenEnded = QFileInfo::exists(path); });
    });
    data.SaveToFile(path);
    SetBusyIndicator(old);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(writtenWhenEnded);
}
