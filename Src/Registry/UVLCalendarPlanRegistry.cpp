/*
 * Describes the planned income, expense and transfer of calendar events, and the records and lines
 * that stem from executing them. Base constructors run first and add the shared attributes, then
 * each constructor names its stored class and adds what is its own. Income and expense executions
 * get their plan figures from one helper, while transfers list their own, as they have two
 * accounts and two amounts. Reference types come from the modules that own them, which are fetched
 * while these constructors run.
 */
#include "UVLCalendarPlanRegistry.h"

#include "UKTranslate.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCalendarMoneyTransferPlan.h"
#include "UVLIncomeExpensePlanRegistry.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

namespace {

// The plan figures of an income or expense execution and its document.
void CalendarPlanRegistryEarnSpendAttrs(const TRegistryItemPtr &r, const QString &target, const QString &caption,
                                        const TRegistryAttrTypePtr &targetType)
{
    // These names are the same for income and expense, so a change here reaches both execution
    // modules.
    AddRegistryAttr(r, QStringLiteral("PlanAccount"), KTr("Счет (план)"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(r, QStringLiteral("PlanMoneyType"), KTr("Валюта (план)"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(r, QStringLiteral("PlanTotal"), KTr("План"), dmRegistryTypes()->rfMoney);
    // The one attribute that differs between the callers: income passes "Income" and expense
    // passes "Expense", each with the reference type of its own document module.
    AddRegistryAttr(r, target, caption, targetType);
}

} // namespace

TdmCalendarIncomeRegistry::TdmCalendarIncomeRegistry()
{
    // The base constructor has by now set the general subject name and added the CalendarEvent
    // attribute; this call describes the item as the concrete class.
    DescribeStoredClass(*this, TCalendarIncome::StoredClass(), KTr("Планируемый доход"), KTr("Доходы"));
    riRepository->ObjectSmallIcon = QStringLiteral("Income");
    // Fetching the plan module here makes it a prerequisite of this one, so its constructor must
    // not ask for this module in return. The same holds for the expense and transfer templates
    // below.
    AddRegistryAttr(riRepository, QStringLiteral("IncomePlan"), KTr("Шаблон"),
                    DataModule<TdmIncomePlanRegistry>()->rrtIncomePlan);
}

TdmCalendarExpenseRegistry::TdmCalendarExpenseRegistry()
{
    DescribeStoredClass(*this, TCalendarExpense::StoredClass(), KTr("Планируемый расход"), KTr("Расходы"));
    riRepository->ObjectSmallIcon = QStringLiteral("Expense");
    AddRegistryAttr(riRepository, QStringLiteral("ExpensePlan"), KTr("Шаблон"),
                    DataModule<TdmExpensePlanRegistry>()->rrtExpensePlan);
}

TdmCalendarMoneyTransferRegistry::TdmCalendarMoneyTransferRegistry()
{
    DescribeStoredClass(*this, TCalendarMoneyTransfer::StoredClass(), KTr("Планируемый перевод"), KTr("Переводы"));
    riRepository->ObjectSmallIcon = QStringLiteral("MoneyTransfer");
    AddRegistryAttr(riRepository, QStringLiteral("MoneyTransferPlan"), KTr("Шаблон"),
                    DataModule<TdmMoneyTransferPlanRegistry>()->rrtMoneyTransferPlan);
}

TdmCalendarPlanExecuteRegistry::TdmCalendarPlanExecuteRegistry()
{
    // Sets no class name, since this part is common to three execution modules and each of them
    // names its own stored class afterwards. The reminder module fetched here asks in turn for the
    // label and user modules.
    AddRegistryAttr(riRepository, QStringLiteral("CalendarRemind"), KTr("Напоминание"),
                    DataModule<TdmCalendarRemindRegistry>()->rrtCalendarRemind);
}

TdmCalendarIncomeExecuteRegistry::TdmCalendarIncomeExecuteRegistry()
{
    DescribeStoredClass(*this, TCalendarIncomeExecute::StoredClass(), KTr("Выполнение шаблона дохода"),
                        KTr("Выполнения шаблонов доходов"));
    // Adds to the reminder attribute from the base, so an income execution ends up with the
    // reminder, three plan figures and the income document.
    CalendarPlanRegistryEarnSpendAttrs(riRepository, QStringLiteral("Income"), KTr("Доход"),
                                       DataModule<TdmIncomeRegistry>()->rrtTransfer);
}

TdmCalendarExpenseExecuteRegistry::TdmCalendarExpenseExecuteRegistry()
{
    DescribeStoredClass(*this, TCalendarExpenseExecute::StoredClass(), KTr("Выполнение шаблона расхода"),
                        KTr("Выполнения шаблонов расходов"));
    CalendarPlanRegistryEarnSpendAttrs(riRepository, QStringLiteral("Expense"), KTr("Расход"),
                                       DataModule<TdmExpenseRegistry>()->rrtTransfer);
}

TdmCalendarMoneyTransferExecuteRegistry::TdmCalendarMoneyTransferExecuteRegistry()
{
    DescribeStoredClass(*this, TCalendarMoneyTransferExecute::StoredClass(), KTr("Выполнение шаблона перевода"),
                        KTr("Выполнения шаблонов переводов"));
    // The helper for income and expense doesn't fit here: it knows one account and one total,
    // whereas a transfer has a source and a destination, each with its amount, and a fee item.
    const TRegistryItemPtr &r = riRepository;
    // Each of these three types serves two attributes: the account both ends, the commodity name
    // the item and the fee item, the money format both amounts. Binding them once keeps each pair
    // on the same type.
    const auto &account = DataModule<TdmAccountRegistry>()->rrtAccount;
    const auto &comm = DataModule<TdmCommodityRegistry>()->rrtCommodityName;
    const auto &money = dmRegistryTypes()->rfMoney;
    AddRegistryAttr(r, QStringLiteral("MoneyTransfer"), KTr("Шаблон"), DataModule<TdmMoneyTransferRegistry>()->rrtMoneyTransfer);
    // The amount taken from the source account; PlanDestAmount below is what arrives at the
    // destination. They are kept as separate attributes, so one can't be assumed to equal the
    // other.
    AddRegistryAttr(r, QStringLiteral("PlanAmount"), KTr("Снято (план)"), money);
    AddRegistryAttr(r, QStringLiteral("PlanComm"), KTr("Статья (план)"), comm);
    AddRegistryAttr(r, QStringLiteral("PlanDest"), KTr("Куда (план)"), account);
    AddRegistryAttr(r, QStringLiteral("PlanDestAmount"), KTr("Зачислено (план)"), money);
    AddRegistryAttr(r, QStringLiteral("PlanFeeComm"), KTr("Статья комиссии (план)"), comm);
    AddRegistryAttr(r, QStringLiteral("PlanMoneyType"), KTr("Валюта (план)"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(r, QStringLiteral("PlanOrganization"), KTr("Организация (план)"),
                    DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    AddRegistryAttr(r, QStringLiteral("PlanSource"), KTr("Откуда (план)"), account);
}

TdmCalendarIncomeExecuteItemRegistry::TdmCalendarIncomeExecuteItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Источник"))
{
    DescribeStoredClass(*this, TCalendarIncomeExecuteItem::StoredClass(), KTr("Элемент выполнения шаблона дохода"),
                        KTr("Элементы выполнений шаблонов доходов"));
}

TdmCalendarExpenseExecuteItemRegistry::TdmCalendarExpenseExecuteItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Место покупки"))
{
    DescribeStoredClass(*this, TCalendarExpenseExecuteItem::StoredClass(), KTr("Элемент выполнения шаблона расхода"),
                        KTr("Элементы выполнений шаблонов расходов"));
}

namespace {
// Runs during static initialisation and lists the eight modules that describe a stored class. The
// execution base is left out, as it names no class and takes effect through the three modules
// derived from it.
const bool UVLCalendarPlanRegistryRegistered = [] {
    RegisterDataModule<TdmCalendarIncomeRegistry>();
    RegisterDataModule<TdmCalendarExpenseRegistry>();
    RegisterDataModule<TdmCalendarMoneyTransferRegistry>();
    RegisterDataModule<TdmCalendarMoneyTransferExecuteRegistry>();
    RegisterDataModule<TdmCalendarIncomeExecuteRegistry>();
    RegisterDataModule<TdmCalendarExpenseExecuteRegistry>();
    RegisterDataModule<TdmCalendarIncomeExecuteItemRegistry>();
    RegisterDataModule<TdmCalendarExpenseExecuteItemRegistry>();
    return true;
}();
} // namespace
