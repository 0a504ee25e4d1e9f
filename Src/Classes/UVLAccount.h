#pragma once
// Accounts: money of one money type. The balance is never typed: the balance
// adjusters (UVLAccountAdjust) move it with every saved or deleted operation.

#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UKSysTypes.h"
#include "UVLType.h"

class TAccount : public TNamedObject
{
    K_STORED_RECORD(TAccount, TNamedObject)
public:
    TAccount();

    TCurrency Balance;
    TId LastCorrectBalComm = 0;
    TId LastCorrectBalOrg = 0;
    QString Notes;
    TId Parent = 0;
    // Earliest date from which the stored per-date totals are out of date; Null: all of them.
    TDateTime TotalInvalidDate;

    TId MoneyType() const { return m_moneyType; }
    // Only a new account may change it by a direct edit; loads and restores may.
    void SetMoneyType(TId value);

    static void Published(TPublisher<TAccount> &p)
    {
        p.Field<pt::TSum>("Balance", &TAccount::Balance);
        p.Field<pt::TCommodityId>("LastCorrectBalComm", &TAccount::LastCorrectBalComm);
        p.Field<pt::TOrganizationId>("LastCorrectBalOrg", &TAccount::LastCorrectBalOrg);
        p.Property<pt::TMoneyTypeId>("MoneyType", &TAccount::MoneyType, &TAccount::SetMoneyType);
        p.Field("Notes", &TAccount::Notes);
        p.Field<pt::TAccountGroupId>("Parent", &TAccount::Parent);
        p.Field<pt::TDate>("TotalInvalidDate", &TAccount::TotalInvalidDate);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("Account"); }

private:
    TId m_moneyType = 0;
};

class TAccountLookupCollection : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TAccountLookupCollection, TNamedObjectLookupCollection, TAccount)
};

// The money type of the account (one column read); 0 for the id 0.
TId GetAccountMoneyType(TId accountId);
