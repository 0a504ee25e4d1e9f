#pragma once
// The list of expenses ("ExpenseList"): totals of the sums and of the
// discounts, and the discount as a line of the details.

#include "UVLHidingFrame.h"
#include "UVLTransactionDetailsDisplay.h"
#include "UVLTransferList.h"

class TCoatedCollection;

class TfrExpenseTotals : public TfrHiding
{
    Q_OBJECT
public:
    explicit TfrExpenseTotals(QWidget *parent = nullptr);
    TfrMoneyTypeTotalsGrid *frTotal;
    TfrMoneyTypeTotalsGrid *frDisc;
    void SetSource(TCoatedCollection *collection);
};

class TfrmExpenseList : public TfrmTransferList
{
    Q_OBJECT
public:
    using TfrmTransferList::TfrmTransferList;

protected:
    TfrHiding *CreateTotals() override;
};

class TExpenseDetailsDisplay : public TTransferItemsDetailsDisplay
{
public:
    void FillItems(TTransfer *document, TMoneyItemListData *items) override;
};

void RegisterExpenseList(TFormManager &manager);
