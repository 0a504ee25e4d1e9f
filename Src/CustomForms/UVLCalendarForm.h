#pragma once
// The calendar window: one month as a grid of days with the calendar objects
// of each day, the month's planned and actual money per money type, and the
// commands that open, remove and create calendar objects.

#include "UKFormSettings.h"
#include "UKList.h"
#include "UKGenericDialog.h"
#include "UKNotifier.h"
#include "UVLCalendar.h"
#include "UVLType.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;
class TDBEditorCheckBox;
class TDBEditorFixedStates;
class TDBEditorLookup;
class TDBGrid;
class TfrHiding;
class TfrmCalendar;

// One money type's planned and actual sum of the month.
class TPlanTotal : public TCoatedObject
{
    K_COATED(TPlanTotal, TCoatedObject)
public:
    // Sums of kopecks: doubles of 14 digits would lose one on the way to the screen.
    TCurrency Actual;
    QString MoneyType; // the money type's id as text
    TCurrency Plan;
    static void Published(TPublisher<TPlanTotal> &p)
    {
        p.Field<pt::TSum>("Actual", &TPlanTotal::Actual);
        p.Field("MoneyType", &TPlanTotal::MoneyType);
        p.Field<pt::TSum>("Plan", &TPlanTotal::Plan);
    }
    static void InitAttrInfo(TAttrInfo *info);
};

class TPlanTotals : public TCoatedCollection
{
    K_COATED_COLLECTION(TPlanTotals, TCoatedCollection, TPlanTotal)
};

// Adds the money lines of the objects to the income and expense totals; each
// addition is rounded to 0.01, rows in order of first appearance.
void AddCalendarPlanTotals(const QList<TCalendarObject *> &objects, TPlanTotals &incomes, TPlanTotals &expenses);

class TCalendarFilter : public TListFilter
{
    K_COATED(TCalendarFilter, TListFilter)
public:
    bool ShowDeleted = false;
    QString SubjectType; // a calendar object class name; empty: all
    TId UserVL = 0;      // 0: all
    static void Published(TPublisher<TCalendarFilter> &p)
    {
        p.Field("ShowDeleted", &TCalendarFilter::ShowDeleted);
        p.Field("SubjectType", &TCalendarFilter::SubjectType);
        p.Field<pt::TUserVLId>("UserVL", &TCalendarFilter::UserVL);
    }
};

class TCalendarFormSettings : public TUniqueFormSizePosSettings
{
    K_COATED(TCalendarFormSettings, TUniqueFormSizePosSettings)
public:
    std::unique_ptr<TCalendarFilter> Filter = std::make_unique<TCalendarFilter>();
    static void Published(TPublisher<TCalendarFormSettings> &p) { p.Field("Filter", &TCalendarFormSettings::Filter); }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

// What the last paint drew in one day cell.
struct TDrawnCalendarCell
{
    QDate Date; // invalid: no day
    QRect Cell;
    QRect MoreButton; // empty: none
    QList<TCalendarObject *> Objects;
    QList<QRect> Lines;    // per drawn object
    QList<bool> Truncated; // per drawn object
};

// Column c, week row r (1..6) of the month: the day number, outside 1..days when none.
int CalendarDayOfCell(int column, int weekRow, const QDate &month);

// The month grid: paints itself and records what it drew for hits and hints.
class TCalendarMonthGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TCalendarMonthGrid(TfrmCalendar *form, QWidget *parent);

    // Column widths and row heights (row 0 is the weekday header).
    QList<int> ColumnWidths() const { return m_colWidths; }
    QList<int> RowHeights() const { return m_rowHeights; }
    QRect CellRect(int column, int row) const;
    const TDrawnCalendarCell &DrawnCell(int column, int weekRow) const { return m_cells[weekRow - 1][column]; }
    // The drawn cell under the point, nil when none.
    const TDrawnCalendarCell *CellAt(const QPoint &pos) const;
    QFont DayFont() const;
    QFont LineFont() const;
    static QString FontFamily();
    static constexpr int HintPauseMs = 500;
    // The name of the cut-off line under the mouse.
    void ShowLineHint();
    // No hint comes up, nor stays, over a menu of the grid.
    void CancelLineHint();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Arrows move the current day (across months), Home and End go to the month's ends,
    // PgUp and PgDn a month back and forth, Enter opens the day.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void UpdateGeometry();
    void DrawCell(QPainter &p, TDrawnCalendarCell &cell);
    TfrmCalendar *m_form;
    QList<int> m_colWidths, m_rowHeights;
    TDrawnCalendarCell m_cells[6][7];
    QDate m_pressedMore;
    QRect m_hotLine;
    QTimer m_hintTimer;
};

// The small month of the right pane: 8 columns (the first half as wide), 7 rows.
class TCalendarPreviewGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TCalendarPreviewGrid(TfrmCalendar *form, QWidget *parent);
    QRect CellRect(int column, int row) const;
    QSize sizeHint() const override { return QSize(170, 120); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TfrmCalendar *m_form;
};

// One day's objects as a pop-up list under the "more" button: eight lines at a
// time, scrolled by the wheel, the keys and its scroll bar to every object.
class TfrmCalendarDateRemindList : public QWidget
{
    Q_OBJECT
public:
    TfrmCalendarDateRemindList(TfrmCalendar *form, const QList<TCalendarObject *> &objects, QWidget *parent);
    static constexpr int MaxLines = 8;
    QScrollBar *sbLines;
    int LineHeight() const { return m_lineHeight; }
    int LineCount() const { return int(m_objects.size()); }
    // The object shown in the first line.
    int TopLine() const;
    // Below the rectangle (global), or above it at the screen's bottom.
    void ShowAt(const QRect &button);
    // The object of the shown line (0: the first one in view).
    void ClickLine(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int ShownLines() const;
    QRect LineRect(int line) const;
    // The hot object, brought into view.
    void SetHot(int index);
    void OpenObject(int index);
    TfrmCalendar *m_form;
    QList<TCalendarObject *> m_objects;
    int m_lineHeight;
    int m_hot = -1; // an index of the objects
};

// "Выберите напоминание": one of the day's objects.
class TfrmCalendarRemindSelectDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    TfrmCalendarRemindSelectDlg(const QList<TCalendarObject *> &objects, QWidget *parent = nullptr);
    QListWidget *lbReminds;
    int SelectedIndex() const;
};

class TfrmCalendar : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmCalendar(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendar() override;

    QToolButton *btnNew;
    QMenu *pmNew;
    QAction *aEdit;
    QAction *aDelete;
    QFrame *pnlFilter;
    TDBEditorLookup *edUserVL;
    TDBEditorFixedStates *edSubjectType;
    TDBEditorCheckBox *cbShowDeleted;
    QLabel *lblMonth;
    QToolButton *btnPrevMonth;
    QToolButton *btnNextMonth;
    TCalendarMonthGrid *pbMonth;
    TfrHiding *frRight;
    QToolButton *btnToday;
    QFrame *pnlPreviewHeader;
    QLabel *lblPreviewMonth;
    QToolButton *btnPreviewPrev;
    QToolButton *btnPreviewNext;
    TCalendarPreviewGrid *pbPreview;
    TDBGrid *ugIncomes;
    TDBGrid *ugExpenses;
    QPushButton *btnEvents;

    TCalendarFilter *Filter() const { return m_filter.get(); }
    QDate CurrentDate() const { return m_current; }
    void SetCurrentDate(const QDate &date);
    void StepMonth(int months);
    // The month's calendar, built when missing.
    TCalendar *GetCalendar();
    QList<TCalendarObject *> ObjectsOn(const QDate &day);
    bool HasCalendar() const { return m_calendar != nullptr; }
    int BuildCount() const { return m_builds; }
    TPlanTotals *Incomes() const { return m_incomes.get(); }
    TPlanTotals *Expenses() const { return m_expenses.get(); }
    QColor LabelColor(TId label) const;

    void ShowCard(TCalendarObject *object);
    // The current date's one object in its card, several through the choice dialog; none: nothing.
    void OpenCurrentDay();
    void aEditExecute();
    void aDeleteExecute();
    void ShowDayList(const QDate &day, const QRect &button);
    void PopupNewMenu(const QPoint &global);
    // The choice dialog maker (tests give their own); nil: the ordinary dialog.
    std::function<TfrmCalendarRemindSelectDlg *(const QList<TCalendarObject *> &)> SelectDlgClass;
    TfrmCalendarDateRemindList *DayList() const { return m_dayList; }

    static const QColor MonthColor, TodayColor, WorkdayColor, WeekendColor, FrameColor;

protected:
    void InitForm() override;
    void AfterConstruction() override;
    // The month: the arrow keys move through its days, where they would change the filter.
    QWidget *FirstFocusWidget() override { return pbMonth; }
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Rebuild();
    void TablesChanged(const TNotification &notification);
    void UpdateTotals();
    void ArrangeTotalsColumns();
    void FitPaneToTotals();
    TCalendarObject *ChooseObject();

    QDate m_current;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<TCalendarFilter> m_filter;
    std::unique_ptr<ISpecialConsumer> m_filterConsumer;
    std::unique_ptr<TPlanTotals> m_incomes, m_expenses;
    TCoatedColDataSet *ccdIncomes, *ccdExpenses;
    TDataSource *dsIncomes, *dsExpenses;
    TCoatedObjDataSet *codFilter;
    TDataSource *dsFilter;
    QStringList m_tables;
    QPointer<TfrmCalendarDateRemindList> m_dayList;
    int m_builds = 0;
};

void RegisterCalendarForm(TFormManager &manager);
