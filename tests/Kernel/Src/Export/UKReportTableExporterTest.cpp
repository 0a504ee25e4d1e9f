/*
 * Checks how the rows of a report become an Excel table, from the query through ExportTable to
 * cell values and styles. The fixture makes a test database the default storage and describes the
 * table RXLine in the registry, where captions, alignment and formats come from. A small report
 * supplies the query, and a small exporter supplies the title, the column list and one computed
 * value. The first test saves the table and reads the file back, while the other two look at
 * TExcelData in memory. They share one layout: title in row 1, nothing in row 2, header in row 3,
 * data from row 4.
 */
#include "UKReportTableExporter.h"

#include "../Storage/FirebirdTestDb.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "XlsxTestReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TExporterLinesData : public TReportData
{
protected:
    // Names just Id as a field, yet the tests expect values of Total, Note and others, so a column
    // need not be listed here to be exported.
    void DefineParts(TQueryParts &parts) override
    {
        TQueryPart *part = parts.AddPart();
        part->Rec.Fields = QStringLiteral("Id");
        part->Rec.From = QStringLiteral("RXLine");
    }
    // The tests find rows by position, so the order must be fixed: Id 1 lands in sheet row 4 and
    // Id 2 in row 5.
    void AfterPrepare() override { AddSortField("Id"); }
};

class TLinesExporter : public TReportDataTableExporter
{
public:
    using TReportDataTableExporter::TReportDataTableExporter;
    // Must be filled before ExportTable, since GetColumns hands it out as it stands.
    QStringList Columns;

protected:
    QString GetTitle() override { return QStringLiteral("Расходы за март"); }
    QStringList GetColumns() override { return Columns; }
    // Serves columns that the query does not return. rowIndex counts data rows from zero, so the
    // second row gives 1 + 1 = 2; other names go to the base class.
    TVariant GetCalculatedValue(IQuery &query, int rowIndex, const QString &column) override
    {
        if (column == u"Row")
            return rowIndex + 1;
        return TReportDataTableExporter::GetCalculatedValue(query, rowIndex, column);
    }
};

class ReportTableExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default storage is shared by the whole process, so the old one is kept here for
        // TearDown to put back. Otherwise later tests would run against this test's database.
        m_oldStorage = DefaultStorage();
        SetDefaultStorage(Db.Storage);
        // Columns other than Id may be NULL, which the second test uses. Note gets no registry
        // attribute below, so it stands for a column without caption or alignment.
        Db.Exec("CREATE TABLE RXLine (Id INTEGER NOT NULL PRIMARY KEY, LineDate DATE, Total DOUBLE PRECISION, "
                "Kind VARCHAR(5), Note VARCHAR(20))");
        m_item = std::make_shared<TRegistryItem>();
        m_item->SetRepositoryName(QStringLiteral("RXLine"));
        // The 2 is the number of decimals and shows up later in the format "#,0.00".
        m_money = std::make_shared<TRegistryFloat>(2);
        TRegistryAttr *total = m_item->Attrs().AddAttr(QStringLiteral("Total"), QStringLiteral("Сумма"));
        total->SetAttrType(m_money);
        total->DataAlignment = rdaRight;
        m_item->Attrs().AddAttr(QStringLiteral("LineDate"), QStringLiteral("Дата"))->DataAlignment = rdaCenter;
        m_kinds = std::make_shared<TRegistryEnumType>();
        m_kinds->Enums.AddEnum(QStringLiteral("E"), QStringLiteral("Расход"));
        m_item->Attrs().AddAttr(QStringLiteral("Kind"), QStringLiteral("Вид"))->SetAttrType(m_kinds);
        m_item->SetRegistry(&GetRegistry());
    }
    void TearDown() override
    {
        m_item.reset();
        SetDefaultStorage(m_oldStorage);
    }
    // Goes through a real file, so the checks see what was saved and not just what TExcelData
    // holds. The file vanishes with Dir.
    XlsxTest::TWorkbook Export(TLinesExporter &exporter)
    {
        TExcelData data;
        exporter.ExportTable(data);
        const QString path = Dir.filePath(QStringLiteral("r.xlsx"));
        data.SaveToFile(path);
        return XlsxTest::TWorkbook(path);
    }

    TTestDatabase Db;
    QTemporaryDir Dir;
    TRegistryItemPtr m_item;
    std::shared_ptr<TRegistryFloat> m_money;
    std::shared_ptr<TRegistryEnumType> m_kinds;

private:
    IStoragePtr m_oldStorage;
};

} // namespace

TEST_F(ReportTableExporterTest, TitleHeaderAndRegistryShownRows)
{
    Db.Exec("INSERT INTO RXLine VALUES (1, '2024-03-05', 1234.5, 'E', 'хлеб')");
    Db.Exec("INSERT INTO RXLine VALUES (2, '2024-03-07', 20, 'E', '01')");
    TExporterLinesData report;
    TLinesExporter exporter(&report);
    exporter.Columns = {"LineDate", "Total", "Kind", "Note"};
    XlsxTest::TWorkbook book = Export(exporter);

    EXPECT_EQ(book.Cell("A1").Value, "Расходы за март");
    // The merge spans as many cells as there are columns: four names give A1:D1.
    EXPECT_EQ(book.Merges, QStringList({"A1:D1"}));
    const XlsxTest::TStyle title = book.StyleOf("A1");
    EXPECT_EQ(title.FontSize, 16);
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.Horizontal, "centerContinuous");
    EXPECT_FALSE(book.Has("A2"));

    EXPECT_EQ(book.Cell("A3").Value, "Дата");
    EXPECT_EQ(book.Cell("B3").Value, "Сумма");
    EXPECT_EQ(book.Cell("C3").Value, "Вид");
    // No registry attribute: no caption, yet the header look.
    EXPECT_EQ(book.Cell("D3").Value, "");
    for (const char *cell : {"A3", "B3", "D3"}) {
        const XlsxTest::TStyle h = book.StyleOf(cell);
        EXPECT_TRUE(h.Bold) << cell;
        EXPECT_EQ(h.Horizontal, "center") << cell;
        for (const QString &b : h.Borders)
            EXPECT_EQ(b, "thin") << cell;
    }

    // Dates as dates (2024-03-05 is day 45356 after 1899-12-30: 45292 for 1 January, 31 + 29 + 4 more),
    // money with its digits, enum texts, raw values.
    EXPECT_EQ(book.Cell("A4").Value, "45356");
    // A number cell in xlsx needs no type mark, so the date is stored as a plain number and its
    // format makes it look like a date.
    EXPECT_EQ(book.Cell("A4").Type, "");
    EXPECT_EQ(book.StyleOf("A4").NumFmt, "dd.mm.yyyy");
    EXPECT_EQ(book.StyleOf("A4").Horizontal, "center");
    EXPECT_DOUBLE_EQ(book.Cell("B4").Value.toDouble(), 1234.5);
    EXPECT_EQ(book.StyleOf("B4").NumFmt, "#,0.00");
    EXPECT_EQ(book.StyleOf("B4").Horizontal, "right");
    EXPECT_EQ(book.StyleOf("B4").Vertical, "top");
    EXPECT_FALSE(book.StyleOf("B4").Bold);
    EXPECT_EQ(book.Cell("C5").Value, "Расход");
    // The leading zero survives because the value stays text; as a number it would become 1.
    EXPECT_EQ(book.Cell("D5").Value, "01");
    EXPECT_EQ(book.StyleOf("D5").Horizontal, "");
    for (const QString &b : book.StyleOf("D5").Borders)
        EXPECT_EQ(b, "thin");
    // MaxRow counts from zero: the last data row is sheet row 5, which gives 4.
    EXPECT_EQ(book.MaxRow, 4);
}

TEST_F(ReportTableExporterTest, ColumnsTheQueryLacksAreComputed)
{
    Db.Exec("INSERT INTO RXLine VALUES (1, NULL, 5, NULL, NULL)");
    Db.Exec("INSERT INTO RXLine VALUES (2, NULL, 6, NULL, NULL)");
    TExporterLinesData report;
    TLinesExporter exporter(&report);
    exporter.Columns = {"Row", "Total", "Missing"};
    TExcelData data;
    exporter.ExportTable(data);
    // Title, empty row, header and two data rows make five. Rows and columns of TExcelData count
    // from zero, so (4, 0) is the first cell of the second data row.
    ASSERT_EQ(data.GetRowCount(), 5);
    EXPECT_EQ(data.GetValue(4, 0).AsInteger(), 2);
    EXPECT_TRUE(data.GetValue(4, 2).IsNull()); // the base computes nothing
    // An empty value still gets a bordered cell, so the grid has no gaps.
    EXPECT_EQ(data.GetStyle(4, 2).Borders[3], CellBorderThin);
}

TEST_F(ReportTableExporterTest, NoRowsGiveTitleAndHeaderOnly)
{
    TExporterLinesData report;
    TLinesExporter exporter(&report);
    exporter.Columns = {"Total", "Note"};
    TExcelData data;
    exporter.ExportTable(data);
    // The three rows are the title, the empty row and the header, so row index 2 below is the
    // header.
    EXPECT_EQ(data.GetRowCount(), 3);
    EXPECT_EQ(data.GetColCount(), 2);
    EXPECT_EQ(data.GetValue(2, 0).AsString(), "Сумма");
}
