#pragma once
// The chart window of the account remains, with the trend panel at its right:
// the growth per period and over the whole chart of both trend lines.

#include "UKGraph.h"

class QLabel;
class TfrHiding;

// The trend panel's labels.
class TfrAccountRemainsTrend : public QFrame
{
    Q_OBJECT
public:
    explicit TfrAccountRemainsTrend(QWidget *parent = nullptr);
    TfrHiding *frHiding;
    QLabel *lblHeader;
    QLabel *lblMin;
    QLabel *lblMax;
    QLabel *lblAdjustmentCaption;
    QLabel *lblMinValue;
    QLabel *lblMaxValue;
    QLabel *lblAdjustmentTotalCaption;
    QLabel *lblMinTotal;
    QLabel *lblMinTotalValue;
    QLabel *lblMaxTotal;
    QLabel *lblMaxTotalValue;
};

// The growth of a series: with PeriodPoints (the points of the graph it trends)
// (last - first) / (PeriodPoints - 1), empty below two; with 0 last - first;
// empty for a series without points.
QString AccountRemainsGrowthText(const TGraph &graph, int periodPoints, const QString &format);

class TfrmAccountRemainsGraph : public TfrmGraph
{
    Q_OBJECT
public:
    explicit TfrmAccountRemainsGraph(const TFormContext &context, QWidget *parent = nullptr);
    TfrAccountRemainsTrend *frTrend;

protected:
    void InitForm() override;
};
