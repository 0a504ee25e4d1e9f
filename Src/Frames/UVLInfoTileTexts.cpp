/*
 * Paints single-line texts and remembers how each was shown, so that a later tooltip event can
 * find the shortened ones under the mouse. Painting and measuring use the same single-line layout,
 * which keeps the decision to shorten in step with what is drawn.
 */
#include "UVLInfoTileTexts.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

QString TInfoTileTexts::DrawLine(QPainter &painter, const QRect &rect, int alignment, const QString &text)
{
    const QFontMetrics fm(painter.font());
    // A text 120 wide in a rectangle of 80 is elided to 80; a negative width counts as 0.
    const QString shown =
        InfoTileTextWidth(fm, text) <= rect.width() ? text : fm.elidedText(text, Qt::ElideRight, qMax(rect.width(), 0));
    const int flags = alignment | Qt::TextSingleLine;
    painter.drawText(rect, flags, shown);
    Add(text, shown, rect, flags, painter.font());
    return shown;
}

void TInfoTileTexts::Add(const QString &whole, const QString &shown, const QRect &rect, int flags, const QFont &font)
{
    m_texts.append({whole, shown, rect, flags, font});
}

QString TInfoTileTexts::ToolTipAt(const QPoint &point) const
{
    QStringList whole;
    // Texts are compared trimmed, so the same text shortened twice at one point is told once.
    for (const TInfoTileText &t : m_texts)
        if (t.Shown != t.Whole && t.Rect.contains(point) && !whole.contains(t.Whole.trimmed()))
            whole << t.Whole.trimmed();
    return whole.join(QLatin1Char('\n'));
}

void ShowInfoTileToolTip(const QHelpEvent *help, QWidget *surface, const QString &tip)
{
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, surface);
}

int InfoTileTextWidth(const QFontMetrics &fm, const QString &text)
{
    return fm.boundingRect(QRect(0, 0, 100000, 1000), Qt::TextSingleLine, text).width();
}

bool AnswerInfoTileToolTip(QEvent *event, QWidget *surface, const TInfoTileTexts &texts)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    // The position is relative to the widget that received the event, so that widget must be the
    // one the rectangles were recorded on.
    auto *help = static_cast<QHelpEvent *>(event);
    ShowInfoTileToolTip(help, surface, texts.ToolTipAt(help->pos()));
    return true;
}
