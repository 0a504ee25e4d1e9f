#include "UKGridTextDelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

QStyleOptionViewItem ShownPartOfCell(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem shown = option;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
        const QRect viewport = view->viewport()->rect();
        shown.rect.setLeft(std::max(shown.rect.left(), viewport.left()));
        shown.rect.setRight(std::min(shown.rect.right(), viewport.right()));
    }
    return shown;
}

void TGridTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &cell, const QModelIndex &index) const
{
    // A cell the grid's edge cuts is elided within what shows of it, never clipped unseen.
    const QStyleOptionViewItem option = ShownPartOfCell(cell);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    // Where the text takes the whole cell (no check, no picture) its rectangle does not depend on it.
    const bool plain = style && opt.showDecorationSelected && !opt.text.isEmpty() &&
                       !(opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) &&
                       !(opt.state & QStyle::State_Editing) && !opt.text.contains(QChar::LineSeparator);
    if (!plain)
    {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // As the style's text drawing lays it out, aligned in the cell less its margins; a text
    // of more than one line, or wider than the cell, goes the style's way.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine || line.naturalTextWidth() > textRect.width())
    {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect layoutRect =
        QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, layout.boundingRect().size().toSize(), textRect);

    // The background and selection by the style, then the text, then the focus frame, as the style orders them.
    QStyleOptionViewItem ground = opt;
    ground.text.clear();
    ground.features &= ~QStyleOptionViewItem::HasDisplay;
    ground.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, widget);

    painter->save();
    painter->setClipRect(opt.rect);
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), layoutRect.top()));
    if (opt.state & QStyle::State_HasFocus)
    {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup focusGroup = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(focusGroup, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
