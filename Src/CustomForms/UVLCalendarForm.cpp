/*
 * Draws a month of calendar objects with a filter bar, a small month preview and totals of income
 * and expense. The current date and the filter decide what is shown; changing the month or the
 * filter calls Rebuild, which merely drops the cached calendar. The next request for a day's
 * objects, mostly from painting, builds it again through GetCalendar and refreshes the totals on
 * the way. The grid keeps the cells it drew last and tests the mouse against them, while the day
 * list and the choice dialog work on object pointers taken from the same calendar.
 */
#include "UVLCalendarForm.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKAmountSum.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBGrid.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendarEventMenuCreator.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLDM.h"
#include "UVLOperationList.h"
#include "UVLHidingFrame.h"
#include "UVLIcons.h"
#include "UVLRefBookRegistry.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

const QColor TfrmCalendar::MonthColor(76, 82, 113);
const QColor TfrmCalendar::TodayColor(247, 72, 84);
const QColor TfrmCalendar::WorkdayColor(231, 231, 247);
const QColor TfrmCalendar::WeekendColor(242, 233, 226);
const QColor TfrmCalendar::FrameColor(150, 154, 179);

namespace {
QString CalendarFormMonthText(const QDate &date)
{
    // Russian has two forms of a month name; the standalone one is the nominative that a heading
    // without a day needs, as in "Март 2024" rather than "марта".
    const QLocale ru(QLocale::Russian);
    QString month = ru.standaloneMonthName(date.month(), QLocale::LongFormat);
    if (!month.isEmpty())
        month[0] = month[0].toUpper();
    return month + u' ' + QString::number(date.year());
}

TPlanTotal *CalendarFormTotalRow(TPlanTotals &totals, TId moneyType)
{
    // The key is the id as decimal text, which the grid's MoneyType field turns back into a number
    // to show the sign. A currency met for the first time gets a new row.
    const QString key = QString::number(moneyType);
    for (int i = 0; i < totals.Count(); ++i)
        if (auto *t = static_cast<TPlanTotal *>(totals.GetItem(i)); t->MoneyType == key)
            return t;
    auto *t = static_cast<TPlanTotal *>(totals.Add());
    t->SetAttrValue(QStringLiteral("MoneyType"), key);
    return t;
}

// Calls Rebuild when the filter closes a change bracket.
class TCalendarFilterConsumer : public ISpecialConsumer
{
public:
    explicit TCalendarFilterConsumer(std::function<void()> reload) : m_reload(std::move(reload)) {}
    void SpecialRequest(TEventNotifier *, int code, const TVariantDynArray &, TVariant &) override
    {
        if (code == TListFilter::RequestReload)
            m_reload();
    }

private:
    std::function<void()> m_reload;
};

// The object line as the grid and the day list draw it.
void CalendarFormDrawLine(QPainter &p, const QRect &r, TCalendarObject *o, const QColor &label, bool hot,
                          const QPalette &palette, bool &truncated)
{
    // An executed or deleted object loses its label colour, so the fill marks live entries. The
    // pen has its own order: hot wins over deleted, deleted over plain.
    const bool crossed = o->Executed || o->Deleted;
    if (label.isValid() && !crossed)
        p.fillRect(r, label);
    QFont f = p.font();
    f.setStrikeOut(crossed);
    f.setUnderline(hot);
    p.setFont(f);
    p.setPen(hot ? palette.color(QPalette::Link) : (o->Deleted ? QColor(Qt::red) : palette.color(QPalette::WindowText)));
    const QFontMetrics fm(f);
    // Four pixels are the two-pixel inset on both sides of the text below; the day list's tooltip
    // test and ShowAt use the same four and must change with it.
    const QString shown = fm.elidedText(o->Name, Qt::ElideRight, r.width() - 4);
    truncated = shown != o->Name;
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
} // namespace

void TPlanTotal::InitAttrInfo(TAttrInfo *) {}

// Adds the finance lines of the objects to one row per currency, in Plan or Actual. Two planned
// incomes of 100 and 50 in one currency give a single income row with Plan 150, and a line in
// another currency opens a second row. Rows are added to what the collections hold, so a caller
// who wants fresh totals clears them first.
void AddCalendarPlanTotals(const QList<TCalendarObject *> &objects, TPlanTotals &incomes, TPlanTotals &expenses)
{
    for (TCalendarObject *o : objects)
        for (int i = 0; i < o->FinanceItems.Count(); ++i) {
            const TCalendarFinanceItem &line = o->FinanceItems.Item(i);
            TPlanTotal *row = CalendarFormTotalRow(line.IsIncome ? incomes : expenses, line.MoneyType);
            const QString attr = line.FinanceType == cftActual ? QStringLiteral("Actual") : QStringLiteral("Plan");
            const int index = row->AttrIndex(attr);
            // A sum that overflowed earlier stays an error: adding to its null would show a total
            // of the later lines alone.
            if (!row->UnreadableReason(index).isEmpty())
                continue;
            // A sum past the money range is an error in its cell, the other sums go on.
            try {
                row->SetAttrValue(attr, row->GetAttrValue(attr).AsCurrency() + AmountKopecks(line.Val));
            } catch (const EConvertError &e) {
                // The partial sum is removed as well, so that no incomplete total remains under
                // the mark.
                row->SetAttrValue(attr, TVariant::Null());
                row->SetUnreadable(index, e.Message());
            }
        }
}

// Converts a grid cell to a day number; the column counts from 0 at Monday, the row from 1. June
// 2024 starts on a Saturday, day 6: column 5 of row 1 gives 5 + 0 - 6 + 2 = 1, and column 0 of row
// 1 gives -4. Results below 1 or past the month's length are cells outside the month, which
// callers must check.
int CalendarDayOfCell(int column, int weekRow, const QDate &month)
{
    return column + (weekRow - 1) * 7 - QDate(month.year(), month.month(), 1).dayOfWeek() + 2;
}

// ---- settings

void TCalendarFormSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    auto *form = dynamic_cast<TfrmCalendar *>(Form());
    // Without stored settings the form keeps the filter it was made with.
    if (!form || !Found())
        return;
    // One change notice for the whole filter.
    form->Filter()->BeginChange();
    try {
        form->Filter()->Assign(*Filter);
    } catch (...) {
        // The bracket must close on failure too, or the filter would hold back its change notice
        // from then on.
        form->Filter()->EndChange();
        throw;
    }
    form->Filter()->EndChange();
}

// Copies the filter into the settings' own object, so the saved state does not depend on the form
// staying open.
void TCalendarFormSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *form = dynamic_cast<TfrmCalendar *>(Form()))
        Filter->Assign(*form->Filter());
}

// ---- month grid

TCalendarMonthGrid::TCalendarMonthGrid(TfrmCalendar *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("pbMonth"));
    // Without tracking, move events come only while a button is held, and neither the hot line nor
    // the hint timer would work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Narrow enough to keep beside the right pane when the window is narrow: a day still shows its number.
    setMinimumSize(7 * ScaleToScreenDPI(24) + 6, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Mouse moves restart this timer, so the hint appears once the pointer has rested for
    // HintPauseMs.
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(HintPauseMs);
    connect(&m_hintTimer, &QTimer::timeout, this, &TCalendarMonthGrid::ShowLineHint);
}

QString TCalendarMonthGrid::FontFamily()
{
    return QFontDatabase::families().contains(QStringLiteral("Verdana")) ? QStringLiteral("Verdana")
                                                                          : QStringLiteral("DejaVu Sans");
}

QFont TCalendarMonthGrid::DayFont() const
{
    QFont f(FontFamily());
    f.setPointSize(10);
    f.setBold(true);
    return f;
}

QFont TCalendarMonthGrid::LineFont() const
{
    QFont f(FontFamily());
    f.setPointSize(8);
    return f;
}

// Shares the widget out among seven columns and seven rows with one-pixel gaps; the last column
// and row take the remainder of the division. At width 710 the first six columns get 704 / 7 = 100
// and the last one 104, which with six gaps makes 710 again.
void TCalendarMonthGrid::UpdateGeometry()
{
    const int w = width(), h = height();
    const int header = ScaleToScreenDPI(17);
    const int cw = (w - 6) / 7;
    m_colWidths = {cw, cw, cw, cw, cw, cw, w - 6 - 6 * cw};
    const int rh = (h + 1 - 7 - header) / 6;
    m_rowHeights = {header, rh, rh, rh, rh, rh, h + 1 - 7 - header - 5 * rh};
}

// Sums the sizes before the cell plus a pixel of gap for each; row 0 is the weekday header, so
// weeks are rows 1 to 6.
QRect TCalendarMonthGrid::CellRect(int column, int row) const
{
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c)
        x += m_colWidths.value(c) + 1;
    for (int r = 0; r < row; ++r)
        y += m_rowHeights.value(r) + 1;
    return QRect(x, y, m_colWidths.value(column), m_rowHeights.value(row));
}

void TCalendarMonthGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateGeometry();
}

// Looks in the cells of the last paint, so the answer fits what the user sees. Before the first
// paint the rectangles are empty and the result is null, as it is for the header and the gaps.
const TDrawnCalendarCell *TCalendarMonthGrid::CellAt(const QPoint &pos) const
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            if (m_cells[r][c].Cell.contains(pos))
                return &m_cells[r][c];
    return nullptr;
}

void TCalendarMonthGrid::paintEvent(QPaintEvent *)
{
    if (m_colWidths.isEmpty())
        UpdateGeometry();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Long weekday names unless one does not fit.
    const QLocale ru(QLocale::Russian);
    QFont headerFont(FontFamily());
    headerFont.setPointSize(8);
    p.setFont(headerFont);
    const QFontMetrics fm(headerFont);
    bool longNames = true;
    // Column 0 is measured because it is one of the narrowest; a single name that does not fit
    // switches the whole header to short names.
    for (int d = 1; d <= 7; ++d)
        if (fm.horizontalAdvance(ru.dayName(d, QLocale::LongFormat)) + 4 > m_colWidths.value(0))
            longNames = false;
    p.setPen(TfrmCalendar::MonthColor);
    for (int c = 0; c < 7; ++c)
        p.drawText(CellRect(c, 0), Qt::AlignCenter, ru.dayName(c + 1, longNames ? QLocale::LongFormat : QLocale::ShortFormat));
    const QDate month = m_form->CurrentDate();
    // The cells are filled anew at every paint: position and date first, then DrawCell adds
    // objects, lines and the button that the mouse handlers use. Cells outside the month keep an
    // invalid date.
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c) {
            TDrawnCalendarCell &cell = m_cells[r - 1][c];
            cell = TDrawnCalendarCell();
            cell.Cell = CellRect(c, r);
            const int d = CalendarDayOfCell(c, r, month);
            if (d >= 1 && d <= month.daysInMonth())
                cell.Date = QDate(month.year(), month.month(), d);
            DrawCell(p, cell);
        }
}

void TCalendarMonthGrid::DrawCell(QPainter &p, TDrawnCalendarCell &cell)
{
    // Stops before objects are asked for: an empty cell keeps no lines or button that could be
    // clicked.
    if (!cell.Date.isValid()) {
        p.fillRect(cell.Cell, palette().color(QPalette::Button));
        return;
    }
    const bool weekend = cell.Date.dayOfWeek() >= 6;
    p.fillRect(cell.Cell.adjusted(2, 2, -2, -2), weekend ? TfrmCalendar::WeekendColor : TfrmCalendar::WorkdayColor);
    p.setFont(DayFont());
    p.setPen(cell.Date == QDate::currentDate() ? TfrmCalendar::TodayColor : TfrmCalendar::MonthColor);
    const QFontMetrics dayMetrics(DayFont());
    const QRect number(cell.Cell.left() + 3, cell.Cell.top() + 2, cell.Cell.width() - 6, dayMetrics.height());
    p.drawText(number, Qt::AlignRight | Qt::AlignTop, QString::number(cell.Date.day()));

    cell.Objects = m_form->ObjectsOn(cell.Date);
    const QFontMetrics lineMetrics(LineFont());
    const int lineH = lineMetrics.height();
    const int top = number.bottom() + 1;
    const int bottom = cell.Cell.bottom() - 2;
    // Counts whole lines below the day number. With 40 pixels left and lines of 12, three fit; for
    // five objects the button is needed, and if it is 16 high, 24 pixels remain above it and two
    // lines are drawn.
    int fit = qMax(0, (bottom - top + 1) / lineH);
    if (fit < cell.Objects.size()) {
        // The button takes the bottom right corner; the lines keep above it.
        const int size = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        cell.MoreButton = QRect(cell.Cell.right() - 2 - size + 1, bottom - size + 1, size, size);
        fit = qMax(0, (cell.MoreButton.top() - top) / lineH);
    }
    // Lines and Truncated grow together, and index i means the same object in Objects; the mouse
    // and hint code rely on this match.
    for (int i = 0; i < qMin(fit, int(cell.Objects.size())); ++i) {
        const QRect line(cell.Cell.left() + 3, top + i * lineH, cell.Cell.width() - 6, lineH);
        TCalendarObject *o = cell.Objects.at(i);
        p.setFont(LineFont());
        bool truncated = false;
        // The hot line is known by its rectangle, not its object, so it stays under the pointer
        // when the month is drawn anew.
        CalendarFormDrawLine(p, line, o, m_form->LabelColor(o->CalendarLabel), line == m_hotLine, palette(), truncated);
        cell.Lines << line;
        cell.Truncated << truncated;
    }
    if (!cell.MoreButton.isEmpty()) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = cell.MoreButton;
        opt.state |= m_pressedMore == cell.Date ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
        p.setPen(palette().color(QPalette::ButtonText));
        p.setFont(LineFont());
        p.drawText(cell.MoreButton, Qt::AlignCenter, QStringLiteral("…"));
    }
    if (cell.Date == m_form->CurrentDate()) {
        p.setPen(QPen(TfrmCalendar::FrameColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.Cell.adjusted(1, 1, -1, -1));
    }
}

// Right click makes the day current before the menu opens, since the menu's new objects take the
// date from it. A left click acts on the more button, then on an object line, and otherwise
// selects the day; opening an object leaves the current date as it was.
void TCalendarMonthGrid::mousePressEvent(QMouseEvent *event)
{
    const TDrawnCalendarCell *cell = CellAt(event->position().toPoint());
    if (!cell || !cell->Date.isValid())
        return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        CancelLineHint();
        m_form->SetCurrentDate(cell->Date);
        m_form->PopupNewMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (cell->MoreButton.contains(pos)) {
        m_pressedMore = cell->Date;
        update();
        return;
    }
    for (int i = 0; i < cell->Lines.size(); ++i)
        if (cell->Lines.at(i).contains(pos)) {
            TCalendarObject *o = cell->Objects.at(i);
            RunGuarded(nullptr, [&] { m_form->ShowCard(o); });
            return;
        }
    m_form->SetCurrentDate(cell->Date);
}

void TCalendarMonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedMore.isValid())
        return;
    // The state is cleared first, so the button springs back even if the pointer has moved away;
    // the list opens when release and press hit the button of the same day.
    const QDate pressed = m_pressedMore;
    m_pressedMore = QDate();
    update();
    const TDrawnCalendarCell *cell = CellAt(event->position().toPoint());
    if (cell && cell->Date == pressed && cell->MoreButton.contains(event->position().toPoint()))
        m_form->ShowDayList(pressed, QRect(mapToGlobal(cell->MoreButton.topLeft()), cell->MoreButton.size()));
}

// The first press on a free part of a day has already made it current, so the choice dialog shows
// that day's objects.
void TCalendarMonthGrid::mouseDoubleClickEvent(QMouseEvent *)
{
    RunGuarded(nullptr, [this] { m_form->aEditExecute(); });
}

void TCalendarMonthGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QRect hot;
    bool hand = false;
    if (const TDrawnCalendarCell *cell = CellAt(pos)) {
        hand = cell->MoreButton.contains(pos);
        for (const QRect &line : cell->Lines)
            if (line.contains(pos)) {
                hot = line;
                hand = true;
            }
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_hintTimer.start();
    if (hot != m_hotLine) {
        m_hotLine = hot;
        update();
    }
}

// Without this the last line would stay underlined and a pending hint could still fire after the
// pointer has left.
void TCalendarMonthGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hintTimer.stop();
    if (!m_hotLine.isNull()) {
        m_hotLine = QRect();
        update();
    }
}

bool TCalendarMonthGrid::event(QEvent *event)
{
    // The hint of a cut-off line comes from the own timer.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

// Arrow keys may leave the month, and SetCurrentDate then loads the other one. The month steps
// keep the day where possible: from 31 March, Page Down gives 30 April, and a second one 30 May,
// not 31.
void TCalendarMonthGrid::keyPressEvent(QKeyEvent *event)
{
    const QDate current = m_form->CurrentDate();
    QDate next;
    switch (event->key()) {
    case Qt::Key_Left:
        next = current.addDays(-1);
        break;
    case Qt::Key_Right:
        next = current.addDays(1);
        break;
    case Qt::Key_Up:
        next = current.addDays(-7);
        break;
    case Qt::Key_Down:
        next = current.addDays(7);
        break;
    case Qt::Key_Home:
        next = QDate(current.year(), current.month(), 1);
        break;
    case Qt::Key_End:
        next = QDate(current.year(), current.month(), current.daysInMonth());
        break;
    case Qt::Key_PageUp:
        next = current.addMonths(-1);
        break;
    case Qt::Key_PageDown:
        next = current.addMonths(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RunGuarded(nullptr, [this] { m_form->OpenCurrentDay(); });
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    m_form->SetCurrentDate(next);
}

void TCalendarMonthGrid::CancelLineHint()
{
    m_hintTimer.stop();
    QToolTip::hideText();
}

void TCalendarMonthGrid::ShowLineHint()
{
    // A popup covers the grid, though the timer may still be running from an earlier move.
    if (QApplication::activePopupWidget())
        return;
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (const TDrawnCalendarCell *cell = CellAt(pos))
        for (int i = 0; i < cell->Lines.size(); ++i)
            if (cell->Lines.at(i).contains(pos) && cell->Truncated.at(i)) {
                QToolTip::showText(mapToGlobal(cell->Lines.at(i).topLeft()), cell->Objects.at(i)->Name, this,
                                   cell->Lines.at(i));
                return;
            }
    QToolTip::hideText();
}

// ---- the month preview

TCalendarPreviewGrid::TCalendarPreviewGrid(TfrmCalendar *form, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
{
    setObjectName(QStringLiteral("pbPreview"));
    setMinimumHeight(110);
}

// Column 0 is a half-width margin left of the weekdays. At width 152 a unit is 150 * 2 / 15 = 20,
// so the margin takes 10 and Monday starts at 1 + 10 = 11; the seventh day covers 131 to 150,
// inside the frame.
QRect TCalendarPreviewGrid::CellRect(int column, int row) const
{
    const int unit = (width() - 2) * 2 / 15; // seven whole columns and a half one
    const int rowH = (height() - 2) / 7;
    const int x = 1 + (column == 0 ? 0 : unit / 2 + (column - 1) * unit);
    return QRect(x, 1 + row * rowH, column == 0 ? unit / 2 : unit, rowH);
}

void TCalendarPreviewGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QLocale ru(QLocale::Russian);
    QFont f = font();
    f.setPointSize(7);
    const QDate current = m_form->CurrentDate();
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(f);
    for (int c = 1; c <= 7; ++c)
        p.drawText(CellRect(c, 0).adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                   ru.dayName(c, QLocale::ShortFormat).left(1).toUpper());
    p.drawLine(CellRect(1, 0).bottomLeft(), CellRect(7, 0).bottomRight());
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c) {
            // Columns count from 1 here because of the margin, while CalendarDayOfCell expects
            // Monday at 0.
            const int d = CalendarDayOfCell(c - 1, r, current);
            if (d < 1 || d > current.daysInMonth())
                continue;
            const QDate day(current.year(), current.month(), d);
            const QRect cell = CellRect(c, r);
            if (day == current)
                p.fillRect(cell, palette().color(QPalette::Button));
            QFont df = f;
            // Bold marks days with objects. This asks the same calendar as the grid, so whichever
            // paints first causes the build.
            df.setBold(!m_form->ObjectsOn(day).isEmpty());
            p.setFont(df);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(cell.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(d));
            if (day == QDate::currentDate()) {
                p.setPen(Qt::red);
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
    p.setPen(TfrmCalendar::FrameColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCalendarPreviewGrid::mousePressEvent(QMouseEvent *event)
{
    const QDate current = m_form->CurrentDate();
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            if (CellRect(c, r).contains(event->position().toPoint())) {
                const int d = CalendarDayOfCell(c - 1, r, current);
                if (d >= 1 && d <= current.daysInMonth())
                    m_form->SetCurrentDate(QDate(current.year(), current.month(), d));
                return;
            }
}

// ---- the day list

TfrmCalendarDateRemindList::TfrmCalendarDateRemindList(TfrmCalendar *form, const QList<TCalendarObject *> &objects,
                                                       QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_form(form)
    , m_objects(objects)
{
    setObjectName(QStringLiteral("frmCalendarDateRemindList"));
    // The list frees itself when closed, so callers need not delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QFont f(TCalendarMonthGrid::FontFamily());
    f.setPointSize(8);
    setFont(f);
    m_lineHeight = QFontMetrics(f).height() + 2;
    sbLines = new QScrollBar(Qt::Vertical, this);
    sbLines->setObjectName(QStringLiteral("sbLines"));
    // The keys stay with the list.
    sbLines->setFocusPolicy(Qt::NoFocus);
    // The value is the index of the first line shown; stopping at LineCount() - MaxLines leaves
    // the last page full. With no more than MaxLines objects the range is empty and the bar is
    // hidden.
    sbLines->setRange(0, qMax(0, LineCount() - MaxLines));
    sbLines->setPageStep(MaxLines);
    sbLines->setSingleStep(1);
    sbLines->setVisible(LineCount() > MaxLines);
    connect(sbLines, &QScrollBar::valueChanged, this, [this] { update(); });
}

int TfrmCalendarDateRemindList::TopLine() const
{
    return sbLines->value();
}

int TfrmCalendarDateRemindList::ShownLines() const
{
    return qMin(LineCount(), MaxLines);
}

// Takes the row on screen, not the object index; the offset of 1 leaves room for the border.
QRect TfrmCalendarDateRemindList::LineRect(int line) const
{
    const int bar = sbLines->isVisible() ? sbLines->width() : 0;
    return QRect(1, 1 + line * m_lineHeight, width() - 2 - bar, m_lineHeight);
}

void TfrmCalendarDateRemindList::ShowAt(const QRect &button)
{
    const int h = m_lineHeight * ShownLines() + 2;
    // As wide as the longest name, within the screen; a name still cut is told by its tooltip.
    int names = 0;
    for (const TCalendarObject *o : std::as_const(m_objects))
        names = qMax(names, fontMetrics().horizontalAdvance(o->Name));
    // The bar is not visible before show(), so the line count tells whether to reserve its width.
    const int bar = LineCount() > MaxLines ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sbLines) : 0;
    // The name needs 4 pixels of text inset, 2 of border and the bar, plus one to spare.
    int w = qMax(qMax(ScaleToScreenDPI(180), button.width()), names + 4 + 2 + bar + 1);
    QPoint at(button.left(), button.bottom() + 1);
    if (const QScreen *screen = QGuiApplication::screenAt(button.center())) {
        const QRect area = screen->availableGeometry();
        w = qMin(w, area.width());
        // QRect::right() is the last pixel inside: on a screen from 0 to 1919, a list 200 wide may
        // start at 1720 at most. Limiting w to the screen first keeps the bounds in order for
        // qBound.
        at.setX(qBound(area.left(), at.x(), area.right() + 1 - w));
        if (at.y() + h > area.bottom())
            at.setY(button.top() - h);
    }
    setGeometry(QRect(at, QSize(w, h)));
    show();
    setFocus(Qt::PopupFocusReason);
}

void TfrmCalendarDateRemindList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sbLines);
    sbLines->setGeometry(width() - 1 - bar, 1, bar, height() - 2);
}

void TfrmCalendarDateRemindList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int line = 0; line < ShownLines(); ++line) {
        // Screen rows shift by the scroll position; m_hot holds the object index, so the mark
        // moves with its object when the list is scrolled.
        const int index = TopLine() + line;
        bool truncated = false;
        p.setFont(font());
        CalendarFormDrawLine(p, LineRect(line), m_objects.at(index),
                             m_form->LabelColor(m_objects.at(index)->CalendarLabel), index == m_hot, palette(),
                             truncated);
    }
}

bool TfrmCalendarDateRemindList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint pos = static_cast<QHelpEvent *>(event)->pos();
        const int line = (pos.y() - 1) / m_lineHeight;
        if (line >= 0 && line < ShownLines() && LineRect(line).contains(pos)) {
            const QString name = m_objects.at(TopLine() + line)->Name;
            // The line draws the name within two pixels on each side.
            if (fontMetrics().horizontalAdvance(name) > LineRect(line).width() - 4) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), name, this, LineRect(line));
                return true;
            }
        }
        // Ignoring the event tells Qt that no tooltip belongs here, and hideText removes one left
        // by another line.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TfrmCalendarDateRemindList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Integer division gives 0 for the border pixel above the first row too, since -1 /
    // m_lineHeight is 0; the LineRect test sorts that out, along with the sides and the bar.
    const int line = (pos.y() - 1) / m_lineHeight;
    const bool onLine = line >= 0 && line < ShownLines() && LineRect(line).contains(pos);
    setCursor(onLine ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const int hot = onLine ? TopLine() + line : -1;
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void TfrmCalendarDateRemindList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A popup also receives presses outside its window; these close it.
    if (!rect().contains(pos)) {
        close();
        return;
    }
    const int line = (pos.y() - 1) / m_lineHeight;
    if (line >= 0 && line < ShownLines() && LineRect(line).contains(pos))
        ClickLine(line);
}

void TfrmCalendarDateRemindList::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    sbLines->setValue(sbLines->value() - steps * QApplication::wheelScrollLines());
    event->accept();
}

void TfrmCalendarDateRemindList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        SetHot(m_hot - 1);
        break;
    case Qt::Key_Down:
        SetHot(m_hot + 1);
        break;
    case Qt::Key_PageUp:
        SetHot(m_hot - MaxLines);
        break;
    case Qt::Key_PageDown:
        SetHot(m_hot + MaxLines);
        break;
    case Qt::Key_Home:
        SetHot(0);
        break;
    case Qt::Key_End:
        SetHot(LineCount() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenObject(m_hot);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Clamps the index, then scrolls just far enough to show it: if ten rows are shown from 0, index
// 12 sets the top to 12 - 10 + 1 = 3, so the line comes last on the page.
void TfrmCalendarDateRemindList::SetHot(int index)
{
    if (m_objects.isEmpty())
        return;
    m_hot = qBound(0, index, LineCount() - 1);
    if (m_hot < TopLine())
        sbLines->setValue(m_hot);
    else if (m_hot >= TopLine() + ShownLines())
        sbLines->setValue(m_hot - ShownLines() + 1);
    update();
}

void TfrmCalendarDateRemindList::ClickLine(int index)
{
    if (index >= 0 && index < ShownLines())
        OpenObject(TopLine() + index);
}

void TfrmCalendarDateRemindList::OpenObject(int index)
{
    if (index < 0 || index >= LineCount())
        return;
    TCalendarObject *o = m_objects.at(index);
    // The form is copied to a local because close() schedules this list for deletion, and the call
    // below must not depend on the list any more.
    TfrmCalendar *form = m_form;
    close();
    RunGuarded(nullptr, [&] { form->ShowCard(o); });
}

// ---- the choice dialog

TfrmCalendarRemindSelectDlg::TfrmCalendarRemindSelectDlg(const QList<TCalendarObject *> &objects, QWidget *parent)
    : TfrmGenericDialog(parent)
{
    setObjectName(QStringLiteral("frmCalendarRemindSelectDlg"));
    setWindowTitle(KTr("Выберите напоминание"));
    lbReminds = new QListWidget(pnlClient);
    lbReminds->setObjectName(QStringLiteral("lbReminds"));
    for (int i = 0; i < objects.size(); ++i) {
        TCalendarObject *o = objects.at(i);
        auto *item = new QListWidgetItem(o->Name, lbReminds);
        // The row keeps its index into the caller's list, which SelectedIndex returns; the caller
        // turns it back into an object.
        item->setData(Qt::UserRole, i); // IndexPublished
        QFont f = lbReminds->font();
        f.setStrikeOut(o->Executed || o->Deleted);
        item->setFont(f);
        if (o->Deleted)
            item->setForeground(Qt::red);
        // Label colours come from the form, so a dialog with another parent shows its rows without
        // them.
        if (auto *form = qobject_cast<TfrmCalendar *>(parent))
            if (const QColor label = form->LabelColor(o->CalendarLabel); label.isValid() && !o->Executed && !o->Deleted)
                item->setBackground(label);
    }
    lbReminds->setCurrentRow(objects.isEmpty() ? -1 : 0);
    ClientLayout()->addWidget(lbReminds);
    // With nothing to choose, OK is off and SelectedIndex gives -1.
    btnOk->setEnabled(!objects.isEmpty());
    connect(lbReminds, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded(nullptr, [this] { CloseWith(true); }); });
    resize(320, 240);
}

int TfrmCalendarRemindSelectDlg::SelectedIndex() const
{
    const QListWidgetItem *item = lbReminds->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// ---- the window

TfrmCalendar::TfrmCalendar(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
    , m_current(QDate::currentDate())
    , m_filter(std::make_unique<TCalendarFilter>())
    , m_incomes(std::make_unique<TPlanTotals>())
    , m_expenses(std::make_unique<TPlanTotals>())
{
    // The constructor builds widgets and data sets; the filter is bound in InitForm, and the
    // totals grids get their data in AfterConstruction.
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(KTr("Календарь"));
    codFilter = new TCoatedObjDataSet(this);
    codFilter->setObjectName(QStringLiteral("codFilter"));
    dsFilter = new TDataSource(this);
    dsFilter->SetDataSet(codFilter);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pmNew = new QMenu(this);
    pmNew->setObjectName(QStringLiteral("pmNew"));
    btnNew = new QToolButton(tbMain);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setText(KTr("Новый"));
    btnNew->setMenu(pmNew);
    btnNew->setPopupMode(QToolButton::InstantPopup);
    tbMain->addWidget(btnNew);
    aEdit = tbMain->addAction(KTr("Редактировать"));
    aEdit->setObjectName(QStringLiteral("aEdit"));
    connect(aEdit, &QAction::triggered, this, Guarded([this] { aEditExecute(); }));
    aDelete = tbMain->addAction(KTr("Удалить"));
    aDelete->setObjectName(QStringLiteral("aDelete"));
    connect(aDelete, &QAction::triggered, this, Guarded([this] { aDeleteExecute(); }));
    root->addWidget(tbMain);

    pnlFilter = new QFrame(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *filterRow = new QHBoxLayout(pnlFilter);
    filterRow->setContentsMargins(4, 2, 4, 4);
    edUserVL = new TDBEditorLookup(pnlFilter);
    edUserVL->setObjectName(QStringLiteral("edUserVL"));
    edUserVL->setMinimumWidth(110);
    edSubjectType = new TDBEditorFixedStates(pnlFilter);
    edSubjectType->setObjectName(QStringLiteral("edSubjectType"));
    edSubjectType->setMinimumWidth(130);
    cbShowDeleted = new TDBEditorCheckBox(pnlFilter);
    cbShowDeleted->setObjectName(QStringLiteral("cbShowDeleted"));
    cbShowDeleted->setText(KTr("Показывать удаленные"));
    auto *lblUserVL = new QLabel(KTr("Пользователь:"), pnlFilter);
    lblUserVL->setObjectName(QStringLiteral("lblUserVL"));
    auto *lblSubjectType = new QLabel(KTr("Тип:"), pnlFilter);
    lblSubjectType->setObjectName(QStringLiteral("lblSubjectType"));
    filterRow->addWidget(lblUserVL);
    filterRow->addWidget(edUserVL);
    filterRow->addSpacing(6);
    filterRow->addWidget(lblSubjectType);
    filterRow->addWidget(edSubjectType);
    filterRow->addSpacing(6);
    filterRow->addWidget(cbShowDeleted);
    filterRow->addStretch(1);
    root->addWidget(pnlFilter);

    auto *body = new QHBoxLayout();
    body->setSpacing(4);
    auto *left = new QVBoxLayout();
    auto *header = new QHBoxLayout();
    btnPrevMonth = new QToolButton(this);
    btnPrevMonth->setObjectName(QStringLiteral("btnPrevMonth"));
    btnPrevMonth->setArrowType(Qt::LeftArrow);
    btnPrevMonth->setToolTip(KTr("Предыдущий месяц"));
    btnNextMonth = new QToolButton(this);
    btnNextMonth->setObjectName(QStringLiteral("btnNextMonth"));
    btnNextMonth->setArrowType(Qt::RightArrow);
    btnNextMonth->setToolTip(KTr("Следующий месяц"));
    lblMonth = new QLabel(this);
    lblMonth->setObjectName(QStringLiteral("lblMonth"));
    QFont monthFont(TCalendarMonthGrid::FontFamily());
    monthFont.setPointSize(12);
    monthFont.setBold(true);
    lblMonth->setFont(monthFont);
    QPalette monthPalette = lblMonth->palette();
    monthPalette.setColor(QPalette::WindowText, MonthColor);
    lblMonth->setPalette(monthPalette);
    header->addWidget(btnPrevMonth);
    header->addWidget(lblMonth, 1, Qt::AlignCenter);
    header->addWidget(btnNextMonth);
    left->addLayout(header);
    pbMonth = new TCalendarMonthGrid(this, this);
    left->addWidget(pbMonth, 1);
    body->addLayout(left, 1);
    connect(btnPrevMonth, &QToolButton::clicked, this, [this] { StepMonth(-1); });
    connect(btnNextMonth, &QToolButton::clicked, this, [this] { StepMonth(1); });

    frRight = new TfrHiding(this);
    frRight->setObjectName(QStringLiteral("frRight"));
    // The panel may come with a layout of its own; a widget can hold just one, so an existing
    // vertical layout is reused.
    auto *pane = qobject_cast<QVBoxLayout *>(frRight->pnlHide->layout());
    if (!pane)
        pane = new QVBoxLayout(frRight->pnlHide);
    btnToday = new QToolButton(frRight->pnlHide);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    btnToday->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnToday->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QLocale ru(QLocale::Russian);
    // The locale's long format names the weekday itself: it goes on the line below.
    QString longDate = ru.dateFormat(QLocale::LongFormat);
    // A format such as "dddd, d MMMM yyyy" becomes "d MMMM yyyy".
    longDate.remove(QRegularExpression(QStringLiteral("d{4}[,\\s]*")));
    btnToday->setText(ru.toString(QDate::currentDate(), longDate.trimmed()) + u'\n'
                      + ru.dayName(QDate::currentDate().dayOfWeek(), QLocale::LongFormat));
    connect(btnToday, &QToolButton::clicked, this, [this] { SetCurrentDate(QDate::currentDate()); });
    pane->addWidget(btnToday);
    pnlPreviewHeader = new QFrame(frRight->pnlHide);
    pnlPreviewHeader->setObjectName(QStringLiteral("pnlPreviewHeader"));
    pnlPreviewHeader->setAutoFillBackground(true);
    QPalette headerPalette = pnlPreviewHeader->palette();
    headerPalette.setColor(QPalette::Window, WorkdayColor);
    headerPalette.setColor(QPalette::WindowText, MonthColor);
    pnlPreviewHeader->setPalette(headerPalette);
    auto *previewHeader = new QHBoxLayout(pnlPreviewHeader);
    previewHeader->setContentsMargins(0, 0, 0, 0);
    btnPreviewPrev = new QToolButton(pnlPreviewHeader);
    btnPreviewPrev->setObjectName(QStringLiteral("btnPreviewPrev"));
    btnPreviewPrev->setArrowType(Qt::LeftArrow);
    btnPreviewPrev->setToolTip(KTr("Предыдущий месяц"));
    lblPreviewMonth = new QLabel(pnlPreviewHeader);
    lblPreviewMonth->setObjectName(QStringLiteral("lblPreviewMonth"));
    lblPreviewMonth->setAlignment(Qt::AlignCenter);
    btnPreviewNext = new QToolButton(pnlPreviewHeader);
    btnPreviewNext->setObjectName(QStringLiteral("btnPreviewNext"));
    btnPreviewNext->setArrowType(Qt::RightArrow);
    btnPreviewNext->setToolTip(KTr("Следующий месяц"));
    previewHeader->addWidget(btnPreviewPrev);
    previewHeader->addWidget(lblPreviewMonth, 1);
    previewHeader->addWidget(btnPreviewNext);
    pane->addWidget(pnlPreviewHeader);
    connect(btnPreviewPrev, &QToolButton::clicked, this, [this] { StepMonth(-1); });
    connect(btnPreviewNext, &QToolButton::clicked, this, [this] { StepMonth(1); });
    pbPreview = new TCalendarPreviewGrid(this, frRight->pnlHide);
    pane->addWidget(pbPreview);
    // Builds the label, data set, source and grid of one totals table below what the pane already
    // holds. The label's name drops the first two letters: ugIncomes gives lblIncomes.
    const auto totals = [&](const char *name, const QString &caption, TPlanTotals *collection,
                            TCoatedColDataSet *&dataSet, TDataSource *&source) {
        auto *label = new QLabel(caption, frRight->pnlHide);
        label->setObjectName(QStringLiteral("lbl") + QLatin1String(name + 2));
        pane->addWidget(label);
        dataSet = new TCoatedColDataSet(this);
        dataSet->SetCollection(collection);
        source = new TDataSource(this);
        source->SetDataSet(dataSet);
        auto *grid = new TDBGrid(frRight->pnlHide);
        grid->setObjectName(QLatin1String(name));
        grid->setMinimumHeight(70);
        pane->addWidget(grid);
        return grid;
    };
    ugIncomes = totals("ugIncomes", KTr("Доходы"), m_incomes.get(), ccdIncomes, dsIncomes);
    ugExpenses = totals("ugExpenses", KTr("Расходы"), m_expenses.get(), ccdExpenses, dsExpenses);
    btnEvents = new QPushButton(KTr("События..."), frRight->pnlHide);
    btnEvents->setObjectName(QStringLiteral("btnEvents"));
    connect(btnEvents, &QPushButton::clicked, this, Guarded([this] {
                (Manager() ? *Manager() : GetFormManager()).OpenForm(QStringLiteral("CalendarEventList"), QString(), this);
            }));
    pane->addWidget(btnEvents);
    pane->addStretch(1);
    body->addWidget(frRight);
    root->addLayout(body, 1);
    resize(900, 600);
}

// Unbinds by hand because of the order of destruction: m_filter and the totals collections are
// members and go first, while editors, grids and data sets are children that Qt deletes later and
// that would still refer to them.
TfrmCalendar::~TfrmCalendar()
{
    if (!m_tables.isEmpty())
        GetNotifier().UnsubscribeMany(m_tables, TNotificationHandler::Of(this, &TfrmCalendar::TablesChanged));
    edUserVL->SetDataSource(nullptr);
    edSubjectType->SetDataSource(nullptr);
    cbShowDeleted->SetDataSource(nullptr);
    ugIncomes->SetDataSource(nullptr);
    ugExpenses->SetDataSource(nullptr);
    ccdIncomes->Close();
    ccdExpenses->Close();
    codFilter->Close();
    m_filter->SetSpecialConsumer(nullptr);
}

void TfrmCalendar::InitForm()
{
    TfrmUnique::InitForm();
    // The main window's calendar picture, not the toolkit's.
    if (const TStoredImage *icon = GetKernelImages().Find(TdmIcons::siCalendar))
        setWindowIcon(icon->GetIcon());
    // The consumer is a member because the filter is given a plain pointer to it; the destructor
    // clears that pointer.
    m_filterConsumer = std::make_unique<TCalendarFilterConsumer>([this] { Rebuild(); });
    m_filter->SetSpecialConsumer(m_filterConsumer.get());
    codFilter->SetObject(m_filter.get());
    codFilter->Open();
    BindUserFilter(edUserVL, dsFilter);
    edSubjectType->SetDataSource(dsFilter);
    edSubjectType->SetDataField(QStringLiteral("SubjectType"));
    edSubjectType->SetNullValue(KTr("(Все)"));
    edSubjectType->UpdateStates([](TDBEditorStates &states) {
        for (const ICalendarObjectClassPtr &cls : GetCalendarClassesRegistry().GetItems()) {
            // A class without a registry entry appears under its internal name.
            const TRegistryItem *item = GetRegistry().FindItem(cls->GetName());
            states.AddState(cls->GetName(), item ? item->RepositoryCaption : cls->GetName());
        }
    });
    cbShowDeleted->SetDataSource(dsFilter);
    cbShowDeleted->SetDataField(QStringLiteral("ShowDeleted"));
    // A change in these tables can alter the month; the list is kept so that the destructor
    // unsubscribes the same names.
    m_tables = GetCalendarClassesRegistry().GetRepositoryNames();
    GetNotifier().SubscribeMany(m_tables, TNotificationHandler::Of(this, &TfrmCalendar::TablesChanged));
}

void TfrmCalendar::AfterConstruction()
{
    TfrmUnique::AfterConstruction();
    // The menu owns the creator, hence no variable here. The callback reads m_current when an item
    // is clicked, so new objects take the day selected at that moment.
    new TCalendarEventMenuCreator(pmNew, Manager() ? *Manager() : GetFormManager(),
                                  [this](TCalendarEventMenuCreator *, TDateTime &date) {
                                      date = TDateTime(EncodeDate(m_current.year(), m_current.month(), m_current.day()));
                                  });
    // Every opening makes the fields anew: their formats go with it.
    for (TCoatedColDataSet *ds : {ccdIncomes, ccdExpenses}) {
        // Set before Open, so that the first opening gets its formats as well.
        ds->AfterOpen = [](TCoatedDataSet *dataSet) {
            for (const QString &money : {QStringLiteral("Plan"), QStringLiteral("Actual")})
                if (TField *f = dataSet->FindField(money))
                    f->DisplayFormat = QStringLiteral("#,0.00");
            if (TField *f = dataSet->FindField(QStringLiteral("MoneyType")))
                f->OnGetText = [](const TField *, const TVariant &value, bool, QString &text) {
                    text = MoneyTypeSignText(value.AsString().toLongLong());
                };
        };
        ds->Open();
    }
    for (TDBGrid *grid : {ugIncomes, ugExpenses}) {
        grid->SetDataSource(grid == ugIncomes ? dsIncomes : dsExpenses);
        grid->horizontalHeader()->setMinimumSectionSize(ScaleToScreenDPI(24));
    }
    ArrangeTotalsColumns();
    // The month has not changed, so this just fills the captions; Rebuild then has the month built
    // at its first paint.
    SetCurrentDate(m_current);
    Rebuild();
}

// Buttons, keys and clicks that change the day meet here. A move inside the month repaints;
// another month needs Rebuild, because the calendar holds a single month. An invalid date is
// ignored.
void TfrmCalendar::SetCurrentDate(const QDate &date)
{
    if (!date.isValid())
        return;
    const bool otherMonth = date.year() != m_current.year() || date.month() != m_current.month();
    m_current = date;
    lblMonth->setText(CalendarFormMonthText(date));
    lblPreviewMonth->setText(CalendarFormMonthText(date));
    if (otherMonth)
        Rebuild();
    else
        pbMonth->update();
    pbPreview->update();
}

void TfrmCalendar::StepMonth(int months)
{
    SetCurrentDate(m_current.addMonths(months));
}

// Drops the calendar without building a new one, so several changes in a row cost a single build
// at the next request. The day list must close because it holds object pointers from the dropped
// calendar.
void TfrmCalendar::Rebuild()
{
    m_calendar.reset();
    if (m_dayList)
        m_dayList->close();
    pbMonth->update();
    pbPreview->update();
}

// Several notices in a row post several calls, which costs little: Rebuild just drops the
// calendar. Giving this as context makes Qt discard the call if the window is gone.
void TfrmCalendar::TablesChanged(const TNotification &)
{
    // Dropped now, rebuilt once at the next paint; the objects stay until then.
    QTimer::singleShot(0, this, [this] { Rebuild(); });
}

// Returns the cached calendar or builds it from the filter and the current month. It is called
// while painting, so the totals, too, are renewed from inside a paint.
TCalendar *TfrmCalendar::GetCalendar()
{
    if (m_calendar)
        return m_calendar.get();
    // An empty list stands for no restriction, as for the classes below.
    TIdArray users;
    if (m_filter->UserVL != 0)
        users.append(m_filter->UserVL);
    QList<ICalendarObjectClassPtr> classes;
    if (!m_filter->SubjectType.isEmpty())
        if (ICalendarObjectClassPtr cls = GetCalendarClassesRegistry().FindByName(m_filter->SubjectType))
            classes.append(cls);
    // Enum values become bit positions in the set, hence the shifts.
    const TCalendarFinanceSet sources = (1u << cfsIncome) | (1u << cfsExpense) | (1u << cfsCreditPrincipal)
                                        | (1u << cfsCreditInterest);
    const TCalendarFinanceSet types = (1u << cftPlan) | (1u << cftActual);
    const QDate first(m_current.year(), m_current.month(), 1);
    // Null for the deleted flag admits both kinds, false leaves the deleted ones out. The period
    // runs from the first to the last day inclusive, 1 to 29 for February 2024.
    m_calendar = std::make_unique<TCalendar>(
        users, classes, sources, types, m_filter->ShowDeleted ? TVariant::Null() : TVariant(false), TVariant::Null(),
        EncodeDate(first.year(), first.month(), 1), EncodeDate(first.year(), first.month(), first.daysInMonth()));
    ++m_builds;
    UpdateTotals();
    return m_calendar.get();
}

// Expects m_calendar to be set. The data sets are closed while their collections are emptied and
// refilled, and reopening them makes fields and columns anew, so the column layout must follow.
void TfrmCalendar::UpdateTotals()
{
    ccdIncomes->Close();
    ccdExpenses->Close();
    m_incomes->Clear();
    m_expenses->Clear();
    AddCalendarPlanTotals(m_calendar->GetAllObjects(), *m_incomes, *m_expenses);
    ccdIncomes->Open();
    ccdExpenses->Open();
    ArrangeTotalsColumns();
}

void TfrmCalendar::ArrangeTotalsColumns()
{
    // An opening makes the columns anew in the fields' order.
    for (TDBGrid *grid : {ugIncomes, ugExpenses}) {
        grid->SetColumnFields({QStringLiteral("Plan"), QStringLiteral("Actual"), QStringLiteral("MoneyType")});
        const QList<std::pair<QString, QString>> captions{{QStringLiteral("Plan"), KTr("План")},
                                                          {QStringLiteral("Actual"), KTr("Факт")},
                                                          {QStringLiteral("MoneyType"), KTr("Валюта")}};
        for (const auto &[field, caption] : captions)
            if (TGridColumn *c = FindGridColumn(grid, field))
                c->SetTitleCaption(caption);
        // A sum and its money sign are read together: a sum longer than the pane can hold is
        // shortened with its tooltip rather than push the other columns out of sight.
        grid->SetFitInView(true);
    }
    // The totals are made while the month paints: the pane's width changes after it.
    QTimer::singleShot(0, this, [this] { FitPaneToTotals(); });
}

void TfrmCalendar::FitPaneToTotals()
{
    // The pane takes the width its totals need for their sums to read whole, but no more than a
    // third of the window, so that the month keeps days wide enough for their lines. A hidden grid
    // (the window between two states) measures no titles: the window measures once shown again.
    if (!isVisible())
        return;
    // The wider of the two grids decides, since both stand in the same pane.
    int need = 0;
    for (TDBGrid *grid : {ugIncomes, ugExpenses})
        need = std::max(need, grid->NeededWidth());
    const QMargins margins = frRight->pnlHide->layout()->contentsMargins();
    need += margins.left() + margins.right();
    // std::clamp needs a lower bound not above the upper one, so the limit may not fall below
    // DefaultWidth. For a window 900 wide the limit is 300 less the width of nsHide, as long as
    // that exceeds DefaultWidth.
    const int limit = std::max<int>(TfrHiding::DefaultWidth, width() / 3 - frRight->nsHide->width());
    frRight->SetOpenWidth(std::clamp<int>(need, TfrHiding::DefaultWidth, limit));
    // At once, not at the next turn of events: the month gives the pane its room before anything is drawn.
    layout()->activate();
}

void TfrmCalendar::resizeEvent(QResizeEvent *event)
{
    TfrmUnique::resizeEvent(event);
    FitPaneToTotals();
}

// Measurements asked for while the window was hidden returned at once, so this makes up for them,
// after the show event has been handled.
void TfrmCalendar::showEvent(QShowEvent *event)
{
    TfrmUnique::showEvent(event);
    QTimer::singleShot(0, this, [this] { FitPaneToTotals(); });
}

// Builds the calendar on demand. It covers the current month alone, so callers pass days of that
// month.
QList<TCalendarObject *> TfrmCalendar::ObjectsOn(const QDate &day)
{
    return GetCalendar()->GetObjectsOn(EncodeDate(day.year(), day.month(), day.day()));
}

// No colour gives an invalid QColor, which the drawing code reads as no fill.
QColor TfrmCalendar::LabelColor(TId label) const
{
    const TVariant color = CalendarLabelColor(label);
    return color.IsNull() ? QColor() : ColorFromBGR(color.AsInteger());
}

void TfrmCalendar::ShowCard(TCalendarObject *object)
{
    GetCalendarObjectCardManagerRegistry().ShowCard(object);
}

// Lets the user pick one of the current day's objects. Cancelling or an index out of range goes to
// Abort, which must not return: the last line relies on a valid index.
TCalendarObject *TfrmCalendar::ChooseObject()
{
    const QList<TCalendarObject *> objects = ObjectsOn(m_current);
    std::unique_ptr<TfrmCalendarRemindSelectDlg> dlg(SelectDlgClass ? SelectDlgClass(objects)
                                                                     : new TfrmCalendarRemindSelectDlg(objects, this));
    dlg->RunCreateHooks();
    if (dlg->exec() != QDialog::Accepted)
        Abort();
    const int index = dlg->SelectedIndex();
    if (index < 0 || index >= objects.size())
        Abort();
    return objects.at(index);
}

// One object opens at once, several go through the choice, an empty day does nothing.
void TfrmCalendar::OpenCurrentDay()
{
    const QList<TCalendarObject *> objects = ObjectsOn(m_current);
    if (objects.size() == 1)
        ShowCard(objects.first());
    else if (!objects.isEmpty())
        aEditExecute();
}

void TfrmCalendar::aEditExecute()
{
    ShowCard(ChooseObject());
}

// Asks for no refresh itself; the window follows the change notices of the tables it subscribed to
// in InitForm.
void TfrmCalendar::aDeleteExecute()
{
    ChooseObject()->RemoveFromCalendar();
}

void TfrmCalendar::ShowDayList(const QDate &day, const QRect &button)
{
    // A second list would leave the first without a pointer in the form, so Rebuild could not
    // close it.
    if (m_dayList)
        m_dayList->close();
    m_dayList = new TfrmCalendarDateRemindList(this, ObjectsOn(day), this);
    m_dayList->ShowAt(button);
}

void TfrmCalendar::PopupNewMenu(const QPoint &global)
{
    pmNew->popup(global);
}

// Takes the manager as a parameter so that the form can be registered with one other than the
// common manager. The settings association goes to the same manager, or the stored size and filter
// would not reach the form.
void RegisterCalendarForm(TFormManager &manager)
{
    TRegInfo info;
    info.Id = QStringLiteral("CalendarForm");
    info.FormClass = FormClassOf<TfrmCalendar>();
    info.Register(manager);
    AssociateFormSettings<TfrmCalendar, TCalendarFormSettings>(manager);
}

namespace {
const TCoatedClassRegistrar<TCalendarFilter> UVLCalendarFilterRegistered;
const TCoatedClassRegistrar<TCalendarFormSettings> UVLCalendarFormSettingsRegistered;
// The comma expression runs the registration at program start and gives the constant its value.
const bool UVLCalendarFormRegistered = (RegisterCalendarForm(GetFormManager()), true);
} // namespace

#include "moc_UVLCalendarForm.cpp"
