#include "EditorTestClasses.h"
#include "UKDBGrid.h"
#include "UKException.h"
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

// Every cell carries what the grid shows: texts of lookups as texts, dates as dates and money as
// numbers in the grid's formats.
TEST_F(GridExportTest, AllRowsWithValuesAsShown)
{
    // A reference shown by its name the way the registry's texts do, for showing and editing alike.
    dataSet.FieldByName("Color")->OnGetText = [](const TField *, const TVariant &v, bool, QString &text) {
        text = v.AsInteger() == 10 ? QStringLiteral("Рубли") : QStringLiteral("Доллары");
    };
    dataSet.SetCurrentRow(3);
    XlsxTest::TWorkbook book = Export({});
    EXPECT_EQ(book.MaxRow, 10);
    EXPECT_EQ(dataSet.CurrentRow(), 3);
    struct TCase
    {
        const char *Cell;
        QString Value;
        QString Type; // "s": text, empty: number
        QString NumFmt;
    };
    const TCase cases[] = {
        {"B3", "шт. 1", "s", ""},                 // a text of the grid's own
        {"D3", "Рубли", "s", ""},                 // a reference's name, not its id
        {"D4", "Доллары", "s", ""},
        {"C11", "109", "", "#,0.00"},             // money: a number with two decimals
        {"E2", "0.25", "", "#,0.000"},            // the registry lends its format
        {"F2", "45292", "", "dd.mm.yyyy"},        // 01.01.2024 as a spreadsheet date
        {"F11", "45301", "", "dd.mm.yyyy"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Cell);
        EXPECT_EQ(book.Cell(c.Cell).Type, c.Type);
        if (c.Type.isEmpty()) {
            EXPECT_DOUBLE_EQ(book.Cell(c.Cell).Value.toDouble(), c.Value.toDouble());
        } else {
            EXPECT_EQ(book.Cell(c.Cell).Value, c.Value);
        }
        if (!c.NumFmt.isEmpty()) {
            EXPECT_EQ(book.StyleOf(c.Cell).NumFmt, c.NumFmt);
        }
    }
    EXPECT_EQ(book.StyleOf("D3").Horizontal, "right");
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

// Without a program for spreadsheets the user is told where the workbook was saved.
TEST_F(GridExportTest, NoSpreadsheetProgramTellsTheWorkbooksPath)
{
    struct TCase
    {
        const char *Name;
        QString TypeQuery; // the desktop's type query tool; empty: there is none
    };
    const TCase cases[] = {
        {"the desktop knows no program for the type", "#!/bin/sh\nexit 0\n"},
        {"the desktop cannot be asked", ""},
    };
    const QByteArray oldPath = qgetenv("PATH");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir bin;
        if (!c.TypeQuery.isEmpty()) {
            QFile tool(bin.filePath("xdg-mime"));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write(c.TypeQuery.toUtf8());
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toLocal8Bit());
        QString message;
        try {
            ExportGridToExcel(&grid, &item, {});
        } catch (const EGUIException &e) {
            message = e.Message();
        }
        qputenv("PATH", oldPath);
        const qsizetype at = message.indexOf(QDir::toNativeSeparators(QDir::tempPath()));
        ASSERT_GE(at, 0) << message.toStdString();
        const QString file = message.mid(at).section(u'"', 0, 0);
        EXPECT_TRUE(file.endsWith(".xlsx")) << message.toStdString();
        EXPECT_EQ(XlsxTest::TWorkbook(file).Cell("A2").Value, "Вещь 0");
        QFile::remove(file);
    }
}
