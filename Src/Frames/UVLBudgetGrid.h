#pragma once
// One side of a budget as a tree in a grid: the lines' collection dataset
// shown row by row, the Name column drawing tree lines, expanders, optional
// check boxes and icons, the progress columns drawing coloured bars.

#include "UKDBGrid.h"
#include "UVLBudgetDefaultSettings.h"
#include "UVLBudgetLine.h"

#include <QPersistentModelIndex>
#include <QSet>
#include <memory>

class QMenu;
class TExcelData;

// A bar of the ratio V in the band colour of V x 100 (green without a band); used
// by every window that shows a budget's progress.
void DrawProgressValue(QPainter *painter, const QWidget *control, const QRect &rect, bool selected,
                       const QColor &textColor, const TBudgetProgressColors *bands, double v);
// The same for a cell: its value read as a ratio (Null as 0).
void DrawProgressCell(QPainter *painter, const QWidget *control, const QModelIndex &index, const QRect &rect,
                      bool selected, const QColor &textColor, const TBudgetProgressColors *bands);

// Sets the column's width to what its title and cells need, never below Least.
void FitBudgetGridColumn(TDBGrid *grid, TGridColumn *column, int least);

class TBudgetGrid : public TDBGrid
{
    Q_OBJECT
public:
    explicit TBudgetGrid(QWidget *parent = nullptr);
    ~TBudgetGrid() override;

    // Binds the grid to an open dataset over a TBudgetLines: its columns, widths and captions;
    // without the "included" box when asked.
    void SetLinesSource(TDataSource *source, bool withIncluded = true);
    // Widens the columns whose figures no longer fit.
    void WidenToContents();
    TBudgetLines *Lines() const;
    TBudgetLine *LineAt(int row) const;
    TBudgetLine *CurrentLine() const;

    int IndentStep() const;

    TBudgetProgressColors *ProgressColors() const { return m_colors.get(); }
    QSet<QString> CheckedKeys;
    void ShowCheckBoxes(bool defaultChecked);
    bool CheckBoxesShown() const { return m_showCheckBoxes; }
    bool IsKeyChecked(const QString &key) const { return CheckedKeys.contains(key) != m_defaultChecked; }
    // Checked as soon as the line or an ancestor was toggled away from the default.
    bool IsLineChecked(const TBudgetLine *line) const;
    void SetLineChecked(const TBudgetLine *line, bool value);

    // The user's toggles of a row.
    void ToggleExpanded(int row);
    void ToggleIncluded(int row);
    // The hint of a cell; empty when none. Rect gets the cell.
    QString CellHint(const QModelIndex &index) const;
    // Whether the dragged line may go onto the row's line, and the move itself.
    bool CanDropOn(const IBudgetDragSourcePtr &dragged, int row) const;
    bool DropOn(const IBudgetDragSourcePtr &dragged, int row);
    // The visible columns and rows as a spreadsheet, adjusted as the grid shows them.
    std::shared_ptr<TExcelData> BuildExport() const;
    void ExportToExcel();
    // The reports of the current line and its subtree.
    IBudgetLineReportParamsGetterPtr ReportParamsGetter();
    // The column dialog, without the fields excluded from it.
    void CustomizeColumns();

    QMenu *pmGrid;

signals:
    void IncludedChanged();
    // Enter or a double click on a cell.
    void LineActivated();
    // A line was moved by drag and drop.
    void LineDropped();
    void CurrentLineChanged();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class TDelegate;
    QString FieldNameOf(int column) const;
    void ShowHintAt(const QPoint &pos);

    std::unique_ptr<TBudgetProgressColors> m_colors;
    bool m_showCheckBoxes = false;
    bool m_defaultChecked = false;
    IBudgetDragSourcePtr m_dragged;
    QPersistentModelIndex m_hintIndex;
};

// Copies the bands into the grid and repaints it.
void SetGridProgressColors(TBudgetGrid *grid, const TBudgetProgressColors *bands);
