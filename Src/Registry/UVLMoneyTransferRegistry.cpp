/*
 * Describes transfers and transfer templates for the registry: tables, captions and the display
 * type of the attributes. The base constructor runs first and puts the shared attributes and two
 * enum types on riRepository; the derived constructor then names the stored class and adds what is
 * particular to it. Account, commodity, money type and organization attributes borrow the
 * reference types of the reference book modules, fetched through DataModule. Both derived modules
 * are registered during static initialization; the base is not.
 */
#include "UVLMoneyTransferRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

TdmMoneyTransferBaseRegistry::TdmMoneyTransferBaseRegistry()
{
    // Value first, caption second. This enum differs from retFeeType in dmVLRegistryTypes, which
    // has two values: here "0" is a percentage of the sum withdrawn and "2" a percentage of the
    // sum credited, so the two types cannot be swapped.
    retFeeType->Enums.AddEnum(QStringLiteral("0"), KTr("% от снято"));
    retFeeType->Enums.AddEnum(QStringLiteral("1"), KTr("Сумма"));
    retFeeType->Enums.AddEnum(QStringLiteral("2"), KTr("% от начислено"));
    // The values name one of the three money attributes below: "0" is Fee, "1" is Amount and "2"
    // is DestAmount.
    retMoneyTransferCalcField->Enums.AddEnum(QStringLiteral("0"), KTr("Комиссия"));
    retMoneyTransferCalcField->Enums.AddEnum(QStringLiteral("1"), KTr("Снято"));
    retMoneyTransferCalcField->Enums.AddEnum(QStringLiteral("2"), KTr("Зачислено"));
    TdmRegistryTypes *types = dmRegistryTypes();
    // Bound by reference to the other module's shared type, so Dest and Source show accounts
    // through the same object.
    const auto &account = DataModule<TdmAccountRegistry>()->rrtAccount;
    const auto &comm = DataModule<TdmCommodityRegistry>()->rrtCommodityName;
    AddRegistryAttr(riRepository, QStringLiteral("Amount"), KTr("Снято"), types->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("DestAmount"), KTr("Зачислено"), types->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("Fee"), KTr("Комиссия"), types->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("CalcField"), KTr("Вычислимое поле"), retMoneyTransferCalcField)->Hidden =
        true;
    AddRegistryAttr(riRepository, QStringLiteral("FeeType"), KTr("Тип комиссии"), retFeeType)->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Dest"), KTr("Куда"), account);
    AddRegistryAttr(riRepository, QStringLiteral("Source"), KTr("Откуда"), account);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"),
                    DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(riRepository, QStringLiteral("FeeComm"), KTr("Статья комиссии"), comm);
    AddRegistryAttr(riRepository, QStringLiteral("Comm"), KTr("Статья"), comm);
    AddRegistryAttr(riRepository, QStringLiteral("Organization"), KTr("Организация"),
                    DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    const auto &percentage = dmVLRegistryTypes()->Percentage;
    AddRegistryAttr(riRepository, QStringLiteral("FeePercent"), KTr("Комиссия, % от снято"), percentage);
    AddRegistryAttr(riRepository, QStringLiteral("FeeDestPercent"), KTr("Комиссия, % от начислено"), percentage);
}

TdmMoneyTransferRegistry::TdmMoneyTransferRegistry()
    : rrtMoneyTransfer(MakeReferenceType(riRepository, QStringLiteral("TransferDate")))
{
    // By now the base constructor has filled this same item with the shared attributes; here it
    // gets its table and lookup.
    DescribeStoredClass(*this, TMoneyTransfer::StoredClass(), KTr("Перевод"), KTr("Переводы"));
    riRepository->ObjectSmallIcon = QStringLiteral("MoneyTransfer");
    riRepository->ObjectLargeIcon = QStringLiteral("MoneyTransfer");
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечание"));
    // Date and user are marked SkipOnCopy, so a copied transfer does not take them from its
    // source.
    AddRegistryAttr(riRepository, QStringLiteral("TransferDate"), KTr("Дата"))->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"),
                    DataModule<TdmUserVLRegistry>()->rrtUserVLName)
        ->SkipOnCopy = true;
}

TdmMoneyTransferPlanRegistry::TdmMoneyTransferPlanRegistry()
    : rrtMoneyTransferPlan(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TMoneyTransferPlan::StoredClass(), KTr("Шаблон перевода"), KTr("Шаблоны переводов"));
    // The bracketed names are attributes of this item: Amount and MoneyType come from the base
    // constructor, Name is added below. Renaming one means changing this text too.
    riRepository->ObjectDisplayStr = QStringLiteral("[Name] ([Amount] [MoneyType])");
    // Case-insensitive, so that saves write the upper-case mirror.
    AddRegistryAttr(riRepository, QStringLiteral("Name"), KTr("Название"), rsName);
}

namespace {
const bool UVLMoneyTransferRegistryRegistered = [] {
    RegisterDataModule<TdmMoneyTransferRegistry>();
    RegisterDataModule<TdmMoneyTransferPlanRegistry>();
    return true;
}();
} // namespace
