#include "UKDBGrid.h"

#include "UDBEditor.h"

#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKGridTextDelegate.h"
#include "UKTranslate.h"
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSet>

// The dataset seen through the columns: their captions, alignments and sort marks.
class TDBGrid::TModel : public QIdentityProxyModel
{
public:
    explicit TModel(TDBGrid *grid)
        : m_grid(grid)
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(m_grid->m_columns.size()))
            return QIdentityProxyModel::headerData(section, orientation, role);
        const TGridColumn *c = m_grid->m_columns[size_t(section)].get();
        if (role == Qt::DisplayRole)
            return c->TitleCaption() + SortMark(c->FieldName());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c->TitleAlignment());
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.isValid() && index.column() < int(m_grid->m_columns.size()))
            return QVariant::fromValue(m_grid->m_columns[size_t(index.column())]->Alignment() | Qt::AlignVCenter);
        if ((role == Qt::BackgroundRole || role == Qt::FontRole || role == Qt::ForegroundRole ||
             role == Qt::DecorationRole || role == Qt::DisplayRole) &&
            m_grid->OnGetCellParams && index.isValid() && index.column() < int(m_grid->m_columns.size()))
        {
            const TGridCellParams params = CellParams(index);
            if (role == Qt::ForegroundRole && params.Foreground.isValid())
                return params.Foreground;
            if (role == Qt::DecorationRole && !params.Image.isNull())
                return params.Image;
            if (role == Qt::DisplayRole && !params.Image.isNull())
                return QVariant();
            if (role == Qt::FontRole && params.Bold)
            {
                QFont font = m_grid->font();
                font.setBold(true);
                return font;
            }
            if (role == Qt::BackgroundRole && params.Background.isValid())
                return params.Background;
        }
        // A cut text is read whole in the cell's tooltip.
        if (role == Qt::ToolTipRole && index.isValid())
        {
            const QVariant own = QIdentityProxyModel::data(index, role);
            if (own.isValid() || !m_grid->CellTextCut(index))
                return own;
            return data(index, Qt::DisplayRole);
        }
        if (role == Qt::BackgroundRole && index.isValid() && index.column() < int(m_grid->m_columns.size()))
            if (const QColor &color = m_grid->m_columns[size_t(index.column())]->Color; color.isValid())
                return color;
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        const bool column = index.isValid() && index.column() < int(m_grid->m_columns.size()) &&
                            !m_grid->m_columns[size_t(index.column())]->ReadOnly &&
                            !(m_grid->OnGetCellParams && CellParams(index).ReadOnly);
        return m_grid->m_editing && !m_grid->m_readOnly && column ? f : f & ~Qt::ItemIsEditable;
    }
    TGridCellParams CellParams(const QModelIndex &index) const
    {
        TGridCellParams params;
        m_grid->OnGetCellParams(index.row(), m_grid->m_columns[size_t(index.column())].get(), params);
        return params;
    }
    void HeaderChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }

private:
    QString SortMark(const QString &fieldName) const
    {
        const TSortFields &sorted = m_grid->m_sortedFields;
        for (int i = 0; i < sorted.size(); ++i)
            if (sorted[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            {
                QString mark = sorted[i].Order ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
                if (sorted.size() > 1)
                    mark += QString::number(i + 1);
                return mark;
            }
        return QString();
    }
    TDBGrid *m_grid;
};

// ---- columns

TGridColumn::TGridColumn(TDBGrid *grid, int section)
    : m_grid(grid)
    , m_section(section)
{
    if (TField *f = Field())
    {
        m_fieldName = f->FieldName();
        m_alignment = f->Alignment();
    }
}

TField *TGridColumn::Field() const
{
    TCoatedColDataSet *ds = m_grid->DataSet();
    return ds && m_section < ds->FieldCount() ? ds->Field(m_section) : nullptr;
}

int TGridColumn::Index() const
{
    return m_grid->horizontalHeader()->visualIndex(m_section);
}

void TGridColumn::SetIndex(int index)
{
    QHeaderView *h = m_grid->horizontalHeader();
    h->moveSection(h->visualIndex(m_section), index);
}

QString TGridColumn::TitleCaption() const
{
    return m_titleSet ? m_title : m_fieldName;
}

void TGridColumn::SetTitleCaption(const QString &caption)
{
    m_title = caption;
    m_titleSet = true;
    m_grid->ColumnChanged(this);
}

void TGridColumn::SetTitleAlignment(Qt::Alignment a)
{
    m_titleAlignment = a;
    m_titleAlignmentSet = true;
    m_grid->ColumnChanged(this);
}

Qt::Alignment TGridColumn::Alignment() const
{
    return m_alignment;
}

void TGridColumn::SetAlignment(Qt::Alignment a)
{
    m_alignment = a;
    m_alignmentSet = true;
    m_grid->ColumnChanged(this);
}

// A hidden section reports no size, so the column keeps it.
int TGridColumn::Width() const
{
    return Visible() ? m_grid->columnWidth(m_section) : m_hiddenWidth;
}

void TGridColumn::SetWidth(int width)
{
    if (!Visible())
        m_hiddenWidth = width;
    m_grid->setColumnWidth(m_section, width);
}

bool TGridColumn::Visible() const
{
    return !m_grid->isColumnHidden(m_section);
}

void TGridColumn::SetVisible(bool visible)
{
    if (visible == Visible())
        return;
    if (!visible)
        m_hiddenWidth = m_grid->columnWidth(m_section);
    m_grid->setColumnHidden(m_section, !visible);
}

// ---- the grid

// The dataset moves on its own too (a list finds the object that a card just
// saved): the grid's current row follows, as what a click, a double click or
// a key acts on is the dataset's current row.
class TDBGrid::TCurrentRowLink : public TDataLink
{
public:
    explicit TCurrentRowLink(TDBGrid *grid)
        : m_grid(grid)
    {
    }
    void DataSetScrolled(int) override { m_grid->FollowDataSet(); }

private:
    TDBGrid *m_grid;
};

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(std::make_unique<TModel>(this))
    , m_currentRowLink(std::make_unique<TCurrentRowLink>(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TGridTextDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { TitleClicked(s); });
    // Only a press on the header tells a person's resize from the program's.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_headerPressed)
            m_userResized = true;
    });
    setModel(m_model.get());
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { CurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                SelectionChanged(selected, deselected);
            });
}

TDBGrid::~TDBGrid()
{
    setModel(nullptr);
}

TCoatedColDataSet *TDBGrid::DataSet() const
{
    return m_source ? dynamic_cast<TCoatedColDataSet *>(m_source->DataSet()) : nullptr;
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    m_source = source;
    m_currentRowLink->SetDataSource(source);
    m_model->setSourceModel(DataSet());
    RebuildColumns();
}

void TDBGrid::RebuildColumns()
{
    m_columns.clear();
    m_excludedCount = 0;
    for (int i = 0; i < horizontalHeader()->count(); ++i)
        setColumnHidden(i, false);
    if (TCoatedColDataSet *ds = DataSet())
        for (int i = 0; i < ds->columnCount(); ++i)
            m_columns.push_back(std::make_unique<TGridColumn>(this, i));
}

void TDBGrid::SetEditing(bool value)
{
    m_editing = value;
    setEditTriggers(value ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed
                          : QAbstractItemView::NoEditTriggers);
}

void TDBGrid::SetColumnFields(const QStringList &fieldNames)
{
    RebuildColumns();
    QHeaderView *h = horizontalHeader();
    int next = 0;
    for (const QString &name : fieldNames)
        for (size_t s = 0; s < m_columns.size(); ++s)
            if (m_columns[s]->FieldName().compare(name, Qt::CaseInsensitive) == 0 && h->visualIndex(int(s)) >= next)
            {
                h->moveSection(h->visualIndex(int(s)), next++);
                break;
            }
    for (int v = next; v < h->count(); ++v)
        setColumnHidden(h->logicalIndex(v), true);
    m_excludedCount = int(m_columns.size()) - next;
}

TGridColumn *TDBGrid::Column(int index) const
{
    if (index < 0 || index >= ColumnCount())
        return nullptr;
    const int section = horizontalHeader()->logicalIndex(index);
    return section >= 0 && section < int(m_columns.size()) ? m_columns[size_t(section)].get() : nullptr;
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport())
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_headerPressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerPressed = false;
    }
    return QTableView::eventFilter(watched, event);
}

namespace {
// A long free text (a remark, a note) is read in its cell's tooltip past a readable width.
bool UKDBGridIsMemo(const TField *field)
{
    switch (field ? field->DataType() : ftUnknown)
    {
    case ftMemo: case ftFmtMemo: case ftBlob:
        return true;
    case ftString: case ftWideString:
        return field->Size() > 255;
    default:
        return false;
    }
}
} // namespace

int TDBGrid::TitleWidth(int section) const
{
    // The header draws its text inside its margins on both sides.
    const QHeaderView *header = horizontalHeader();
    const QString title = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    return header->fontMetrics().horizontalAdvance(title) +
           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

int TDBGrid::ScreenRows() const
{
    const QScreen *shown = screen();
    const int height = std::max(viewport()->height(), shown ? shown->availableGeometry().height() : 0);
    return std::max(1, height / std::max(1, verticalHeader()->defaultSectionSize()));
}

int TDBGrid::MemoWidth() const
{
    return 40 * fontMetrics().averageCharWidth();
}

bool TDBGrid::CellTextCut(const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    QFont font = this->font();
    if (const QVariant f = index.data(Qt::FontRole); f.isValid())
        font = f.value<QFont>();
    // The cell draws its text inside the focus frame's margins and the grid line.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + (showGrid() ? 1 : 0);
    // What the viewport's edges leave of the cell in sight.
    // A cell wholly out of sight is drawn whole once scrolled to, so only a cell the edge
    // crosses counts as cut by it.
    const int width = columnWidth(index.column());
    const int left = columnViewportPosition(index.column());
    const int inSight = std::min(left + width, viewport()->width()) - std::max(left, 0);
    // The edge takes the cell's grid line first.
    const int room = inSight > 0 && inSight < width ? std::min(width, inSight + (showGrid() ? 1 : 0)) : width;
    return QFontMetrics(font).horizontalAdvance(text) + margins > room;
}

int TDBGrid::TypingWidth(const TGridColumn *column) const
{
    // A number typed into an empty line would be cut by a column as narrow as its title.
    const TField *field = column->Field();
    if (!m_editing || m_readOnly || column->ReadOnly || !field ||
        (field->DataType() != ftFloat && field->DataType() != ftCurrency && field->DataType() != ftBCD))
        return 0;
    const QString usual = field->TextOf(TVariant(8888888.88), true);
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + (showGrid() ? 1 : 0);
    return fontMetrics().horizontalAdvance(usual) + margins + (OnGetEditorRoom ? OnGetEditorRoom(column) : 0);
}

int TDBGrid::ColumnNeed(const TGridColumn *column, int *whole) const
{
    const int section = column->Section();
    const int title = horizontalHeader()->isVisible() ? TitleWidth(section) : 0;
    const int first = std::max(0, rowAt(0));
    const int last = std::min(model()->rowCount(), first + ScreenRows());
    const int gridLine = showGrid() ? 1 : 0;
    int need = title;
    for (int row = first; row < last; ++row)
        need = std::max(need, sizeHintForIndex(model()->index(row, section)).width() + gridLine);
    if (whole)
        *whole = need;
    if (UKDBGridIsMemo(column->Field()))
        need = std::min(need, std::max(title, MemoWidth()));
    return std::max(need, TypingWidth(column));
}

int TDBGrid::RowsScrollBarWidth() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return qint64(model()->rowCount()) * rowHeight > maximumViewportSize().height()
               ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
               : 0;
}

int TDBGrid::NeededWidth() const
{
    if (!model())
        return 2 * frameWidth();
    int need = 2 * frameWidth() + RowsScrollBarWidth();
    for (int i = 0; i < ColumnCount(); ++i)
        if (const TGridColumn *column = Column(i); column && column->Visible())
            need += ColumnNeed(column, nullptr);
    return need;
}

void TDBGrid::FitColumnsToContents(bool narrow)
{
    struct TNeed
    {
        TGridColumn *Column;
        int Need;
        // The whole text of a long free text, past its readable width.
        int Whole;
    };
    QList<TNeed> needs;
    int sumWant = 0;
    for (int i = 0; i < ColumnCount(); ++i)
    {
        TGridColumn *column = Column(i);
        if (!column || !column->Visible())
            continue;
        int whole = 0;
        const int need = ColumnNeed(column, &whole);
        needs << TNeed{column, need, whole};
        sumWant += std::max(need, column->Width());
    }
    // The viewport's width as the grid's size gives it, less a vertical scroll bar when the rows need one.
    const int room = maximumViewportSize().width() - RowsScrollBarWidth();
    // A width given beyond the need stays while every column has room, and always where
    // the widths are a person's (a stored layout); otherwise each column takes what it
    // needs and the grid scrolls sideways rather than cut a text.
    int sum = 0;
    for (const TNeed &n : needs)
    {
        n.Column->SetWidth(sumWant <= room || !narrow ? std::max(n.Need, n.Column->Width()) : n.Need);
        sum += n.Column->Width();
    }
    // Room left over shows more of a long free text, rather than lie empty beside it.
    for (const TNeed &n : needs)
        if (sum < room && n.Column->Width() < n.Whole)
        {
            const int more = std::min(room - sum, n.Whole - n.Column->Width());
            n.Column->SetWidth(n.Column->Width() + more);
            sum += more;
        }
    if (!m_fitInView || sum <= room)
        return;
    // Every column stays in sight: each gives way beyond its title in proportion to what it has
    // beyond it, its texts elided and told whole in their tooltips.
    int beyond = 0;
    for (const TNeed &n : needs)
        beyond += std::max(0, n.Column->Width() - TitleWidth(n.Column->Section()));
    const int excess = std::min(beyond, sum - room);
    int taken = 0;
    for (int i = 0; i < needs.size() && beyond > 0; ++i)
    {
        TGridColumn *column = needs[i].Column;
        const int own = std::max(0, column->Width() - TitleWidth(column->Section()));
        const int give = i + 1 == needs.size() ? excess - taken : int(qint64(excess) * own / beyond);
        column->SetWidth(column->Width() - std::min(own, give));
        taken += std::min(own, give);
    }
}

void TDBGrid::SetFitInView(bool value)
{
    m_fitInView = value;
    if (value && model())
        FitColumnsToContents();
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_fitInView && model())
        FitColumnsToContents();
}

void TDBGrid::ColumnChanged(const TGridColumn *column)
{
    m_model->HeaderChanged(column->Section(), column->Section());
    viewport()->update();
}

void TDBGrid::SetSortedFields(const TSortFields &fields)
{
    m_sortedFields = fields;
    if (!m_columns.empty())
        m_model->HeaderChanged(0, int(m_columns.size()) - 1);
}

void TDBGrid::TitleClicked(int section)
{
    if (section < 0 || section >= int(m_columns.size()))
        return;
    const QString name = m_columns[size_t(section)]->FieldName();
    TSortFields fields = m_sortedFields;
    int at = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            at = i;
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
    {
        if (at >= 0)
            fields[at].Order = !fields[at].Order;
        else
            fields.append({name, true});
    }
    else
    {
        const bool order = at >= 0 ? !fields[at].Order : true;
        fields = {{name, order}};
    }
    SetSortedFields(fields);
    if (OnUserSort)
        OnUserSort(this);
}

void TDBGrid::CurrentChanged(const QModelIndex &current)
{
    if (TCoatedColDataSet *ds = DataSet(); ds && current.isValid() && ds->CurrentRow() != current.row())
        ds->SetCurrentRow(current.row());
}

void TDBGrid::FollowDataSet()
{
    // A grid without a current row gets one from the person's first click.
    const QModelIndex current = currentIndex();
    TCoatedColDataSet *ds = DataSet();
    if (!current.isValid() || !ds || !ds->Active())
        return;
    const int row = ds->CurrentRow();
    if (row >= 0 && row < m_model->rowCount() && row != current.row())
        selectionModel()->setCurrentIndex(m_model->index(row, current.column()), QItemSelectionModel::NoUpdate);
}

bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The inline editors show and write the dataset's current row: it must be the cell's,
    // also where the dataset moved while the grid's current row stayed.
    if (TCoatedColDataSet *ds = DataSet(); ds && index.isValid() && ds->CurrentRow() != index.row())
        ds->SetCurrentRow(index.row());
    return true;
}

QItemSelectionModel::SelectionFlags TDBGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                  event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick))
        modifiers = static_cast<const QMouseEvent *>(event)->modifiers();
    else if (event && event->type() == QEvent::KeyPress)
        modifiers = static_cast<const QKeyEvent *>(event)->modifiers();
    const bool gesture = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    // A plain click or key shows the current row as selected, which is no selection made.
    m_plainCommand = !gesture && flags.testFlag(QItemSelectionModel::Clear);
    if (m_plainCommand)
        m_madeSelection = false;
    // The first Ctrl-click starts a selection of its own: the row a plain click showed is not in it, and the
    // clicked row is selected, the current one included.
    if (gesture && !m_madeSelection && flags.testFlag(QItemSelectionModel::Toggle)) {
        flags = (flags & ~QItemSelectionModel::SelectionFlags(QItemSelectionModel::Toggle)) |
                QItemSelectionModel::ClearAndSelect;
        m_madeSelection = true;
        m_selectionOrder.clear();
    }
    return flags;
}

bool TDBGrid::viewportEvent(QEvent *event)
{
    // The command of a mouse event counts for the selection change it makes, and no longer.
    const bool handled = QTableView::viewportEvent(event);
    m_plainCommand = false;
    return handled;
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    const bool cut = ReadCut();
    QTableView::keyPressEvent(event);
    m_plainCommand = false;
    if (cut && (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_End))
        ReadOnAtTheEnd();
}

void TDBGrid::wheelEvent(QWheelEvent *event)
{
    const bool cut = ReadCut();
    QTableView::wheelEvent(event);
    if (cut && event->angleDelta().y() < 0)
        ReadOnAtTheEnd();
}

bool TDBGrid::ReadCut() const
{
    const TCoatedColDataSet *ds = DataSet();
    return ds && ds->ReadCut();
}

void TDBGrid::ReadOnAtTheEnd()
{
    // The view reads more rows only as its scroll bar reaches the end: a read that failed
    // there left it at the end, where the next move toward it reads on (not the move whose
    // read failed: it has told its failure).
    const QScrollBar *bar = verticalScrollBar();
    if (ReadCut() && bar->value() == bar->maximum() && model()->canFetchMore(QModelIndex()))
        model()->fetchMore(QModelIndex());
}

void TDBGrid::SelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    // A plain command leaves the current row alone selected; a selection of more rows was made all the
    // same (by code, after a plain command that changed nothing).
    const bool wasMade = m_madeSelection;
    if (!m_plainCommand || selectionModel()->selectedRows().size() > 1)
        m_madeSelection = true;
    m_plainCommand = false;
    // A selection made over the row a plain click showed (a range, select-all) runs in row order.
    if (m_madeSelection && !wasMade)
        m_selectionOrder.clear();
    // Qt's selection keeps no order: rows newly selected join the end.
    m_selectionOrder.removeIf([this](const QPersistentModelIndex &i) {
        return !i.isValid() || !selectionModel()->isRowSelected(i.row());
    });
    QSet<int> known;
    for (const QPersistentModelIndex &i : std::as_const(m_selectionOrder))
        known.insert(i.row());
    QList<int> added;
    for (const QItemSelectionRange &range : m_madeSelection && !wasMade ? selectionModel()->selection() : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!known.contains(row)) {
                known.insert(row);
                added << row;
            }
    if (m_madeSelection && !wasMade)
        std::sort(added.begin(), added.end());
    for (int row : std::as_const(added))
        m_selectionOrder << QPersistentModelIndex(m_model->index(row, 0));
}

QList<QPersistentModelIndex> TDBGrid::SelectedRows() const
{
    QList<QPersistentModelIndex> rows;
    if (!m_madeSelection)
        return rows;
    QSet<int> known;
    for (const QPersistentModelIndex &i : m_selectionOrder)
        if (i.isValid() && selectionModel()->isRowSelected(i.row()) && !known.contains(i.row())) {
            known.insert(i.row());
            rows << QPersistentModelIndex(m_model->mapToSource(i));
        }
    // Rows selected without our hearing of it (a reset keeps no order) follow in row order.
    QModelIndexList unheard;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        if (!known.contains(i.row()))
            unheard << i;
    std::sort(unheard.begin(), unheard.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : std::as_const(unheard))
        rows << QPersistentModelIndex(m_model->mapToSource(i));
    return rows;
}

void TDBGrid::PostEditor()
{
    if (EditorOpen())
        if (QWidget *editor = indexWidget(currentIndex()))
        {
            if (auto *dbEditor = qobject_cast<TDBEditor *>(editor))
                dbEditor->PostValue();
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    if (TCoatedColDataSet *ds = DataSet(); ds && ds->Active())
        ds->CheckBrowseMode();
}

TGridColumn *FindGridColumn(const TDBGrid *grid, const QString &fieldName)
{
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (TGridColumn *c = grid->Column(i); c && c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void GridDeleteCurrent(TDBGrid *grid)
{
    TCoatedColDataSet *ds = grid->DataSet();
    if (!ds || !ds->Active())
        return;
    switch (ds->State())
    {
    case TDataSetState::dsEdit:
        ds->Cancel();
        ds->Delete();
        break;
    case TDataSetState::dsInsert:
        ds->Cancel();
        break;
    default:
        if (ds->IsEmpty())
            return;
        if (grid->ConfirmDelete && !AskYesNo(KTr("Удалить запись?"), mikQuestion, false))
            Abort();
        ds->Delete();
    }
}

#include "moc_UKDBGrid.cpp"
