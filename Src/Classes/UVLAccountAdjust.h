#pragma once
// Balance adjusters: the only way stored operations move account balances.
// Each class whose records move money registers one adjuster per direction;
// after every save and delete of such a record the adjuster moves the account
// balances by the difference between the record's state before and after,
// inside the record's own save transaction, and lowers TotalInvalidDate so
// that the per-date totals are rebuilt from there. The registry of adjusters
// is also the list of what moves money.

#include "UKStoredRecord.h"
#include "UKType.h"
#include "UKVariant.h"

#include <memory>
#include <vector>

class TAccountAdjusterState : public TStoredRecordState
{
    K_CLASS(TAccountAdjusterState, TStoredRecordState)
public:
    TId Account = 0;
    TCurrency Amount; // in kopecks
    TVariant Date; // Null when the record has no date
};

class TAccountAdjuster : public TBasicStoredRecordOperationHandler
{
public:
    TAccountAdjuster(const TStoredRecordClass *recordClass, const QString &accountAttr, bool subtract,
                     const QStringList &filterNames, const TVariantDynArray &filterValues, const QString &dateAttr,
                     const QString &amountAttr);

    const TStoredRecordClass *const RecordClass;
    const bool Subtract;
    const QString AccountAttr;
    const QString AmountAttr;
    const QString DateAttr;
    const QStringList FilterNames;
    const TVariantDynArray FilterValues;

    // Every filter attribute holds its value.
    bool Matches(const TStoredRecord *record) const;

    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *record) override;
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;
    void AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage, TStoredRecordState *state,
                     const TVariantDynArray &keyValues) override;
};
using TAccountAdjusterPtr = std::shared_ptr<TAccountAdjuster>;

class TAccountAdjust : public TObject
{
    K_CLASS(TAccountAdjust, TObject)
public:
    // Creates the adjuster and hooks it into the saves and deletes of RecordClass.
    TAccountAdjuster *Add(const TStoredRecordClass *recordClass, const QString &accountAttr, bool subtract,
                          const QStringList &filterNames, const TVariantDynArray &filterValues,
                          const QString &dateAttr, const QString &amountAttr);
    int GetCount() const { return int(m_items.size()); }
    // In sorted order (CompareAdjusters).
    TAccountAdjuster *GetItem(int index);

    // Adders first; among equals, classes with no adjuster of the other sign
    // first; then by table name (ordinal).
    int CompareAdjusters(const TAccountAdjuster *a, const TAccountAdjuster *b) const;

private:
    bool HasOtherSign(const TAccountAdjuster *a) const;

    std::vector<TAccountAdjusterPtr> m_items;
    bool m_sorted = true;
};

TAccountAdjust &GetAccountAdjust();

// Balance += Delta (rounded as a sum) and TotalInvalidDate := the smaller of
// it and Date (Null counting as the smallest); saves the account. Nothing for the id 0.
void ApplyAccountDelta(const IStoragePtr &storage, TId accountId, TCurrency delta, const TVariant &date);
// Moves an operation from (OldAccount, OldAmount, OldDate) to (NewAccount,
// NewAmount, NewDate) in one transaction.
void ApplyAccountChange(const IStoragePtr &storage, TId oldAccount, TCurrency oldAmount, const TVariant &oldDate,
                        TId newAccount, TCurrency newAmount, const TVariant &newDate);
