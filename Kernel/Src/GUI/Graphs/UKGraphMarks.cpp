/*
 * Places the text marks of a chart's values so that they stay inside the plot and clear of one
 * another and of other bars. Add and AddBar collect hidden text items, RangeWithRoom turns them
 * into pixel extents and returns a wider axis range, and Place maps the points through the chart's
 * present axes, passes the rectangles to PlaceMarks and shows what found room. SetValuesUp has to
 * come before AddBar, which fixes the sides from it, and the bar width has to be set before
 * RangeWithRoom or Place. Place works on the current geometry, so it has to run again when the
 * axes or the size change.
 */
#include "UKGraphMarks.h"

#include <QAbstractSeries>
#include <QChart>
#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QPen>

#include "UKTranslate.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Between a mark and its point.
constexpr double UKGraphMarksGap = 3;

// With the anchor at (100, 50), a 40 by 12 text and a gap of 3, Above gives x 80 to 120 and y 35
// to 47. Centre ignores the gap.
QRectF UKGraphMarksBeside(const QPointF &anchor, const QSizeF &size, TMarkSide side, double gap)
{
    const double w = size.width(), h = size.height();
    switch (side) {
    case TMarkSide::Above:
        return QRectF(anchor.x() - w / 2, anchor.y() - gap - h, w, h);
    case TMarkSide::Below:
        return QRectF(anchor.x() - w / 2, anchor.y() + gap, w, h);
    case TMarkSide::Right:
        return QRectF(anchor.x() + gap, anchor.y() - h / 2, w, h);
    case TMarkSide::Left:
        return QRectF(anchor.x() - gap - w, anchor.y() - h / 2, w, h);
    case TMarkSide::Centre:
        break;
    }
    return QRectF(anchor.x() - w / 2, anchor.y() - h / 2, w, h);
}

// Moves Start..Start+Length into Low..High where it fits, else leaves it.
double UKGraphMarksSlid(double start, double length, double low, double high)
{
    // std::clamp needs a low bound not above the high one, so a mark longer than the room returns
    // early; the contains test in PlaceMarks then decides on it.
    if (length > high - low)
        return start;
    return std::clamp(start, low, high - length);
}

bool UKGraphMarksAcrossBar(TMarkSide side)
{
    return side == TMarkSide::Above || side == TMarkSide::Below;
}

} // namespace

// Works greedily: a mark once placed is never moved for a later one, so the order of the requests
// is their priority. The result holds one entry for each request at the same index, which Place
// relies on.
QList<TPlacedMark> PlaceMarks(const QList<TMarkRequest> &requests, const QRectF &room, double gap,
                              const QRectF &taken)
{
    // Half a pixel of rounding on the room's edges.
    const QRectF within = room.adjusted(-0.5, -0.5, 0.5, 0.5);
    QList<TPlacedMark> placed;
    placed.reserve(requests.size());
    for (const TMarkRequest &r : requests) {
        TPlacedMark shown;
        for (TMarkSide side : {r.Side, r.Otherwise}) {
            QRectF rect = UKGraphMarksBeside(r.Anchor, r.Size, side, gap);
            // A mark slides only across its side's direction: Above and Below move sideways, Right
            // and Left up or down, Centre both ways. It is not slid along the direction itself,
            // which could push it onto its point, so missing room there fails the test below.
            if (side != TMarkSide::Right && side != TMarkSide::Left)
                rect.moveLeft(UKGraphMarksSlid(rect.left(), rect.width(), room.left(), room.right()));
            if (side == TMarkSide::Right || side == TMarkSide::Left || side == TMarkSide::Centre)
                rect.moveTop(UKGraphMarksSlid(rect.top(), rect.height(), room.top(), room.bottom()));
            if (!within.contains(rect) || (!taken.isEmpty() && taken.intersects(rect)))
                continue;
            // Only the second side is bound to the bar, with the same half pixel of rounding as
            // the room.
            if (side != r.Side && !r.OtherwiseWithin.isEmpty() &&
                !r.OtherwiseWithin.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
                continue;
            // Over another bar a mark is read as that bar's: a mark beyond a low bar (a nought's)
            // among taller neighbours is left out rather than drawn across them.
            if (std::any_of(requests.begin(), requests.end(), [&rect, &r](const TMarkRequest &other) {
                    // An overlap of up to a quarter pixel passes, as where bars merely touch. A
                    // request without a bar has an empty rectangle here and blocks nothing.
                    const QRectF over = other.OtherwiseWithin.intersected(rect);
                    return &other != &r && over.width() > 0.25 && over.height() > 0.25;
                }))
                continue;
            // A space's width between marks side by side, so that two never read as one.
            if (std::any_of(placed.begin(), placed.end(), [&rect, gap](const TPlacedMark &p) {
                    // With a gap of 3, marks at the same height need 6 pixels between them; marks
                    // above one another need none.
                    return p.Rect.adjusted(-2 * gap, 0, 2 * gap, 0).intersects(rect);
                }))
                continue;
            shown = {rect, side != r.Side};
            break;
        }
        // A mark that failed on both sides still goes in, with an empty rectangle, to keep the
        // indexes aligned.
        placed.append(shown);
    }
    return placed;
}

// A mark of p pixels at value v fits an axis of L pixels when (high - v) / (high - low) is at
// least p / L, hence high = low + (v - low) / (1 - p / L). For 0..100 on 200 pixels with a 20
// pixel mark at 100 the share is 0.9 and high becomes 111.1.
QPair<double, double> RangeWithRoomForMarks(double min, double max, double length,
                                            const QList<TMarkExtent> &extents)
{
    double low = min, high = max;
    if (!(length > 0) || !(max > min))
        return {low, high};
    double up = 0;
    for (const TMarkExtent &e : extents)
        if (e.Up && e.Pixels <= length / 2)
            up = std::max(up, e.Pixels);
    // The largest upward and downward extents kept here add up to at most half the axis, so no
    // share falls below 0.5 and the rounds below converge.
    QList<TMarkExtent> fitting;
    for (const TMarkExtent &e : extents)
        if (e.Pixels > 0 && e.Pixels <= (e.Up ? length / 2 : length / 2 - up))
            fitting.append(e);
    // Each end depends on the other, so both are worked out from the last round's values until
    // they settle. With 20 pixel marks at 100 and -100 on 200 pixels the first round gives 122.2
    // and -122.2, the second about 124.7 either way, and the limit is 125.
    for (int round = 0; round < 40; ++round) {
        double newHigh = max, newLow = min;
        for (const TMarkExtent &e : fitting) {
            const double share = 1 - e.Pixels / length; // of the axis left to the values
            if (e.Up)
                newHigh = std::max(newHigh, low + (e.Value - low) / share);
            else
                newLow = std::min(newLow, high - (high - e.Value) / share);
        }
        const double close = 1e-9 * (max - min);
        const bool settled = std::abs(newHigh - high) <= close && std::abs(newLow - low) <= close;
        high = newHigh;
        low = newLow;
        if (settled)
            break;
    }
    return {low, high};
}

// ---------------------------------------------------------------------------

TGraphMarks::TGraphMarks(QChart *chart)
    : QGraphicsObject(chart)
    , m_chart(chart)
{
    // Over the series.
    setZValue(100);
    // Only the child items, the texts and the note, are drawn. Taking no mouse buttons lets clicks
    // through to the series beneath.
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

void TGraphMarks::Add(QAbstractSeries *series, const QPointF &point, const QString &text, TMarkSide side,
                      TMarkSide otherwise)
{
    // Hidden until Place finds room for it. The order of the calls decides which mark claims its
    // place first.
    auto *item = new QGraphicsSimpleTextItem(text, this);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->hide();
    m_marks.append({series, point, side, otherwise, item, std::nullopt, Qt::black});
}

void TGraphMarks::AddBar(QAbstractSeries *series, const QPointF &end, const QPointF &base, const QString &text,
                         const QColor &color)
{
    // A bar of no length counts as rising. A vertical bar from 0 to -5 gets its mark Below, beyond
    // its end, with Above, back towards the base, as the side within it.
    const bool rising = m_valuesUp ? end.y() >= base.y() : end.x() >= base.x();
    const TMarkSide beyond = m_valuesUp ? (rising ? TMarkSide::Above : TMarkSide::Below)
                                        : (rising ? TMarkSide::Right : TMarkSide::Left);
    const TMarkSide within = m_valuesUp ? (rising ? TMarkSide::Below : TMarkSide::Above)
                                        : (rising ? TMarkSide::Left : TMarkSide::Right);
    Add(series, end, text, beyond, within);
    // Add has just appended this mark, so last() is it. A set Base is how PlaceAll tells a bar's
    // mark from a line's.
    m_marks.last().Base = base;
    // Pure blue has a grey value of 39 and takes white text, yellow has 215 and takes black.
    m_marks.last().Inside = qGray(color.rgb()) < 110 ? QColor(Qt::white) : QColor(Qt::black);
}

QSizeF TGraphMarks::TextSize(const TMark &mark, bool upright) const
{
    // A 40 by 12 text standing upright takes up 12 by 40. Marks to the right, left or centre are
    // never turned.
    const QSizeF size = mark.Item->boundingRect().size();
    return upright && UKGraphMarksAcrossBar(mark.Side) ? size.transposed() : size;
}

// A single mark wider than its bar turns all the marks above and below bars, so that the two
// directions never mix. The bar's width in pixels comes from mapping two category positions
// through the first mark's series; without that series or a bar width the marks lie flat.
bool TGraphMarks::ChooseUpright() const
{
    if (m_barWidth <= 0 || m_marks.isEmpty() || !m_marks.first().Series)
        return false;
    QAbstractSeries *series = m_marks.first().Series;
    const double bar = std::abs(m_chart->mapToPosition(QPointF(m_barWidth, 0), series).x() -
                                m_chart->mapToPosition(QPointF(0, 0), series).x());
    return std::any_of(m_marks.begin(), m_marks.end(), [this, bar](const TMark &m) {
        return UKGraphMarksAcrossBar(m.Side) && TextSize(m, false).width() > bar;
    });
}

// Changes nothing itself: the range has to be set on the axis before Place for the marks to gain
// from it. Marks beside or centred on their point, seen along the values, ask for no room.
QPair<double, double> TGraphMarks::RangeWithRoom(double min, double max) const
{
    const QRectF plot = m_chart->plotArea();
    const bool upright = ChooseUpright();
    QList<TMarkExtent> extents;
    for (const TMark &m : m_marks) {
        const QSizeF size = TextSize(m, upright);
        const bool beyond = m_valuesUp ? UKGraphMarksAcrossBar(m.Side)
                                       : (m.Side == TMarkSide::Right || m.Side == TMarkSide::Left);
        if (beyond)
            extents.append({m_valuesUp ? m.Point.y() : m.Point.x(),
                            (m_valuesUp ? size.height() : size.width()) + UKGraphMarksGap,
                            m.Side == TMarkSide::Above || m.Side == TMarkSide::Right});
    }
    return RangeWithRoomForMarks(min, max, m_valuesUp ? plot.height() : plot.width(), extents);
}

QList<TPlacedMark> TGraphMarks::PlaceAll(bool upright, const QRectF &taken) const
{
    QList<TMarkRequest> requests;
    requests.reserve(m_marks.size());
    const QRectF plot = m_chart->plotArea();
    for (const TMark &m : m_marks) {
        // A mark whose series has been deleted keeps its slot, so that the placed list still
        // matches m_marks by index.
        if (!m.Series) {
            requests.append({QPointF(), QSizeF(), m.Side, m.Otherwise, QRectF()});
            continue;
        }
        const QPointF anchor = m_chart->mapToPosition(m.Point, m.Series);
        // Within a bar: between its end and its base along the values, and within its own width
        // across them (a white mark wider than its bar would stand white on the plot).
        QRectF bar;
        if (m.Base) {
            const QPointF base = m_chart->mapToPosition(*m.Base, m.Series);
            bar = m_valuesUp ? QRectF(plot.left(), std::min(anchor.y(), base.y()), plot.width(),
                                      std::abs(anchor.y() - base.y()))
                             : QRectF(std::min(anchor.x(), base.x()), plot.top(), std::abs(anchor.x() - base.x()),
                                      plot.height());
            // A bar 0.8 wide at position 3 is mapped from 2.6 to 3.4. The smaller and larger of
            // the two are taken because a reversed axis swaps them.
            if (m_barWidth > 0) {
                const double half = m_barWidth / 2;
                const QPointF from = m_chart->mapToPosition(
                    m_valuesUp ? QPointF(m.Point.x() - half, m.Point.y()) : QPointF(m.Point.x(), m.Point.y() - half),
                    m.Series);
                const QPointF to = m_chart->mapToPosition(
                    m_valuesUp ? QPointF(m.Point.x() + half, m.Point.y()) : QPointF(m.Point.x(), m.Point.y() + half),
                    m.Series);
                if (m_valuesUp)
                    bar.setLeft(std::min(from.x(), to.x())), bar.setRight(std::max(from.x(), to.x()));
                else
                    bar.setTop(std::min(from.y(), to.y())), bar.setBottom(std::max(from.y(), to.y()));
            }
            // An empty rectangle would mean "anywhere" to PlaceMarks. This speck keeps the mark
            // from fitting within, and is too small to block other marks.
            if (bar.isEmpty())
                bar = QRectF(anchor, QSizeF(0.01, 0.01)); // no room within
        }
        requests.append({anchor, TextSize(m, upright), m.Side, m.Otherwise, bar});
    }
    return PlaceMarks(requests, plot, UKGraphMarksGap, taken);
}

void TGraphMarks::Place()
{
    // Chosen once, so that the layouts tried below differ only in where the note stands.
    const bool upright = ChooseUpright();
    const auto hiddenOf = [this](const QList<TPlacedMark> &placed) {
        int hidden = 0;
        for (qsizetype i = 0; i < m_marks.size(); ++i)
            hidden += m_marks.at(i).Series && placed.at(i).Rect.isEmpty() ? 1 : 0;
        return hidden;
    };
    QList<TPlacedMark> placed = PlaceAll(upright, QRectF());
    m_hidden = hiddenOf(placed);
    if (m_hidden > 0) {
        // The note in a corner of the plot, the one that leaves out fewest marks kept clear of it.
        if (!m_note) {
            m_note = new QGraphicsRectItem(this);
            m_note->setBrush(QColor(255, 255, 255, 235));
            m_note->setPen(QPen(QColor(160, 160, 160)));
            m_note->setAcceptedMouseButtons(Qt::NoButton);
            m_noteText = new QGraphicsSimpleTextItem(m_note);
            m_noteText->setAcceptedMouseButtons(Qt::NoButton);
        }
        const QRectF plot = m_chart->plotArea().adjusted(1, 1, -1, -1);
        // Measuring also sets the note's text, so the last call has to be the one with the final
        // count.
        const auto noteSize = [this](qsizetype hidden) {
            m_noteText->setText(KTr("Скрыто меток: %1").arg(hidden));
            return m_noteText->boundingRect().size() + QSizeF(8, 4);
        };
        // As wide as any count makes it.
        const QSizeF most = noteSize(m_marks.size());
        const QList<QPointF> corners{plot.topLeft(), plot.topRight() - QPointF(most.width(), 0),
                                     plot.bottomLeft() - QPointF(0, most.height()),
                                     plot.bottomRight() - QPointF(most.width(), most.height())};
        const auto clear = [](const QRectF &rect) {
            return rect.adjusted(-UKGraphMarksGap, -UKGraphMarksGap, UKGraphMarksGap, UKGraphMarksGap);
        };
        // Above the plot where the chart has no title or legend there; else a corner of the plot
        // no mark stands in; else the corner that leaves out fewest marks.
        QRectF best;
        QLegend *legend = m_chart->legend();
        const bool legendAbove = legend->isVisible() && legend->isAttachedToChart() &&
                                 (legend->alignment() & Qt::AlignTop);
        // Here the note costs no mark its place, but it needs its own height and a gap on either
        // side.
        if (m_chart->title().isEmpty() && !legendAbove &&
            plot.top() - most.height() - 2 * UKGraphMarksGap >= m_chart->rect().top())
            best = QRectF(QPointF(plot.left(), plot.top() - most.height() - UKGraphMarksGap), most);
        for (const QPointF &corner : corners)
            if (best.isEmpty() && std::none_of(placed.begin(), placed.end(), [&](const TPlacedMark &p) {
                    return p.Rect.intersects(clear(QRectF(corner, most)));
                }))
                best = QRectF(corner, most);
        // Every corner holds a mark, so the whole layout is run once for each with the note's area
        // taken. On a tie the earlier corner stays.
        if (best.isEmpty()) {
            int fewest = INT_MAX;
            for (const QPointF &corner : corners) {
                const QRectF rect(corner, most);
                QList<TPlacedMark> tried = PlaceAll(upright, clear(rect));
                if (const int hidden = hiddenOf(tried); hidden < fewest) {
                    fewest = hidden;
                    best = rect;
                    // The layout has to go with its corner, as marks may have changed sides to
                    // clear the note.
                    placed = std::move(tried);
                }
            }
            m_hidden = fewest;
        }
        const QRectF rect(best.topLeft(), noteSize(m_hidden));
        m_note->setRect(rect);
        m_noteText->setPos(rect.topLeft() + QPointF(4, 2));
        // A layout around the note can leave out fewer marks than the first one, even none, since
        // a mark that changes sides may free room for others.
        m_note->setVisible(m_hidden > 0);
    } else if (m_note)
        m_note->hide();
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        const TMark &mark = m_marks.at(i);
        const QRectF &rect = placed.at(i).Rect;
        if (rect.isEmpty() || !mark.Series) {
            mark.Item->hide();
            continue;
        }
        // Turned a quarter to the left, the text runs up from the rectangle's bottom left.
        const bool turned = upright && UKGraphMarksAcrossBar(mark.Side);
        // The rotation is about the item's origin, its top left, so the rectangle's bottom left is
        // where the turned text has to start.
        mark.Item->setRotation(turned ? -90 : 0);
        mark.Item->setPos(turned ? rect.bottomLeft() : rect.topLeft());
        // A line's mark on its other side stays black too, since Add gives Inside that colour.
        mark.Item->setBrush(placed.at(i).Otherwise ? mark.Inside : QColor(Qt::black));
        mark.Item->show();
    }
}
