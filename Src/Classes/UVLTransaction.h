#pragma once
// One movement of money on one account, as the consolidated list of all
// operations shows it: the rows of a query, never loaded or saved alone.

#include "UKStoredObject.h"
#include "UKSysTypes.h"
#include "UVLType.h"

// The kinds of movement; the values are kept in the rows.
enum TTransactionType : qint32 {
    ttIncome = 0,
    ttExpense = 1,
    ttMoneyTransfer = 2,
    ttMoneyExchange = 3,
    ttBorrowing = 4,
    ttBorrowingPrincipal = 5,
    ttBorrowingInterest = 6,
    ttBorrowingIncrease = 7,
    ttLending = 8,
    ttLendingPrincipal = 9,
    ttLendingInterest = 10,
    ttLendingIncrease = 11,
};
constexpr int TransactionTypeCount = 12;

// The text of a kind; empty outside 0..11.
QString TransactionTypeText(int type);

class TTransaction : public TStoredObject
{
    K_STORED_RECORD(TTransaction, TStoredObject)
public:
    TId Account = 0;
    double Amount = 0;
    TId MoneyType = 0;
    QString Remarks;
    TDateTime TransactionDate;
    qint32 TransactionType = 0;
    TId UserVL = 0;

    static void Published(TPublisher<TTransaction> &p)
    {
        p.Field<pt::TAccountId>("Account", &TTransaction::Account);
        p.Field("Amount", &TTransaction::Amount);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TTransaction::MoneyType);
        p.Field("Remarks", &TTransaction::Remarks);
        p.Field("TransactionDate", &TTransaction::TransactionDate);
        p.Field("TransactionType", &TTransaction::TransactionType);
        p.Field<pt::TUserVLId>("UserVL", &TTransaction::UserVL);
    }
    static QString GetTableName() { return QString(); }
};

class TTransactions : public TStoredCollection
{
    K_COATED_COLLECTION(TTransactions, TStoredCollection, TTransaction)
};
