#pragma once
// The list grid: a read-only table view over a collection dataset whose
// columns are named by field. Captions and alignments remember whether they
// are still the defaults, so the registry fills only what no one has set.
// Several sort fields are marked in the header; the grid does not sort, it
// reports the user's choice and its owner sorts the collection.
#include "UKCoatedDataSet.h"
#include <QIdentityProxyModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QColor>
#include <QIcon>
#include <QTableView>
#include <functional>
#include <memory>

// One sort field of the grid; Order True is ascending.
struct TSortField
{
    QString FieldName;
    bool Order = true;
    bool operator==(const TSortField &) const = default;
};
using TSortFields = QList<TSortField>;

class TDBGrid;
class TGridColumn;

// How one cell looks and whether it may be edited; an owner's handler
// changes what it wants and leaves the rest.
struct TGridCellParams
{
    bool Bold = false;
    // Invalid: the column's or the view's own.
    QColor Background;
    QColor Foreground;
    // A picture in place of the cell's text.
    QIcon Image;
    bool ReadOnly = false;
};
using TGridCellParamsEvent = std::function<void(int row, const TGridColumn *column, TGridCellParams &params)>;

class TGridColumn
{
public:
    TGridColumn(TDBGrid *grid, int section);
    const QString &FieldName() const { return m_fieldName; }
    int Section() const { return m_section; }
    // The position among the columns, hidden ones counted.
    int Index() const;
    void SetIndex(int index);

    QString TitleCaption() const;
    void SetTitleCaption(const QString &caption);
    bool TitleCaptionIsDefault() const { return !m_titleSet; }
    Qt::Alignment TitleAlignment() const { return m_titleAlignment; }
    void SetTitleAlignment(Qt::Alignment a);
    bool TitleAlignmentIsDefault() const { return !m_titleAlignmentSet; }
    // The field's own alignment until one is set.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a);
    bool AlignmentIsDefault() const { return !m_alignmentSet; }
    int Width() const;
    void SetWidth(int width);
    bool Visible() const;
    void SetVisible(bool visible);
    TField *Field() const;
    // The values offered by the column's inline editor; empty: none.
    QStringList PickList;
    bool ReadOnly = false;
    // The cells' background; invalid: the view's own.
    QColor Color;

private:
    TDBGrid *m_grid;
    int m_section;
    QString m_fieldName;
    QString m_title;
    bool m_titleSet = false;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_titleAlignmentSet = false;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    int m_hiddenWidth = 0;
};

class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return m_source; }
    // The dataset is opened by its owner; the columns follow its fields.
    void SetDataSource(TDataSource *source);
    TCoatedColDataSet *DataSet() const;
    // Makes the columns again from the dataset's fields.
    void RebuildColumns();
    // Only these fields are columns, in this order; the other fields' sections
    // stay hidden after them and are no columns of the grid.
    void SetColumnFields(const QStringList &fieldNames);

    int ColumnCount() const { return int(m_columns.size()) - m_excludedCount; }
    // In display order.
    TGridColumn *Column(int index) const;
    // The grid has no fixed columns.
    int FixedColumns() const { return 0; }

    // The dataset rows the user selected, in the order they were selected.
    // A plain click or key only moves the current row and selects nothing;
    // Ctrl- and Shift-clicks and keys, select-all and code make a selection.
    // They follow moves and go invalid when their row goes.
    QList<QPersistentModelIndex> SelectedRows() const;

    const TSortFields &SortedFields() const { return m_sortedFields; }
    void SetSortedFields(const TSortFields &fields);
    // After the user changed the sort fields by clicking a title (Ctrl adds a field).
    std::function<void(TDBGrid *grid)> OnUserSort;
    // Asked for every cell's font, background and editability; an owner that
    // sets it calls the handler it replaces first.
    TGridCellParamsEvent OnGetCellParams;
    bool ConfirmDelete = true;
    // An editing grid lets its cells be edited in place (through the dataset); off by default.
    bool Editing() const { return m_editing; }
    void SetEditing(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    // An inline editor is open on a cell.
    bool EditorOpen() const { return state() == EditingState; }
    // An open inline editor writes its value and closes, and the row is posted.
    void PostEditor();
    using QTableView::edit;

    // Each visible column as wide as its title and the cells of a screen of rows
    // need (an editable number column what a typed sum needs), and no narrower
    // than it is while the grid has room for that; when the needs do not fit,
    // the grid scrolls sideways. A long free text (a memo, a
    // remark) stops at MemoWidth, its whole text in the cell's tooltip, unless
    // the grid has room to spare. Narrow false keeps every wider width (a
    // person's stored layout, a line being typed): columns only grow.
    void FitColumnsToContents(bool narrow = true);
    // The columns never run past the viewport: FitColumnsToContents, also at each resize,
    // narrows them to its width where their needs do not fit, down to their titles.
    bool FitInView() const { return m_fitInView; }
    void SetFitInView(bool value);
    // A readable width for a long free text: forty characters.
    int MemoWidth() const;
    // The cell's text is wider than its column shows.
    bool CellTextCut(const QModelIndex &index) const;
    // The rows a screen shows: what a column's width is measured on, whatever the grid's height is yet.
    int ScreenRows() const;
    // The least width that shows the column's title whole.
    int TitleWidth(int section) const;
    // The width that shows every visible column as FitColumnsToContents measures its need, with
    // the grid's frame and the vertical scroll bar its rows ask for: what an owner gives the grid
    // for its figures to read whole.
    int NeededWidth() const;
    // What an editable number column needs while a seven-digit sum is typed into it, its
    // editor's buttons included; 0 for others.
    int TypingWidth(const TGridColumn *column) const;
    // The room the column's cell editor keeps beside its text (its buttons, its margins), which
    // the owner that makes the editors tells: a column that has it from the start does not
    // widen at the first key typed into it.
    std::function<int(const TGridColumn *column)> OnGetEditorRoom;
    // A person dragged a column's edge: the widths are theirs from then on.
    bool ColumnsResizedByUser() const { return m_userResized; }

    // Used by the columns.
    void ColumnChanged(const TGridColumn *column);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TModel;
    class TCurrentRowLink;
    void TitleClicked(int section);
    void CurrentChanged(const QModelIndex &current);
    void FollowDataSet();
    void SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    // The dataset's last read of more rows failed.
    bool ReadCut() const;
    // What the column needs (see FitColumnsToContents); whole: its texts whole, past a memo's readable width.
    int ColumnNeed(const TGridColumn *column, int *whole) const;
    // A vertical scroll bar's width when the rows need one, else 0.
    int RowsScrollBarWidth() const;
    // A move toward the end, made after a read of more rows failed, reads on.
    void ReadOnAtTheEnd();

    TDataSource *m_source = nullptr;
    std::unique_ptr<TModel> m_model;
    std::unique_ptr<TCurrentRowLink> m_currentRowLink;
    std::vector<std::unique_ptr<TGridColumn>> m_columns; // by section
    TSortFields m_sortedFields;
    mutable QList<QPersistentModelIndex> m_selectionOrder; // may hold rows no longer selected
    // The selection was made (not only the current row shown by a plain click or key).
    mutable bool m_madeSelection = false;
    // The selection command of the user's event in hand has no Ctrl or Shift.
    mutable bool m_plainCommand = false;
    int m_excludedCount = 0;
    bool m_headerPressed = false;
    bool m_userResized = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_fitInView = false;
};

// The first column of the field (case-insensitive), or nil.
TGridColumn *FindGridColumn(const TDBGrid *grid, const QString &fieldName);
// Removes the current record: browse asks when the grid confirms deletes,
// edit cancels and deletes, insert cancels; a refusal ends in the silent abort.
void GridDeleteCurrent(TDBGrid *grid);
