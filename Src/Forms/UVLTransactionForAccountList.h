#pragma once
// The consolidated list for one account ("TransactionForAccountList", keyed
// by the account's id) or an account group ("TransactionForAccountGroupList",
// keyed by the group's id, -12345 for all groups; the money type of the
// balance is its first parameter), with the accounts' current balance.

#include "UVLTransactionList.h"

class QLabel;
class TDataLink;

class TfrmTransactionForAccountList : public TfrmTransactionList
{
    Q_OBJECT
public:
    explicit TfrmTransactionForAccountList(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmTransactionForAccountList() override;

    QFrame *pnlAccountBalance;
    QLabel *lblTotal;
    QLabel *stAccountBalance;

    bool IsGroupList() const;
    TId KeyId() const;
    TId DisplayMoneyType() const { return m_moneyType; }
    const TIdArray &Accounts() const { return m_accounts; }

    // The ids of the listed accounts, then the balance.
    void CollectAccounts();
    // The listed accounts' balances at today's rates in the display money type.
    void UpdateBalance();
    // The accounts or their groups changed: the balance follows, the rows when the set changed.
    void AccountsChanged();
    void UpdateCaption() override;

protected:
    void InitForm() override;
    void AfterConstruction() override;

private:
    class TAccountsLink;
    std::unique_ptr<TAccountsLink> m_accountsLink;
    std::unique_ptr<TAccountsLink> m_groupsLink;
    TIdArray m_accounts;
    TId m_moneyType = 0;
};

void RegisterTransactionForAccountLists(TFormManager &manager);
