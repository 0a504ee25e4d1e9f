/*
 * Gives forms and dialogs their common tools: message boxes with fixed button texts, raising and
 * fitting of windows, searches through a tree of widgets, scaling to the screen's resolution, and
 * painting that minds its colours. The field finder and the scaler run on one depth-first walker
 * and differ only in its enter and leave hooks. Marks about a dialog or an editor are kept as
 * dynamic properties on the widget itself, so code that holds just a control or a window can find
 * them by climbing or searching the tree.
 */
#include "UKGUIUtils.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- Message boxes ----

namespace {
// A static inside the function is made at its first use, so the title can be set or read even
// while other statics are still being built.
QString &UKGUIUtilsApplicationTitle()
{
    static QString title;
    return title;
}
} // namespace

QString MessageBoxCaption()
{
    const QString &title = UKGUIUtilsApplicationTitle();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void SetApplicationTitle(const QString &title)
{
    UKGUIUtilsApplicationTitle() = title;
}

namespace {

QMessageBox::Icon IconOfKind(int iconKind)
{
    switch (iconKind)
    {
    case mikQuestion:
        return QMessageBox::Question;
    case mikWarning:
        return QMessageBox::Warning;
    case mikError:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

struct TButtonDef
{
    QMessageBox::StandardButton Button;
    TMessageAnswer Answer;
};

// The order matters: ShowMessageBox takes its default button as an index into this list, so in
// YesNoCancel index 0 is Yes, 1 is No and 2 is Cancel.
QList<TButtonDef> ButtonsOf(TMessageButtons buttons)
{
    switch (buttons)
    {
    case TMessageButtons::OKCancel:
        return {{QMessageBox::Ok, idOK}, {QMessageBox::Cancel, idCancel}};
    case TMessageButtons::YesNo:
        return {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}};
    case TMessageButtons::YesNoCancel:
        return {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}, {QMessageBox::Cancel, idCancel}};
    case TMessageButtons::OK:
        break;
    }
    return {{QMessageBox::Ok, idOK}};
}

// Our own texts, not the platform catalogue's, so the buttons read the same everywhere.
QString ButtonText(QMessageBox::StandardButton button)
{
    switch (button)
    {
    case QMessageBox::Yes:
        return KTr("Да");
    case QMessageBox::No:
        return KTr("Нет");
    case QMessageBox::Cancel:
        return KTr("Отмена");
    default:
        return KTr("OK");
    }
}

} // namespace

TMessageAnswer ShowMessageBox(const QString &text, TMessageButtons buttons, int iconKind, int defaultIndex)
{
    // Past the application's end (a storage let go at exit) no box can be made: Qt would abort.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // The text goes to stderr and the caller gets the answer that confirms nothing, the same
        // one as when no listed button was clicked.
        return buttons == TMessageButtons::YesNo ? idNone : idCancel;
    }
    const QList<TButtonDef> defs = ButtonsOf(buttons);
    QMessageBox box(IconOfKind(iconKind), MessageBoxCaption(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    for (const TButtonDef &d : defs)
        box.addButton(d.Button)->setText(ButtonText(d.Button));
    // An index outside the list sets no default button here and leaves that choice to Qt.
    if (defaultIndex >= 0 && defaultIndex < defs.size())
        box.setDefaultButton(defs[defaultIndex].Button);
    // Escape stands for Cancel where there is one, and for the only button of OK.
    if (buttons == TMessageButtons::OK)
        box.setEscapeButton(QMessageBox::Ok);
    else if (buttons != TMessageButtons::YesNo)
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const TButtonDef &d : defs)
        if (clicked && clicked == box.button(d.Button))
            return d.Answer;
    // Reached when no listed button was clicked. A Yes/No box has no Cancel to report, so it
    // answers idNone, which AskYesNo turns into false just like No.
    return buttons == TMessageButtons::YesNo ? idNone : idCancel;
}

void ShowMessageOK(const QString &text, int iconKind)
{
    ShowMessageBox(text, TMessageButtons::OK, iconKind, 0);
}

bool AskYesNo(const QString &text, int iconKind, bool yesIsDefault)
{
    return ShowMessageBox(text, TMessageButtons::YesNo, iconKind, yesIsDefault ? 0 : 1) == idYes;
}

int AskYesNoCancel(const QString &text, int iconKind, int defaultAnswer)
{
    // The answer coding runs backwards over the buttons: 2 Yes, 1 No, 0 Cancel.
    const int defaultIndex = std::clamp(2 - defaultAnswer, 0, 2);
    switch (ShowMessageBox(text, TMessageButtons::YesNoCancel, iconKind, defaultIndex))
    {
    case idYes:
        return 2;
    case idNo:
        return 1;
    default:
        return 0;
    }
}

// ---- Forms and controls ----

namespace {
// BringFormToFront adds one for each form it is given, so two readings that differ show that a
// form was raised in between.
quint64 &UKGUIUtilsFormsBroughtToFront()
{
    static quint64 count = 0;
    return count;
}
} // namespace

quint64 FormsBroughtToFront()
{
    return UKGUIUtilsFormsBroughtToFront();
}

// Follows the focus chain, which is a ring, from the window until it comes round again; the step
// limit ends the loop if it does not. The first visible, enabled, writable text, spin or combo box
// wins. Failing that, the first other Tab stop is returned, such as a check box, but no push
// button or tool button; with none of these the result is null.
QWidget *FirstDialogField(QWidget *window)
{
    QWidget *fallback = nullptr;
    int left = 2000; // the chain is the whole window's
    for (QWidget *w = window->nextInFocusChain(); w && w != window && left > 0; w = w->nextInFocusChain(), --left)
    {
        if (!window->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
            w->property("readOnly").toBool())
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return w;
        if (!fallback && !qobject_cast<QPushButton *>(w) && !qobject_cast<QToolButton *>(w))
            fallback = w;
    }
    return fallback;
}

// Moving the focus makes the editor that had it lose it, and with that post its value. The queued
// calls are delivered before the check, since a refusal would otherwise arrive only after this had
// reported success. False means the focus is not on the control: an editor took it back, or the
// control could not take it.
bool MoveFocusToPostEditors(QWidget *control)
{
    QWidget *window = control->window();
    if (!window->isActiveWindow()) {
        QApplication::setActiveWindow(window);
        window->activateWindow();
    }
    control->setFocus(Qt::OtherFocusReason);
    // An editor that refuses its value takes the focus back by a queued call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return QApplication::focusWidget() == control;
}

void BringFormToFront(QWidget *form)
{
    if (!form)
        return;
    ++UKGUIUtilsFormsBroughtToFront();
    // A form in the multiple-document area sits inside a child window, so that one is restored,
    // shown and activated; the main window around it is not raised.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
    {
        if (sub->isMinimized())
            sub->showNormal();
        if (!sub->isVisible())
            sub->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    QWidget *window = form->window();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// Shrinks the window to the free part of the screen and then shifts it by its frame, not its
// contents. On a room from 0 to 1919, a window 800 wide with 10 of frame at left 1500 moves to
// 1920 - 800 - 10 = 1110. The outer maximum makes the left and top edges win, so the caption stays
// in reach. Minimized, maximized and full-screen windows are left alone.
void FitFrameOnScreen(QWidget *window, const QScreen *screen)
{
    if (!window || !window->isWindow() ||
        (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = window->frameGeometry();
    if (!screen)
        screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize margins = frame.size() - window->size();
    const QSize size = window->size().boundedTo(room.size() - margins);
    const QPoint at(std::max(room.left(), std::min(frame.left(), room.right() + 1 - size.width() - margins.width())),
                    std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - size.height() - margins.height())));
    if (size != window->size())
        window->resize(size);
    if (at != frame.topLeft())
        window->move(at);
}

namespace {

// Until the window manager has framed the window, the frame and the inner rectangle are equal and
// the margins are zero.
QMargins UKGUIUtilsFrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Watches a top-level window from its showing on: the frame it had then is the one its
// place counted; when the frame's margins change (the window manager framed it), the
// window is fitted once more, after the event that told it, and the watch ends.
class TUKGUIUtilsFrameWatch : public QObject
{
public:
    // The watch is a child of its window and so never outlives it. A window that is visible
    // already sends no new Show event, so the watch starts at once.
    explicit TUKGUIUtilsFrameWatch(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        if (window->isVisible())
            Start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type())
        {
        case QEvent::Show:
            if (watched == m_window && !m_started)
                Start();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            // Several such events can come before the queued call runs; the done flag lets only
            // the first of them queue a fit.
            if (m_started && !m_done && UKGUIUtilsFrameMargins(m_window) != m_margins)
            {
                m_done = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        FitFrameOnScreen(m_window);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Start()
    {
        m_started = true;
        m_margins = UKGUIUtilsFrameMargins(m_window);
        // Expose events go to the native window, not to the widget, so the filter is set on both.
        // The handle exists by now because the window is being shown.
        if (QWindow *handle = m_window->windowHandle())
            handle->installEventFilter(this);
    }

    QWidget *m_window;
    QMargins m_margins;
    bool m_started = false;
    bool m_done = false;
};

const char *const UKGUIUtilsFrameWatchProperty = "velmoraFrameWatch";

} // namespace

void RefitFrameOnScreenWhenFramed(QWidget *window)
{
    if (!window || !window->isWindow() || window->property(UKGUIUtilsFrameWatchProperty).toBool())
        return;
    // The mark is not taken off when the watch ends, so a window is watched once in its life,
    // however often this is called.
    window->setProperty(UKGUIUtilsFrameWatchProperty, true);
    new TUKGUIUtilsFrameWatch(window);
}

namespace {
const char *const UKGUIUtilsCancellingProperty = "velmoraCancelling";
const char *const UKGUIUtilsRefusalPendingProperty = "velmoraRefusalPending";
} // namespace

// The former mark is remembered and put back at the end, so an inner scope on the same dialog does
// not clear the mark while the outer one still runs.
TDialogCancelScope::TDialogCancelScope(QWidget *dialog)
    : m_dialog(dialog)
    , m_wasCancelling(dialog && dialog->property(UKGUIUtilsCancellingProperty).toBool())
{
    if (m_dialog)
        m_dialog->setProperty(UKGUIUtilsCancellingProperty, true);
}

TDialogCancelScope::~TDialogCancelScope()
{
    if (m_dialog)
        m_dialog->setProperty(UKGUIUtilsCancellingProperty, m_wasCancelling);
}

// The climb goes past the control's own window to the parents of that window, so a control in a
// dialog opened over a cancelling one counts as cancelling too.
bool IsDialogCancelling(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget())
        if (w->property(UKGUIUtilsCancellingProperty).toBool())
            return true;
    return false;
}

void SetRefusalPending(QWidget *control, bool pending)
{
    if (control)
        control->setProperty(UKGUIUtilsRefusalPendingProperty, pending);
}

// Looks through all descendants at any depth, but not at the window itself; a mark set on the
// window is not found here.
bool HasPendingRefusal(const QWidget *window)
{
    if (!window)
        return false;
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->property(UKGUIUtilsRefusalPendingProperty).toBool())
            return true;
    return false;
}

int WindowWidthForTitle(const QWidget *window)
{
    // Room for the picture and the three buttons of a caption.
    constexpr int CaptionButtonsWidth = 110;
    // Measured in bold, so that a caption drawn in bold still fits.
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + CaptionButtonsWidth;
}

// Takes the space the edit now spends around its contents, that is its width less the style's
// contents rectangle, and adds the margins and the shown text. The result therefore does not
// depend on how wide the edit is at the moment. The displayed text is measured, so a password box
// counts its mask characters.
int LineEditWidthForText(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return edit->width() - contents.width() + margins.left() + margins.right() + 2 * 2 +
           edit->fontMetrics().horizontalAdvance(edit->displayText());
}

void TControlWalker::Walk(QWidget *root)
{
    if (root)
        WalkControl(root);
}

void TControlWalker::EnterControl(QWidget *, bool &, bool &)
{
}

void TControlWalker::LeaveControl(QWidget *, bool &)
{
}

// Visits a control before its children and leaves it after them. Clearing descend skips the
// children but still calls LeaveControl; clearing cont ends the whole walk, and then the ancestors
// of that control get no LeaveControl. The list of children is taken beforehand, so a visit must
// not free a sibling still to come.
bool TControlWalker::WalkControl(QWidget *control)
{
    bool descend = true;
    bool cont = true;
    EnterControl(control, descend, cont);
    if (!cont)
        return false;
    if (descend)
    {
        const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children)
            if (!WalkControl(child))
                return false;
    }
    LeaveControl(control, cont);
    return cont;
}

bool GetDataFieldProp(const QObject *control, QString &fieldName)
{
    const QVariant v = control ? control->property("DataField") : QVariant();
    if (!v.isValid() || !v.canConvert<QString>())
        return false;
    fieldName = v.toString();
    return true;
}

// True means only that the property exists: the source may still come back null, which callers
// must check. On false the source is left as it was.
bool GetDataSourceProp(const QObject *control, QObject *&source)
{
    const QVariant v = control ? control->property("DataSource") : QVariant();
    if (!v.isValid())
        return false;
    source = v.value<QObject *>();
    return true;
}

TControlByFieldNameFinder::TControlByFieldNameFinder(const QString &fieldName, bool onlyTabStops,
                                                     TCoatedObject *object, bool preferFillable)
    : m_fieldName(fieldName)
    , m_onlyTabStops(onlyTabStops)
    , m_object(object)
    , m_preferFillable(preferFillable)
{
}

void TControlByFieldNameFinder::EnterControl(QWidget *control, bool &, bool &cont)
{
    QString field;
    if (!GetDataFieldProp(control, field) || field.compare(m_fieldName, Qt::CaseInsensitive) != 0)
        return;
    if (m_onlyTabStops && !(control->focusPolicy() & Qt::TabFocus))
        return;
    // With an object given, a matching field name is not enough: the control's source must be
    // showing that very object, compared by address. This tells apart two cards on one form that
    // have fields of the same name.
    if (m_object)
    {
        QObject *source = nullptr;
        if (!GetDataSourceProp(control, source) || !source)
            return;
        auto *shown = dynamic_cast<ICoatedObjectSource *>(source);
        if (!shown || shown->ShownCoatedObject() != m_object)
            return;
    }
    const QVariant readOnly = control->property("readOnly");
    const bool fillable = control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
                          !(readOnly.isValid() && readOnly.toBool());
    // The first match is kept until a fillable one replaces it. With the preference set, a
    // disabled match followed by an enabled one yields the second, and a disabled match alone is
    // still found.
    if (!m_found || fillable)
        m_found = control;
    // Without the preference the first one found is the one.
    cont = m_preferFillable && !fillable;
}

QWidget *FindControlByFieldName(QWidget *root, const QString &fieldName, bool onlyTabStops, TCoatedObject *object)
{
    TControlByFieldNameFinder finder(fieldName, onlyTabStops, object);
    finder.Walk(root);
    return finder.Found();
}

// The order of the names is their priority: a later name is tried only when no control at all
// matches the earlier ones.
QWidget *FindControlByFieldNames(QWidget *root, const QStringList &fieldNames, bool onlyTabStops,
                                 TCoatedObject *object)
{
    for (const QString &name : fieldNames)
        if (QWidget *w = FindControlByFieldName(root, name, onlyTabStops, object))
            return w;
    return nullptr;
}

// QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
// grandparent. The index check rejects a widget that merely sits at that depth without being a
// page.
QTabWidget *TabWidgetOfPage(QWidget *page)
{
    auto *stack = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

void ShowTabPagesOf(QWidget *control)
{
    QList<QWidget *> pages;
    // The climb meets the innermost page first; prepending turns the list round, so the outer tabs
    // are switched before those nested in them.
    for (QWidget *w = control; w; w = w->parentWidget())
        if (TabWidgetOfPage(w))
            pages.prepend(w);
    for (QWidget *page : pages)
        TabWidgetOfPage(page)->setCurrentWidget(page);
}

QWidget *FocusControlByFieldNames(QWidget *root, const QStringList &fieldNames, bool onlyTabStops,
                                  TCoatedObject *object)
{
    QWidget *control = nullptr;
    for (const QString &name : fieldNames)
    {
        TControlByFieldNameFinder finder(name, onlyTabStops, object, true);
        finder.Walk(root);
        // The first name with a match ends the search, even if its control cannot be filled; a
        // fillable control of a later name is then not considered.
        if ((control = finder.Found()))
            break;
    }
    if (!control)
        return nullptr;
    // The pages are turned first, so that the control is no longer on a hidden page when it is
    // given the focus. The control is returned even if it could not take it.
    ShowTabPagesOf(control);
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    return control;
}

QWidget *FindParentOfClass(QWidget *control, const std::function<bool(QWidget *)> &isOfClass)
{
    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (isOfClass(w))
            return w;
    return nullptr;
}

void SetControlReadOnlyLook(QWidget *edit, bool readOnly, const QColor &colour)
{
    if (!edit)
        return;
    Qt::FocusPolicy policy = edit->focusPolicy();
    // Only the Tab bit changes: a read-only edit that took clicks still does, so its text can be
    // selected and copied, while Tab passes it by.
    policy = readOnly ? Qt::FocusPolicy(policy & ~Qt::TabFocus) : Qt::FocusPolicy(policy | Qt::TabFocus);
    edit->setFocusPolicy(policy);
    // An empty palette drops the edit's own colours, so it takes those of its parent and the style
    // again.
    if (readOnly)
        edit->setPalette(QPalette());
    else
    {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, colour);
        edit->setPalette(p);
    }
    const QVariant ro = edit->property("readOnly");
    // Setting a property the widget lacks would create a dynamic one, and the field searches would
    // then read it; hence the check that it exists and is a bool.
    if (ro.isValid() && ro.typeId() == QMetaType::Bool)
        edit->setProperty("readOnly", readOnly);
}

// ---- Scaling ----

int ScreenDPI()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

bool IsDefaultDPI()
{
    return ScreenDPI() == 96;
}

int ScaleToScreenDPI(int value)
{
    // Multiply-divide rounding: the product is rounded to the nearest, halves away from zero.
    const qint64 p = qint64(value) * ScreenDPI();
    return int(p >= 0 ? (p + 48) / 96 : -((-p + 48) / 96));
}

namespace {

class TApplyScale : public TControlWalker
{
public:
    explicit TApplyScale(bool allBounds)
        : m_allBounds(allBounds)
    {
    }

protected:
    // Counts the tool bars around the current control. The count drops only after the bar itself
    // was scaled, so the bar and everything inside it get new bounds even without allBounds.
    void EnterControl(QWidget *control, bool &, bool &) override
    {
        if (qobject_cast<QToolBar *>(control))
            ++m_toolBars;
    }
    void LeaveControl(QWidget *control, bool &) override
    {
        // QWIDGETSIZE_MAX is Qt's way of saying "no limit"; it must pass unscaled, or at a lower
        // resolution it would become a real limit.
        auto scaleLimit = [](int v) { return v >= QWIDGETSIZE_MAX ? v : ScaleToScreenDPI(v); };
        control->setMinimumSize(scaleLimit(control->minimumWidth()), scaleLimit(control->minimumHeight()));
        control->setMaximumSize(scaleLimit(control->maximumWidth()), scaleLimit(control->maximumHeight()));
        if (m_toolBars > 0 || m_allBounds)
        {
            const QRect g = control->geometry();
            control->setGeometry(ScaleToScreenDPI(g.left()), ScaleToScreenDPI(g.top()), ScaleToScreenDPI(g.width()),
                                 ScaleToScreenDPI(g.height()));
        }
        if (qobject_cast<QToolBar *>(control))
            --m_toolBars;
    }

private:
    bool m_allBounds;
    int m_toolBars = 0;
};

} // namespace

void ApplyScale(QWidget *root, bool allBounds)
{
    // At 96 DPI scaling changes nothing. At other resolutions each call scales the present sizes
    // again, so a tree must be passed only once.
    if (IsDefaultDPI())
        return;
    TApplyScale walker(allBounds);
    walker.Walk(root);
}

// ---- Painting and colours ----

namespace {

// Reads all three at creation and puts back the flagged ones when the last shared pointer goes.
// The painter is held by bare pointer, so it must outlive this object.
class TPenFontBrushRecall : public IInterface
{
public:
    TPenFontBrushRecall(QPainter *painter, int flags)
        : m_painter(painter)
        , m_flags(flags)
        , m_pen(painter->pen())
        , m_font(painter->font())
        , m_brush(painter->brush())
    {
    }
    ~TPenFontBrushRecall() override
    {
        if (m_flags & rfPen)
            m_painter->setPen(m_pen);
        if (m_flags & rfFont)
            m_painter->setFont(m_font);
        if (m_flags & rfBrush)
            m_painter->setBrush(m_brush);
    }

private:
    QPainter *m_painter;
    int m_flags;
    QPen m_pen;
    QFont m_font;
    QBrush m_brush;
};

} // namespace

std::shared_ptr<IInterface> RecallPenFontBrush(QPainter *painter, int flags)
{
    return std::make_shared<TPenFontBrushRecall>(painter, flags);
}

// The mean of the strongest and the weakest channel, on a scale of 0 to 240 and rounded: white
// gives 240, black 0. Pure blue gives (255 * 240 + 255) / 510 = 120, which IsLightColor just
// counts as light.
int ColorLightness(const QColor &colour)
{
    const int r = colour.red();
    const int g = colour.green();
    const int b = colour.blue();
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    return ((mx + mn) * 240 + 255) / 510;
}

bool IsLightColor(const QColor &colour)
{
    return ColorLightness(colour) >= 120;
}

QString PercentBarText(double ratio)
{
    return FormatFloat(u"0", ratio * 100) + QLatin1Char('%');
}

// A selected cell shows only the highlight, the focus frame and the text, without a bar. The bar's
// ratio is clamped but the text's is not: at 1.5 the bar fills the cell and the text is still made
// from 1.5. Text that does not fit the width is left out, not cut.
void DrawPercentBar(QPainter *painter, const QPalette &palette, const QRect &rect, bool selected,
                    const QColor &frameColour, bool gradient, const QColor &barColour, double ratio)
{
    if (!painter || rect.isEmpty())
        return;
    painter->save();
    const QColor background = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
    painter->fillRect(rect, background);
    const bool lightBackground = IsLightColor(background);
    QRect barArea;
    if (selected)
    {
        QStyleOptionFocusRect option;
        option.rect = rect;
        option.palette = palette;
        option.backgroundColor = background;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter);
    }
    else
    {
        const double r = std::clamp(ratio, 0.0, 1.0);
        // A cell 200 wide at a ratio of 0.25 gets a bar of 50; one that rounds to nothing draws
        // neither bar nor frame.
        const int width = int(std::lround(rect.width() * r));
        if (width > 0)
        {
            const QRect bar(rect.left(), rect.top(), width, rect.height());
            if (gradient)
            {
                QLinearGradient fill(bar.topLeft(), bar.topRight());
                fill.setColorAt(0, barColour);
                fill.setColorAt(1, Qt::white);
                painter->fillRect(bar, fill);
            }
            else
                painter->fillRect(bar, barColour);
            painter->setPen(frameColour);
            painter->setBrush(Qt::NoBrush);
            // With a thin pen drawRect reaches one pixel beyond the rectangle's width and height,
            // so it is drawn one smaller to stay on the bar.
            painter->drawRect(bar.adjusted(0, 0, -1, -1));
            // Stays empty when bar and background are both light or both dark, since one text
            // colour then serves for both.
            if (IsLightColor(barColour) != lightBackground)
                barArea = bar;
        }
    }
    const QString text = PercentBarText(ratio);
    if (painter->fontMetrics().horizontalAdvance(text) < rect.width() - 1)
    {
        const QColor textColour = lightBackground ? Qt::black : Qt::white;
        painter->setPen(textColour);
        painter->drawText(rect, Qt::AlignCenter, text);
        if (!barArea.isEmpty())
        {
            // Over the bar the text takes the opposite colour, so it stays readable.
            painter->setClipRect(barArea);
            painter->setPen(lightBackground ? Qt::white : Qt::black);
            painter->drawText(rect, Qt::AlignCenter, text);
        }
    }
    // Also takes off the clip set for the second text, which would otherwise cut what the caller
    // paints next.
    painter->restore();
}

// ---- Watching for freed objects ----

TComponentNexus::TComponentNexus(TCallback callback, void *userData)
    : m_callback(std::move(callback))
    , m_userData(userData)
{
    // Checked here, because calling an empty function later would throw from inside a signal of an
    // object being destroyed.
    if (!m_callback)
        RaiseKernelError(QStringLiteral("TComponentNexus: callback required"));
}

void TComponentNexus::Watch(QObject *component)
{
    if (!component)
        return;
    // With the nexus as the connection's context, no callback comes once it is gone itself. The
    // signal is sent from QObject's destructor, when the derived parts no longer exist, so the
    // pointer serves to recognise the object and not to use it. Watching an object twice calls
    // back twice.
    connect(component, &QObject::destroyed, this, [this](QObject *freed) { m_callback(m_userData, freed); });
}

#include "moc_UKGUIUtils.cpp"
