#pragma once
// The quick income card: a new income plan put on the calendar once, on "Дата:".

#include "UVLCalendarFastAction.h"
#include "UVLIncomeExpensePlanCard.h"

class TDBDateEdit;

// The date editor of a quick card, bound to its fast action's date.
class TCalendarFastCardDate
{
public:
    QLabel *lblEventDate = nullptr;
    TDBDateEdit *edEventDate = nullptr;
    TCoatedObjDataSet *codEventDate = nullptr;
    TDataSource *dsEventDate = nullptr;

    // Builds the editor into the card's header and attaches the action to the card's new plan.
    void Init(TfrmIncomeExpensePlanCard *card, const std::shared_ptr<TCalendarFastAction> &action);
    void Prepare();

private:
    std::shared_ptr<TCalendarFastAction> m_action;
};

class TfrmCalendarFastIncomeCard : public TfrmIncomePlanCard
{
    Q_OBJECT
public:
    explicit TfrmCalendarFastIncomeCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmCalendarFastIncomeCard() override;
    TCalendarFastCardDate FastDate;

protected:
    void InitNewObject() override;
    void AfterConstruction() override;
};
