/*
 * Exercises the reference books (commodities, units, currencies, accounts, groups, organizations,
 * users) through their stored objects, the registry that describes them and the database. Most
 * tests fill an object by attribute name, save it, and compare the stored columns or the refusal
 * with the rule. A refused save is expected to throw and, where the test looks, to leave the
 * object's id at 0. The registry tests check captions and the text shown for a value.
 */
#include "FinanceTestEnv.h"
#include "UKException.h"
#include "UKRegistry.h"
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

#include <functional>

namespace {

using RefBook = TFinanceDbTest;

TEST_F(RefBook, NewCommodityAndUnitStartWithTheirRecalcAndQuantityAndStoreThem)
{
    // The starting values must be there on a fresh object, before anything is set or saved.
    TCommodity c;
    EXPECT_EQ(c.GetAttrValue("RecalcAttr").AsInteger(), int(ciraPrice));
    EXPECT_FALSE(c.IsAttrNull("DefaultQty"));
    EXPECT_DOUBLE_EQ(c.GetAttrValue("DefaultQty").AsDouble(), 1.0);
    TUnitType u;
    EXPECT_EQ(u.GetAttrValue("RecalcAttr").AsInteger(), int(ciraQty));
    TMoneyTypeRateSource s;
    EXPECT_EQ(s.GetAttrValue("UpdateKind").AsInteger(), int(mtrukLastRates));

    // The NOT NULL columns get the starting values with nothing else typed.
    c.SetAttrValue("Name", "Тестовый хлеб");
    c.Save();
    u.SetAttrValue("Name", "Тестовая пачка");
    u.Save();
    EXPECT_EQ(Cell("SELECT RecalcAttr FROM Commodity WHERE Id = ?", {c.Id()}).AsInteger(), int(ciraPrice));
    EXPECT_DOUBLE_EQ(Cell("SELECT DefaultQty FROM Commodity WHERE Id = ?", {c.Id()}).AsDouble(), 1.0);
    EXPECT_EQ(Cell("SELECT RecalcAttr FROM UnitType WHERE Id = ?", {u.Id()}).AsInteger(), int(ciraQty));
    // A second object is loaded so that the value compared comes from the database and not from
    // the object that was saved.
    TCommodity back;
    back.LoadById(c.Id());
    EXPECT_EQ(back.RecalcAttr, ciraPrice);
}

TEST_F(RefBook, RateSourceIntervalRule)
{
    struct Case
    {
        TMoneyTypeRateUpdateKind Kind;
        int Interval;
        bool Saves;
    };
    // The interval matters for mtrukSinceLastUpdate alone: there 0 and -3 are refused and 1 is
    // accepted, while mtrukLastRates saves with 0.
    const Case cases[] = {
        {mtrukLastRates, 0, true},
        {mtrukSinceLastUpdate, 0, false},
        {mtrukSinceLastUpdate, -3, false},
        {mtrukSinceLastUpdate, 1, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The codes run T1, T2 and so on, one per case, so the count by code below sees no row of
        // another case.
        const QString code = QStringLiteral("T%1").arg(++n);
        TMoneyTypeRateSource s;
        s.SetAttrValue("Name", "Источник " + code);
        s.SetAttrValue("Code", code);
        s.SetAttrValue("UpdateKind", qint32(c.Kind));
        s.SetAttrValue("UpdateInterval", c.Interval);
        if (c.Saves) {
            EXPECT_NO_THROW(s.Save()) << code.toStdString();
        } else {
            // A try block is used in place of EXPECT_THROW because the message the user reads is
            // checked too.
            try {
                s.Save();
                ADD_FAILURE() << code.toStdString() << " saved";
            } catch (const EGUIException &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), "Интервал обновления курсов должен быть положительным числом");
            }
            // A refused save must not give the object an id, or it would pass for a stored one.
            EXPECT_EQ(s.Id(), 0);
        }
        EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRateSource WHERE Code = ?", {code}).AsInteger(), c.Saves ? 1 : 0)
            << code.toStdString();
    }
}

TEST_F(RefBook, AccountMoneyTypeChangesOnlyOnNewAccounts)
{
    TMoneyType a, b;
    a.SetAttrValue("Name", "Тестовая валюта А");
    a.Save();
    b.SetAttrValue("Name", "Тестовая валюта Б");
    b.Save();

    TAccount acc;
    acc.SetAttrValue("Name", "Тестовый счет");
    acc.SetAttrValue("MoneyType", a.Id());
    // The money type may be set again and again until the first save; the last value is the one
    // stored.
    acc.SetAttrValue("MoneyType", b.Id()); // still new
    acc.Save();
    EXPECT_EQ(GetAccountMoneyType(acc.Id()), b.Id());
    // Id 0, no account at all, gives money type 0 and not an error.
    EXPECT_EQ(GetAccountMoneyType(0), 0);

    TAccount loaded; // loading any money type is fine
    // Loading puts a money type into an object that already has an id, so the rule must not take
    // that for a change by the user.
    ASSERT_TRUE(loaded.LoadById(acc.Id()));
    EXPECT_EQ(loaded.MoneyType(), b.Id());
    EXPECT_NO_THROW(loaded.SetAttrValue("MoneyType", b.Id())); // unchanged
    try {
        // The refusal comes from setting the attribute, before any Save, and the check after the
        // block shows that the old value stays in place.
        loaded.SetAttrValue("MoneyType", a.Id());
        ADD_FAILURE() << "changed";
    } catch (const EGUIException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Валюту можно менять только у нового счета");
    }
    EXPECT_EQ(loaded.MoneyType(), b.Id());
}

// An account saved with no correction of its balance holds 0, as every list and report reads it.
TEST_F(RefBook, NewAccountIsStoredWithAZeroBalance)
{
    TAccount acc;
    // The zero is there from the start, not filled in by Save.
    EXPECT_FALSE(acc.IsAttrNull("Balance"));
    acc.SetAttrValue("Name", "Накопительный счет в банке");
    acc.SetAttrValue("MoneyType", NewNamed<TMoneyType>("Российский рубль"));
    acc.Save();
    const TVariant stored = Cell("SELECT Balance FROM Account WHERE Id = ?", {acc.Id()});
    // NULL is ruled out first, so that the comparison below speaks of a stored zero.
    ASSERT_FALSE(stored.IsNull());
    EXPECT_DOUBLE_EQ(stored.AsDouble(), 0.0);
}

// Names are unique without regard to case through the upper-case mirror;
// group names only among the children of one parent.
TEST_F(RefBook, NamesAreUniqueWithoutCase)
{
    using Make = std::function<std::unique_ptr<TStoredObject>()>;
    // The string is the table to query and the function makes an empty object of the class stored
    // in it; a new book with a unique name needs one more line here.
    const QList<std::pair<QString, Make>> books = {
        {"Commodity", [] { return std::make_unique<TCommodity>(); }},
        {"UnitType", [] { return std::make_unique<TUnitType>(); }},
        {"Organization", [] { return std::make_unique<TOrganization>(); }},
        {"MoneyType", [] { return std::make_unique<TMoneyType>(); }},
        {"CalendarLabel", [] { return std::make_unique<TCalendarLabel>(); }},
        {"Account", [] { return std::make_unique<TAccount>(); }},
        {"CommGroup", [] { return std::make_unique<TCommGroup>(); }},
        {"AccountGroup", [] { return std::make_unique<TAccountGroup>(); }},
        {"OrganizationGroup", [] { return std::make_unique<TOrganizationGroup>(); }},
        {"StoredReportGroup", [] { return std::make_unique<TStoredReportGroup>(); }},
    };
    for (const auto &[table, make] : books) {
        auto first = make();
        first->SetAttrValue("Name", "Тестовое Имя");
        first->Save();
        // A table name cannot be a bound parameter in SQL, so it is put into the text; the id is
        // bound as usual.
        EXPECT_EQ(Cell(QStringLiteral("SELECT Name_mir FROM %1 WHERE Id = ?").arg(table), {first->Id()}).AsString(),
                  "ТЕСТОВОЕ ИМЯ")
            << table.toStdString();
        auto second = make();
        // The name differs from the first in case alone, so both have the mirror "ТЕСТОВОЕ ИМЯ"
        // and the second save is refused.
        second->SetAttrValue("Name", "тестовое имя");
        EXPECT_THROW(second->Save(), Exception) << table.toStdString();
        EXPECT_EQ(second->Id(), 0) << table.toStdString();
    }
    TCommGroup top;
    top.SetAttrValue("Name", "Тестовая группа");
    top.Save();
    TCommGroup child;
    // The loop has already stored a group of this name with no parent. Under another parent the
    // same name is free, so this save goes through.
    child.SetAttrValue("Name", "Тестовое имя");
    child.SetAttrValue("Parent", top.Id());
    EXPECT_NO_THROW(child.Save());
}

TEST_F(RefBook, RegistryItemsCarryTheCaptions)
{
    const struct
    {
        const char *Repository, *Object, *List;
    } items[] = {
        {"CommGroup", "Группа товаров", "Группы товаров"},
        {"Commodity", "Статья дохода/расхода", "Статьи доходов/расходов"},
        {"UnitType", "Единица измерения", "Единицы измерения"},
        {"AccountGroup", "Группа счетов", "Группы счетов"},
        {"OrganizationGroup", "Группа организаций/контактов", "Группы организаций/контактов"},
        {"Organization", "Организация / Контакт", "Организации и контакты"},
        {"MoneyType", "Валюта", "Валюты"},
        {"CalendarLabel", "Метка", "Метки"},
        {"MoneyTypeRateSource", "Центр загрузки курсов валют", "Центры загрузки курсов валют"},
        {"StoredReportGroup", "Группа сохраненных отчетов", "Группы сохраненных отчетов"},
        {"Account", "Счет", "Счета"},
    };
    for (const auto &i : items) {
        TRegistryItem *item = GetRegistry().FindItem(i.Repository);
        // The pointer is used just below, so a missing item has to end the test here.
        ASSERT_NE(item, nullptr) << i.Repository;
        EXPECT_EQ(item->ObjectName, QString::fromUtf8(i.Object));
        EXPECT_EQ(item->RepositoryCaption, QString::fromUtf8(i.List));
    }
    TRegistryAttr *balance = GetRegistry().FindAttr("Account", "Balance");
    ASSERT_NE(balance, nullptr);
    // A copied account must not take over the balance of its source.
    EXPECT_TRUE(balance->SkipOnCopy);
    EXPECT_TRUE(GetRegistry().FindAttr("Account", "TotalInvalidDate")->Hidden);
    // The attribute is stored as a number and shown as a word: 1 reads "Цена" here, and 1 in the
    // update kind below reads "С последнего обновления".
    EXPECT_EQ(GetRegistry().FindAttr("Commodity", "RecalcAttr")->DisplayTextOrDefault(1, QString()), "Цена");
    EXPECT_EQ(GetRegistry().FindAttr("MoneyTypeRateSource", "UpdateKind")->DisplayTextOrDefault(1, QString()),
              "С последнего обновления");
}

TEST_F(RefBook, PercentageShowsTwoDecimalsAndASign)
{
    TRegistryAttr *fee = GetRegistry().FindAttr("Organization", "ExchangeFee");
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(fee->DisplayTextOrDefault(12.5, QString()), "12,50%");
    // A fee that is not set shows as empty text, not as "0,00%".
    EXPECT_EQ(fee->DisplayTextOrDefault(TVariant::Null(), QString()), "");
}

TEST_F(RefBook, LookupCollectionHoldsAllByNameMirror)
{
    // The names are saved out of order, so the sorted result below cannot come from the order of
    // saving.
    for (const char *name : {"яблоко-тест", "Абрикос-тест", "банан-тест"}) {
        TCommodity c;
        c.SetAttrValue("Name", name);
        c.Save();
    }
    TCommodityLookupCollection all;
    // The collection is read after the saves, so that it holds the new commodities.
    all.Reload();
    QStringList names;
    // The suffix picks out this test's own names, since the table may hold other commodities;
    // their relative order is kept, and that order is what is compared.
    for (int i = 0; i < all.Count(); ++i)
        if (all.GetItem(i)->GetAttrValue("Name").AsString().endsWith("-тест"))
            names << all.GetItem(i)->GetAttrValue("Name").AsString();
    EXPECT_EQ(names, QStringList({"Абрикос-тест", "банан-тест", "яблоко-тест"}));
}

} // namespace

namespace {

// Id attributes know the class they point at, so merges and lookups can follow them.
TEST(RefBookTypes, IdAttributesReferToTheirClasses)
{
    const struct
    {
        TAttrsInfoPtr Info;
        const char *Attr;
        const TStoredRecordClass *Target;
    } cases[] = {
        {TAccount::GetAttrsInfo(), "MoneyType", TMoneyType::StoredClass()},
        {TAccount::GetAttrsInfo(), "Parent", TAccountGroup::StoredClass()},
        {TAccount::GetAttrsInfo(), "LastCorrectBalComm", TCommodity::StoredClass()},
        {TCommodity::GetAttrsInfo(), "UnitType", TUnitType::StoredClass()},
        {TCommodity::GetAttrsInfo(), "DefaultTradePlace", TOrganization::StoredClass()},
        {TCommodity::GetAttrsInfo(), "Parent", TCommGroup::StoredClass()},
        {TOrganization::GetAttrsInfo(), "Parent", TOrganizationGroup::StoredClass()},
    };
    for (const auto &c : cases) {
        // The cast gives null for an attribute that is not an id attribute, so a reference
        // declared as a plain number fails here.
        auto *info = dynamic_cast<TIdAttrInfo *>(c.Info->AttrInfoByName(c.Attr));
        ASSERT_NE(info, nullptr) << c.Attr;
        EXPECT_EQ(info->StoredClass, c.Target) << c.Attr;
    }
}

TEST_F(RefBook, ObjectsGoOnlyIntoLeafGroups)
{
    TCommGroup top;
    top.SetAttrValue("Name", "Тестовая еда");
    top.Save();
    TCommGroup leaf;
    leaf.SetAttrValue("Name", "Тестовые фрукты");
    // Getting a child is what stops the top group from being a leaf. The child has to be saved
    // before the commodities below for the rule to apply.
    leaf.SetAttrValue("Parent", top.Id());
    leaf.Save();
    TCommodity c;
    c.SetAttrValue("Name", "Тестовая груша");
    c.SetAttrValue("Parent", leaf.Id());
    EXPECT_NO_THROW(c.Save());
    TCommodity d;
    d.SetAttrValue("Name", "Тестовая каша");
    d.SetAttrValue("Parent", top.Id());
    // The group exists and the name is free; the save is refused because the group has a child of
    // its own.
    EXPECT_THROW(d.Save(), EGUIException);
    EXPECT_EQ(d.Id(), 0);
}

} // namespace

namespace {

TEST_F(RefBook, ReferenceAttributesShowTheReferencedName)
{
    // The name and the sign differ, so the two checks below can tell which of them is shown.
    TMoneyType rub;
    rub.SetAttrValue("Name", "Тестовый рубль");
    rub.SetAttrValue("Sign", "т.р.");
    rub.Save();
    TRegistryAttr *mt = GetRegistry().FindAttr("Account", "MoneyType");
    ASSERT_NE(mt, nullptr);
    // The same id is shown in two ways: an account spells the currency's name in full, a
    // commodity's default currency shows just its sign.
    EXPECT_EQ(mt->DisplayTextOrDefault(rub.Id(), QString()), "Тестовый рубль");
    EXPECT_EQ(GetRegistry().FindAttr("Commodity", "DefaultMoneyType")->DisplayTextOrDefault(rub.Id(), QString()),
              "т.р.");
}

} // namespace

// Users follow the same rules as the other books: captions in the registry, a hidden password hash
// and an upper-case name mirror. The fixture's alias from the unnamed namespaces above is still
// visible here, in the same source.
TEST_F(RefBook, UsersAreDescribedAndTheirNamesMirrored)
{
    TRegistryItem *item = GetRegistry().FindItem("UserVL");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ObjectName, QStringLiteral("Пользователь"));
    EXPECT_EQ(item->RepositoryCaption, QStringLiteral("Пользователи"));
    EXPECT_TRUE(GetRegistry().FindAttr("UserVL", "PasswordHash")->Hidden);

    TUserVL user;
    user.SetAttrValue("Name", "Ёжик Тест");
    user.Save();
    // The letter Ё stays Ё in the mirror and does not turn into Е.
    EXPECT_EQ(Column("SELECT Name_mir FROM UserVL WHERE Id = :Id", {user.Id()}).value(0).AsString(),
              QStringLiteral("ЁЖИК ТЕСТ"));
}
