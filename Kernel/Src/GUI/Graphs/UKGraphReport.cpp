/*
 * Prints a chart on a page by drawing it as vector graphics into a layout built in code. The
 * TGraphReport constructor has MakeGraphTemplate create a fresh TdmGraphReport; the template picks
 * the layout for the orientation, finds its picture item by name and has PutChartIntoPicture fill
 * it. The chart is thus drawn while the report is being constructed, and the template keeps no
 * pointer to the widget. GetValue later supplies the text for the title placeholder.
 */
#include "UKGraphReport.h"

#include "UKAttrInfo.h"

#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

// The picture item's millimetres as screen pixels.
const double PixelsPerMm = 96.0 / 25.4;

// The title band takes the whole page body but the footer and 1 mm, so that one band holds both
// heading and chart. In a band 250 mm high the picture runs from 12 to 248 mm.
TReportDocument PageLayout(bool landscape)
{
    TReportDocument doc;
    doc.Name = landscape ? QStringLiteral("rptGraphLandscape") : QStringLiteral("rptGraphPortrait");
    doc.Landscape = landscape;
    const double width = doc.LaidOutWidth() - doc.MarginLeft - doc.MarginRight;
    const double height = doc.LaidOutHeight() - doc.MarginTop - doc.MarginBottom;
    const double footer = 8;
    TReportBand title;
    title.Kind = TReportBandKind::Title;
    title.Name = QStringLiteral("Title");
    title.Height = height - footer - 1;
    TReportItem memTitle;
    memTitle.Name = QStringLiteral("memTitle");
    memTitle.Rect = QRectF(0, 0, width, 10);
    memTitle.Text = QStringLiteral("[Title]");
    memTitle.FontSize = 14;
    memTitle.Bold = true;
    memTitle.Align = Qt::AlignHCenter | Qt::AlignVCenter;
    TReportItem picChart;
    picChart.Kind = TReportItemKind::Picture;
    // TGraphReportTemplate looks the item up by this name and asserts that it is there.
    picChart.Name = QStringLiteral("picChart");
    picChart.Rect = QRectF(0, 12, width, title.Height - 14);
    title.Items = {memTitle, picChart};
    TReportBand footerBand;
    footerBand.Kind = TReportBandKind::PageFooter;
    footerBand.Name = QStringLiteral("PageFooter");
    footerBand.Height = footer;
    TReportItem memo1;
    memo1.Name = QStringLiteral("Memo1");
    memo1.Rect = QRectF(0, 2, width / 2, 5);
    memo1.Text = QStringLiteral("[DATE] [TIME]");
    memo1.FontSize = 8;
    // Copied to take over the font size; name, place, text and alignment are then replaced.
    TReportItem memo2 = memo1;
    memo2.Name = QStringLiteral("Memo2");
    memo2.Rect = QRectF(width / 2, 2, width / 2, 5);
    memo2.Text = QStringLiteral("Страница [PAGE#] из [TOTALPAGES]");
    memo2.Align = Qt::AlignRight | Qt::AlignTop;
    footerBand.Items = {memo1, memo2};
    doc.Bands = {title, footerBand};
    return doc;
}

} // namespace

TdmGraphReport::TdmGraphReport()
{
    rptGraphPortrait.Document = PageLayout(false);
    rptGraphLandscape.Document = PageLayout(true);
}

// Shrinks the item to the drawn size, so a second call on the same item would fit the chart into
// the reduced rectangle. The top edge stays and the picture is centred sideways only. A chart
// without a size leaves the item untouched.
void PutChartIntoPicture(QWidget *chart, TReportItem &picture)
{
    auto *view = qobject_cast<QChartView *>(chart);
    const QSize chartSize = view ? view->viewport()->size() : chart->contentsRect().size();
    if (chartSize.isEmpty())
        return;
    const double pictureWidth = picture.Rect.width() * PixelsPerMm;
    const double pictureHeight = picture.Rect.height() * PixelsPerMm;
    // The smaller ratio keeps the proportions. An item of 190 by 250 mm is about 718 by 945
    // pixels, so a chart of 800 by 600 is scaled by 0.898 to 718 by 538 and ends up about 190 by
    // 142 mm.
    const double scale = std::min(pictureWidth / chartSize.width(), pictureHeight / chartSize.height());
    const QSize size(int(chartSize.width() * scale), int(chartSize.height() * scale));
    // Printed on the window colour without the panel's frame.
    QChart *qchart = view ? view->chart() : nullptr;
    // This is the live chart on the screen, so its look is saved here and put back after drawing.
    const QBrush oldBackground = qchart ? qchart->backgroundBrush() : QBrush();
    const bool oldDrop = qchart ? qchart->isDropShadowEnabled() : false;
    if (qchart) {
        qchart->setBackgroundBrush(chart->palette().color(QPalette::Window));
        qchart->setDropShadowEnabled(false);
    }
    QPicture vector;
    {
        // The inner block ends the painter before the picture is used, as a QPicture is complete
        // only then.
        QPainter painter(&vector);
        painter.setRenderHint(QPainter::Antialiasing);
        if (view && view->scene())
            view->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                                  view->mapToScene(view->viewport()->rect()).boundingRect());
        else {
            painter.scale(scale, scale);
            chart->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }
    vector.setBoundingRect(QRect(QPoint(0, 0), size));
    if (qchart) {
        qchart->setBackgroundBrush(oldBackground);
        qchart->setDropShadowEnabled(oldDrop);
    }
    picture.Vector = vector;
    const double newWidth = size.width() / PixelsPerMm;
    const double newHeight = size.height() / PixelsPerMm;
    picture.Rect = QRectF(picture.Rect.x() + (picture.Rect.width() - newWidth) / 2, picture.Rect.y(), newWidth,
                          newHeight);
}

TGraphReportTemplate::TGraphReportTemplate(TdmGraphReport &module, TGraphReportOrientation orientation,
                                           QWidget *chart, const QString &settingsKey)
    : m_report(orientation == groLandscape ? &module.rptGraphLandscape : &module.rptGraphPortrait)
    , m_settingsKey(settingsKey)
{
    // Changes the module's own layout, to which m_report points, so the module has to outlive the
    // template and serve one chart only.
    TReportItem *picture = m_report->Document.FindItem(QStringLiteral("picChart"));
    KernelAssert(picture != nullptr, QStringLiteral("picChart"));
    PutChartIntoPicture(chart, *picture);
}

namespace {

IReportTemplatePtr MakeGraphTemplate(QWidget *chart, TGraphReportOrientation orientation, const QString &key)
{
    // The report copies the layout when made; the module goes with the template.
    struct TOwningTemplate : TGraphReportTemplate
    {
        TOwningTemplate(std::unique_ptr<TdmGraphReport> module, TGraphReportOrientation o, QWidget *c,
                        const QString &k)
            : TGraphReportTemplate(*module, o, c, k)
            , Module(std::move(module))
        {
        }
        std::unique_ptr<TdmGraphReport> Module;
    };
    auto module = std::make_unique<TdmGraphReport>();
    return std::make_shared<TOwningTemplate>(std::move(module), orientation, chart, key);
}

} // namespace

TGraphReport::TGraphReport(QWidget *chart, TGraphReportOrientation orientation, const QString &settingsKey,
                           const QString &title)
    : TFreeRepBasedReport(MakeGraphTemplate(chart, orientation, settingsKey), nullptr)
    , m_title(title)
{
}

TGraphReport::~TGraphReport() = default;

void TGraphReport::GetValue(const QString &name, TVariant &value)
{
    // Answers the [Title] placeholder of PageLayout in any letter case; other names go to the base
    // class.
    if (name.compare(QStringLiteral("Title"), Qt::CaseInsensitive) == 0)
        value = m_title;
    else
        TFreeRepBasedReport::GetValue(name, value);
}
