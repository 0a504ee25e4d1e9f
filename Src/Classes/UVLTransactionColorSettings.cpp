/*
 * Finds the user's colour for a kind of movement in two steps: the kind gives an attribute name,
 * and the attribute gives the colour if one was chosen.
 */
#include "UVLTransactionColorSettings.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLTransaction.h"

QString TTransactionColorSettings::ColorAttrOf(int transactionType)
{
    switch (transactionType) {
    case ttIncome: return QStringLiteral("IncomeColor");
    case ttExpense: return QStringLiteral("ExpenseColor");
    case ttMoneyTransfer: return QStringLiteral("MoneyTransferColor");
    case ttMoneyExchange: return QStringLiteral("MoneyExchangeColor");
    // The eight credit kinds share two colours: interest, 6 and 10, has its own, and the other six
    // use the principal colour.
    case ttBorrowingInterest:
    case ttLendingInterest: return QStringLiteral("CreditInterestColor");
    case ttBorrowing:
    case ttBorrowingPrincipal:
    case ttBorrowingIncrease:
    case ttLending:
    case ttLendingPrincipal:
    case ttLendingIncrease: return QStringLiteral("CreditPrincipalColor");
    default: return QString();
    }
}

std::optional<qint32> TTransactionColorSettings::ColorOf(int transactionType) const
{
    const QString attr = ColorAttrOf(transactionType);
    // Null must be tested, since the fields start at 0 and 0 is also a real colour, black.
    if (attr.isEmpty() || IsAttrNull(attr))
        return std::nullopt;
    return GetAttrValue(attr).AsInteger();
}

namespace {
const TCoatedClassRegistrar<TTransactionColorSettings> UVLTransactionColorSettingsRegistered;
} // namespace
