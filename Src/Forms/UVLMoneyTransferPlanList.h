#pragma once
// The list of money transfer plans.

#include "UVLPlanList.h"

class TfrmMoneyTransferPlanList : public TfrmPlanList
{
    Q_OBJECT
public:
    using TfrmPlanList::TfrmPlanList;
};

void RegisterMoneyTransferPlanList(TFormManager &manager);
