/*
 * Puts a bold caption and a totals grid at the top of the hiding panel inherited from the base
 * frame. SetSource passes the collection on to the grid frame, which does the summing.
 */
#include "UVLMoneyTypeTotalsFrame.h"

#include "UKTranslate.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TfrMoneyTypeTotals::TfrMoneyTypeTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frMoneyTypeTotals"));
    // The cast is unchecked: the base constructor must already have given pnlHide a vertical box
    // layout.
    auto *layout = static_cast<QVBoxLayout *>(pnlHide->layout());
    pnlHeader = new QFrame(pnlHide);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *header = new QVBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    lblTotal = new QLabel(KTr("Сумма"), pnlHeader);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont bold = lblTotal->font();
    bold.setBold(true);
    lblTotal->setFont(bold);
    header->addWidget(lblTotal);
    pnlGrid = new QFrame(pnlHide);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto *grid = new QVBoxLayout(pnlGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    frTotals = new TfrMoneyTypeTotalsGrid(pnlGrid);
    frTotals->setObjectName(QStringLiteral("frTotals"));
    grid->addWidget(frTotals);
    layout->insertWidget(0, pnlHeader);
    layout->insertWidget(1, pnlGrid);
}

void TfrMoneyTypeTotals::SetSource(TCoatedCollection *collection, const QString &amountAttr,
                                   const QString &moneyTypeAttr)
{
    // The getter takes the money type first and the amount last. False keeps signs, so 100 and -30
    // of one money type total 70.
    frTotals->SetSource(collection, {std::make_shared<TGetObjectValue>(moneyTypeAttr, false, amountAttr)});
}

#include "moc_UVLMoneyTypeTotalsFrame.cpp"
