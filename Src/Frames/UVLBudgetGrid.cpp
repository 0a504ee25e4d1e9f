/*
 * Shows budget lines as a tree inside a data grid. SetLinesSource attaches the data set, LineAt
 * maps a grid row to its line, and the delegate chooses how to paint a cell by its field name.
 * Mouse and keyboard handlers change Expanded and Included through the data set, while the
 * optional tick boxes live in the grid's own CheckedKeys. PaintName, mousePressEvent and CellHint
 * share one horizontal layout measured in IndentStep() and must change together. Before a source
 * is set there are no lines, and line lookups return null.
 */
#include "UVLBudgetGrid.h"

#include "UKApplication.h"
#include "UKCustomizeGrid.h"
#include "UKExcelData.h"
#include "UKGUIUtils.h"
#include "UKGridExport.h"
#include "UKGridTextDelegate.h"
#include "UKKernelImages.h"
#include "UKRegistryBinding.h"
#include "UKStdCtrlDraw.h"
#include "UKStoredImage.h"
#include "UKTranslate.h"
#include "UVLBudgetGridRegistry.h"
#include "UVLBudgetLineReport.h"
#include "UVLBudgetRegistry.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// The format only marks a drag as one of budget lines. The payload is the line's key, but the drop
// handlers use the object held in m_dragged.
const QString UVLBudgetGridMime = QStringLiteral("application/x-velmora-budget-line");

bool UVLBudgetGridIs(const QString &name, const char *field)
{
    return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
}

bool UVLBudgetGridIsProgress(const QString &name)
{
    return UVLBudgetGridIs(name, "Progress") || UVLBudgetGridIs(name, "ProgressToday");
}

// Red is in the low byte: 0x0000FF becomes (255, 0, 0) and 0x008000 becomes (0, 128, 0).
QColor UVLBudgetGridBgr(qint32 color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The lines are known only once the dataset is set: the grid is asked at each call.
class UVLBudgetGridParamsGetter : public IBudgetLineReportParamsGetter
{
public:
    explicit UVLBudgetGridParamsGetter(TBudgetGrid *grid)
        : m_grid(grid)
    {
    }
    void GetParams(TBudgetLineReportParams &params) override
    {
        TBudgetLines *lines = m_grid->Lines();
        if (!lines)
            throw EKernel(QStringLiteral("The budget grid shows no budget lines"));
        // The working getter is built anew for each call, with a callback for the current line, so
        // it uses the lines and the selection of that moment.
        TBudgetGridParamsGetter(lines, [this] { return m_grid->CurrentLine(); }).GetParams(params);
    }

private:
    TBudgetGrid *m_grid;
};

} // namespace

// The value v is a fraction, while the bands are asked in percent: 0.75 looks up the colour for
// 75. Without bands the bar is green, and without a control the application's palette is used.
void DrawProgressValue(QPainter *painter, const QWidget *control, const QRect &rect, bool selected,
                       const QColor &textColor, const TBudgetProgressColors *bands, double v)
{
    const qint32 green = 0x008000;
    const qint32 color = bands ? bands->GetColor(green, v * 100) : green;
    const QPalette palette = control ? control->palette() : QApplication::palette();
    DrawPercentBar(painter, palette, rect, selected, textColor, false, UVLBudgetGridBgr(color), v);
}

namespace {

// The least width of a column that shows its title and every cell whole.
int BudgetGridColumnNeed(TDBGrid *grid, TGridColumn *column, int least)
{
    // Polishing applies the style's font first, so that the measurements below use the font that
    // will be painted.
    grid->ensurePolished();
    const int section = column->Section();
    int width = std::max(least, grid->horizontalHeader()->sectionSizeHint(section));
    // A bold row (the root, the savings) needs more than the delegate measures in the plain font.
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics plainMetrics(grid->font()), boldMetrics(bold);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, section);
        const QString text = index.data().toString();
        // The difference between bold and plain text is added to the delegate's own size. A hint
        // of 100 with text 80 wide in plain and 88 in bold gives 108. This is done for each row,
        // bold or not, so the cost grows with the number of rows.
        width = std::max(width, grid->sizeHintForIndex(index).width() + boldMetrics.horizontalAdvance(text)
                                    - plainMetrics.horizontalAdvance(text));
    }
    return width;
}

} // namespace

// Sets the width outright, so a column can also become narrower; WidenToContents is the variant
// that only grows.
void FitBudgetGridColumn(TDBGrid *grid, TGridColumn *column, int least)
{
    column->SetWidth(BudgetGridColumnNeed(grid, column, least));
}

void DrawProgressCell(QPainter *painter, const QWidget *control, const QModelIndex &index, const QRect &rect,
                      bool selected, const QColor &textColor, const TBudgetProgressColors *bands)
{
    // The edit role gives the raw number, not the formatted text. A value that cannot be converted
    // counts as 0.
    DrawProgressValue(painter, control, rect, selected, textColor, bands, index.data(Qt::EditRole).toDouble());
}

void SetGridProgressColors(TBudgetGrid *grid, const TBudgetProgressColors *bands)
{
    // The bands are copied, so the caller's object need not outlive the grid. It must not be the
    // grid's own set, which is emptied before copying. Null leaves the grid with no bands.
    TBudgetProgressColors *own = grid->ProgressColors();
    own->Clear();
    if (bands)
        for (int i = 0; i < bands->Count(); ++i) {
            const TBudgetProgressColor *b = bands->GetBand(i);
            TBudgetProgressColor *copy = static_cast<TBudgetProgressColor *>(own->Add());
            copy->Assign(*b);
        }
    grid->viewport()->update();
}

// ---------------------------------------------------------------------------

class TBudgetGrid::TDelegate : public TGridTextDelegate
{
public:
    explicit TDelegate(TBudgetGrid *grid)
        : TGridTextDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The choice goes by field name and not by column number, so it still holds when columns
        // are left out or reordered.
        const QString field = m_grid->FieldNameOf(index.column());
        const bool selected = option.state & QStyle::State_Selected;
        if (UVLBudgetGridIs(field, "Name"))
            PaintName(painter, option, index, selected);
        else if (UVLBudgetGridIsProgress(field))
            DrawProgressCell(painter, m_grid, index, option.rect, selected, Qt::black, m_grid->ProgressColors());
        else if (UVLBudgetGridIs(field, "Included"))
            PaintIncluded(painter, option, index);
        else
            TGridTextDelegate::paint(painter, option, index);
    }

private:
    void PaintIncluded(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        p->fillRect(option.rect, option.palette.color(QPalette::Base));
        // The box leaves a pixel free above and below but does not exceed 13: a row of 20 gives
        // 13, a row of 12 gives 10.
        const int size = qMin(option.rect.height() - 2, 13);
        const QRect box(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
        GetStdCtrlDraw()->DrawCheckBox(*p, box, scsNormal, index.data(Qt::EditRole).toBool() ? cksChecked : cksUnchecked,
                                       true, m_grid);
    }

    // Lays the cell out in squares of one step: indentation, branch lines with the expand glyph,
    // an optional tick box, the image, then the text. With a step of 24 and level 2, the branch
    // square starts at 48, the tick box at 72, the image at 96 and the text at 120. Without tick
    // boxes the image moves to 72 and the text to 96.
    void PaintName(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, bool selected) const
    {
        const TBudgetLine *line = m_grid->LineAt(index.row());
        if (!line)
            return;
        p->save();
        const QRect r = option.rect;
        p->setClipRect(r);
        p->fillRect(r, option.palette.color(QPalette::Base));
        const int step = m_grid->IndentStep();
        const int level = line->GetLevel();
        const int cy = r.top() + r.height() / 2;
        QPen pen(option.palette.color(QPalette::Dark), 1, Qt::DotLine);
        p->setPen(pen);
        // A vertical line through each ancestor's square whose branch goes on below.
        const TBudgetLine *ancestor = line->ParentLine;
        // The index and the ancestor move up together: for a line of level 3, the parent is drawn
        // in square 2, the grandparent in 1 and the root in 0.
        for (int i = level - 1; i >= 0 && ancestor; --i, ancestor = ancestor->ParentLine) {
            if (ancestor->GetBottomBranch()) {
                const int x = r.left() + i * step + step / 2;
                p->drawLine(x, r.top(), x, r.bottom());
            }
        }
        const int x0 = r.left() + level * step;
        const int cx = x0 + step / 2;
        // The line's own branch runs from the top edge or the middle down to the bottom edge or
        // the middle, so a line with nothing following on its branch ends at the middle. The short
        // horizontal stroke then leads to the name.
        p->drawLine(cx, line->GetTopBranch() ? r.top() + 1 : cy, cx, line->GetBottomBranch() ? r.bottom() : cy);
        p->drawLine(cx, cy + 1, x0 + step - 1, cy + 1);
        const int glyph = qMin(r.height() - 4, 11);
        if (line->GetIsExpandable()) {
            const QRect box(cx - glyph / 2, cy - glyph / 2, glyph, glyph);
            // The branch lines are already drawn, so the box is cleared first to keep them from
            // showing through the glyph.
            p->fillRect(box, option.palette.color(QPalette::Base));
            GetStdCtrlDraw()->DrawExpandGlyph(*p, box, line->GetExpanded(), m_grid);
        }
        int x = x0 + step;
        if (m_grid->CheckBoxesShown()) {
            const int size = qMin(r.height() - 2, 13);
            const QRect box(x + (step - size) / 2, cy - size / 2, size, size);
            GetStdCtrlDraw()->DrawCheckBox(*p, box, scsNormal,
                                           m_grid->IsLineChecked(line) ? cksChecked : cksUnchecked, true, m_grid);
            x += step;
        }
        const TStoredImage image = line->Source ? line->Source->GetImage() : TStoredImage();
        if (!image.Empty()) {
            const QPixmap pixmap = image.GetBitmap(16, 16);
            p->drawPixmap(x + 1, cy - pixmap.height() / 2, pixmap);
        }
        // The step is taken even without an image, so that names of one level stay aligned.
        x += step;
        QFont font = option.font;
        // Row 0 is the bold one. OnGetCellParams and CellHint repeat this rule, and the text width
        // depends on it.
        font.setBold(index.row() == 0);
        p->setFont(font);
        QColor text = line->GetIncluded() ? option.palette.color(QPalette::Text) : QColor(Qt::gray);
        const QString name = index.data(Qt::DisplayRole).toString();
        const int width = QFontMetrics(font).horizontalAdvance(name);
        if (selected) {
            const bool focused = m_grid->hasFocus();
            // Only the name is highlighted, not the whole cell, and the bar turns grey when the
            // grid does not have the focus.
            p->fillRect(QRect(x - 2, r.top(), width + 5, r.height()),
                        focused ? option.palette.color(QPalette::Highlight) : QColor(0xB4, 0xB4, 0xB4));
            text = focused ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);
        }
        p->setPen(text);
        p->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    name);
        p->restore();
    }

    TBudgetGrid *m_grid;
};

// ---------------------------------------------------------------------------

TBudgetGrid::TBudgetGrid(QWidget *parent)
    : TDBGrid(parent)
    , m_colors(std::make_unique<TBudgetProgressColors>())
{
    setObjectName(QStringLiteral("BudgetGrid"));
    setItemDelegate(new TDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Without mouse tracking, move events arrive only while a button is held, and mouseMoveEvent
    // could not update the hints.
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The usual drop mark is off, because dragMoveEvent shows the target by making it the current
    // cell.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    SetReadOnly(true);

    OnGetCellParams = [this](int row, const TGridColumn *column, TGridCellParams &params) {
        const TBudgetLine *line = LineAt(row);
        if (!line)
            return;
        // Later rules override earlier ones, so a negative difference is red even on a line that
        // is not included, where the other cells are grey.
        params.Bold = row == 0;
        if (!line->GetIncluded())
            params.Foreground = Qt::gray;
        const QString field = column->FieldName();
        if (UVLBudgetGridIs(field, "DiffVal") || UVLBudgetGridIs(field, "DiffTodayVal")) {
            const TVariant v = line->GetAttrValue(field);
            if (!v.IsNull() && v.AsDouble() < 0)
                params.Foreground = Qt::red;
        }
    };
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit LineActivated();
    });

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmBudgetGrid"));
    AddBudgetLineReportItems(pmGrid, ReportParamsGetter());
    pmGrid->addSeparator();
    QAction *customize = pmGrid->addAction(ImageListIcon(GetKernelImages().siCustomize), KTr("Выбрать столбцы..."));
    connect(customize, &QAction::triggered, this, Guarded([this] { CustomizeColumns(); }));
    QAction *excel = pmGrid->addAction(ImageListIcon(GetKernelImages().siExcelExport), KTr("Экспорт в Excel"));
    connect(excel, &QAction::triggered, this, Guarded([this] { ExportToExcel(); }));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in viewport coordinates, so it is mapped through the
    // viewport and not through the grid.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmGrid->popup(viewport()->mapToGlobal(pos)); });
}

TBudgetGrid::~TBudgetGrid() = default;

namespace {

// The order here is the order of the columns, and Width is the least width each one gets when the
// source is set.
const struct
{
    const char *Field;
    int Width;
} BudgetGridColumns[] = {{"Included", 16},           {"Name", 224},              {"ConstraintSum", 60},
                         {"FactVal", 60},            {"Progress", 80},           {"DiffVal", 60},
                         {"ConstraintTodaySum", 60}, {"ProgressToday", 80},      {"DiffTodayVal", 60},
                         {"ConstraintPlanned", 64},  {"ConstraintCalendar", 64}, {"ConstraintValue", 72},
                         {"ConstraintType", 28},     {"Remarks", 72}};

} // namespace

void TBudgetGrid::SetLinesSource(TDataSource *source, bool withIncluded)
{
    SetDataSource(source);
    const auto &columns = BudgetGridColumns;
    QStringList fields;
    for (const auto &c : columns)
        if (withIncluded || !UVLBudgetGridIs(QLatin1String(c.Field), "Included"))
            fields << QLatin1String(c.Field);
    SetColumnFields(fields);
    const TRegistryItem *item = DataModule<TdmBudgetGridRegistry>()->riBudgetGrid.get();
    if (DataSet())
        ApplyRegistryToDataSetFields(DataSet(), item);
    ApplyRegistryToGridColumns(this, item);
    // Widths are measured last, once the fields, the columns and their registry settings are in
    // place. Columns that are not found are skipped.
    for (const auto &c : columns)
        if (TGridColumn *column = FindGridColumn(this, QLatin1String(c.Field)))
            FitBudgetGridColumn(this, column, c.Width);
}

void TBudgetGrid::WidenToContents()
{
    // Recalculated figures may outgrow their columns; a width the user gave is never taken back.
    for (const auto &c : BudgetGridColumns)
        if (TGridColumn *column = FindGridColumn(this, QLatin1String(c.Field)); column && column->Visible())
            column->SetWidth(std::max(column->Width(), BudgetGridColumnNeed(this, column, 0)));
}

TBudgetLines *TBudgetGrid::Lines() const
{
    return DataSet() ? dynamic_cast<TBudgetLines *>(DataSet()->Collection()) : nullptr;
}

TBudgetLine *TBudgetGrid::LineAt(int row) const
{
    // A negative row, as an invalid index gives, a missing data set and an object of another class
    // all yield null, so callers can pass a row unchecked and test the result.
    return DataSet() && row >= 0 ? dynamic_cast<TBudgetLine *>(DataSet()->ObjectAt(row)) : nullptr;
}

TBudgetLine *TBudgetGrid::CurrentLine() const
{
    // The grid's current cell comes first; without one, the data set's active object is used.
    if (TBudgetLine *line = LineAt(currentIndex().row()))
        return line;
    return DataSet() ? dynamic_cast<TBudgetLine *>(DataSet()->ActiveObject()) : nullptr;
}

void TBudgetGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TDBGrid::currentChanged(current, previous);
    // The signal comes after the base class has handled the change. It also fires when only the
    // column changes and the line stays the same.
    emit CurrentLineChanged();
}

int TBudgetGrid::IndentStep() const
{
    // The step follows the row height: rows of 20 give a step of 24. The vertical header is hidden
    // but still holds that size.
    return verticalHeader()->defaultSectionSize() + 4;
}

QString TBudgetGrid::FieldNameOf(int column) const
{
    // The grid column number is used as the data set's field number. Out of range the name is
    // empty and matches none of the fields tested for, so an invalid index needs no check of its
    // own.
    return DataSet() && column >= 0 && column < DataSet()->FieldCount() ? DataSet()->Field(column)->FieldName()
                                                                      : QString();
}

void TBudgetGrid::ShowCheckBoxes(bool defaultChecked)
{
    // CheckedKeys is not touched here. The default decides how SetLineChecked uses it: keys are
    // added for lines that differ from the default and removed for those that return to it.
    m_showCheckBoxes = true;
    m_defaultChecked = defaultChecked;
    viewport()->update();
}

bool TBudgetGrid::IsLineChecked(const TBudgetLine *line) const
{
    // The nearest line on the way up whose own state differs from the default decides. With a
    // checked default, unchecking a parent makes its whole branch unchecked without storing a key
    // for each child.
    for (; line; line = line->ParentLine) {
        const bool own = IsKeyChecked(line->Source->GetKey());
        if (own != m_defaultChecked)
            return own;
    }
    return m_defaultChecked;
}

void TBudgetGrid::SetLineChecked(const TBudgetLine *line, bool value)
{
    // The top line has no parent and cannot be set. The same test ends the recursion below.
    if (!line || !line->ParentLine)
        return;
    const QString key = line->Source->GetKey();
    if (value == m_defaultChecked) {
        CheckedKeys.remove(key);
        // Going back to the default must clear the ancestors as well, since any of them left
        // different would still decide for this line. Other branches under those ancestors return
        // to the default too, unless they hold keys of their own.
        SetLineChecked(line->ParentLine, value);
    } else
        CheckedKeys.insert(key);
    viewport()->update();
}

void TBudgetGrid::ToggleExpanded(int row)
{
    TBudgetLine *line = LineAt(row);
    if (!line)
        return;
    TCoatedColDataSet *ds = DataSet();
    // The row is made current first, because Edit and Post work on the current record.
    ds->SetCurrentRow(row);
    // Each DisableControls needs its EnableControls, so both the normal and the failing path call
    // it, and the exception is passed on.
    ds->DisableControls();
    try {
        ds->Edit();
        ds->FieldByName(QStringLiteral("Expanded"))->SetValue(!line->GetExpanded());
        ds->Post();
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

void TBudgetGrid::ToggleIncluded(int row)
{
    TBudgetLine *line = LineAt(row);
    if (!line)
        return;
    TCoatedColDataSet *ds = DataSet();
    ds->SetCurrentRow(row);
    ds->Edit();
    ds->FieldByName(QStringLiteral("Included"))->SetValue(!line->GetIncluded());
    ds->Post();
    viewport()->update();
    // The signal follows Post, so listeners find the new value stored; if Post throws, it is not
    // sent.
    emit IncludedChanged();
}

void TBudgetGrid::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so the clicked cell is already current when the line is toggled.
    TDBGrid::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    const QString field = FieldNameOf(index.column());
    if (UVLBudgetGridIs(field, "Name")) {
        const TBudgetLine *line = LineAt(index.row());
        if (!line)
            return;
        const int step = IndentStep();
        // The click is measured from the line's own indentation. With a step of 24 and level 1, 24
        // to 47 pixels from the cell's left edge toggles the branch, and 48 to 71 the tick box if
        // boxes are shown.
        const int x = event->position().toPoint().x() - visualRect(index).left() - line->GetLevel() * step;
        if (x >= 0 && x < step)
            ToggleExpanded(index.row());
        else if (m_showCheckBoxes && x >= step && x < 2 * step)
            SetLineChecked(line, !IsLineChecked(line));
    } else if (UVLBudgetGridIs(field, "Included"))
        ToggleIncluded(index.row());
}

void TBudgetGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    const QString field = FieldNameOf(index.column());
    if (index.isValid()) {
        // Space works on the tick box in the Name column and on the flag in the Included column.
        // Elsewhere it falls through to the base class.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            if (UVLBudgetGridIs(field, "Name") && m_showCheckBoxes) {
                const TBudgetLine *line = LineAt(index.row());
                SetLineChecked(line, !IsLineChecked(line));
                return;
            }
            if (UVLBudgetGridIs(field, "Included")) {
                ToggleIncluded(index.row());
                return;
            }
        }
        if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::ShiftModifier
            && UVLBudgetGridIs(field, "Name")) {
            const TBudgetLine *line = LineAt(index.row());
            // Shift+Right acts only on a collapsed line and Shift+Left only on an expanded one. In
            // the Name column the key is consumed even when nothing changes.
            if (line && line->GetExpanded() != (event->key() == Qt::Key_Right))
                ToggleExpanded(index.row());
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit LineActivated();
            return;
        }
    }
    TDBGrid::keyPressEvent(event);
}

QString TBudgetGrid::CellHint(const QModelIndex &index) const
{
    const TBudgetLine *line = LineAt(index.row());
    if (!line)
        return QString();
    const QString field = FieldNameOf(index.column());
    if (UVLBudgetGridIs(field, "Name")) {
        QFont font = this->font();
        font.setBold(index.row() == 0);
        const QRect r = visualRect(index);
        const int extra = m_showCheckBoxes ? 1 : 0;
        // This is where PaintName starts the selection bar, two pixels before the text: with a
        // step of 24, level 1 and no tick boxes, 3 * 24 - 2 = 70.
        const int textLeft = r.left() + (line->GetLevel() + 2 + extra) * IndentStep() - 2;
        const QString name = line->GetName();
        // The full name is offered only when it is cut off. A name 100 wide starting at 70 needs
        // 177 pixels, so a cell ending at 159 gets the hint.
        return r.right() < textLeft + QFontMetrics(font).horizontalAdvance(name) + 7 ? name : QString();
    }
    if (UVLBudgetGridIs(field, "ConstraintType"))
        return DataModule<TdmBudgetConstraintRegistry>()->retBudgetConstraintType->DisplayText(
            TVariant(line->GetConstraintType()));
    return QString();
}

void TBudgetGrid::ShowHintAt(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    const QString field = FieldNameOf(index.column());
    // Progress and Included cells show no hint, and one left from another cell is hidden at once.
    if (UVLBudgetGridIs(field, "Progress") || UVLBudgetGridIs(field, "Included")) {
        QToolTip::hideText();
        return;
    }
    const QString hint = CellHint(index);
    if (hint.isEmpty()) {
        if (index != m_hintIndex)
            QToolTip::hideText();
    } else
        QToolTip::showText(viewport()->mapToGlobal(pos), hint, viewport(), visualRect(index),
                           250 * int(hint.size()));
    m_hintIndex = index;
}

void TBudgetGrid::mouseMoveEvent(QMouseEvent *event)
{
    TDBGrid::mouseMoveEvent(event);
    // The hint changes as soon as the mouse enters another cell, without waiting for the tooltip
    // delay. While the left button is held nothing is shown, which leaves dragging undisturbed.
    if (!(event->buttons() & Qt::LeftButton) && indexAt(event->position().toPoint()) != m_hintIndex)
        ShowHintAt(event->position().toPoint());
}

bool TBudgetGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint pos = static_cast<QHelpEvent *>(event)->pos();
        const QString field = FieldNameOf(indexAt(pos).column());
        if (UVLBudgetGridIs(field, "Name") || UVLBudgetGridIs(field, "ConstraintType")
            || UVLBudgetGridIs(field, "Progress") || UVLBudgetGridIs(field, "Included")) {
            // Forgetting the last cell makes ShowHintAt treat this one as new, so an old hint is
            // hidden when the cell has none.
            m_hintIndex = QPersistentModelIndex();
            ShowHintAt(pos);
            return true;
        }
    }
    return TDBGrid::viewportEvent(event);
}

// ---- drag and drop, inside this grid only

bool TBudgetGrid::CanDropOn(const IBudgetDragSourcePtr &dragged, int row) const
{
    const TBudgetLine *line = LineAt(row);
    if (!dragged || !line)
        return false;
    // Three things must hold: something is being dragged, the line's source can act as a target,
    // and the dragged source agrees to move there.
    const auto target = std::dynamic_pointer_cast<IBudgetNodeTarget>(line->Source);
    return target && dragged->CanMoveTo(target);
}

bool TBudgetGrid::DropOn(const IBudgetDragSourcePtr &dragged, int row)
{
    // The check is repeated at the drop itself. LineDropped is sent only after MoveTo has
    // returned.
    if (!CanDropOn(dragged, row))
        return false;
    dragged->MoveTo(std::dynamic_pointer_cast<IBudgetNodeTarget>(LineAt(row)->Source));
    emit LineDropped();
    return true;
}

void TBudgetGrid::startDrag(Qt::DropActions)
{
    const TBudgetLine *line = CurrentLine();
    // Only lines whose source can be dragged start a drag. The source is kept because
    // dragMoveEvent moves the current cell, after which CurrentLine no longer names the dragged
    // line.
    m_dragged = line ? std::dynamic_pointer_cast<IBudgetDragSource>(line->Source) : nullptr;
    if (!m_dragged)
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(UVLBudgetGridMime, line->Source->GetKey().toUtf8());
    drag->setMimeData(mime);
    // The call returns only when the drag has ended, so m_dragged is set for exactly as long as
    // the handlers need it.
    drag->exec(Qt::MoveAction);
    m_dragged.reset();
}

void TBudgetGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && m_dragged && event->mimeData()->hasFormat(UVLBudgetGridMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBudgetGrid::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->source() != this || !m_dragged || !index.isValid()) {
        event->ignore();
        return;
    }
    // The cell under the pointer becomes current even where dropping is refused, so
    // CurrentLineChanged is sent during a drag too.
    setCurrentIndex(index);
    if (CanDropOn(m_dragged, index.row()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TBudgetGrid::dropEvent(QDropEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base class's drop handling is not called: the move is made by the budget sources through
    // MoveTo, not by the grid's model.
    if (event->source() == this && index.isValid() && RunGuarded(nullptr, [&] { DropOn(m_dragged, index.row()); }))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- export

std::shared_ptr<TExcelData> TBudgetGrid::BuildExport() const
{
    TGridExportTable table(const_cast<TBudgetGrid *>(this), DataModule<TdmBudgetGridRegistry>()->riBudgetGrid.get());
    std::shared_ptr<TExcelData> data = BuildExcelDataFromTable(table);
    QStringList fields;
    for (int c = 0; c < table.GetColumnCount(); ++c)
        fields << table.GetFieldName(c);
    // The name column stays -1 when the exported columns do not include it, and the indentation is
    // then skipped.
    int nameCol = -1;
    for (int c = 0; c < fields.size(); ++c)
        if (UVLBudgetGridIs(fields.at(c), "Name"))
            nameCol = c;
    // As in UVLBudgetGridBgr, the low byte is red.
    const qint32 grey = 0x808080, red = 0x0000FF;
    for (int row = 0; DataSet() && row < DataSet()->RecordCount(); ++row) {
        const TBudgetLine *line = LineAt(row);
        const int xr = row + 1;
        // The tree is shown by spaces, three for each level, so a line of level 2 starts with six.
        if (nameCol >= 0)
            data->SetValue(xr, nameCol, TVariant(QString(3 * line->GetLevel(), u' ') + line->GetName()));
        for (int c = 0; c < fields.size(); ++c) {
            const QString &f = fields.at(c);
            if (UVLBudgetGridIs(f, "Included"))
                data->SetValue(xr, c, TVariant(line->GetIncluded() ? KTr("Вкл") : KTr("Искл")));
            TCellStyle style = data->GetStyle(xr, c);
            // Grey is set before red, so a negative difference stays red on a line that is not
            // included, as it does in the grid.
            if (!line->GetIncluded())
                style.FontColor = grey;
            if (UVLBudgetGridIs(f, "DiffVal") || UVLBudgetGridIs(f, "DiffTodayVal")) {
                const TVariant v = line->GetAttrValue(f);
                // Unlike the grid, the export has a tolerance: a difference of -0.000001 keeps its
                // normal colour.
                if (!v.IsNull() && v.AsDouble() < -0.00001)
                    style.FontColor = red;
            }
            data->SetStyle(xr, c, style);
        }
    }
    return data;
}

void TBudgetGrid::ExportToExcel()
{
    BuildExport()->Show();
}

// The returned getter holds a plain pointer to this grid, so it must not be used after the grid is
// gone.
IBudgetLineReportParamsGetterPtr TBudgetGrid::ReportParamsGetter()
{
    return std::make_shared<UVLBudgetGridParamsGetter>(this);
}

void TBudgetGrid::CustomizeColumns()
{
    ShowCustomizeGridDialog(this, {});
}

#include "moc_UVLBudgetGrid.cpp"
