/*
 * Builds the field descriptions for two lists: the consolidated list of operations, and the
 * detailed list of income and expense lines. Each constructor fills the repository it inherits,
 * borrowing shared reference items from other data modules through DataModule and turning numeric
 * type codes into captions through its own enum. The detailed list also takes over the attributes
 * of the line module, so a change to those attributes reaches it too. Both modules are registered
 * during static initialization.
 */
#include "UVLTransactionRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLDocumentRegistry.h"
#include "UVLRefBookRegistry.h"
#include "UVLTransaction.h"

TdmTransactionRegistry::TdmTransactionRegistry()
{
    riRepository->RepositoryCaption = KTr("Сводный список");
    riRepository->ObjectLargeIcon = QStringLiteral("Transaction");
    riRepository->ObjectSmallIcon = QStringLiteral("Transaction");
    // Keys are the type numbers in decimal text, so type 0 is looked up as "0" and the last one as
    // TransactionTypeCount - 1. The enum is filled before the TransactionType attribute below
    // refers to it.
    for (int i = 0; i < TransactionTypeCount; ++i)
        retTransactionType->Enums.AddEnum(QString::number(i), TransactionTypeText(i));
    AddRegistryAttr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(riRepository, QStringLiteral("Amount"), KTr("Сумма"), dmRegistryTypes()->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(riRepository, QStringLiteral("TransactionDate"), KTr("Дата"));
    AddRegistryAttr(riRepository, QStringLiteral("TransactionType"), KTr("Тип"), retTransactionType);
    AddRegistryAttr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"),
                    DataModule<TdmUserVLRegistry>()->rrtUserVLName);
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечания"));
}

// Handed to the line module's constructor below, so the caption is already in the source
// attributes when they are copied.
QString TdmTransferItemInListRegistry::LineTradePlaceCaption()
{
    // The list holds income and expense lines alike.
    return KTr("Организация");
}

TdmTransferItemInListRegistry::TdmTransferItemInListRegistry()
{
    riRepository->RepositoryCaption = KTr("Доходы и расходы детально");
    retTransferItemType->Enums.AddEnum(QStringLiteral("0"), KTr("Доход"));
    retTransferItemType->Enums.AddEnum(QStringLiteral("1"), KTr("Расход"));
    AddRegistryAttr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(riRepository, QStringLiteral("TransferDate"), KTr("Дата"));
    AddRegistryAttr(riRepository, QStringLiteral("TransferItemType"), KTr("Тип"), retTransferItemType);
    AddRegistryAttr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"),
                    DataModule<TdmUserVLRegistry>()->rrtUserVLName);
    // The line module is a base that no unit registers: an unbound instance of it serves as the source.
    const TdmEarnSpendItemRegistry lines(LineTradePlaceCaption());
    const TRegistryAttrs &source = lines.riRepository->Attrs();
    // The copies are appended after the five attributes added above, in the order of the source.
    // Each goes into a new attribute of this repository, so the source need only live until the
    // constructor ends.
    for (int i = 0; i < source.Count(); ++i)
        riRepository->Attrs().AddAttr()->Assign(*source.GetAttr(i));
    // Runs after the copying because it looks these three up by name in this repository; renaming
    // one of them in the line module requires the same change here.
    for (const char *name : {"Price", "Qty", "Comm2"})
        ExistingRegistryAttr(riRepository, QString::fromLatin1(name))->Hidden = false;
}

namespace {
// The constant exists only so that its initializer runs the two registrations when the program
// loads.
const bool UVLTransactionRegistryRegistered = [] {
    RegisterDataModule<TdmTransactionRegistry>();
    RegisterDataModule<TdmTransferItemInListRegistry>();
    return true;
}();
} // namespace
