#pragma once
// Per-day checkpoints of account balances: one row per account and date on
// which its balance changed, holding the balance at the end of that date.
// The balance adjusters only lower an account's TotalInvalidDate; readers
// rebuild the rows from there first, merging the operations of every
// adjuster in date order.

#include "UKQueryWorks.h"
#include "UKStoredRecord.h"
#include "UKSysTypes.h"
#include "UVLType.h"

class TAccountTotalByDate : public TStoredRecord
{
    K_STORED_RECORD(TAccountTotalByDate, TStoredRecord)
public:
    TId Account = 0;
    TCurrency Total;
    TDateTime TotalDate;

    static void Published(TPublisher<TAccountTotalByDate> &p)
    {
        p.Field<pt::TAccountId>("Account", &TAccountTotalByDate::Account);
        p.Field<pt::TSum>("Total", &TAccountTotalByDate::Total);
        p.Field<pt::TDate>("TotalDate", &TAccountTotalByDate::TotalDate);
    }
    static QString GetTableName() { return QStringLiteral("AccountTotalByDate"); }
    static QStringList GetKeyFields() { return {QStringLiteral("Account"), QStringLiteral("TotalDate")}; }
};

// Brings the checkpoints of the accounts (empty: all of them) up to date, up
// to ToDate when it is a date (Null: up to the last operation), in one
// transaction of the storage.
void RebuildAccountTotals(const TIdArray &accounts, const IStoragePtr &storage, const TVariant &toDate);

// A sub-select of the balance of the account AccountExpr just before the date
// DateExpr: the latest checkpoint dated earlier, Null when there is none.
ISelectQueryTextPtr MakeLastTotalBeforeQuery(const QString &totalExpr, const QString &accountExpr,
                                             const QString &dateExpr);
