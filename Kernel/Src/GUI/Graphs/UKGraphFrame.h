#pragma once
// The chart of a description in a frame, as the chart window and the
// dashboard's graph modules show it.

#include "UKGraphBuilder.h"

#include <QFrame>

class QChartView;
class QFont;

// A chart's title broken into lines at its spaces, as HTML centred lines, where
// it is wider than the room: the chart would cut it to "01.03.2026 - 31.0...".
// A title that fits comes back as it is.
QString WrappedChartTitle(const QString &title, const QFont &font, double width);

class TfrGraph : public QFrame
{
    Q_OBJECT
public:
    explicit TfrGraph(QWidget *parent = nullptr);
    ~TfrGraph() override;

    QChartView *chChart;
    TGraphBuilder *Builder() const { return m_builder.get(); }
    IGraphDataDescription *Description() const { return m_description.get(); }
    const IGraphDataDescriptionPtr &DescriptionPtr() const { return m_description; }

    void Build(const IGraphDataDescriptionPtr &description);
    // The size the chart needs for its axes, title and whole legend beside a plot
    // of readable size; the chart is laid out at the frame's size to measure them.
    QSize ContentSizeHint();

private:
    // The title as its owner set it, wrapped to the chart's width.
    void FitTitle();
    QString m_plainTitle, m_shownTitle;
    std::unique_ptr<TGraphBuilder> m_builder;
    IGraphDataDescriptionPtr m_description;
};
