/*
 * Checks that a grid's rows reach a spreadsheet workbook as the grid shows them, by saving a real
 * xlsx file and reading its cells, styles and formulas back. The fixture wires ten objects through
 * a dataset and a data source into a grid, and its Export() passes that grid through a table
 * adapter and the workbook builder to a temporary file. Some tests drive the row iterator
 * directly, since the rows it visits and the row it leaves the dataset on matter to an export.
 * Within a test the dataset's current row and the grid's selection are shared state, so tests that
 * depend on them set them first.
 */
#include "EditorTestClasses.h"
#include "UKDBGrid.h"
#include "UKException.h"
#include "UKGridExport.h"
#include "UKGridIterator.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"
#include "XlsxTestReader.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>

using namespace EditorTest;

namespace {

class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Object i has Id i + 1, Income 100 + i, Color i * 10 and day i + 1 of January 2024. The
        // header takes sheet row 1, so object i lands in sheet row i + 2: the last one, i = 9,
        // puts its Income of 109 into C11.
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
            // When the editing text is asked for, text stays as it came; the prefix belongs to the
            // shown text alone.
            if (displayText)
                text = QStringLiteral("шт. ") + v.AsString();
            // The flag latches: one read with the controls on turns it false for the rest of the
            // test.
            ControlsOffWhileRead = ControlsOffWhileRead && dataSet.ControlsDisabled();
        };
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
        // Shown: Name, Count, Income, Color, Rate, Day, in this order; the rest hidden.
        const QStringList shown = {"Name", "Count", "Income", "Color", "Rate", "Day"};
        for (int i = grid.ColumnCount() - 1; i >= 0; --i)
            grid.Column(i)->SetVisible(shown.contains(grid.Column(i)->FieldName()));
        // Placed from left to right, so positions 0 to i - 1 are settled when column i moves. In
        // the workbook this makes Name column A, Count B, Income C, Color D, Rate E and Day F, the
        // letters the tests use.
        for (int i = 0; i < shown.size(); ++i)
            FindGridColumn(&grid, shown[i])->SetIndex(i);
        // The caption differs from the field name so that the header cell shows which of the two
        // was written. Totals are still asked for by field name.
        FindGridColumn(&grid, "Income")->SetTitleCaption("Доход");
        FindGridColumn(&grid, "Income")->SetTitleAlignment(Qt::AlignRight);
        item.SetRepositoryName(QStringLiteral("GridThing"));
        // Rate is the one attribute put into the registry item here, with a type of three
        // decimals, so its number format in the workbook can be told from those of the other
        // columns.
        item.Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(rate);
    }
    void TearDown() override
    {
        // The grid lets go of the source while the dataset is still open, so closing does not
        // reach a grid that is bound to it.
        grid.SetDataSource(nullptr);
        dataSet.Close();
    }
    // Adds a whole row to the selection and leaves the current index where it is. Earlier rows
    // stay selected, so the order of the calls is the selection order, and a caller that needs an
    // exact selection must clear it first.
    void SelectRow(int row)
    {
        grid.selectionModel()->select(grid.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Goes through the file on disk, so what is checked is what a spreadsheet program would read.
    // Repeated calls in one test use the same path, inside a directory that is removed with the
    // fixture.
    XlsxTest::TWorkbook Export(const QStringList &totals)
    {
        TGridExportTable table(&grid, &item);
        auto data = BuildExcelDataFromTable(table, totals);
        const QString path = Dir.filePath(QStringLiteral("grid.xlsx"));
        data->SaveToFile(path);
        return XlsxTest::TWorkbook(path);
    }

    // Members are destroyed in reverse order: the grid goes before the source, the source before
    // the dataset and the dataset before the collection it reads. Keep this order when adding to
    // them.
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
    // Row 4 is outside the selection made below, so the export has to move away from it and come
    // back for the checks at the end to hold.
    dataSet.SetCurrentRow(4);
    grid.setCurrentIndex(grid.model()->index(4, 0));
    grid.selectionModel()->clearSelection();
    // Row 7 is selected before row 2 on purpose: a walk in grid order would put row 2 into A2.
    SelectRow(7);
    SelectRow(2);
    // The total is named in lower case although the field is "Income", so the match must ignore
    // case.
    XlsxTest::TWorkbook book = Export({"income"});

    EXPECT_EQ(book.Cell("A1").Value, "Name");
    EXPECT_EQ(book.Cell("C1").Value, "Доход");
    EXPECT_EQ(book.StyleOf("C1").Horizontal, "right");
    EXPECT_EQ(book.Cell("A2").Value, "Вещь 7");
    EXPECT_EQ(book.Cell("A3").Value, "Вещь 2");
    EXPECT_EQ(book.Cell("C4").Formula, "SUM(C2:C3)");
    // Rows 7 and 2 hold 107 and 102, together 209; the cell carries this result beside its
    // formula.
    EXPECT_DOUBLE_EQ(book.Cell("C4").Value.toDouble(), 209);
    // Header, two rows and the total make four sheet rows, and the last has index 3.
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
        // Object 1 has Color 10 and is written to sheet row 3, so D3 gets the first name; object 2
        // with 20 gets the other in D4.
        text = v.AsInteger() == 10 ? QStringLiteral("Рубли") : QStringLiteral("Доллары");
    };
    // A current row without a selection must not narrow the export to that row.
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
    // Dates are stored as day numbers: object 0 has 1 January, 45292, and object 9 has 10 January,
    // nine days later, 45301.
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
        // An empty NumFmt in the table means the format is not checked, not that the cell must
        // have none.
        if (!c.NumFmt.isEmpty()) {
            EXPECT_EQ(book.StyleOf(c.Cell).NumFmt, c.NumFmt);
        }
    }
    // The reference is written as text, yet its cell is aligned to the right.
    EXPECT_EQ(book.StyleOf("D3").Horizontal, "right");
    EXPECT_FALSE(book.Has("G1")); // hidden columns stay out
}

// A selection wins over allRows and is walked in the order it was made. Without one, allRows
// decides between the ten rows and the current row alone.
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
        // The current row selected on purpose is a selection (a plain click is none; see below).
        {"the current row selected", {6}, true, 1, {6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.selectionModel()->clearSelection();
        dataSet.SetCurrentRow(6);
        for (int row : c.selected)
            SelectRow(row);
        QList<int> visited;
        {
            // The inner block ends the iterator's life before the row is checked again, as the
            // dataset is put back on its row by then and not while the walk runs.
            TGridIterator it(&grid, false, true, c.allRows);
            EXPECT_EQ(it.Count(), c.count);
            // Creating the iterator counts the rows but does not move the dataset; the first
            // Next() does.
            EXPECT_EQ(dataSet.CurrentRow(), 6);
            while (it.Next())
                visited << dataSet.CurrentRow();
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(dataSet.CurrentRow(), 6);
    }
}

// Row 5 is both the row to return to and the second one selected. The walk stops at row 3, row 5
// is deleted under the iterator, and then Next() must end the walk and the end of the block must
// still switch the controls on.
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

// With no rows the total moves up to sheet row 2, right under the header, and holds a plain 0. A
// sum from the first data row to the last would run from C2 to C1 and take in its own cell.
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
    // The opener is static, shared by the whole process, and SetOpener() hands back the former one
    // for restoring.
    TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return true;
    });
    ExportGridToExcel(&grid, &item, {"Income"});
    // Restored before the ASSERT, which leaves the test on failure. A lambda left in place would
    // write to a local string that is gone.
    TExcelData::SetOpener(old);
    ASSERT_FALSE(opened.isEmpty());
    // Ten objects fill sheet rows 2 to 11, so the total stands in row 12.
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
        // A new directory for each case, so the tool written for one is not found by the next.
        QTemporaryDir bin;
        if (!c.TypeQuery.isEmpty()) {
            QFile tool(bin.filePath("xdg-mime"));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write(c.TypeQuery.toUtf8());
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so the machine's own tools cannot be found. The script
        // still runs because it names its shell by a full path.
        qputenv("PATH", bin.path().toLocal8Bit());
        QString message;
        // If nothing is thrown, message stays empty, the search below gives -1 and the ASSERT
        // reports it.
        try {
            ExportGridToExcel(&grid, &item, {});
        } catch (const EGUIException &e) {
            message = e.Message();
        }
        qputenv("PATH", oldPath);
        const qsizetype at = message.indexOf(QDir::toNativeSeparators(QDir::tempPath()));
        ASSERT_GE(at, 0) << message.toStdString();
        // Takes the path from the start of the temporary directory up to the next double quote: a
        // message with "/tmp/a.xlsx" in quotes gives /tmp/a.xlsx.
        const QString file = message.mid(at).section(u'"', 0, 0);
        EXPECT_TRUE(file.endsWith(".xlsx")) << message.toStdString();
        EXPECT_EQ(XlsxTest::TWorkbook(file).Cell("A2").Value, "Вещь 0");
        QFile::remove(file);
    }
}

namespace {
// A float kept in percent and shown with the sign after it, as the program's percentages are.
class TPercentFloat : public TRegistryFloat
{
public:
    TPercentFloat()
        : TRegistryFloat(2)
    {
    }
    QString GetDisplayFormat() const override { return TRegistryFloat::GetDisplayFormat() + QStringLiteral("%"); }
};
} // namespace

// A Boolean column reads as the list shows it, in the grid and in the workbook alike, and a percent
// goes over as the fraction the percent format expects.
TEST_F(GridExportTest, BooleansAsTheListShowsThemAndPercentsAsFractions)
{
    auto percent = std::make_shared<TPercentFloat>();
    item.FindAttr(QStringLiteral("Rate"))->SetAttrType(percent);
    things.GetItem(0)->SetAttrValue("Rate", 12.0);
    // Object 1 is left without a value, and must read as the word for false and not as an empty
    // cell.
    things.GetItem(0)->SetAttrValue("Done", true);
    FindGridColumn(&grid, "Done")->SetVisible(true);
    FindGridColumn(&grid, "Done")->SetIndex(6);
    struct TCase
    {
        const char *Name;
        bool Registry; // the list's fields take their texts from the registry
    };
    // The order of the cases matters: the registry's texts, once applied to the fields, are not
    // taken off again.
    for (const TCase &c : {TCase{"the field's own text", false}, TCase{"the registry's text", true}}) {
        SCOPED_TRACE(c.Name);
        if (c.Registry) {
            item.Attrs().AddAttr(QStringLiteral("Done"));
            ApplyRegistryToDataSetFields(&dataSet, &item);
        }
        // The model's columns go by the field's index, not by the place a column is shown in,
        // which for Done is 6.
        const int doneColumn = dataSet.FieldByName("Done")->Index();
        EXPECT_EQ(grid.model()->index(0, doneColumn).data().toString(), "Да");
        EXPECT_EQ(grid.model()->index(1, doneColumn).data().toString(), "Нет");
        XlsxTest::TWorkbook book = Export({});
        EXPECT_EQ(book.Cell("G2").Value, "Да");
        EXPECT_EQ(book.Cell("G3").Value, "Нет");
        // 12 % is 0.12 under "#,0.00%", which shows it as 12,00 %; 0.25 % is 0.0025.
        EXPECT_EQ(book.StyleOf("E2").NumFmt, "#,0.00%");
        EXPECT_DOUBLE_EQ(book.Cell("E2").Value.toDouble(), 0.12);
        EXPECT_DOUBLE_EQ(book.Cell("E3").Value.toDouble(), 0.0025);
    }
}

TEST(SpreadsheetValue, OnlyAPercentSignOfTheFormatScales)
{
    struct TCase
    {
        const char *Format;
        TVariant Value;
        double Expected;
    };
    // The scaling divides by 100 and gives a fraction for whole numbers too: 50 under "0%" becomes
    // 0.5.
    const TCase cases[] = {
        {"#,0.00%", TVariant(12.0), 0.12},
        {"0%", TVariant(qint32(50)), 0.5},
        {"#,0.00", TVariant(12.0), 12},
        {"0.00\"%\"", TVariant(12.0), 12},  // a quoted sign is text
        {"0.00\\%", TVariant(12.0), 12},    // so is an escaped one
        {"", TVariant(12.0), 12},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_DOUBLE_EQ(SpreadsheetValueForFormat(c.Value, QString::fromUtf8(c.Format)).AsDouble(), c.Expected);
    }
    // Text and null pass through unscaled, even when the text looks like a number.
    EXPECT_EQ(SpreadsheetValueForFormat(TVariant(QStringLiteral("12")), "0%").AsString(), "12");
    EXPECT_TRUE(SpreadsheetValueForFormat(TVariant::Null(), "0%").IsNull());
}

// What the user does with the mouse and keys decides what the export writes: a plain click or key
// only moves the current row; Ctrl- and Shift-clicks and select-all make the selection.
TEST_F(GridExportTest, OnlyCtrlShiftAndSelectAllMakeASelection)
{
    // The grid needs a real size and must be shown before visualRect() gives places that can be
    // clicked. The ten rows have to fit, as a click outside the viewport would miss its row.
    grid.resize(600, 400);
    grid.show();
    WindowTest::PumpEvents();
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at = grid.visualRect(grid.model()->index(row, dataSet.FieldByName("Name")->Index())).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, at);
        WindowTest::PumpEvents();
    };
    const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&grid, Qt::Key(k), modifiers);
        WindowTest::PumpEvents();
    };
    const auto exported = [&] {
        XlsxTest::TWorkbook book = Export({});
        QStringList names;
        for (int row = 2; row <= book.MaxRow + 1; ++row) // MaxRow counts from 0
            names << book.Cell(QStringLiteral("A%1").arg(row)).Value;
        return names;
    };
    QStringList all;
    for (int i = 0; i < 10; ++i)
        all << QStringLiteral("Вещь %1").arg(i);
    struct TCase
    {
        const char *Name;
        std::function<void()> Do;
        QStringList Exported;
        int Current; // the row the grid and the dataset stand on afterwards
    };
    // A plain click before a Ctrl-click leaves nothing behind: clicking 2 and Ctrl-clicking 4
    // exports row 4 alone. A Shift-click does count from the clicked row, so 1 and then 3 gives
    // rows 1 to 3.
    const TCase cases[] = {
        {"a plain click", [&] { click(2); }, all, 2},
        {"a plain key", [&] { key(Qt::Key_Down); }, all, 1},
        {"Ctrl-clicks after a plain click", [&] { click(2); click(5, Qt::ControlModifier); click(7, Qt::ControlModifier); },
         {"Вещь 5", "Вещь 7"}, 7},
        {"one Ctrl-click", [&] { click(2); click(4, Qt::ControlModifier); }, {"Вещь 4"}, 4},
        {"a Ctrl-click on the current row", [&] { click(6); click(6, Qt::ControlModifier); }, {"Вещь 6"}, 6},
        {"a Shift-click", [&] { click(1); click(3, Qt::ShiftModifier); }, {"Вещь 1", "Вещь 2", "Вещь 3"}, 3},
        {"Shift and a key", [&] { click(8); key(Qt::Key_Down, Qt::ShiftModifier); }, {"Вещь 8", "Вещь 9"}, 9},
        {"a plain click after a selection", [&] { click(2); click(5, Qt::ControlModifier); click(3); }, all, 3},
        {"select-all", [&] { click(2); key(Qt::Key_A, Qt::ControlModifier); }, all, 2},
        {"everything deselected again", [&] { click(2); click(4, Qt::ControlModifier); click(4, Qt::ControlModifier); },
         all, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts the grid on row 0 and drops the previous case's selection; the plain Down key is
        // expected to end on row 1 for this reason.
        click(0);
        c.Do();
        EXPECT_EQ(exported().join(", ").toStdString(), c.Exported.join(", ").toStdString())
            << grid.SelectedRows().size() << " selected";
        EXPECT_EQ(dataSet.CurrentRow(), c.Current);
        EXPECT_EQ(grid.currentIndex().row(), c.Current);
    }
    EXPECT_TRUE(WindowTest::GrabToPng(&grid, WindowTest::ShotPath("velmora-grid-ctrl-selection.png")));
}
