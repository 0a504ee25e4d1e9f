#pragma once
// The card of a dated document: an income or an expense with its date, user,
// money type and remarks.

#include "UVLEarnSpendCard.h"
#include "UVLTransfer.h"

class TDBDateEdit;

class TfrmTransferCard : public TfrmEarnSpendCard
{
    Q_OBJECT
public:
    explicit TfrmTransferCard(const TFormContext &context, QWidget *parent = nullptr);

    TDBEditorLookup *edMoneyType;
    QLabel *lblUserVL;
    TDBEditorLookup *edUserVL;
    QLabel *lblTransferDate;
    TDBDateEdit *edTransferDate;
    QFrame *pnlRemarks;
    QLabel *lblRemarks;
    TDBEditor *edRemarks;

    TTransfer *GetTransfer() const { return static_cast<TTransfer *>(Object()); }

protected:
    void InitForm() override;
    void AfterConstruction() override;
    void InitNewObject() override;
};
