/*
 * Describes credits taken, loans given and the payments of both. Two base constructors do most of
 * the work: they fill the enumerations and add the attributes common to both directions. The
 * derived constructors run afterwards, name the stored class and, for loans given, replace
 * captions worded from the borrower's side. This only works in that order, since a caption can be
 * replaced only once its attribute exists. The four derived modules are registered during static
 * initialisation.
 */
#include "UVLCreditRegistry.h"

#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLCredit.h"
#include "UVLRefBookRegistry.h"
#include "UVLRegistryTypes.h"

namespace {

// The value of a text is its index written as a decimal string, so the order of the lists below is
// part of their meaning. Putting a text in the middle would make the later numbers stand for other
// texts.
void AddEnums(TRegistryEnumType &type, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        type.Enums.AddEnum(QString::number(i), texts.at(i));
}

void SetCaption(const TRegistryItemPtr &item, const QString &name, const QString &caption)
{
    // The result is used without a check, so the name must be that of an attribute already added,
    // here by the base constructor.
    ExistingRegistryAttr(item, name)->Caption = caption;
}

} // namespace

TdmCreditRegistry::TdmCreditRegistry()
{
    riRepository->ObjectDisplayStr = QStringLiteral("[name]");
    // "0" is annuity, "1" differentiated, "2" with capitalisation and "3" with interest paid out.
    AddEnums(*retInterestType, {KTr("Аннуитетный"), KTr("Дифференцированный"), KTr("С капитализацией"),
                                KTr("С выплатой %")});
    AddEnums(*retCreditInterestBase, {KTr("По дням"), KTr("По периодам")});
    // "0" is automatic, "1" incorrect and "2" edited by hand.
    AddEnums(*retCreditPaymentsState, {KTr("Авто"), KTr("Некорректен"), KTr("Отредактирован")});
    // Counts from "0" for once: "1" daily, "2" weekly, "3" monthly, "4" yearly, "5" free. The
    // budget periods have no "once" but a quarter, so "2" is a month there and a week here.
    AddEnums(*retPeriodicity, {KTr("Один раз"), KTr("Ежедневно"), KTr("Еженедельно"), KTr("Ежемесячно"),
                               KTr("Ежегодно"), KTr("Произвольно")});
    TdmRegistryTypes *types = dmRegistryTypes();
    const TRegistryItemPtr &r = riRepository;
    // The add call returns the new attribute, which allows a flag to be set in the same statement.
    // SkipOnCopy is set on the balance, the issue date, the user and the closed flag, which belong
    // to one particular credit.
    AddRegistryAttr(r, QStringLiteral("Balance"), KTr("Остаток долга"), types->rfMoney)->SkipOnCopy = true;
    AddRegistryAttr(r, QStringLiteral("CreditDate"), KTr("Дата выдачи"))->SkipOnCopy = true;
    AddRegistryAttr(r, QStringLiteral("CreditSum"), KTr("Сумма кредита"), types->rfMoney);
    AddRegistryAttr(r, QStringLiteral("PaymentBaseSum"), KTr("Базовый платеж"), types->rfMoney);
    // Worded for money received; the lending module replaces this caption and those of the item,
    // the sum and the organization.
    AddRegistryAttr(r, QStringLiteral("Account"), KTr("Счет зачисления"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(r, QStringLiteral("Comm"), KTr("Статья зачисления"),
                    DataModule<TdmCommodityRegistry>()->rrtCommodityName);
    AddRegistryAttr(r, QStringLiteral("Organization"), KTr("Кредитор"),
                    DataModule<TdmOrganizationRegistry>()->rrtOrganization);
    AddRegistryAttr(r, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign);
    AddRegistryAttr(r, QStringLiteral("UserVL"), KTr("Пользователь"), DataModule<TdmUserVLRegistry>()->rrtUserVLName)
        ->SkipOnCopy = true;
    AddRegistryAttr(r, QStringLiteral("InterestType"), KTr("Тип платежа"), retInterestType);
    AddRegistryAttr(r, QStringLiteral("PaymentsState"), KTr("Состояние графика платежей"), retCreditPaymentsState)
        ->Hidden = true;
    AddRegistryAttr(r, QStringLiteral("InterestBase"), KTr("База начисления процентов"), retCreditInterestBase);
    AddRegistryAttr(r, QStringLiteral("Periodicity"), KTr("Периодичность"), retPeriodicity);
    // Held in a variable because two flags are set; the chained form used elsewhere has room for
    // one.
    TRegistryAttr *closed = AddRegistryAttr(r, QStringLiteral("IsClosed"), KTr("Закрыт"));
    closed->Hidden = true;
    closed->SkipOnCopy = true;
    AddRegistryAttr(r, QStringLiteral("LockAutoCalcPayment"), KTr("Пересчет размера платежа заблокирован"))->Hidden =
        true;
    // The percentage type comes from the dmVLRegistryTypes module, while the money type comes from
    // dmRegistryTypes.
    AddRegistryAttr(r, QStringLiteral("InterestRate"), KTr("Процентная ставка"), dmVLRegistryTypes()->Percentage);
    AddRegistryAttr(r, QStringLiteral("CloseDate"), KTr("Дата погашения"));
    AddRegistryAttr(r, QStringLiteral("PeriodicityDays"), KTr("Интервал, дней"));
    AddRegistryAttr(r, QStringLiteral("PaymentCount"), KTr("Количество платежей"));
    AddRegistryAttr(r, QStringLiteral("AutoBuildPayments"), KTr("Автоматическое построение графика платежей"));
    AddRegistryAttr(r, QStringLiteral("Remarks"), KTr("Примечания"));
    // Case-insensitive, so that saves write the upper-case mirror.
    AddRegistryAttr(r, QStringLiteral("Name"), KTr("Название"), rsName);
}

TdmBorrowingRegistry::TdmBorrowingRegistry()
{
    // The base captions already suit a borrower, so nothing is replaced here.
    DescribeStoredClass(*this, TBorrowing::StoredClass(), KTr("Кредит"), KTr("Кредиты (я должен)"));
    riRepository->ObjectSmallIcon = QStringLiteral("Borrowing");
}

TdmLendingRegistry::TdmLendingRegistry()
{
    DescribeStoredClass(*this, TLending::StoredClass(), KTr("Займ"), KTr("Займы (мне должны)"));
    riRepository->ObjectSmallIcon = QStringLiteral("Lending");
    // The base constructor has added these four attributes, so they can be looked up now. For
    // example, Account changes from the account credited to the account debited, and Organization
    // from creditor to debtor. Renaming one of them in the base means renaming it here too.
    SetCaption(riRepository, QStringLiteral("Account"), KTr("Счет списания"));
    SetCaption(riRepository, QStringLiteral("Comm"), KTr("Статья списания"));
    SetCaption(riRepository, QStringLiteral("CreditSum"), KTr("Сумма займа"));
    SetCaption(riRepository, QStringLiteral("Organization"), KTr("Должник"));
}

TdmCreditPaymentRegistry::TdmCreditPaymentRegistry()
{
    riRepository->SetRepositoryName(QStringLiteral("LendingPayment"));
    // "0" is planned, "1" done and "2" written off.
    AddEnums(*retCreditPaymentStatus, {KTr("Запланирован"), KTr("Выполнен"), KTr("Списан")});
    // "0" is repayment of the debt and "1" an increase of it, with the same texts as the captions
    // of Principal and Increase below.
    AddEnums(*retPaymentType, {KTr("Гашение долга"), KTr("Увеличение долга")});
    TdmRegistryTypes *types = dmRegistryTypes();
    // Interest, principal and increase each have their own item attribute, and the three share
    // this one reference type.
    const auto &comm = DataModule<TdmCommodityRegistry>()->rrtCommodityName;
    const TRegistryItemPtr &r = riRepository;
    AddRegistryAttr(r, QStringLiteral("Interest"), KTr("Обслуживание"), types->rfMoney);
    AddRegistryAttr(r, QStringLiteral("Principal"), KTr("Гашение долга"), types->rfMoney);
    AddRegistryAttr(r, QStringLiteral("Increase"), KTr("Увеличение долга"), types->rfMoney);
    AddRegistryAttr(r, QStringLiteral("RunBal"), KTr("Остаток"), types->rfMoney);
    // Described like the other sums but flagged Hidden, as are Generated and HiddenInCalendar
    // below.
    AddRegistryAttr(r, QStringLiteral("TotalPaid"), KTr("Сумма платежа"), types->rfMoney)->Hidden = true;
    AddRegistryAttr(r, QStringLiteral("InterestComm"), KTr("Статья платежа за обслуживание"), comm);
    AddRegistryAttr(r, QStringLiteral("PrincipalComm"), KTr("Статья гашения долга"), comm);
    AddRegistryAttr(r, QStringLiteral("IncreaseComm"), KTr("Статья увеличения долга"), comm);
    AddRegistryAttr(r, QStringLiteral("Account"), KTr("Счет"), DataModule<TdmAccountRegistry>()->rrtAccount);
    AddRegistryAttr(r, QStringLiteral("CalendarLabel"), KTr("Метка"),
                    DataModule<TdmCalendarLabelRegistry>()->rrtCalendarLabel);
    AddRegistryAttr(r, QStringLiteral("Status"), KTr("Статус"), retCreditPaymentStatus);
    AddRegistryAttr(r, QStringLiteral("UserVL"), KTr("Пользователь"), DataModule<TdmUserVLRegistry>()->rrtUserVLName);
    AddRegistryAttr(r, QStringLiteral("Generated"), KTr("Сгенерирован"))->Hidden = true;
    AddRegistryAttr(r, QStringLiteral("HiddenInCalendar"), KTr("Скрыть в календаре"))->Hidden = true;
    AddRegistryAttr(r, QStringLiteral("Credit"), KTr("Кредит"));
    AddRegistryAttr(r, QStringLiteral("PaymentDate"), KTr("Дата"));
    AddRegistryAttr(r, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(r, QStringLiteral("Indx"), KTr("№"));
    AddRegistryAttr(r, QStringLiteral("PaymentType"), KTr("Тип платежа"));
}

TdmBorrowingPaymentRegistry::TdmBorrowingPaymentRegistry()
{
    // Sets the class of this direction; the attributes are already in place from the base
    // constructor and need no new wording.
    DescribeStoredClass(*this, TBorrowingPayment::StoredClass(), KTr("Платеж по кредиту"), KTr("Платежи по кредитам"));
}

TdmLendingPaymentRegistry::TdmLendingPaymentRegistry()
{
    DescribeStoredClass(*this, TLendingPayment::StoredClass(), KTr("Платеж по займу"), KTr("Платежи по займам"));
}

namespace {
// Registers the concrete modules. The two bases are not listed, as neither describes a stored
// class by itself.
const bool UVLCreditRegistryRegistered = [] {
    RegisterDataModule<TdmBorrowingRegistry>();
    RegisterDataModule<TdmLendingRegistry>();
    RegisterDataModule<TdmBorrowingPaymentRegistry>();
    RegisterDataModule<TdmLendingPaymentRegistry>();
    return true;
}();
} // namespace
