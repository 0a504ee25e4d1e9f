/*
 * Declares the card that adds date, user and remarks to the base card and narrows its object to
 * TMoneyTransfer; the overrides extend the base steps.
 */
#pragma once
// The money transfer card: the transfer with its date, user and remarks.

#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferBaseCard.h"

class TDBDateEdit;

class TfrmMoneyTransferCard : public TfrmMoneyTransferBaseCard
{
    Q_OBJECT
public:
    explicit TfrmMoneyTransferCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblTransferDate;
    TDBDateEdit *edTransferDate;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblRemarks;
    TDBEditor *edRemarks;

    const TStoredRecordClass *ObjectClass() const override { return TMoneyTransfer::StoredClass(); }
    // The cast is unchecked and rests on ObjectClass naming TMoneyTransfer; without an object the
    // result is null.
    TMoneyTransfer *GetTransfer() const { return static_cast<TMoneyTransfer *>(Object()); }
    void dsCardDataDataChange(TField *field) override;

protected:
    void AfterConstruction() override;
    void InitNewObject() override;
};
