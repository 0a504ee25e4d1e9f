#pragma once
// Small utilities every window uses: message boxes with fixed conventions,
// walkers over the widget tree and the finders built on them, resolution
// scaling, painter and colour helpers, the percent bar, and a watcher that
// reports freed objects.

#include "UKObject.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLineEdit;
class QPainter;
class QPalette;
class QScreen;
class QTabWidget;
class QWidget;
class TCoatedObject;

// ---- Message boxes ----

// 0 information, 1 question, 2 warning, 3 error.
enum TMessageIconKind
{
    mikInformation = 0,
    mikQuestion = 1,
    mikWarning = 2,
    mikError = 3
};

enum class TMessageButtons
{
    OK,
    OKCancel,
    YesNo,
    YesNoCancel
};

// The answer codes of the platform's message box.
enum TMessageAnswer
{
    idNone = 0,
    idOK = 1,
    idCancel = 2,
    idYes = 6,
    idNo = 7
};

// Modal to the whole application, captioned with the application name;
// DefaultIndex 0 to 3 picks the first to fourth button.
TMessageAnswer ShowMessageBox(const QString &text, TMessageButtons buttons, int iconKind, int defaultIndex);
void ShowMessageOK(const QString &text, int iconKind = mikInformation);
// True for Yes; the default button is Yes when YesIsDefault, else No.
bool AskYesNo(const QString &text, int iconKind = mikQuestion, bool yesIsDefault = true);
// 2 Yes, 1 No, 0 Cancel; Default uses the same coding. Escape answers Cancel.
int AskYesNoCancel(const QString &text, int iconKind = mikQuestion, int defaultAnswer = 2);
// The caption of every message box: the application's title, else its name.
QString MessageBoxCaption();
// The application's title, as the main window names the program. It is not the
// platform's display name, which a desktop would append to every window's title.
void SetApplicationTitle(const QString &title);

// ---- Forms and controls ----

// Brings the window to the front, restoring it when minimized; a child of the
// multiple-document area becomes its active child.
void BringFormToFront(QWidget *form);
// Moves and shrinks a top-level window so that its frame lies on the free area of
// Screen (else of the screen under its frame); a maximised, minimised or full-screen
// window is left to its state. The frame counts as far as it is known.
void FitFrameOnScreen(QWidget *window, const QScreen *screen = nullptr);
// Fits the window again when a window manager frames it after its place was set:
// that place counted a frame of another size (none, before the manager's answer).
void RefitFrameOnScreenWhenFramed(QWidget *window);
// The least width of a window whose title bar shows its title whole: the title
// in a bold face, the window's picture and its three buttons.
int WindowWidthForTitle(const QWidget *window);
// The width a line edit needs to show the text it displays whole, with its frame,
// its text margins (where its buttons lie) and the two pixels it keeps on each side.
int LineEditWidthForText(const QLineEdit *edit);

// The field a dialog gives the keyboard to when it opens: the first text, number or
// choice field in Tab order that takes it, else the first field of another kind (a
// list, a check box); buttons are no fields. Null when the window has none.
QWidget *FirstDialogField(QWidget *window);

// Gives the keyboard to the control, as a click on it does, so that the editor holding it posts what
// it holds; false when that editor refuses its value and takes the keyboard back. A window that is not
// active yet (a click on it asks the window system for that, and the answer comes after the click)
// moves no keyboard at all: it is made active first.
bool MoveFocusToPostEditors(QWidget *control);

// How many times a window was brought to the front so far: a deferred return to
// another window knows by it whether a newer window came forward meanwhile.
quint64 FormsBroughtToFront();

// While a dialog cancels, an editor of it that cannot write what was typed drops
// the text instead of holding the keyboard with a message: Cancel always cancels.
class TDialogCancelScope
{
public:
    explicit TDialogCancelScope(QWidget *dialog);
    ~TDialogCancelScope();
    TDialogCancelScope(const TDialogCancelScope &) = delete;
    TDialogCancelScope &operator=(const TDialogCancelScope &) = delete;

private:
    QWidget *m_dialog;
    bool m_wasCancelling;
};
// Whether the dialog that holds the control is cancelling.
bool IsDialogCancelling(const QWidget *control);

// A field that refused what was typed tells it once, a moment after the keyboard left it: until
// then the window's OK, run by the same click, saves nothing and tells nothing, as writing the
// field again would tell the refusal a second time.
void SetRefusalPending(QWidget *control, bool pending);
bool HasPendingRefusal(const QWidget *window);

// Walks a widget tree depth-first in child order.
class TControlWalker
{
public:
    virtual ~TControlWalker() = default;
    void Walk(QWidget *root);

protected:
    // Descend false skips the children, Continue false stops the whole walk.
    virtual void EnterControl(QWidget *control, bool &descend, bool &cont);
    virtual void LeaveControl(QWidget *control, bool &cont);

private:
    bool WalkControl(QWidget *control);
};

// What data-aware widgets point at through their DataSource property: the
// data source tells which coated object its dataset shows (none unless the
// dataset shows one object).
class ICoatedObjectSource
{
public:
    virtual ~ICoatedObjectSource() = default;
    virtual TCoatedObject *ShownCoatedObject() const = 0;
};

class TControlByFieldNameFinder : public TControlWalker
{
public:
    // Fillable: a control a person can fill (enabled, taking the keyboard, not read-only)
    // wins over one that only shows the value, found before it or not.
    TControlByFieldNameFinder(const QString &fieldName, bool onlyTabStops, TCoatedObject *object,
                              bool preferFillable = false);
    QWidget *Found() const { return m_found; }

protected:
    void EnterControl(QWidget *control, bool &descend, bool &cont) override;

private:
    QString m_fieldName;
    bool m_onlyTabStops;
    TCoatedObject *m_object;
    bool m_preferFillable;
    QWidget *m_found = nullptr;
};

// The first widget, depth-first, whose DataField property equals the name
// (case-insensitive), that takes the Tab focus when OnlyTabStops is set and,
// when Object is given, whose DataSource shows that object.
QWidget *FindControlByFieldName(QWidget *root, const QString &fieldName, bool onlyTabStops = false,
                                TCoatedObject *object = nullptr);
QWidget *FindControlByFieldNames(QWidget *root, const QStringList &fieldNames, bool onlyTabStops = false,
                                 TCoatedObject *object = nullptr);
// Finds as above, a control a person can fill before one that only shows the value
// (a read-only box of a summary), shows every tab page that holds the widget
// (outermost first) and focuses it when it can take the focus.
QWidget *FocusControlByFieldNames(QWidget *root, const QStringList &fieldNames, bool onlyTabStops = false,
                                  TCoatedObject *object = nullptr);
// Makes every tab page that holds the widget current, outermost first.
void ShowTabPagesOf(QWidget *control);
// The tab widget whose page the widget is, or null when it is none.
QTabWidget *TabWidgetOfPage(QWidget *page);

// The nearest parent (not the widget itself) that passes the test, or null.
QWidget *FindParentOfClass(QWidget *control, const std::function<bool(QWidget *)> &isOfClass);
template <class... W>
QWidget *FindParentOfClass(QWidget *control)
{
    return FindParentOfClass(control, [](QWidget *w) { return ((qobject_cast<W *>(w) != nullptr) || ...); });
}

// The widget's string property DataField; false when it has none.
bool GetDataFieldProp(const QObject *control, QString &fieldName);
// The widget's DataSource property as an object; false when it has none.
bool GetDataSourceProp(const QObject *control, QObject *&source);

// Not read-only: a Tab stop with the given background; read-only: no Tab stop,
// the parent's background. A Boolean ReadOnly property follows.
void SetControlReadOnlyLook(QWidget *edit, bool readOnly, const QColor &colour);

// ---- Scaling, painting, colours ----

bool IsDefaultDPI();
int ScreenDPI();
int ScaleToScreenDPI(int value);
// Scales size limits, and with AllBounds (or inside tool bars) also positions
// and sizes, from 96 pixels per inch to the screen's.
void ApplyScale(QWidget *root, bool allBounds);

enum TRecallFlag
{
    rfPen = 1,
    rfFont = 2,
    rfBrush = 4
};
// Saves the painter's pen, font and brush as asked and puts them back when
// the returned holder goes.
std::shared_ptr<IInterface> RecallPenFontBrush(QPainter *painter, int flags);

// The HLS lightness on the 0..240 scale, as the platform computes it from RGB.
int ColorLightness(const QColor &colour);
bool IsLightColor(const QColor &colour);

// A bar of Ratio (limited to 0..1) over Rect with its per cent as text in a
// colour that stands out from the background and from the bar; Selected
// paints the highlight and a focus frame instead of the bar.
void DrawPercentBar(QPainter *painter, const QPalette &palette, const QRect &rect, bool selected,
                    const QColor &frameColour, bool gradient, const QColor &barColour, double ratio);
// The per cent text of the bar.
QString PercentBarText(double ratio);

// ---- Watching for freed objects ----

// Calls back with the user data and the object when a watched object is destroyed.
class TComponentNexus : public QObject
{
    Q_OBJECT
public:
    using TCallback = std::function<void(void *userData, QObject *freed)>;
    // The callback is required.
    TComponentNexus(TCallback callback, void *userData);
    void Watch(QObject *component);

private:
    TCallback m_callback;
    void *m_userData;
};
