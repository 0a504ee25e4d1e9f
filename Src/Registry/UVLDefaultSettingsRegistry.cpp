#include "UVLDefaultSettingsRegistry.h"

#include "UKTranslate.h"
#include "UVLMoneyExchangeRegistry.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLRefBookRegistry.h"

namespace {

std::shared_ptr<TRegistryReferenceType> CommRef()
{
    return DataModule<TdmCommodityRegistry>()->rrtCommodityName;
}

std::shared_ptr<TRegistryReferenceType> OrgRef()
{
    return DataModule<TdmOrganizationRegistry>()->rrtOrganization;
}

std::shared_ptr<TRegistryReferenceType> AccountRef()
{
    return DataModule<TdmAccountRegistry>()->rrtAccount;
}

} // namespace

TdmAccountDefaultSettingsRegistry::TdmAccountDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Account"));
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья нач. остатков"), CommRef());
}

TdmCreditDefaultSettingsRegistry::TdmCreditDefaultSettingsRegistry()
{
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья кредита"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("InterestComm"), KTr("Статья пользования"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("PrincipalComm"), KTr("Статья погашения"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("CalendarLabel"), KTr("Метка"),
                    DataModule<TdmCalendarLabelRegistry>()->rrtCalendarLabel);
    AddRegistryAttr(riNode, QStringLiteral("Account"), KTr("Счет"), AccountRef());
}

TdmBorrowingDefaultSettingsRegistry::TdmBorrowingDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Borrowing"));
    riNode->RepositoryCaption = KTr("Кредиты (я должен)");
    ExistingRegistryAttr(riNode, QStringLiteral("Comm"))->Caption = KTr("Статья зачисления");
    ExistingRegistryAttr(riNode, QStringLiteral("Account"))->Caption = KTr("Счет зачисления");
}

TdmLendingDefaultSettingsRegistry::TdmLendingDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Lending"));
    riNode->RepositoryCaption = KTr("Займы (мне должны)");
    ExistingRegistryAttr(riNode, QStringLiteral("Comm"))->Caption = KTr("Статья списания");
    ExistingRegistryAttr(riNode, QStringLiteral("Account"))->Caption = KTr("Счет списания");
}

TdmIncomeExpenseDefaultSettingsRegistry::TdmIncomeExpenseDefaultSettingsRegistry(const QString &nodeName)
{
    riNode->SetRepositoryName(nodeName);
    AddRegistryAttr(riNode, QStringLiteral("Account"), KTr("Счет"), AccountRef());
}

TdmIncomeDefaultSettingsRegistry::TdmIncomeDefaultSettingsRegistry()
    : TdmIncomeExpenseDefaultSettingsRegistry(QStringLiteral("Income"))
{
}

TdmExpenseDefaultSettingsRegistry::TdmExpenseDefaultSettingsRegistry()
    : TdmIncomeExpenseDefaultSettingsRegistry(QStringLiteral("Expense"))
{
}

TdmIncomePlanDefaultSettingsRegistry::TdmIncomePlanDefaultSettingsRegistry()
    : TdmIncomeExpensePlanDefaultSettingsRegistry(QStringLiteral("IncomePlan"))
{
}

TdmExpensePlanDefaultSettingsRegistry::TdmExpensePlanDefaultSettingsRegistry()
    : TdmIncomeExpensePlanDefaultSettingsRegistry(QStringLiteral("ExpensePlan"))
{
}

TdmMoneyExchangeDefaultSettingsRegistry::TdmMoneyExchangeDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("MoneyExchange"));
    AddRegistryAttr(riNode, QStringLiteral("FeeComm"), KTr("Статья комиссии"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("ExchangePlace"), KTr("Место обмена"), OrgRef());
    AddRegistryAttr(riNode, QStringLiteral("CalcField"), KTr("Вычислимое поле"),
                    DataModule<TdmMoneyExchangeRegistry>()->retMoneyExchangeCalcField);
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья"), CommRef());
}

TdmMoneyTransferDefaultSettingsRegistry::TdmMoneyTransferDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("MoneyTransfer"));
    AddRegistryAttr(riNode, QStringLiteral("FeeComm"), KTr("Статья комиссии"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("CalcField"), KTr("Вычислимое поле"),
                    DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField);
    AddRegistryAttr(riNode, QStringLiteral("Organization"), KTr("Организация"), OrgRef());
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья"), CommRef());
}

TdmTransactionColorDefaultSettingsRegistry::TdmTransactionColorDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("TransactionColor"));
    riNode->RepositoryCaption = KTr("Цвета операций");
    AddRegistryAttr(riNode, QStringLiteral("IncomeColor"), KTr("Доходы"));
    AddRegistryAttr(riNode, QStringLiteral("ExpenseColor"), KTr("Расходы"));
    AddRegistryAttr(riNode, QStringLiteral("MoneyTransferColor"), KTr("Переводы"));
    AddRegistryAttr(riNode, QStringLiteral("MoneyExchangeColor"), KTr("Обмены валюты"));
    AddRegistryAttr(riNode, QStringLiteral("CreditPrincipalColor"), KTr("Основной долг кредитов и займов"));
    AddRegistryAttr(riNode, QStringLiteral("CreditInterestColor"), KTr("Обслуживание кредитов и займов"));
}

namespace {
const bool Registered = [] {
    RegisterDataModule<TdmAccountDefaultSettingsRegistry>();
    RegisterDataModule<TdmBorrowingDefaultSettingsRegistry>();
    RegisterDataModule<TdmLendingDefaultSettingsRegistry>();
    RegisterDataModule<TdmIncomeDefaultSettingsRegistry>();
    RegisterDataModule<TdmExpenseDefaultSettingsRegistry>();
    RegisterDataModule<TdmIncomePlanDefaultSettingsRegistry>();
    RegisterDataModule<TdmExpensePlanDefaultSettingsRegistry>();
    RegisterDataModule<TdmMoneyExchangeDefaultSettingsRegistry>();
    RegisterDataModule<TdmMoneyTransferDefaultSettingsRegistry>();
    RegisterDataModule<TdmTransactionColorDefaultSettingsRegistry>();
    return true;
}();
} // namespace
