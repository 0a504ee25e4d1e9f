#include "UVLDocumentRegistry.h"

#include "UKAttrInfo.h"
#include "UKTranslate.h"
#include "UVLCommPrice.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLRefBookRegistry.h"

namespace {

void Describe(TdmRegistryItem &dm, const TStoredRecordClass *cls, const QString &objectName,
              const QString &listCaption)
{
    dm.riRepository->SetRepositoryName(cls->GetTableName());
    dm.riRepository->SetRepositoryLookup(std::make_shared<TStoredClassLookup>(cls));
    dm.riRepository->ObjectName = objectName;
    dm.riRepository->RepositoryCaption = listCaption;
}

TRegistryAttr *Attr(const TRegistryItemPtr &item, const QString &name, const QString &caption,
                    const TRegistryAttrTypePtr &type = nullptr)
{
    TRegistryAttr *a = item->Attrs().AddAttr(name, caption);
    if (type)
        a->SetAttrType(type);
    return a;
}

TRegistryAttr *Existing(const TRegistryItemPtr &item, const QString &name)
{
    TRegistryAttr *a = item->FindAttr(name);
    KernelAssert(a != nullptr, QStringLiteral("No registry attribute ") + name);
    return a;
}

} // namespace

TdmContentItemRegistry::TdmContentItemRegistry()
{
    TdmRegistryTypes *types = dmRegistryTypes();
    Attr(riRepository, QStringLiteral("Comm"), KTr("Статья"), DataModule<TdmCommodityRegistry>()->rrtCommodityName);
    Attr(riRepository, QStringLiteral("Price"), KTr("Цена"), types->rfRatio2Digits)->Hidden = true;
    Attr(riRepository, QStringLiteral("Qty"), KTr("Кол-во"), types->rfRatio2Digits)->Hidden = true;
    Attr(riRepository, QStringLiteral("Total"), KTr("Сумма"), types->rfMoney);
}

TdmEarnSpendItemRegistry::TdmEarnSpendItemRegistry(const QString &tradePlaceCaption)
{
    Attr(riRepository, QStringLiteral("Comm2"), KTr("Ед. изм."),
         DataModule<TdmCommodityRegistry>()->rrtCommodityUnitType)
        ->Hidden = true;
    Attr(riRepository, QStringLiteral("Remarks"), KTr("Примечания"));
    Attr(riRepository, QStringLiteral("TradePlace"), tradePlaceCaption,
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    Attr(riRepository, QStringLiteral("Idx"), KTr("№"))->Hidden = true;
}

TdmEarnSpendRegistry::TdmEarnSpendRegistry(const QString &tradePlaceCaption)
{
    Attr(riRepository, QStringLiteral("CommonTradePlace"), tradePlaceCaption,
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
}

TdmTransferRegistry::TdmTransferRegistry(const QString &tradePlaceCaption)
    : TdmEarnSpendRegistry(tradePlaceCaption)
    , rrtTransfer(MakeReferenceType(riRepository, QStringLiteral("TransferDate")))
{
    TdmRegistryTypes *types = dmRegistryTypes();
    Attr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    Attr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    Attr(riRepository, QStringLiteral("Total"), KTr("Сумма"), types->rfMoney);
    Attr(riRepository, QStringLiteral("TotalItems"), KTr("Итого без скидки"), types->rfMoney)->Hidden = true;
    Attr(riRepository, QStringLiteral("TransferDate"), KTr("Дата"))->SkipOnCopy = true;
    // The users' module brings the reference type of UserVL.
    Attr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"))->SkipOnCopy = true;
    Attr(riRepository, QStringLiteral("Remarks"), KTr("Примечания"));
}

TdmIncomeRegistry::TdmIncomeRegistry()
    : TdmTransferRegistry(KTr("Источник"))
{
    Describe(*this, TIncome::StoredClass(), KTr("Доход"), KTr("Доходы"));
    riRepository->ObjectSmallIcon = QStringLiteral("Income");
    riRepository->ObjectLargeIcon = QStringLiteral("Income");
}

TdmExpenseRegistry::TdmExpenseRegistry()
    : TdmTransferRegistry(KTr("Место покупки"))
{
    Describe(*this, TExpense::StoredClass(), KTr("Расход"), KTr("Расходы"));
    riRepository->ObjectSmallIcon = QStringLiteral("Expense");
    riRepository->ObjectLargeIcon = QStringLiteral("Expense");
    Attr(riRepository, QStringLiteral("Disc"), KTr("Скидка"), dmRegistryTypes()->rfMoney);
    Attr(riRepository, QStringLiteral("DiscInPrice"), KTr("Скидка учтена в цене"))->Hidden = true;
    Attr(riRepository, QStringLiteral("DiscPercent"), KTr("Скидка, %"))->Hidden = true;
    Attr(riRepository, QStringLiteral("DiscType"), KTr("Тип скидки"))->Hidden = true;
}

TdmIncomeItemRegistry::TdmIncomeItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Источник"))
{
    Describe(*this, TIncomeItem::StoredClass(), KTr("Элемент дохода"), KTr("Элементы дохода"));
    Existing(riRepository, QStringLiteral("Price"))->SkipOnCopy = true;
    Existing(riRepository, QStringLiteral("Qty"))->SkipOnCopy = true;
}

TdmExpenseItemRegistry::TdmExpenseItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Место покупки"))
{
    Describe(*this, TExpenseItem::StoredClass(), KTr("Элемент расхода"), KTr("Элементы расхода"));
}

TdmCommPriceRegistry::TdmCommPriceRegistry()
{
    Describe(*this, TCommPrice::StoredClass(), KTr("Цена товара"), KTr("Цены товаров"));
    Attr(riRepository, QStringLiteral("Comm"), KTr("Товар"), DataModule<TdmCommodityRegistry>()->rrtCommodityName);
    Attr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    Attr(riRepository, QStringLiteral("Price"), KTr("Цена"), dmRegistryTypes()->rfMoney);
    Attr(riRepository, QStringLiteral("TradePlace"), KTr("Организация"),
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    Attr(riRepository, QStringLiteral("PriceDate"), KTr("Дата"));
}

namespace {
const bool Registered = [] {
    RegisterDataModule<TdmCommPriceRegistry>();
    RegisterDataModule<TdmIncomeItemRegistry>();
    RegisterDataModule<TdmExpenseItemRegistry>();
    RegisterDataModule<TdmIncomeRegistry>();
    RegisterDataModule<TdmExpenseRegistry>();
    return true;
}();
} // namespace
