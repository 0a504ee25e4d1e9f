/*
 * Draws filter entries as word-wrapped text and keeps each entry's ids in step with a string
 * field. Ids arrive from the field or from a pick list and pass through SetIds, which rebuilds the
 * displayed text and notifies the control; a pick is then written back to the field. Each change
 * of text goes through the collection's Updated, which drops stored entry indexes, recomputes the
 * scroll range and repaints. Scrolling, painting and hit testing all rely on EntryHeight plus one
 * pixel for the separator, so they have to change together.
 */
#include "UKObjectSelectList.h"

#include "UKApplication.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKObjectDisplayCache.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <cmath>

namespace {
// Shared by measuring and drawing; different flags would make the computed heights disagree with
// the painted text.
const int TextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// A sum with its money sign is one item the wrapping never breaks: not at the spaces of its
// thousands or before its sign, nor between the symbols of a sign ("€€€€"), which line breaking
// would part as it may any two currency symbols.
QString UKObjectSelectListUnbreakableSums(QString text)
{
    // A decimal comma needs a digit right after it, so the ", " between names never joins two
    // numbers: "-1 234,50 €, 7" gives the items "-1 234,50 €" and "7". The sign is one to five
    // characters and must end at a space, a bracket, a comma, a semicolon or the end of the text.
    static const QRegularExpression sum(QStringLiteral(
        R"([-\x{2212}]?\d{1,3}(?:[ \x{00A0}]\d{3})*(?:,\d+)?(?: [^\s\d(),;]{1,5}(?=[\s),;]|$))?)"));
    QString result;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = sum.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(from, m.capturedStart() - from);
        QString item = m.captured();
        item.replace(QLatin1Char(' '), QChar(0x00A0));
        // Runs backwards so that an insertion doesn't shift the positions still to be checked;
        // "€€€" gets two joiners.
        for (qsizetype i = item.size() - 1; i > 0; --i)
            if (item.at(i).isSymbol() && item.at(i - 1).isSymbol())
                item.insert(i, QChar(0x2060)); // a word joiner
        result += item;
        from = m.capturedEnd();
    }
    return result + text.mid(from);
}
} // namespace

// Hears the pick of an entry's list while the entry lives.
class TObjectSelectListItem::TPickupHandler : public IPickupHandler
{
public:
    explicit TPickupHandler(std::weak_ptr<TObjectSelectListItem *> item)
        : m_item(std::move(item))
    {
    }
    void Pickup(TfrmList *list) override
    {
        // The entry holds the lasting reference to this pointer, so the lock fails once the entry
        // is destroyed, and a list that outlives it does nothing.
        auto alive = m_item.lock();
        if (!alive || !*alive)
            return;
        TObjectSelectListItem *item = *alive;
        // The ids come first because WriteToField writes what the entry holds.
        item->SetIds(list->GetSelectedIds());
        item->WriteToField();
    }

private:
    std::weak_ptr<TObjectSelectListItem *> m_item;
};

// ---------------------------------------------------------------------------
// TObjectSelectListItem

TObjectSelectListItem::TObjectSelectListItem(TObjectSelectListItems *collection)
    : m_collection(collection)
    , m_alive(std::make_shared<TObjectSelectListItem *>(this))
{
    // Refreshes that arrive during the entry's own write are skipped; WriteToField reads the field
    // itself when it is done.
    m_link.SetRefresh([this] {
        if (m_updating == 0)
            ReadFromField();
    });
    m_link.OnUpdateData = [this] { WriteToField(); };
    RebuildCaption();
    RebuildSelection();
}

// Clears the pointer as well as releasing it, so a handler that has already locked it also sees
// that the entry is gone.
TObjectSelectListItem::~TObjectSelectListItem()
{
    *m_alive = nullptr;
}

// The data source and the collection stay this entry's own. SetIds comes last because it rebuilds
// the selection text from the blank mode and pick list copied above.
void TObjectSelectListItem::Assign(const TObjectSelectListItem &source)
{
    m_caption = source.m_caption;
    m_name = source.m_name;
    m_blankMode = source.m_blankMode;
    m_blankSelection = source.m_blankSelection;
    m_pickListId = source.m_pickListId;
    m_link.FieldName = m_name;
    RebuildCaption();
    SetIds(source.m_ids);
}

int TObjectSelectListItem::Index() const
{
    return m_collection->IndexOf(this);
}

void TObjectSelectListItem::SetCaption(const QString &value)
{
    m_caption = value;
    RebuildCaption();
}

// The name is both the key for FindItemByName and the field name, so a new name means reading
// another field.
void TObjectSelectListItem::SetName(const QString &value)
{
    m_name = value;
    m_link.FieldName = value;
    ReadFromField();
}

void TObjectSelectListItem::SetBlankSelectionMode(TBlankSelectionMode value)
{
    m_blankMode = value;
    RebuildSelection();
}

void TObjectSelectListItem::SetBlankSelection(const QString &value)
{
    m_blankSelection = value;
    RebuildSelection();
}

// The list registration supplies the default caption and the class whose names are displayed, so
// both texts depend on it.
void TObjectSelectListItem::SetPickListRegInfoId(const QString &value)
{
    m_pickListId = value;
    RebuildCaption();
    RebuildSelection();
}

void TObjectSelectListItem::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    ReadFromField();
}

TFormManager &TObjectSelectListItem::Manager() const
{
    TFormManager *m = m_collection->Control() ? m_collection->Control()->FormManager() : nullptr;
    return m ? *m : GetFormManager();
}

TListRegInfo *TObjectSelectListItem::ListRegistration() const
{
    return dynamic_cast<TListRegInfo *>(Manager().FindRegInfo(m_pickListId));
}

void TObjectSelectListItem::RebuildCaption()
{
    QString caption = m_caption;
    // Falls back to the registered caption of the list's class, then to a fixed text. Only
    // m_captionPart receives the fallback; Caption() still returns the empty value that was set.
    if (caption.isEmpty()) {
        TListRegInfo *reg = ListRegistration();
        TRegistryItem *item = reg && reg->ItemClass ? GetRegistryItemOfClass(reg->ItemClass) : nullptr;
        caption = item ? item->RepositoryCaption : QString();
        if (caption.isEmpty())
            caption = KTr("Неизвестные объекты");
    }
    m_captionPart = caption + QStringLiteral(": ");
    m_collection->Updated();
}

void TObjectSelectListItem::RebuildSelection()
{
    if (m_ids.isEmpty()) {
        switch (m_blankMode) {
        case bsmNone:
            m_selectionPart = KTr("Нет");
            break;
        case bsmAll:
            m_selectionPart = KTr("Все");
            break;
        case bsmCustom:
            m_selectionPart = m_blankSelection;
            break;
        }
    } else {
        TListRegInfo *reg = ListRegistration();
        TRegistryItem *item = reg && reg->ItemClass ? GetRegistryItemOfClass(reg->ItemClass) : nullptr;
        // Names are looked up by repository name, or by table name when the class has no registry
        // item.
        IObjectDisplayByIdPtr display =
            GetObjectDisplayCache().GetDisplayById(item ? item->RepositoryName()
                                                        : (reg && reg->ItemClass ? reg->ItemClass->GetTableName()
                                                                                 : QString()));
        QStringList names;
        for (TId id : m_ids)
            names.append(display ? display->GetText(id) : IdToStr(id));
        // Sorts only the displayed names; m_ids keeps its order, which is also the order written
        // to the field.
        names.sort();
        m_selectionPart = UKObjectSelectListUnbreakableSums(names.join(QStringLiteral(", ")));
    }
    m_collection->Updated();
}

// Notifies even when the ids are unchanged and leaves the field alone; a caller that wants them
// stored calls WriteToField afterwards.
void TObjectSelectListItem::SetIds(const TIdArray &ids)
{
    m_ids = ids;
    RebuildSelection();
    m_collection->ItemChanged(this);
}

void TObjectSelectListItem::ReadFromField()
{
    // Without a field the present selection stays; an empty field clears it.
    TField *f = m_link.GetField();
    if (!f)
        return;
    const QString text = f->Value().AsString();
    TIdArray ids;
    // An empty part between separators counts as id 0: "12;;7" gives 12, 0, 7.
    if (!text.isEmpty())
        for (const QString &part : text.split(u';'))
            ids.append(part.isEmpty() ? 0 : StrToId(part));
    // Without this comparison each refresh of the data source would raise OnChanged, even with the
    // same ids.
    if (ids != m_ids)
        SetIds(ids);
}

void TObjectSelectListItem::WriteToField()
{
    TField *f = m_link.GetField();
    if (!f)
        return;
    // The counter must come down on an exception too, or the entry would ignore all later
    // refreshes.
    ++m_updating;
    try {
        m_link.Edit();
        f->SetValue(TVariant(IdsToText(m_ids)));
    } catch (...) {
        --m_updating;
        throw;
    }
    --m_updating;
    // Takes over what the field really holds after the write; if that equals m_ids, nothing more
    // happens.
    ReadFromField();
}

// Throws when the id doesn't name a list or the list isn't a multi-pick one. The chosen ids come
// back later through the pick-up handler, not from this call.
void TObjectSelectListItem::Pick()
{
    TRegInfo *reg = Manager().FindRegInfo(m_pickListId);
    auto *list = dynamic_cast<TListRegInfo *>(reg);
    if (!list)
        throw EKernel(Format(KTr("%s не является идентификатором списка"), {m_pickListId}));
    if (list->PickListKind != plkMulti)
        throw EKernel(Format(KTr("%s не является идентификатором списка множественного выбора"), {m_pickListId}));
    TfrmList *form = nullptr;
    // The entry's address serves as the key of the window, so each entry has its own. When no new
    // form is created the method stops here, which keeps a second handler from being added.
    const bool created = Manager().OpenForm(m_pickListId, PointerToHex(this), nullptr, form);
    if (!created || !form)
        return;
    form->AddPickupHandler(std::make_shared<TPickupHandler>(m_alive));
    // Starts the list with the present ids selected, so the user edits the selection instead of
    // starting over.
    form->AddIdsToSelection(m_ids);
}

// ---------------------------------------------------------------------------
// TObjectSelectListItems

TObjectSelectListItems::TObjectSelectListItems(TObjectSelectList *control)
    : m_control(control)
{
}

TObjectSelectListItems::~TObjectSelectListItems()
{
    // Detached first, so that Updated and ItemChanged do nothing if they are reached while the
    // entries are being destroyed.
    m_control = nullptr;
    m_items.clear();
}

TObjectSelectListItem *TObjectSelectListItems::Add()
{
    m_items.push_back(std::make_unique<TObjectSelectListItem>(this));
    // The entry's constructor already calls Updated, but before the entry is in the vector, so the
    // scroll range has to be computed again here.
    Updated();
    return m_items.back().get();
}

// The index must be valid, as it isn't checked. Pointers to the deleted entry, such as the one Add
// returned, become invalid.
void TObjectSelectListItems::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
    Updated();
}

void TObjectSelectListItems::Clear()
{
    m_items.clear();
    Updated();
}

int TObjectSelectListItems::IndexOf(const TObjectSelectListItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

TObjectSelectListItem *TObjectSelectListItems::FindItemByName(const QString &name) const
{
    for (const auto &item : m_items)
        if (item->Name() == name)
            return item.get();
    return nullptr;
}

TObjectSelectListItem *TObjectSelectListItems::GetItemByName(const QString &name) const
{
    if (TObjectSelectListItem *item = FindItemByName(name))
        return item;
    throw EGUIException(Format(KTr("Элемент с именем \"%s\" не найден"), {name}));
}

void TObjectSelectListItems::ItemChanged(TObjectSelectListItem *item)
{
    if (m_control)
        m_control->DoChanged(item);
}

void TObjectSelectListItems::Updated()
{
    if (!m_control)
        return;
    // Both are indexes and could now mean another entry. A press that is under way is therefore
    // dropped and its release opens nothing.
    m_control->m_hot = -1;
    m_control->m_pressed = -1;
    m_control->UpdateScrollRange();
    m_control->viewport()->update();
}

// ---------------------------------------------------------------------------
// TObjectSelectList

TObjectSelectList::TObjectSelectList(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_items(std::make_unique<TObjectSelectListItems>(this))
{
    setObjectName(QStringLiteral("ObjectSelectList"));
    setFrameShape(QFrame::StyledPanel);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
}

TObjectSelectList::~TObjectSelectList()
{
    m_items.reset();
}

// A manager set explicitly wins, then that of the nearest enclosing form that has one, then the
// global one.
TFormManager *TObjectSelectList::FormManager() const
{
    if (m_manager)
        return m_manager;
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *f = dynamic_cast<TfrmUnique *>(p); f && f->Manager())
            return f->Manager();
    return &GetFormManager();
}

int TObjectSelectList::LineHeight() const
{
    // At least 1, because UpdateScrollRange divides by it.
    return std::max(1, fontMetrics().boundingRect(QStringLiteral("0")).height());
}

// Caption and selection are drawn from the same corner. The leading blanks push the first line of
// the selection past the bold caption, while wrapped lines start at the left edge.
int TObjectSelectList::BlanksFor(const TObjectSelectListItem *item) const
{
    QFont bold = font();
    bold.setBold(true);
    const int captionWidth = QFontMetrics(bold).horizontalAdvance(item->CaptionPart());
    // One blank's whole-pixel advance is rounded: the run of them is measured as drawn.
    const double blank = std::max(0.1, QFontMetricsF(font()).horizontalAdvance(u' '));
    // An estimate, which the loops correct to the smallest run that covers the caption. For a
    // caption of 50 pixels and blanks of 3.6 it is 14, as 13 blanks reach only 46.8.
    int count = int(std::ceil(captionWidth / blank));
    while (count > 0 && fontMetrics().horizontalAdvance(QString(count - 1, u' ')) >= captionWidth)
        --count;
    while (fontMetrics().horizontalAdvance(QString(count, u' ')) < captionWidth)
        ++count;
    return count;
}

int TObjectSelectList::EntryHeight(const TObjectSelectListItem *item, int width) const
{
    QFont bold = font();
    bold.setBold(true);
    // Tall enough that only the width limits the text; the width is kept at 1 or more for a
    // viewport that has none yet.
    const QRect area(0, 0, std::max(1, width), 1 << 20);
    const int caption = QFontMetrics(bold).boundingRect(area, TextFlags, item->CaptionPart()).height();
    const QString selection = QString(BlanksFor(item), u' ') + item->SelectionPart();
    const int text = fontMetrics().boundingRect(area, TextFlags, selection).height();
    // The two texts overlap in one rectangle, so the taller one decides and their heights are not
    // added.
    return std::max({caption, text, LineHeight()});
}

void TObjectSelectList::UpdateScrollRange()
{
    const int line = LineHeight();
    const auto rangeFor = [&](int width) {
        int total = 0;
        for (int i = 0; i < m_items->Count(); ++i)
            total += EntryHeight(m_items->Item(i), width) + 1;
        const int overflow = total - viewport()->height();
        // The range counts text lines, rounded up so that the last entry can be reached: 25 pixels
        // over with lines of 14 gives (25 + 13) / 14 = 2.
        return overflow > 0 ? (overflow + line - 1) / line : 0;
    };
    // Measured without the scroll bar first, then with it when it has to show.
    const int full = viewport()->width() + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    // Starting from the width without the bar gives the same answer whether or not the bar is
    // showing, so its appearance can't flip the result back.
    int range = rangeFor(full);
    if (range > 0)
        range = rangeFor(full - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    m_range = range;
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(1);
    verticalScrollBar()->setSingleStep(1);
    // Entries may have become fewer or shorter, so the old position can lie past the new range.
    m_topLine = std::clamp(m_topLine, 0, range);
    verticalScrollBar()->setValue(m_topLine);
}

// The deltas are in scroll bar units, which are text lines here and not pixels, so the position is
// read from the bar and the whole viewport is repainted.
void TObjectSelectList::scrollContentsBy(int, int)
{
    m_topLine = verticalScrollBar()->value();
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TObjectSelectList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void TObjectSelectList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A font changes the entry heights and a style can change the width of the scroll bar.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateScrollRange();
}

// The rectangle must have the width given to EntryHeight, or the text would wrap differently from
// what was measured.
void TObjectSelectList::DrawEntry(QPainter &p, const TObjectSelectListItem *item, const QRect &rect, bool hot) const
{
    const QPalette &pal = palette();
    if (hot)
        p.fillRect(rect, pal.brush(QPalette::Highlight));
    p.setPen(pal.color(hot ? QPalette::HighlightedText : QPalette::Text));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(rect, TextFlags, item->CaptionPart());
    p.setFont(font());
    p.drawText(rect, TextFlags, QString(BlanksFor(item), u' ') + item->SelectionPart());
}

void TObjectSelectList::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    int y = -m_topLine * LineHeight();
    for (int i = 0; i < m_items->Count() && y < viewport()->height(); ++i) {
        const int h = EntryHeight(m_items->Item(i), width);
        if (y + h >= 0) {
            // DrawEntry changes the font and the pen, which must not leak into the separator or
            // the next entry.
            p.save();
            DrawEntry(p, m_items->Item(i), QRect(0, y, width, h), i == m_hot);
            p.restore();
        }
        y += h;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, y, width, y);
        y += 1;
    }
}

// Walks the entries just as paintEvent does. The separator belongs to no entry: with a height of
// 14 the first covers 0 to 13, pixel 14 gives -1 and the second starts at 15.
int TObjectSelectList::EntryAt(const QPoint &pt) const
{
    const int width = viewport()->width();
    int y = -m_topLine * LineHeight();
    for (int i = 0; i < m_items->Count(); ++i) {
        const int h = EntryHeight(m_items->Item(i), width);
        if (pt.y() >= y && pt.y() < y + h)
            return i;
        y += h + 1;
    }
    return -1;
}

void TObjectSelectList::SetHot(int index)
{
    // Mouse moves within one entry stop here and cause no repaint.
    if (index == m_hot)
        return;
    m_hot = index;
    viewport()->setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void TObjectSelectList::mouseMoveEvent(QMouseEvent *event)
{
    SetHot(EntryAt(event->position().toPoint()));
}

void TObjectSelectList::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    SetHot(-1);
}

void TObjectSelectList::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? EntryAt(event->position().toPoint()) : -1;
}

void TObjectSelectList::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is used up before anything opens. A click counts only if the button is released
    // over the entry where it went down; dragging off cancels it.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == EntryAt(event->position().toPoint()))
        RunGuarded(nullptr, [&] { m_items->Item(pressed)->Pick(); });
}

// Runs for ids read from the field as well as for picked ones. On a pick it comes before
// WriteToField, so a handler should take the ids from the item, not from the field.
void TObjectSelectList::DoChanged(TObjectSelectListItem *item)
{
    if (OnChanged)
        OnChanged(this, item);
}

#include "moc_UKObjectSelectList.cpp"
