/*
 * Draws parts of embedded editors by filling a Qt style option and passing it to a QStyle, so the
 * look comes from the style and not from code here. InitOption sets what the options share and
 * StyleOf picks the style; both fall back to the application when no widget is given. Combo and
 * spin buttons go through DrawArrowButton, which lays an arrow over the bevel from DrawButton,
 * while the ellipsis button lays dots over the same bevel. The painter object holds no data, so
 * calls may come in any order.
 */
#include "UKStdCtrlDraw.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// Anything but pressed counts as raised, disabled included: scsPressed gives Enabled, MouseOver
// and Sunken, scsDisabled gives Raised alone.
QStyle::State StateFlags(int state)
{
    QStyle::State s = QStyle::State_None;
    if (state != scsDisabled)
        s |= QStyle::State_Enabled;
    if (state == scsHot || state == scsPressed)
        s |= QStyle::State_MouseOver;
    s |= state == scsPressed ? QStyle::State_Sunken : QStyle::State_Raised;
    return s;
}

template <class O>
void InitOption(O &opt, const QRect &rect, int state, const QWidget *widget)
{
    if (widget)
        opt.initFrom(widget);
    else
        opt.palette = QApplication::palette();
    // These assignments must follow initFrom, which fills in the widget's own rectangle and state.
    // The caller's rectangle is often just a part of the widget, and its state replaces flags such
    // as the widget's focus.
    opt.rect = rect;
    opt.state = StateFlags(state);
    opt.direction = widget ? widget->layoutDirection() : QApplication::layoutDirection();
}

} // namespace

QStyle *TStdCtrlDraw::StyleOf(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

void TStdCtrlDraw::DrawButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget)
{
    QStyleOptionButton opt;
    InitOption(opt, rect, state, widget);
    StyleOf(widget)->drawControl(QStyle::CE_PushButtonBevel, &opt, &canvas, widget);
}

void TStdCtrlDraw::DrawArrowButton(QPainter &canvas, const QRect &rect, int arrow, int state, const QWidget *widget)
{
    // Too narrow for a bevel and an arrow: the face colour alone, as a squeezed button looks.
    if (rect.width() <= 4) {
        const QPalette pal = widget ? widget->palette() : QApplication::palette();
        canvas.fillRect(rect, pal.color(QPalette::Button));
        return;
    }
    DrawButton(canvas, rect, state, widget);
    QStyleOption opt;
    InitOption(opt, rect, state, widget);
    const int shift = state == scsPressed ? 1 : 0;
    // Half the shorter side, but at least 5 pixels: a 17 by 21 button gets an arrow of 8, an 8 by
    // 20 one gets 5 and not 4.
    const int side = std::max(5, std::min(rect.width(), rect.height()) / 2);
    opt.rect = QRect(0, 0, side, side);
    opt.rect.moveCenter(rect.center() + QPoint(shift, shift));
    // The number is cast unchecked, so callers must pass a QStyle::PrimitiveElement value.
    StyleOf(widget)->drawPrimitive(QStyle::PrimitiveElement(arrow), &opt, &canvas, widget);
}

void TStdCtrlDraw::DrawComboButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget)
{
    DrawArrowButton(canvas, rect, QStyle::PE_IndicatorArrowDown, state, widget);
}

void TStdCtrlDraw::DrawSpinButton(QPainter &canvas, const QRect &rect, int direction, int state,
                                  const QWidget *widget)
{
    // Any direction other than 1 points down.
    DrawArrowButton(canvas, rect, direction == 1 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                    state, widget);
}

QList<QRect> TStdCtrlDraw::EllipsisDots(const QRect &content)
{
    // Content of 16 by 10 at the origin gives step 3, centre 8 and dots starting at x 4, 7 and 10,
    // one pixel apart; from width 17 on the step is 4 and the gap two pixels.
    const int step = content.width() <= 16 ? 3 : 4;
    const int cx = content.left() + content.width() / 2;
    const int y = content.top() + content.height() / 2 - 1;
    QList<QRect> dots;
    for (int i = -1; i <= 1; ++i)
        dots.append(QRect(cx + i * step - 1, y, 2, 2));
    return dots;
}

void TStdCtrlDraw::DrawEllipsisButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget)
{
    DrawButton(canvas, rect, state, widget);
    const QPalette pal = widget ? widget->palette() : QApplication::palette();
    // Naming the colour group keeps the dots' colour the same when the window loses activation.
    const QColor colour = state == scsDisabled ? pal.color(QPalette::Disabled, QPalette::WindowText)
                                               : pal.color(QPalette::Active, QPalette::ButtonText);
    QRect content = GetButtonContentRect(rect, state, widget);
    // The dots move with the pressed button, by the same pixel as the arrow in DrawArrowButton.
    if (state == scsPressed)
        content.translate(1, 1);
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    for (const QRect &d : EllipsisDots(content))
        canvas.fillRect(d, colour);
    canvas.restore();
}

void TStdCtrlDraw::DrawHeader(QPainter &canvas, const QRect &rect, const QWidget *widget)
{
    QStyleOptionHeader opt;
    InitOption(opt, rect, scsNormal, widget);
    // Each cell is drawn as an inner section, since its neighbours are not known here.
    opt.position = QStyleOptionHeader::Middle;
    StyleOf(widget)->drawControl(QStyle::CE_HeaderSection, &opt, &canvas, widget);
}

void TStdCtrlDraw::DrawCheckBox(QPainter &canvas, const QRect &rect, int state, int checkState, bool flat,
                                const QWidget *widget)
{
    QStyleOptionButton opt;
    InitOption(opt, rect, state, widget);
    // StateFlags has set either Raised or Sunken; for a check box only the pressed state may leave
    // one of them, Sunken.
    opt.state &= ~(QStyle::State_Raised | QStyle::State_Sunken);
    if (state == scsPressed)
        opt.state |= QStyle::State_Sunken;
    if (flat)
        opt.features |= QStyleOptionButton::Flat;
    // A value outside the three check states is drawn as unchecked.
    opt.state |= checkState == cksChecked ? QStyle::State_On
                 : checkState == cksGrayed ? QStyle::State_NoChange
                                           : QStyle::State_Off;
    StyleOf(widget)->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &canvas, widget);
}

void TStdCtrlDraw::DrawExpandGlyph(QPainter &canvas, const QRect &rect, bool expanded, const QWidget *widget)
{
    QStyleOption opt;
    InitOption(opt, rect, scsNormal, widget);
    // Without State_Children the style takes the node for a leaf and draws no expand mark;
    // State_Open then chooses the expanded form.
    opt.state |= QStyle::State_Children;
    if (expanded)
        opt.state |= QStyle::State_Open;
    StyleOf(widget)->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, &canvas, widget);
}

void TStdCtrlDraw::DrawImage(QPainter &canvas, const QRect &rect, int state, const QPixmap &image,
                             const QWidget *widget)
{
    if (image.isNull())
        return;
    // Only the rectangle's top left matters for placing: the image is neither scaled nor clipped
    // to it. The greyed copy is made on each call, not kept.
    if (state == scsDisabled) {
        QStyleOption opt;
        InitOption(opt, rect, state, widget);
        canvas.drawPixmap(rect.topLeft(), StyleOf(widget)->generatedIconPixmap(QIcon::Disabled, image, &opt));
    } else {
        canvas.drawPixmap(rect.topLeft(), image);
    }
}

QRect TStdCtrlDraw::GetEditClientRect(const QWidget *window)
{
    return window ? window->contentsRect() : QRect();
}

QRect TStdCtrlDraw::GetButtonContentRect(const QRect &rect, int state, const QWidget *widget)
{
    QStyleOptionButton opt;
    InitOption(opt, rect, state, widget);
    // A contents width of 5 from the style is refused and the fallback used, while 6 is taken as
    // it is. The height is checked only for being valid.
    const QRect r = StyleOf(widget)->subElementRect(QStyle::SE_PushButtonContents, &opt, widget);
    // Styles that leave no room inside a small button: the rectangle less its frame pixel.
    return r.isValid() && r.width() >= 6 ? r : rect.adjusted(1, 1, -1, -1);
}

// The object is created on the first call and lives until the program ends; callers must not
// delete it.
TStdCtrlDraw *GetStdCtrlDraw(bool)
{
    static TStdCtrlDraw painter;
    return &painter;
}

QPixmap PixmapWithTransparentColor(const QImage &image, const QColor &key)
{
    // This format stores a pixel as one QRgb, which the cast below relies on. The caller's image
    // stays unchanged, as scanLine detaches shared data before it is written.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so a pixel of the key colour matches whatever its opacity
    // and becomes 0, fully transparent.
    const QRgb k = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k)
                line[x] = 0;
    }
    return QPixmap::fromImage(img);
}
