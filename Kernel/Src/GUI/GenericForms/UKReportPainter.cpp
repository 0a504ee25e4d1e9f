#include "UKReportPainter.h"

#include <QPageLayout>
#include <algorithm>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace {

// The least share of its own width a line is narrowed to: fonts come out at most a few
// hundredths wider on one device than on another.
constexpr double LeastNarrowing = 0.95;

QPageLayout A4Layout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void PaintPreparedPage(QPainter &painter, const TPreparedPage &page)
{
    painter.save();
    QPaintDevice *device = painter.device();
    const double sx = device->logicalDpiX() / 25.4, sy = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const TPreparedItem &item : page.Items) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(1.0, item.LineWidth * sx));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF rect = toDevice(item.Rect);
        switch (item.Kind) {
        case TReportItemKind::Text: {
            painter.setFont(ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic));
            // The lines as the preparer broke them, so that every device shows the same lines.
            const QRectF room = ReportTextRect(item.Rect, item.Framed);
            const double block = item.Lines.size() * item.LineHeight;
            double top = room.top();
            if (item.Align & Qt::AlignVCenter)
                top += (room.height() - block) / 2;
            else if (item.Align & Qt::AlignBottom)
                top += room.height() - block;
            const int flags = int(item.Align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine |
                              Qt::TextDontClip;
            // A font's size is rounded to whole pixels per em, so a line may come out a little
            // wider on this device than where it was laid out: it is narrowed to its box, not cut,
            // as far as letters narrowed stay easy to read. A line wider still is drawn as it is.
            const QFontMetricsF metrics(painter.font(), device);
            for (qsizetype i = 0; i < item.Lines.size(); ++i) {
                const QRectF slot = toDevice(QRectF(room.left(), top + i * item.LineHeight, room.width(), item.LineHeight));
                const double width = metrics.horizontalAdvance(item.Lines.at(i));
                if (width <= slot.width() || slot.width() < width * LeastNarrowing) {
                    painter.drawText(slot, flags, item.Lines.at(i));
                    continue;
                }
                painter.save();
                painter.translate(slot.left(), 0);
                painter.scale(slot.width() / width, 1);
                painter.drawText(QRectF(0, slot.top(), width, slot.height()), flags, item.Lines.at(i));
                painter.restore();
            }
            if (item.Framed)
                painter.drawRect(rect);
            break;
        }
        case TReportItemKind::Line:
            painter.drawLine(QLineF(rect.topLeft(), rect.bottomRight()));
            break;
        case TReportItemKind::Frame:
            painter.drawRect(rect);
            break;
        case TReportItemKind::Picture:
            if (!item.Vector.isNull()) {
                const QRectF bounds = item.Vector.boundingRect();
                if (bounds.width() > 0 && bounds.height() > 0) {
                    const double scale = std::min(rect.width() / bounds.width(), rect.height() / bounds.height());
                    // A picture plays back scaled by the device's resolution over its own.
                    const double played = double(device->logicalDpiX()) / item.Vector.logicalDpiX();
                    painter.save();
                    painter.translate(rect.center());
                    painter.scale(scale / played, scale / played);
                    painter.translate(-bounds.center() * played);
                    painter.drawPicture(0, 0, item.Vector);
                    painter.restore();
                }
            } else if (!item.Picture.isNull()) {
                const QSizeF size = QSizeF(item.Picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
                painter.drawImage(target, item.Picture);
            }
            break;
        }
    }
    painter.restore();
}

bool PaintPreparedPages(QPagedPaintDevice &device, const TPreparedPages &pages, int fromPage, int toPage)
{
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, int(pages.size())) - 1 : int(pages.size()) - 1;
    if (first > last)
        return true;
    // A document has one orientation; a device already set up (the preview's printer) is left as it is.
    const QPageLayout wanted = A4Layout(pages[first].Landscape);
    const QPageLayout current = device.pageLayout();
    if (current.orientation() != wanted.orientation() || !current.pageSize().isEquivalentTo(wanted.pageSize()) ||
        (current.mode() != QPageLayout::FullPageMode && !current.margins().isNull()))
        device.setPageLayout(wanted);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = first; i <= last; ++i) {
        if (i > first)
            device.newPage();
        PaintPreparedPage(painter, pages[i]);
    }
    return painter.end();
}
