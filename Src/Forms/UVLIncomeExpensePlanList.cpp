/*
 * Serves income plans and expense plans with one form class; the two registrations differ in list
 * id, stored class and card id. The constructor puts an account lookup into the tool row, InitForm
 * binds it to the filter's data source, and the filter turns the chosen account into a condition
 * on the query.
 */
#include "UVLIncomeExpensePlanList.h"

#include "UDBEditorLookup.h"
#include "UKCoatedObjectRegistry.h"
#include "UKFormManager.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLOperationList.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

void TIncomeExpensePlanListFilter::GetCondition(QString &condition) const
{
    TListFilter::GetCondition(condition);
    // Added to the base condition, which must be built first.
    AddIdCondition(condition, QStringLiteral("Account"), Account);
}

TfrmIncomeExpensePlanList::TfrmIncomeExpensePlanList(const TFormContext &context, QWidget *parent)
    : TfrmPlanList(context, parent)
{
    setObjectName(QStringLiteral("frmIncomeExpensePlanList"));
    pnlFilter = new QFrame(pnlToolRow);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *layout = new QHBoxLayout(pnlFilter);
    layout->setContentsMargins(8, 0, 0, 0);
    lblAccount = new QLabel(KTr("Счет:"), pnlFilter);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    edAccount = new TDBEditorLookup(pnlFilter);
    edAccount->setObjectName(QStringLiteral("edAccount"));
    edAccount->setMinimumWidth(150);
    lblAccount->setBuddy(edAccount);
    layout->addWidget(lblAccount);
    layout->addWidget(edAccount);
    AddToolBarFilter(pnlFilter);
}

TfrmIncomeExpensePlanList::~TfrmIncomeExpensePlanList()
{
    // As a child widget the lookup outlives this destructor body, so it drops the data source
    // before the base classes are destroyed.
    edAccount->SetDataSource(nullptr);
}

void TfrmIncomeExpensePlanList::InitForm()
{
    TfrmPlanList::InitForm();
    // The editor exists since the constructor; it is bound only after the base class has done its
    // own initialisation.
    BindAccountFilter(edAccount, dsFilter);
}

void RegisterIncomeExpensePlanLists(TFormManager &manager)
{
    RegisterPlanList(manager, QStringLiteral("IncomePlanList"), FormClassOf<TfrmIncomeExpensePlanList>(),
                     TIncomePlan::StoredClass(), QStringLiteral("IncomePlanCard"), QStringLiteral("Name;Total"));
    RegisterPlanList(manager, QStringLiteral("ExpensePlanList"), FormClassOf<TfrmIncomeExpensePlanList>(),
                     TExpensePlan::StoredClass(), QStringLiteral("ExpensePlanCard"), QStringLiteral("Name;Total"));
}

namespace {
const TCoatedClassRegistrar<TIncomeExpensePlanListFilter> UVLIncomeExpensePlanListFilterRegistered;
// The comma expression registers both lists and yields true, which gives the constant its value.
const bool UVLIncomeExpensePlanListRegistered = (RegisterIncomeExpensePlanLists(GetFormManager()), true);
} // namespace

#include "moc_UVLIncomeExpensePlanList.cpp"
