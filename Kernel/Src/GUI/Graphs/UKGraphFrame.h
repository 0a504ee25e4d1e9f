#pragma once
// The chart of a description in a frame, as the chart window and the
// dashboard's graph modules show it.

#include "UKGraphBuilder.h"

#include <QFrame>

class QChartView;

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

private:
    std::unique_ptr<TGraphBuilder> m_builder;
    IGraphDataDescriptionPtr m_description;
};
