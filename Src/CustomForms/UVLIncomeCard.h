/*
 * Ties the transfer card to the stored class of TIncome; the rest of its behaviour is inherited
 * from TfrmTransferCard.
 */
#pragma once
// The income card.

#include "UVLIncome.h"
#include "UVLTransferCard.h"

class TfrmIncomeCard : public TfrmTransferCard
{
    Q_OBJECT
public:
    explicit TfrmIncomeCard(const TFormContext &context, QWidget *parent = nullptr);
    const TStoredRecordClass *ObjectClass() const override { return TIncome::StoredClass(); }
};
