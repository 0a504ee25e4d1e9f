/*
 * Builds the registry descriptions of the reference books and accounts, along with the helpers
 * other registry modules use for theirs. A module constructor first makes its reference types over
 * its own riRepository, then DescribeStoredClass gives that item its table, row lookup and
 * captions, and AddRegistryAttr adds the attributes. Modules are linked by passing the reference
 * type of one, fetched with DataModule, as the attribute type in another. When a reference has to
 * be shown, TStoredClassLookup reads the wanted field by id from the stored class. The two default
 * settings modules work on riNode instead.
 */
#include "UVLRefBookRegistry.h"

#include "UKAttrInfo.h"
#include "UKRegistryTypes.h"
#include "UKTranslate.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLCalendarLabel.h"
#include "UVLCommGroup.h"
#include "UVLCommodity.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"
#include "UVLOrganization.h"
#include "UVLOrganizationGroup.h"
#include "UVLRegistryTypes.h"
#include "UVLStoredReportGroup.h"
#include "UVLUnitType.h"
#include "UVLUserVL.h"

// Call it from the constructor body of a module; the reference types made earlier in the
// initializer list point at the same item and so pick up what is set here. The captions are
// separate: objectName is the singular, listCaption the plural, which the default settings modules
// below reuse as their own name.
void DescribeStoredClass(TdmRegistryItem &dm, const TStoredRecordClass *cls, const QString &objectName,
                         const QString &listCaption)
{
    dm.riRepository->SetRepositoryName(cls->GetTableName());
    // The lookup keeps the bare cls pointer without owning it, so cls must outlive the item.
    dm.riRepository->SetRepositoryLookup(std::make_shared<TStoredClassLookup>(cls));
    dm.riRepository->ObjectName = objectName;
    dm.riRepository->RepositoryCaption = listCaption;
}

// Returns the new attribute so that callers can chain flags such as Hidden or SkipOnCopy onto it.
// With a null type the attribute keeps whatever type AddAttr gave it.
TRegistryAttr *AddRegistryAttr(const TRegistryItemPtr &item, const QString &name, const QString &caption,
                               const TRegistryAttrTypePtr &type)
{
    TRegistryAttr *a = item->Attrs().AddAttr(name, caption);
    if (type)
        a->SetAttrType(type);
    return a;
}

// Does not return null: a missing name fails the assertion, whose message names the attribute, so
// the result can be used without a check.
TRegistryAttr *ExistingRegistryAttr(const TRegistryItemPtr &item, const QString &name)
{
    TRegistryAttr *a = item->FindAttr(name);
    KernelAssert(a != nullptr, QStringLiteral("No registry attribute ") + name);
    return a;
}

// Reads one field of one row with a query per call; nothing is cached. The result is false for a
// null or empty id, for a field the class does not have and for an id with no row, and in these
// cases value is left as it was.
bool TStoredClassLookup::LookupValue(const TVariant &id, const QString &fieldName, TVariant &value)
{
    // The field check comes before the query because the registry may hold attributes the class
    // lacks: Prices of a commodity, for example, ends here and is never put into a select.
    if (id.IsNullOrEmpty() || GetClassAttrsInfo(m_class->Coated())->FindAttr(fieldName) < 0)
        return false;
    // The select list holds fieldName alone, which is why the result is read from column 0 below.
    // The id is bound as a parameter, not written into the condition.
    IQueryPtr q = m_class->CreateSelectQuery(QString(), QStringLiteral("Id = :Id"), nullptr, {fieldName});
    q->SetParamValueByName(QStringLiteral("Id"), id.AsInt64());
    q->Execute();
    if (!q->Next())
        return false;
    value = q->GetValue(0);
    return true;
}

// Module constructors call this from their initializer lists, when the item has no table or lookup
// from DescribeStoredClass yet. That works because the type is tied to the item itself, which is
// filled in afterwards; display is stored as a name and not checked here.
std::shared_ptr<TRegistryReferenceType> MakeReferenceType(const TRegistryItemPtr &item, const QString &display)
{
    auto t = std::make_shared<TRegistryReferenceType>();
    t->LookupDisplay = display;
    t->SetLookupRepository(item);
    return t;
}

QString MoneyTypeSignText(TId moneyType)
{
    // Id 0 stands for no money type and is passed on as null, so it is not looked up as a row.
    return DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(moneyType ? TVariant(moneyType)
                                                                                        : TVariant::Null());
}

QString MoneyDisplayText(double value)
{
    return dmRegistryTypes()->rfMoney->DisplayText(TVariant(value));
}

// Two reference types over the same item: one shows a money type by Name, the other by Sign.
// Modules choose between them per attribute; accounts use the name, while transfers and
// commodities use the sign.
TdmMoneyTypeRegistry::TdmMoneyTypeRegistry()
    : rrtMoneyType(MakeReferenceType(riRepository, QStringLiteral("Name")))
    , rrtMoneyTypeSign(MakeReferenceType(riRepository, QStringLiteral("Sign")))
{
    DescribeStoredClass(*this, TMoneyType::StoredClass(), KTr("Валюта"), KTr("Валюты"));
    riRepository->ObjectSmallIcon = QStringLiteral("MoneyType");
    AddRegistryAttr(riRepository, QStringLiteral("Code"), KTr("Код"));
    AddRegistryAttr(riRepository, QStringLiteral("Sign"), KTr("Обозначение"));
}

// Parent refers to the same class, which makes the groups a tree. Its type can be the module's own
// rrtCommGroup because members are initialized before the constructor body runs. The account,
// organization and stored report groups follow the same pattern.
TdmCommGroupRegistry::TdmCommGroupRegistry()
    : rrtCommGroup(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TCommGroup::StoredClass(), KTr("Группа товаров"), KTr("Группы товаров"));
    riRepository->ObjectSmallIcon = QStringLiteral("siFolder");
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Родитель"), rrtCommGroup);
}

TdmAccountGroupRegistry::TdmAccountGroupRegistry()
    : rrtAccountGroup(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TAccountGroup::StoredClass(), KTr("Группа счетов"), KTr("Группы счетов"));
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Родитель"), rrtAccountGroup);
}

TdmOrganizationGroupRegistry::TdmOrganizationGroupRegistry()
    : rrtOrganizationGroup(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TOrganizationGroup::StoredClass(), KTr("Группа организаций/контактов"),
             KTr("Группы организаций/контактов"));
    riRepository->ObjectSmallIcon = QStringLiteral("siFolder");
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Родитель"), rrtOrganizationGroup);
}

TdmStoredReportGroupRegistry::TdmStoredReportGroupRegistry()
    : rrtStoredReportGroup(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TStoredReportGroup::StoredClass(), KTr("Группа сохраненных отчетов"),
             KTr("Группы сохраненных отчетов"));
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Родитель"), rrtStoredReportGroup);
}

TdmOrganizationRegistry::TdmOrganizationRegistry()
    : rrtOrganization(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    // Set on the shared type, so it applies wherever rrtOrganization is used, not just in this
    // module.
    rrtOrganization->DropDownMinWidth = 200;
    DescribeStoredClass(*this, TOrganization::StoredClass(), KTr("Организация / Контакт"), KTr("Организации и контакты"));
    riRepository->ObjectSmallIcon = QStringLiteral("Organization");
    AddRegistryAttr(riRepository, QStringLiteral("Address"), KTr("Адрес"));
    AddRegistryAttr(riRepository, QStringLiteral("Email"), KTr("Эл. почта"));
    // The Percentage type is shared through dmVLRegistryTypes and adds the percent sign to the
    // display format.
    AddRegistryAttr(riRepository, QStringLiteral("ExchangeFee"), KTr("Комиссия при обмене, %"), dmVLRegistryTypes()->Percentage);
    AddRegistryAttr(riRepository, QStringLiteral("Fax"), KTr("Факс"));
    AddRegistryAttr(riRepository, QStringLiteral("FullName"), KTr("Полное название"));
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Группа"),
         DataModule<TdmOrganizationGroupRegistry>()->rrtOrganizationGroup);
    AddRegistryAttr(riRepository, QStringLiteral("Phone"), KTr("Телефон"));
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(riRepository, QStringLiteral("Url"), KTr("Web-страница"));
}

TdmUnitTypeRegistry::TdmUnitTypeRegistry()
    : rrtUnitTypeShortName(MakeReferenceType(riRepository, QStringLiteral("ShortName")))
    , rrtUnitTypeName(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TUnitType::StoredClass(), KTr("Единица измерения"), KTr("Единицы измерения"));
    riRepository->ObjectSmallIcon = QStringLiteral("UnitType");
    AddRegistryAttr(riRepository, QStringLiteral("ShortName"), KTr("Сокращение"));
    // Uses the same enum object as RecalcAttr of a commodity, so both offer the same choice: "0"
    // for quantity, "1" for price.
    AddRegistryAttr(riRepository, QStringLiteral("RecalcAttr"), KTr("Автопересчет"), dmVLRegistryTypes()->retRecalcAttr);
}

// Two ways to show a reference to a commodity: by its Name, or by its UnitType attribute when the
// unit is wanted in place of the name. Both point at the same item.
TdmCommodityRegistry::TdmCommodityRegistry()
    : rrtCommodityName(MakeReferenceType(riRepository, QStringLiteral("Name")))
    , rrtCommodityUnitType(MakeReferenceType(riRepository, QStringLiteral("UnitType")))
{
    DescribeStoredClass(*this, TCommodity::StoredClass(), KTr("Статья дохода/расхода"), KTr("Статьи доходов/расходов"));
    riRepository->ObjectSmallIcon = QStringLiteral("Commodity");
    riRepository->ObjectLargeIcon = QStringLiteral("Commodity");
    TdmRegistryTypes *types = dmRegistryTypes();
    // The four Default attributes are marked SkipOnCopy, so a copied commodity starts without
    // them; group, unit, remarks and RecalcAttr carry no such mark.
    AddRegistryAttr(riRepository, QStringLiteral("DefaultMoneyType"), KTr("Валюта"),
         DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign)
        ->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("DefaultPrice"), KTr("Цена"), types->rfRatio2Digits)->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("DefaultQty"), KTr("Стандартное кол-во"), types->rfRatio2Digits)->SkipOnCopy =
        true;
    AddRegistryAttr(riRepository, QStringLiteral("DefaultTradePlace"), KTr("Организация"),
         DataModule<TdmOrganizationRegistry>()->rrtOrganization)
        ->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Группа"), DataModule<TdmCommGroupRegistry>()->rrtCommGroup);
    // Shown by the short name of the unit; rrtUnitTypeName would give the full one.
    AddRegistryAttr(riRepository, QStringLiteral("UnitType"), KTr("Ед. изм."),
         DataModule<TdmUnitTypeRegistry>()->rrtUnitTypeShortName);
    // The price list lives on the commodity card, not in the class; lists and copies pass over it.
    AddRegistryAttr(riRepository, QStringLiteral("Prices"), KTr("Цены"))->SkipOnCopy = true;
    AddRegistryAttr(riRepository, QStringLiteral("Remarks"), KTr("Примечание"));
    AddRegistryAttr(riRepository, QStringLiteral("RecalcAttr"), KTr("Автопересчет"), dmVLRegistryTypes()->retRecalcAttr);
}

TdmCalendarLabelRegistry::TdmCalendarLabelRegistry()
    : rrtCalendarLabel(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TCalendarLabel::StoredClass(), KTr("Метка"), KTr("Метки"));
    riRepository->ObjectSmallIcon = QStringLiteral("CalendarLabel");
    AddRegistryAttr(riRepository, QStringLiteral("Color"), KTr("Цвет"));
}

TdmUserVLRegistry::TdmUserVLRegistry()
    : rrtUserVLName(MakeReferenceType(riRepository, QStringLiteral("Name")))
{
    DescribeStoredClass(*this, TUserVL::StoredClass(), KTr("Пользователь"), KTr("Пользователи"));
    riRepository->ObjectSmallIcon = QStringLiteral("UserVL");
    // The hash is never shown.
    AddRegistryAttr(riRepository, QStringLiteral("PasswordHash"), KTr("Хэш пароля"))->Hidden = true;
}

TdmMoneyTypeRateSourceRegistry::TdmMoneyTypeRateSourceRegistry()
{
    DescribeStoredClass(*this, TMoneyTypeRateSource::StoredClass(), KTr("Центр загрузки курсов валют"),
             KTr("Центры загрузки курсов валют"));
    // The enum must be filled before anyone reads its captions; the UpdateKind attribute below
    // shares this object, so values added later would appear there too.
    retUpdateKind->Enums.AddEnum(QStringLiteral("0"), KTr("Курсы на сегодня"));
    retUpdateKind->Enums.AddEnum(QStringLiteral("1"), KTr("С последнего обновления"));
    AddRegistryAttr(riRepository, QStringLiteral("LastUpdated"), KTr("Дата последнего обновления"));
    AddRegistryAttr(riRepository, QStringLiteral("UpdateKind"), KTr("Загружать"), retUpdateKind);
    AddRegistryAttr(riRepository, QStringLiteral("UpdateInterval"), KTr("Интервал обновления"));
    AddRegistryAttr(riRepository, QStringLiteral("Code"), KTr("Код"));
}

// Offers a type for one account and a type for a set of accounts. MakeReferenceType builds only
// the single kind, so the multiple one gets its display attribute and repository by hand below.
TdmAccountRegistry::TdmAccountRegistry()
    : rrtAccount(MakeReferenceType(riRepository, QStringLiteral("Name")))
    , rmftAccounts(std::make_shared<TRegistryMultiReferenceType>())
{
    rmftAccounts->LookupDisplay = QStringLiteral("Name");
    rmftAccounts->SetLookupRepository(riRepository);
    // Shown for a null value: a field where no accounts are chosen reads as all accounts, not as a
    // blank.
    rmftAccounts->NullText = KTr("Все");
    DescribeStoredClass(*this, TAccount::StoredClass(), KTr("Счет"), KTr("Счета"));
    riRepository->ObjectSmallIcon = QStringLiteral("Account");
    riRepository->ObjectLargeIcon = QStringLiteral("Account");
    // Marked SkipOnCopy, so a copied account does not inherit the balance of its source.
    AddRegistryAttr(riRepository, QStringLiteral("Balance"), KTr("Остаток"), dmRegistryTypes()->rfMoney)->SkipOnCopy = true;
    // Hidden, like TotalInvalidDate and LastCorrectBalOrg below; each still has a caption.
    AddRegistryAttr(riRepository, QStringLiteral("LastCorrectBalComm"), KTr("Последняя статья коррекции счета"),
         DataModule<TdmCommodityRegistry>()->rrtCommodityName)
        ->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("MoneyType"), KTr("Валюта"), DataModule<TdmMoneyTypeRegistry>()->rrtMoneyType);
    AddRegistryAttr(riRepository, QStringLiteral("Notes"), KTr("Примечание"));
    AddRegistryAttr(riRepository, QStringLiteral("Parent"), KTr("Группа"), DataModule<TdmAccountGroupRegistry>()->rrtAccountGroup);
    AddRegistryAttr(riRepository, QStringLiteral("TotalInvalidDate"), KTr("Дата пересчета итогов"))->Hidden = true;
    AddRegistryAttr(riRepository, QStringLiteral("LastCorrectBalOrg"), KTr("Последняя организация коррекции счета"),
         DataModule<TdmOrganizationRegistry>()->rrtOrganization)
        ->Hidden = true;
}

// Describes a settings node, not a table, so it fills riNode and does not call
// DescribeStoredClass: there is no stored class or row lookup behind it.
TdmMoneyTypeDefaultSettingsRegistry::TdmMoneyTypeDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("MoneyType"));
    TdmMoneyTypeRegistry *mt = DataModule<TdmMoneyTypeRegistry>();
    // Takes the plural caption set by DescribeStoredClass in the money type module, so the node
    // and the list share one translated text. DataModule has to return a fully constructed module
    // for this to be filled.
    riNode->ObjectName = mt->riRepository->RepositoryCaption;
    AddRegistryAttr(riNode, QStringLiteral("MoneyType"), KTr("Основная валюта"), mt->rrtMoneyType);
    AddRegistryAttr(riNode, QStringLiteral("CrossRateMoneyType"), KTr("Расчет кросс-курсов"), mt->rrtMoneyType);
}

// Built like the money type settings above. DefaultTradePlace has the same name, caption and type
// as the attribute of a commodity, but belongs to the settings node.
TdmCommodityDefaultSettingsRegistry::TdmCommodityDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(QStringLiteral("Commodity"));
    riNode->ObjectName = DataModule<TdmCommodityRegistry>()->riRepository->RepositoryCaption;
    AddRegistryAttr(riNode, QStringLiteral("DefaultTradePlace"), KTr("Организация"),
         DataModule<TdmOrganizationRegistry>()->rrtOrganization);
}

namespace {
// Modules whose types others use come first.
const bool UVLRefBookRegistryRegistered = [] {
    // Keep a new module below those whose types its constructor fetches: TdmAccountRegistry, for
    // instance, needs money types, account groups, organizations and commodities. The order holds
    // within this list alone, since C++ does not fix the order of dynamic initialization between
    // source files; dmVLRegistryTypes, used above, is registered in another one.
    RegisterDataModule<TdmMoneyTypeRegistry>();
    RegisterDataModule<TdmCommGroupRegistry>();
    RegisterDataModule<TdmAccountGroupRegistry>();
    RegisterDataModule<TdmOrganizationGroupRegistry>();
    RegisterDataModule<TdmStoredReportGroupRegistry>();
    RegisterDataModule<TdmOrganizationRegistry>();
    RegisterDataModule<TdmUnitTypeRegistry>();
    RegisterDataModule<TdmCommodityRegistry>();
    RegisterDataModule<TdmCalendarLabelRegistry>();
    RegisterDataModule<TdmUserVLRegistry>();
    RegisterDataModule<TdmMoneyTypeRateSourceRegistry>();
    RegisterDataModule<TdmAccountRegistry>();
    RegisterDataModule<TdmMoneyTypeDefaultSettingsRegistry>();
    RegisterDataModule<TdmCommodityDefaultSettingsRegistry>();
    return true;
}();
} // namespace
