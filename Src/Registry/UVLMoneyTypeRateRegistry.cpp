/*
 * Describes two stored classes for the registry, exchange rates and account balances by date,
 * giving their attributes captions and display types. The types come from the common registry
 * types and the reference book modules; neither module here offers a reference type of its own.
 * Both are registered during static initialization.
 */
#include "UVLMoneyTypeRateRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLAccountTotalByDate.h"
#include "UVLMoneyTypeRate.h"
#include "UVLRefBookRegistry.h"

TdmMoneyTypeRateRegistry::TdmMoneyTypeRateRegistry()
{
    DescribeStoredClass(*this, TMoneyTypeRate::StoredClass(), KTr("Курс валюты"), KTr("Курсы валют"));
    const auto &ratio = dmRegistryTypes()->rfRatio4Digits;
    // The reference type that shows a money type by Name; its sibling rrtMoneyTypeSign would show
    // the sign instead.
    const auto &moneyType = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyType;
    AddRegistryAttr(riRepository, QStringLiteral("RateDate"), KTr("Дата"));
    // EffRate and Rate carry the same caption, so a caption does not identify an attribute here;
    // use the name.
    AddRegistryAttr(riRepository, QStringLiteral("EffRate"), KTr("Курс"), ratio);
    AddRegistryAttr(riRepository, QStringLiteral("EffInvRate"), KTr("Обратный курс"), ratio);
    AddRegistryAttr(riRepository, QStringLiteral("Rate"), KTr("Курс"), ratio);
    AddRegistryAttr(riRepository, QStringLiteral("BuyMoneyType"), KTr("Покупаем"), moneyType);
    AddRegistryAttr(riRepository, QStringLiteral("SellMoneyType"), KTr("Продаем"), moneyType);
}

TdmAccountTotalByDateRegistry::TdmAccountTotalByDateRegistry()
{
    DescribeStoredClass(*this, TAccountTotalByDate::StoredClass(), KTr("Остаток на счете"), KTr("Остатки на счетах"));
    AddRegistryAttr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(riRepository, QStringLiteral("Total"), KTr("Баланс"), dmRegistryTypes()->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("TotalDate"), KTr("Дата"));
}

namespace {
const bool UVLMoneyTypeRateRegistryRegistered = [] {
    RegisterDataModule<TdmMoneyTypeRateRegistry>();
    RegisterDataModule<TdmAccountTotalByDateRegistry>();
    return true;
}();
} // namespace
