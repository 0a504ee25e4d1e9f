/*
 * Describes the income and expense plans and their lines. Plans build on TdmEarnSpendRegistry and
 * add what a template needs, such as a name and a price update flag; plan lines reuse the line
 * description of the documents.
 */
#include "UVLIncomeExpensePlanRegistry.h"

#include "UKTranslate.h"
#include "UVLExpensePlan.h"
#include "UVLIncomePlan.h"
#include "UVLRefBookRegistry.h"

TdmIncomeExpensePlanRegistry::TdmIncomeExpensePlanRegistry(const QString &tradePlaceCaption,
                                                           const QString &updatePricesCaption)
    : TdmEarnSpendRegistry(tradePlaceCaption)
{
    // The names in brackets are attributes of the record, so they must match those added below: a
    // plan Rent of 500 USD reads as Rent (500 USD).
    riRepository->ObjectDisplayStr = QStringLiteral("[Name] ([Total] [MoneyType])");
    AddRegistryAttr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    // The plans have no such attribute yet; lists and copies pass over it.
    AddRegistryAttr(riRepository, QStringLiteral("Description"), KTr("Описание"))->Hidden = true;
    // rsName is a member with its own initializer, so it already exists when this body runs.
    AddRegistryAttr(riRepository, QStringLiteral("Name"), KTr("Название"), rsName);
    AddRegistryAttr(riRepository, QStringLiteral("Total"), KTr("Сумма"), dmRegistryTypes()->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    // The caption differs by kind: incomes speak of keeping sums current, expenses of keeping
    // prices current.
    AddRegistryAttr(riRepository, QStringLiteral("UpdatePrices"), updatePricesCaption);
}

TdmIncomePlanRegistry::TdmIncomePlanRegistry()
    : TdmIncomeExpensePlanRegistry(KTr("Источник"), KTr("Поддерживать суммы в актуальном состоянии"))
    , rrtIncomePlan(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    // The lookup stands in for the application's plan collection until it binds it.
    DescribeStoredClass(*this, TIncomePlan::StoredClass(), KTr("Шаблон дохода"), KTr("Шаблоны доходов"));
    // Only the small icon is set here, while income documents set the large one too.
    riRepository->ObjectSmallIcon = QStringLiteral("IncomePlan");
}

// The reference type shows the plan's Name, which the base constructor has already added by then.
TdmExpensePlanRegistry::TdmExpensePlanRegistry()
    : TdmIncomeExpensePlanRegistry(KTr("Место покупки"), KTr("Поддерживать цены в актуальном состоянии"))
    , rrtExpensePlan(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TExpensePlan::StoredClass(), KTr("Шаблон расхода"), KTr("Шаблоны расходов"));
    riRepository->ObjectSmallIcon = QStringLiteral("ExpensePlan");
}

// Price and Qty are not marked SkipOnCopy here, unlike in the lines of income documents.
TdmIncomePlanItemRegistry::TdmIncomePlanItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Источник"))
{
    DescribeStoredClass(*this, TIncomePlanItem::StoredClass(), KTr("Элемент шаблона дохода"),
                        KTr("Элементы шаблонов доходов"));
}

TdmExpensePlanItemRegistry::TdmExpensePlanItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Место покупки"))
{
    DescribeStoredClass(*this, TExpensePlanItem::StoredClass(), KTr("Элемент шаблона расхода"),
                        KTr("Элементы шаблонов расходов"));
}

namespace {
// Registers the concrete plan classes; the common base needs captions and is left out.
const bool UVLIncomeExpensePlanRegistryRegistered = [] {
    RegisterDataModule<TdmIncomePlanRegistry>();
    RegisterDataModule<TdmExpensePlanRegistry>();
    RegisterDataModule<TdmIncomePlanItemRegistry>();
    RegisterDataModule<TdmExpensePlanItemRegistry>();
    return true;
}();
} // namespace
