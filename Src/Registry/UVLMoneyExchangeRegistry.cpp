/*
 * Describes the currency exchange document: its stored class, the choices for the calculated
 * field, and its attributes with their captions and types. The constructor does nearly all of it,
 * and AfterConstruction then gives the fee percent its type. The enumeration filled here is also
 * used by the default settings of exchanges.
 */
#include "UVLMoneyExchangeRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLMoneyExchange.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

TdmMoneyExchangeRegistry::TdmMoneyExchangeRegistry()
{
    DescribeStoredClass(*this, TMoneyExchange::StoredClass(), KTr("Обмен валюты"), KTr("Обмены валюты"));
    riRepository->ObjectSmallIcon = QStringLiteral("MoneyExchange");
    // The choices name the field to be worked out from the others, and each caption is also that
    // of an attribute below: key 2 is the amount given, SourceAmount, and key 3 the amount
    // received, DestAmount.
    retMoneyExchangeCalcField->Enums.AddEnum(QStringLiteral("0"), KTr("Курс"));
    retMoneyExchangeCalcField->Enums.AddEnum(QStringLiteral("1"), KTr("Комиссия"));
    retMoneyExchangeCalcField->Enums.AddEnum(QStringLiteral("2"), KTr("Отдано"));
    retMoneyExchangeCalcField->Enums.AddEnum(QStringLiteral("3"), KTr("Получено"));
    TdmRegistryTypes *types = dmRegistryTypes();
    TdmVLRegistryTypes *vlTypes = dmVLRegistryTypes();
    // These are references to members of the other modules, not copies, so they rely on those
    // modules staying alive while the attributes are added.
    const auto &account = DataModule<TdmAccountRegistry>()->rrtAccount;
    const auto &sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign;
    const auto &comm = DataModule<TdmCommodityRegistry>()->rrtCommodityName;
    AddRegistryAttr(riRepository, QStringLiteral("CalcField"), KTr("Вычислимое поле"), retMoneyExchangeCalcField)->Hidden =
        true;
    AddRegistryAttr(riRepository, QStringLiteral("FeeType"), KTr("Тип комиссии"), vlTypes->retFeeType)->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Dest"), KTr("Куда"), account);
    AddRegistryAttr(riRepository, QStringLiteral("Source"), KTr("Откуда"), account);
    AddRegistryAttr(riRepository, QStringLiteral("DestAmount"), KTr("Получено"), types->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("SourceAmount"), KTr("Отдано"), types->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("Fee"), KTr("Комиссия"), types->rfMoney);
    // Each side has its own currency, both using the same currency sign lookup.
    AddRegistryAttr(riRepository, QStringLiteral("DestMoneyType"), KTr("Валюта (получ.)"), sign);
    AddRegistryAttr(riRepository, QStringLiteral("SourceMoneyType"), KTr("Валюта (потр.)"), sign);
    // The date and, further down, the user are marked to be skipped on copying.
    AddRegistryAttr(riRepository, QStringLiteral("ExchangeDate"), KTr("Дата"))->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("FeeComm"), KTr("Статья комиссии"), comm);
    AddRegistryAttr(riRepository, QStringLiteral("Comm"), KTr("Статья"), comm);
    AddRegistryAttr(riRepository, QStringLiteral("FeePercent"), KTr("Комиссия, %"));
    // The rate and its inverse have four digits where sums use the money format.
    AddRegistryAttr(riRepository, QStringLiteral("InvRate"), KTr("Обр. курс"), types->rfRatio4Digits);
    AddRegistryAttr(riRepository, QStringLiteral("Rate"), KTr("Курс"), types->rfRatio4Digits);
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(riRepository, QStringLiteral("TradePlace"), KTr("Место обмена"),
                    DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    AddRegistryAttr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"),
                    DataModule<TdmUserVLRegistry>()->rrtUserVLName)
        ->SkipOnCopy = true;
}

// Replaces the type of FeePercent, which the constructor added without one. This comes before the
// base's own step, so that step already sees the final type. If the attribute is not found,
// nothing is changed.
void TdmMoneyExchangeRegistry::AfterConstruction()
{
    // The fee's percent shows as the transfers' percents do.
    if (TRegistryAttr *fee = riRepository->FindAttr(QStringLiteral("FeePercent")))
        fee->SetAttrType(dmVLRegistryTypes()->Percentage);
    TdmRegistryItem::AfterConstruction();
}

namespace {
// The comma expression calls the registration for its effect and yields true for the constant.
const bool UVLMoneyExchangeRegistryRegistered = (RegisterDataModule<TdmMoneyExchangeRegistry>(), true);
} // namespace
