/*
 * Checks the registries that hold the captions, types and flags of the program's modules and their
 * attributes. The larger tests are tables of expected values, looked up by name in GetRegistry()
 * or, for default settings, in GetDefaultSettingsNodeRegistry(). Attribute types are objects held
 * by the data modules, so they are compared by address. The last test puts the registry to use: it
 * copies objects with AssignFrom and builds a display text from a registry item.
 */
#include "../Classes/FinanceTestEnv.h"
#include "UKDefaultSettingsNodeRegistry.h"
#include "UKObjectDisplayStr.h"
#include "UKRegistryTypes.h"
#include "UVLCommodity.h"
#include "UVLCreditRegistry.h"
#include "UVLDocumentRegistry.h"
#include "UVLExpensePlan.h"
#include "UVLIncomeExpensePlanRegistry.h"
#include "UVLMoneyExchangeRegistry.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"
#include "UVLStoredReportDlgRegistry.h"
#include "UVLStoredReportRegistry.h"
#include "UVLTransactionRegistry.h"

namespace {

// Adds nothing to the household fixture; it only gives these tests a suite name of their own.
class FinanceRegistry : public THouseholdDbTest
{
};

TEST_F(FinanceRegistry, EveryModuleIsBoundWithItsCaptions)
{
    // Object is compared with the item's ObjectName, the caption of a single object, and List with
    // its RepositoryCaption, the caption of the whole list.
    const struct
    {
        const char *Repository, *Object, *List;
    } items[] = {
        {"MoneyTransfer", "Перевод", "Переводы"},
        {"MoneyTransferPlan", "Шаблон перевода", "Шаблоны переводов"},
        {"MoneyExchange", "Обмен валюты", "Обмены валюты"},
        {"MoneyTypeRate", "Курс валюты", "Курсы валют"},
        {"AccountTotalByDate", "Остаток на счете", "Остатки на счетах"},
        {"IncomePlan", "Шаблон дохода", "Шаблоны доходов"},
        {"ExpensePlan", "Шаблон расхода", "Шаблоны расходов"},
        {"IncomePlanItem", "Элемент шаблона дохода", "Элементы шаблонов доходов"},
        {"ExpensePlanItem", "Элемент шаблона расхода", "Элементы шаблонов расходов"},
        {"StoredReport", "Сохраненный отчет", "Сохраненные отчеты"},
        {"Borrowing", "Кредит", "Кредиты (я должен)"},
        {"Lending", "Займ", "Займы (мне должны)"},
        {"BorrowingPayment", "Платеж по кредиту", "Платежи по кредитам"},
        {"LendingPayment", "Платеж по займу", "Платежи по займам"},
    };
    for (const auto &i : items) {
        // All rows pass through the same lines, so the trace is what tells which repository
        // failed.
        SCOPED_TRACE(i.Repository);
        const TRegistryItem *item = GetRegistry().FindItem(i.Repository);
        // The next lines read through the pointer, so a missing item must end the test here, and
        // the rows after it go unchecked. A wrong caption is only an EXPECT, and the loop goes on.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ObjectName, QString::fromUtf8(i.Object));
        EXPECT_EQ(item->RepositoryCaption, QString::fromUtf8(i.List));
    }
    // An empty Caption expects the settings node to have no caption; it does not switch the check
    // off. A node has one row for each attribute to be checked, so Borrowing stands here twice.
    const struct
    {
        const char *Node, *Caption, *Attr, *AttrCaption;
    } nodes[] = {
        {"Account", "", "Comm", "Статья нач. остатков"},
        {"Borrowing", "Кредиты (я должен)", "Comm", "Статья зачисления"},
        {"Borrowing", "Кредиты (я должен)", "InterestComm", "Статья пользования"},
        {"Lending", "Займы (мне должны)", "Account", "Счет списания"},
        {"Income", "", "Account", "Счет"},
        {"Expense", "", "Account", "Счет"},
        {"IncomePlan", "", "Account", "Счет"},
        {"ExpensePlan", "", "Account", "Счет"},
        {"MoneyExchange", "", "ExchangePlace", "Место обмена"},
        {"MoneyTransfer", "", "CalcField", "Вычислимое поле"},
        {"TransactionColor", "Цвета операций", "CreditInterestColor", "Обслуживание кредитов и займов"},
    };
    for (const auto &n : nodes) {
        SCOPED_TRACE(n.Node);
        // This is a registry apart from GetRegistry(), with items of its own. Borrowing is found
        // in both, and each has to be bound separately.
        const TRegistryItem *item = GetDefaultSettingsNodeRegistry().FindItem(n.Node);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->RepositoryCaption, QString::fromUtf8(n.Caption));
        // A missing attribute would come back as null, so this must pass before its caption is
        // read.
        ASSERT_NE(item->FindAttr(n.Attr), nullptr);
        EXPECT_EQ(item->FindAttr(n.Attr)->Caption, QString::fromUtf8(n.AttrCaption));
    }
    // The lists without a table of their own stay out of the registry.
    EXPECT_EQ(GetRegistry().FindItem(""), nullptr);
    // The item lives in its data module and has a caption but belongs to no registry, so code that
    // needs it has to go through the data module.
    EXPECT_EQ(DataModule<TdmTransactionRegistry>()->riRepository->Registry(), nullptr);
    EXPECT_EQ(DataModule<TdmTransactionRegistry>()->riRepository->RepositoryCaption, "Сводный список");
}

TEST_F(FinanceRegistry, AttributesHaveTheirCaptionsTypesAndFlags)
{
    // The table below compares these pointers by address. A different type object would fail even
    // if it formatted values in the same way.
    TdmRegistryTypes *types = dmRegistryTypes();
    const TRegistryAttrType *money = types->rfMoney.get();
    const TRegistryAttrType *ratio4 = types->rfRatio4Digits.get();
    const TRegistryAttrType *percentage = dmVLRegistryTypes()->Percentage.get();
    const TRegistryAttrType *account = DataModule<TdmAccountRegistry>()->rrtAccount.get();
    const TRegistryAttrType *sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign.get();
    const TRegistryAttrType *user = DataModule<TdmUserVLRegistry>()->rrtUserVLName.get();
    const TRegistryAttrType *comm = DataModule<TdmCommodityRegistry>()->rrtCommodityName.get();
    // A null Type expects the attribute to have no type object; it does not mean that the type is
    // left out of the check. SkipOnCopy is expected for values tied to one record, such as the
    // date, the user or a loan's balance. Captions go by owner: UpdatePrices speaks of prices in
    // ExpensePlan but of sums in IncomePlan.
    const struct
    {
        const char *Repository, *Attr, *Caption;
        const TRegistryAttrType *Type;
        bool Hidden, SkipOnCopy;
    } attrs[] = {
        {"MoneyTransfer", "Amount", "Снято", money, false, false},
        {"MoneyTransfer", "CalcField", "Вычислимое поле", DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField.get(), true, false},
        {"MoneyTransfer", "Source", "Откуда", account, false, false},
        {"MoneyTransfer", "FeeComm", "Статья комиссии", comm, false, false},
        {"MoneyTransfer", "FeeDestPercent", "Комиссия, % от начислено", percentage, false, false},
        {"MoneyTransfer", "TransferDate", "Дата", nullptr, false, true},
        {"MoneyTransfer", "UserVL", "Пользователь", user, false, true},
        {"MoneyTransferPlan", "Name", "Название", DataModule<TdmMoneyTransferPlanRegistry>()->rsName.get(), false, false},
        {"MoneyExchange", "ExchangeDate", "Дата", nullptr, false, true},
        {"MoneyExchange", "InvRate", "Обр. курс", ratio4, false, false},
        {"MoneyExchange", "SourceMoneyType", "Валюта (потр.)", sign, false, false},
        {"MoneyExchange", "UserVL", "Пользователь", user, false, true},
        {"MoneyTypeRate", "EffInvRate", "Обратный курс", ratio4, false, false},
        {"MoneyTypeRate", "BuyMoneyType", "Покупаем", DataModule<TdmMoneyTypeRegistry>()->rrtMoneyType.get(), false, false},
        {"AccountTotalByDate", "Total", "Баланс", money, false, false},
        {"ExpensePlan", "Description", "Описание", nullptr, true, false},
        {"ExpensePlan", "UpdatePrices", "Поддерживать цены в актуальном состоянии", nullptr, false, false},
        {"IncomePlan", "UpdatePrices", "Поддерживать суммы в актуальном состоянии", nullptr, false, false},
        {"IncomePlan", "CommonTradePlace", "Источник", DataModule<TdmOrganizationRegistry>()->rrtOrganization.get(), false, false},
        {"ExpensePlanItem", "TradePlace", "Место покупки", DataModule<TdmOrganizationRegistry>()->rrtOrganization.get(), false, false},
        {"IncomePlanItem", "Comm2", "Ед. изм.", DataModule<TdmCommodityRegistry>()->rrtCommodityUnitType.get(), true, false},
        {"Borrowing", "Balance", "Остаток долга", money, false, true},
        {"Borrowing", "IsClosed", "Закрыт", nullptr, true, true},
        {"Borrowing", "Account", "Счет зачисления", account, false, false},
        {"Lending", "Organization", "Должник", DataModule<TdmOrganizationRegistry>()->rrtOrganization.get(), false, false},
        {"Lending", "CreditSum", "Сумма займа", money, false, false},
        {"Lending", "Periodicity", "Периодичность", DataModule<TdmLendingRegistry>()->retPeriodicity.get(), false, false},
        {"BorrowingPayment", "TotalPaid", "Сумма платежа", money, true, false},
        {"LendingPayment", "Status", "Статус", DataModule<TdmLendingPaymentRegistry>()->retCreditPaymentStatus.get(), false, false},
        {"StoredReport", "ReportFilter", "Фильтр", nullptr, true, false},
        {"StoredReport", "Parent", "Группа", DataModule<TdmStoredReportGroupRegistry>()->rrtStoredReportGroup.get(), false, false},
        {"Income", "UserVL", "Пользователь", user, false, true},
        {"Commodity", "Prices", "Цены", nullptr, false, true},
    };
    for (const auto &a : attrs) {
        // Names such as Account or UserVL occur in several repositories, so the trace joins both
        // parts, as in MoneyTransfer.Amount.
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(a.Repository, a.Attr).toStdString());
        const TRegistryAttr *attr = GetRegistry().FindAttr(a.Repository, a.Attr);
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->Caption, QString::fromUtf8(a.Caption));
        EXPECT_EQ(attr->AttrType(), a.Type);
        EXPECT_EQ(attr->Hidden, a.Hidden);
        EXPECT_EQ(attr->SkipOnCopy, a.SkipOnCopy);
    }
}

TEST_F(FinanceRegistry, FeeTypesPercentagesAndTheReportTypesOfTheSaveableDialogs)
{
    const TRegistryAttr *transferFee = GetRegistry().FindAttr("MoneyTransferPlan", "FeeType");
    const TRegistryAttr *exchangeFee = GetRegistry().FindAttr("MoneyExchange", "FeeType");
    // Transfers and exchanges share the values 0 and 1, but 0 reads differently, because a
    // transfer must say which of its two amounts the percentage is taken of. Value 2 exists for
    // transfers only, so an exchange gives back the empty default passed in.
    const struct
    {
        int Value;
        const char *Transfer, *Exchange;
    } fees[] = {{0, "% от снято", "%"}, {1, "Сумма", "Сумма"}, {2, "% от начислено", ""}};
    for (const auto &f : fees) {
        EXPECT_EQ(transferFee->DisplayTextOrDefault(f.Value, QString()), QString::fromUtf8(f.Transfer));
        EXPECT_EQ(exchangeFee->DisplayTextOrDefault(f.Value, QString()), QString::fromUtf8(f.Exchange));
    }
    // Five attributes from four repositories must format alike, with two decimals, a comma and the
    // percent sign: 12.5 gives 12,50%. Null gives an empty text and not 0,00%, so an unset
    // percentage can be told from zero.
    for (const auto &[repository, attr] : {std::pair{"MoneyTransfer", "FeePercent"}, std::pair{"MoneyTransfer", "FeeDestPercent"},
                                          std::pair{"Borrowing", "InterestRate"}, std::pair{"Lending", "InterestRate"},
                                          std::pair{"Organization", "ExchangeFee"}}) {
        SCOPED_TRACE(attr);
        const TRegistryAttr *a = GetRegistry().FindAttr(repository, attr);
        EXPECT_EQ(a->DisplayTextOrDefault(12.5, QString()), "12,50%");
        EXPECT_EQ(a->DisplayTextOrDefault(TVariant::Null(), QString()), "");
    }
    const TRegistryAttr *reportType = GetRegistry().FindAttr("StoredReport", "ReportType");
    // The report types are compared with the dialog registry by number, so a dialog added to one
    // side only makes this fail. The two lines after it check the texts of single dialogs.
    EXPECT_EQ(DataModule<TdmStoredReportRegistry>()->retReportType->Enums.Count(), GetStoredReportDlgRegistry().Count());
    EXPECT_EQ(reportType->DisplayTextOrDefault("IncomeExpenseDetailedReportDlg", QString()), "Доходы и расходы детально");
    EXPECT_EQ(reportType->DisplayTextOrDefault("CashFlowReportDlg", QString()), "Денежный поток");
    // A dialog not built as a saveable one has no type.
    EXPECT_EQ(reportType->DisplayTextOrDefault("NoSuchReportDlg", QString()), "");
    EXPECT_EQ(GetRegistry().FindAttr("Lending", "InterestType")->DisplayTextOrDefault(3, QString()), "С выплатой %");
}

TEST_F(FinanceRegistry, LinesInListOfferTheLineColumnsAfterTheirOwn)
{
    // Taken straight from its data module and not searched for by name in the registry.
    const TRegistryItemPtr &item = DataModule<TdmTransferItemInListRegistry>()->riRepository;
    QStringList names;
    QList<bool> hidden;
    // Names and flags are gathered in one pass, so the same position in both lists belongs to the
    // same attribute.
    for (int i = 0; i < item->Attrs().Count(); ++i) {
        names << item->Attrs().GetAttr(i)->AttrName();
        hidden << item->Attrs().GetAttr(i)->Hidden;
    }
    // The lists are compared position by position, so the order counts. The operation's columns,
    // Account to UserVL, come first, and the line's columns, Comm to Idx, follow.
    EXPECT_EQ(names, (QStringList{"Account", "MoneyType", "TransferDate", "TransferItemType", "UserVL", "Comm", "Price",
                                  "Qty", "Total", "Comm2", "Remarks", "TradePlace", "Idx"}));
    // Only Idx, the last one, is hidden. Price is visible here although ExpenseItem hides it, so
    // the list needs flags of its own; changing a shared attribute would alter the line module
    // too.
    EXPECT_EQ(hidden, (QList<bool>{false, false, false, false, false, false, false, false, false, false, false, false,
                                   true}));
    EXPECT_EQ(item->FindAttr("TradePlace")->Caption, TdmTransferItemInListRegistry::LineTradePlaceCaption());
    EXPECT_EQ(item->FindAttr("TradePlace")->Caption, "Организация");
    EXPECT_EQ(item->FindAttr("TransferItemType")->DisplayTextOrDefault(1, QString()), "Расход");
    // Compared by address: the price must use the shared type with two digits.
    EXPECT_EQ(item->FindAttr("Price")->AttrType(), dmRegistryTypes()->rfRatio2Digits.get());
    // The line module keeps its own flags.
    EXPECT_TRUE(GetRegistry().FindAttr("ExpenseItem", "Price")->Hidden);
}

TEST_F(FinanceRegistry, CopiesAndDisplayTextsPassOverAttributesTheClassLacks)
{
    TCommodity src;
    src.SetAttrValue("Name", "Хлеб");
    // Set so that the copy can show what was left behind. After AssignFrom its DefaultQty must
    // equal that of a new TCommodity, while Remarks does come across.
    src.SetAttrValue("DefaultQty", 2.0);
    src.SetAttrValue("Remarks", "Белый");
    src.Save();
    // Makes sure the registry lists Prices for this class. Otherwise the copy below would not meet
    // that attribute, and the test would pass without trying anything.
    ASSERT_NE(GetRegistry().FindAttr("Commodity", "Prices"), nullptr);
    auto copy = std::make_unique<TCommodity>();
    copy->AssignFrom(src);
    EXPECT_EQ(copy->Remarks, "Белый");
    EXPECT_EQ(copy->DefaultQty, TCommodity().DefaultQty);

    TExpensePlan plan;
    plan.SetAttrValue("Name", "Продукты");
    plan.SetAttrValue("Account", A);
    // The plan is not saved in this test, so the 12 in its display text has to come from this one
    // item in memory.
    static_cast<TEarnSpendItem *>(plan.Items->Add())->SetAttrValue("Total", 12.0);
    // The display text ends with the money type's sign, which is stored in the database. It is set
    // here so that the expected text does not depend on what the fixture put there.
    Exec("UPDATE MoneyType SET Sign = 'р.' WHERE Id = ?", {Rub});
    TExpensePlan planCopy;
    planCopy.AssignFrom(plan);
    EXPECT_EQ(planCopy.Name, "Продукты");
    TCoatedObjectDisplayAdapter adapter(&plan);
    TObjectDisplayStr display(GetRegistry().FindItem("ExpensePlan"));
    // The name comes first, then the total in brackets with two decimals and the sign: 12.0
    // becomes 12,00 р.
    EXPECT_EQ(display.Format(adapter), "Продукты (12,00 р.)");
}

} // namespace
