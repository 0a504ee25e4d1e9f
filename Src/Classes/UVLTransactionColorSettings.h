#pragma once
// The user's colours of the kinds of movement in the consolidated list.
// Colours are Windows BGR integers as stored; Null: the list's own colours.

#include "UKDefaultSettings.h"

#include <optional>

class TTransactionColorSettings : public TDefaultSettingsNode
{
    K_COATED(TTransactionColorSettings, TDefaultSettingsNode)
public:
    qint32 IncomeColor = 0;
    qint32 ExpenseColor = 0;
    qint32 MoneyTransferColor = 0;
    qint32 MoneyExchangeColor = 0;
    qint32 CreditPrincipalColor = 0;
    qint32 CreditInterestColor = 0;

    // The attribute that colours a kind of movement; empty outside 0..11.
    static QString ColorAttrOf(int transactionType);
    // The colour of a kind; none outside 0..11 or when the user chose none.
    std::optional<qint32> ColorOf(int transactionType) const;

    static void Published(TPublisher<TTransactionColorSettings> &p)
    {
        p.Field("IncomeColor", &TTransactionColorSettings::IncomeColor);
        p.Field("ExpenseColor", &TTransactionColorSettings::ExpenseColor);
        p.Field("MoneyTransferColor", &TTransactionColorSettings::MoneyTransferColor);
        p.Field("MoneyExchangeColor", &TTransactionColorSettings::MoneyExchangeColor);
        p.Field("CreditPrincipalColor", &TTransactionColorSettings::CreditPrincipalColor);
        p.Field("CreditInterestColor", &TTransactionColorSettings::CreditInterestColor);
    }
    static QString GetNodeName() { return QStringLiteral("TransactionColor"); }
    QString NodeName() const override { return GetNodeName(); }
};
