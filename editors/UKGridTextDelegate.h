#pragma once
// The list grid's cells as the style's own item delegate paints them, with a
// plain one-line text laid out once: the style lays each cell's text out three
// times (to measure it, to see whether it must be elided, to draw it), and
// text shaping is the most of what painting a screen of rows costs. Cells with
// a check, a picture, or a text that must wrap or be elided go the style's way.
#include <QStyledItemDelegate>

class TGridTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
