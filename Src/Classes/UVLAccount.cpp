/*
 * Guards an account's money type against direct edits once the account is stored, starts its
 * balance at zero and registers the class with the kernel.
 */
#include "UVLAccount.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UVLRefBookUtil.h"

void TAccount::SetMoneyType(TId value)
{
    if (value != m_moneyType && !IsNew() && IsDirectEdit())
        RaiseGUIError(KTr("Валюту можно менять только у нового счета"));
    m_moneyType = value;
}

TAccount::TAccount()
{
    // A new account holds nothing yet: 0, not an unknown balance.
    SetAttrValue(QStringLiteral("Balance"), 0.0);
}

void TAccount::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Notes")}, {64, 64});
}

TId GetAccountMoneyType(TId accountId)
{
    // The id 0 means no account, so storage is not asked.
    if (accountId == 0)
        return 0;
    return ReadFieldById(TAccount::StoredClass(), QStringLiteral("MoneyType"), nullptr, accountId).AsInt64();
}

namespace {
// The lambda runs during static initialization, so registration needs no call from elsewhere.
const bool UVLAccountRegistered = [] {
    const TCoatedClassRegistrar<TAccount> reg;
    RegisterReferenceType(TypeInfoOf<pt::TAccountId>(), TAccount::StoredClass(), TypeInfoOf<pt::TAccountIdList>());
    return true;
}();
} // namespace
