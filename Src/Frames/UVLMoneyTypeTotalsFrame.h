#pragma once
// The one-grid totals frame: a caption over the sums of one amount per money type.

#include "UVLHidingFrame.h"

class QLabel;
class TCoatedCollection;
class TfrMoneyTypeTotalsGrid;

class TfrMoneyTypeTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrMoneyTypeTotals(QWidget *parent = nullptr);

    QFrame *pnlHeader;
    QLabel *lblTotal;
    QFrame *pnlGrid;
    TfrMoneyTypeTotalsGrid *frTotals;

    void SetSource(TCoatedCollection *collection, const QString &amountAttr, const QString &moneyTypeAttr);
};
