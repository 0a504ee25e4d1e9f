/*
 * Two bases, one for credits and one for payments, each with a borrowing and a lending module
 * derived from it. The bases own the enumeration types and describe the common attributes; the
 * derived modules add the stored class and their wording. The type members are per object, so the
 * borrowing and lending modules each hold a separate set with equal contents.
 */
#pragma once
// Registry data modules of borrowings, lendings and their payments.

#include "UKRegistryItemDM.h"
#include "UKVersionedObjectRegistry.h"

class TdmCreditRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmCreditRegistry, TdmVersionedObjectRegistry)
public:
    TdmCreditRegistry();
    // False makes the string type case-insensitive, which the name attribute relies on.
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
    const std::shared_ptr<TRegistryEnumType> retInterestType = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retCreditInterestBase = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retCreditPaymentsState = std::make_shared<TRegistryEnumType>();
    // Shared with the calendar events, whose module comes later.
    const std::shared_ptr<TRegistryEnumType> retPeriodicity = std::make_shared<TRegistryEnumType>();
};

class TdmBorrowingRegistry : public TdmCreditRegistry
{
    K_CLASS(TdmBorrowingRegistry, TdmCreditRegistry)
public:
    TdmBorrowingRegistry();
};

// Differs from borrowing in four captions besides its class description and picture.
class TdmLendingRegistry : public TdmCreditRegistry
{
    K_CLASS(TdmLendingRegistry, TdmCreditRegistry)
public:
    TdmLendingRegistry();
};

class TdmCreditPaymentRegistry : public TdmRegistryItem
{
    K_CLASS(TdmCreditPaymentRegistry, TdmRegistryItem)
public:
    TdmCreditPaymentRegistry();
    // Created before the constructor body runs, so the body can fill it at once and pass it to the
    // Status attribute.
    const std::shared_ptr<TRegistryEnumType> retCreditPaymentStatus = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retPaymentType = std::make_shared<TRegistryEnumType>();
};

class TdmBorrowingPaymentRegistry : public TdmCreditPaymentRegistry
{
    K_CLASS(TdmBorrowingPaymentRegistry, TdmCreditPaymentRegistry)
public:
    TdmBorrowingPaymentRegistry();
};

class TdmLendingPaymentRegistry : public TdmCreditPaymentRegistry
{
    K_CLASS(TdmLendingPaymentRegistry, TdmCreditPaymentRegistry)
public:
    TdmLendingPaymentRegistry();
};
