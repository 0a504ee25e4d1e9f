#pragma once
// The chart window of the price dynamics, with the totals panel at its right.

#include "UKGraph.h"

class QLabel;
class TfrHiding;

class TfrPriceDynamicsTotal : public QFrame
{
    Q_OBJECT
public:
    explicit TfrPriceDynamicsTotal(QWidget *parent = nullptr);
    TfrHiding *frHiding;
    QLabel *lblTotal;
    QLabel *lblQty;
    QLabel *lblMinPrice;
    QLabel *lblMaxPrice;
    QLabel *lblAvgPrice;
};

class TfrmPriceDynamicsGraph : public TfrmGraph
{
    Q_OBJECT
public:
    explicit TfrmPriceDynamicsGraph(const TFormContext &context, QWidget *parent = nullptr);
    TfrPriceDynamicsTotal *frTotal;

protected:
    void InitForm() override;
};
