/*
 * Fits the columns of a grid to a small in-memory collection and measures the widths against the
 * displayed texts. Rows pass from the collection through a dataset and a data source to the grid,
 * with no database involved. The window is shown and its events are run before the fitting, so the
 * grid has its real size by then.
 */
#include "UKDBGrid.h"
#include "WindowTestSupport.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class TGridNote : public TCoatedObject
{
    K_COATED(TGridNote, TCoatedObject)
public:
    QString Name;
    double Amount = 0;
    QString Note;
    // The note is kept in an ordinary QString but published as a memo, and the test expects its
    // column to be limited by MemoWidth().
    static void Published(TPublisher<TGridNote> &p)
    {
        p.Field("Name", &TGridNote::Name);
        p.Field("Amount", &TGridNote::Amount);
        p.Field<pt::TMemoBlob>("Note", &TGridNote::Note);
    }
    static void InitAttrInfo(TAttrInfo *info) { SetStringAttrLengths(info, {QStringLiteral("Name")}, {128}); }
};

class TGridNotes : public TCoatedCollection
{
    K_COATED_COLLECTION(TGridNotes, TCoatedCollection, TGridNote)
};

} // namespace

// A grid narrower than what its columns need scrolls sideways and cuts no name or sum; a
// long note stops at a readable width and its cell tells the whole note in its tooltip,
// which a cell shown whole does without.
TEST(DBGrid, ColumnsFitTheirTextsAndALongNoteStopsAtAReadableWidth)
{
    // Declared first so that it is destroyed last: the host takes the grid with it, then the
    // source and the dataset go, and only then the rows.
    TGridNotes notes;
    const QString name = QStringLiteral("Магазин «Продукты у дома» на Садовой");
    // The sentence ends in a space to separate its copies, and trimming drops the last one. The
    // result is 6 × 41 − 1 = 245 characters, compared in full with the tooltip.
    const QString note = QStringLiteral("Билеты, гостиница и суточные на три дня. ").repeated(6).trimmed();
    // The wider sum comes first, so a column fitted only to its last row would cut 1234567.5.
    for (const double amount : {1234567.5, 89.9})
    {
        TCoatedObject *row = notes.Add();
        row->SetAttrValue("Name", name);
        row->SetAttrValue("Amount", amount);
        row->SetAttrValue("Note", note);
    }
    TCoatedColDataSet dataSet;
    dataSet.SetCollection(&notes);
    dataSet.Open();
    TDataSource source;
    source.SetDataSet(&dataSet);
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *grid = new TDBGrid(&host);
    layout->addWidget(grid);
    grid->SetDataSource(&source);
    host.resize(360, 240);
    host.show();
    WindowTest::PumpEvents();
    grid->FitColumnsToContents();
    WindowTest::PumpEvents();

    // Finds the column by field name and uses its section as the model column, so the checks don't
    // depend on column order.
    const auto cell = [&](const char *field, int row = 0) {
        return grid->model()->index(row, FindGridColumn(grid, QLatin1String(field))->Section());
    };
    for (const char *field : {"Name", "Amount"})
    {
        SCOPED_TRACE(field);
        const TGridColumn *column = FindGridColumn(grid, QLatin1String(field));
        for (int row = 0; row < 2; ++row)
        {
            EXPECT_TRUE(WindowTest::TextFitsColumn(grid, cell(field, row).data().toString(), column->Width(), false));
            EXPECT_FALSE(cell(field, row).data(Qt::ToolTipRole).isValid());
        }
    }
    const TGridColumn *noteColumn = FindGridColumn(grid, QStringLiteral("Note"));
    // The title may widen the column beyond the memo width: a limit of 200 with a title needing
    // 230 would give 230.
    EXPECT_EQ(noteColumn->Width(), std::max(grid->MemoWidth(), grid->TitleWidth(noteColumn->Section())));
    EXPECT_FALSE(WindowTest::TextFitsColumn(grid, note, noteColumn->Width(), false));
    EXPECT_EQ(cell("Note").data(Qt::ToolTipRole).toString().toStdString(), note.toStdString());
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the grid scrolls sideways";
    WindowTest::GrabToPng(&host, WindowTest::ShotPath(QStringLiteral("grid-long-note.png")));
}
