#include "UKGraphFrame.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// The legend's entries measured as the legend measures them: rich text in an item of the
// legend's font and of the document margin of its own texts.
class TUKGraphFrameLegendText
{
public:
    explicit TUKGraphFrameLegendText(const QLegend *legend)
    {
        QList<QGraphicsItem *> items = legend->childItems();
        while (!items.isEmpty() && !m_found) {
            QGraphicsItem *item = items.takeFirst();
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item)) {
                m_item.document()->setDocumentMargin(text->document()->documentMargin());
                m_found = true;
            }
            items << item->childItems();
        }
        m_item.setFont(legend->font());
    }
    // Whether the legend has laid out a text to measure by.
    bool Found() const { return m_found; }
    double Width(const QString &label)
    {
        m_item.setHtml(label);
        return m_item.boundingRect().width();
    }

private:
    QGraphicsTextItem m_item;
    bool m_found = false;
};

// A legend beside the plot gets at most two fifths of the chart's content width and cuts a
// longer entry to "Зарплатная карта С...", though it has room below: such an entry breaks into
// lines at its spaces. The room of an entry's text is that width less what the legend lays out
// beside its texts (its margins, an entry's marker and spacing): its width wanted less its
// widest text.
void UKGraphFrameFitLegend(QChart *chart)
{
    QLegend *legend = chart->legend();
    if (!legend->isVisible() || !(legend->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        return;
    TUKGraphFrameLegendText measure(legend);
    if (!measure.Found())
        return;
    const QMargins margins = chart->margins();
    qreal left = 0, top = 0, right = 0, bottom = 0;
    chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const double most = (chart->size().width() - margins.left() - margins.right() - left - right) * 2 / 5;
    double widest = 0;
    for (QLegendMarker *marker : legend->markers())
        if (marker->isVisible())
            widest = std::max(widest, measure.Width(marker->label()));
    const double room = most - (legend->effectiveSizeHint(Qt::PreferredSize).width() - widest);
    if (room < 1)
        return;
    const auto widthOf = [&measure](const QString &line) { return measure.Width(line.toHtmlEscaped()); };
    bool changed = false;
    for (QLegendMarker *marker : legend->markers()) {
        QVariant plain = marker->property("plainLabel");
        if (!plain.isValid()) {
            plain = marker->label();
            marker->setProperty("plainLabel", plain);
        }
        const QString text = plain.toString();
        // An entry wrapped for a narrower chart is told on one line again where it fits.
        const QString shown =
            measure.Width(text) <= room ? text : ChartHtmlLines(ChartTextLines(text, widthOf, room));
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
    const auto widthOf = [&metrics](const QString &line) { return metrics.horizontalAdvance(line); };
    return QStringLiteral("<center>") + ChartHtmlLines(ChartTextLines(title, widthOf, width)) +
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
