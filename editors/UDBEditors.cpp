/*
 * Turns database fields into editable controls: number, time, text and colour editors built on
 * TDBEditor, plus a check box and a radio group that hold their own data link. A field's value
 * goes out through FormatValue or Refresh and comes back through GetEditValue and DoBeforePost, or
 * through Write, which enters edit state before it sets the field. Buttons turn mouse presses and
 * shortcuts into Click, ClickUp or ClickDown, which call a handler or a method of the editor that
 * owns them. The spin buttons of the number and time editors end in StepValue, which hands new
 * text to SetTextAsTyped. Four button classes are registered by name while the program loads.
 */
#include "UDBEditors.h"

#include "UKAppException.h"
#include "UKApplication.h"
#include "UKKernelImages.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The constant exists for its initialiser: the lambda runs during static initialisation and fills
// the registry. The names are written out by hand, not taken from the classes.
const bool UDBEditorsRegistered = [] {
    TDBEditorButtonRegistry &r = GetEditorButtonRegistry();
    r.Register<TDBDropDownEditorButton>(QStringLiteral("TDBDropDownEditorButton"));
    r.Register<TDBSpinEditorButton>(QStringLiteral("TDBSpinEditorButton"));
    r.Register<TDBEllipsisEditorButton>(QStringLiteral("TDBEllipsisEditorButton"));
    r.Register<TDBCustomEditorButton>(QStringLiteral("TDBCustomEditorButton"));
    return true;
}();

} // namespace

// Modifiers must match exactly: Ctrl+Return does not answer to Ctrl+Shift+Return. The mask leaves
// out the keypad flag, which Qt sets for keypad keys, so with Enter folded into Return the
// keypad's Ctrl+Enter presses a Ctrl+Return button too.
bool IsShortCut(const QKeyEvent *event, QKeyCombination shortCut)
{
    // A button without a shortcut holds Key_unknown, which is also the key of a typed
    // character no key code names: it must not press the button.
    if (shortCut.key() == Qt::Key(0) || shortCut.key() == Qt::Key_unknown)
        return false;
    auto norm = [](Qt::Key k) { return k == Qt::Key_Enter ? Qt::Key_Return : k; };
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return norm(Qt::Key(event->key())) == norm(shortCut.key()) && mods == shortCut.keyboardModifiers();
}

// ---------------------------------------------------------------------------
// Buttons

int TDBStdWidthButton::GetWidth() const
{
    // A negative width means not yet known. The default is asked for at the first use and then
    // kept, so a later change of style or resolution does not reach a width already read.
    if (m_width < 0)
        m_width = DefaultWidth();
    return m_width;
}

int TDBStdWidthButton::DefaultWidth() const
{
    // As wide as the style's scroll bar, measured for the editor the button sits in.
    return Editor()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Editor());
}

// Disabled wins over the mouse flags. A held button looks pressed only while the mouse is over it:
// dragging off shows the normal face, dragging back the pressed one.
int TDBSingleEditorButton::FaceState() const
{
    if (!Editor()->isEnabled())
        return bfsDisabled;
    if (m_hot && m_pressed)
        return bfsPressed;
    return m_hot ? bfsHot : bfsNormal;
}

void TDBSingleEditorButton::DrawFace(QPainter &painter, const QRect &rect, int state)
{
    DrawEditorButtonFace(painter, Face(), rect, state, TButtonGlyph::None);
}

void TDBSingleEditorButton::MouseEnter()
{
    m_hot = true;
    Repaint();
}

void TDBSingleEditorButton::MouseLeave()
{
    m_hot = false;
    Repaint();
}

// The click happens at the press, not at the release, and only when MouseEnter came before.
// MouseUp merely restores the face.
void TDBSingleEditorButton::MouseDown(const QPoint &)
{
    m_pressed = true;
    Repaint();
    if (m_hot)
        Click();
}

void TDBSingleEditorButton::MouseUp(const QPoint &)
{
    m_pressed = false;
    Repaint();
}

void TDBSingleEditorButton::HandleKey(QKeyEvent *event, bool &handled)
{
    if (IsShortCut(event, ShortCut)) {
        // Set before the click, so the key counts as used even when the handler throws.
        handled = true;
        Click();
    }
}

TDBDropDownEditorButtonBase::TDBDropDownEditorButtonBase(TDBEditorButtons *c)
    : TDBSingleEditorButton(c)
{
    // Alt+Down is the default; the field is public to the code here and a derived constructor may
    // replace it, as the colour button does with its own key.
    ShortCut = QKeyCombination(Qt::AltModifier, Qt::Key_Down);
}

void TDBDropDownEditorButtonBase::DrawFace(QPainter &painter, const QRect &rect, int state)
{
    DrawEditorButtonFace(painter, Face(), rect, state, TButtonGlyph::DropDown);
}

void TDBDropDownEditorButton::Click()
{
    if (OnClick)
        OnClick(this);
}

TDBEllipsisEditorButtonBase::TDBEllipsisEditorButtonBase(TDBEditorButtons *c)
    : TDBSingleEditorButton(c)
{
    ShortCut = QKeyCombination(Qt::ControlModifier, Qt::Key_Return);
}

int TDBEllipsisEditorButtonBase::DefaultWidth() const
{
    // 19 pixels at 96 dpi, scaled and rounded: 120 dpi gives 23.75, so 24; 144 dpi gives 28.5,
    // which lround takes to 29.
    return int(std::lround(19.0 * Editor()->logicalDpiX() / 96.0));
}

void TDBEllipsisEditorButtonBase::DrawFace(QPainter &painter, const QRect &rect, int state)
{
    DrawEditorButtonFace(painter, Face(), rect, state, TButtonGlyph::Ellipsis);
}

void TDBEllipsisEditorButton::Click()
{
    if (OnClick)
        OnClick(this);
}

// ---------------------------------------------------------------------------
// Spin buttons

TSpinTimer::TSpinTimer(TDBSpinEditorButtonBase *button)
    : m_button(button)
{
    // A tick comes about every 30 ms, but TickFires lets through just some of them, so the
    // repetition speeds up while the button is held.
    setInterval(30);
    connect(this, &QTimer::timeout, this, [this] {
        const unsigned c = m_ticks++;
        if (TickFires(c))
            m_button->FirePressed();
    });
}

// Counts 0 to 8 are the pause before repetition. Then 9, 12, 15 and on to 33 fire, one tick in
// three; from 34 to 100 the even counts fire; from 101 each one does. At 30 ms a tick that is a
// step per 90, then 60, then 30 ms.
bool TSpinTimer::TickFires(unsigned c)
{
    if (c > 100)
        return true;
    if (c > 33)
        return c % 2 == 0;
    if (c > 8)
        return c % 3 == 0;
    return false;
}

TDBSpinEditorButtonBase::TDBSpinEditorButtonBase(TDBEditorButtons *c)
    : TDBStdWidthButton(c)
    , ShortCutUp(Qt::NoModifier, Qt::Key_Up)
    , ShortCutDown(Qt::NoModifier, Qt::Key_Down)
{
}

TDBSpinEditorButtonBase::~TDBSpinEditorButtonBase() = default;

// Gives 2 for the upper half, 1 for the lower and 0 outside the face. With a height of 21 the
// upper half is rows 0 to 9 and the lower rows 10 to 20, the same split that Paint draws.
int TDBSpinEditorButtonBase::PartAt(const QPoint &point) const
{
    const QRect r = Face()->rect();
    if (!r.contains(point))
        return 0;
    return point.y() < r.height() / 2 ? 2 : 1;
}

// Shared by the press itself and the timer's ticks. With no half pressed it does nothing, so a
// tick that comes after the release changes no value.
void TDBSpinEditorButtonBase::FirePressed()
{
    Editor()->RunKeepingFocus([this] {
        if (m_pressedPart == 2)
            ClickUp();
        else if (m_pressedPart == 1)
            ClickDown();
    });
}

// A fresh timer replaces the old one, so its tick count starts over and repetition begins with the
// pause again.
void TDBSpinEditorButtonBase::RestartTimer()
{
    m_timer = std::make_unique<TSpinTimer>(this);
    m_timer->start();
}

void TDBSpinEditorButtonBase::MouseDown(const QPoint &point)
{
    // The pressed half is taken as hot too, since no mouse move need come before the press;
    // without that the half would not be drawn as pressed.
    m_pressedPart = PartAt(point);
    m_hotPart = m_pressedPart;
    Repaint();
    // The first step comes at once; the timer adds the repeated ones after its pause.
    FirePressed();
    RestartTimer();
}

void TDBSpinEditorButtonBase::MouseUp(const QPoint &)
{
    m_pressedPart = 0;
    Repaint();
    RestartTimer();
}

void TDBSpinEditorButtonBase::SetHotPart(int part)
{
    // Moves within one half stop here. Going on would restart the timer at each of them and
    // repetition would never get past its pause.
    if (part == m_hotPart)
        return;
    m_hotPart = part;
    // Repetition runs only while the mouse stays on the pressed half.
    m_timer.reset();
    // Coming back to the held half starts repetition anew, with its pause; leaving it or entering
    // the other half leaves no timer running.
    if (part != 0 && part == m_pressedPart)
        RestartTimer();
    Repaint();
}

void TDBSpinEditorButtonBase::MouseMove(const QPoint &point)
{
    SetHotPart(PartAt(point));
}

void TDBSpinEditorButtonBase::MouseLeave()
{
    SetHotPart(0);
}

void TDBSpinEditorButtonBase::Paint(QPainter &painter, const QRect &rect)
{
    const bool disabled = !Editor()->isEnabled();
    auto stateOf = [&](int part) {
        if (disabled)
            return int(bfsDisabled);
        // The pressed look needs the mouse still on the pressed half. While one half is held the
        // other does not light up as hot, because that asks for no pressed part.
        if (m_pressedPart == part && m_hotPart == part)
            return int(bfsPressed);
        if (m_hotPart == part && m_pressedPart == 0)
            return int(bfsHot);
        return int(bfsNormal);
    };
    // The lower half takes the odd row: a height of 21 gives 10 rows above and 11 below. The +1 is
    // there because QRect's bottom() is the last row inside the rectangle.
    const int mid = rect.top() + rect.height() / 2;
    DrawEditorButtonFace(painter, Face(), QRect(rect.left(), rect.top(), rect.width(), mid - rect.top()), stateOf(2),
                         TButtonGlyph::SpinUp);
    DrawEditorButtonFace(painter, Face(), QRect(rect.left(), mid, rect.width(), rect.bottom() + 1 - mid), stateOf(1),
                         TButtonGlyph::SpinDown);
}

// Keys step directly, without the timer; a held key repeats through the key events the system
// sends.
void TDBSpinEditorButtonBase::HandleKey(QKeyEvent *event, bool &handled)
{
    if (IsShortCut(event, ShortCutUp)) {
        handled = true;
        ClickUp();
    } else if (IsShortCut(event, ShortCutDown)) {
        handled = true;
        ClickDown();
    }
}

void TDBSpinEditorButton::ClickUp()
{
    if (OnClick)
        OnClick(this, true);
}

void TDBSpinEditorButton::ClickDown()
{
    if (OnClick)
        OnClick(this, false);
}

// ---------------------------------------------------------------------------
// Custom and clear buttons

void TDBCustomEditorButton::SetWidth(int value)
{
    // A negative value gives the default width back, see GetWidth. The layout is redone because
    // the room left for the text depends on the buttons' widths.
    m_width = value;
    Editor()->UpdateLayout();
}

int TDBCustomEditorButton::GetWidth() const
{
    return m_width >= 0 ? m_width : TDBSingleEditorButton::GetWidth();
}

void TDBCustomEditorButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TDBCustomEditorButton::DrawFace(QPainter &painter, const QRect &rect, int state)
{
    DrawEditorButtonFace(painter, Face(), rect, state, TButtonGlyph::None);
    if (Glyph.isNull())
        return;
    // The icon keeps 2 pixels free on each side and is never larger than 16: a face of 21 by 21
    // gives min(17, 17, 16) = 16, one of 14 by 21 gives 10.
    const int side = std::min({rect.width() - 4, rect.height() - 4, 16});
    const QPixmap pm = Glyph.pixmap(QSize(side, side), state == bfsDisabled ? QIcon::Disabled : QIcon::Normal);
    // The pixmap may hold more device pixels than its logical size on a dense screen, so centring
    // uses the logical size.
    const QSize s = pm.deviceIndependentSize().toSize();
    const int left = (rect.left() + rect.right() + 1 - s.width()) / 2;
    // The extra 1 puts an odd spare row above the icon: 16 in a height of 21 starts at row 3,
    // leaving 2 below. Across, the odd column goes to the right, with the icon at column 2.
    const int top = (rect.top() + rect.bottom() + 1 - s.height() + 1) / 2;
    painter.drawPixmap(left, top, pm);
}

TDBEditorClearButton::TDBEditorClearButton(TDBEditorButtons *c)
    : TDBCustomEditorButton(c)
{
    Glyph = GetKernelImages().siDelete->GetIcon();
}

// The OnClick handler runs first, whether or not the field can be cleared. The field, dataset and
// read-only state are read after it, so what the handler changed is respected.
void TDBEditorClearButton::Click()
{
    TDBCustomEditorButton::Click();
    TField *f = Editor()->GetField();
    TCoatedDataSet *ds = Editor()->DataLink().DataSet();
    if (!f || !ds || Editor()->EffectiveReadOnly())
        return;
    // The dataset enters edit state before the field is changed. The field is cleared directly,
    // not through the editor's text.
    ds->Edit();
    f->Clear();
}

TDBEditorClearButton *AddDBEditorClearButton(TDBEditor *editor)
{
    return editor->StoredButtons()->Add<TDBEditorClearButton>();
}

// ---------------------------------------------------------------------------
// Numeric editor

TDBEditorNumeric::TDBEditorNumeric(QWidget *parent)
    : TDBEditor(parent)
{
    RecreateButton();
    // Its text is chosen, not typed: the window shows it whole.
    setProperty("velmoraChosenText", true);
}

// Called on each change of kind or visibility: the old button is removed and its pointer dropped
// before a new one may be added, so there is at most one spin button. With another kind, or with
// the button hidden, m_spin stays null.
void TDBEditorNumeric::RecreateButton()
{
    if (m_spin) {
        BuiltInButtons()->Remove(m_spin);
        m_spin = nullptr;
    }
    if (m_showButton && m_buttonKind == nbkSpin)
        m_spin = BuiltInButtons()->Add<TDBNumericEditorSpinButton>();
}

void TDBEditorNumeric::SetButtonKind(TNumericButtonKind value)
{
    m_buttonKind = value;
    RecreateButton();
}

void TDBEditorNumeric::SetShowButton(bool value)
{
    m_showButton = value;
    RecreateButton();
}

void TDBEditorNumeric::SetDisplayFormat(const QString &value)
{
    m_displayFormat = value;
    RefreshText();
}

namespace {

// The general text of 15 significant digits, a tiny or huge number written out rather than with an
// exponent: the editor takes no letter, so what it shows must be typable again.
QString FloatTextWithoutExponent(double v)
{
    // Text without an exponent is returned as it is. An infinite or undefined number goes back
    // too, since the logarithm below would give no usable magnitude for it.
    const QString general = FloatToStrF(v, 'g', 15, 0);
    if (!general.contains(u'E') || !std::isfinite(v))
        return general;
    const int magnitude = int(std::floor(std::log10(std::fabs(v))));
    // Decimals are chosen to keep about 15 significant digits, between 0 and 18. For 1.5e-7 the
    // magnitude is -7, so 21 is cut to 18, and trimming the zeros leaves eight decimals, ...00015.
    // For 2e20 it is 20, so -6 becomes 0.
    QString fixed = FloatToStrF(v, 'f', 15, std::clamp(14 - magnitude, 0, 18));
    // Zeros are cut only behind a decimal separator; in a whole number such as
    // 200000000000000000000 they are part of the value.
    if (fixed.contains(RuDecimalSeparator)) {
        while (fixed.endsWith(u'0'))
            fixed.chop(1);
        if (fixed.endsWith(RuDecimalSeparator))
            fixed.chop(1);
    }
    return fixed;
}

} // namespace

void TDBEditorNumeric::FormatValue(const TVariant &value, bool displayText, QString &text)
{
    // Null or empty leaves the text empty, not 0. Otherwise the editor's own format goes first,
    // then the field's format of the same kind, and with neither the type of the field or value
    // decides.
    text.clear();
    if (value.IsNullOrEmpty())
        return;
    const TField *f = GetField();
    QString fmt = displayText ? m_displayFormat : EditFormat;
    if (fmt.isEmpty() && f)
        fmt = displayText ? f->DisplayFormat : f->EditFormat;
    const double v = value.AsDouble();
    // A sum is written from the currency's integer: a double would lose the kopecks of a large one.
    const bool currency = (f && f->DataType() == ftCurrency) || value.Type() == TVarType::Currency;
    if (!fmt.isEmpty())
        text = currency ? FormatFloat(fmt, value.AsCurrency()) : FormatFloat(fmt, v);
    else if (f && f->DataType() == ftFloat)
        text = FloatTextWithoutExponent(v);
    else if (currency)
        text = CurrToStrF(value.AsCurrency(), 'n', 2); // a sum reads the same typed into or not, thousands apart
    else
        text = FloatToStr(v);
}

bool TDBEditorNumeric::IsValidChar(QChar c) const
{
    // What the field takes but letters (no exponent: the editor writes none), and the spaces that set
    // thousands apart, as the editor shows them.
    return (TDBEditor::IsValidChar(c) && !c.isLetter()) || c == RuThousandSeparator || c == u' ';
}

void TDBEditorNumeric::GetEditValue(TVariant &value)
{
    const QString t = text().trimmed();
    // Blank text means Null, not zero, which lets a person empty the field.
    if (t.isEmpty()) {
        value = TVariant::Null();
        return;
    }
    // The marks between thousands are for reading only and go before parsing: "1 234" is read as
    // 1234.
    QString plain = t;
    plain.remove(RuThousandSeparator);
    plain.remove(u' ');
    // A sum is read as it is typed: a double would change the kopecks of one of fifteen digits and more.
    const TField *f = GetField();
    if (f && f->DataType() == ftCurrency)
        value = StrToCurr(plain);
    else {
        value = StrToFloat(plain);
        // A price, quantity or rate makes sums, and the double nearest to the money range's end,
        // ...477,625, which a sum reads as the end, is also nearest to one kopeck past it: that was
        // taken as the end. Below that double the digits typed decide, as a sum's do.
        TCurrency typed;
        if (f && f->DataType() == ftFloat && std::fabs(value.AsDouble()) <= 922337203685477.625)
            TextToCurr(plain, typed);
    }
}

// The base goes first and may refuse the post or change the value. A Null passes without a range
// check. With a minimum of 0, a 0 is accepted when the limit is included and refused with an
// exception when nroExcludeMinValue is set.
void TDBEditorNumeric::DoBeforePost(TVariant &value, bool &doPost)
{
    TDBEditor::DoBeforePost(value, doPost);
    if (!doPost || value.IsNullOrEmpty())
        return;
    const double x = value.AsDouble();
    const TNumericRangeOptions o = RangeOptions;
    if ((o & nroUseMinValue) && (o & nroExcludeMinValue) && !(x > MinValue))
        throw EDBEditor(Format(KTr("Число \"%0:g\" находится вне диапазона допустимых значений. Число должно быть больше \"%1:g\""),
                               {x, MinValue}));
    if ((o & nroUseMinValue) && !(o & nroExcludeMinValue) && x < MinValue)
        throw EDBEditor(Format(KTr("Число \"%0:g\" находится вне диапазона допустимых значений. Число должно быть больше либо равно \"%1:g\""),
                               {x, MinValue}));
    if ((o & nroUseMaxValue) && (o & nroExcludeMaxValue) && !(x < MaxValue))
        throw EDBEditor(Format(KTr("Число \"%0:g\" находится вне диапазона допустимых значений. Число должно быть меньше \"%1:g\""),
                               {x, MaxValue}));
    if ((o & nroUseMaxValue) && !(o & nroExcludeMaxValue) && x > MaxValue)
        throw EDBEditor(Format(KTr("Число \"%0:g\" находится вне диапазона допустимых значений. Число должно быть меньше либо равно \"%1:g\""),
                               {x, MaxValue}));
}

// Works on plain numbers, with no editor state. With included limits 0 and 10 and a step of 3, 9
// goes up to 10 and 2 goes down to 0. With excluded limits a step that would reach or pass the
// limit is not taken, so 9 stays 9. A value outside on the far side comes to the nearer limit
// first: -5 up gives 0, not -2.
double TDBEditorNumeric::SteppedValue(double x, bool up, double step, double minValue, double maxValue,
                                      TNumericRangeOptions o)
{
    if (up) {
        if ((o & nroUseMinValue) && x < minValue)
            return minValue;
        const double n = x + step;
        if (o & nroUseMaxValue) {
            if (o & nroExcludeMaxValue)
                return n >= maxValue ? x : n;
            return n > maxValue ? maxValue : n;
        }
        return n;
    }
    if ((o & nroUseMaxValue) && x > maxValue)
        return maxValue;
    const double n = x - step;
    if (o & nroUseMinValue) {
        if (o & nroExcludeMinValue)
            return n <= minValue ? x : n;
        return n < minValue ? minValue : n;
    }
    return n;
}

void TDBEditorNumeric::StepValue(bool up)
{
    if (EffectiveReadOnly())
        return;
    // With the limits crossed no number is in range, so there is nothing to step to.
    if ((RangeOptions & nroUseMinValue) && (RangeOptions & nroUseMaxValue) && MinValue > MaxValue)
        return;
    double x = 0;
    QString plain = text().trimmed();
    plain.remove(RuThousandSeparator);
    // Text that is no number counts as 0: an empty field with a step of 1 and no limits goes up to
    // 1.
    if (!TryStrToFloat(plain, x))
        x = 0;
    const double n = SteppedValue(x, up, Step, MinValue, MaxValue, RangeOptions);
    // No step was possible, so the text is left untouched rather than formatted anew and marked as
    // typed.
    if (n == x)
        return;
    QString t;
    // The edit format is used, not the display one, since the result stands in the field as typed
    // text.
    FormatValue(n, false, t);
    SetTextAsTyped(t);
}

void TDBNumericEditorSpinButton::ClickUp()
{
    static_cast<TDBEditorNumeric *>(Editor())->StepValue(true);
}

void TDBNumericEditorSpinButton::ClickDown()
{
    static_cast<TDBEditorNumeric *>(Editor())->StepValue(false);
}

// ---------------------------------------------------------------------------
// Time editor

bool TryStrToTime(const QString &text, TDateTime &result)
{
    // One to three parts are taken as hours, minutes and seconds, and those left out are 0, so a
    // lone "9" is nine o'clock. Empty text splits into one empty part, which is no number and
    // fails. On failure result is not touched.
    const QStringList parts = text.trimmed().split(RuTimeSeparator);
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0)
            return false;
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    result = EncodeTime(v[0], v[1], v[2], 0);
    return true;
}

TDBEditorTime::TDBEditorTime(QWidget *parent)
    : TDBEditor(parent)
{
    BuiltInButtons()->Add<TDBTimeEditorButton>();
}

void TDBEditorTime::SetTimeParts(TTimeParts value)
{
    m_timeParts = value;
    RefreshText();
}

void TDBEditorTime::GetEditMask(QString &mask)
{
    // Indexed by m_timeParts, like the formats in FormatValue: a new value of that type needs an
    // entry in both tables. %0 becomes the colon and %1 the underscore for blanks, so the second
    // template gives "!99:99;1;_".
    static const char *const templates[] = {"!99;1;%1:s", "!99%0:s99;1;%1:s", "!99%0:s99%0:s99;1;%1:s"};
    mask = Format(QString::fromLatin1(templates[m_timeParts]), {QStringLiteral(":"), QStringLiteral("_")});
}

void TDBEditorTime::FormatValue(const TVariant &value, bool displayText, QString &text)
{
    text.clear();
    if (value.IsNullOrEmpty())
        return;
    static const char16_t *const editFormats[] = {u"hh", u"hh:nn", u"hh:nn:ss"};
    // The edit text has two digits per part, to fit the mask and the fixed positions StepValue
    // counts on. The display text is h:nn whatever the parts: 09:05:30 is shown as 9:05.
    text = FormatDateTime(displayText ? u"h:nn" : editFormats[m_timeParts], value.AsDateTime());
}

void TDBEditorTime::GetEditValue(TVariant &value)
{
    QString t = text();
    // Blanks of the mask are dropped first, so "1_:30" is read as 1:30. If nothing but colons is
    // left, as from "__:__", the time is Null. A half-filled "12:__" becomes "12:", whose empty
    // part is no number, and is refused with an exception.
    QString bare = t;
    bare.remove(u'_').remove(u' ');
    if (t.isEmpty() || bare.count(u':') == bare.size()) {
        value = TVariant::Null();
        return;
    }
    TDateTime d;
    if (!TryStrToTime(bare, d))
        throw EConvertError(Format(KTr("'%s' - недопустимое значение времени"), {t}));
    value = d;
}

void TDBEditorTime::StepValue(bool up)
{
    if (EffectiveReadOnly())
        return;
    const QString t = text();
    // The part under the caret; the rest counts as 0 when it is no time.
    int hms[3] = {0, 0, 0};
    const QStringList parts = t.split(u':');
    bool valid = true;
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        bool ok = false;
        hms[i] = QString(parts[i]).remove(u'_').trimmed().toInt(&ok);
        valid = valid && ok;
    }
    if (!valid || hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
        hms[0] = hms[1] = hms[2] = 0;
    const int caret = cursorPosition();
    // Positions follow the two-digit parts: caret 0 to 2 is the hours, 3 to 5 the minutes, beyond
    // that the seconds. The min keeps a caret at the end from choosing a part the editor does not
    // show.
    int part = caret <= 2 ? 0 : (caret <= 5 ? 1 : 2);
    part = std::min(part, int(m_timeParts));
    static const int unit[3] = {3600, 60, 1};
    // Stepping in seconds lets a part carry into the next: 09:59 with a minute up becomes 10:00.
    int secs = hms[0] * 3600 + hms[1] * 60 + hms[2] + (up ? 1 : -1) * unit[part];
    // The day's ends stop the step instead of wrapping round: 23:30 with an hour up is 84600 +
    // 3600 = 88200, cut to 86399, and shows 23:59.
    secs = std::clamp(secs, 0, 23 * 3600 + 59 * 60 + 59);
    QString out;
    FormatValue(TVariant(EncodeTime(secs / 3600, secs / 60 % 60, secs % 60, 0)), false, out);
    if (out != t)
        SetTextAsTyped(out);
    // The stepped part is selected again, which also leaves the caret at its end, 2, 5 or 8, so
    // the next step finds the same part.
    setSelection(part * 3, 2);
}

void TDBTimeEditorButton::ClickUp()
{
    static_cast<TDBEditorTime *>(Editor())->StepValue(true);
}

void TDBTimeEditorButton::ClickDown()
{
    static_cast<TDBEditorTime *>(Editor())->StepValue(false);
}

// ---------------------------------------------------------------------------
// Text editor

TDBEditorText::TDBEditorText(QWidget *parent)
    : TDBEditor(parent)
{
    m_button = BuiltInButtons()->Add<TDBEditorTextButton>();
}

bool TDBEditorText::ShowButton() const
{
    return m_button->Visible();
}

void TDBEditorText::SetShowButton(bool value)
{
    m_button->SetVisible(value);
}

// Called by the button's Click; the handler receives the editor, not the button.
void TDBEditorText::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

void TDBEditorTextButton::Click()
{
    static_cast<TDBEditorText *>(Editor())->ButtonClick();
}

// ---------------------------------------------------------------------------
// Colour editor

namespace {
// Holds the current chooser, by default Qt's colour dialog, and returns a reference so that
// SetColorChooser can replace it. A chooser takes the starting colour, writes the chosen one back
// and returns true; on false the colour is left as it was.
TColorChooser &ColorChooser()
{
    static TColorChooser chooser = [](QWidget *parent, QColor &color) {
        const QColor c = QColorDialog::getColor(color.isValid() ? color : QColor(Qt::white), parent);
        // QColorDialog returns an invalid colour when the person cancels.
        if (!c.isValid())
            return false;
        color = c;
        return true;
    };
    return chooser;
}
} // namespace

// Gives back the chooser that was set before, so a caller can restore it afterwards.
TColorChooser SetColorChooser(TColorChooser chooser)
{
    TColorChooser old = ColorChooser();
    ColorChooser() = std::move(chooser);
    return old;
}

// Red is in the lowest byte and blue in the third: 255 is pure red and 0xFF0000 pure blue. The top
// byte is ignored. The cast to unsigned keeps the shifts free of a sign.
QColor ColorFromBGR(qint32 value)
{
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 ColorToBGR(const QColor &color)
{
    return qint32(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

TColorSwatchDelegate::TColorSwatchDelegate(QObject *parent, const QMargins &inset, const QColor &pen)
    : QStyledItemDelegate(parent)
    , m_inset(inset)
    , m_pen(pen)
{
}

void TColorSwatchDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style still draws the cell's background and selection, but without the text, or the
    // colour's number would show around the swatch.
    background.text.clear();
    if (QStyle *style = background.widget ? background.widget->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
    const QVariant value = index.data(Qt::EditRole);
    // No value is kept apart from 0: Null is drawn as a hatched swatch, while 0 is the colour
    // black.
    const TVariant color = value.isValid() && !value.isNull() ? TVariant(qint32(value.toInt())) : TVariant::Null();
    DrawColorSwatch(*painter, option.rect.marginsRemoved(m_inset), color,
                    m_pen.isValid() ? m_pen : option.palette.color(QPalette::Text));
}

void DrawColorSwatch(QPainter &painter, const QRect &rect, const TVariant &color, const QColor &penColor)
{
    painter.save();
    painter.setPen(penColor);
    if (color.IsNullOrEmpty()) {
        // The pattern brush paints just its lines, so the white ground has to be laid first.
        painter.fillRect(rect, Qt::white);
        painter.setBrush(QBrush(Qt::black, Qt::FDiagPattern));
    } else {
        painter.setBrush(ColorFromBGR(color.AsInteger()));
    }
    // A one-pixel outline covers one pixel more than the rectangle's size: for 10 pixels drawRect
    // is given 9, and the border stays inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

TDBEditorColor::TDBEditorColor(QWidget *parent)
    : TDBEditor(parent)
{
    BuiltInButtons()->Add<TDBColorSelectButton>();
    // Shuts off typing in the line edit itself; SelectColor asks EffectiveReadOnly before it
    // changes the value.
    QLineEdit::setReadOnly(true);
    setCursor(Qt::ArrowCursor);
}

void TDBEditorColor::FilterText(QString &text, const QString &, bool, int &selStart, int &selEnd)
{
    // The editor holds no text whatever is passed in, since paintEvent shows the value as a
    // swatch.
    text.clear();
    selStart = selEnd = 0;
}

// Reached from the button, its Space shortcut and a left click anywhere in the field. A Null value
// is passed on as an invalid colour, for which the default chooser starts at white. The choice is
// posted at once, without waiting for the focus to leave.
void TDBEditorColor::SelectColor()
{
    if (EffectiveReadOnly() || !GetField())
        return;
    QColor c = Value().IsNullOrEmpty() ? QColor() : ColorFromBGR(Value().AsInteger());
    if (!ColorChooser()(this, c))
        return;
    SetValue(TVariant(ColorToBGR(c)));
    PostValue();
}

void TDBEditorColor::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    QRect content = rect().adjusted(frame, frame, -frame, -frame);
    const int buttons = BuiltInButtons()->TotalWidth() + StoredButtons()->TotalWidth();
    // The buttons stand at the end of the reading direction, so their width is taken off the left
    // side in a right-to-left layout.
    if (layoutDirection() == Qt::RightToLeft)
        content.setLeft(content.left() + buttons);
    else
        content.setRight(content.right() - buttons);
    const QRect swatch = content.adjusted(1, 1, -1, -1);
    DrawColorSwatch(p, swatch, Value(), Qt::black);
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        // The swatch lies one pixel inside the content; growing it by one puts the focus frame in
        // that gap.
        fr.rect = swatch.adjusted(-1, -1, 1, 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

void TDBEditorColor::mousePressEvent(QMouseEvent *event)
{
    // The whole area is the colour button.
    if (event->button() == Qt::LeftButton) {
        // The base handler is not reached for a left press, so the focus is taken here.
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        RunKeepingFocus([this] { SelectColor(); });
        return;
    }
    TDBEditor::mousePressEvent(event);
}

void TDBEditorColor::focusInEvent(QFocusEvent *event)
{
    TDBEditor::focusInEvent(event);
    // The focus frame is drawn in paintEvent, so gaining or losing the focus needs a repaint.
    update();
}

void TDBEditorColor::focusOutEvent(QFocusEvent *event)
{
    TDBEditor::focusOutEvent(event);
    update();
}

TDBColorSelectButton::TDBColorSelectButton(TDBEditorButtons *c)
    : TDBEllipsisEditorButtonBase(c)
{
    ShortCut = QKeyCombination(Qt::NoModifier, Qt::Key_Space);
}

void TDBColorSelectButton::Click()
{
    static_cast<TDBEditorColor *>(Editor())->SelectColor();
}

// ---------------------------------------------------------------------------
// Check box

TDBEditorCheckBox::TDBEditorCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    m_link.SetRefresh([this] { Refresh(); });
    m_link.OnFocusControl = [this](TField **f) {
        // The pointer is cleared by the box that takes the focus, and one that finds it cleared
        // leaves the focus alone, so a single control answers a request.
        if (*f && *f == GetField() && isEnabled()) {
            *f = nullptr;
            setFocus(Qt::OtherFocusReason);
        }
    };
    // Qt sends clicked for a person's action but not for setChecked, so a refresh from the field
    // does not come back as a write.
    connect(this, &QCheckBox::clicked, this, Guarded([this] { Write(); }));
}

void TDBEditorCheckBox::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    Refresh();
}

void TDBEditorCheckBox::SetDataField(const QString &name)
{
    m_link.FieldName = name;
    Refresh();
}

void TDBEditorCheckBox::Refresh()
{
    m_refreshing = true;
    const TField *f = GetField();
    // Without a field the box is shown unchecked.
    setChecked(f && f->Value().AsBoolean());
    m_refreshing = false;
}

void TDBEditorCheckBox::Write()
{
    if (m_refreshing)
        return;
    // Taken first: entering edit state refreshes the box from the field.
    const bool checked = isChecked();
    try {
        TField *f = GetField();
        if (!f)
            return;
        // A refused edit state throws, so it takes the same way as a failed write below: the box
        // goes back to the field's value.
        if (!m_link.Edit())
            Abort();
        f->SetValue(checked);
    } catch (...) {
        // The exception is kept, the focus returns to the box and the old value is shown again
        // before the message appears. Nothing leaves Write as an exception.
        const std::exception_ptr e = std::current_exception();
        setFocus(Qt::OtherFocusReason);
        Refresh();
        HandleApplicationException(nullptr, e);
    }
}

// ---------------------------------------------------------------------------
// Radio group

TDBEditorRadioGroup::TDBEditorRadioGroup(QWidget *parent)
    : QGroupBox(parent)
{
    new QVBoxLayout(this);
    m_link.SetRefresh([this] { Refresh(); });
}

void TDBEditorRadioGroup::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    Refresh();
}

void TDBEditorRadioGroup::SetDataField(const QString &name)
{
    m_link.FieldName = name;
    Refresh();
}

void TDBEditorRadioGroup::SetItems(const QStringList &items, const QStringList &values)
{
    // The old buttons go first; deleting a widget also takes it out of its layout. Each new button
    // carries its index into Write, so m_buttons, m_items and m_values have to stay in the same
    // order.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    m_values = values;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        layout()->addWidget(b);
        connect(b, &QRadioButton::clicked, this, Guarded([this, i] { Write(i); }));
        m_buttons.append(b);
    }
    Refresh();
}

// Gives -1 when no button is checked, as after a refresh with a value that matches no item.
int TDBEditorRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void TDBEditorRadioGroup::Refresh()
{
    m_refreshing = true;
    const TField *f = GetField();
    TVariant value = f ? f->Value() : TVariant::Null();
    // A number never set holds 0 for the code that reads it (an enumeration's first value), and
    // the group shows what that code will act on; a Null text chooses nothing.
    if (f && value.IsNull() && f->IsNumeric())
        value = 0;
    const QString v = value.IsNull() ? QString() : value.AsString();
    int found = -1;
    // An item with no entry in m_values is matched by its caption, so the list of values may be
    // shorter or empty. The search does not stop at a match: of two items with the same value the
    // later is chosen.
    for (int i = 0; i < m_items.size() && !value.IsNull(); ++i)
        if (m_values.value(i, m_items[i]) == v)
            found = i;
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Qt does not let the checked button of an exclusive group be unchecked directly.
        // Exclusiveness is lifted for the change, so that a value without an item can leave the
        // whole group empty.
        m_buttons[i]->setAutoExclusive(false);
        m_buttons[i]->setChecked(i == found);
        m_buttons[i]->setAutoExclusive(true);
    }
    m_refreshing = false;
}

void TDBEditorRadioGroup::Write(int index)
{
    if (m_refreshing)
        return;
    try {
        TField *f = GetField();
        if (!f)
            return;
        if (!m_link.Edit())
            Abort();
        // The same fallback to the caption as in Refresh, so the text written is the one that
        // chooses this button again.
        f->SetValue(m_values.value(index, m_items.value(index)));
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        // Refreshing comes before ItemIndex, so the focus goes to the button of the field's value
        // and not to the one just clicked; with none chosen it goes to the first. An empty group
        // yields a null pointer and is skipped.
        Refresh();
        const int sel = ItemIndex();
        if (QRadioButton *b = m_buttons.value(sel < 0 ? 0 : sel))
            b->setFocus(Qt::OtherFocusReason);
        HandleApplicationException(nullptr, e);
    }
}

#include "moc_UDBEditors.cpp"
