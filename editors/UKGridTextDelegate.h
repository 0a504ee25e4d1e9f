#pragma once
// The list grid's cells as the style's own item delegate paints them, with a
// plain one-line text laid out once: the style lays each cell's text out three
// times (to measure it, to see whether it must be elided, to draw it), and
// text shaping is the most of what painting a screen of rows costs. Cells with
// a check, a picture, or a text that must wrap or be elided go the style's way.
// A cell the viewport's edge cuts shows its text elided within the part in sight.
#include <QStyledItemDelegate>

// The cell's option narrowed to what the view's viewport shows of it: text aligned and elided there.
QStyleOptionViewItem ShownPartOfCell(const QStyleOptionViewItem &option);

class TGridTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
