#include "UKGraphFrame.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QVBoxLayout>

TfrGraph::TfrGraph(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frGraph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    chart->setTitle(QString());
    chart->legend()->setAlignment(Qt::AlignRight);
    chChart = new QChartView(chart, this);
    chChart->setObjectName(QStringLiteral("chChart"));
    chChart->setRenderHint(QPainter::Antialiasing);
    chChart->setRubberBand(QChartView::NoRubberBand); // no zoom
    layout->addWidget(chChart);
    m_builder = std::make_unique<TGraphBuilder>(chart);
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
