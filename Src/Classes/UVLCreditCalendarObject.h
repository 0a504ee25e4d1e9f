#pragma once
// The payments of borrowings and lendings as calendar objects: each payment
// shows on its payment date, due at the start of that day, with its interest
// and principal as money lines; removing it from the calendar hides it.

#include "UKStoredRecord.h"
#include "UVLCalendar.h"

class TCreditCalendarObject : public TCalendarObject
{
    K_CLASS(TCreditCalendarObject, TCalendarObject)
public:
    // TBorrowing or TLending.
    const TStoredRecordClass *CreditClass = nullptr;
    TId CreditId = 0;
    TId PaymentId = 0;

    // Sets the payment's HiddenInCalendar and stores its credit (own transaction);
    // a payment or credit gone meanwhile changes nothing.
    void RemoveFromCalendar() override;
};

// The calendar kind of the payments of one credit class.
class TCreditCalendarObjectClass : public ICalendarObjectClass
{
public:
    // Kind: 0 borrowings, 1 lendings (the income flag of the money lines).
    TCreditCalendarObjectClass(const TStoredRecordClass *creditClass, int kind);
    QString GetName() override;
    const TClass *GetObjectClass() override;
    QStringList GetRepositoryNames() override;
    ICalendarObjectIteratorPtr CreateIterator(const TCalendarArgs &args) override;

    const TStoredRecordClass *CreditClass() const { return m_creditClass; }
    const TStoredRecordClass *PaymentClass() const { return m_paymentClass; }

private:
    const TStoredRecordClass *m_creditClass;
    const TStoredRecordClass *m_paymentClass;
    int m_kind;
};

// The payment class of a credit class (the item class of its payments).
const TStoredRecordClass *CreditPaymentClassOf(const TStoredRecordClass *creditClass);

// The payments of the window in one query, in no particular order.
class TCreditCalendarObjectIterator : public ICalendarObjectIterator
{
public:
    TCreditCalendarObjectIterator(const TStoredRecordClass *creditClass, const TStoredRecordClass *paymentClass,
                                  int kind, const TCalendarArgs &args, const IStoragePtr &storage);
    bool Next(std::unique_ptr<TCalendarObject> &object) override;

private:
    const TStoredRecordClass *m_creditClass;
    int m_kind;
    TCalendarArgs m_args;
    IQueryPtr m_query;
};
