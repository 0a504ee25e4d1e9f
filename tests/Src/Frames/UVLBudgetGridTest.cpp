/*
 * Runs the budget grid on real budget nodes, with plans and facts supplied by a calculator stub
 * keyed by line name. Budget lines built from the nodes go into a collection data set, a data
 * source passes that on, and the grid at the end shows it. The fixture builds this chain from the
 * data up and takes it down from the grid back, because the links are joined by raw pointers. The
 * tests then change checks, parents, figures or expansion and read the result from the grid, the
 * line list, a painted image or an exported workbook.
 */
#include "../Classes/BudgetSourceTestEnv.h"
#include "UKExcelData.h"
#include "UVLBudgetGrid.h"
#include "WindowTestSupport.h"
#include "XlsxTestReader.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Plans and facts by line name.
class UVLBudgetGridTestCalc : public IBudgetConstraintCalculator, public IBudgetFactCalculator
{
public:
    void SetRoot(const IBudgetLineSourcePtr &) override {}
    // A name missing from the hash gives 0, so a line has a plan or a fact only if a test gave it
    // one.
    double GetPlannedValue(const IBudgetLineSourcePtr &l) override { return Planned.value(l->GetName()); }
    double GetPartValue(const IBudgetLineSourcePtr &, double) override { return 0; }
    double SumPlannedValues(const TBudgetLineSourceArray &) override { return 0; }
    double GetCalendarSum(const IBudgetLineSourcePtr &) override { return 0; }
    double GetCalendarTodaySum(const IBudgetLineSourcePtr &) override { return 0; }
    bool UsesCalendar(const IBudgetLineSourcePtr &) override { return false; }
    double GetUnplannedSum() override { return 0; }
    double GetFactValue(const IBudgetLineSourcePtr &l) override { return Fact.value(l->GetName()); }
    void GetUnplannedComms(TIdArray &) override {}
    // Open to the tests, which may change a figure after SetUp; the line concerned then has to be
    // refreshed.
    QHash<QString, double> Planned, Fact;
};

} // namespace

// Expenses: the group "Продукты" holding the commodity group "Еда" with its subgroups,
// the group "Прочее" inside "Продукты"; all of it expanded in a grid.
class BudgetGridTest : public BudgetSourceData
{
protected:
    // Builds the nodes first, then the lines, the data set, the source and the grid, each on top
    // of the one before.
    void SetUp() override
    {
        BudgetSourceData::SetUp();
        // A failed ASSERT leaves only the base SetUp, so without this test the code below would go
        // on with a budget that may not exist.
        if (HasFatalFailure())
            return;
        Groceries = AddNode("Продукты");
        Other = AddNode("Прочее", false, Groceries);
        Part[0]->PlaceItem(bnitCommGroup, Groceries, true, Food);
        Calc = std::make_shared<UVLBudgetGridTestCalc>();
        Calc->Planned = {{"Все", 1000}, {"Продукты", 400}};
        Calc->Fact = {{"Все", 1200}, {"Продукты", 500}};
        // One object serves as both the plan calculator and the fact calculator, hence the same
        // pointer twice.
        Lines = std::make_unique<TBudgetLines>(Budget.get(), Calc, Calc, false, Comms.get(), Groups.get());
        Lines->Reset();
        DataSet = std::make_unique<TCoatedColDataSet>();
        DataSet->SetCollection(Lines.get());
        DataSet->Open();
        Source = std::make_unique<TDataSource>();
        Source->SetDataSet(DataSet.get());
        Grid = std::make_unique<TBudgetGrid>();
        Grid->SetLinesSource(Source.get());
        Grid->resize(900, 300);
        // The order is from the top down: a line under a collapsed one is not in the list, so Line
        // could not find "Еда (проба)" before "Продукты" is open.
        for (const char *name : {"Все", "Продукты", "Еда (проба)"})
            Line(name)->SetAttrValue("Expanded", true);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the grid goes before the source it reads, the source before the
        // data set, and the data set before the lines.
        Grid.reset();
        Source.reset();
        DataSet.reset();
        Lines.reset();
        BudgetSourceData::TearDown();
    }
    // Searches only the lines now in the list, so a line under a collapsed parent is not found.
    // Names must be unique, as the first match wins. A miss records a failure and returns null,
    // while most callers use the result at once.
    TBudgetLine *Line(const QString &name) const
    {
        for (int i = 0; i < Lines->Count(); ++i)
            if (Lines->GetLine(i)->GetName() == name)
                return Lines->GetLine(i);
        ADD_FAILURE() << "no line " << name.toStdString();
        return nullptr;
    }
    // The field's position in the data set serves the tests as the model column and the header
    // section too, which holds as long as the grid keeps its columns in field order. An unknown
    // field gives -1.
    int Column(const char *field) const
    {
        for (int c = 0; c < DataSet->FieldCount(); ++c)
            if (DataSet->Field(c)->FieldName() == QLatin1String(field))
                return c;
        return -1;
    }
    // Gives null when the line's source does not implement the drag interface.
    IBudgetDragSourcePtr Dragged(const QString &name) const
    {
        return std::dynamic_pointer_cast<IBudgetDragSource>(Line(name)->Source);
    }

    TBudgetNode *Groceries = nullptr, *Other = nullptr;
    std::shared_ptr<UVLBudgetGridTestCalc> Calc;
    std::unique_ptr<TBudgetLines> Lines;
    std::unique_ptr<TCoatedColDataSet> DataSet;
    std::unique_ptr<TDataSource> Source;
    std::unique_ptr<TBudgetGrid> Grid;
};

TEST_F(BudgetGridTest, ABarTakesTheColourOfItsBandAndGreenWithoutBands)
{
    TBudgetProgressColors bands;
    // Colours have red in the low byte: 0x0000FF is expected as red and 0x00FFFF as yellow. The
    // limit is in percent and belongs to the next band, so 49.9 is still red and 50 is already
    // yellow.
    bands.AddBand(0x0000FF, 50);
    bands.AddBand(0x00FFFF, 100);
    // NaN marks the band without an upper limit; it takes 1.0, since 100 percent is no longer
    // below the limit of the yellow band.
    bands.AddBand(0x00FF00, std::nan(""));
    const struct
    {
        // A fraction, not a percentage: 0.499 stands for 49.9 percent.
        double V;
        bool WithBands;
        QColor Expected;
    } cases[] = {
        {0.499, true, Qt::red}, {0.5, true, Qt::yellow}, {1.0, true, Qt::green}, {0.7, false, QColor(0, 0x80, 0)}};
    for (const auto &c : cases) {
        QImage image(100, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        DrawProgressValue(&p, nullptr, image.rect(), false, Qt::black, c.WithBands ? &bands : nullptr, c.V);
        p.end();
        // The sampled pixel lies near the left edge at half height, so even the shortest bar,
        // about 50 of 100 pixels, covers it.
        EXPECT_EQ(QColor(image.pixel(5, 10)), c.Expected) << c.V;
    }
}

TEST_F(BudgetGridTest, ACheckBoxIsInheritedUntilAnAncestorIsToggledBack)
{
    Grid->ShowCheckBoxes(true);
    EXPECT_TRUE(Grid->IsLineChecked(Line("Мясо (проба)")));
    // Only this line is toggled; the three below it read as unchecked because they look to their
    // ancestors. The root above keeps its check.
    Grid->SetLineChecked(Line("Продукты"), false);
    for (const char *name : {"Продукты", "Прочее", "Еда (проба)", "Мясо (проба)"})
        EXPECT_FALSE(Grid->IsLineChecked(Line(name))) << name;
    EXPECT_TRUE(Grid->IsLineChecked(Line("Все")));
    // Checking a descendant again checks its ancestors again, so no ancestor keeps it unchecked.
    Grid->SetLineChecked(Line("Мясо (проба)"), true);
    // Empty while everything is checked: the set holds the departures from the checked state, not
    // the checked lines.
    EXPECT_TRUE(Grid->CheckedKeys.isEmpty());
    // This line was never toggled itself. It is checked again because "Продукты", its parent, no
    // longer unchecks it.
    EXPECT_TRUE(Grid->IsLineChecked(Line("Прочее")));
    // Line 0 cannot be toggled.
    Grid->SetLineChecked(Line("Все"), false);
    EXPECT_TRUE(Grid->IsLineChecked(Line("Все")));

    Grid->show();
    ASSERT_TRUE(WindowTest::WaitUntil([&] { return Grid->isVisible(); }));
    Grid->SetLineChecked(Line("Прочее"), false);
    WindowTest::GrabToPng(Grid.get(), WindowTest::ShotPath("BudgetGridChecks.png"));
}

TEST_F(BudgetGridTest, LinesDropOnlyOntoGroupsOutsideThemselves)
{
    // The refused cases are a line onto itself, onto its child group, onto a commodity group
    // inside it, and onto a commodity subgroup, which is no budget group. The accepted ones are
    // another group and the root.
    const struct
    {
        const char *Dragged, *Target;
        bool Accepted;
    } cases[] = {
        {"Продукты", "Продукты", false}, {"Продукты", "Прочее", false}, {"Продукты", "Еда (проба)", false},
        {"Мясо (проба)", "Хлеб (проба)", false}, {"Мясо (проба)", "Прочее", true}, {"Прочее", "Все", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Grid->CanDropOn(Dragged(c.Dragged), Line(c.Target)->Index()), c.Accepted)
            << c.Dragged << " onto " << c.Target;
    // DropOn refuses on its own, without a prior CanDropOn, and leaves the parent as it was.
    EXPECT_FALSE(Grid->DropOn(Dragged("Продукты"), Line("Прочее")->Index()));
    EXPECT_EQ(Other->GetParentNode(), Groceries);

    int dropped = 0;
    // Connected after the refused drop, so the count of 1 belongs to the accepted drop alone.
    QObject::connect(Grid.get(), &TBudgetGrid::LineDropped, [&] { ++dropped; });
    EXPECT_TRUE(Grid->DropOn(Dragged("Прочее"), 0));
    EXPECT_EQ(Other->GetParentNode(), nullptr);
    EXPECT_EQ(dropped, 1);
}

TEST_F(BudgetGridTest, TheExportIndentsNamesAndMarksExcludedRowsGrey)
{
    Line("Хлеб (проба)")->SetAttrValue("Included", false);
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.xlsx");
    Grid->BuildExport()->SaveToFile(file);
    XlsxTest::TWorkbook book(file);
    // Columns: A Included, B Name, C plan, D fact, ...
    QMap<QString, int> rowOf;
    // Row 1 holds the titles. The indent is trimmed off so that rows can be looked up by the plain
    // line name.
    for (int r = 2; r <= book.MaxRow + 1; ++r)
        rowOf.insert(book.Cell("B" + QString::number(r)).Value.trimmed(), r);
    // Three blanks per level: "Еда" lies two levels below the root.
    EXPECT_EQ(book.Cell("B" + QString::number(rowOf.value("Еда (проба)"))).Value, "      Еда (проба)");
    EXPECT_EQ(book.Cell("B2").Value, "Все");
    const QString bread = QString::number(rowOf.value("Хлеб (проба)"));
    EXPECT_EQ(book.Cell("A" + bread).Value, "Искл");
    // The whole row is grey, not just its name.
    int greyCells = 0;
    for (auto it = book.Cells.cbegin(); it != book.Cells.cend(); ++it)
        if (it.key().mid(1) == bread) {
            EXPECT_EQ(book.StyleOf(it.key()).FontColor, "FF808080") << it.key().toStdString();
            ++greyCells;
        }
    // Guards against a loop that matched no cell and so checked nothing.
    EXPECT_GE(greyCells, 3);
    EXPECT_EQ(book.Cell("A2").Value, "Вкл");
    EXPECT_NE(book.StyleOf("B2").FontColor, "FF808080");
    // The difference of the root (1000 planned, 1200 spent) is negative and red.
    EXPECT_EQ(book.Cell("F2").Value.toDouble(), -200);
    EXPECT_EQ(book.StyleOf("F2").FontColor, "FFFF0000");
}

TEST_F(BudgetGridTest, EveryTitleAndTheBoldRootsFiguresShowWhole)
{
    Calc->Planned["Все"] = 1234567.89;
    // The line must take the new plan from the calculator before the source is set again, so that
    // the widths checked below belong to the longer figure.
    Lines->GetLine(0)->Refresh(Lines->GetLine(0)->Source);
    Grid->SetLinesSource(Source.get());
    for (int c = 0; c < Grid->ColumnCount(); ++c) {
        const TGridColumn *column = Grid->Column(c);
        EXPECT_TRUE(WindowTest::TextFitsColumn(Grid.get(), column->TitleCaption(), column->Width(), false, true))
            << column->TitleCaption().toStdString();
    }
    const TGridColumn *plan = FindGridColumn(Grid.get(), "ConstraintSum");
    ASSERT_TRUE(plan);
    const QString text = Grid->model()->index(0, plan->Section()).data().toString();
    // Thousands are parted by no-break spaces and the decimals by a comma. The escape takes
    // exactly four hex digits, so the digits behind it remain text.
    EXPECT_EQ(text, "1\u00A0234\u00A0567,89");
    EXPECT_TRUE(WindowTest::TextFitsColumn(Grid.get(), text, plan->Width(), true));
}

TEST_F(BudgetGridTest, AHintShowsANameThatDoesNotFitAndTheConstraintTypesText)
{
    Grid->show();
    ASSERT_TRUE(WindowTest::WaitUntil([&] { return Grid->isVisible(); }));
    const int name = Column("Name");
    const QModelIndex meat = Grid->model()->index(Line("Мясо (проба)")->Index(), name);
    EXPECT_EQ(Grid->CellHint(meat), "");
    // "Мясо (проба)" lies three levels below the root, so three steps go to the indent and about
    // 40 pixels are left for the name, too few to show it whole.
    Grid->horizontalHeader()->resizeSection(name, 3 * Grid->IndentStep() + 40);
    EXPECT_EQ(Grid->CellHint(meat), "Мясо (проба)");
    // The constraint type has a hint at any rate, with the type in words, while the progress cell
    // of the same line has none.
    EXPECT_EQ(Grid->CellHint(Grid->model()->index(0, Column("ConstraintType"))), "Сумма составляющих");
    EXPECT_EQ(Grid->CellHint(Grid->model()->index(0, Column("Progress"))), "");
}

TEST_F(BudgetGridTest, TheExpanderSquareAndShiftArrowsCollapseAndExpand)
{
    Grid->show();
    ASSERT_TRUE(WindowTest::WaitUntil([&] { return Grid->isVisible(); }));
    SetGridProgressColors(Grid.get(), TDefaultSettingsNode::CreateNode<TBudgetDefaultSettings>(nullptr)->Colors(false));
    const int name = Column("Name");
    // Kept to prove later that expanding brings back exactly the lines that collapsing took away.
    const int rows = Lines->Count();
    WindowTest::GrabToPng(Grid.get(), WindowTest::ShotPath("BudgetGrid.png"));
    const int row = Line("Продукты")->Index();
    const QRect cell = Grid->visualRect(Grid->model()->index(row, name));
    // "Продукты" is one level deep: one step skips its indent, and half a step more reaches the
    // middle of the expander square.
    const QPoint expander(cell.left() + Grid->IndentStep() + Grid->IndentStep() / 2, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, expander, Grid->viewport()->mapToGlobal(expander), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // An item view gets its mouse events through the viewport, but its keys directly, so the key
    // press below goes to the grid. Both are handled before sendEvent returns.
    QApplication::sendEvent(Grid->viewport(), &press);
    EXPECT_FALSE(Line("Продукты")->GetExpanded());
    // Only "Все" and the collapsed "Продукты" are left, which makes row 1 the line to expand
    // again.
    EXPECT_EQ(Lines->Count(), 2);
    Grid->setCurrentIndex(Grid->model()->index(1, name));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(Grid.get(), &right);
    // The nested expansion comes back with it.
    EXPECT_EQ(Lines->Count(), rows);
    EXPECT_TRUE(Line("Еда (проба)")->GetExpanded());
}
