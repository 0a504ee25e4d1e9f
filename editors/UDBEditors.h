#pragma once
// The concrete embedded buttons and editors: numeric, time, text and colour
// editors on the editor base, and a check box and a radio group that write
// their field at once.

#include "UDBEditor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QMargins>
#include <QStyledItemDelegate>
#include <QTimer>

class QRadioButton;

// A button whose width is fixed when first asked.
class TDBStdWidthButton : public TDBEditorButton
{
public:
    using TDBEditorButton::TDBEditorButton;
    int GetWidth() const override;
    // The width of a vertical scroll bar.
    virtual int DefaultWidth() const;

private:
    mutable int m_width = -1;
};

// One face with hot and pressed flags, clicked by the mouse or its shortcut.
class TDBSingleEditorButton : public TDBStdWidthButton
{
public:
    using TDBStdWidthButton::TDBStdWidthButton;
    QKeyCombination ShortCut;
    virtual void Click() {}
    virtual void DrawFace(QPainter &painter, const QRect &rect, int state);
    int FaceState() const;

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(const QPoint &) override;
    void MouseUp(const QPoint &) override;
    void Paint(QPainter &painter, const QRect &rect) override { DrawFace(painter, rect, FaceState()); }
    void HandleKey(QKeyEvent *event, bool &handled) override;

private:
    bool m_hot = false;
    bool m_pressed = false;
};

// Whether a key event is the shortcut (Enter and Return count as one).
bool IsShortCut(const QKeyEvent *event, QKeyCombination shortCut);

using TEditorButtonClickEvent = std::function<void(TDBEditorButton *sender)>;

class TDBDropDownEditorButtonBase : public TDBSingleEditorButton
{
public:
    explicit TDBDropDownEditorButtonBase(TDBEditorButtons *c);
    void DrawFace(QPainter &painter, const QRect &rect, int state) override;
};

class TDBDropDownEditorButton : public TDBDropDownEditorButtonBase
{
public:
    using TDBDropDownEditorButtonBase::TDBDropDownEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBDropDownEditorButton"); }
    TEditorButtonClickEvent OnClick;
    void Click() override;
};

class TDBEllipsisEditorButtonBase : public TDBSingleEditorButton
{
public:
    explicit TDBEllipsisEditorButtonBase(TDBEditorButtons *c);
    // 19 pixels at 96 pixels per inch.
    int DefaultWidth() const override;
    void DrawFace(QPainter &painter, const QRect &rect, int state) override;
};

class TDBEllipsisEditorButton : public TDBEllipsisEditorButtonBase
{
public:
    using TDBEllipsisEditorButtonBase::TDBEllipsisEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBEllipsisEditorButton"); }
    TEditorButtonClickEvent OnClick;
    void Click() override;
};

class TDBSpinEditorButtonBase;

// Repeats the pressed half of a spin button, faster the longer it is held.
class TSpinTimer : public QTimer
{
public:
    explicit TSpinTimer(TDBSpinEditorButtonBase *button);
    // Whether the tick with this counter fires.
    static bool TickFires(unsigned counter);

private:
    TDBSpinEditorButtonBase *m_button;
    unsigned m_ticks = 0;
};

// Two halves: 2 up, 1 down, 0 none.
class TDBSpinEditorButtonBase : public TDBStdWidthButton
{
public:
    explicit TDBSpinEditorButtonBase(TDBEditorButtons *c);
    ~TDBSpinEditorButtonBase() override;
    QKeyCombination ShortCutUp;
    QKeyCombination ShortCutDown;

    virtual void ClickUp() {}
    virtual void ClickDown() {}
    int PartAt(const QPoint &point) const;
    int PressedPart() const { return m_pressedPart; }
    int HotPart() const { return m_hotPart; }
    TSpinTimer *Timer() const { return m_timer.get(); }
    // The timer's step: fires the pressed part.
    void FirePressed();

    void MouseDown(const QPoint &point) override;
    void MouseUp(const QPoint &point) override;
    void MouseMove(const QPoint &point) override;
    void MouseLeave() override;
    void Paint(QPainter &painter, const QRect &rect) override;
    void HandleKey(QKeyEvent *event, bool &handled) override;

private:
    void SetHotPart(int part);
    void RestartTimer();
    int m_pressedPart = 0;
    int m_hotPart = 0;
    std::unique_ptr<TSpinTimer> m_timer;
};

class TDBSpinEditorButton : public TDBSpinEditorButtonBase
{
public:
    using TDBSpinEditorButtonBase::TDBSpinEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBSpinEditorButton"); }
    std::function<void(TDBEditorButton *sender, bool up)> OnClick;
    void ClickUp() override;
    void ClickDown() override;
};

class TDBCustomEditorButton : public TDBSingleEditorButton
{
public:
    using TDBSingleEditorButton::TDBSingleEditorButton;
    QString ClassName() const override { return QStringLiteral("TDBCustomEditorButton"); }
    QIcon Glyph;
    TEditorButtonClickEvent OnClick;
    void SetWidth(int value);
    int GetWidth() const override;
    void Click() override;
    void DrawFace(QPainter &painter, const QRect &rect, int state) override;

private:
    int m_width = -1;
};

// Clears the editor's field (Null).
class TDBEditorClearButton : public TDBCustomEditorButton
{
public:
    explicit TDBEditorClearButton(TDBEditorButtons *c);
    QString ClassName() const override { return QStringLiteral("TDBEditorClearButton"); }
    void Click() override;
};
TDBEditorClearButton *AddDBEditorClearButton(TDBEditor *editor);

// ---------------------------------------------------------------------------
// Numeric editor

enum TNumericButtonKind { nbkSpin };
enum TNumericRangeOption : quint8 {
    nroUseMinValue = 1 << 0,
    nroExcludeMinValue = 1 << 1,
    nroUseMaxValue = 1 << 2,
    nroExcludeMaxValue = 1 << 3,
};
using TNumericRangeOptions = quint8;

class TDBEditorNumeric : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBEditorNumeric(QWidget *parent = nullptr);

    TNumericButtonKind ButtonKind() const { return m_buttonKind; }
    void SetButtonKind(TNumericButtonKind value);
    bool ShowButton() const { return m_showButton; }
    void SetShowButton(bool value);
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &value);
    QString EditFormat;
    double MinValue = 0;
    double MaxValue = 0;
    TNumericRangeOptions RangeOptions = 0;
    double Step = 1.0;

    // One spin step up or down.
    void StepValue(bool up);
    // The value a step gives from x, x itself when the step is refused.
    static double SteppedValue(double x, bool up, double step, double minValue, double maxValue,
                               TNumericRangeOptions options);
    TDBEditorButton *SpinButton() const { return m_spin; }

protected:
    // Digits, a sign, the decimal separator and spaces between thousands: a letter is refused as it is typed.
    bool IsValidChar(QChar c) const override;
    void FormatValue(const TVariant &value, bool displayText, QString &text) override;
    void GetEditValue(TVariant &value) override;
    void DoBeforePost(TVariant &value, bool &doPost) override;

private:
    void RecreateButton();
    TNumericButtonKind m_buttonKind = nbkSpin;
    bool m_showButton = true;
    QString m_displayFormat;
    TDBEditorButton *m_spin = nullptr;
};

class TDBNumericEditorSpinButton : public TDBSpinEditorButtonBase
{
public:
    using TDBSpinEditorButtonBase::TDBSpinEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBNumericEditorSpinButton"); }
    void ClickUp() override;
    void ClickDown() override;
};

// ---------------------------------------------------------------------------
// Time editor

enum TTimeParts { tpHh, tpHhMm, tpHhMmSs };

class TDBEditorTime : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBEditorTime(QWidget *parent = nullptr);
    TTimeParts TimeParts() const { return m_timeParts; }
    void SetTimeParts(TTimeParts value);
    // One step of the part under the caret.
    void StepValue(bool up);

protected:
    void FormatValue(const TVariant &value, bool displayText, QString &text) override;
    void GetEditValue(TVariant &value) override;
    void GetEditMask(QString &mask) override;

private:
    TTimeParts m_timeParts = tpHhMm;
};

class TDBTimeEditorButton : public TDBSpinEditorButtonBase
{
public:
    using TDBSpinEditorButtonBase::TDBSpinEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBTimeEditorButton"); }
    void ClickUp() override;
    void ClickDown() override;
};

// "hh", "hh:nn" or "hh:nn:ss" as a time; false for anything else.
bool TryStrToTime(const QString &text, TDateTime &result);

// ---------------------------------------------------------------------------
// Text editor

class TDBEditorText : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBEditorText(QWidget *parent = nullptr);
    QString EditMask;
    bool ShowButton() const;
    void SetShowButton(bool value);
    std::function<void(TDBEditorText *sender)> OnButtonClick;
    virtual void ButtonClick();

protected:
    void GetEditMask(QString &mask) override { mask = EditMask; }

private:
    TDBEditorButton *m_button;
};

class TDBEditorTextButton : public TDBEllipsisEditorButtonBase
{
public:
    using TDBEllipsisEditorButtonBase::TDBEllipsisEditorButtonBase;
    QString ClassName() const override { return QStringLiteral("TDBEditorTextButton"); }
    void Click() override;
};

// ---------------------------------------------------------------------------
// Colour editor

// Asks the user for a colour; false when cancelled. Tests put their own in place.
using TColorChooser = std::function<bool(QWidget *parent, QColor &color)>;
TColorChooser SetColorChooser(TColorChooser chooser);

// A Windows colour value (0x00BBGGRR) as a Qt colour and back.
QColor ColorFromBGR(qint32 value);
qint32 ColorToBGR(const QColor &color);
// A colour rectangle framed by the pen; a black diagonal hatch for Null.
void DrawColorSwatch(QPainter &painter, const QRect &rect, const TVariant &color, const QColor &penColor);

// A grid column of colours drawn as swatches inset by the margins; the pen is
// the text colour unless one is given.
class TColorSwatchDelegate : public QStyledItemDelegate
{
public:
    TColorSwatchDelegate(QObject *parent, const QMargins &inset, const QColor &pen = QColor());
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QMargins m_inset;
    QColor m_pen;
};

class TDBEditorColor : public TDBEditor
{
    Q_OBJECT
public:
    explicit TDBEditorColor(QWidget *parent = nullptr);
    // Opens the colour dialog; OK writes the colour at once.
    void SelectColor();

protected:
    void FormatValue(const TVariant &, bool, QString &text) override { text.clear(); }
    void GetEditValue(TVariant &value) override { value = Value(); }
    void FilterText(QString &text, const QString &, bool, int &selStart, int &selEnd) override;
    void SetEditReadOnly(bool) override { QLineEdit::setReadOnly(true); }
    bool BuiltInButtonsOutermost() const override { return false; }
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class TDBColorSelectButton : public TDBEllipsisEditorButtonBase
{
public:
    explicit TDBColorSelectButton(TDBEditorButtons *c);
    QString ClassName() const override { return QStringLiteral("TDBColorSelectButton"); }
    void Click() override;
};

// ---------------------------------------------------------------------------
// Check box and radio group

class TDBEditorCheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBEditorCheckBox(QWidget *parent = nullptr);
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    const QString &DataField() const { return m_link.FieldName; }
    void SetDataField(const QString &name);
    TField *GetField() const { return m_link.GetField(); }

private:
    void Refresh();
    void Write();
    TFieldDataLink m_link;
    bool m_refreshing = false;
};

class TDBEditorRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
public:
    explicit TDBEditorRadioGroup(QWidget *parent = nullptr);
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    const QString &DataField() const { return m_link.FieldName; }
    void SetDataField(const QString &name);
    TField *GetField() const { return m_link.GetField(); }

    // The captions, and the values written for them (the caption when no value is given).
    void SetItems(const QStringList &items, const QStringList &values = {});
    int ItemIndex() const;
    QRadioButton *Button(int index) const { return m_buttons.value(index); }

private:
    void Refresh();
    void Write(int index);
    TFieldDataLink m_link;
    QStringList m_items;
    QStringList m_values;
    QList<QRadioButton *> m_buttons;
    bool m_refreshing = false;
};
