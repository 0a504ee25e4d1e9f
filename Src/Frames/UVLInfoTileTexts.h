#pragma once
// The texts an owner-drawn grid of an info window tile paints, as it painted them:
// whole, as shown and where. A text wider than its room is shortened with "…" and
// told whole as the tooltip over it; a text the grid had no room for is kept as
// dropped. The grid's tooltip and any check of the tile read the same record.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QEvent;
class QFontMetrics;
class QHelpEvent;
class QPainter;
class QWidget;

struct TInfoTileText
{
    QString Whole;
    // Empty: not painted at all.
    QString Shown;
    QRect Rect;
    int Flags = 0;
    QFont Font;
};

class TInfoTileTexts
{
public:
    // Before a paint: the record is of the last paint only.
    void Clear() { m_texts.clear(); }
    // Paints the text on one line in the rectangle, shortened with "…" when wider; answers what it painted.
    QString DrawLine(QPainter &painter, const QRect &rect, int alignment, const QString &text);
    // Records a text painted by the caller as it is.
    void Add(const QString &whole, const QString &shown, const QRect &rect, int flags, const QFont &font);
    // The whole texts shortened at the point, one a line; empty when none.
    QString ToolTipAt(const QPoint &point) const;
    const QList<TInfoTileText> &Texts() const { return m_texts; }

private:
    QList<TInfoTileText> m_texts;
};

// A widget of a tile that paints its texts itself and keeps their record.
class IInfoTileTextsOwner
{
public:
    virtual const TInfoTileTexts &ShownTexts() const = 0;
    // The widget the texts are painted on (their rectangles are in its coordinates).
    virtual QWidget *TextsSurface() const = 0;

protected:
    ~IInfoTileTextsOwner() = default;
};

// The width a text takes when painted on one line: its advance rounded up, as the painter lays it out.
int InfoTileTextWidth(const QFontMetrics &fm, const QString &text);

// A tooltip event over the surface of the texts' grid: shows the whole texts shortened
// under the mouse. Answers whether the event was one.
bool AnswerInfoTileToolTip(QEvent *event, QWidget *surface, const TInfoTileTexts &texts);

// Shows the tip at the help event's place over the surface, or hides a shown one when the tip is empty.
void ShowInfoTileToolTip(const QHelpEvent *help, QWidget *surface, const QString &tip);
