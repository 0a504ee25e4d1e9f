/*
 * Lays out and paints a list of money items in four columns (text, amount, money sign, remarks),
 * with optional title and total rows. Each paint first lets OnUpdateItems renew the items; if
 * anything changed, the total and then the layout are worked out again before drawing.
 * UpdateLayout settles the column widths, row heights and shortened texts that painting, hit
 * testing and tooltips read. Rows count from the blank top margin, so an item's index is its row
 * less ItemRowOffset().
 */
#include "UVLMoneyItemListGrid.h"

#include "UKAmountSum.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKUtil.h"
#include "UVLRefBookRegistry.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace {

// The text and remarks columns wrap their words; the amount and sign stay on one line.
bool UVLMoneyItemListGridWraps(int column)
{
    return column == 0 || column == 3;
}

// The widest word of a text: a wrapped column narrower than it would cut it. The first
// word keeps the spaces before it on its line.
int UVLMoneyItemListGridWidestWord(const QFontMetrics &fm, const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int widest = 0;
    for (const QString &word : words)
        widest = qMax(widest, InfoTileTextWidth(fm, word));
    // For "  ab cde" the first word is measured as "  ab", that is, the text from its start to the
    // end of that word.
    if (!words.isEmpty())
        widest = qMax(widest, InfoTileTextWidth(fm, text.left(text.indexOf(words.first()) + words.first().size())));
    return widest;
}

} // namespace

// ---- items

void TMoneyItemData::Changed()
{
    // The setters do not compare old and new values, so writing the same value again also marks
    // the list and costs a layout at the next paint. An item without an owner just stores the
    // value.
    if (m_owner)
        m_owner->SetChanged(true);
}

void TMoneyItemData::SetColor(const QColor &value)
{
    m_color = value;
    Changed();
}

void TMoneyItemData::SetText(const QString &value)
{
    m_text = value;
    Changed();
}

void TMoneyItemData::SetKey(const QString &value)
{
    m_key = value;
    Changed();
}

void TMoneyItemData::SetMoneyType(TId value)
{
    m_moneyType = value;
    Changed();
}

void TMoneyItemData::SetRemarks(const QString &value)
{
    m_remarks = value;
    Changed();
}

void TMoneyItemData::SetRemarksColor(const QColor &value)
{
    m_remarksColor = value;
    Changed();
}

void TMoneyItemData::SetAmount(double value)
{
    m_amount = value;
    Changed();
}

TMoneyItemData *TMoneyItemListData::Add()
{
    m_items.push_back(std::make_unique<TMoneyItemData>(this));
    m_changed = true;
    // Items are held by pointer, so the returned address stays good while the list grows, until
    // the item is deleted or the list cleared.
    return m_items.back().get();
}

void TMoneyItemListData::Delete(int index)
{
    // The index is not checked: it must be from 0 to the count less one.
    m_items.erase(m_items.begin() + index);
    m_changed = true;
}

void TMoneyItemListData::Clear()
{
    // Clearing an empty list is no change, so a handler that clears it at every paint and adds
    // nothing causes no new layout.
    if (m_items.empty())
        return;
    m_items.clear();
    m_changed = true;
}

// ---- grid

TMoneyItemListGrid::TMoneyItemListGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("MoneyItemListGrid"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would come only while a button is held, and the hot row could
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

TMoneyItemListGrid::~TMoneyItemListGrid() = default;

void TMoneyItemListGrid::SetColumnWidth(int column, int width)
{
    // The column indexes the array unchecked and must be from 0 to 3.
    if (m_columnWidths[column] == width)
        return;
    m_columnWidths[column] = width;
    UpdateLayout();
    viewport()->update();
}

void TMoneyItemListGrid::SetShowImages(bool value)
{
    if (m_showImages == value)
        return;
    m_showImages = value;
    UpdateLayout();
    viewport()->update();
}

void TMoneyItemListGrid::SetImages(const QList<QPixmap> &images)
{
    // The image column has a constant width, so new images need a repaint but no layout.
    m_images = images;
    viewport()->update();
}

void TMoneyItemListGrid::SetShowTitle(bool value)
{
    if (m_showTitle == value)
        return;
    m_showTitle = value;
    UpdateLayout();
    viewport()->update();
}

void TMoneyItemListGrid::SetTitle(const QString &value)
{
    if (m_title == value)
        return;
    // The title row has a constant height and the title does not affect column widths, so a
    // repaint is enough.
    m_title = value;
    viewport()->update();
}

void TMoneyItemListGrid::SetShowTotal(bool value)
{
    if (m_showTotal == value)
        return;
    m_showTotal = value;
    UpdateLayout();
    viewport()->update();
}

void TMoneyItemListGrid::SetHotTrack(bool value)
{
    m_hotTrack = value;
    viewport()->update();
}

QString TMoneyItemListGrid::GetCellText(const TMoneyItemData *item, int column) const
{
    switch (column)
    {
    // A null item stands for the total row throughout this method.
    case 0:
        return item ? item->Text() : QString();
    case 1:
    {
        // An item without text shows no amount, though its amount still counts in the total.
        if (item && item->Text().isEmpty())
            return QString();
        const double amount = item ? item->Amount() : m_total;
        // The weak pointer is locked for the call: the set type formats the amount while it lives,
        // and the common money type does otherwise.
        std::shared_ptr<TRegistryAttrType> type = m_amountType.lock();
        return type ? type->DisplayText(TVariant(amount)) : dmRegistryTypes()->rfMoney->DisplayText(TVariant(amount));
    }
    case 2:
    {
        // The total row borrows the sign of the first item, so it describes the sum only if the
        // items share one money type. An empty list passes Null.
        TVariant moneyType = TVariant::Null();
        if (item)
            moneyType = TVariant(item->MoneyType());
        else if (m_items->Count() > 0)
            moneyType = TVariant(m_items->GetItem(0)->MoneyType());
        return DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(moneyType);
    }
    case 3:
        return item ? item->Remarks() : QString();
    default:
        return QString();
    }
}

void TMoneyItemListGrid::UpdateLayout()
{
    ++m_layoutCount;
    const QFontMetrics fm(font());
    int fixed = m_showImages ? ImageColumnWidth : 0;
    int fills = 0;
    // Per column the widest text, and the widest word of a wrapped one.
    int widest[4] = {0, 0, 0, 0}, widestWord[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int k = -1; k < m_items->Count(); ++k)
        {
            // Index -1 measures the total row, even while it is hidden, so switching the total on
            // or off does not shift fitted columns.
            const QString text = GetCellText(k < 0 ? nullptr : m_items->GetItem(k), i);
            widest[i] = qMax(widest[i], InfoTileTextWidth(fm, text));
            widestWord[i] = qMax(widestWord[i], UVLMoneyItemListGridWraps(i) ? UVLMoneyItemListGridWidestWord(fm, text)
                                                                              : InfoTileTextWidth(fm, text));
        }
    for (int i = 0; i < 4; ++i)
    {
        // A width equal to cwFill waits for the second pass, and one below it is fitted to the
        // widest text plus margins. Other widths are taken as given, apart from the minimum for
        // amount and sign.
        const int w = m_columnWidths[i];
        if (w == cwFill)
        {
            ++fills;
            continue;
        }
        if (w < cwFill)
            m_actualWidths[i] = widest[i] + 2 * CellMargin;
        else if (w > 0 && !UVLMoneyItemListGridWraps(i))
            // An amount or sign is never cut: a fixed width is the least it gets.
            m_actualWidths[i] = qMax(w, widestWord[i] + 2 * CellMargin);
        else
            m_actualWidths[i] = w;
        fixed += m_actualWidths[i];
    }
    // Room for the scroll bar is held back whether it shows or not. Otherwise its appearance would
    // narrow the columns, change the wrapping and so the row heights that decide whether it is
    // needed.
    const int client = width() - 2 * frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int free = qMax(client - fixed - scrollBar, 0);
    // A fitted remarks column gives way to a filling text column too narrow for its
    // words, down to its own widest word: both then wrap rather than cut.
    if (fills == 1 && m_columnWidths[0] == cwFill && m_columnWidths[3] < cwFill)
    {
        // Say 50 pixels are free, the text column needs 80 for its widest word, and the remarks
        // have 120 but can do with 100. The text is 30 short, the remarks can spare 20, so 20 move
        // over: 70 for the text and 100 for the remarks.
        const int short0 = widestWord[0] + 2 * CellMargin - free;
        const int spare3 = m_actualWidths[3] - (widestWord[3] + 2 * CellMargin);
        const int given = qMax(0, qMin(short0, spare3));
        m_actualWidths[3] -= given;
        free += given;
    }
    // Three fill columns over 100 pixels get 33, 33 and 34, so no pixel is lost to the division.
    int rest = free;
    int fillsLeft = fills;
    for (int i = 0; i < 4; ++i)
        if (m_columnWidths[i] == cwFill)
        {
            // The last fill column takes what the division leaves over.
            const int share = fillsLeft == 1 ? rest : free / fills;
            m_actualWidths[i] = share;
            rest -= share;
            --fillsLeft;
        }

    m_rowHeights.clear();
    // The slots start empty, and a hidden column leaves its slot so.
    m_shownTexts.assign(size_t(m_items->Count()), {});
    if (m_items->Count() > 0)
    {
        // An empty list gets no rows at all, so neither title nor total is drawn for it.
        m_rowHeights.push_back(TopMargin);
        if (m_showTitle)
            m_rowHeights.push_back(DefaultRowHeight);
        for (int k = 0; k < m_items->Count(); ++k)
        {
            int height = DefaultRowHeight;
            // Only the two wrapping columns can make a row taller than the default.
            for (int column : {0, 3})
            {
                if (m_actualWidths[column] <= 0)
                    continue;
                QString &shown = m_shownTexts[size_t(k)][column == 0 ? 0 : 1];
                // The shortening depends on the final column width, so it cannot be done before
                // the width passes above. Painting uses this stored text, which keeps it in step
                // with the height measured here.
                shown = ShownCellText(m_items->GetItem(k), column);
                const int textWidth = qMax(m_actualWidths[column] - 2 * CellMargin, 1);
                // The large height only gives the wrapped text room; the height of the returned
                // rectangle is what counts.
                const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, shown);
                height = qMax(height, 2 * CellMargin + r.height());
            }
            m_rowHeights.push_back(height);
        }
        if (m_showTotal)
            m_rowHeights.push_back(TotalRowHeight);
    }
    int contentHeight = 0;
    for (int h : m_rowHeights)
        contentHeight += h;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 300 high in a viewport of 200 gives a range of 0 to 100, the largest offset that
    // still fills the view. Qt pulls the current value back if it lies beyond a smaller range.
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - viewport()->height()));
}

QString TMoneyItemListGrid::ShownCellText(const TMoneyItemData *item, int column) const
{
    const QString text = GetCellText(item, column);
    const int room = m_actualWidths[column] - 2 * CellMargin;
    if (!UVLMoneyItemListGridWraps(column) || room <= 0)
        return text;
    const QFontMetrics fm(font());
    // Wrapping is enough as long as each word fits the column.
    if (UVLMoneyItemListGridWidestWord(fm, text) <= room)
        return text;
    // One word is too wide, so the whole text becomes a single line with an ellipsis. Line breaks
    // and runs of spaces are first reduced to single spaces.
    return fm.elidedText(text.simplified(), Qt::ElideRight, room);
}

QString TMoneyItemListGrid::RowToolTip(const TMoneyItemData *item) const
{
    QStringList whole;
    // Only cells whose shown text differs from the full one are listed, the text above the
    // remarks. An empty result means that nothing was shortened.
    for (int column : {0, 3})
        if (m_actualWidths[column] > 0 && ShownCellText(item, column) != GetCellText(item, column))
            whole << GetCellText(item, column).trimmed();
    return whole.join(QLatin1Char('\n'));
}

bool TMoneyItemListGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
    {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = RowAt(help->pos().y()) - ItemRowOffset();
        // The margin, title and total rows, and the space below the rows, fall outside the index
        // range and pass an empty tip.
        ShowInfoTileToolTip(help, viewport(),
                            index >= 0 && index < m_items->Count() ? RowToolTip(m_items->GetItem(index)) : QString());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TMoneyItemListGrid::RefreshItems()
{
    // Changes made before this paint count as well as those the handler makes.
    bool changed = m_items->Changed();
    // The flag is cleared before the handler runs and again after it, so the next paint starts
    // with a clean one.
    m_items->SetChanged(false);
    if (OnUpdateItems)
        OnUpdateItems(this, m_items.get());
    changed = changed || m_items->Changed();
    m_items->SetChanged(false);
    // A repaint without changes, such as one for the hot row, keeps the last total and layout.
    if (!changed)
        return;
    // The sum is kept in TCurrency and turned into a double once, at the end, so errors from
    // adding doubles do not build up.
    TCurrency total;
    for (int k = 0; k < m_items->Count(); ++k)
        total += AmountKopecks(m_items->GetItem(k)->Amount());
    // The total must be stored first, because UpdateLayout measures its text.
    m_total = total.ToDouble();
    UpdateLayout();
}

void TMoneyItemListGrid::paintEvent(QPaintEvent *)
{
    // This comes before the scroll value and the row heights are read, since a new layout can
    // change both.
    RefreshItems();
    // DrawRow fills the list again for the rows it paints, so it holds what is now on screen.
    m_texts.Clear();
    QPainter painter(viewport());
    // The viewport does not fill its own background, so old rows would show through without this.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    int top = -verticalScrollBar()->value();
    for (int row = 0; row < RowCount(); ++row)
    {
        const int h = m_rowHeights[size_t(row)];
        // Rows wholly outside the viewport are not drawn, but their heights still move the ones
        // after them.
        if (top + h > 0 && top < viewport()->height())
            DrawRow(painter, row, top);
        top += h;
    }
}

void TMoneyItemListGrid::DrawRow(QPainter &painter, int row, int top)
{
    const int height = m_rowHeights[size_t(row)];
    if (row == 0)
        return;
    const QColor fontColor = palette().color(QPalette::Text);
    int x = LeftMargin;
    // The title is centred over the image column and all four columns together.
    int contentWidth = (m_showImages ? ImageColumnWidth : 0);
    for (int w : m_actualWidths)
        contentWidth += w;
    if (m_showTitle && row == 1)
    {
        painter.setPen(fontColor);
        painter.setFont(font());
        painter.drawText(QRect(x, top, contentWidth, height), Qt::AlignCenter | Qt::TextSingleLine, m_title);
        m_texts.Add(m_title, m_title, QRect(x, top, contentWidth, height), Qt::AlignCenter | Qt::TextSingleLine, font());
        return;
    }
    const int index = row - ItemRowOffset();
    // The row after the last item can only be the total, as the layout adds nothing else there.
    const bool totalRow = index == m_items->Count();
    const TMoneyItemData *item = totalRow ? nullptr : m_items->GetItem(index);
    if (m_showImages)
    {
        // An index outside the list draws no image, but the column keeps its width so that the
        // texts stay aligned.
        if (item && item->ImageIndex >= 0 && item->ImageIndex < m_images.size())
            painter.drawPixmap(x + CellMargin, top + CellMargin, m_images.at(item->ImageIndex));
        x += ImageColumnWidth;
    }
    const double amount = item ? item->Amount() : m_total;
    const QColor rowColor = item ? item->Color() : m_items->Color;
    const bool hot = m_hotTrack && item && m_hotRow == index;
    // The order of precedence is the link colour of a hot row, the item's or list's own colour,
    // red for a negative amount, and last the palette's text colour.
    QColor color = fontColor;
    QFont f = font();
    if (hot)
    {
        color = palette().color(QPalette::Link);
        f.setUnderline(true);
    }
    else if (rowColor.isValid())
        color = rowColor;
    else if (amount < 0)
        color = Qt::red;
    for (int column = 0; column < 4; ++column)
    {
        const int w = m_actualWidths[column];
        if (w <= 0)
            continue;
        const QRect cell(x, top, w, height);
        const QRect inner = cell.adjusted(CellMargin, CellMargin, -CellMargin, -CellMargin);
        painter.setFont(f);
        painter.setPen(color);
        // Wrapped item cells take the text stored by the layout; the other cells are asked for
        // theirs again. The size test falls back to the full text if the layout holds fewer items.
        const bool measured = item && (column == 0 || column == 3) && size_t(index) < m_shownTexts.size();
        const QString text =
            measured ? m_shownTexts[size_t(index)][column == 0 ? 0 : 1] : GetCellText(item, column);
        const QFontMetrics fm(f);
        if (!text.isEmpty())
            m_texts.Add(GetCellText(item, column), text, inner,
                        (column == 1 ? Qt::AlignRight : Qt::AlignLeft) |
                            (UVLMoneyItemListGridWraps(column) ? Qt::TextWordWrap : Qt::TextSingleLine),
                        f);
        switch (column)
        {
        case 0:
            if (item)
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            break;
        case 1:
            if (item)
                painter.drawText(inner, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
            else
            {
                // The rule above the total runs from a little left of the amount to the column's
                // right edge. Its left end is held inside the cell, however long the amount is.
                const int right = inner.right() + CellMargin;
                const int left = qMax(inner.right() - fm.horizontalAdvance(text) - RuleIndent, inner.left());
                painter.drawLine(left, cell.top(), right, cell.top());
                painter.drawText(inner, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, text);
            }
            break;
        case 2:
            if (item)
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
            else
            {
                // This line starts at the cell's left edge, where the amount's rule ends, so the
                // two read as one rule when both columns show.
                painter.drawLine(inner.left() - CellMargin, cell.top(), inner.left() + fm.horizontalAdvance(text),
                                 cell.top());
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
            }
            break;
        case 3:
            if (item)
            {
                // The remarks' own colour overrides the row colour but not the hot row's. The pen
                // is set again for each column, so it does not carry over.
                if (item->RemarksColor().isValid() && !hot)
                    painter.setPen(item->RemarksColor());
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            }
            break;
        }
        x += w;
    }
}

void TMoneyItemListGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the fill columns, and with them the wrapping and the row heights.
    UpdateLayout();
}

void TMoneyItemListGrid::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateLayout();
}

void TMoneyItemListGrid::scrollContentsBy(int, int)
{
    // Painting starts from the scroll value, so a scroll needs only a repaint.
    viewport()->update();
}

int TMoneyItemListGrid::RowAt(int y) const
{
    // This is the same walk as in paintEvent, and the two must stay in step for clicks to hit what
    // is drawn. With heights 4, 20 and 20 and a scroll of 10, row 1 covers -6 to 13, so y of 0
    // gives row 1.
    int top = -verticalScrollBar()->value();
    for (int row = 0; row < RowCount(); ++row)
    {
        const int h = m_rowHeights[size_t(row)];
        if (y >= top && y < top + h)
            return row;
        top += h;
    }
    return -1;
}

void TMoneyItemListGrid::SetHotRow(int row)
{
    if (row == m_hotRow)
        return;
    // What is stored is an item index, not a row number, with -1 for none. It is kept even with
    // hot tracking off, because clicks use it.
    m_hotRow = row;
    if (m_hotTrack)
        viewport()->update();
    viewport()->setCursor(m_hotTrack && m_hotRow >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TMoneyItemListGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int row = RowAt(int(event->position().y()));
    const int index = row < 0 ? -1 : row - ItemRowOffset();
    SetHotRow(index >= 0 && index < m_items->Count() ? index : -1);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TMoneyItemListGrid::leaveEvent(QEvent *event)
{
    // No further move event would clear the mark once the pointer has left.
    SetHotRow(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void TMoneyItemListGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
    {
        const int row = RowAt(int(event->position().y()));
        const int index = row < 0 ? -1 : row - ItemRowOffset();
        // The item is found again at the press, since scrolling or new items may have moved the
        // rows under a resting pointer.
        SetHotRow(index >= 0 && index < m_items->Count() ? index : -1);
        if (m_hotRow >= 0 && OnItemClick)
            OnItemClick(this, m_items->GetItem(m_hotRow));
    }
    QAbstractScrollArea::mousePressEvent(event);
}

#include "moc_UVLMoneyItemListGrid.cpp"
