#pragma once
// The credit card's entry points for a single payment, registered under the
// card's form id by the unit that builds the card; lists that show payments
// open them only through here and keep editing off while nothing is registered.

#include "UVLType.h"

#include <QHash>
#include <QString>
#include <functional>

class TfrmUnique;

struct TPaymentCardEntries
{
    // Opens the payment's credit with that payment's dialog.
    std::function<void(TId paymentId, TfrmUnique *owner)> EditPaymentById;
    // Opens the payment's credit with a new payment filled from that one.
    std::function<void(TId paymentId, TfrmUnique *owner)> CopyPaymentById;
};

class TPaymentCardRegistry
{
public:
    void Register(const QString &cardFormId, const TPaymentCardEntries &entries);
    void Unregister(const QString &cardFormId);
    // Nil while the card registered nothing.
    const TPaymentCardEntries *Find(const QString &cardFormId) const;

private:
    QHash<QString, TPaymentCardEntries> m_entries;
};

TPaymentCardRegistry &GetPaymentCardRegistry();
