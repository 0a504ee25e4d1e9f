/*
 * Turns the payments of borrowings and lendings into calendar entries, with one kind object per
 * credit class registered at program start. CreateIterator makes an iterator whose constructor
 * runs a single query for the requested window and filters, and each Next then converts one row
 * into an object with its money lines. The object keeps the ids of its payment and credit, so
 * removing it from the calendar loads the credit again, flags the payment and saves through the
 * credit.
 */
#include "UVLCreditCalendarObject.h"

#include "UKException.h"
#include "UKQueryWorks.h"
#include "UKSysUtils.h"
#include "UVLCredit.h"
#include "UVLRefBookRegistry.h"

namespace {
// Columns of the payments query, by position.
enum TCreditCalendarColumn : int {
    // The order has to match UVLCreditCalendarFields, because values are read by index. A field
    // added in one place only would shift the columns after it: Credit->Name stands fourth in the
    // list, so cccCreditName must be 3.
    cccId,
    cccCredit,
    cccPaymentDate,
    cccCreditName,
    cccTotalPaid,
    cccStatus,
    cccHiddenInCalendar,
    cccInterestComm,
    cccInterest,
    cccPrincipalComm,
    cccPrincipal,
    cccIncreaseComm,
    cccIncrease,
    cccAccount,
    cccMoneyType,
    cccOrganization,
    cccCalendarLabel,
};

const QString UVLCreditCalendarFields =
    QStringLiteral("Id, Credit, PaymentDate, Credit->Name CreditName, TotalPaid, Status, HiddenInCalendar, "
                   "InterestComm, Interest, PrincipalComm, Principal, IncreaseComm, Increase, Account, "
                   "Account->MoneyType, Credit->Organization, CalendarLabel");

std::unique_ptr<TCredit> UVLCreditCalendarNewCredit(const TStoredRecordClass *creditClass)
{
    std::unique_ptr<TStoredRecord> record = creditClass->Create();
    auto *credit = dynamic_cast<TCredit *>(record.get());
    // The record still owns the object during this check, so an exception raised here destroys it
    // instead of leaking it.
    KernelAssert(credit, QStringLiteral("%1 is no credit class").arg(creditClass->ClassName()));
    // Ownership moves to the typed pointer; without the release both pointers would delete the
    // same object.
    record.release();
    return std::unique_ptr<TCredit>(credit);
}
} // namespace

const TStoredRecordClass *CreditPaymentClassOf(const TStoredRecordClass *creditClass)
{
    // By class, not by an instance: the classes register before the program runs.
    if (creditClass->InheritsFrom(TBorrowing::StoredClass()))
        return TBorrowingPayment::StoredClass();
    if (creditClass->InheritsFrom(TLending::StoredClass()))
        return TLendingPayment::StoredClass();
    // The constructor of TCreditCalendarObjectClass calls this function, so a class outside both
    // families stops the construction here.
    throw EKernel(QStringLiteral("%1 is no credit class").arg(creditClass->ClassName()));
}

void TCreditCalendarObject::RemoveFromCalendar()
{
    std::unique_ptr<TCredit> credit = UVLCreditCalendarNewCredit(CreditClass);
    if (!credit->LoadById(CreditId, false))
        return;
    TCreditPayments *payments = credit->Payments();
    // The search below sees loaded payments only, so the whole list is needed first.
    payments->LoadAll();
    for (int i = 0; i < payments->LoadedCount(); ++i) {
        TCreditPayment *p = payments->Payment(i);
        if (p->Id() != PaymentId)
            continue;
        // Only the credit is saved, so the flag has to be set on the instance from this credit's
        // own list.
        p->SetAttrValue(QStringLiteral("HiddenInCalendar"), true);
        credit->Save();
        return;
    }
}

TCreditCalendarObjectClass::TCreditCalendarObjectClass(const TStoredRecordClass *creditClass, int kind)
    : m_creditClass(creditClass)
    , m_paymentClass(CreditPaymentClassOf(creditClass))
    , m_kind(kind)
{
}

QString TCreditCalendarObjectClass::GetName()
{
    return m_paymentClass->GetTableName();
}

const TClass *TCreditCalendarObjectClass::GetObjectClass()
{
    return m_paymentClass->Class();
}

QStringList TCreditCalendarObjectClass::GetRepositoryNames()
{
    // The same table the iterator selects from.
    return {m_paymentClass->GetTableName()};
}

ICalendarObjectIteratorPtr TCreditCalendarObjectClass::CreateIterator(const TCalendarArgs &args)
{
    return std::make_shared<TCreditCalendarObjectIterator>(m_creditClass, m_paymentClass, m_kind, args,
                                                           GetStorage());
}

TCreditCalendarObjectIterator::TCreditCalendarObjectIterator(const TStoredRecordClass *creditClass,
                                                             const TStoredRecordClass *paymentClass, int kind,
                                                             const TCalendarArgs &args, const IStoragePtr &storage)
    : m_creditClass(creditClass)
    , m_kind(kind)
    , m_args(args)
{
    // Both ends are included, and DateOf strips the time from the bounds below. With FirstDay at 1
    // March 10:00, a payment stored at midnight of 1 March is still found.
    QString where = QStringLiteral("PaymentDate >= :StartDate AND PaymentDate <= :EndDate");
    // Every user id is a parameter of its own.
    QStringList userParams;
    // Three ids give IN (:UserVL0,:UserVL1,:UserVL2), and the binding loop below must build the
    // same names. Payments without a user pass the filter too, and an empty id list adds no
    // condition.
    for (int i = 0; i < args.UserIds.size(); ++i)
        userParams << QStringLiteral(":UserVL%1").arg(i);
    if (!userParams.isEmpty())
        where += Format(u" AND (UserVL IS NULL OR UserVL IN (%s))", {userParams.join(QLatin1Char(','))});
    // Null leaves the status open. True asks for any status other than cpsPlanned, the same rule
    // by which Next sets Executed.
    if (!args.Executed.IsNull())
        where += Format(u" AND Status %s %d",
                        {args.Executed.AsBoolean() ? QStringLiteral("<>") : QStringLiteral("="), qint32(cpsPlanned)});
    // Null takes shown and hidden payments alike, true only the hidden ones, false only those with
    // a stored 0.
    if (!args.Deleted.IsNull())
        where += Format(u" AND HiddenInCalendar %s 0",
                        {args.Deleted.AsBoolean() ? QStringLiteral("<>") : QStringLiteral("=")});

    auto text = std::make_shared<TSelectQueryText>(paymentClass->GetTableName());
    text->SetFields(UVLCreditCalendarFields);
    text->SetWhere(where);
    m_query = storage->CreateQuery(text);
    m_query->SetParamValueByName(QStringLiteral("StartDate"), DateOf(args.FirstDay));
    m_query->SetParamValueByName(QStringLiteral("EndDate"), DateOf(args.LastDay));
    for (int i = 0; i < args.UserIds.size(); ++i)
        m_query->SetParamValueByName(QStringLiteral("UserVL%1").arg(i), TVariant(args.UserIds.at(i)));
    // The query runs once, here, so every parameter named in the text must be bound by now; Next
    // only fetches.
    m_query->Execute();
}

bool TCreditCalendarObjectIterator::Next(std::unique_ptr<TCalendarObject> &object)
{
    if (!m_query->Next())
        return false;
    const auto value = [this](int column) { return m_query->GetValue(column); };
    const TVariant increase = value(cccIncrease);
    // An Increase that is not null takes the place of the total in the name, even when it is 0.
    // With an Increase of 500 and a TotalPaid of 120 the entry shows 500.
    const double amount = (increase.IsNull() ? value(cccTotalPaid) : increase).AsDouble();
    const qint32 status = value(cccStatus).AsInteger();

    auto o = std::make_unique<TCreditCalendarObject>();
    o->CreditClass = m_creditClass;
    o->Name = Format(u"%0:s (%1:s %2:s)", {value(cccCreditName).AsString(), MoneyDisplayText(amount),
                                           MoneyTypeSignText(value(cccMoneyType).AsInt64())});
    o->Deleted = value(cccHiddenInCalendar).AsInteger() != 0;
    o->Executed = status != cpsPlanned;
    o->CalendarLabel = value(cccCalendarLabel).AsInt64();
    o->DateTime = DateOf(value(cccPaymentDate).AsDateTime());
    o->PaymentId = value(cccId).AsInt64();
    o->ObjectId = o->PaymentId;
    o->CreditId = value(cccCredit).AsInt64();

    const bool income = m_kind != 0;
    const TId account = value(cccAccount).AsInt64();
    const TId moneyType = value(cccMoneyType).AsInt64();
    const TId organization = value(cccOrganization).AsInt64();
    // Adds at most one interest and one principal line of the given finance type to the object. A
    // null sum gives no line, while a stored zero does.
    const auto addLines = [&](quint8 financeType) {
        struct TLine
        {
            quint8 Source;
            int Value, Comm;
        };
        for (const TLine &line : {TLine{cfsCreditInterest, cccInterest, cccInterestComm},
                                  TLine{cfsCreditPrincipal, cccPrincipal, cccPrincipalComm}}) {
            const TVariant v = value(line.Value);
            // FinanceSources is a bit set indexed by the source's number: a source numbered 3
            // passes when the bit 1u << 3, which is 8, is set.
            if (v.IsNull() || (m_args.FinanceSources & (1u << line.Source)) == 0)
                continue;
            o->FinanceItems.Add().SetValues(financeType, line.Source, income, v.AsDouble(), moneyType, account,
                                            value(line.Comm).AsInt64(), organization);
        }
    };
    // Plan lines do not depend on the status. When both types and both sources are requested, an
    // executed payment with both sums gets four lines.
    if (m_args.FinanceTypes & (1u << cftPlan))
        addLines(cftPlan);
    // This tests for cpsExecuted itself, whereas the Executed flag above is set by any status but
    // cpsPlanned.
    if ((m_args.FinanceTypes & (1u << cftActual)) && status == cpsExecuted)
        addLines(cftActual);
    object = std::move(o);
    return true;
}

namespace {
// The lambda runs once during static initialization for its side effect; the constant only gives
// it something to initialize.
const bool UVLCreditCalendarObjectRegistered = [] {
    GetCalendarClassesRegistry().Register(std::make_shared<TCreditCalendarObjectClass>(TBorrowing::StoredClass(), 0));
    GetCalendarClassesRegistry().Register(std::make_shared<TCreditCalendarObjectClass>(TLending::StoredClass(), 1));
    return true;
}();
} // namespace
