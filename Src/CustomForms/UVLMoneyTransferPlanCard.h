#pragma once
// The money transfer plan card: the transfer's editors and the plan's name.

#include "UVLMoneyTransferBaseCard.h"
#include "UVLMoneyTransferPlan.h"

class TfrmMoneyTransferPlanCard : public TfrmMoneyTransferBaseCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyTransferPlanCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblName;
    TDBEditor *edName;

    const TStoredRecordClass *ObjectClass() const override { return TMoneyTransferPlan::StoredClass(); }

protected:
    void InitNewObject() override;
};
