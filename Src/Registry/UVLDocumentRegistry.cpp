/*
 * Describes income and expense documents, their lines and commodity prices to the registry. The
 * constructors run from the base down: shared attributes come first, then the concrete class ties
 * the description to its stored class with DescribeStoredClass, sets icons and adds or adjusts
 * what is peculiar to it. References to commodities, accounts, currencies, organizations and users
 * use types owned by the reference book modules, fetched through DataModule. Line modules and
 * document modules form two separate chains joined by no code here, so a change common to both has
 * to be made twice.
 */
#include "UVLDocumentRegistry.h"

#include "UKAttrInfo.h"
#include "UKTranslate.h"
#include "UVLCommPrice.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLRefBookRegistry.h"

TdmContentItemRegistry::TdmContentItemRegistry()
{
    TdmRegistryTypes *types = dmRegistryTypes();
    AddRegistryAttr(riRepository, QStringLiteral("Comm"), KTr("Статья"), DataModule<TdmCommodityRegistry>()->rrtCommodityName);
    // Price and quantity are hidden, while the total stays visible. Price has the two-digit ratio
    // format here, but the money format in TdmCommPriceRegistry.
    AddRegistryAttr(riRepository, QStringLiteral("Price"), KTr("Цена"), types->rfRatio2Digits)->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Qty"), KTr("Кол-во"), types->rfRatio2Digits)->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Total"), KTr("Сумма"), types->rfMoney);
}

TdmEarnSpendItemRegistry::TdmEarnSpendItemRegistry(const QString &tradePlaceCaption)
{
    // Captioned as the unit of measure, so it takes the commodity module's unit type lookup and
    // not the name lookup used for Comm.
    AddRegistryAttr(riRepository, QStringLiteral("Comm2"), KTr("Ед. изм."),
         DataModule<TdmCommodityRegistry>()->rrtCommodityUnitType)
        ->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечания"));
    // The caption depends on the kind of line: income lines pass the source, expense lines the
    // place of purchase. The lookup is the same organization list for both.
    AddRegistryAttr(riRepository, QStringLiteral("TradePlace"), tradePlaceCaption,
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    AddRegistryAttr(riRepository, QStringLiteral("Idx"), KTr("№"))->Hidden = true;
}

// The document-wide counterpart of a line's TradePlace. Incomes and expenses pass the same caption
// here as their lines do, so both levels read alike.
TdmEarnSpendRegistry::TdmEarnSpendRegistry(const QString &tradePlaceCaption)
{
    AddRegistryAttr(riRepository, QStringLiteral("CommonTradePlace"), tradePlaceCaption,
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
}

// The reference type is made in the initializer list, before the body adds TransferDate, so at
// that moment the attribute is known by name only. The name given there must stay equal to the one
// added below.
TdmTransferRegistry::TdmTransferRegistry(const QString &tradePlaceCaption)
    : TdmEarnSpendRegistry(tradePlaceCaption)
    , rrtTransfer(MakeReferenceType(riRepository, QStringLiteral("TransferDate")))
{
    TdmRegistryTypes *types = dmRegistryTypes();
    AddRegistryAttr(riRepository, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(riRepository, QStringLiteral("Total"), KTr("Сумма"), types->rfMoney);
    // The total before discount is hidden, so the visible sum is Total.
    AddRegistryAttr(riRepository, QStringLiteral("TotalItems"), KTr("Итого без скидки"), types->rfMoney)->Hidden = true;
    // The date and the user belong to the particular document, so both are marked to be skipped on
    // copying.
    AddRegistryAttr(riRepository, QStringLiteral("TransferDate"), KTr("Дата"))->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("UserVL"), KTr("Пользователь"),
                    DataModule<TdmUserVLRegistry>()->rrtUserVLName)
        ->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечания"));
}

TdmIncomeRegistry::TdmIncomeRegistry()
    : TdmTransferRegistry(KTr("Источник"))
{
    DescribeStoredClass(*this, TIncome::StoredClass(), KTr("Доход"), KTr("Доходы"));
    // The icon name must be one registered as a kernel image; UVLImages.cpp registers Income and
    // Expense.
    riRepository->ObjectSmallIcon = QStringLiteral("Income");
    riRepository->ObjectLargeIcon = QStringLiteral("Income");
}

TdmExpenseRegistry::TdmExpenseRegistry()
    : TdmTransferRegistry(KTr("Место покупки"))
{
    DescribeStoredClass(*this, TExpense::StoredClass(), KTr("Расход"), KTr("Расходы"));
    riRepository->ObjectSmallIcon = QStringLiteral("Expense");
    riRepository->ObjectLargeIcon = QStringLiteral("Expense");
    // Discounts exist for expenses only. The amount is visible; the percent, the type and the flag
    // that the price already includes it are hidden.
    AddRegistryAttr(riRepository, QStringLiteral("Disc"), KTr("Скидка"), dmRegistryTypes()->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("DiscInPrice"), KTr("Скидка учтена в цене"))->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("DiscPercent"), KTr("Скидка, %"))->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("DiscType"), KTr("Тип скидки"))->Hidden = true;
}

TdmIncomeItemRegistry::TdmIncomeItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Источник"))
{
    DescribeStoredClass(*this, TIncomeItem::StoredClass(), KTr("Элемент дохода"), KTr("Элементы дохода"));
    // The base has already added both attributes, or there would be nothing to find. They keep
    // their Hidden mark and get SkipOnCopy as well, which expense lines do not.
    ExistingRegistryAttr(riRepository, QStringLiteral("Price"))->SkipOnCopy = true;
    ExistingRegistryAttr(riRepository, QStringLiteral("Qty"))->SkipOnCopy = true;
}

TdmExpenseItemRegistry::TdmExpenseItemRegistry()
    : TdmEarnSpendItemRegistry(KTr("Место покупки"))
{
    DescribeStoredClass(*this, TExpenseItem::StoredClass(), KTr("Элемент расхода"), KTr("Элементы расхода"));
}

TdmCommPriceRegistry::TdmCommPriceRegistry()
{
    DescribeStoredClass(*this, TCommPrice::StoredClass(), KTr("Цена товара"), KTr("Цены товаров"));
    // The same lookup as for a line's Comm, but captioned as goods instead of an item of income or
    // expense.
    AddRegistryAttr(riRepository, QStringLiteral("Comm"), KTr("Товар"), DataModule<TdmCommodityRegistry>()->rrtCommodityName);
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(riRepository, QStringLiteral("Price"), KTr("Цена"), dmRegistryTypes()->rfMoney);
    AddRegistryAttr(riRepository, QStringLiteral("TradePlace"), KTr("Организация"),
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    AddRegistryAttr(riRepository, QStringLiteral("PriceDate"), KTr("Дата"));
}

namespace {
// Runs once at static initialization; a new concrete document or line class must be added here.
const bool UVLDocumentRegistryRegistered = [] {
    RegisterDataModule<TdmCommPriceRegistry>();
    RegisterDataModule<TdmIncomeItemRegistry>();
    RegisterDataModule<TdmExpenseItemRegistry>();
    RegisterDataModule<TdmIncomeRegistry>();
    RegisterDataModule<TdmExpenseRegistry>();
    return true;
}();
} // namespace
