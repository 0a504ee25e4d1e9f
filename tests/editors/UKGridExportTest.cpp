#include "EditorTestClasses.h"
#include "UKDBGrid.h"
#include "UKGridExport.h"
#include "UKGridIterator.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"
#include "XlsxTestReader.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>

using namespace EditorTest;

namespace {

class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i) {
            TCoatedObject *t = things.Add();
            t->SetAttrValue("Id", i + 1);
            t->SetAttrValue("Name", QStringLiteral("Вещь %1").arg(i));
            t->SetAttrValue("Income", TCurrency::FromDouble(100 + i));
            t->SetAttrValue("Count", i);
            t->SetAttrValue("Color", i * 10);
            t->SetAttrValue("Rate", 0.25);
            t->SetAttrValue("Day", EncodeDate(2024, 1, i + 1));
        }
        dataSet.SetCollection(&things);
        dataSet.Open();
        // Counts shown as a text of their own; the walk runs with the controls off.
        dataSet.FieldByName("Count")->OnGetText = [this](const TField *, const TVariant &v, bool displayText,
                                                         QString &text) {
            if (displayText)
                text = QStringLiteral("шт. ") + v.AsString();
            ControlsOffWhileRead = ControlsOffWhileRead && dataSet.ControlsDisabled();
        };
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
        // Shown: Name, Count, Income, Color, Rate, Day, in this order; the rest hidden.
        const QStringList shown = {"Name", "Count", "Income", "Color", "Rate", "Day"};
        for (int i = grid.ColumnCount() - 1; i >= 0; --i)
            grid.Column(i)->SetVisible(shown.contains(grid.Column(i)->FieldName()));
        for (int i = 0; i < shown.size(); ++i)
            FindGridColumn(&grid, shown[i])->SetIndex(i);
        FindGridColumn(&grid, "Income")->SetTitleCaption("Доход");
        FindGridColumn(&grid, "Income")->SetTitleAlignment(Qt::AlignRight);
        item.SetRepositoryName(QStringLiteral("GridThing"));
        item.Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(rate);
    }
    void TearDown() override
    {
        grid.SetDataSource(nullptr);
        dataSet.Close();
    }
    void SelectRow(int row)
    {
        grid.selectionModel()->select(grid.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    XlsxTest::TWorkbook Export(const QStringList &totals)
    {
        TGridExportTable table(&grid, &item);
        auto data = BuildExcelDataFromTable(table, totals);
        const QString path = Dir.filePath(QStringLiteral("grid.xlsx"));
        data->SaveToFile(path);
        return XlsxTest::TWorkbook(path);
    }

    TThings things;
    TCoatedColDataSet dataSet;
    TDataSource source;
    TDBGrid grid;
    TRegistryItem item;
    std::shared_ptr<TRegistryFloat> rate = std::make_shared<TRegistryFloat>(3);
    QTemporaryDir Dir;
    bool ControlsOffWhileRead = true;
};

} // namespace

TEST_F(GridExportTest, SelectedRowsInSelectionOrderAndTheGridBackOnItsRow)
{
    dataSet.SetCurrentRow(4);
    grid.setCurrentIndex(grid.model()->index(4, 0));
    grid.selectionModel()->clearSelection();
    SelectRow(7);
    SelectRow(2);
    XlsxTest::TWorkbook book = Export({"income"});

    EXPECT_EQ(book.Cell("A1").Value, "Name");
    EXPECT_EQ(book.Cell("C1").Value, "Доход");
    EXPECT_EQ(book.StyleOf("C1").Horizontal, "right");
    EXPECT_EQ(book.Cell("A2").Value, "Вещь 7");
    EXPECT_EQ(book.Cell("A3").Value, "Вещь 2");
    EXPECT_EQ(book.Cell("C4").Formula, "SUM(C2:C3)");
    EXPECT_DOUBLE_EQ(book.Cell("C4").Value.toDouble(), 209);
    EXPECT_EQ(book.MaxRow, 3);
    EXPECT_EQ(dataSet.CurrentRow(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_FALSE(dataSet.ControlsDisabled());
    EXPECT_TRUE(ControlsOffWhileRead);
    EXPECT_EQ(grid.SelectedRows().size(), 2);
}

TEST_F(GridExportTest, AllRowsWithValuesAsShown)
{
    dataSet.SetCurrentRow(3);
    XlsxTest::TWorkbook book = Export({});
    EXPECT_EQ(book.MaxRow, 10);
    EXPECT_EQ(dataSet.CurrentRow(), 3);
    // An integer shown through a text of its own goes out as that text; a plain one as a number.
    EXPECT_EQ(book.Cell("B3").Value, "шт. 1");
    EXPECT_EQ(book.Cell("B3").Type, "s");
    EXPECT_EQ(book.Cell("D3").Value.toDouble(), 10);
    EXPECT_EQ(book.Cell("D3").Type, "");
    EXPECT_EQ(book.StyleOf("D3").Horizontal, "right");
    // Money as a number; the registry lends its format to the float column.
    EXPECT_EQ(book.Cell("C11").Value.toDouble(), 109);
    EXPECT_EQ(book.StyleOf("E2").NumFmt, "#,0.000");
    EXPECT_EQ(book.Cell("E2").Value.toDouble(), 0.25);
    // Dates go out as they are shown.
    EXPECT_EQ(book.Cell("F2").Value, DateToStr(EncodeDate(2024, 1, 1)));
    EXPECT_EQ(book.Cell("F2").Type, "s");
    EXPECT_FALSE(book.Has("G1")); // hidden columns stay out
}

TEST_F(GridExportTest, IteratorLoops)
{
    struct Case
    {
        const char *name;
        QList<int> selected;
        bool allRows;
        int count;
        QList<int> visited;
    };
    const Case cases[] = {
        {"selection", {5, 1, 8}, false, 3, {5, 1, 8}},
        {"all", {}, true, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"current", {}, false, 1, {6}},
        // A plain click selects the current row only: that is no selection.
        {"click", {6}, true, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.selectionModel()->clearSelection();
        dataSet.SetCurrentRow(6);
        for (int row : c.selected)
            SelectRow(row);
        QList<int> visited;
        {
            TGridIterator it(&grid, false, true, c.allRows);
            EXPECT_EQ(it.Count(), c.count);
            EXPECT_EQ(dataSet.CurrentRow(), 6);
            while (it.Next())
                visited << dataSet.CurrentRow();
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(dataSet.CurrentRow(), 6);
    }
}

TEST_F(GridExportTest, RemovedRowsArePassedOverAndNotReturnedTo)
{
    grid.selectionModel()->clearSelection();
    SelectRow(3);
    SelectRow(5);
    dataSet.SetCurrentRow(5);
    QStringList names;
    {
        TGridIterator it(&grid, true, true, false);
        ASSERT_TRUE(it.Next());
        names << things.GetItem(dataSet.CurrentRow())->GetAttrValue("Name").AsString();
        things.Delete(5); // the remembered and the next selected row go
        EXPECT_FALSE(it.Next());
    }
    EXPECT_EQ(names, QStringList({"Вещь 3"}));
    EXPECT_FALSE(dataSet.ControlsDisabled());
}

TEST_F(GridExportTest, EmptyGridExportsItsHeader)
{
    things.Clear();
    XlsxTest::TWorkbook book = Export({"Income"});
    EXPECT_EQ(book.MaxRow, 1);
    EXPECT_EQ(book.Cell("C2").Value.toDouble(), 0);
    EXPECT_EQ(book.Cell("C2").Formula, "");
    TGridIterator it(&grid, false, true, false);
    EXPECT_EQ(it.Count(), 0);
    EXPECT_FALSE(it.Next());
}

TEST_F(GridExportTest, ExportIsShown)
{
    QString opened;
    TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return true;
    });
    ExportGridToExcel(&grid, &item, {"Income"});
    TExcelData::SetOpener(old);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(XlsxTest::TWorkbook(opened).Cell("C12").Formula, "SUM(C2:C11)");
    QFile::remove(opened);
}
