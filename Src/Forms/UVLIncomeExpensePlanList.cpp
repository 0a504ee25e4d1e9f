#include "UVLIncomeExpensePlanList.h"

#include "UKFormManager.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"

TfrmIncomeExpensePlanList::TfrmIncomeExpensePlanList(const TFormContext &context, QWidget *parent)
    : TfrmPlanList(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpensePlanList"));
}

void RegisterIncomeExpensePlanLists(TFormManager &manager)
{
    RegisterPlanList(manager, QStringLiteral("IncomePlanList"), FormClassOf<TfrmIncomeExpensePlanList>(),
                     TIncomePlan::StoredClass(), QStringLiteral("IncomePlanCard"), QStringLiteral("Name;Total"));
    RegisterPlanList(manager, QStringLiteral("ExpensePlanList"), FormClassOf<TfrmIncomeExpensePlanList>(),
                     TExpensePlan::StoredClass(), QStringLiteral("ExpensePlanCard"), QStringLiteral("Name;Total"));
}

namespace {
const bool UVLIncomeExpensePlanListRegistered = (RegisterIncomeExpensePlanLists(GetFormManager()), true);
} // namespace

#include "moc_UVLIncomeExpensePlanList.cpp"
