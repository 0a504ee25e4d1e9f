/*
 * Keeps a credit in step with its payments and builds the repayment schedule. An edit to the
 * credit passes through AttrEdited, which derives the payment count, base payment, rate or credit
 * sum and then sets PaymentsState from a check-only build; RebuildPayments runs the same build for
 * real. An edit to a payment shifts the credit's Balance and drops the cached running balances
 * from its position on. Balance leaves planned payments out, while RunBal counts them. The flags
 * m_changingBalance and m_rebuilding, together with Quiet, hold these reactions back during
 * internal writes.
 */
#include "UVLCredit.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKObjectDisplayCache.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountAdjust.h"
#include "UVLRefBookUtil.h"

#include <QDate>
#include <algorithm>
#include <climits>
#include <utility>
#include <cmath>

namespace {

// Far below a hundredth, so amounts kept at two decimals compare as equal despite floating-point
// noise.
constexpr double UVLCreditEps = 0.00001;

// The digit argument is a power of ten: -2 rounds to hundredths.
double Round2(double v)
{
    return RoundToDigits(v, -2);
}

bool Is(const QString &name, const char *attr)
{
    return name.compare(QLatin1String(attr), Qt::CaseInsensitive) == 0;
}

QString DateText(TDateTime d)
{
    return DateToStr(d);
}

// Each date loses its time of day before the subtraction, so 10.9 and 11.1 are one day apart.
int WholeDays(TDateTime a, TDateTime b)
{
    return int(std::floor(a.Value) - std::floor(b.Value));
}

// Ends a check-only build at its first difference.
struct TScheduleChanged
{
};

} // namespace

// ---------------------------------------------------------------------------
// TCreditPayment

void TCreditPayment::InitAttrInfo(TAttrInfo *info)
{
    TStoredObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
}

TCreditPayments *TCreditPayment::Payments() const
{
    return dynamic_cast<TCreditPayments *>(OwnerCollection());
}

TCredit *TCreditPayment::OwnerCredit() const
{
    const TCreditPayments *p = Payments();
    return p ? p->OwnerCredit() : nullptr;
}

// Positive when the debt grows, negative when it shrinks: a principal of 100 gives -100. Interest
// does not touch the debt and is left out.
TCurrency TCreditPayment::BalanceChange() const
{
    return RoundToDigits(m_increase - m_principal, -2);
}

TCurrency TCreditPayment::TotalPaid() const
{
    return RoundToDigits(m_principal + m_interest, -2);
}

// Outside a payment list there is no earlier balance to build on, so the payment's own change is
// returned.
TCurrency TCreditPayment::RunBal() const
{
    TCreditPayments *p = Payments();
    return p ? TCurrency::FromDouble(p->RunBal(Index())) : BalanceChange();
}

// Shared by the setters of the two amounts that move the debt. It measures the change around the
// assignment: raising the principal from 100 to 150 gives -150 - (-100) = -50 for Balance. Running
// balances are dropped even for a planned payment, because they count it, whereas Balance does
// not.
template <class F>
void TCreditPayment::ChangingBalance(F set)
{
    const TCurrency before = BalanceChange();
    set();
    if (TCreditPayments *p = Payments())
        p->InvalidateRunBal(Index());
    TCredit *credit = OwnerCredit();
    if (Quiet() || !credit || IsPlanned())
        return;
    // The rounded change, so that Balance keeps its definition.
    const TCurrency delta = BalanceChange() - before;
    if (delta != TCurrency())
        credit->ChangeBalance(delta);
}

void TCreditPayment::SetIncrease(TCurrency value)
{
    ChangingBalance([&] { m_increase = value; });
}

void TCreditPayment::SetPrincipal(TCurrency value)
{
    ChangingBalance([&] { m_principal = value; });
}

void TCreditPayment::SetInterest(TCurrency value)
{
    m_interest = value;
}

void TCreditPayment::SetPaymentDate(TDateTime value)
{
    TCreditPayments *list = Payments();
    // A Null date arrives as 0 (30.12.1899); an undated payment has no place to keep.
    if (list && IsDirectEdit() && !Quiet() && !IsSettingNull(QStringLiteral("PaymentDate"))) {
        // The list is kept in date order, so comparing with the nearest dated neighbour on each
        // side is enough; undated payments are stepped over.
        const int i = Index();
        for (int j = i - 1; j >= 0; --j) {
            const TCreditPayment *prev = list->Payment(j);
            if (!prev->IsDated())
                continue;
            if (prev->PaymentDate() > value)
                RaiseGUIErrorFmt(KTr("Дата платежа %0:s не может быть раньше даты предыдущего платежа %1:s"),
                                 {DateText(value), DateText(prev->PaymentDate())});
            break;
        }
        for (int j = i + 1; j < list->LoadedCount(); ++j) {
            const TCreditPayment *next = list->Payment(j);
            if (!next->IsDated())
                continue;
            if (next->PaymentDate() < value)
                RaiseGUIErrorFmt(KTr("Дата платежа %0:s не может быть позже даты следующего платежа %1:s"),
                                 {DateText(value), DateText(next->PaymentDate())});
            break;
        }
    }
    m_paymentDate = value;
}

void TCreditPayment::SetStatus(TCreditPaymentStatus value)
{
    TCreditPayments *list = Payments();
    if (list && IsDirectEdit() && !Quiet()) {
        // Planned payments must follow the ones already made, which GetScheduleStart relies on
        // when it stops at the first dated planned payment. Checking the two direct neighbours
        // keeps that order.
        const int i = Index();
        if (value != cpsPlanned && i > 0 && list->Payment(i - 1)->IsPlanned())
            RaiseGUIErrorFmt(KTr("Выполненный платеж не может быть позже запланированного. Вначале должен быть "
                                 "выполнен платеж от %s"),
                             {DateText(list->Payment(i - 1)->PaymentDate())});
        if (value == cpsPlanned && i + 1 < list->LoadedCount() && !list->Payment(i + 1)->IsPlanned())
            RaiseGUIErrorFmt(KTr("Запланированный платеж не может быть раньше выполненного платежа от %s"),
                             {DateText(list->Payment(i + 1)->PaymentDate())});
    }
    const bool wasPlanned = IsPlanned();
    m_status = value;
    TCredit *credit = OwnerCredit();
    if (Quiet() || !credit || wasPlanned == IsPlanned())
        return;
    // Entering or leaving the planned state moves the whole effect of the payment. Executing a
    // planned payment with principal 100 lowers Balance by 100, and planning it again raises it by
    // 100.
    credit->ChangeBalance(wasPlanned ? BalanceChange() : -BalanceChange());
}

void TCreditPayment::AttrEdited(int index)
{
    TStoredObject::AttrEdited(index);
    TCredit *credit = OwnerCredit();
    // The payments of a credit being copied whole come with it.
    if (!credit || credit->IsFullAssignInProgress())
        return;
    // Status affects what has been paid but is not reported as a schedule change, while interest
    // and dates are reported as a schedule change alone. Principal and Increase count as both.
    const QString name = AttrsInfo().Values.At(index)->Name;
    if (Is(name, "Status") || Is(name, "Principal") || Is(name, "Increase"))
        credit->PaymentAmountsEdited();
    if (Is(name, "Generated") || Is(name, "Interest") || Is(name, "PaymentDate") || Is(name, "Principal")
        || Is(name, "Increase"))
        credit->PaymentScheduleEdited();
}

bool TCreditPayment::IsCalcAttrModified(const QString &name) const
{
    // The position is not assigned but follows from the place in the list, so it counts as
    // modified when it differs from the stored one, for instance after an insertion further up.
    if (Is(name, "Indx"))
        return Indx() != m_storedIndx;
    if (Is(name, "TotalPaid"))
        return IsAttrModified(QStringLiteral("Principal")) || IsAttrModified(QStringLiteral("Interest"));
    return TStoredObject::IsCalcAttrModified(name);
}

bool TCreditPayment::IsCalcAttrNull(const QString &name) const
{
    if (Is(name, "Indx") || Is(name, "RunBal"))
        return false;
    if (Is(name, "TotalPaid"))
        return IsAttrNull(QStringLiteral("Principal")) && IsAttrNull(QStringLiteral("Interest"));
    return TStoredObject::IsCalcAttrNull(name);
}

void TCreditPayment::InitNewItem()
{
    TStoredObject::InitNewItem();
    // A payment inserted here shifts the later ones, so cached balances from this position on
    // belong to other payments.
    if (TCreditPayments *list = Payments())
        list->InvalidateRunBal(Index());
}

void TCreditPayment::BeforeRemove()
{
    // The index and the owner are needed for the balance work, so it happens before the payment
    // leaves the list. The credit is remembered for AfterRemove, except during a rebuild, whose
    // own deletions must not be reported as edits.
    m_removedFrom = nullptr;
    TCreditPayments *list = Payments();
    if (list && !list->IsDestroying()) {
        list->InvalidateRunBal(Index());
        if (TCredit *credit = OwnerCredit(); credit && !credit->Loading()) {
            if (!IsPlanned())
                credit->ChangeBalance(-BalanceChange());
            if (!credit->Rebuilding())
                m_removedFrom = credit;
        }
    }
    TStoredObject::BeforeRemove();
}

void TCreditPayment::AfterRemove()
{
    TStoredObject::AfterRemove();
    // Once the payment no longer counts.
    if (TCredit *credit = std::exchange(m_removedFrom, nullptr)) {
        credit->PaymentAmountsEdited();
        credit->PaymentScheduleEdited();
    }
}

void TCreditPayment::DoBeforeSave()
{
    TStoredObject::DoBeforeSave();
    CheckRequiredFields();
}

void TCreditPayment::CheckRequiredFields()
{
    const QString table = GetStoredClass()->GetTableName();
    auto require = [&](const QString &names) {
        for (const QString &n : names.split(u';'))
            if (IsAttrNull(n))
                throw EFieldRequired(table, this, n);
    };
    // An increase needs its own amount, other payments need principal and interest. An executed
    // payment must also name the user, the account and the matching commodities, which a planned
    // one may still lack.
    const bool increase = PaymentType == cptIncrease;
    require(increase ? QStringLiteral("Increase") : QStringLiteral("Principal;Interest"));
    if (m_status == cpsExecuted) {
        require(QStringLiteral("UserVL;Account"));
        require(increase ? QStringLiteral("IncreaseComm") : QStringLiteral("PrincipalComm;InterestComm"));
    }
}

void TCreditPayment::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TStoredObject::DoAfterLoad(row);
    // Loaded in Indx order, so the row's position stands for its stored Indx.
    m_storedIndx = Indx();
    // When the row does carry the column, its stored value replaces the position; Null counts as
    // 0, so such a payment shows up as moved unless it stands at 0.
    if (row && row->GetMetaData()->FindFieldIndex(QStringLiteral("Indx")) >= 0) {
        const TVariant v = row->GetValueByName(QStringLiteral("Indx"));
        m_storedIndx = v.IsNullOrEmpty() ? 0 : v.AsInteger();
    }
}

void TCreditPayment::WriteState(TStoredRecordStateWriter &writer)
{
    TStoredObject::WriteState(writer);
    writer.WriteInteger(m_storedIndx, Indx());
}

// ---------------------------------------------------------------------------
// TCreditPayments

void TCreditPayments::LoadAll()
{
    const int n = Count();
    for (int i = 0; i < n; ++i)
        (void)HasItem(i);
}

TCredit *TCreditPayments::OwnerCredit() const
{
    return dynamic_cast<TCredit *>(OwnerObject());
}

// Keeps the entries before index and drops the rest, as each balance builds on the one before it.
// With 900 and 700 cached, index 1 leaves 900.
void TCreditPayments::InvalidateRunBal(int index)
{
    if (index < m_runBal.size())
        m_runBal.resize(qMax(0, index));
}

// Extends the cached prefix as far as index. A credit sum of 1000 with principals of 100 and 200
// gives 900 and 700. Rounding at each step keeps floating-point noise from piling up along the
// list.
double TCreditPayments::RunBal(int index)
{
    const TCredit *credit = OwnerCredit();
    LoadAll();
    double bal = m_runBal.isEmpty() ? (credit ? credit->CreditSum().ToDouble() : 0.0) : m_runBal.last();
    for (int i = int(m_runBal.size()); i <= index; ++i) {
        bal = Round2(bal + Payment(i)->BalanceChange().ToDouble());
        m_runBal.append(bal);
    }
    return m_runBal.at(index);
}

// ---------------------------------------------------------------------------
// TCredit: data and the balance

TCredit::TCredit()
{
    // SetBalance may ignore a write while this flag is down, so it is raised to give a new credit
    // a Balance of 0.
    m_changingBalance = true;
    SetDerivedAttrValue(QStringLiteral("Balance"), 0.0);
    m_changingBalance = false;
}

void TCredit::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Remarks")}, {128, 512});
}

void TCredit::SetAccount(TId value)
{
    // The credit's currency follows its account, except in the Quiet state, where the two are
    // taken as they come.
    m_account = value;
    if (!Quiet())
        SetDerived("MoneyType", GetAccountMoneyType(value));
}

void TCredit::SetBalance(TCurrency value)
{
    // An ordinary assignment has no effect: Balance follows from the credit sum and the payments,
    // and is changed through ChangeBalance.
    if (Quiet() || m_changingBalance)
        m_balance = value;
}

void TCredit::ChangeBalance(TCurrency delta)
{
    // The flag lets SetBalance accept this one write. It is lowered on the error path as well, or
    // later assignments from elsewhere would get through.
    m_changingBalance = true;
    try {
        SetDerived("Balance", m_balance + delta);
    } catch (...) {
        m_changingBalance = false;
        throw;
    }
    m_changingBalance = false;
    // IsClosed is calculated from Balance, so whoever shows it has to be told separately.
    NotifyAttrsChanged(QStringLiteral("IsClosed"));
}

void TCredit::SetCreditSum(TCurrency value)
{
    const TCurrency old = m_creditSum;
    m_creditSum = value;
    if (Quiet())
        return;
    // Each running balance starts from the credit sum, so none of the cached ones survives a
    // change of it.
    Payments()->InvalidateRunBal(0);
    // Balance is kept at hundredths: the change of the rounded sum.
    const TCurrency delta = RoundToDigits(value, -2) - RoundToDigits(old, -2);
    if (value != old && delta != TCurrency())
        ChangeBalance(delta);
}

bool TCredit::IsClosed() const
{
    // A zero balance alone does not close the credit: a planned last payment keeps it open. With
    // no payments at all, zero is enough.
    if (std::fabs(m_balance.ToDouble()) > UVLCreditEps)
        return false;
    TCreditPayments *p = Payments();
    const int n = p->Count();
    if (n == 0)
        return true;
    (void)p->HasItem(n - 1);
    return !p->Payment(n - 1)->IsPlanned();
}

bool TCredit::IsCalcAttrModified(const QString &name) const
{
    if (Is(name, "IsClosed"))
        return IsAttrModified(QStringLiteral("Balance")) || Payments()->Modified();
    return TVersionedObject::IsCalcAttrModified(name);
}

bool TCredit::IsCalcAttrNull(const QString &name) const
{
    if (Is(name, "IsClosed"))
        return false;
    return TVersionedObject::IsCalcAttrNull(name);
}

void TCredit::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TVersionedObject::BeforeAssignFrom(source, values, collections);
    for (const char *n : {"Balance", "CreditDate", "IsClosed", "UserVL"})
        values.SetBit(AttrIndex(QLatin1String(n)), true);
}

void TCredit::AttrEdited(int index)
{
    TVersionedObject::AttrEdited(index);
    // A full copy brings figures that already agree; reacting to each in turn would recompute the
    // base payment and the rate from a half-copied credit.
    if (IsFullAssignInProgress())
        return;
    const QString name = AttrsInfo().Values.At(index)->Name;
    // The steps run from cause to effect: the close date and periodicity settle the payment count,
    // the count and terms settle the base payment, and the schedule is checked last against the
    // derived values.
    if (Is(name, "CloseDate")) {
        if (IsNullAttr("CreditDate") || IsNullAttr("CloseDate"))
            SetDerived("PaymentCount", TVariant::Null());
        else
            SetDerived("PaymentCount", GetPaymentCountByCloseDate());
    }
    if (Is(name, "Periodicity")) {
        if (Periodicity != ptCustom)
            SetDerived("PeriodicityDays", TVariant::Null());
        if (Periodicity == ptOnce)
            SetDerived("PaymentCount", 1);
    }
    if (AttrIndexIn(index, QStringLiteral(
            "CreditSum;PaymentCount;InterestRate;InterestType;Periodicity;PeriodicityDays;CloseDate;LockAutoCalcPayment")))
        UpdatePaymentBaseSum();
    else if (Is(name, "PaymentBaseSum")) {
        // A typed payment has to be explained by some other figure. For an annuity that is the
        // interest rate; for the other types it is the credit sum.
        if (InterestType == itAnnuity)
            UpdateInterestRateFromPayment();
        else
            UpdateCreditSumFromPayment();
    }
    if (AttrIndexIn(index, QStringLiteral("AutoBuildPayments;CreditSum;PaymentCount;InterestRate;InterestType;"
                                          "Periodicity;PeriodicityDays;PaymentBaseSum;CreditDate;CloseDate;InterestBase")))
        UpdatePaymentsState();
}

void TCredit::DoBeforeSave()
{
    TVersionedObject::DoBeforeSave();
    const QString table = GetStoredClass()->GetTableName();
    for (const char *n : {"InterestRate", "InterestType", "PaymentCount", "Periodicity", "PeriodicityDays"})
        if (IsScheduleFieldMissing(QLatin1String(n)))
            throw EFieldRequired(table, this, QLatin1String(n));
    TCreditPayments *list = Payments();
    list->LoadAll();
    const bool paymentsChanged = list->Modified();
    if (paymentsChanged || IsAttrModified(QStringLiteral("CreditSum"))) {
        // Adds up what the payments, planned ones included, take off the debt. Increases count
        // against it, so with a credit of 1000 and an increase of 50, principals of 1050 give 1000
        // and still pass.
        double repaid = 0;
        for (int i = 0; i < list->LoadedCount(); ++i)
            repaid = Round2(repaid - list->Payment(i)->BalanceChange().ToDouble());
        if (repaid > m_creditSum.ToDouble() + UVLCreditEps) {
            const QString money = GetObjectDisplayCache().GetDisplayById(QStringLiteral("MoneyType"))->GetText(MoneyType);
            RaiseGUIErrorFmt(KTr("Сумма платежей по основному долгу %0:.2f %2:s не может превышать суммы основного "
                                 "долга %1:.2f"),
                             {repaid, m_creditSum.ToDouble(), money});
        }
    }
    if ((paymentsChanged || IsAttrModified(QStringLiteral("CloseDate"))) && !IsNullAttr("CloseDate")
        && list->LoadedCount() > 0) {
        // The list is in date order, so its last payment stands for the latest date.
        const TCreditPayment *last = list->Payment(list->LoadedCount() - 1);
        if (last->IsDated() && CloseDate < last->PaymentDate())
            RaiseGUIError(KTr("Дата погашения кредита не может быть ранее даты последнего платежа"));
    }
}

void TCredit::DoAfterSave(bool wasNew)
{
    TVersionedObject::DoAfterSave(wasNew);
    if (!wasNew && !IsAttrModified(QStringLiteral("Account")) && !Payments()->Modified())
        return;
    // The query compares accounts through the stored rows, so it has to run after the save. It
    // finds a payment whose account holds another currency than the credit's account, and the
    // first one by Indx is named in the message.
    const TStoredRecordClass *paymentClass = StoredClassOf(Payments()->ActualItemClass());
    IQueryPtr q = paymentClass->CreateSelectQuery(
        QStringLiteral("Indx"), QStringLiteral("Credit = :Credit AND Credit->Account->MoneyType <> Account->MoneyType"),
        Storage(), {QStringLiteral("Indx"), QStringLiteral("Credit->Account Account1"), QStringLiteral("Account Account2")});
    q->SetParamValueByName(QStringLiteral("Credit"), Id());
    q->Execute();
    if (!q->Next())
        return;
    const IObjectDisplayByIdPtr accounts = GetObjectDisplayCache().GetDisplayById(QStringLiteral("Account"));
    RaiseGUIErrorFmt(KTr("Валюта счета \"%2:s\" платежа №%0:d отличается от валюты счета \"%1:s\""),
                     {q->GetValue(0).AsInteger(), accounts->GetText(q->GetValue(1).AsInt64()),
                      accounts->GetText(q->GetValue(2).AsInt64())});
}

// ---------------------------------------------------------------------------
// TCredit: the schedule

TDateTime TCredit::GetPeriodDate(int k) const
{
    // Period k falls k periods after the credit date, so the first payment belongs to k = 1 and k
    // = 0 gives the credit date itself, except for a single payment.
    const QDate c = DateTimeToQDate(CreditDate);
    switch (Periodicity) {
    case ptOnce:
        return CloseDate;
    case ptDaily:
        return CreditDate + k;
    case ptWeekly:
        return CreditDate + 7.0 * k;
    case ptMonthly:
        // Stepping back a day before adding months and forward again afterwards changes how month
        // ends behave. From 31 January 2023 with k = 1 it goes 30 January, 28 February, 1 March;
        // adding the month directly would stop at 28 February.
        return DateTimeFromQDate(c.addDays(-1).addMonths(k).addDays(1));
    case ptYearly:
        return DateTimeFromQDate(c.addDays(-1).addYears(k).addDays(1));
    case ptCustom:
        return CreditDate + double(k) * PeriodicityDays;
    }
    return CreditDate;
}

// Finds the period whose date lies nearest to d: first the number of whole periods passed, then a
// comparison with the following one. With weekly payments, 11 days after the credit date lies 4
// days from period 1 and 3 from period 2, so it gives 2. A tie goes to the earlier period.
int TCredit::GetPeriodIndex(TDateTime d) const
{
    const QDate c = DateTimeToQDate(CreditDate);
    const QDate q = DateTimeToQDate(d);
    const int days = WholeDays(d, CreditDate);
    int k = 1;
    switch (Periodicity) {
    case ptDaily:
        k = days;
        break;
    case ptWeekly:
        k = days / 7;
        break;
    case ptMonthly:
        k = (q.year() - c.year()) * 12 + q.month() - c.month() - (q.day() < c.day() ? 1 : 0);
        break;
    case ptYearly:
        k = q.year() - c.year()
            - ((q.month() < c.month() || (q.month() == c.month() && q.day() < c.day())) ? 1 : 0);
        break;
    case ptCustom:
        // Without a positive length there is nothing to divide by, so such dates fall into period
        // 1.
        k = PeriodicityDays > 0 ? days / PeriodicityDays : 1;
        break;
    case ptOnce:
        k = 1;
        break;
    }
    const int here = std::abs(WholeDays(GetPeriodDate(k), d));
    const int next = std::abs(WholeDays(GetPeriodDate(k + 1), d));
    return next < here ? k + 1 : k;
}

// The period as a part of a year. Months count as equal twelfths whatever their length; periods
// measured in days are divided by 365, leap year or not.
double TCredit::GetPeriodFraction() const
{
    switch (Periodicity) {
    case ptOnce:
        return WholeDays(CloseDate, CreditDate) / 365.0;
    case ptDaily:
        return 1 / 365.0;
    case ptWeekly:
        return 7 / 365.0;
    case ptMonthly:
        return 1 / 12.0;
    case ptYearly:
        return 1;
    case ptCustom:
        return PeriodicityDays / 365.0;
    }
    return 0;
}

double TCredit::GetPeriodRate() const
{
    // A fraction, not a percentage: 12 percent a year paid monthly gives 0.01.
    return GetPeriodFraction() * InterestRate / 100;
}

double TCredit::AnnuityPayment(int n, double r, double b)
{
    // The formula below divides zero by zero when there is no interest, so the debt is then split
    // evenly.
    if (std::fabs(r) <= UVLCreditEps)
        return SafeDivide(b, n);
    // For a debt of 1000, a period rate of 0.01 and 12 payments the divisor is about 0.11255 and
    // the payment about 88.85. With n = 0 the divisor is 0 and so is the result.
    const double divisor = 1 - std::pow(1 + r, -n);
    return divisor == 0 ? 0 : r * b / divisor;
}

double TCredit::InterestBetween(TDateTime from, TDateTime to, double balance) const
{
    double sum = 0;
    QDate cur = DateTimeToQDate(from);
    const QDate end = DateTimeToQDate(to);
    while (cur < end) {
        // The day of from bears no interest and the day of to does, so a piece belongs to the year
        // of its first charged day. Taking the year from cur would stall on 31 December, where the
        // piece would be empty. From 30 December 2023 to 2 January 2024 this charges one day over
        // 365 and two over 366.
        const QDate first = cur.addDays(1);
        const QDate yearEnd(first.year(), 12, 31);
        const QDate pieceEnd = std::min(end, yearEnd);
        const qint64 days = cur.daysTo(pieceEnd);
        sum += balance * InterestRate * double(days) / first.daysInYear() / 100;
        cur = pieceEnd;
    }
    return sum;
}

// What would remain after the whole list, planned payments included, whereas Balance leaves those
// out.
double TCredit::GetOpenBalance()
{
    TCreditPayments *list = Payments();
    list->LoadAll();
    double bal = m_creditSum.ToDouble();
    for (int i = 0; i < list->LoadedCount(); ++i)
        bal = Round2(bal + list->Payment(i)->BalanceChange().ToDouble());
    return bal;
}

void TCredit::GetScheduleStart(int &startIndex, int &firstPeriod, double &balance, int &periodsLeft)
{
    TCreditPayments *list = Payments();
    list->LoadAll();
    const int n = list->LoadedCount();
    firstPeriod = 1;
    // Looks back from the end for the first period still to be built. A generated payment that was
    // made settles its period, so building starts at the next; a manual one leaves its period
    // open. If period 3 holds a generated payment followed by a manual one, the walk sees 3, then
    // 4, and ends on 4.
    for (int i = n - 1; i >= 0; --i) {
        const TCreditPayment *p = list->Payment(i);
        if (!p->IsDated() || p->IsPlanned())
            continue;
        const int period = GetPeriodIndex(p->PaymentDate()) + (p->Generated ? 1 : 0);
        if (period < firstPeriod)
            break;
        firstPeriod = period;
    }
    balance = m_creditSum.ToDouble();
    periodsLeft = PaymentCount;
    int i = 0;
    // Payments already made reduce the balance, and the generated ones among them each use up one
    // of the agreed number of payments.
    for (; i < n; ++i) {
        const TCreditPayment *p = list->Payment(i);
        if (!p->IsDated())
            continue;
        if (p->IsPlanned())
            break;
        balance = Round2(balance + p->BalanceChange().ToDouble());
        if (p->Generated)
            --periodsLeft;
    }
    // Planned payments of periods already passed are skipped. Manual ones still count in the
    // balance; generated ones do not, as DoBuildPayments discards them.
    for (; i < n; ++i) {
        const TCreditPayment *p = list->Payment(i);
        if (!p->IsDated())
            continue;
        if (GetPeriodIndex(p->PaymentDate()) >= firstPeriod)
            break;
        if (!p->Generated)
            balance = Round2(balance + p->BalanceChange().ToDouble());
    }
    startIndex = i;
}

double TCredit::GetImpliedInterestRate()
{
    // For these two types the base payment does not depend on the rate, so nothing can be inferred
    // from it.
    if (InterestType == itDebtIncrease || InterestType == itPercentsOnly)
        return InterestRate;
    int start = 0, first = 0, left = 0;
    double balance = 0;
    GetScheduleStart(start, first, balance, left);
    if (balance <= 0 || left <= 0)
        return 0;
    const double payment = PaymentBaseSum.ToDouble();
    // Searches for the period rate by halving, since the annuity formula cannot be solved for it
    // directly. The payment grows with the rate, so the upper bound is doubled until it is high
    // enough. A negative lower bound covers payments too small to repay even the debt itself.
    double lo = -1, hi = 1;
    while (payment > AnnuityPayment(left, hi, balance)) {
        lo = hi;
        hi = 2 * hi;
    }
    while (hi - lo > 1e-6) {
        const double mid = (lo + hi) / 2;
        if (payment >= AnnuityPayment(left, mid, balance))
            lo = mid;
        else
            hi = mid;
    }
    const double fraction = GetPeriodFraction();
    // Back to percent a year: a payment of 88.85 for 1000 over 12 months gives about 0.01 a month,
    // hence about 12.
    return fraction == 0 ? 0 : lo * 100 / fraction;
}

double TCredit::GetSuggestedPayment()
{
    if (InterestType == itDebtIncrease || InterestType == itPercentsOnly)
        return 0;
    int start = 0, first = 0, left = 0;
    double balance = 0;
    GetScheduleStart(start, first, balance, left);
    if (balance <= 0 || left <= 0)
        return 0;
    // Here the base payment is the principal share alone, such as 100 for 1200 over 12 payments,
    // with interest added on top of it. An annuity's base payment includes the interest.
    if (InterestType == itDifferential)
        return Round2(Round2(balance / left));
    return Round2(AnnuityPayment(left, GetPeriodRate(), balance));
}

int TCredit::GetPaymentCountByCloseDate()
{
    if (Periodicity == ptOnce)
        return 1;
    TCreditPayments *list = Payments();
    list->LoadAll();
    int generated = 0;
    TDateTime last = CreditDate;
    for (int i = 0; i < list->LoadedCount(); ++i) {
        const TCreditPayment *p = list->Payment(i);
        if (p->IsPlanned() || !p->IsDated())
            break;
        if (p->Generated)
            ++generated;
        last = p->PaymentDate();
    }
    // Payments made so far plus the periods from the last of them to the close date. With
    // generated payments in periods 1 to 3 and closing in period 12 this gives 12 + 3 - 3 = 12;
    // had one of the three been manual, it would be 11.
    return GetPeriodIndex(CloseDate) + generated - GetPeriodIndex(last);
}

void TCredit::UpdatePaymentBaseSum()
{
    if (LockAutoCalcPayment || Quiet())
        return;
    const bool regular = InterestType == itAnnuity || InterestType == itDifferential;
    // A payment that already matches the entered rate to 0.01 is kept, so that rounding
    // differences do not overwrite an agreed amount.
    if (regular && PaymentBaseSum.Raw != 0 && std::fabs(GetImpliedInterestRate() - InterestRate) <= 0.01)
        return;
    SetDerived("PaymentBaseSum", std::max(0.0, GetSuggestedPayment()));
}

void TCredit::UpdateCreditSumFromPayment()
{
    if (LockAutoCalcPayment || Quiet())
        return;
    int start = 0, first = 0, left = 0;
    double balance = 0;
    GetScheduleStart(start, first, balance, left);
    // The remaining payments must cover the balance, and undoing the earlier changes leads back to
    // the original sum. Ten payments of 100 after two repayments of 100 give 1000 + 100 + 100 =
    // 1200.
    double sum = Round2(left * PaymentBaseSum.ToDouble());
    for (int i = start - 1; i >= 0; --i)
        sum = Round2(sum - Payments()->Payment(i)->BalanceChange().ToDouble());
    SetDerived("CreditSum", sum);
}

void TCredit::UpdateInterestRateFromPayment()
{
    if (LockAutoCalcPayment || Quiet())
        return;
    // A difference of up to a hundredth comes from rounding the payment and must not disturb the
    // entered rate.
    if (std::fabs(GetSuggestedPayment() - PaymentBaseSum.ToDouble()) > 0.01)
        SetDerived("InterestRate", std::max(0.0, GetImpliedInterestRate()));
}

void TCredit::UpdatePaymentsState()
{
    // A schedule marked as overridden keeps that mark, and a rebuild in progress sets the state
    // itself when it ends.
    if (LockAutoCalcPayment || Quiet() || PaymentsState == cpsOverriden || m_rebuilding)
        return;
    // The check keeps dates, so payments moved by hand within their periods do not by themselves
    // make the schedule incorrect.
    SetDerived("PaymentsState", qint32(BuildPayments(true, true) ? cpsIncorrect : cpsAuto));
}

void TCredit::RebuildPayments(bool keepDates)
{
    TCreditPayments *list = Payments();
    // The update bracket and the flag must both be closed on success and on failure. While the
    // flag is up, removed payments are not reported as edits and UpdatePaymentsState does nothing.
    list->BeginUpdate();
    m_rebuilding = true;
    try {
        BuildPayments(keepDates, false);
    } catch (...) {
        m_rebuilding = false;
        list->EndUpdate(true);
        throw;
    }
    m_rebuilding = false;
    list->EndUpdate(true);
    SetDerived("PaymentsState", qint32(cpsAuto));
}

bool TCredit::IsScheduleFieldMissing(const QString &name) const
{
    // The schedule terms are required just for credits whose payments are built automatically, and
    // the length in days just for custom periods.
    if (!AutoBuildPayments)
        return false;
    if (Is(name, "PeriodicityDays") && Periodicity != ptCustom)
        return false;
    for (const char *n : {"InterestRate", "InterestType", "PaymentCount", "Periodicity", "PeriodicityDays"})
        if (Is(name, n))
            return IsAttrNull(name);
    return false;
}

bool TCredit::BuildPayments(bool keepDates, bool checkOnly)
{
    // Incomplete terms mean there is nothing to compare with, so a check answers that nothing
    // differs, while a real build reports an error.
    if (!AutoBuildPayments) {
        if (checkOnly)
            return false;
        RaiseGUIError(KTr("Необходимо включить автоматическое построение графика платежей"));
    }
    for (const char *n : {"InterestRate", "InterestType", "PaymentCount", "Periodicity", "PeriodicityDays"})
        if (IsScheduleFieldMissing(QLatin1String(n))) {
            if (checkOnly)
                return false;
            throw EFieldRequired(GetStoredClass()->GetTableName(), this, QLatin1String(n));
        }
    // The earlier value is restored, not simply cleared, because RebuildPayments has already
    // raised the flag and still needs it afterwards.
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = m_rebuilding || !checkOnly;
    try {
        const bool changed = DoBuildPayments(keepDates, checkOnly);
        m_rebuilding = wasRebuilding;
        return changed;
    } catch (const TScheduleChanged &) {
        m_rebuilding = wasRebuilding;
        return true;
    } catch (...) {
        m_rebuilding = wasRebuilding;
        throw;
    }
}

bool TCredit::DoBuildPayments(bool keepDates, bool checkOnly)
{
    TCreditPayments *list = Payments();
    list->LoadAll();
    bool changed = false;
    // Must be called before each modification: in a check it throws, so the list is left as it was
    // and the first difference ends the work.
    auto change = [&] {
        if (checkOnly)
            throw TScheduleChanged();
        changed = true;
    };
    auto pay = [&](int i) { return list->Payment(i); };
    auto dated = [&](int i) { return pay(i)->IsDated(); };

    // 1. Dates.
    int start = 0, first = 0, left = 0;
    double balance = 0;
    GetScheduleStart(start, first, balance, left);
    QList<TCreditPayment *> removed;
    // Collects generated payments left over from passed periods. The latest manual planned payment
    // among them sets the earliest date allowed for new payments, which keeps the list in date
    // order.
    TDateTime floor = CreditDate;
    bool floorFound = false;
    for (int j = start - 1; j >= 0 && pay(j)->IsPlanned(); --j) {
        if (pay(j)->Generated)
            removed << pay(j);
        else if (!floorFound && dated(j)) {
            floor = pay(j)->PaymentDate();
            floorFound = true;
        }
    }
    int pos = start;
    for (int k = first; k < first + left; ++k) {
        TDateTime d = GetPeriodDate(k);
        // The test compares with the number of periods still to build.
        if (k == first + left - 1 && !IsNullAttr("CloseDate") && GetPeriodIndex(CloseDate) == left)
            d = CloseDate;
        if (d < floor)
            d = floor;
        // Gathers the payments up to period k and keeps one generated payment, the one dated
        // nearest to d; the others are marked for removal. Manual payments stay, and the first one
        // dated on or after d marks where a new payment has to go.
        int end = pos;
        TCreditPayment *kept = nullptr;
        int insertAt = -1;
        while (end < list->LoadedCount() && (!dated(end) || GetPeriodIndex(pay(end)->PaymentDate()) <= k)) {
            TCreditPayment *p = pay(end);
            if (p->Generated && !removed.contains(p)) {
                if (!kept)
                    kept = p;
                else if (p->IsDated()
                         && std::abs(WholeDays(p->PaymentDate(), d)) < std::abs(WholeDays(kept->PaymentDate(), d))) {
                    removed << kept;
                    kept = p;
                } else
                    removed << p;
            } else if (!p->Generated && insertAt < 0 && p->IsDated() && p->PaymentDate() >= d)
                insertAt = end;
            ++end;
        }
        // When interest is added to the debt, the periods before the last one increase it and the
        // last one repays it.
        const TCreditPaymentType t =
            (InterestType == itDebtIncrease && GetPeriodIndex(d) < PaymentCount) ? cptIncrease : cptRetirement;
        if (!kept) {
            change();
            const int at = insertAt >= 0 ? insertAt : end;
            auto *p = static_cast<TCreditPayment *>(list->Insert(at));
            p->SetDerivedAttrValue(QStringLiteral("PaymentType"), qint32(t));
            p->SetDerivedAttrValue(QStringLiteral("PaymentDate"), d);
            p->SetDerivedAttrValue(QStringLiteral("Status"), qint32(cpsPlanned));
            p->SetDerivedAttrValue(QStringLiteral("Generated"), true);
            p->SetDerivedAttrValue(QStringLiteral("Account"), m_account ? TVariant(m_account) : TVariant::Null());
            // The insertion pushed the rest of the list down by one, so the next period has to
            // start one place later.
            ++end;
        } else {
            const bool moveDate = !keepDates && (!kept->IsDated() || kept->PaymentDate() != d);
            if (moveDate || kept->PaymentType != t) {
                change();
                if (moveDate)
                    kept->SetDerivedAttrValue(QStringLiteral("PaymentDate"), d);
                kept->SetDerivedAttrValue(QStringLiteral("PaymentType"), qint32(t));
                // Amounts that do not belong to the new type are emptied; step 2 then fills in the
                // ones that do.
                if (t == cptIncrease) {
                    kept->SetDerivedAttrValue(QStringLiteral("Principal"), TVariant::Null());
                    kept->SetDerivedAttrValue(QStringLiteral("Interest"), TVariant::Null());
                } else
                    kept->SetDerivedAttrValue(QStringLiteral("Increase"), TVariant::Null());
            }
        }
        pos = end;
    }
    // Planned generated payments beyond the last period are surplus, for example after the payment
    // count was lowered.
    for (int j = pos; j < list->LoadedCount(); ++j)
        if (pay(j)->Generated && pay(j)->IsPlanned() && !removed.contains(pay(j)))
            removed << pay(j);
    // Deletion waits until here because the loop above works with positions. Each payment's
    // position is looked up again, as every deletion shifts those behind it.
    if (!removed.isEmpty()) {
        change();
        for (TCreditPayment *p : removed)
            list->Delete(list->IndexOf(p));
    }

    // 2. Amounts.
    GetScheduleStart(start, first, balance, left);
    double base = PaymentBaseSum.ToDouble();
    double periodPayment = base;
    int from = 0;
    TDateTime runDate = CreditDate;
    double runBal = m_creditSum.ToDouble();
    // Interest resumes from the last generated payment before the start, with its date and
    // balance, so manual payments made since then are still passed through. Without such a payment
    // it runs from the credit date.
    for (int j = start - 1; j >= 0; --j)
        if (pay(j)->Generated) {
            from = j + 1;
            runDate = pay(j)->PaymentDate();
            runBal = list->RunBal(j);
            break;
        }
    // The last payment of a period with the payments after it in that period.
    auto periodEnd = [&](int j) {
        const int per = pay(j)->IsDated() ? GetPeriodIndex(pay(j)->PaymentDate()) : 0;
        int end = j;
        while (end + 1 < list->LoadedCount() && pay(end + 1)->IsDated()
               && GetPeriodIndex(pay(end + 1)->PaymentDate()) == per)
            ++end;
        return end;
    };
    // The last generated payment, while planned, closes the debt (step 3): a check compares
    // what it will hold then, not what the period's formula alone gives.
    int closing = -1;
    for (int j = list->LoadedCount() - 1; j >= 0; --j)
        if (pay(j)->Generated) {
            closing = pay(j)->IsPlanned() ? j : -1;
            break;
        }
    double accrued = 0;
    int period = INT_MIN;
    QList<int> extraPeriods;
    const double rate = GetPeriodRate();
    for (int i = from; i < list->LoadedCount(); ++i) {
        TCreditPayment *p = pay(i);
        if (!p->IsDated())
            continue;
        const int per = GetPeriodIndex(p->PaymentDate());
        // The payment amount is fixed on entering a period; a base recalculated within it takes
        // effect from the next one.
        if (per != period) {
            period = per;
            periodPayment = base;
        }
        // Daily interest is gathered piece by piece up to each payment, so a manual repayment in
        // mid-period lowers it from that day on: 10 days on 1000 and then 20 days on 900, for
        // instance.
        if (InterestBase == cibDay && p->PaymentDate() >= runDate) {
            accrued += InterestBetween(runDate, p->PaymentDate(), runBal);
            runDate = p->PaymentDate();
        }
        if (!p->Generated && p->BalanceChange() != TCurrency() && !extraPeriods.contains(per))
            extraPeriods << per;
        if (p->Generated) {
            // By period, interest is the rate on the debt after the previous payment; by day, it
            // is what has gathered since the last generated payment.
            double interest = InterestBase == cibPeriod ? rate * runBal : accrued;
            interest = std::max(0.0, Round2(interest));
            double principal = 0;
            // An annuity's principal is what the interest leaves over: 88.85 with interest of 10
            // repays 78.85. For the types without a regular repayment it stays 0 until the closing
            // payment.
            if (InterestType == itAnnuity)
                principal = std::max(0.0, periodPayment - interest);
            else if (InterestType == itDifferential)
                principal = periodPayment;
            // Caps the principal at the debt still open, so that a payment cannot repay more than
            // is owed.
            const double debtBefore = i == 0 ? m_creditSum.ToDouble() : list->RunBal(i - 1);
            principal = std::max(0.0, Round2(std::min(principal, debtBefore)));
            if (p->PaymentType == cptIncrease) {
                if (p->IsAttrNull(QStringLiteral("Increase")) || std::fabs(p->Increase().ToDouble() - interest) > UVLCreditEps) {
                    change();
                    p->SetDerivedAttrValue(QStringLiteral("Increase"), interest);
                }
            } else {
                if (i == closing) {
                    // The running balance still contains the principal now held, so that is added
                    // back before the new one is taken off. For 100 in three equal parts, the
                    // first two repay 33.33; the third starts from 33.34 + 0 - 33.33 = 0.01 and
                    // becomes 33.34.
                    const double rest = Round2(list->RunBal(periodEnd(i)) + p->Principal().ToDouble() - principal);
                    if (std::fabs(rest) > UVLCreditEps)
                        principal = std::max(0.0, Round2(principal + rest));
                }
                // Null is tested separately, because an empty amount reads as 0 and a calculated 0
                // would otherwise never be stored.
                if (p->IsAttrNull(QStringLiteral("Principal")) || std::fabs(p->Principal().ToDouble() - principal) > UVLCreditEps) {
                    change();
                    p->SetDerivedAttrValue(QStringLiteral("Principal"), principal);
                }
                if (p->IsAttrNull(QStringLiteral("Interest")) || std::fabs(p->Interest().ToDouble() - interest) > UVLCreditEps) {
                    change();
                    p->SetDerivedAttrValue(QStringLiteral("Interest"), interest);
                }
            }
            // This payment has taken the interest gathered so far, so the next one starts from
            // nothing.
            accrued = 0;
        }
        runBal = list->RunBal(i);
        if (extraPeriods.contains(per) && per != first - 1 && !LockAutoCalcPayment) {
            // The number of periods after this one. When periods 4 to 12 are being built, first is
            // 4 and left is 9, so in period 6 it is 9 + 4 - 6 - 1 = 6. The debt left by the manual
            // payment is spread over those.
            const int m = left + first - per - 1;
            if (InterestType == itAnnuity)
                base = AnnuityPayment(m, rate, runBal);
            else if (InterestType == itDifferential)
                base = Round2(SafeDivide(runBal, m));
            else
                base = 0;
        }
    }

    // 3. Finishing: the last generated payment closes the debt.
    int lastGen = -1;
    for (int j = list->LoadedCount() - 1; j >= 0; --j)
        if (pay(j)->Generated) {
            lastGen = j;
            break;
        }
    if (lastGen >= 0 && pay(lastGen)->IsPlanned()) {
        TCreditPayment *g = pay(lastGen);
        // Measured at the end of the period, so that manual payments following the last generated
        // one in the same period are taken into account.
        const double rest = list->RunBal(periodEnd(lastGen));
        if (std::fabs(rest) > UVLCreditEps) {
            const double principal = std::max(0.0, Round2(g->Principal().ToDouble() + rest));
            if (std::fabs(principal - g->Principal().ToDouble()) > UVLCreditEps || g->IsAttrNull(QStringLiteral("Principal"))) {
                change();
                g->SetDerivedAttrValue(QStringLiteral("Principal"), principal);
            }
        }
    }
    // Drops trailing payments with nothing left to pay, as after an early repayment. Going
    // backwards keeps the remaining positions valid through the deletions.
    for (int j = list->LoadedCount() - 1; j >= 0 && pay(j)->IsPlanned(); --j) {
        TCreditPayment *p = pay(j);
        if (p->Generated && p->Principal().Raw == 0 && p->Interest().Raw == 0 && p->Increase().Raw == 0) {
            change();
            list->Delete(j);
        }
    }
    // The close date follows the last payment. A date that differs counts as a change, so a check
    // reports it too.
    const int n = list->LoadedCount();
    if (n == 0) {
        if (!IsNullAttr("CloseDate")) {
            change();
            SetDerived("CloseDate", TVariant::Null());
        }
    } else if (pay(n - 1)->IsDated() && (IsNullAttr("CloseDate") || CloseDate != pay(n - 1)->PaymentDate())) {
        change();
        SetDerived("CloseDate", pay(n - 1)->PaymentDate());
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Registration

namespace {
const bool UVLCreditRegistered = [] {
    const TCoatedClassRegistrar<TBorrowing> borrowing;
    const TCoatedClassRegistrar<TLending> lending;
    const TCoatedClassRegistrar<TBorrowingPayment> borrowingPayment;
    const TCoatedClassRegistrar<TLendingPayment> lendingPayment;
    // Names the attribute through which a payment refers to the credit that owns it.
    GetParentedObjectRegistry().Register(TBorrowingPayment::StaticClass(), QStringLiteral("Credit"));
    GetParentedObjectRegistry().Register(TLendingPayment::StaticClass(), QStringLiteral("Credit"));
    RegisterReferenceType(TypeInfoOf<pt::TBorrowingIdList>(), TBorrowing::StoredClass());
    RegisterReferenceType(TypeInfoOf<pt::TLendingIdList>(), TLending::StoredClass());

    const QString account = QStringLiteral("Account");
    const QStringList status = {QStringLiteral("Status")};
    const TVariantDynArray executed = {qint32(cpsExecuted)};
    // Tells the account adjustment which records move money, with which date and amount. Payments
    // are listed with the executed status, so planned ones are kept apart. Borrowing and lending
    // mirror each other in the third argument: it is false for a borrowed sum and for repayments
    // of a lending, and true for a lent sum and for repayments of a borrowing.
    TAccountAdjust &a = GetAccountAdjust();
    a.Add(TBorrowing::StoredClass(), account, false, {}, {}, QStringLiteral("CreditDate"), QStringLiteral("CreditSum"));
    a.Add(TBorrowingPayment::StoredClass(), account, false, status, executed, QStringLiteral("PaymentDate"),
          QStringLiteral("Increase"));
    a.Add(TLendingPayment::StoredClass(), account, false, status, executed, QStringLiteral("PaymentDate"),
          QStringLiteral("TotalPaid"));
    a.Add(TLending::StoredClass(), account, true, {}, {}, QStringLiteral("CreditDate"), QStringLiteral("CreditSum"));
    a.Add(TBorrowingPayment::StoredClass(), account, true, status, executed, QStringLiteral("PaymentDate"),
          QStringLiteral("TotalPaid"));
    a.Add(TLendingPayment::StoredClass(), account, true, status, executed, QStringLiteral("PaymentDate"),
          QStringLiteral("Increase"));
    return true;
}();
} // namespace
