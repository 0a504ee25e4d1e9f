/*
 * Describes the nodes of the default settings: each constructor names its node, gives its page a
 * title and, for nearly all of them, adds attributes with a caption and, where needed, a type.
 * Titles and types are taken from the modules of the reference books, documents and plans through
 * DataModule, so a settings page uses the same captions and lookups as the lists it belongs to.
 * Base constructors add what related nodes share, and derived ones then name the node or change
 * captions. The leaf classes are registered by the initializer at the end.
 */
#include "UVLDefaultSettingsRegistry.h"

#include "UKTranslate.h"
#include "UVLBudgetDefaultSettings.h"
#include "UVLBudgetRegistry.h"
#include "UVLCalendarRegistry.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLDocumentRegistry.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLIncomeExpensePlanRegistry.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyExchangeRegistry.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLRefBookRegistry.h"

namespace {

// Returned by value, so the caller shares ownership of the type with the commodity module. The
// commodity attributes of several nodes go through here and so use one and the same type object.
std::shared_ptr<TRegistryReferenceType> CommRef()
{
    return DataModule<TdmCommodityRegistry>()->rrtCommodityName;
}

// Shares the organization module's type, as CommRef does the commodity's.
std::shared_ptr<TRegistryReferenceType> OrgRef()
{
    return DataModule<TdmOrganizationRegistry>()->rrtOrganization;
}

// Shares the account module's type. The credit nodes and the income, expense and plan nodes get
// their account lookup here.
std::shared_ptr<TRegistryReferenceType> AccountRef()
{
    return DataModule<TdmAccountRegistry>()->rrtAccount;
}

// The page title of a node: the list caption of the class the node's objects belong to.
template <class Dm>
QString TitleOf()
{
    // The title is read from the other module, so renaming a list there also renames its settings
    // page. It is taken when the settings module is constructed and is not refreshed by this code
    // afterwards.
    return DataModule<Dm>()->riRepository->RepositoryCaption;
}

// The list caption of the stored class of the table, its module created first when needed.
template <class Dm, class Stored>
QString CaptionOfTable()
{
    (void)DataModule<Dm>();
    // The search goes by table name, not through the module Dm, so Dm must be the module that
    // describes Stored. A table the registry does not know gives an empty caption instead of a
    // null dereference.
    const TRegistryItem *item = GetRegistry().FindItem(Stored::GetTableName());
    return item ? item->RepositoryCaption : QString();
}

} // namespace

// Only the opening balance commodity is a default for accounts. The node name has to match the
// node's own, since the binding goes by name.
TdmAccountDefaultSettingsRegistry::TdmAccountDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Account"));
    riNode->ObjectName = TitleOf<TdmAccountRegistry>();
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья нач. остатков"), CommRef());
}

// Adds what borrowings and lendings have in common and sets no node name, which is left to the two
// derived constructors. They look up Comm and Account again by name, so renaming either attribute
// here must be repeated there.
TdmCreditDefaultSettingsRegistry::TdmCreditDefaultSettingsRegistry()
{
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья кредита"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("InterestComm"), KTr("Статья пользования"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("PrincipalComm"), KTr("Статья погашения"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("CalendarLabel"), KTr("Метка"),
                    DataModule<TdmCalendarLabelRegistry>()->rrtCalendarLabel);
    AddRegistryAttr(riNode, QStringLiteral("Account"), KTr("Счет"), AccountRef());
}

// The title cannot come from TitleOf here, as the caption is this node's own text. It is set first
// because ObjectName is then read from it.
TdmBorrowingDefaultSettingsRegistry::TdmBorrowingDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Borrowing"));
    riNode->RepositoryCaption = KTr("Кредиты (я должен)");
    // The page title, as the other nodes' pages are titled by their lists.
    riNode->ObjectName = riNode->RepositoryCaption;
    // The base constructor has already added both attributes, so only the captions change: money
    // received on a loan is credited, hence the wording for the commodity and the account. Their
    // types stay as the base set them.
    ExistingRegistryAttr(riNode, QStringLiteral("Comm"))->Caption = KTr("Статья зачисления");
    ExistingRegistryAttr(riNode, QStringLiteral("Account"))->Caption = KTr("Счет зачисления");
}

TdmLendingDefaultSettingsRegistry::TdmLendingDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Lending"));
    riNode->RepositoryCaption = KTr("Займы (мне должны)");
    riNode->ObjectName = riNode->RepositoryCaption;
    // The opposite wording to borrowings: money lent out is written off the account.
    ExistingRegistryAttr(riNode, QStringLiteral("Comm"))->Caption = KTr("Статья списания");
    ExistingRegistryAttr(riNode, QStringLiteral("Account"))->Caption = KTr("Счет списания");
}

// Shared by income, expense and both plan nodes, which differ in node name and title only. The
// name arrives as a parameter so that it is set here, before the account is added.
TdmIncomeExpenseDefaultSettingsRegistry::TdmIncomeExpenseDefaultSettingsRegistry(const QString &nodeName)
{
    riNode->SetRepositoryName(nodeName);
    AddRegistryAttr(riNode, QStringLiteral("Account"), KTr("Счет"), AccountRef());
}

// The base receives Income as the node name and adds the account; what is left for the body is the
// title from the income list.
TdmIncomeDefaultSettingsRegistry::TdmIncomeDefaultSettingsRegistry()
    : TdmIncomeExpenseDefaultSettingsRegistry(QStringLiteral("Income"))
{
    riNode->ObjectName = TitleOf<TdmIncomeRegistry>();
}

TdmExpenseDefaultSettingsRegistry::TdmExpenseDefaultSettingsRegistry()
    : TdmIncomeExpenseDefaultSettingsRegistry(QStringLiteral("Expense"))
{
    riNode->ObjectName = TitleOf<TdmExpenseRegistry>();
}

// The name passes through the plan base, whose inherited constructor hands it on to
// TdmIncomeExpenseDefaultSettingsRegistry. The node thus ends up with the single Account
// attribute.
TdmIncomePlanDefaultSettingsRegistry::TdmIncomePlanDefaultSettingsRegistry()
    : TdmIncomeExpensePlanDefaultSettingsRegistry(QStringLiteral("IncomePlan"))
{
    riNode->ObjectName = TitleOf<TdmIncomePlanRegistry>();
}

TdmExpensePlanDefaultSettingsRegistry::TdmExpensePlanDefaultSettingsRegistry()
    : TdmIncomeExpensePlanDefaultSettingsRegistry(QStringLiteral("ExpensePlan"))
{
    riNode->ObjectName = TitleOf<TdmExpensePlanRegistry>();
}

TdmMoneyExchangeDefaultSettingsRegistry::TdmMoneyExchangeDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("MoneyExchange"));
    riNode->ObjectName = TitleOf<TdmMoneyExchangeRegistry>();
    AddRegistryAttr(riNode, QStringLiteral("FeeComm"), KTr("Статья комиссии"), CommRef());
    AddRegistryAttr(riNode, QStringLiteral("ExchangePlace"), KTr("Место обмена"), OrgRef());
    // Uses the enumeration object of the exchange module itself, so the default offers the same
    // choices as the exchange document, and a choice added there appears here too.
    AddRegistryAttr(riNode, QStringLiteral("CalcField"), KTr("Вычислимое поле"),
                    DataModule<TdmMoneyExchangeRegistry>()->retMoneyExchangeCalcField);
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья"), CommRef());
}

TdmMoneyTransferDefaultSettingsRegistry::TdmMoneyTransferDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("MoneyTransfer"));
    riNode->ObjectName = TitleOf<TdmMoneyTransferRegistry>();
    AddRegistryAttr(riNode, QStringLiteral("FeeComm"), KTr("Статья комиссии"), CommRef());
    // As with exchanges, the enumeration belongs to the transfer module and is shared with it.
    AddRegistryAttr(riNode, QStringLiteral("CalcField"), KTr("Вычислимое поле"),
                    DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField);
    AddRegistryAttr(riNode, QStringLiteral("Organization"), KTr("Организация"), OrgRef());
    AddRegistryAttr(riNode, QStringLiteral("Comm"), KTr("Статья"), CommRef());
}

// The colours span several classes, so no single list can lend its caption and the title is given
// as text. ObjectName is set first and RepositoryCaption copies it.
TdmTransactionColorDefaultSettingsRegistry::TdmTransactionColorDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("TransactionColor"));
    riNode->ObjectName = KTr("Цвета операций");
    riNode->RepositoryCaption = riNode->ObjectName;
    // Each of these four colours is captioned with the list name of its own class, so the settings
    // follow a renamed list. No type is passed for any of the colours.
    AddRegistryAttr(riNode, QStringLiteral("IncomeColor"), CaptionOfTable<TdmIncomeRegistry, TIncome>());
    AddRegistryAttr(riNode, QStringLiteral("ExpenseColor"), CaptionOfTable<TdmExpenseRegistry, TExpense>());
    AddRegistryAttr(riNode, QStringLiteral("MoneyTransferColor"),
                    CaptionOfTable<TdmMoneyTransferRegistry, TMoneyTransfer>());
    AddRegistryAttr(riNode, QStringLiteral("MoneyExchangeColor"),
                    CaptionOfTable<TdmMoneyExchangeRegistry, TMoneyExchange>());
    // Principal and interest are parts of credit operations and not tables of their own here, so
    // their captions are written out.
    AddRegistryAttr(riNode, QStringLiteral("CreditPrincipalColor"), KTr("Основной долг кредитов и займов"));
    AddRegistryAttr(riNode, QStringLiteral("CreditInterestColor"), KTr("Обслуживание кредитов и займов"));
}

TdmCalendarRemindDefaultSettingsRegistry::TdmCalendarRemindDefaultSettingsRegistry()
{
    // The name comes from the settings class, which keeps the description bound to the node if the
    // name changes there.
    riNode->SetRepositoryName(TCalendarRemindDefaultSettings::GetNodeName());
    riNode->ObjectName = TitleOf<TdmCalendarRemindRegistry>();
    // A plain number of days; the unit appears in the caption alone.
    AddRegistryAttr(riNode, QStringLiteral("RemindLifeSpan"), KTr("Время жизни напоминаний, дней"));
}

TdmBudgetDefaultSettingsRegistry::TdmBudgetDefaultSettingsRegistry()
{
    // The name is again the settings class's own. Nothing is added to the node here beyond its
    // name and title.
    riNode->SetRepositoryName(TBudgetDefaultSettings::GetNodeName());
    riNode->ObjectName = TitleOf<TdmBudgetRegistry>();
}

namespace {
// The lambda runs once during static initialization, and the constant exists only to trigger it.
// The credit, income and expense, and plan bases are left out because they describe no node by
// themselves. A new node class needs its line here.
const bool UVLDefaultSettingsRegistryRegistered = [] {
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
    RegisterDataModule<TdmCalendarRemindDefaultSettingsRegistry>();
    RegisterDataModule<TdmBudgetDefaultSettingsRegistry>();
    return true;
}();
} // namespace
