#pragma once
// What every window owes a person, checked on any widget tree: the focus on a
// visible field, texts and columns shown whole, no English words, no window
// without its own picture. Each check answers its findings as texts that name
// the widget ("objectName: what"), so that a sweep over many windows can say
// which window and which widget failed.

#include "UDBEditorLookup.h"
#include "UKBalloonHint.h"
#include "PaintedTextRecorder.h"
#include "UKDBGrid.h"
#include "WindowTestSupport.h"

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QHelpEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionTitleBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace WindowSweep {

// The items of a menu bar's menus in their order, each action once.
inline QList<QAction *> MenuActions(const QWidget *menuBar)
{
    QList<QAction *> actions;
    std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *a : menu->actions())
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator() && !a->objectName().isEmpty() && !actions.contains(a))
                actions << a;
    };
    for (QAction *top : menuBar->actions())
        if (top->menu())
            collect(top->menu());
    return actions;
}

// The widget's name for a finding: its objectName, else its class and the nearest named parent.
inline QString NameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return name + QStringLiteral(" in ") + p->objectName();
    return name;
}

// Widgets of the tree that a person sees.
template <class W>
QList<W *> VisibleOf(QWidget *root)
{
    QList<W *> found;
    if (auto *self = qobject_cast<W *>(root); self && root->isVisible())
        found << self;
    for (W *w : root->findChildren<W *>())
        if (w->isVisible())
            found << w;
    return found;
}

inline bool IsTextField(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QTextEdit *>(w))
        return !e->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w);
}

// A field of the window a person may type or choose in (buttons and tab bars are none).
inline bool IsField(const QWidget *w)
{
    if (qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w) || qobject_cast<const QTabBar *>(w))
        return false;
    if (w->property("readOnly").toBool())
        return false;
    return true;
}

// The fields of the window in Tab order that take the keyboard.
inline QList<QWidget *> TabFields(QWidget *window)
{
    QList<QWidget *> fields;
    int left = 3000;
    for (QWidget *w = window->nextInFocusChain(); w && w != window && left > 0; w = w->nextInFocusChain(), --left)
        if (window->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            IsField(w))
            fields << w;
    return fields;
}

// The first editable field a card or dialog should open on: the first text, number
// or choice field in Tab order, else the first field of any kind.
inline QWidget *FirstEditableField(QWidget *window)
{
    const QList<QWidget *> fields = TabFields(window);
    for (QWidget *w : fields)
        if (IsTextField(w))
            return w;
    return fields.isEmpty() ? nullptr : fields.first();
}

// The widget itself, or the editor of the field it belongs to (a combo box's line, a
// grid's cell editor) counts as the same place.
inline bool FocusIsIn(const QWidget *focus, const QWidget *place)
{
    return focus && place && (focus == place || place->isAncestorOf(focus));
}

// ---- Texts shown whole ----

inline QString PlainText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
    {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

inline QString WithoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widget lies inside a list or grid (a cell's editor, its viewport).
inline bool InItemView(const QWidget *w)
{
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// Labels, buttons, check boxes, group boxes and tabs that cut their text.
inline QStringList CutTextFindings(QWidget *window)
{
    QStringList findings;
    for (QLabel *l : VisibleOf<QLabel>(window))
    {
        if (l->wordWrap() || !l->pixmap().isNull() || l->text().isEmpty())
            continue;
        const QString text = PlainText(l->text(), l->textFormat());
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
        {
            const QString shown = WithoutMnemonics(line);
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(shown));
            if (l->fontMetrics().horizontalAdvance(shown) > room)
                findings << QStringLiteral("%1: the label \"%2\" is cut (%3 of %4 pixels)")
                                .arg(NameOf(l), shown)
                                .arg(room)
                                .arg(l->fontMetrics().horizontalAdvance(shown));
        }
        // A widget stacked over the text hides its end as surely as a narrow label.
        if (QWidget *parent = l->parentWidget(); parent && !(l->alignment() & (Qt::AlignRight | Qt::AlignHCenter)))
        {
            const QRect textRect(l->geometry().topLeft(), QSize(std::min(widest, room), l->height()));
            bool above = false;
            for (QObject *child : parent->children())
            {
                if (child == l)
                {
                    above = true;
                    continue;
                }
                auto *w = qobject_cast<QWidget *>(child);
                if (above && w && w->isVisible() && !w->isWindow() && w->geometry().intersects(textRect))
                    findings << QStringLiteral("%1: the label \"%2\" is covered by %3")
                                    .arg(NameOf(l), WithoutMnemonics(text), NameOf(w));
            }
        }
    }
    for (QAbstractButton *b : VisibleOf<QAbstractButton>(window))
    {
        const QString text = WithoutMnemonics(b->text());
        if (text.isEmpty() || qobject_cast<QToolButton *>(b))
            continue;
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
        {
            if (b->width() < b->sizeHint().width())
                findings << QStringLiteral("%1: the text \"%2\" is cut (%3 of %4 pixels)")
                                .arg(NameOf(b), text)
                                .arg(b->width())
                                .arg(b->sizeHint().width());
            continue;
        }
        if (auto *p = qobject_cast<QPushButton *>(b))
        {
            QStyleOptionButton option;
            option.initFrom(p);
            option.text = p->text();
            option.icon = p->icon();
            option.iconSize = p->iconSize();
            const QRect contents = p->style()->subElementRect(QStyle::SE_PushButtonContents, &option, p);
            int need = p->fontMetrics().horizontalAdvance(text);
            if (!p->icon().isNull())
                need += p->iconSize().width() + 4;
            if (p->menu())
                need += p->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, p);
            if (contents.width() < need)
                findings << QStringLiteral("%1: the button \"%2\" is cut (%3 of %4 pixels)")
                                .arg(NameOf(p), text)
                                .arg(contents.width())
                                .arg(need);
        }
    }
    for (QGroupBox *g : VisibleOf<QGroupBox>(window))
    {
        const QString title = WithoutMnemonics(g->title());
        if (title.trimmed().isEmpty())
            continue;
        QFont font = g->font();
        const int need = QFontMetrics(font).horizontalAdvance(title) + 2 * 8 + (g->isCheckable() ? 20 : 0);
        if (g->width() < need)
            findings << QStringLiteral("%1: the group title \"%2\" is cut").arg(NameOf(g), title.trimmed());
    }
    for (QTabBar *bar : VisibleOf<QTabBar>(window))
        for (int i = 0; i < bar->count(); ++i)
        {
            const QString text = WithoutMnemonics(bar->tabText(i));
            const int need = bar->fontMetrics().horizontalAdvance(text) +
                             bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            // A bar that shortens its tabs with "…" may, where the tab's tooltip tells it whole.
            const bool told = bar->elideMode() != Qt::ElideNone && bar->tabToolTip(i) == bar->tabText(i);
            // A tab wider than its bar is never seen whole, however the bar scrolls.
            const bool cut = (bar->tabRect(i).width() < need || bar->tabRect(i).width() > bar->width()) && !told;
            // A bar pressed lower than its tabs shows none of them.
            const bool hidden = bar->height() < bar->tabRect(i).height();
            if (bar->isTabVisible(i) && (cut || hidden))
                findings << QStringLiteral("%1: the tab \"%2\" is cut").arg(NameOf(bar), text);
        }
    return findings;
}

// A combo box's or spin box's own line edit: judged and drawn as its box.
inline bool IsBoxsOwnLineEdit(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) && (qobject_cast<const QComboBox *>(w->parentWidget()) ||
                                                  qobject_cast<const QAbstractSpinBox *>(w->parentWidget()));
}

// One step of a walk up the parents: Rect, in Child's coordinates, taken into its parent P's.
// Where P is a scrolled area's viewport only the part inside it stays (what lies beyond
// scrolls into it), and the answer is true.
inline bool MapIntoParent(QRect &rect, const QWidget *child, const QWidget *p)
{
    rect.translate(child->pos());
    const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
    if (!area || area->viewport() != p)
        return false;
    rect = rect.intersected(p->rect());
    return true;
}

// Fields and buttons that a panel too small for them cuts: a splitter pressed below
// its panes' least sizes, a layout squeezed by its window. Within a scrolled area
// a person can reach the rest, so only the part in its viewport counts further up.
inline QStringList CutFieldFindings(QWidget *window)
{
    QStringList findings;
    for (QWidget *w : VisibleOf<QWidget>(window))
    {
        if (!IsTextField(w) && !qobject_cast<QAbstractButton *>(w))
            continue;
        if (IsBoxsOwnLineEdit(w))
            continue;
        QRect r = w->rect();
        const QWidget *child = w;
        for (const QWidget *p = w->parentWidget(); p && child != window; child = p, p = p->parentWidget())
        {
            // The viewport itself must show what it holds.
            if (MapIntoParent(r, child, p))
            {
                if (r.isEmpty())
                    break;
                continue;
            }
            const QRect shown = r.intersected(p->rect());
            if (shown.width() < r.width() - 2 || shown.height() < r.height() - 2)
            {
                findings << QStringLiteral("%1 is cut by %2 (%3 of %4 pixels wide, %5 of %6 high)")
                                .arg(NameOf(w), NameOf(p))
                                .arg(shown.width())
                                .arg(r.width())
                                .arg(shown.height())
                                .arg(r.height());
                break;
            }
            r = shown;
        }
    }
    return findings;
}

// Controls drawn past the edge of their window: a panel widened beyond the window by its own
// code is cut off by the window while no parent of its own looks squeezed. Each control is taken
// where it is drawn, mapped to its window (a child window of the area, else the window of its
// own), and must lie in the part of that window in sight. Only a scrolled area's viewport may
// hide it: what lies beyond the viewport scrolls into it.
inline QStringList OutOfSightFindings(QWidget *window)
{
    QStringList findings;
    for (QWidget *w : VisibleOf<QWidget>(window))
    {
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *frame = qobject_cast<const QFrame *>(w);
        const bool control = IsTextField(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                             qobject_cast<QGroupBox *>(w) || qobject_cast<QTabWidget *>(w) ||
                             (label ? !label->text().trimmed().isEmpty()
                                    : frame && frame->frameShape() != QFrame::NoFrame);
        if (!control || w->width() <= 0 || w->height() <= 0)
            continue;
        if (IsBoxsOwnLineEdit(w))
            continue;
        QRect r = w->rect();
        const QWidget *child = w;
        const QWidget *top = nullptr;
        for (const QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        {
            if (child->isWindow() || qobject_cast<const QMdiSubWindow *>(child))
            {
                top = child;
                break;
            }
            if (MapIntoParent(r, child, p) && r.isEmpty())
                break;
        }
        if (!top && (child->isWindow() || qobject_cast<const QMdiSubWindow *>(child)))
            top = child;
        if (!top || r.isEmpty())
            continue;
        // The part of the window in sight: a child window's contents within the area's viewport,
        // a window of its own on its screen.
        QRect sight = top->rect();
        if (const auto *sub = qobject_cast<const QMdiSubWindow *>(top))
        {
            if (sub->widget())
                sight = sub->widget()->geometry();
            if (const QWidget *viewport = sub->parentWidget())
                sight = sight.intersected(viewport->rect().translated(-sub->pos()));
        }
        else if (const QScreen *screen = top->screen())
            sight = sight.intersected(screen->geometry().translated(-top->geometry().topLeft()));
        const QRect shown = r.intersected(sight);
        if (shown.width() < r.width() - 1 || shown.height() < r.height() - 1)
        {
            QStringList edges;
            if (r.right() > sight.right() + 1)
                edges << QStringLiteral("its right edge by %1 pixels").arg(r.right() - sight.right());
            if (r.left() < sight.left() - 1)
                edges << QStringLiteral("its left edge by %1 pixels").arg(sight.left() - r.left());
            if (r.bottom() > sight.bottom() + 1)
                edges << QStringLiteral("its bottom edge by %1 pixels").arg(r.bottom() - sight.bottom());
            if (r.top() < sight.top() - 1)
                edges << QStringLiteral("its top edge by %1 pixels").arg(sight.top() - r.top());
            findings << QStringLiteral("%1 reaches past the window \"%2\" (%3; %4 of %5 pixels wide, %6 of %7 high in sight)")
                            .arg(NameOf(w), top->windowTitle(), edges.join(QStringLiteral(", ")))
                            .arg(shown.width())
                            .arg(r.width())
                            .arg(shown.height())
                            .arg(r.height());
        }
    }
    return findings;
}

// Options, fields and labels drawn over one another: a group pressed lower than its items
// stacks them into strips no one can read. Each is taken where it is drawn (within its
// parents), and a check box or radio button lower than its text is cut as well.
inline QStringList OverlapFindings(QWidget *window)
{
    QStringList findings;
    struct TDrawn
    {
        QWidget *Widget;
        QRect Rect;
    };
    QList<TDrawn> drawn;
    for (QWidget *w : VisibleOf<QWidget>(window))
    {
        const bool option = qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w);
        if (!option && !qobject_cast<QPushButton *>(w) && !qobject_cast<QLabel *>(w) && !IsTextField(w))
            continue;
        // A combo box's or spin box's own line edit is drawn as its box.
        if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget()) ||
                                             qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        for (QWidget *p = w->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget())
            r = r.intersected(QRect(p->mapTo(window, QPoint(0, 0)), p->size()));
        if (r.isEmpty())
            continue;
        if (option && !WithoutMnemonics(static_cast<QAbstractButton *>(w)->text()).isEmpty() &&
            r.height() < w->sizeHint().height())
            findings << QStringLiteral("%1: the option \"%2\" shows %3 of its %4 pixels' height")
                            .arg(NameOf(w), WithoutMnemonics(static_cast<QAbstractButton *>(w)->text()))
                            .arg(r.height())
                            .arg(w->sizeHint().height());
        for (const TDrawn &other : std::as_const(drawn))
            if (!other.Widget->isAncestorOf(w) && !w->isAncestorOf(other.Widget) &&
                other.Rect.intersected(r).width() > 1 && other.Rect.intersected(r).height() > 1)
                findings << QStringLiteral("%1 is drawn over %2").arg(NameOf(w), NameOf(other.Widget));
        drawn.append({w, r});
    }
    return findings;
}

// A field whose text the person chose rather than typed (a lookup's name, a sum, a
// read-only value, a combo box's choice) cannot be scrolled through with the keys
// while reading; it must show its text whole. A cell's editor is the grid's matter.
inline QStringList CutValueFindings(QWidget *window)
{
    QStringList findings;
    for (QLineEdit *e : VisibleOf<QLineEdit>(window))
    {
        if (e->text().isEmpty() || InItemView(e) || e->echoMode() != QLineEdit::Normal ||
            qobject_cast<QComboBox *>(e->parentWidget()) || qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            continue;
        const QByteArray cls = e->metaObject()->className();
        // A card's name field shows the name the object is known by, read as often as a chosen one.
        const bool chosen = qobject_cast<TDBEditorCustomLookup *>(e) || cls == "TDBEditorNumeric" ||
                            cls == "TDBDateEdit" || e->isReadOnly() || e->objectName() == QLatin1String("edName");
        if (!chosen)
            continue;
        QStyleOptionFrame option;
        option.initFrom(e);
        option.rect = e->rect();
        option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        const QMargins margins = e->textMargins();
        // The line edit keeps two pixels on each side of its text.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width() -
                         margins.left() - margins.right() - 2 * 2;
        const int need = e->fontMetrics().horizontalAdvance(e->text());
        if (need > room)
            findings << QStringLiteral("%1: the field shows \"%2\" cut (%3 of %4 pixels)")
                            .arg(NameOf(e), e->text())
                            .arg(room)
                            .arg(need);
    }
    for (QComboBox *c : VisibleOf<QComboBox>(window))
    {
        if (c->currentText().isEmpty() || InItemView(c))
            continue;
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        option.frame = c->hasFrame();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
        const int need = c->fontMetrics().horizontalAdvance(c->currentText()) + (c->isEditable() ? 2 * 2 : 0);
        if (need > field.width())
            findings << QStringLiteral("%1: the box shows \"%2\" cut (%3 of %4 pixels)")
                            .arg(NameOf(c), c->currentText())
                            .arg(field.width())
                            .arg(need);
    }
    return findings;
}

// The title as a window's title bar draws it. A child window of the area paints its own
// title bar (a maximised one has none: the area's window names it). A window of its own
// gets the desktop's frame, which the offscreen platform does not draw: the style draws
// that title bar at the window's whole width, as it draws a child window's.
inline QString ShownTitle(QWidget *window)
{
    PaintedText::TRecorder device(window->logicalDpiX(), window->frameGeometry().size());
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window)) {
        // Its own painting only, not the form inside it.
        sub->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    } else {
        QStyleOptionTitleBar option; // every part of the bar
        option.initFrom(window);
        option.text = window->windowTitle();
        option.titleBarFlags = window->windowFlags();
        option.rect = QRect(0, 0, window->frameGeometry().width(),
                            window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
        QPainter painter(&device);
        painter.setFont(window->font());
        window->style()->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, window);
    }
    // The style may draw the title twice, its shadow first; a run the clip cuts shows only in part.
    QStringList shown;
    for (const PaintedText::TRun &run : device.Runs)
        if (run.Shown.width() >= run.Rect.width() - 0.5 && !shown.contains(run.Text))
            shown << run.Text;
    return shown.join(QString());
}

// Whether the title of a child window of the area is drawn whole in its title bar.
inline bool TitleFits(QMdiSubWindow *sub)
{
    return sub->isMaximized() || ShownTitle(sub) == sub->windowTitle();
}

// Whether a window of its own (a dialog) has its title drawn whole in its frame's title bar.
inline bool TopLevelTitleFits(QWidget *window)
{
    return ShownTitle(window) == window->windowTitle();
}

// ---- Choices ----

// Radio buttons that choose among themselves (the visible ones of one parent) with none of
// them checked: the window shows no value where its field always holds one.
inline QStringList UncheckedRadioGroupFindings(QWidget *window)
{
    QStringList findings;
    QList<QWidget *> parents;
    for (QRadioButton *b : VisibleOf<QRadioButton>(window))
        if (b->autoExclusive() && b->parentWidget() && !parents.contains(b->parentWidget()))
            parents << b->parentWidget();
    for (QWidget *parent : std::as_const(parents))
    {
        QStringList texts;
        bool checked = false;
        for (QRadioButton *b : parent->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (b->isVisible() && b->autoExclusive())
            {
                texts << WithoutMnemonics(b->text());
                checked = checked || b->isChecked();
            }
        if (texts.size() > 1 && !checked)
            findings << QStringLiteral("%1: none of \"%2\" is chosen").arg(NameOf(parent), texts.join(QStringLiteral("\", \"")));
    }
    return findings;
}

// ---- Columns ----

enum TColumnKind
{
    ckText,
    ckDate,
    ckMoney
};

inline TColumnKind KindOfText(const QString &text)
{
    static const QRegularExpression date(QStringLiteral(R"(^(\d{2}\.\d{2}\.\d{4})?( ?\d{1,2}:\d{2}(:\d{2})?)?$)"));
    static const QRegularExpression money(
        QStringLiteral(R"(^[^\d\s]{0,4}\s?[-−]?\d{1,3}([ \x{00A0}\x{202F}]?\d{3})*(,\d+)?\s?[^\d\s]{0,5}$)"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return ckText;
    if (date.match(t).hasMatch())
        return ckDate;
    if (money.match(t).hasMatch())
        return ckMoney;
    return ckText;
}

// The least width of a column that shows the text whole.
inline int NeedOfText(const QTableView *view, const QString &text, bool bold, bool title)
{
    if (text.isEmpty())
        return 0;
    const int start = QFontMetrics(view->font()).horizontalAdvance(text) / 2;
    for (int w = start; w < start + 4000; ++w)
        if (WindowTest::TextFitsColumn(view, text, w, bold, title))
            return w;
    return start + 4000;
}

struct TColumnNeed
{
    int Column = 0;
    QString Title;
    int Width = 0;
    int TitleNeed = 0;
    int CellNeed = 0;
    QString WidestCell;
    int WidestRow = -1;
    TColumnKind Kind = ckText;
};

// The visible columns of a table with what their titles and visible cells need.
inline QList<TColumnNeed> ColumnNeeds(const QTableView *view)
{
    QList<TColumnNeed> needs;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return needs;
    const QHeaderView *header = view->horizontalHeader();
    const int first = std::max(0, view->rowAt(0));
    int last = view->rowAt(view->viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    for (int c = 0; c < model->columnCount(); ++c)
    {
        if (header->isSectionHidden(c) || view->isColumnHidden(c))
            continue;
        TColumnNeed need;
        need.Column = c;
        need.Title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        need.Width = view->columnWidth(c);
        if (header->isVisible())
        {
            need.TitleNeed = NeedOfText(view, need.Title, false, true);
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
                need.TitleNeed += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        }
        bool anyText = false, allDates = true, allMoney = true;
        for (int r = first; r <= last && r < model->rowCount(); ++r)
        {
            const QModelIndex index = model->index(r, c);
            if (view->isRowHidden(r))
                continue;
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant font = model->data(index, Qt::FontRole);
            const bool bold = font.isValid() && font.value<QFont>().bold();
            int cell = NeedOfText(view, text, bold, false);
            const QVariant icon = model->data(index, Qt::DecorationRole);
            if (icon.isValid() && !icon.isNull())
                cell += view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
            if (cell > need.CellNeed)
            {
                need.CellNeed = cell;
                need.WidestCell = text;
                need.WidestRow = r;
            }
            anyText = true;
            const TColumnKind kind = KindOfText(text);
            allDates = allDates && kind == ckDate;
            allMoney = allMoney && kind == ckMoney;
        }
        need.Kind = !anyText ? ckText : allDates ? ckDate : allMoney ? ckMoney : ckText;
        needs << need;
    }
    return needs;
}

// A long free text may stop at a readable width (forty characters) when its cell
// tells the whole text in its tooltip, and the grid has no room left beside it.
inline bool CutCellToldWhole(const QTableView *view, const TColumnNeed &need)
{
    if (need.WidestRow < 0 || view->viewport()->width() - view->horizontalHeader()->length() > 2)
        return false;
    const QModelIndex index = view->model()->index(need.WidestRow, need.Column);
    return index.data(Qt::ToolTipRole).toString() == need.WidestCell &&
           need.Width >= 40 * view->fontMetrics().averageCharWidth();
}

// With no stored layout every visible column shows its title and the cells of its first
// screen whole: a table scrolls sideways rather than cut a text. Only a table that cannot
// scroll sideways and has no room for all lets its text columns give way.
inline QStringList CutColumnFindings(QWidget *window)
{
    QStringList findings;
    for (QTableView *view : VisibleOf<QTableView>(window))
    {
        if (!view->model() || view->viewport()->width() < 20)
            continue;
        const QList<TColumnNeed> needs = ColumnNeeds(view);
        int sum = 0;
        for (const TColumnNeed &n : needs)
            sum += std::max(n.TitleNeed, n.CellNeed);
        const bool roomForAll = sum <= view->viewport()->width() ||
                                view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        for (const TColumnNeed &n : needs)
        {
            if (!roomForAll && n.Kind == ckText)
                continue;
            if (n.Width < n.TitleNeed)
                findings << QStringLiteral("%1: the title of column \"%2\" is cut (%3 of %4 pixels)")
                                .arg(NameOf(view), n.Title)
                                .arg(n.Width)
                                .arg(n.TitleNeed);
            if (n.Width < n.CellNeed && !CutCellToldWhole(view, n))
                findings << QStringLiteral("%1: column \"%2\" cuts \"%3\" (%4 of %5 pixels)")
                                .arg(NameOf(view), n.Title, n.WidestCell)
                                .arg(n.Width)
                                .arg(n.CellNeed);
        }
    }
    return findings;
}

// ---- Figures drawn whole or shortened and told ----

// Whether the texts drawn in a place read as the whole text, or as its start shortened with
// "…" and then told whole by the tooltip the help event at Point brings up over Target.
// Drawn runs count as shown where the Sight lets all of each through.
inline QString ShownOrToldFinding(const QList<PaintedText::TRun> &runs, const QRect &sight, const QString &whole,
                                  QWidget *target, const QPoint &point)
{
    QMap<double, QString> ordered;
    bool clipped = false;
    for (const PaintedText::TRun &run : runs)
    {
        ordered[run.Rect.left()] += run.Text;
        const QRectF shown = run.Shown.intersected(QRectF(sight));
        clipped = clipped || shown.width() < run.Rect.width() - 0.5;
    }
    const QString drawn = QStringList(ordered.values()).join(QString());
    if (drawn == whole && !clipped)
        return QString();
    const QString kept = drawn.trimmed();
    if (clipped || !kept.endsWith(QChar(0x2026)) || kept.chopped(1).trimmed().isEmpty() ||
        !whole.trimmed().startsWith(kept.chopped(1).trimmed()))
        return QStringLiteral("\"%1\" reads as \"%2\"%3").arg(whole, drawn, clipped ? QStringLiteral(", cut unseen at an edge") : QString());
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, target->mapToGlobal(point));
    QApplication::sendEvent(target, &help);
    const bool told = QToolTip::isVisible() && QToolTip::text() == whole;
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    if (!told)
        return QStringLiteral("\"%1\" shortened to \"%2\" has no tooltip telling it (tooltip \"%3\")").arg(whole, kept, tip);
    return QString();
}

// What a person reads of each cell of a table in sight, from what its viewport draws: the
// cell's text whole within the part of the cell in sight, or shortened with "…" and told whole
// by the tooltip over it. With EveryColumnInSight each column shows at least in part (a sum
// beside its money sign). Skip names the cells that draw something else than their text (a bar).
inline QStringList PaintedCellFindings(QTableView *view, bool everyColumnInSight = false,
                                       const std::function<bool(const QModelIndex &)> &skip = {})
{
    QStringList findings;
    const QAbstractItemModel *model = view->model();
    if (!model || !view->isVisible())
        return findings;
    QWidget *viewport = view->viewport();
    const QRect sight = viewport->rect();
    PaintedText::TRecorder device(viewport->logicalDpiX(), viewport->size());
    viewport->render(&device);
    const int first = std::max(0, view->rowAt(0));
    int last = view->rowAt(sight.height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    for (int c = 0; c < model->columnCount(); ++c)
    {
        if (view->isColumnHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int x = view->columnViewportPosition(c);
        if (everyColumnInSight && (x + view->columnWidth(c) <= 0 || x >= sight.width()))
            findings << QStringLiteral("%1: column \"%2\" lies out of sight").arg(NameOf(view), title);
        for (int r = first; r <= last && r < model->rowCount(); ++r)
        {
            const QModelIndex index = model->index(r, c);
            const QString whole = index.data(Qt::DisplayRole).toString();
            if (view->isRowHidden(r) || whole.trimmed().isEmpty() || (skip && skip(index)))
                continue;
            const QRect full = view->visualRect(index);
            const QRect cell = full.intersected(sight);
            // A row the bottom edge cuts is read once scrolled up; sideways cuts are what counts.
            if (cell.isEmpty() || full.bottom() > sight.bottom())
                continue;
            QList<PaintedText::TRun> runs;
            for (const PaintedText::TRun &run : std::as_const(device.Runs))
                if (full.contains(run.Rect.center().toPoint()))
                    runs << run;
            const QString finding = ShownOrToldFinding(runs, cell, whole, viewport, cell.center());
            if (!finding.isEmpty())
                findings << QStringLiteral("%1: column \"%2\", row %3: %4").arg(NameOf(view), title).arg(r).arg(finding);
        }
    }
    return findings;
}

// Trees (of groups) whose column is narrower than the names it shows: the view ends them in "…".
inline QStringList CutTreeFindings(QWidget *window)
{
    QStringList findings;
    for (QTreeView *tree : VisibleOf<QTreeView>(window))
    {
        if (!tree->model() || tree->model()->rowCount() == 0 || tree->isColumnHidden(0))
            continue;
        // Each shown item: its indentation and what its delegate asks for its text and picture.
        int need = 0;
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.font = tree->font();
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
        {
            const int indent = tree->visualRect(i).left() - tree->columnViewportPosition(0);
            need = std::max(need, indent + tree->itemDelegateForIndex(i)->sizeHint(option, i).width());
        }
        if (need > tree->columnWidth(0))
            findings << QStringLiteral("%1: the tree cuts its names (%2 of %3 pixels)")
                            .arg(NameOf(tree))
                            .arg(tree->columnWidth(0))
                            .arg(need);
    }
    return findings;
}

// The least width a pane beside a list needs: a scrolled pane its content's, any other its layout's.
inline int LeastPaneWidth(const QWidget *pane)
{
    if (const auto *area = qobject_cast<const QScrollArea *>(pane); area && area->widget())
        return area->widget()->sizeHint().width() + 2 * area->frameWidth() +
               (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->width() : 0);
    return std::max(pane->minimumSizeHint().width(), pane->minimumWidth());
}

// A list (of pages, of modules) narrower than its entries, or than a readable width while it
// is empty, while a pane beside it in the window's splitters has the room it lacks to spare:
// the window shortens names, or hides the list's buttons, and leaves its room empty.
inline QStringList SqueezedListFindings(QWidget *window)
{
    QStringList findings;
    for (QListView *list : VisibleOf<QListView>(window))
    {
        const QAbstractItemModel *model = list->model();
        if (!model || list->viewMode() != QListView::ListMode)
            continue;
        // Each entry's text and picture within the style's margins (a shortening delegate asks for no width).
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        int entries = 20 * list->fontMetrics().averageCharWidth();
        for (int row = 0; row < model->rowCount(); ++row)
        {
            const QModelIndex entry = model->index(row, list->modelColumn());
            const QVariant icon = entry.data(Qt::DecorationRole);
            const int picture = icon.isValid() && !icon.isNull() ? list->iconSize().width() + 4 : 0;
            entries = std::max(entries, list->fontMetrics().horizontalAdvance(entry.data().toString()) + 2 * margin + picture);
        }
        const int need = entries + 2 * list->frameWidth() +
                         (list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0);
        if (need <= list->width())
            continue;
        int spare = 0;
        QString where;
        for (QWidget *child = list, *parent = list->parentWidget(); parent && child != window;
             child = parent, parent = parent->parentWidget())
        {
            auto *splitter = qobject_cast<QSplitter *>(parent);
            if (!splitter || splitter->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < splitter->count(); ++i)
                if (QWidget *pane = splitter->widget(i); pane != child && pane->isVisible())
                    if (const int free = pane->width() - LeastPaneWidth(pane); free > 0)
                    {
                        spare += free;
                        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + NameOf(pane);
                    }
        }
        if (spare >= need - list->width())
            findings << QStringLiteral("%1: the list is %2 of the %3 pixels its entries need, while %4 pixels of %5 beside it stand empty")
                            .arg(NameOf(list))
                            .arg(list->width())
                            .arg(need)
                            .arg(spare)
                            .arg(where);
    }
    return findings;
}

// ---- Within reach ----

// Buttons and filters of a window's tool bar that hide behind its extension button, which
// outside a main window opens nothing: a person cannot reach them.
inline QStringList HiddenOnToolBarFindings(QWidget *window)
{
    QStringList findings;
    for (QToolBar *bar : VisibleOf<QToolBar>(window))
    {
        if (qobject_cast<QMainWindow *>(bar->parentWidget()))
            continue;
        for (QAction *a : bar->actions())
        {
            QWidget *w = a->isVisible() && !a->isSeparator() ? bar->widgetForAction(a) : nullptr;
            if (w && !w->isVisible())
                findings << QStringLiteral("%1: %2 is hidden behind the tool bar's extension button")
                                .arg(NameOf(bar), a->text().isEmpty() ? NameOf(w) : QStringLiteral("\"%1\"").arg(a->text()));
        }
    }
    return findings;
}

// Each entry of a lookup's drop-down list, as the person opens it: on the screen and shown
// whole there, or, where the list cannot be wider, told whole in its tooltip. Every drop-down
// field of the window is opened and closed again without a choice; the keyboard goes back
// where it was. Screen is the screen the person sees (none: the editor's): a list reaching
// past its left or right edge is a finding, as what lies beyond is cut where nothing tells it.
inline QStringList DropDownEntryFindings(QWidget *window, const QRect &screen = QRect())
{
    QStringList findings;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    for (TDBEditorCustomLookup *editor : VisibleOf<TDBEditorCustomLookup>(window))
    {
        if (!editor->isEnabled() || editor->EffectiveReadOnly() || !editor->AllowDropDownPopup())
            continue;
        editor->setFocus(Qt::MouseFocusReason);
        editor->DropDown(false, 0);
        WindowTest::PumpEvents();
        TDropDownPopup *popup = editor->OpenPopup();
        if (!popup)
            continue;
        // The screen of the test's display, narrowed to the one the person sees.
        QRect shownOn = editor->screen() ? editor->screen()->availableGeometry() : QRect();
        if (!screen.isNull())
            shownOn = shownOn.isNull() ? screen : shownOn.intersected(screen);
        if (QWidget *form = popup->Form(); form && !shownOn.isNull())
        {
            const QRect placed = form->frameGeometry();
            if (placed.left() < shownOn.left() || placed.right() > shownOn.right())
                findings << QStringLiteral("%1: its drop-down list (%2 to %3) reaches %4 pixels past the screen's %5 edge (%6 to %7)")
                                .arg(NameOf(editor))
                                .arg(placed.left())
                                .arg(placed.right())
                                .arg(std::max(shownOn.left() - placed.left(), placed.right() - shownOn.right()))
                                .arg(placed.left() < shownOn.left() ? QStringLiteral("left") : QStringLiteral("right"))
                                .arg(shownOn.left())
                                .arg(shownOn.right());
        }
        for (QAbstractItemView *view : VisibleOf<QAbstractItemView>(popup))
        {
            const QAbstractItemModel *model = view->model();
            QList<QModelIndex> entries;
            if (auto *tree = qobject_cast<QTreeView *>(view))
                for (QModelIndex i = model->index(0, 0); i.isValid(); i = tree->indexBelow(i))
                    entries << i;
            else if (auto *table = qobject_cast<QTableView *>(view))
                for (int c = 0; c < model->columnCount(); ++c)
                    if (!table->isColumnHidden(c))
                        for (int r = 0; r < model->rowCount(); ++r)
                            entries << model->index(r, c);
            // What of an entry lies on the screen.
            const auto shownWidth = [view, shownOn](const QModelIndex &entry) {
                const QRect cell = view->visualRect(entry);
                if (shownOn.isNull())
                    return cell.width();
                return QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()).intersected(shownOn).width();
            };
            // The text and the entry's picture within the style's margins.
            const auto shownWhole = [view, shownWidth](const QModelIndex &entry, const QString &text) {
                const int width = shownWidth(entry);
                const QVariant font = entry.data(Qt::FontRole);
                const bool bold = font.isValid() && font.value<QFont>().bold();
                if (auto *table = qobject_cast<const QTableView *>(view))
                    return WindowTest::TextFitsColumn(table, text, width, bold);
                const QVariant icon = entry.data(Qt::DecorationRole);
                const int picture = icon.isValid() && !icon.isNull() ? view->iconSize().width() + 4 : 0;
                const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
                QFont shown = view->font();
                shown.setBold(bold);
                return QFontMetrics(shown).horizontalAdvance(text) + 2 * margin + picture <= width;
            };
            for (const QModelIndex &entry : std::as_const(entries))
            {
                const QString text = entry.data(Qt::DisplayRole).toString();
                if (text.isEmpty() || shownWhole(entry, text))
                    continue;
                view->scrollTo(entry);
                const QRect cell = view->visualRect(entry);
                QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
                QApplication::sendEvent(view->viewport(), &help);
                const bool told = QToolTip::isVisible() && QToolTip::text() == text;
                QToolTip::hideText();
                if (!told)
                    findings << QStringLiteral("%1: its drop-down list cuts \"%2\" in %3 pixels and tells it nowhere")
                                    .arg(NameOf(editor), text)
                                    .arg(shownWidth(entry));
            }
        }
        popup->CloseDropDown(false);
        WindowTest::PumpEvents();
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return findings;
}

// ---- A name the list does not have ----

// Each lookup field the person may type into, given a letter no entry of its list begins
// with, as a person types it over what the field shows: the field keeps what it holds and
// says so above itself, in the letter typed. Escape then undoes the typing; the keyboard
// goes back where it was.
inline QStringList UnknownNameFindings(QWidget *window)
{
    QStringList findings;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    for (TDBEditorCustomLookup *editor : VisibleOf<TDBEditorCustomLookup>(window))
    {
        if (!editor->isEnabled() || editor->EffectiveReadOnly() || !editor->LimitToList() ||
            editor->focusPolicy() == Qt::NoFocus || editor->AutoCompleteChars > 1)
            continue;
        QString letter;
        for (const QChar c : QStringLiteral("ЪЫЬЁЩЖЮЭЯZ"))
            if (editor->FindKeyOfText(QString(c), true).IsEmpty())
            {
                letter = QString(c);
                break;
            }
        if (letter.isEmpty())
            continue;
        const QString text = editor->text();
        const TVariant value = editor->Value();
        editor->setFocus(Qt::MouseFocusReason);
        WindowTest::PumpEvents();
        editor->selectAll();
        // A Cyrillic letter is no key QTest knows: the event a Russian layout gives, whose
        // key code is the capital letter's.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        {
            QKeyEvent key(type, letter.toUpper().front().unicode(), Qt::NoModifier, letter);
            QApplication::sendEvent(editor, &key);
        }
        WindowTest::PumpEvents();
        const TBalloonHint *hint = editor->NoEntryHint();
        const QString told = QStringLiteral("В списке нет значения, которое начинается с \"%1\"").arg(letter);
        if (!hint || !hint->isVisible())
            findings << QStringLiteral("%1: \"%2\" typed is refused without a word").arg(NameOf(editor), letter);
        else if (hint->lblText->text() != told)
            findings << QStringLiteral("%1: \"%2\" typed is told as \"%3\"").arg(NameOf(editor), letter, hint->lblText->text());
        if (editor->text() != text || editor->Value().AsString() != value.AsString())
            findings << QStringLiteral("%1: \"%2\" typed changed \"%3\" into \"%4\"").arg(NameOf(editor), letter, text, editor->text());
        for (int i = 0; i < 2 && (editor->OpenPopup() || editor->Modified()); ++i)
        {
            QTest::keyClick(editor, Qt::Key_Escape);
            WindowTest::PumpEvents();
        }
    }
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    return findings;
}

// ---- Escape in a cell ----

// The texts a row of the grid shows, column by column as they stand.
inline QStringList RowTexts(const QTableView *view, int row)
{
    QStringList texts;
    const QHeaderView *header = view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (const int c = header->logicalIndex(v); !view->isColumnHidden(c))
            texts << view->model()->index(row, c).data(Qt::DisplayRole).toString();
    return texts;
}

// Escape in a cell's editor undoes the typing: a click on each editable cell of the
// grid's first row, F2 and a digit typed over its text, as a person does, then Escape must close
// the editor and leave every text of the row as it was; an open list of a lookup
// takes an Escape of its own first, and with the editor closed a second Escape ends
// the row's edit. Leaving the row afterwards writes nothing either.
inline QStringList EscapeKeepsTypingFindings(TDBGrid *grid)
{
    QStringList findings;
    QAbstractItemModel *model = grid->model();
    if (!model || model->rowCount() == 0 || !grid->isVisible() || grid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return findings;
    const QStringList before = RowTexts(grid, 0);
    const auto finding = [&](const QString &title, const QString &what) {
        findings << QStringLiteral("%1: \"%2\" %3").arg(NameOf(grid), title, what);
    };
    for (int v = 0; v < grid->horizontalHeader()->count(); ++v)
    {
        const int c = grid->horizontalHeader()->logicalIndex(v);
        const QModelIndex cell = model->index(0, c);
        if (grid->isColumnHidden(c) || !(model->flags(cell) & Qt::ItemIsEditable))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        WindowTest::PumpEvents();
        if (grid->EditorOpen())
        {
            finding(title, QStringLiteral("opens its editor on a click"));
            continue;
        }
        QTest::keyClick(grid, Qt::Key_F2);
        WindowTest::PumpEvents();
        QWidget *editor = grid->indexWidget(grid->currentIndex());
        if (!grid->EditorOpen() || !editor)
        {
            finding(title, QStringLiteral("opens no editor on F2"));
            continue;
        }
        // A colour is chosen, not typed.
        QWidget *typing = editor->focusProxy() ? editor->focusProxy() : editor;
        if (auto *line = qobject_cast<QLineEdit *>(typing); line && line->isReadOnly())
        {
            QTest::keyClick(editor, Qt::Key_Escape);
            WindowTest::PumpEvents();
            continue;
        }
        QTest::keyClick(editor, Qt::Key_5);
        WindowTest::PumpEvents();
        if (auto *lookup = qobject_cast<TDBEditorCustomLookup *>(editor); lookup && lookup->OpenPopup())
        {
            QTest::keyClick(editor, Qt::Key_Escape);
            WindowTest::PumpEvents();
            if (lookup->OpenPopup() || !grid->EditorOpen())
            {
                finding(title, QStringLiteral("does not close its open list alone on Escape"));
                continue;
            }
        }
        QTest::keyClick(editor, Qt::Key_Escape);
        WindowTest::PumpEvents();
        if (grid->EditorOpen())
            finding(title, QStringLiteral("keeps its editor open after Escape"));
        else if (const QStringList after = RowTexts(grid, 0); after != before)
            finding(title, QStringLiteral("keeps the typing after Escape: %1 instead of %2")
                               .arg(after.join(QStringLiteral(" | ")), before.join(QStringLiteral(" | "))));
        TCoatedColDataSet *ds = grid->DataSet();
        if (!grid->EditorOpen() && ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
        {
            QTest::keyClick(grid, Qt::Key_Escape);
            WindowTest::PumpEvents();
            if (ds->State() != TDataSetState::dsBrowse)
                finding(title, QStringLiteral("a second Escape does not end the row's edit"));
        }
    }
    if (model->rowCount() > 1)
    {
        grid->setCurrentIndex(model->index(1, grid->currentIndex().column()));
        WindowTest::PumpEvents();
        if (const QStringList after = RowTexts(grid, 0); after != before)
            findings << QStringLiteral("%1: leaving the row writes %2 instead of %3")
                            .arg(NameOf(grid), after.join(QStringLiteral(" | ")), before.join(QStringLiteral(" | ")));
    }
    return findings;
}

// ---- Russian only ----

// Latin words a Russian window may show: the program's and its maker's names, the
// names of a standard button and of a program, "Web" and "e-mail" as Russians write them.
inline const QSet<QString> &AllowedLatinWords()
{
    static const QSet<QString> words{QStringLiteral("Velmora"), QStringLiteral("Quorvane"), QStringLiteral("OK"),
                                     QStringLiteral("Excel"),   QStringLiteral("Web"),      QStringLiteral("e"),
                                     QStringLiteral("mail")};
    return words;
}

// The Latin words of a text that are not allowed; links and addresses are names, not words.
inline QStringList EnglishWords(QString text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]+\\d*"));
    static const QRegularExpression links(QStringLiteral(R"((https?://|www\.)\S+|\S+@\S+)"));
    text.remove(links);
    QStringList words;
    // Codes of money types and rate sources are ids, and F1 to F12 the names of keys, not words.
    static const QRegularExpression code(QStringLiteral("^([A-Z]{2,4}|F\\d{1,2})$"));
    for (auto it = latin.globalMatch(text); it.hasNext();)
    {
        const QString word = it.next().captured();
        if (!AllowedLatinWords().contains(word) && !code.match(word).hasMatch())
            words << word;
    }
    return words;
}

// The texts of the window a person sees, each with the widget that shows it.
inline QList<std::pair<QString, QString>> VisibleTexts(QWidget *window)
{
    QList<std::pair<QString, QString>> texts;
    const auto add = [&texts](const QWidget *w, const QString &text) {
        if (!text.trimmed().isEmpty())
            texts << std::pair{NameOf(w), text};
    };
    add(window, window->windowTitle());
    for (QLabel *l : VisibleOf<QLabel>(window))
        add(l, PlainText(l->text(), l->textFormat()));
    for (QAbstractButton *b : VisibleOf<QAbstractButton>(window))
        if (!qobject_cast<QToolButton *>(b) || static_cast<QToolButton *>(b)->toolButtonStyle() != Qt::ToolButtonIconOnly)
            add(b, WithoutMnemonics(b->text()));
    for (QGroupBox *g : VisibleOf<QGroupBox>(window))
        add(g, g->title());
    for (QTabBar *bar : VisibleOf<QTabBar>(window))
        for (int i = 0; i < bar->count(); ++i)
            add(bar, WithoutMnemonics(bar->tabText(i)));
    for (QLineEdit *e : VisibleOf<QLineEdit>(window))
        add(e, e->text().isEmpty() ? e->placeholderText() : e->text());
    for (QComboBox *c : VisibleOf<QComboBox>(window))
        add(c, c->currentText());
    for (QAbstractItemView *v : VisibleOf<QAbstractItemView>(window))
    {
        const QAbstractItemModel *m = v->model();
        if (!m || qobject_cast<QHeaderView *>(v))
            continue;
        auto *table = qobject_cast<QTableView *>(v);
        const auto shown = [table](int column) { return !table || !table->isColumnHidden(column); };
        if (table && table->horizontalHeader()->isVisible())
            for (int c = 0; c < m->columnCount(); ++c)
                if (shown(c))
                    add(v, m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        const int rows = std::min(m->rowCount(), 60);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (shown(c) && !(table && table->isRowHidden(r)))
                    add(v, m->data(m->index(r, c), Qt::DisplayRole).toString());
    }
    return texts;
}

inline QStringList EnglishFindings(QWidget *window)
{
    QStringList findings;
    QSet<QString> seen;
    for (const auto &[widget, text] : VisibleTexts(window))
    {
        const QStringList words = EnglishWords(text);
        if (words.isEmpty())
            continue;
        const QString finding = QStringLiteral("%1: English text \"%2\"").arg(widget, text.left(80));
        if (!seen.contains(finding))
            findings << finding;
        seen.insert(finding);
    }
    return findings;
}

// ---- Pictures ----

// A child window of the area or a window of its own without a picture of its own
// shows Qt's logo in its frame.
inline QStringList IconFindings(QWidget *form)
{
    QStringList findings;
    QWidget *frame = form;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame = sub;
    else
        frame = form->window();
    if (frame->windowIcon().isNull())
        findings << QStringLiteral("%1: the window shows Qt's default icon").arg(NameOf(form));
    return findings;
}

} // namespace WindowSweep
