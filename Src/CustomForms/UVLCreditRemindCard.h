#pragma once
// The reminder card of a credit payment: the card's object is the credit, the
// shown object one of its payments (the first parameter, its id; the second,
// the calendar object's name). "Выполнить..." pays it through the credit
// card's payment dialog; the credit button opens the credit card.

#include "UVLCredit.h"
#include "UVLRemindBaseCard.h"

class TfrmCreditRemindCard : public TfrmRemindBaseCard
{
    Q_OBJECT
public:
    explicit TfrmCreditRemindCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblSubject;
    QLineEdit *edSubject;
    QPushButton *btnCredit;

    TCredit *GetCredit() const { return static_cast<TCredit *>(Object()); }
    TCreditPayment *GetPayment() const { return static_cast<TCreditPayment *>(RemindObject()); }
    // The credit's card.
    void btnCreditClick();

protected:
    virtual QString GetCreditCardFormId() const = 0;

    QString GetDeletedAttrName() const override;
    QString GetDeleteQuestion(bool deleting) const override;
    TCoatedObject *GetRemindObject() override;
    void Execute() override;
    QString GetSubjectTypeText() const override;
    bool IsExecuted(TCoatedObject *object) const override;
    void SetExecuted(TCoatedObject *object, bool value) override;

    void AfterConstruction() override;
};

class TfrmBorrowingRemindCard : public TfrmCreditRemindCard
{
    Q_OBJECT
public:
    using TfrmCreditRemindCard::TfrmCreditRemindCard;
    const TStoredRecordClass *ObjectClass() const override { return TBorrowing::StoredClass(); }

protected:
    QString GetCreditCardFormId() const override { return QStringLiteral("BorrowingCard"); }
};

class TfrmLendingRemindCard : public TfrmCreditRemindCard
{
    Q_OBJECT
public:
    using TfrmCreditRemindCard::TfrmCreditRemindCard;
    const TStoredRecordClass *ObjectClass() const override { return TLending::StoredClass(); }

protected:
    QString GetCreditCardFormId() const override { return QStringLiteral("LendingCard"); }
};

// Opens a payment's card by its credit, a new card for every payment.
class TCreditRemindManager : public TRemindBaseCardManager
{
public:
    using TRemindBaseCardManager::TRemindBaseCardManager;
    TRemindCardParams GetCardParams(TCalendarObject *object) override;
};
