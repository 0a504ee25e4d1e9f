/*
 * Turns the code of a money movement into its translated text and registers the TTransaction
 * class. Lending repeats the order of borrowing four codes higher: 5 is principal repaid on a
 * borrowing, 9 the same on a loan given.
 */
#include "UVLTransaction.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"

QString TransactionTypeText(int type)
{
    switch (type) {
    case ttIncome: return KTr("Доход");
    case ttExpense: return KTr("Расход");
    case ttMoneyTransfer: return KTr("Перевод денег");
    case ttMoneyExchange: return KTr("Обмен валюты");
    case ttBorrowing: return KTr("Получение кредита");
    case ttBorrowingPrincipal: return KTr("Выплата основного долга по кредиту");
    case ttBorrowingInterest: return KTr("Плата за обслуживание по кредиту");
    case ttBorrowingIncrease: return KTr("Увеличение долга по кредиту");
    case ttLending: return KTr("Выдача займа");
    case ttLendingPrincipal: return KTr("Возврат основного долга по займу");
    case ttLendingInterest: return KTr("Плата за обслуживание по займу");
    case ttLendingIncrease: return KTr("Увеличение долга по займу");
    // Codes come from stored rows, so an unknown one yields an empty text and no error.
    default: return QString();
    }
}

namespace {
const TCoatedClassRegistrar<TTransaction> UVLTransactionRegistered;
} // namespace
