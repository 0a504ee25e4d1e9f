/*
 * Registers the list of transfer plans with its card form and default columns while static objects
 * are being initialised.
 */
#include "UVLMoneyTransferPlanList.h"

#include "UKFormManager.h"
#include "UVLMoneyTransferPlan.h"

void RegisterMoneyTransferPlanList(TFormManager &manager)
{
    RegisterPlanList(manager, QStringLiteral("MoneyTransferPlanList"), FormClassOf<TfrmMoneyTransferPlanList>(),
                     TMoneyTransferPlan::StoredClass(), QStringLiteral("MoneyTransferPlanCard"),
                     QStringLiteral("Name;Source;Amount;Dest;DestAmount;MoneyType"));
}

namespace {
// The comma expression runs the registration and leaves true as the constant's value.
const bool UVLMoneyTransferPlanListRegistered = (RegisterMoneyTransferPlanList(GetFormManager()), true);
} // namespace

#include "moc_UVLMoneyTransferPlanList.cpp"
