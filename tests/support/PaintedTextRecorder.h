#pragma once
// A paint device that keeps the texts painted on it, where they landed and what a clip let
// through, so that a check reads what a page or a window really draws rather than what the
// program meant to draw.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <climits>

namespace PaintedText {

// A run of text as drawn, in the device's pixels: Shown is the part the clip let through
// (empty when it hid it all); Own is the run's width in its font, before the painter's
// transformation narrowed or widened it.
struct TRun
{
    QString Text;
    QRectF Rect;
    QRectF Shown;
    double Own = 0;
};

class TRecorder : public QPaintDevice
{
public:
    TRecorder(int dpi, const QSize &size)
        : m_dpi(dpi)
        , m_size(size)
        , m_engine(this)
    {
    }
    QPaintEngine *paintEngine() const override { return const_cast<TEngine *>(&m_engine); }
    QList<TRun> Runs;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        explicit TEngine(TRecorder *device)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_device(device)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QTransform toDevice = painter()->combinedTransform();
            const QRectF rect = toDevice.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(),
                                                        item.ascent() + item.descent()));
            QRectF shown = rect;
            if (painter()->hasClipping())
                shown &= toDevice.mapRect(painter()->clipBoundingRect());
            m_device->Runs << TRun{item.text(), rect, shown, item.width()};
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TRecorder *m_device;
    };
    int m_dpi;
    QSize m_size;
    TEngine m_engine;
};

} // namespace PaintedText
