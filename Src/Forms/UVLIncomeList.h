/*
 * Declares the income list form, which adds only its own totals to the transfer list.
 */
#pragma once
// The list of incomes ("IncomeList").

#include "UVLTransferList.h"

class TfrmIncomeList : public TfrmTransferList
{
    Q_OBJECT
public:
    using TfrmTransferList::TfrmTransferList;

protected:
    TfrHiding *CreateTotals() override;
};

void RegisterIncomeList(TFormManager &manager);
