/*
 * Describes four stored classes of budgets to the registry. Each constructor names its class and
 * then adds the attributes with their captions and, where given, value types; two of them first
 * fill the enumerations that those attributes refer to. A small helper numbers the enumeration
 * texts. Static initialisation at the end registers the pictures and then the modules, and it
 * reads the picture names defined at the top, so the order of these two parts matters.
 */
#include "UVLBudgetRegistry.h"

#include "UKKernelImages.h"
#include "UKTranslate.h"
#include "UVLBudget.h"
#include "UVLRefBookRegistry.h"

// Globals of one file are initialised from top to bottom, so these three names have to stay above
// the registration at the end of the file, which reads them.
const QString TdmBudgetRegistry::siBudget16 = QStringLiteral("Budget");
const QString TdmBudgetRegistry::siBudgetComm = QStringLiteral("BudgetComm");
const QString TdmBudgetRegistry::siBudgetReport = QStringLiteral("BudgetReport");

namespace {

// The position of a text becomes its value: the first text gets "0", the second "1". New texts
// therefore belong at the end, as one put in the middle would shift the number of each text after
// it. An empty list adds nothing.
void UVLBudgetRegistryAddEnums(TRegistryEnumType &type, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        type.Enums.AddEnum(QString::number(i), texts.at(i));
}

} // namespace

TdmBudgetRegistry::TdmBudgetRegistry()
{
    DescribeStoredClass(*this, TBudget::StoredClass(), KTr("Бюджет"), KTr("Бюджеты"));
    riRepository->ObjectSmallIcon = siBudget16;
    riRepository->ObjectDisplayStr = QStringLiteral("[name]");
    // Runs from "0" for a day over "1" week, "2" month, "3" quarter and "4" year to "5" for a free
    // period. The credit periodicity is numbered differently, with "3" for monthly, so the two
    // lists can't stand in for each other.
    UVLBudgetRegistryAddEnums(*retBudgetPeriodType, {KTr("На день"), KTr("На неделю"), KTr("На месяц"),
                                                     KTr("На квартал"), KTr("На год"), KTr("Произвольно")});
    const TRegistryItemPtr &r = riRepository;
    // rsName is built with false, the same case-insensitive string type that the node names use.
    AddRegistryAttr(r, QStringLiteral("Name"), KTr("Название"), rsName);
    AddRegistryAttr(r, QStringLiteral("PeriodType"), KTr("Тип бюджета"), retBudgetPeriodType);
    AddRegistryAttr(r, QStringLiteral("PeriodicityDays"), KTr("Период, дней"));
    AddRegistryAttr(r, QStringLiteral("AnchorDate"), KTr("Начало периода"));
    AddRegistryAttr(r, QStringLiteral("EndDate"), KTr("Дата окончания"));
    // Asks for the currency module while this one is still being built, so the currency module
    // must not need this one in its own constructor.
    AddRegistryAttr(r, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(r, QStringLiteral("Accounts"), KTr("Счета"));
    AddRegistryAttr(r, QStringLiteral("Organizations"), KTr("Организации"));
    AddRegistryAttr(r, QStringLiteral("UsersVL"), KTr("Пользователи"));
    AddRegistryAttr(r, QStringLiteral("IncludeIncome"), KTr("Учитывать доходы"));
    AddRegistryAttr(r, QStringLiteral("IncludeExpenses"), KTr("Учитывать расходы"));
    AddRegistryAttr(r, QStringLiteral("IncludeTransfers"), KTr("Учитывать переводы"));
    AddRegistryAttr(r, QStringLiteral("IncludeTransferFee"), KTr("Учитывать комиссию переводов"));
    AddRegistryAttr(r, QStringLiteral("IncludeExchanges"), KTr("Учитывать обмены валют"));
    AddRegistryAttr(r, QStringLiteral("IncludeExchangeFee"), KTr("Учитывать комиссию обменов"));
    AddRegistryAttr(r, QStringLiteral("IncludeCreditPrincipal"), KTr("Учитывать гашение долга"));
    AddRegistryAttr(r, QStringLiteral("IncludeCreditInterest"), KTr("Учитывать обслуживание долга"));
}

TdmBudgetConstraintRegistry::TdmBudgetConstraintRegistry()
{
    DescribeStoredClass(*this, TBudgetConstraint::StoredClass(), KTr("Ограничение бюджета"),
                        KTr("Ограничения бюджета"));
    // "0" is no constraint, "1" a value, "2" the sum of the parts and "3" a percentage of the
    // total.
    UVLBudgetRegistryAddEnums(*retBudgetConstraintType,
                              {KTr("Нет"), KTr("Значение"), KTr("Сумма составляющих"), KTr("Процент от общего")});
    // A three-way choice and not a flag: "0" inherits, "1" is yes and "2" is no, so zero must not
    // be read as no.
    UVLBudgetRegistryAddEnums(*retBudgetConstraintCalendar, {KTr("Наследуется"), KTr("Да"), KTr("Нет")});
    // "0" is an item, "1" a group of items, "2" a budget group and "3" a budget.
    UVLBudgetRegistryAddEnums(*retTargetType, {KTr("Статья"), KTr("Группа статей"), KTr("Группа бюджета"),
                                               KTr("Бюджет")});
    const TRegistryItemPtr &r = riRepository;
    AddRegistryAttr(r, QStringLiteral("IsIncome"), KTr("Доход"));
    AddRegistryAttr(r, QStringLiteral("ConstraintCalendar"), KTr("Учитывать календарь"), retBudgetConstraintCalendar);
    AddRegistryAttr(r, QStringLiteral("ConstraintType"), KTr("Тип ограничения"), retBudgetConstraintType);
    AddRegistryAttr(r, QStringLiteral("ConstrValue"), KTr("Ограничение"));
    AddRegistryAttr(r, QStringLiteral("Excluded"), KTr("Не учитывать"));
    AddRegistryAttr(r, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(r, QStringLiteral("Target"), KTr("Элемент"));
    AddRegistryAttr(r, QStringLiteral("TargetType"), KTr("Тип элемента"), retTargetType);
}

TdmBudgetNodeRegistry::TdmBudgetNodeRegistry()
{
    DescribeStoredClass(*this, TBudgetNode::StoredClass(), KTr("Группа бюджета"), KTr("Группы бюджета"));
    // The picture name is a static of the budget module, so it can be read without fetching that
    // module.
    riRepository->ObjectSmallIcon = TdmBudgetRegistry::siBudget16;
    const TRegistryItemPtr &r = riRepository;
    AddRegistryAttr(r, QStringLiteral("IsIncome"), KTr("Доход"));
    AddRegistryAttr(r, QStringLiteral("Parent"), KTr("Родитель"));
    // Case-insensitive, so that saves write the upper-case mirror of the unique index.
    AddRegistryAttr(r, QStringLiteral("Name"), KTr("Название"), rsName);
}

TdmBudgetNodeItemRegistry::TdmBudgetNodeItemRegistry()
{
    DescribeStoredClass(*this, TBudgetNodeItem::StoredClass(), KTr("Элемент группы бюджета"),
                        KTr("Элементы групп бюджета"));
    const TRegistryItemPtr &r = riRepository;
    AddRegistryAttr(r, QStringLiteral("IsIncome"), KTr("Доход"));
    AddRegistryAttr(r, QStringLiteral("Parent"), KTr("Родитель"));
    AddRegistryAttr(r, QStringLiteral("Deleted"), KTr("Исключен"));
    AddRegistryAttr(r, QStringLiteral("Item"), KTr("Элемент"));
    AddRegistryAttr(r, QStringLiteral("ItemType"), KTr("Тип элемента"));
}

namespace {
// The constant exists to run the lambda during static initialisation; its value is not read.
const bool UVLBudgetRegistryRegistered = [] {
    // Each pair gives a registered name and a file name without extension: "BudgetNode" with
    // "folder" becomes ":/vl/images/<size>/folder.png". The <size> part is passed on as it stands.
    // Several names may share one file, as "Budget" and "BudgetGrid" do.
    for (const auto &[name, file] : QList<QPair<QString, const char *>>{
             {TdmBudgetRegistry::siBudget16, "x-office-spreadsheet"},
             {TdmBudgetRegistry::siBudgetComm, "package-x-generic"},
             {TdmBudgetRegistry::siBudgetReport, "utilities-system-monitor"},
             // Every repository has a picture of its name.
             {QStringLiteral("BudgetConstraint"), "x-office-spreadsheet"},
             {QStringLiteral("BudgetNode"), "folder"},
             {QStringLiteral("BudgetNodeItem"), "package-x-generic"},
             {QStringLiteral("BudgetGrid"), "x-office-spreadsheet"}})
        RegisterKernelImage(name, QStringLiteral(":/vl/images/<size>/") + QLatin1String(file) + QStringLiteral(".png"));
    // A module added to this file needs its own line here.
    RegisterDataModule<TdmBudgetRegistry>();
    RegisterDataModule<TdmBudgetConstraintRegistry>();
    RegisterDataModule<TdmBudgetNodeRegistry>();
    RegisterDataModule<TdmBudgetNodeItemRegistry>();
    return true;
}();
} // namespace
