#pragma once
// The one painter of embedded editor buttons, arrows, check boxes, header
// cells and tree glyphs, so that all of them follow the application style.

#include <QPixmap>
#include <QRect>

class QPainter;
class QStyle;
class QWidget;

// Control states: 0 normal, 1 hot, 2 pressed, 3 disabled.
enum TStdCtrlState { scsNormal = 0, scsHot = 1, scsPressed = 2, scsDisabled = 3 };
// Check states: 0 unchecked, 1 checked, 2 grey.
enum TStdCheckState { cksUnchecked = 0, cksChecked = 1, cksGrayed = 2 };

class TStdCtrlDraw
{
public:
    TStdCtrlDraw() = default;
    virtual ~TStdCtrlDraw() = default;
    TStdCtrlDraw(const TStdCtrlDraw &) = delete;
    TStdCtrlDraw &operator=(const TStdCtrlDraw &) = delete;

    // The widget, when given, lends its style and palette; else the application's.
    virtual void DrawComboButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget = nullptr);
    // Direction 0 down, 1 up.
    virtual void DrawSpinButton(QPainter &canvas, const QRect &rect, int direction, int state,
                                const QWidget *widget = nullptr);
    virtual void DrawEllipsisButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget = nullptr);
    virtual void DrawButton(QPainter &canvas, const QRect &rect, int state, const QWidget *widget = nullptr);
    virtual void DrawHeader(QPainter &canvas, const QRect &rect, const QWidget *widget = nullptr);
    virtual void DrawCheckBox(QPainter &canvas, const QRect &rect, int state, int checkState, bool flat,
                              const QWidget *widget = nullptr);
    virtual void DrawExpandGlyph(QPainter &canvas, const QRect &rect, bool expanded, const QWidget *widget = nullptr);
    // The image at the rectangle's top left, greyed when disabled.
    virtual void DrawImage(QPainter &canvas, const QRect &rect, int state, const QPixmap &image,
                           const QWidget *widget = nullptr);
    // The window's client rectangle inside its frame, relative to the client origin.
    virtual QRect GetEditClientRect(const QWidget *window);
    virtual QRect GetButtonContentRect(const QRect &rect, int state, const QWidget *widget = nullptr);

    // The three dots of an ellipsis button: 2 by 2 squares across the content's middle.
    static QList<QRect> EllipsisDots(const QRect &content);

protected:
    static QStyle *StyleOf(const QWidget *widget);
    void DrawArrowButton(QPainter &canvas, const QRect &rect, int arrow, int state, const QWidget *widget);
};

// The painter to use. Only the application style paints here, so both flags give the same one.
TStdCtrlDraw *GetStdCtrlDraw(bool themed = true);

// A bitmap whose key colour (clFuchsia, clOlive of the stored bitmaps) becomes transparent.
QPixmap PixmapWithTransparentColor(const QImage &image, const QColor &key);
