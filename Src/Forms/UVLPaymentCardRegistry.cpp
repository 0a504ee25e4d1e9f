/*
 * Keeps the payment callbacks by card form id, upper-cased on every access so that case does not
 * matter.
 */
#include "UVLPaymentCardRegistry.h"

#include "UKAttrInfo.h"

void TPaymentCardRegistry::Register(const QString &cardFormId, const TPaymentCardEntries &entries)
{
    KernelAssert(entries.EditPaymentById && entries.CopyPaymentById,
                 QStringLiteral("Payment card entries incomplete: ") + cardFormId);
    m_entries.insert(cardFormId.toUpper(), entries);
}

void TPaymentCardRegistry::Unregister(const QString &cardFormId)
{
    m_entries.remove(cardFormId.toUpper());
}

const TPaymentCardEntries *TPaymentCardRegistry::Find(const QString &cardFormId) const
{
    const auto it = m_entries.constFind(cardFormId.toUpper());
    // Points into the hash, so use it before the next Register or Unregister.
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

TPaymentCardRegistry &GetPaymentCardRegistry()
{
    // Created on the first call, so static initialisers may already use it.
    static TPaymentCardRegistry registry;
    return registry;
}
