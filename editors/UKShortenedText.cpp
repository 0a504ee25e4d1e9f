/*
 * Fits texts into the width at hand, in a label and in the entries of a list. The label keeps the
 * whole text in m_whole and lets Fit derive the shown text and the tooltip from it after each
 * change of text, size, font or style. The list delegate leaves the shortening to the view's elide
 * mode; it reports a tiny width to the view and decides about the tooltip when the mouse rests on
 * an entry. WholeWidth turns that tiny width off for the length of one measurement.
 */
#include "UKShortenedText.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QListWidget>
#include <QToolTip>

TShortenedLabel::TShortenedLabel(QWidget *parent)
    : QLabel(parent)
{
}

void TShortenedLabel::SetWholeText(const QString &text)
{
    // An empty text goes on even if m_whole is empty already, so that Fit also clears a text set
    // directly through setText.
    if (text == m_whole && !text.isEmpty())
        return;
    m_whole = text;
    // Both size hints depend on m_whole, so the layout must ask for them again.
    updateGeometry();
    Fit();
}

// Measured from m_whole and not from the shown text: a label once shortened would otherwise ask
// only for its shortened width and not grow back when room appears.
QSize TShortenedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSize text(fontMetrics().horizontalAdvance(m_whole), fontMetrics().height());
    return text + QSize(margins.left() + margins.right() + 2 * margin(), margins.top() + margins.bottom() + 2 * margin());
}

QSize TShortenedLabel::minimumSizeHint() const
{
    // The first letter and the "…" at least.
    const QString least = m_whole.isEmpty() ? QString() : m_whole.left(1) + QChar(0x2026);
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(least) + margins.left() + margins.right() + 2 * margin(),
                 sizeHint().height());
}

void TShortenedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void TShortenedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font or style changes the text's width without any resize, so the fit has to be worked
    // out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Fit();
}

void TShortenedLabel::Fit()
{
    // The margin counts on both sides: a contents width of 100 with a margin of 2 leaves 96 for
    // the text.
    const int room = contentsRect().width() - 2 * margin();
    const QFontMetrics fm = fontMetrics();
    const QString shown = fm.horizontalAdvance(m_whole) <= room ? m_whole : fm.elidedText(m_whole, Qt::ElideRight, room);
    // Setting a text can cause a new layout and with it another resizeEvent, which calls Fit
    // again. Writing only a differing text ends that circle.
    if (text() != shown)
        setText(shown);
    const QString tip = shown == m_whole ? QString() : m_whole;
    if (toolTip() != tip)
        setToolTip(tip);
}

// ---------------------------------------------------------------------------

void TShortenedListDelegate::Install(QListWidget *list)
{
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    // A view does not take ownership of its delegate, so the list is made the parent and deletes
    // it.
    list->setItemDelegate(new TShortenedListDelegate(list));
}

// The list takes its column hint from the delegate's sizeHint, which normally answers 1 for the
// width. m_whole lets the real widths through for this one call and is set back at once. A list
// with another delegate is simply measured.
int TShortenedListDelegate::WholeWidth(QListWidget *list)
{
    auto *delegate = dynamic_cast<TShortenedListDelegate *>(list->itemDelegate());
    if (delegate)
        delegate->m_whole = true;
    const int width = list->sizeHintForColumn(0);
    if (delegate)
        delegate->m_whole = false;
    return width;
}

QSize TShortenedListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A list no wider than its entries gives each the width it has itself.
    if (!m_whole)
        size.setWidth(1);
    return size;
}

bool TShortenedListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The option passed in lacks the entry's own data. initStyleOption adds text, font and icon,
    // so that the style can tell how much of the row is left for the text.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The style keeps this margin on both sides of the text. With a text rectangle of 100 and a
    // margin of 3, a text wider than 94 gets the tooltip.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (item.fontMetrics.horizontalAdvance(item.text) > text.width() - 2 * margin)
        QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    // The event counts as handled even when no tooltip is shown; the base class would otherwise
    // look for one of its own.
    return true;
}

#include "moc_UKShortenedText.cpp"
