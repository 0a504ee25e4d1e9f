/*
 * Keeps account balances in step with the operations that move them. An adjuster takes a snapshot
 * of a record's account, amount and date in CreateState; AfterSave sets it against the record's
 * present values, and AfterDelete against nothing. Both hand the two sides to ApplyAccountChange,
 * which works out the net movement and has ApplyAccountDelta write it to the accounts. A record
 * outside the adjuster's filter counts as account 0 with amount 0. The registry object owns the
 * adjusters and lists them in a fixed order.
 */
#include "UVLAccountAdjust.h"

#include "UKException.h"
#include "UKUtil.h"
#include "UVLAccount.h"

#include <algorithm>

namespace {

TId VarToId(const TVariant &v)
{
    // A missing account becomes 0, the id ApplyAccountDelta ignores.
    return v.IsNullOrEmpty() ? 0 : v.AsInt64();
}

// The kopecks the operation moves: a balance is a sum of what its operations show.
TCurrency VarToAmount(const TVariant &v)
{
    // Digits past the kopeck are dropped by rounding before any difference is taken: 12.3412
    // counts as 12.34.
    return v.IsNullOrEmpty() ? TCurrency() : RoundToDigits(v.AsCurrency(), -2);
}

TVariant NullIfEmpty(const TVariant &v)
{
    // Leaves one form of missing date, so the IsNull tests further down need not look for
    // Unassigned.
    return v.IsEmpty() ? TVariant::Null() : v;
}

} // namespace

TAccountAdjuster::TAccountAdjuster(const TStoredRecordClass *recordClass, const QString &accountAttr, bool subtract,
                                   const QStringList &filterNames, const TVariantDynArray &filterValues,
                                   const QString &dateAttr, const QString &amountAttr)
    : RecordClass(recordClass)
    , Subtract(subtract)
    , AccountAttr(accountAttr)
    , AmountAttr(amountAttr)
    , DateAttr(dateAttr)
    , FilterNames(filterNames)
    , FilterValues(filterValues)
{
    // Matches pairs the two lists by index, so a shorter value list would be read past its end.
    KernelAssert(filterNames.size() == filterValues.size(),
                 QStringLiteral("Filter names and values of an account adjuster differ in number"));
}

bool TAccountAdjuster::Matches(const TStoredRecord *record) const
{
    // With no filters every record matches. The comparison is the Variant operator==, so a Null
    // filter value matches only Null, not Unassigned.
    for (int i = 0; i < FilterNames.size(); ++i)
        if (!(record->GetAttrValue(FilterNames[i]) == FilterValues[i]))
            return false;
    return true;
}

std::unique_ptr<TStoredRecordState> TAccountAdjuster::CreateState(TStoredRecord *record)
{
    // No state means the record had no part in the balance: AfterSave then starts from zero and
    // AfterDelete does nothing.
    if (!Matches(record))
        return nullptr;
    auto state = std::make_unique<TAccountAdjusterState>();
    state->Account = VarToId(record->GetAttrValue(AccountAttr));
    state->Amount = VarToAmount(record->GetAttrValue(AmountAttr));
    state->Date = NullIfEmpty(record->GetAttrValue(DateAttr));
    return state;
}

void TAccountAdjuster::AfterSave(TStoredRecord *record, bool, TStoredRecordState *state)
{
    TId newAccount = 0;
    TCurrency newAmount;
    TVariant newDate = TVariant::Null();
    // A record that no longer matches keeps account 0 and amount 0, so the save takes its old
    // amount back from the old account.
    if (Matches(record)) {
        newAccount = VarToId(record->GetAttrValue(AccountAttr));
        newAmount = VarToAmount(record->GetAttrValue(AmountAttr));
        newDate = NullIfEmpty(record->GetAttrValue(DateAttr));
    }
    TId oldAccount = 0;
    TCurrency oldAmount;
    // Without an earlier state the two dates are equal, so the date alone never counts as a
    // change.
    TVariant oldDate = newDate;
    if (auto *old = dynamic_cast<TAccountAdjusterState *>(state)) {
        oldAccount = old->Account;
        oldAmount = old->Amount;
        oldDate = old->Date;
    }
    // Both sides are negated, so the difference turns round: an amount going from 100 to 130 moves
    // the balance by -30 instead of +30.
    if (Subtract) {
        newAmount = -newAmount;
        oldAmount = -oldAmount;
    }
    // A record without a date still moves the balance: skipping it would leave
    // its amount out for good, since a date set later applies only the
    // difference. A Null date marks every per-date total as out of date.
    ApplyAccountChange(record->Storage(), oldAccount, oldAmount, oldDate, newAccount, newAmount, newDate);
}

void TAccountAdjuster::AfterDelete(const TStoredRecordClass *, const IStoragePtr &storage, TStoredRecordState *state,
                                   const TVariantDynArray &)
{
    auto *old = dynamic_cast<TAccountAdjusterState *>(state);
    if (!old)
        return;
    const TCurrency amount = Subtract ? -old->Amount : old->Amount;
    // The new side is account 0 with no amount, so the old effect is undone: an added 50 on
    // account 7 becomes -50 there.
    ApplyAccountChange(storage, old->Account, amount, old->Date, 0, TCurrency(), old->Date);
}

TAccountAdjuster *TAccountAdjust::Add(const TStoredRecordClass *recordClass, const QString &accountAttr,
                                      bool subtract, const QStringList &filterNames,
                                      const TVariantDynArray &filterValues, const QString &dateAttr,
                                      const QString &amountAttr)
{
    auto adjuster = std::make_shared<TAccountAdjuster>(recordClass, accountAttr, subtract, filterNames, filterValues,
                                                       dateAttr, amountAttr);
    // The list shares ownership of the adjuster, so the raw pointer returned stays valid as long
    // as the list holds it.
    m_items.push_back(adjuster);
    GetStoredRecordOperationHandlers()->Register(recordClass->Class(), adjuster);
    m_sorted = false;
    return adjuster.get();
}

TAccountAdjuster *TAccountAdjust::GetItem(int index)
{
    if (!m_sorted) {
        // Sorted on a copy: the comparison looks at the whole list.
        std::vector<TAccountAdjusterPtr> items = m_items;
        // The sort is stable, so adjusters that compare equal keep their earlier order. An index
        // may name another adjuster after a later Add.
        std::stable_sort(items.begin(), items.end(), [this](const TAccountAdjusterPtr &a, const TAccountAdjusterPtr &b) {
            return CompareAdjusters(a.get(), b.get()) < 0;
        });
        m_items = std::move(items);
        m_sorted = true;
    }
    KernelAssert(index >= 0 && index < GetCount(), QStringLiteral("Account adjuster index out of range"));
    return m_items[size_t(index)].get();
}

// The adjuster itself is in the list too, but cannot match, as its sign equals its own.
bool TAccountAdjust::HasOtherSign(const TAccountAdjuster *a) const
{
    return std::any_of(m_items.begin(), m_items.end(), [a](const TAccountAdjusterPtr &o) {
        return o->RecordClass == a->RecordClass && o->Subtract != a->Subtract;
    });
}

// If X only adds, Y does both and Z only subtracts, the order is X adding, Y adding, Z
// subtracting, Y subtracting.
int TAccountAdjust::CompareAdjusters(const TAccountAdjuster *a, const TAccountAdjuster *b) const
{
    if (a->Subtract != b->Subtract)
        return a->Subtract ? 1 : -1;
    const bool ao = HasOtherSign(a);
    const bool bo = HasOtherSign(b);
    if (ao != bo)
        return ao ? 1 : -1;
    return QString::compare(a->RecordClass->GetTableName(), b->RecordClass->GetTableName(), Qt::CaseSensitive);
}

TAccountAdjust &GetAccountAdjust()
{
    // Built on the first call, so registrations made during static initialization find it ready
    // whatever order they run in.
    static TAccountAdjust adjust;
    return adjust;
}

void ApplyAccountDelta(const IStoragePtr &storage, TId accountId, TCurrency delta, const TVariant &date)
{
    if (accountId == 0)
        return;
    std::unique_ptr<TAccount> account = TStoredRecord::CreateInStorage<TAccount>(storage);
    account->LoadById(accountId);
    // The stored balance's kopecks: its double holds a kopeck of 14 digits only to a few hundredths.
    account->SetAttrValue(QStringLiteral("Balance"), RoundToDigits(account->Balance, -2) + delta);
    const TVariant invalid = NullIfEmpty(account->GetAttrValue(QStringLiteral("TotalInvalidDate")));
    const TVariant d = NullIfEmpty(date);
    // The earlier date wins: 10 March with an operation of 5 March gives 5 March, with one of 20
    // March it stays. Null on either side already covers all dates and must not be replaced by a
    // later one.
    account->SetAttrValue(QStringLiteral("TotalInvalidDate"), (invalid.IsNull() || d.IsNull()) ? TVariant::Null() : VarMin(invalid, d));
    account->Save();
}

void ApplyAccountChange(const IStoragePtr &storage, TId oldAccount, TCurrency oldAmount, const TVariant &oldDate,
                        TId newAccount, TCurrency newAmount, const TVariant &newDate)
{
    // Moving 100 from account 3 to account 5 takes two writes, -100 and +100; the transaction
    // keeps one from being stored without the other.
    if (oldAccount != newAccount) {
        const IStoragePtr s = GetStorage(storage);
        s->StartTransaction();
        try {
            // A side with amount zero is skipped, which leaves that account and its
            // TotalInvalidDate untouched.
            if (oldAmount != TCurrency())
                ApplyAccountDelta(s, oldAccount, -oldAmount, oldDate);
            if (newAmount != TCurrency())
                ApplyAccountDelta(s, newAccount, newAmount, newDate);
            s->Commit();
        } catch (...) {
            s->Rollback();
            // Rethrown so that the caller learns the balances were not moved.
            throw;
        }
        return;
    }
    const TVariant od = NullIfEmpty(oldDate);
    const TVariant nd = NullIfEmpty(newDate);
    // On the same account one write carries the difference, 100 to 130 giving +30. A change of
    // date alone gives a delta of 0 but is still applied, because the per-date totals change from
    // the earlier of the two dates.
    if (newAmount != oldAmount || CompareVariants(od, nd) != 0)
        ApplyAccountDelta(storage, newAccount, newAmount - oldAmount, VarMin(od, nd));
}
