/*
 * Ties three layers together: an abstract credit, the payment list it reaches through the virtual
 * Payments(), and payments that know their list and credit. Borrowings and lendings add only their
 * own list, payment class and table name, so shared code can work on the base types. Debt flows
 * from a payment to its credit as a delta through ChangeBalance, while the schedule flows the
 * other way through BuildPayments. Published() binds attribute names to plain fields, or to
 * getters and setters where a change has further effects.
 */
#pragma once
// Borrowings and lendings: a sum given out or received on a date into an
// account, an interest scheme, a periodicity and a list of payments, each
// planned, executed or written off. The credit keeps its outstanding debt in
// step with its payments; executed payments move accounts through the
// balance adjusters. With AutoBuildPayments the credit keeps a schedule of
// generated payments, one per period.

#include "UKParentedObject.h"
#include "UKSysTypes.h"
#include "UKVersionedObject.h"
#include "UVLType.h"

#include <QList>

enum TInterestType : qint32 { itAnnuity = 0, itDifferential = 1, itDebtIncrease = 2, itPercentsOnly = 3 };
enum TCreditInterestBase : qint32 { cibDay = 0, cibPeriod = 1 };
enum TCreditPaymentStatus : qint32 { cpsPlanned = 0, cpsExecuted = 1, cpsDecommissioned = 2 };
// Shares the cps prefix with TCreditPaymentStatus, and both are unscoped. cpsExecuted and
// cpsIncorrect are both 1, so once converted to integers the two can no longer be told apart.
enum TCreditPaymentsState : qint32 { cpsAuto = 0, cpsIncorrect = 1, cpsOverriden = 2 };
enum TCreditPaymentType : qint32 { cptRetirement = 0, cptIncrease = 1 };

class TCredit;
class TCreditPayments;

class TCreditPayment : public TStoredObject
{
    K_STORED_RECORD(TCreditPayment, TStoredObject)
public:
    TId Account = 0;
    TId CalendarLabel = 0;
    TId Credit = 0;
    bool HiddenInCalendar = false;
    bool Generated = false;
    TId IncreaseComm = 0;
    TId InterestComm = 0;
    TCreditPaymentType PaymentType = cptRetirement;
    TId PrincipalComm = 0;
    QString Remarks;
    TId UserVL = 0;

    TCurrency Increase() const { return m_increase; }
    void SetIncrease(TCurrency value);
    TCurrency Interest() const { return m_interest; }
    void SetInterest(TCurrency value);
    // Principal counts twice over: it is part of what is paid and it lowers the debt, while
    // interest is only paid. With principal 100, interest 12.50 and no increase, TotalPaid is
    // 112.50 and BalanceChange is -100.
    TCurrency Principal() const { return m_principal; }
    void SetPrincipal(TCurrency value);
    TDateTime PaymentDate() const { return m_paymentDate; }
    void SetPaymentDate(TDateTime value);
    TCreditPaymentStatus Status() const { return m_status; }
    void SetStatus(TCreditPaymentStatus value);
    // One-based and computed from the position in the list: the item at index 0 has Indx 1. It can
    // therefore shift without any setter of this payment being called, when an earlier payment is
    // inserted or removed.
    qint32 Indx() const { return Index() + 1; }
    // RoundToDigits (Principal + Interest, -2); Null when both parts are.
    TCurrency TotalPaid() const;
    // The debt after this payment.
    TCurrency RunBal() const;

    // RoundToDigits (Increase - Principal, -2), a Null part counting as 0.
    TCurrency BalanceChange() const;
    bool IsPlanned() const { return m_status == cpsPlanned; }
    // Asks the attribute's null state by name and does not look at m_paymentDate, so the string
    // must stay equal to the name given in Published.
    bool IsDated() const { return !IsAttrNull(QStringLiteral("PaymentDate")); }
    TCredit *OwnerCredit() const;

    void AttrEdited(int index) override;
    // Calculated attributes have no setter that could record an edit, so their modified and null
    // states must be worked out from the values they depend on.
    bool IsCalcAttrModified(const QString &name) const override;
    bool IsCalcAttrNull(const QString &name) const override;
    void InitNewItem() override;
    // This hook and AfterRemove form a pair. m_removedFrom carries the credit from one to the
    // other, because a payment already taken out of its list cannot count on finding the credit
    // through it. The pointer does not own the credit.
    void BeforeRemove() override;
    void AfterRemove() override;
    void DoBeforeSave() override;
    // The amounts of its type, and for an executed payment its user, account and commodities.
    void CheckRequiredFields();
    void DoAfterLoad(const IReadDBObjectPtr &row) override;
    void WriteState(TStoredRecordStateWriter &writer) override;

    static void Published(TPublisher<TCreditPayment> &p)
    {
        p.Field<pt::TAccountId>("Account", &TCreditPayment::Account);
        p.Field<pt::TCalendarLabelId>("CalendarLabel", &TCreditPayment::CalendarLabel);
        p.Field<pt::TId>("Credit", &TCreditPayment::Credit);
        p.Field("HiddenInCalendar", &TCreditPayment::HiddenInCalendar);
        p.Field("Generated", &TCreditPayment::Generated);
        p.Property<pt::TSumNonNeg>("Increase", &TCreditPayment::Increase, &TCreditPayment::SetIncrease);
        p.Field<pt::TCommodityId>("IncreaseComm", &TCreditPayment::IncreaseComm);
        // Published with a getter only, like RunBal and TotalPaid, so it can be read by name but
        // not assigned.
        p.Property("Indx", &TCreditPayment::Indx);
        p.Property<pt::TSumNonNeg>("Interest", &TCreditPayment::Interest, &TCreditPayment::SetInterest);
        p.Field<pt::TCommodityId>("InterestComm", &TCreditPayment::InterestComm);
        p.Property<pt::TDate>("PaymentDate", &TCreditPayment::PaymentDate, &TCreditPayment::SetPaymentDate);
        p.Field("PaymentType", &TCreditPayment::PaymentType);
        p.Property<pt::TSumNonNeg>("Principal", &TCreditPayment::Principal, &TCreditPayment::SetPrincipal);
        p.Field<pt::TCommodityId>("PrincipalComm", &TCreditPayment::PrincipalComm);
        p.Field("Remarks", &TCreditPayment::Remarks);
        p.Property<pt::TSum>("RunBal", &TCreditPayment::RunBal);
        p.Property("Status", &TCreditPayment::Status, &TCreditPayment::SetStatus);
        p.Property<pt::TSumNonNeg>("TotalPaid", &TCreditPayment::TotalPaid);
        p.Field<pt::TUserVLId>("UserVL", &TCreditPayment::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);

private:
    TCreditPayments *Payments() const;
    // Applies the change of the rounded BalanceChange that Set made, when it counts.
    template <class F>
    void ChangingBalance(F set);
    // While loading or restoring, the credit's Balance comes back as an attribute of its own.
    // Applying the payments' changes as well would count them twice.
    bool Quiet() const { return Loading() || Restoring(); }

    TCurrency m_increase;
    TCurrency m_interest;
    TCurrency m_principal;
    TDateTime m_paymentDate;
    TCreditPaymentStatus m_status = cpsPlanned;
    qint32 m_storedIndx = 0;
    TCredit *m_removedFrom = nullptr; // between BeforeRemove and AfterRemove
};

// Adds no attributes to the base payment, only the table its rows are kept in.
class TBorrowingPayment : public TCreditPayment
{
    K_STORED_RECORD(TBorrowingPayment, TCreditPayment)
public:
    static QString GetTableName() { return QStringLiteral("BorrowingPayment"); }
};

class TLendingPayment : public TCreditPayment
{
    K_STORED_RECORD(TLendingPayment, TCreditPayment)
public:
    static QString GetTableName() { return QStringLiteral("LendingPayment"); }
};

class TCreditPayments : public TParentedCollection
{
    K_COATED_COLLECTION(TCreditPayments, TParentedCollection, TCreditPayment)
public:
    // Rows must come back in their saved order, since both Indx and the running balance depend on
    // position.
    QString GetOrderBy() const override { return QStringLiteral("Indx"); }
    // The cast is not checked at run time; it relies on the list holding nothing but
    // TCreditPayment items.
    TCreditPayment *Payment(int index) const { return static_cast<TCreditPayment *>(GetItem(index)); }
    // Fetches every payment.
    void LoadAll();
    TCredit *OwnerCredit() const;

    // The debt after payment Index, from the cache of running balances.
    double RunBal(int index);
    // The cached running balances from Index on are out of date.
    void InvalidateRunBal(int index);

    // Opening can bring in different rows, so no balance cached earlier may survive it.
    void OnAfterOpen() override { InvalidateRunBal(0); }

private:
    // Each entry builds on the one before, so an edit spoils its own entry and all later ones but
    // none earlier. From a debt of 1000 with principals of 100, the entries are 900, 800, 700;
    // changing the payment at index 1 leaves only 900 usable.
    QList<double> m_runBal; // valid entries: 0 .. size - 1
};

class TBorrowingPayments : public TCreditPayments
{
    K_COATED_COLLECTION(TBorrowingPayments, TCreditPayments, TBorrowingPayment)
};

class TLendingPayments : public TCreditPayments
{
    K_COATED_COLLECTION(TLendingPayments, TCreditPayments, TLendingPayment)
};

class TCredit : public TVersionedObject
{
    K_STORED_RECORD(TCredit, TVersionedObject)
public:
    // Payments() is pure virtual and the lists are members of the derived classes, so this
    // constructor must not use the payments: no list exists yet.
    TCredit();

    bool AutoBuildPayments = false;
    TDateTime CloseDate;
    TId Comm = 0;
    TDateTime CreditDate;
    TCreditInterestBase InterestBase = cibDay;
    double InterestRate = 0;
    // Kept as a plain integer, unlike InterestBase. Comparing it with TInterestType values works
    // directly, but turning it back into the enum needs a cast.
    qint32 InterestType = itAnnuity;
    bool LockAutoCalcPayment = false;
    TId MoneyType = 0;
    QString Name;
    TId Organization = 0;
    TCurrency PaymentBaseSum;
    qint32 PaymentCount = 0;
    TCreditPaymentsState PaymentsState = cpsAuto;
    TPeriodicityType Periodicity = ptMonthly;
    qint32 PeriodicityDays = 0;
    QString Remarks;
    TId UserVL = 0;

    TId Account() const { return m_account; }
    void SetAccount(TId value);
    TCurrency Balance() const { return m_balance; }
    // Only while loading or restoring; everything else goes through ChangeBalance.
    void SetBalance(TCurrency value);
    TCurrency CreditSum() const { return m_creditSum; }
    void SetCreditSum(TCurrency value);
    bool IsClosed() const;

    virtual TCreditPayments *Payments() const = 0;
    // Balance := Balance + Delta, through the attribute.
    void ChangeBalance(TCurrency delta);

    // Schedule arithmetic.
    TDateTime GetPeriodDate(int k) const;
    int GetPeriodIndex(TDateTime d) const;
    double GetPeriodFraction() const;
    double GetPeriodRate() const;
    // Static, so it reads nothing from a credit and depends on its arguments alone. As a check on
    // annuity figures, 1000 repaid in 2 periods at 10% a period takes 576.19 each time: 1100 -
    // 576.19 leaves 523.81, which grows to 576.19.
    static double AnnuityPayment(int n, double r, double b);
    double InterestBetween(TDateTime from, TDateTime to, double balance) const;
    // The four results come back by reference and describe one starting point, so they should be
    // taken from the same call and not mixed with values from before an edit.
    void GetScheduleStart(int &startIndex, int &firstPeriod, double &balance, int &periodsLeft);
    double GetImpliedInterestRate();
    double GetSuggestedPayment();
    int GetPaymentCountByCloseDate();
    double GetOpenBalance();
    void UpdatePaymentBaseSum();
    void UpdateCreditSumFromPayment();
    void UpdateInterestRateFromPayment();
    void UpdatePaymentsState();
    void RebuildPayments(bool keepDates);
    // With checkOnly nothing is touched and the answer tells whether a build would change the schedule.
    bool BuildPayments(bool keepDates, bool checkOnly);
    bool IsScheduleFieldMissing(const QString &name) const;

    // A build is changing the payments: they do not react to it.
    bool Rebuilding() const { return m_rebuilding; }
    // Reactions to payment edits.
    void PaymentAmountsEdited() { UpdatePaymentBaseSum(); }
    void PaymentScheduleEdited() { UpdatePaymentsState(); }

    void AttrEdited(int index) override;
    bool IsCalcAttrModified(const QString &name) const override;
    bool IsCalcAttrNull(const QString &name) const override;
    void DoBeforeSave() override;
    void DoAfterSave(bool wasNew) override;
    // Both bit arrays arrive by mutable reference, so the override can change which attributes and
    // collections take part in the assignment.
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

    static void Published(TPublisher<TCredit> &p)
    {
        p.Property<pt::TAccountId>("Account", &TCredit::Account, &TCredit::SetAccount);
        p.Field("AutoBuildPayments", &TCredit::AutoBuildPayments);
        // Writes by name arrive at SetBalance, including the one ChangeBalance makes, so that
        // setter has to tell this write from an outside edit.
        p.Property<pt::TSum>("Balance", &TCredit::Balance, &TCredit::SetBalance);
        p.Field<pt::TDate>("CloseDate", &TCredit::CloseDate);
        p.Field<pt::TCommodityId>("Comm", &TCredit::Comm);
        p.Field<pt::TDate>("CreditDate", &TCredit::CreditDate);
        p.Property<pt::TSumNonNeg>("CreditSum", &TCredit::CreditSum, &TCredit::SetCreditSum);
        p.Field("InterestBase", &TCredit::InterestBase);
        p.Field<pt::TInterestRate>("InterestRate", &TCredit::InterestRate);
        p.Field("InterestType", &TCredit::InterestType);
        p.Property("IsClosed", &TCredit::IsClosed);
        p.Field("LockAutoCalcPayment", &TCredit::LockAutoCalcPayment);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TCredit::MoneyType);
        p.Field("Name", &TCredit::Name);
        p.Field<pt::TOrganizationId>("Organization", &TCredit::Organization);
        p.Field<pt::TSumNonNeg>("PaymentBaseSum", &TCredit::PaymentBaseSum);
        p.Field("PaymentCount", &TCredit::PaymentCount);
        p.Field("PaymentsState", &TCredit::PaymentsState);
        p.Field("Periodicity", &TCredit::Periodicity);
        p.Field("PeriodicityDays", &TCredit::PeriodicityDays);
        p.Field("Remarks", &TCredit::Remarks);
        p.Field<pt::TUserVLId>("UserVL", &TCredit::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);

protected:
    bool Quiet() const { return Loading() || Restoring(); }

private:
    // The name must match one given in Published; a misspelled one is not caught by the compiler.
    // The same holds for SetDerived.
    bool IsNullAttr(const char *name) const { return IsAttrNull(QLatin1String(name)); }
    void SetDerived(const char *name, const TVariant &value) { SetDerivedAttrValue(QLatin1String(name), value); }
    bool DoBuildPayments(bool keepDates, bool checkOnly);

    TId m_account = 0;
    TCurrency m_balance;
    TCurrency m_creditSum;
    bool m_changingBalance = false;
    bool m_rebuilding = false;
};

class TBorrowing : public TCredit
{
    K_STORED_RECORD(TBorrowing, TCredit)
public:
    // The credit owns its list, and the list gets a pointer back to it. That pointer is handed
    // over while the borrowing is still being constructed, so the list's constructor may keep it
    // but must not rely on a finished borrowing. The list is destroyed before the TCredit part, so
    // the base destructor cannot use it.
    std::unique_ptr<TBorrowingPayments> PaymentList = std::make_unique<TBorrowingPayments>(this);
    TCreditPayments *Payments() const override { return PaymentList.get(); }
    static void Published(TPublisher<TBorrowing> &p) { p.Field("Payments", &TBorrowing::PaymentList); }
    static QString GetTableName() { return QStringLiteral("Borrowing"); }
};

class TLending : public TCredit
{
    K_STORED_RECORD(TLending, TCredit)
public:
    std::unique_ptr<TLendingPayments> PaymentList = std::make_unique<TLendingPayments>(this);
    TCreditPayments *Payments() const override { return PaymentList.get(); }
    // Published under the same name as a borrowing's list, so code that goes by attribute names
    // finds the payments of either kind alike.
    static void Published(TPublisher<TLending> &p) { p.Field("Payments", &TLending::PaymentList); }
    static QString GetTableName() { return QStringLiteral("Lending"); }
};
