#pragma once
// The value marks of a chart's bars and lines, drawn by the framework: the chart
// library writes its marks in a number format of its own ("10 153,3" for
// 10 153,30, "1,23457e+06" on a line), clips them at the plot's edge and lets
// them run into one another.

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QAbstractSeries;
class QChart;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

// Where a mark stands from its point.
enum class TMarkSide
{
    Above,
    Below,
    Right,
    Left,
    Centre,
};

struct TMarkRequest
{
    QPointF Anchor; // on the chart, in pixels
    QSizeF Size;    // of the text as it is drawn
    TMarkSide Side;
    TMarkSide Otherwise;    // tried when Side has no room (a line's mark goes below its point)
    QRectF OtherwiseWithin; // where the mark must lie on that side (within its bar); empty: anywhere
};

struct TPlacedMark
{
    QRectF Rect;            // empty: left out
    bool Otherwise = false; // on its other side
};

// Where each mark goes, in order: beside its anchor on its side, slid along that
// side to stay within Room; a mark that would leave the room, cover one placed
// before or cover Taken tries its other side, and else is left out.
QList<TPlacedMark> PlaceMarks(const QList<TMarkRequest> &requests, const QRectF &room, double gap,
                              const QRectF &taken = QRectF());

// A mark needs Pixels beyond Value, towards the larger values (Up) or the smaller ones.
struct TMarkExtent
{
    double Value = 0;
    double Pixels = 0;
    bool Up = true;
};

// The value range, widened from Min..Max, over which the marks fit within an axis of
// Length pixels. The values keep half the axis: the marks beyond the larger values
// are given room first, those beyond the smaller ones as far as room remains; a mark
// given none goes to its other side or is left out.
QPair<double, double> RangeWithRoomForMarks(double min, double max, double length,
                                            const QList<TMarkExtent> &extents);

// The marks, one text item each, over the chart's series; the chart owns them.
class TGraphMarks : public QGraphicsObject
{
public:
    explicit TGraphMarks(QChart *chart);

    // A mark of the value at Point, a point in the series' own values, on Side of it
    // or else on Otherwise.
    void Add(QAbstractSeries *series, const QPointF &point, const QString &text, TMarkSide side,
             TMarkSide otherwise);
    // A mark beyond the end of a bar of that colour from Base to End (points in the
    // series' values), or else within the bar at its end, standing out from its colour.
    void AddBar(QAbstractSeries *series, const QPointF &end, const QPointF &base, const QString &text,
                const QColor &color);
    // The width of a bar in category positions: a mark within its bar stays within that width.
    // Vertical bars' marks lie across the bars where each fits its bar's width, else all
    // stand upright along them.
    void SetBarWidth(double width) { m_barWidth = width; }
    // Whether the values run up the chart (else across it).
    void SetValuesUp(bool up) { m_valuesUp = up; }

    // The axis range that leaves the marks room inside the plot.
    QPair<double, double> RangeWithRoom(double min, double max) const;
    // Lays the marks out on the chart as it now stands.
    void Place();
    // How many marks found no room as the chart now stands (the chart's note tells it).
    int HiddenCount() const { return m_hidden; }

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    struct TMark
    {
        QPointer<QAbstractSeries> Series;
        QPointF Point;
        TMarkSide Side;
        TMarkSide Otherwise;
        QGraphicsSimpleTextItem *Item;
        std::optional<QPointF> Base; // of a bar
        QColor Inside;               // of a mark within its bar

    };
    QSizeF TextSize(const TMark &mark, bool upright) const;
    bool ChooseUpright() const;
    QList<TPlacedMark> PlaceAll(bool upright, const QRectF &taken) const;

    QChart *m_chart;
    QList<TMark> m_marks;
    double m_barWidth = 0;
    bool m_valuesUp = true;
    int m_hidden = 0;
    // Tells over the plot's corner how many marks are left out: their values are in the bars' hints.
    QGraphicsRectItem *m_note = nullptr;
    QGraphicsSimpleTextItem *m_noteText = nullptr;
};
