#pragma once
// One painter of prepared pages for the preview, the printer and PDF files.

#include "UKReportPreparer.h"

class QPainter;
class QPagedPaintDevice;

// Paints one page on a painter whose device shows the whole page.
void PaintPreparedPage(QPainter &painter, const TPreparedPage &page);
// Pages fromPage..toPage (1-based, 0 for all) on a paged device (printer,
// PDF writer), A4 in the document's orientation;
// false when the device could not be painted on.
bool PaintPreparedPages(QPagedPaintDevice &device, const TPreparedPages &pages, int fromPage = 0, int toPage = 0);
