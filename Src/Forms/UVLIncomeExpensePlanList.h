#pragma once
// The lists of income plans and of expense plans.

#include "UVLPlanList.h"

class TfrmIncomeExpensePlanList : public TfrmPlanList
{
    Q_OBJECT
public:
    explicit TfrmIncomeExpensePlanList(const TFormContext &context, QWidget *parent = nullptr);
};

void RegisterIncomeExpensePlanLists(TFormManager &manager);
