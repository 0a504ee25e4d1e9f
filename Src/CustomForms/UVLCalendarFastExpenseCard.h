#pragma once
// The quick expense card: a new expense plan put on the calendar once, on "Дата:".

#include "UVLCalendarFastIncomeCard.h"

class TfrmCalendarFastExpenseCard : public TfrmExpensePlanCard
{
    Q_OBJECT
public:
    explicit TfrmCalendarFastExpenseCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendarFastExpenseCard() override;
    TCalendarFastCardDate FastDate;

protected:
    void InitNewObject() override;
    void AfterConstruction() override;
};
