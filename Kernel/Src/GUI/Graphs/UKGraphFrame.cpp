#include "UKGraphFrame.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The words of a text in lines no wider than the width, a longer word on a line of its own.
QStringList UKGraphFrameLines(const QString &text, const QFontMetricsF &metrics, double width)
{
    QStringList lines;
    QString line;
    // A sign after a number ("4,12 %") stays on the number's line.
    QString glued = text;
    glued.replace(QStringLiteral(" %"), QStringLiteral("\u00A0%"));
    for (const QString &word : glued.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else
            line = longer;
    }
    lines << line;
    return lines;
}

// The lines as the chart's rich text shows them.
QString UKGraphFrameHtmlLines(const QStringList &lines)
{
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return escaped.join(QStringLiteral("<br>"));
}

// A legend beside the plot gets at most two fifths of the chart's width and cuts a longer
// entry to "Зарплатная карта С...", though it has room below: such an entry breaks into
// lines at its spaces.
void UKGraphFrameFitLegend(QChart *chart)
{
    QLegend *legend = chart->legend();
    if (!legend->isVisible() || !(legend->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        return;
    const QFontMetricsF metrics(legend->font());
    const QMargins margins = chart->margins();
    // Less the marker, the spacing beside it, the legend's own margins and those of the chart's
    // layout: with three lines' height only, an entry a few pixels narrower than that was cut.
    const double room = (chart->size().width() - margins.left() - margins.right()) * 2 / 5 - 4 * metrics.height();
    if (room < 1)
        return;
    bool changed = false;
    for (QLegendMarker *marker : legend->markers()) {
        QVariant plain = marker->property("plainLabel");
        if (!plain.isValid()) {
            plain = marker->label();
            marker->setProperty("plainLabel", plain);
        }
        const QString text = plain.toString();
        // An entry wrapped for a narrower chart is told on one line again where it fits.
        const QString shown = metrics.horizontalAdvance(text) <= room
                                  ? text
                                  : UKGraphFrameHtmlLines(UKGraphFrameLines(text, metrics, room));
        if (marker->label() != shown) {
            marker->setLabel(shown);
            changed = true;
        }
    }
    // The legend shortens its entries when it is laid out, and a new label alone does not lay it out.
    if (changed) {
        legend->layout()->invalidate();
        chart->layout()->invalidate();
    }
}

} // namespace

QString WrappedChartTitle(const QString &title, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    if (title.isEmpty() || metrics.horizontalAdvance(title) <= width)
        return title;
    return QStringLiteral("<center>") + UKGraphFrameHtmlLines(UKGraphFrameLines(title, metrics, width)) +
           QStringLiteral("</center>");
}

TfrGraph::TfrGraph(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frGraph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    chart->setTitle(QString());
    chart->legend()->setAlignment(Qt::AlignRight);
    // An entry shortened even so is told whole under the mouse.
    chart->legend()->setShowToolTips(true);
    chChart = new QChartView(chart, this);
    chChart->setObjectName(QStringLiteral("chChart"));
    chChart->setRenderHint(QPainter::Antialiasing);
    chChart->setRubberBand(QChartView::NoRubberBand); // no zoom
    layout->addWidget(chChart);
    m_builder = std::make_unique<TGraphBuilder>(chart);
    // A chart resized or rebuilt is laid out anew, and its owner may have given it a
    // new title. Queued: a title set within the layout's own signal would re-enter it.
    // A fill makes the legend's entries anew, unwrapped, though the plot keeps its area.
    const auto fitTexts = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                FitTitle();
                UKGraphFrameFitLegend(chChart->chart());
            },
            Qt::QueuedConnection);
    };
    connect(chart, &QChart::plotAreaChanged, this, fitTexts);
    m_builder->SetOnFilled(fitTexts);
}

void TfrGraph::FitTitle()
{
    QChart *chart = chChart->chart();
    const QString title = chart->title();
    // A title other than the one shown last was set by the chart's owner.
    if (title != m_shownTitle)
        m_plainTitle = title;
    const QMargins margins = chart->margins();
    // Less the chart's margins and the frame of its background.
    const double room = chChart->width() - margins.left() - margins.right() - 24;
    m_shownTitle = WrappedChartTitle(m_plainTitle, chart->titleFont(), room);
    if (m_shownTitle != title)
        chart->setTitle(m_shownTitle);
}

QSize TfrGraph::ContentSizeHint()
{
    // A plot this large still tells its bars and lines apart, and draws each of many bars.
    const QSizeF leastPlot = QSizeF(360, 240).expandedTo(m_builder->LeastPlotSize());
    QChart *chart = chChart->chart();
    // Laid out large enough to hold its axes and legend, then given back its size.
    const QSizeF shown = chart->size();
    chart->resize(QSizeF(chChart->viewport()->size()).expandedTo(leastPlot * 2.5));
    chart->layout()->activate();
    const QSizeF size = chart->size();
    QSizeF need = size - chart->plotArea().size() + leastPlot;
    QLegend *legend = chart->legend();
    if (legend->isVisible() && legend->isAttachedToChart()) {
        // The legend laid out may have been squeezed: it takes all its entries need.
        const QSizeF wanted = legend->effectiveSizeHint(Qt::PreferredSize);
        const QRectF got = legend->geometry();
        if (legend->alignment() & (Qt::AlignLeft | Qt::AlignRight)) {
            need.rwidth() += std::max(0.0, wanted.width() - got.width());
            need.setHeight(std::max(need.height(), wanted.height() + size.height() - got.height()));
        } else {
            need.rheight() += std::max(0.0, wanted.height() - got.height());
            need.setWidth(std::max(need.width(), wanted.width() + size.width() - got.width()));
        }
    }
    chart->resize(shown);
    chart->layout()->activate();
    const int frame = 2 * chChart->frameWidth() + 2 * frameWidth();
    return QSize(int(std::ceil(need.width())) + frame, int(std::ceil(need.height())) + frame);
}

TfrGraph::~TfrGraph()
{
    // The graphs go before the chart that shows them.
    m_builder.reset();
}

void TfrGraph::Build(const IGraphDataDescriptionPtr &description)
{
    m_description = description;
    m_builder->Build(*description);
}

#include "moc_UKGraphFrame.cpp"
