/*
 * Keeps a strip of buttons in step with the child windows of an MDI area. Window activation
 * arrives in SubWindowActivated, which finds or makes the button and lets it take the pressed
 * state; a click travels the other way, from the button to its window through ActivateOrMinimize.
 * Grouping hides similar windows' buttons behind a leader, which counts its members and remembers
 * in m_current whose caption it shows. The order of m_buttons is the order on screen, so a change
 * of that list or of a button's visibility must be followed by ArrangeWidths. When a window is
 * destroyed, RemoveButton drops its button and, if it led a group, passes the group on.
 */
#include "qvTaskBar.h"

#include "UKException.h"
#include "UKMulDiv.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <typeinfo>

namespace {

const QString ScrollTail = QStringLiteral("  >>>  ");
const QString Ellipsis = QStringLiteral("...");

void FillTriangle(QPainter &p, const QPoint &a, const QPoint &b, const QPoint &c)
{
    // The pen, brush and rendering hint are put back afterwards, because the group list goes on
    // drawing text with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({a, b, c}));
    p.restore();
}

} // namespace

// ---- button

TTaskBarButton::TTaskBarButton(QWidget *owner, TqvTaskBar *bar)
    : QToolButton(bar)
    , m_bar(bar)
{
    // The cast yields null for anything but an MDI sub window, and the check below then throws
    // before a filter or connection has been made.
    m_windowRaw = qobject_cast<QMdiSubWindow *>(owner);
    m_windowGuard = m_windowRaw;
    m_watched = m_windowRaw;
    if (!Win())
        throw Exception(QStringLiteral("Owner must be form."));
    setObjectName(QStringLiteral("TaskBarButton"));
    setCheckable(true);
    setAutoRaise(bar->Flat());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setFocusPolicy(Qt::NoFocus);
    setToolTip(Win()->toolTip());
    SetGlyph();
    // Title, icon and state changes of the window reach the button only through this filter. The
    // destructor takes it off if the guard still holds the window.
    Win()->installEventFilter(this);
    connect(this, &QToolButton::clicked, this, [this] { Clicked(); });
}

TTaskBarButton::~TTaskBarButton()
{
    if (Win())
        Win()->removeEventFilter(this);
}

// Takes the first icon that is not null: the sub window's, then the inner widget's, then the
// application's. Win() must not be null here; both callers have checked it.
void TTaskBarButton::SetGlyph()
{
    QIcon icon = Win()->windowIcon();
    if (icon.isNull() && Win()->widget())
        icon = Win()->widget()->windowIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    setIcon(QIcon(icon.pixmap(16, 16)));
}

int TTaskBarButton::AvailableWidth() const
{
    // A button 200 pixels wide leaves 200 - 5 - 28 = 167 pixels for text. ScrollStep uses the same
    // two deductions, so change them together.
    return width() - Margin - 28;
}

void TTaskBarButton::SetFullCaption(const QString &caption)
{
    // The full title is kept here and the shortened one only in the button's text, so a wider
    // button can show the lost letters again.
    m_caption = caption;
    RefreshDisplayedCaption();
}

void TTaskBarButton::RefreshDisplayedCaption()
{
    // A leader draws the caption of its current member, but measures it with its own font and
    // width.
    const TTaskBarButton *source = m_memberCount > 0 && m_current ? m_current : this;
    QString text = source->m_caption;
    const QFontMetrics fm(font());
    const int available = AvailableWidth();
    // The loop removes the character just before the dots: in "Report..." (9 characters) index 9 -
    // 3 - 1 = 5 is the "t", which gives "Repor...". If even the dots do not fit, the text stays
    // uncut.
    if (m_bar->ScrollType() == stNone) {
        if (fm.horizontalAdvance(text) > available && fm.horizontalAdvance(Ellipsis) <= available) {
            text += Ellipsis;
            while (text.size() > Ellipsis.size() && fm.horizontalAdvance(text) > available)
                text.remove(text.size() - Ellipsis.size() - 1, 1);
        }
    } else {
        // Scrolling captions are cut without dots and start again from their first character.
        while (!text.isEmpty() && fm.horizontalAdvance(text) > available)
            text.chop(1);
        m_scrollPos = 0;
    }
    setText(text);
}

void TTaskBarButton::ScrollStep()
{
    const QFontMetrics fm(font());
    const QString caption = (m_memberCount > 0 && m_current ? m_current : this)->m_caption;
    // A caption that fits stays still.
    if (fm.horizontalAdvance(caption) + Margin + 28 <= width())
        return;
    // A pause is counted in timer ticks: with m_pause = 2 the next two ticks change nothing, which
    // is 400 ms at the bar's interval of 200 ms.
    if (m_pause > 0) {
        --m_pause;
        return;
    }
    QString shown;
    // The caption and its tail run out to the left one character per tick. With an 8-character
    // caption and the 7-character tail, positions up to 14 show a remainder; at 15 nothing is
    // left, so the whole loop is shown again and rests for two ticks.
    if (m_bar->ScrollType() == stLeft) {
        ++m_scrollPos;
        const QString loop = caption + ScrollTail;
        shown = loop.mid(m_scrollPos);
        if (shown.isEmpty()) {
            m_scrollPos = 1;
            shown = loop;
            m_pause = 2;
        } else if (fm.horizontalAdvance(shown) + Margin + 28 < width())
            shown += caption;
    } else {
        // Here the text moves to and fro: characters go from the left until the rest fits, then
        // after three ticks of rest they come back one by one until position 0, where it rests for
        // two ticks and turns again.
        if (!m_scrollBack) {
            ++m_scrollPos;
            shown = caption.mid(m_scrollPos);
            if (fm.horizontalAdvance(shown) + Margin + 28 < width()) {
                m_scrollBack = true;
                m_pause = 3;
            }
        } else {
            --m_scrollPos;
            if (m_scrollPos <= 0) {
                m_scrollPos = 0;
                m_pause = 2;
                m_scrollBack = false;
            }
            shown = caption.mid(m_scrollPos);
        }
    }
    // The remainder may still be wider than the button, so its right end is cut on each step.
    const int available = AvailableWidth();
    while (!shown.isEmpty() && fm.horizontalAdvance(shown) > available)
        shown.chop(1);
    setText(shown);
}

// A checkable button has already flipped its pressed state when the click arrives. Both paths
// therefore set it again from the window that is really active.
void TTaskBarButton::Clicked()
{
    if (m_memberCount > 0) {
        // The leader keeps its pressed state; the list decides.
        setChecked(Win() && m_bar->MdiArea() && m_bar->MdiArea()->activeSubWindow() == Win());
        m_bar->ShowGroupPopup(this);
        return;
    }
    ActivateOrMinimize();
}

void TTaskBarButton::ActivateOrMinimize()
{
    if (!Win())
        return;
    QMdiArea *area = m_bar->MdiArea();
    // Without an area the window's own activation decides.
    const bool active = area ? area->activeSubWindow() == Win() : Win()->isActiveWindow();
    // The active window can itself be minimized; a click then restores it instead of minimizing it
    // once more.
    if (active) {
        if (Win()->isMinimized())
            Win()->setWindowState(m_savedState & ~Qt::WindowMinimized);
        else {
            // Only the maximized and full-screen bits are kept, so a window that was maximized
            // when it was minimized here comes back maximized.
            m_savedState = Win()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
            Win()->showMinimized();
        }
    } else {
        const bool minimized = Win()->isMinimized();
        if (minimized) {
            Win()->setWindowState(m_savedState & ~Qt::WindowMinimized);
            // With HideMinimizedMDI on, the minimized window may also be hidden, and a change of
            // state alone would not make it visible.
            Win()->show();
        }
        if (area)
            area->setActiveSubWindow(Win());
        Win()->raise();
        if (Win()->widget())
            Win()->widget()->setFocus(Qt::OtherFocusReason);
    }
    // The pressed button follows the active window, not the click.
    TTaskBarButton *pressed = m_leader ? m_leader : this;
    pressed->setChecked(area && area->activeSubWindow() == Win() && !Win()->isMinimized());
}

void TTaskBarButton::WindowActivated()
{
    // Members are hidden, so the leader carries the pressed state for the whole group.
    TTaskBarButton *leader = m_leader ? m_leader : this;
    for (TTaskBarButton *b : m_bar->Buttons())
        if (b != leader)
            b->setChecked(false);
    leader->setChecked(true);
    // Must come before the refresh, which reads m_current to choose the caption.
    leader->m_current = this;
    leader->RefreshDisplayedCaption();
}

void TTaskBarButton::WindowDeactivated()
{
    (m_leader ? m_leader : this)->setChecked(false);
}

void TTaskBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only these three modifiers count, so a release that also carries the keypad flag is still
    // taken as a plain one.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->button() == Qt::RightButton && mods == Qt::NoModifier && Win()) {
        if (QMenu *menu = Win()->systemMenu())
            menu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && mods == Qt::ShiftModifier && (m_bar->Emulate() & tbeOpera) && Win()) {
        // The base class never sees this release, so the sunken look left by the press has to be
        // cleared by hand.
        setDown(false);
        Win()->close();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

bool TTaskBarButton::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The address is compared without being dereferenced, and Win() then tells whether the window
    // is still alive. The event is never swallowed here; the base class gets it in the end.
    if (watched == m_watched && Win()
        && (type == QEvent::WindowStateChange || type == QEvent::WindowTitleChange || type == QEvent::WindowIconChange)) {
        switch (type) {
        // A window takes its picture while it is made, after it came forward and got its button.
        case QEvent::WindowIconChange:
            SetGlyph();
            break;
        case QEvent::WindowStateChange:
            // Hiding waits for the next pass of the event loop, outside the window's own handling
            // of the state change. The state is tested again there, because the window may have
            // been restored meanwhile, and using the window as context drops the call if it is
            // destroyed first.
            if (Win()->isMinimized() && m_bar->isVisible() && m_bar->HideMinimizedMDI())
                QTimer::singleShot(0, Win(), [w = Win()] {
                    if (w && w->isMinimized())
                        w->hide();
                });
            break;
        case QEvent::WindowTitleChange:
            // Without SyncCaptions the button keeps the title it got in AddButton. For a group
            // member the leader is refreshed too, as it may be showing this very caption.
            if (m_bar->SyncCaptions() && Win()->windowTitle() != m_caption) {
                setToolTip(Win()->windowTitle());
                SetFullCaption(Win()->windowTitle());
                if (m_leader)
                    m_leader->RefreshDisplayedCaption();
            }
            break;
        default:
            break;
        }
    }
    return QToolButton::eventFilter(watched, event);
}

void TTaskBarButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (m_memberCount > 0) {
        QPainter p(this);
        const int w = width();
        // The arrow marking a group points down near the right edge; on a button 120 pixels wide
        // its corners are (105, 9), (113, 9) and (109, 13).
        FillTriangle(p, QPoint(w - 15, 9), QPoint(w - 7, 9), QPoint(w - 11, 13));
    }
}

// ---- group pop-up

TTaskBarGroupPopup::TTaskBarGroupPopup(TqvTaskBar *bar)
    : QWidget(bar, Qt::Popup)
{
    setObjectName(QStringLiteral("pmGroup"));
}

void TTaskBarGroupPopup::SetItems(const QList<TItem> &items)
{
    m_items = items;
    int width = 0;
    const QFontMetrics fm(font());
    // The longest text sets the width, with 25 pixels added for the check mark's column and the
    // edge. Three items give a height of 66; an empty list still gets a size of 40 by 1.
    for (const TItem &item : items)
        width = qMax(width, fm.horizontalAdvance(item.Text) + 25);
    resize(qMax(width, 40), qMax(1, int(items.size()) * ItemHeight));
    update();
}

QRect TTaskBarGroupPopup::ItemRect(int index) const
{
    return QRect(0, index * ItemHeight, width(), ItemHeight);
}

void TTaskBarGroupPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = ItemRect(i);
        const bool hot = r.contains(mapFromGlobal(QCursor::pos())) && underMouse();
        p.fillRect(r, palette().color(hot ? QPalette::Highlight : QPalette::Window));
        if (m_items[i].Checked)
            FillTriangle(p, QPoint(3, r.top() + 7), QPoint(3, r.top() + 15), QPoint(9, r.top() + 11));
        p.setPen(palette().color(hot ? QPalette::HighlightedText : QPalette::WindowText));
        p.drawText(QRect(20, r.top() + 2, r.width() - 20, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_items[i].Text);
    }
}

void TTaskBarGroupPopup::mouseReleaseEvent(QMouseEvent *event)
{
    // A release at y = 50 gives 50 / 22 = 2, the third row. A pop-up also receives releases
    // outside itself, and y = -5 would divide to row 0, so the test against rect() below is needed
    // as well as the index range.
    const int index = int(event->position().y()) / ItemHeight;
    // The list goes away before the chosen window is brought forward and given the focus.
    hide();
    if (rect().contains(event->position().toPoint()) && index >= 0 && index < m_items.size())
        if (TTaskBarButton *b = m_items[index].Button)
            b->ActivateOrMinimize();
}

void TTaskBarGroupPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(event);
}

// ---- bar

TqvTaskBar::TqvTaskBar(QWidget *parent)
    : QFrame(parent)
    , m_popup(new TTaskBarGroupPopup(this))
{
    setObjectName(QStringLiteral("qvTaskBar"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The preferred width is an eighth of the primary screen: 240 on a screen 1920 wide, 100 when
    // there is no screen.
    m_buttonWidth = (screen ? screen->geometry().width() : 800) / 8;
    // Equal colours mean no gradient, so a new bar is painted plain.
    m_color1 = m_color2 = palette().color(QPalette::Button);
    setAutoFillBackground(false);
}

TqvTaskBar::~TqvTaskBar()
{
    // RemoveButton reads this flag and leaves out the layout while the bar is going down.
    m_destroying = true;
    delete m_timer;
    m_timer = nullptr;
}

void TqvTaskBar::SetMdiArea(QMdiArea *area)
{
    // The former area stops driving the bar, but the buttons made for its windows stay.
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (area)
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) { SubWindowActivated(w); });
}

void TqvTaskBar::SubWindowActivated(QMdiSubWindow *window)
{
    // A null window means that no child window is active, so no button stays pressed.
    if (!window) {
        for (TTaskBarButton *b : std::as_const(m_buttons))
            b->WindowDeactivated();
        return;
    }
    TTaskBarButton *button = FindButton(window);
    if (!button && m_autoCreate)
        button = AddButton(window);
    if (button)
        button->WindowActivated();
}

bool TqvTaskBar::IsSimilar(QMdiSubWindow *form1, QMdiSubWindow *form2) const
{
    // A handler, when set, decides alone. The result starts as false, so a handler that leaves it
    // untouched answers "not similar".
    if (IsSimilarGroup) {
        bool result = false;
        IsSimilarGroup(const_cast<TqvTaskBar *>(this), form1, form2, result);
        return result;
    }
    // The classes of the forms inside; the frames are all of one class.
    const QWidget *w1 = form1->widget() ? form1->widget() : form1;
    const QWidget *w2 = form2->widget() ? form2->widget() : form2;
    // typeid on the dereferenced pointer gives the real class of the object, not QWidget, so two
    // windows match when their contents are of the same class.
    return QString::fromLatin1(typeid(*w1).name()).compare(QString::fromLatin1(typeid(*w2).name()), Qt::CaseInsensitive) ==
           0;
}

TTaskBarButton *TqvTaskBar::AddButton(QWidget *form)
{
    auto *window = qobject_cast<QMdiSubWindow *>(form);
    TTaskBarButton *leader = nullptr;
    // Only buttons without a leader are candidates. This keeps groups one level deep: a member
    // points straight at its leader and never leads others.
    if (m_groupSimilar && window)
        for (TTaskBarButton *b : std::as_const(m_buttons))
            if (!b->m_leader && b->Win() && IsSimilar(b->Win(), window)) {
                leader = b;
                break;
            }
    // The constructor throws if the form is not a sub window, so window is not null from here on.
    auto *button = new TTaskBarButton(form, this);
    // RemoveButton looks the pointer up in m_buttons before it uses it, so a button already taken
    // out is ignored.
    connect(window, &QObject::destroyed, this, [this, button] { RemoveButton(button); });
    m_buttons.append(button);
    button->resize(m_buttonWidth, contentsRect().height());
    // Visibility has to be settled before ArrangeWidths, which counts the buttons that are not
    // hidden. The new window is taken as the active one, so its button or its leader becomes the
    // pressed one.
    if (leader) {
        button->hide();
        ++leader->m_memberCount;
        leader->m_current = button;
        button->m_leader = leader;
        for (TTaskBarButton *b : std::as_const(m_buttons))
            b->setChecked(b == leader);
    } else {
        for (TTaskBarButton *b : std::as_const(m_buttons))
            b->setChecked(b == button);
        button->show();
    }
    button->SetFullCaption(window->windowTitle());
    // The leader already points at the new member, but its caption exists only since the line
    // above.
    if (leader) {
        leader->RefreshDisplayedCaption();
        leader->update();
    }
    // The handler sees the button with its caption and group in place, but before the widths are
    // shared out again.
    if (OnAddButton)
        OnAddButton(this, button);
    ArrangeWidths();
    PlaceButtons();
    return button;
}

TTaskBarButton *TqvTaskBar::FindButton(const QWidget *form) const
{
    for (TTaskBarButton *b : m_buttons)
        if (b->Win() == form)
            return b;
    return nullptr;
}

void TqvTaskBar::RemoveButton(TTaskBarButton *button)
{
    const qsizetype index = m_buttons.indexOf(button);
    if (index < 0)
        return;
    m_buttons.removeAt(index);
    if (TTaskBarButton *leader = button->m_leader) {
        --leader->m_memberCount;
        // If the leader was showing the removed member, it goes back to its own caption.
        if (leader->m_current == button)
            leader->m_current = leader;
        leader->RefreshDisplayedCaption();
        leader->update();
    } else if (button->m_memberCount > 0) {
        // The group goes on under its first member, at the leader's place.
        TTaskBarButton *heir = nullptr;
        for (TTaskBarButton *b : std::as_const(m_buttons))
            if (b->m_leader == button) {
                // For example, leader A has members B, C and D and goes away: B takes A's index,
                // becomes visible and leads C and D, with a member count of 2.
                if (!heir) {
                    heir = b;
                    heir->m_leader = nullptr;
                    heir->m_memberCount = 0;
                    heir->m_current = heir;
                    m_buttons.removeOne(heir);
                    m_buttons.insert(index, heir);
                    heir->show();
                    heir->setChecked(true);
                } else {
                    b->m_leader = heir;
                    ++heir->m_memberCount;
                }
            }
        // The new leader goes on showing the member that was current. If A was showing C, B now
        // shows C; if A was showing itself or B, B shows itself.
        if (heir && button->m_current && button->m_current != button && button->m_current != heir)
            heir->m_current = button->m_current;
        if (heir)
            heir->RefreshDisplayedCaption();
    }
    // The button lives on until deleteLater takes effect, while its window is already being
    // destroyed. With these cleared, Win() gives null and neither a late event nor the destructor
    // touches the window.
    button->m_windowGuard = nullptr;
    button->m_windowRaw = nullptr;
    button->m_watched = nullptr;
    button->hide();
    button->deleteLater();
    if (!m_destroying) {
        ArrangeWidths();
        PlaceButtons();
    }
}

void TqvTaskBar::ArrangeWidths()
{
    int n = 0;
    for (TTaskBarButton *b : std::as_const(m_buttons))
        if (!b->isHidden())
            ++n;
    if (n == 0)
        return;
    // The set width is an upper limit. On a bar 1000 wide without border, three buttons of 240
    // keep their width, as 1000 / 3 = 333; five shrink to 200.
    const int width = qMin(m_buttonWidth, (this->width() - 2 * m_borderWidth) / n);
    // Every visible button, not only the first: a button just added has the full width.
    bool same = true;
    for (TTaskBarButton *b : std::as_const(m_buttons))
        if (!b->isHidden() && b->width() != width)
            same = false;
    // At an unchanged width the captions are left alone, since refreshing them would send
    // scrolling ones back to the start. Positions are still set, because the order or visibility
    // may have changed.
    if (same) {
        PlaceButtons();
        return;
    }
    // Hidden members are resized too, so they have the right width when they are shown later.
    for (TTaskBarButton *b : std::as_const(m_buttons)) {
        b->resize(width, b->height());
        b->RefreshDisplayedCaption();
    }
    PlaceButtons();
}

void TqvTaskBar::PlaceButtons()
{
    int x = m_borderWidth;
    const int h = height() - 2 * m_borderWidth;
    // Hidden buttons take no space, so the visible ones stand side by side without gaps.
    for (TTaskBarButton *b : std::as_const(m_buttons)) {
        if (b->isHidden())
            continue;
        b->setGeometry(x, m_borderWidth, b->width(), h);
        x += b->width();
    }
}

void TqvTaskBar::ShowGroupPopup(TTaskBarButton *leader)
{
    QList<TTaskBarGroupPopup::TItem> items;
    const QMdiSubWindow *active = m_area ? m_area->activeSubWindow() : nullptr;
    const auto item = [&](TTaskBarButton *b) {
        items.append({b, b->m_caption, b->Win() && b->Win() == active});
    };
    item(leader);
    for (TTaskBarButton *b : std::as_const(m_buttons))
        if (b->m_leader == leader)
            item(b);
    m_popup->SetItems(items);
    const QPoint origin = leader->mapToGlobal(QPoint(0, 0));
    // The list opens upwards: for three items its top lies 3 * 22 + 7 = 73 pixels above the
    // button's.
    m_popup->move(origin.x(), origin.y() - TTaskBarGroupPopup::ItemHeight * int(items.size()) - 7);
    m_popup->show();
}

void TqvTaskBar::Select(TTaskBarButton *button)
{
    // SetGroupSimilar passes null when no button was pressed; the selection then stays as it is.
    if (!button)
        return;
    TTaskBarButton *leader = button->m_leader ? button->m_leader : button;
    for (TTaskBarButton *b : std::as_const(m_buttons))
        b->setChecked(b == leader);
    leader->m_current = button;
    leader->RefreshDisplayedCaption();
}

void TqvTaskBar::SetGroupSimilar(bool value)
{
    if (m_groupSimilar == value)
        return;
    m_groupSimilar = value;
    // The window shown by the pressed button is noted before the groups change, so that it can be
    // selected again under the new arrangement.
    TTaskBarButton *remembered = nullptr;
    for (TTaskBarButton *b : std::as_const(m_buttons))
        if (b->isChecked()) {
            remembered = b->m_current ? b->m_current : b;
            break;
        }
    if (value) {
        for (qsizetype i = 0; i < m_buttons.size(); ++i) {
            TTaskBarButton *b = m_buttons[i];
            // Only earlier buttons are searched, so the first of its kind becomes the leader. In
            // the order A1, B1, A2, A3, both A2 and A3 go under A1, whose count becomes 2.
            for (qsizetype j = 0; j < i; ++j) {
                TTaskBarButton *earlier = m_buttons[j];
                if (!earlier->m_leader && earlier->Win() && b->Win() && IsSimilar(earlier->Win(), b->Win())) {
                    b->hide();
                    b->m_leader = earlier;
                    ++earlier->m_memberCount;
                    break;
                }
            }
        }
    } else {
        for (TTaskBarButton *b : std::as_const(m_buttons)) {
            b->show();
            b->m_leader = nullptr;
            b->m_memberCount = 0;
            b->m_current = b;
        }
    }
    for (TTaskBarButton *b : std::as_const(m_buttons)) {
        b->RefreshDisplayedCaption();
        b->update();
    }
    // Comes after the regrouping, because Select looks up the button's present leader.
    Select(remembered);
    ArrangeWidths();
}

void TqvTaskBar::SetAutoCreateButtons(bool value)
{
    m_autoCreate = value;
}

void TqvTaskBar::SetButtonWidth(int value)
{
    m_buttonWidth = value;
    ArrangeWidths();
}

void TqvTaskBar::SetFlat(bool value)
{
    m_flat = value;
    for (TTaskBarButton *b : std::as_const(m_buttons))
        b->setAutoRaise(value);
}

void TqvTaskBar::SetScrollType(TScrollType value)
{
    // Stored first, because the refresh asks the bar for the scroll type to choose between dots
    // and a plain cut.
    m_scrollType = value;
    RefreshAllCaptions();
    // The old timer always goes, so there is never more than one, and a null m_timer is what
    // IsScrolling reports as not scrolling.
    delete m_timer;
    m_timer = nullptr;
    if (value == stLeft || value == stLeftRight) {
        m_timer = new QTimer(this);
        m_timer->setInterval(200);
        connect(m_timer, &QTimer::timeout, this, [this] { ScrollCaptions(); });
        m_timer->start();
    }
}

void TqvTaskBar::ScrollCaptions()
{
    for (TTaskBarButton *b : std::as_const(m_buttons))
        b->ScrollStep();
}

void TqvTaskBar::RefreshAllCaptions()
{
    for (TTaskBarButton *b : std::as_const(m_buttons))
        b->RefreshDisplayedCaption();
}

void TqvTaskBar::SetHideMinimizedMDI(bool value)
{
    m_hideMinimized = value;
    // Minimized windows are hidden only while the bar is visible, as its buttons are the way to
    // get them back.
    FollowMinimized(value && isVisible());
}

void TqvTaskBar::FollowMinimized(bool hide)
{
    for (TTaskBarButton *b : std::as_const(m_buttons)) {
        QMdiSubWindow *w = b->Win();
        // Hiding does not clear the minimized state, so this test also finds the windows hidden
        // earlier when they are to be shown again.
        if (!w || !w->isMinimized())
            continue;
        if (hide)
            w->hide();
        else
            w->showMinimized();
    }
}

void TqvTaskBar::SetColor1(const QColor &value)
{
    m_color1 = value;
    update();
}

void TqvTaskBar::SetColor2(const QColor &value)
{
    m_color2 = value;
    update();
}

void TqvTaskBar::SetGradOrientation(TGradOrientation value)
{
    m_gradOrientation = value;
    update();
}

void TqvTaskBar::SetBorderWidth(int value)
{
    m_borderWidth = value;
    ArrangeWidths();
}

void TqvTaskBar::paintEvent(QPaintEvent *event)
{
    if (m_color1 == m_color2 || m_gradOrientation == goNone) {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        QFrame::paintEvent(event);
        return;
    }
    QPainter p(this);
    const bool vertical = m_gradOrientation == goVertical;
    const int n = vertical ? height() : width();
    // A bar one pixel long would make the divisor n - 1 zero, hence the test. The first line has
    // the first colour and line n - 1 the second.
    const auto channel = [n](int from, int to, int i) { return n > 1 ? from + MulDiv(to - from, i, n - 1) : from; };
    for (int i = 0; i < n; ++i) {
        const QColor c(channel(m_color1.red(), m_color2.red(), i), channel(m_color1.green(), m_color2.green(), i),
                       channel(m_color1.blue(), m_color2.blue(), i));
        if (vertical)
            p.fillRect(0, i, width(), 1, c);
        else
            p.fillRect(i, 0, 1, height(), c);
    }
}

void TqvTaskBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    ArrangeWidths();
    PlaceButtons();
}

void TqvTaskBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Windows minimized while the bar was hidden were left visible by eventFilter; they are hidden
    // now.
    if (m_hideMinimized)
        FollowMinimized(true);
}

void TqvTaskBar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Without the bar there is no button to restore them, so the hidden windows return in their
    // minimized form.
    if (m_hideMinimized)
        FollowMinimized(false);
}

#include "moc_qvTaskBar.cpp"
