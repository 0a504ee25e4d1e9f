/*
 * Exercises a registry that finds items by repository name, the attributes those items carry, and
 * the attribute types that turn raw values into display text. Registration is driven from the
 * item: a test names it and calls SetRegistry, then reads the effect from registry lookups, the
 * item list and the events a listener recorded. The type tests pass a value to DisplayText,
 * DisplayValue or Compare and check the outcome against a literal. The reference tests share a
 * fixture where a key goes from the reference type through the target item's lookup to a row in
 * memory, and back as the text of the display attribute.
 */
#include "CollectedExceptions.h"
#include "UKAppException.h"
#include "UKCoatedObject.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {

// Keeps registrations and removals in one list, so a test can check their order across both kinds
// of event.
class TRecordingListener : public IRegistryListener
{
public:
    QStringList Events;
    bool Fail = false;
    void ItemRegistered(TRegistryItem *item) override
    {
        // Recorded before the possible throw, so a failing listener still shows that it was
        // called.
        Events << QStringLiteral("+") + item->RepositoryName();
        if (Fail)
            throw EKernel(QStringLiteral("listener"));
    }
    // The name is read during the call. For a rename from Account to Expense to give "-Account",
    // the item must still carry its old name when this runs.
    void ItemUnregistered(TRegistryItem *item) override { Events << QStringLiteral("-") + item->RepositoryName(); }
};

// The item comes back named but without a registry, so it stays unregistered until the test calls
// SetRegistry.
TRegistryItemPtr MakeItem(const QString &name)
{
    auto item = std::make_shared<TRegistryItem>();
    item->SetRepositoryName(name);
    return item;
}

// Turns the expected exception into its text. The marker returned when nothing is thrown differs
// from the expected messages, so a missing exception shows up as a plain mismatch. Exceptions
// other than EKernel pass through and fail the test.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EKernel &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(RegistryTest, ItemsAreFoundByNameWithoutRegardToCase)
{
    TRegistry registry;
    auto account = MakeItem(QStringLiteral("Account"));
    account->Attrs().AddAttr(QStringLiteral("Balance"), QStringLiteral("Остаток"));
    // The registry gets no ownership: the test keeps the item alive through its own pointer. Since
    // the registry is declared first, it is destroyed after the item.
    account->SetRegistry(&registry);

    EXPECT_EQ(registry.FindItem(QStringLiteral("account")), account.get());
    EXPECT_EQ(registry.FindItem(QStringLiteral("ACCOUNT")), account.get());
    // An empty name is a miss like an unknown one, not an error.
    EXPECT_EQ(registry.FindItem(QString()), nullptr);
    EXPECT_EQ(registry.FindItem(QStringLiteral("Expense")), nullptr);
    ASSERT_NE(registry.FindAttr(QStringLiteral("ACCOUNT"), QStringLiteral("balance")), nullptr);
    EXPECT_EQ(registry.FindAttr(QStringLiteral("ACCOUNT"), QStringLiteral("balance"))->Caption, "Остаток");
    EXPECT_EQ(registry.FindAttr(QStringLiteral("Account"), QStringLiteral("Name")), nullptr);
    // A missing item gives null just as a missing attribute does, so callers need not look up the
    // item first.
    EXPECT_EQ(registry.FindAttr(QStringLiteral("Expense"), QStringLiteral("Balance")), nullptr);
}

// Walks one item through its ways in and out of the registry: naming, renaming, clearing the
// registry, setting it again and destruction.
TEST(RegistryTest, AnItemIsRegisteredExactlyWhileItHasARegistryAndAName)
{
    TRegistry registry;
    auto listener = std::make_shared<TRecordingListener>();
    registry.AddListener(listener);

    auto item = std::make_shared<TRegistryItem>();
    item->SetRegistry(&registry); // no name yet: not registered
    EXPECT_TRUE(registry.Items().isEmpty());
    item->SetRepositoryName(QStringLiteral("Account"));
    item->SetRepositoryName(QStringLiteral("ACCOUNT")); // the same name: nothing happens
    // Names differing only in case count as equal, so the earlier spelling stays and no events are
    // sent.
    EXPECT_EQ(item->RepositoryName(), "Account");
    // A real rename takes the item out under the old name and puts it back under the new one,
    // which gives two events.
    item->SetRepositoryName(QStringLiteral("Expense"));
    EXPECT_EQ(registry.FindItem(QStringLiteral("Account")), nullptr);
    EXPECT_EQ(registry.FindItem(QStringLiteral("Expense")), item.get());
    item->SetRegistry(nullptr);
    EXPECT_TRUE(registry.Items().isEmpty());
    item->SetRegistry(&registry);
    item.reset(); // destroying the item leaves the registry

    // In order: the first naming gives +Account, the rename gives -Account and +Expense, the null
    // registry -Expense, the second SetRegistry +Expense, and the destruction the last -Expense.
    EXPECT_EQ(listener->Events, QStringList({"+Account", "-Account", "+Expense", "-Expense", "+Expense", "-Expense"}));
    EXPECT_TRUE(registry.Items().isEmpty());
}

// A refusal must leave no trace, whether the clash comes from joining the registry or from
// renaming an item already in it. The message quotes the name as the refused item spells it, not
// as the registered one does.
TEST(RegistryTest, ASecondItemOfANameIsRefusedAndKeepsItsRegistryAndName)
{
    TRegistry registry;
    auto first = MakeItem(QStringLiteral("Account"));
    first->SetRegistry(&registry);

    auto second = MakeItem(QStringLiteral("ACCOUNT"));
    EXPECT_EQ(ErrorOf([&] { second->SetRegistry(&registry); }),
              "Элемент реестра репозитория \"ACCOUNT\" уже зарегистрирован");
    // The item must not keep a pointer to a registry that does not list it.
    EXPECT_EQ(second->Registry(), nullptr);

    auto third = MakeItem(QStringLiteral("Expense"));
    third->SetRegistry(&registry);
    EXPECT_EQ(ErrorOf([&] { third->SetRepositoryName(QStringLiteral("account")); }),
              "Элемент реестра репозитория \"account\" уже зарегистрирован");
    EXPECT_EQ(third->RepositoryName(), "Expense");
    // The old entry has to survive the refused rename. An item removed before the clash was
    // noticed would be lost here.
    EXPECT_EQ(registry.FindItem(QStringLiteral("Expense")), third.get());
    EXPECT_EQ(registry.FindItem(QStringLiteral("Account")), first.get());
    EXPECT_EQ(registry.Items(), QList<TRegistryItem *>({first.get(), third.get()}));
}

// An exception from a listener does not reach the caller of SetRegistry. It ends up among the
// reported messages, and the registration stands.
TEST(RegistryTest, AFailingListenerIsReportedAndTheOthersAreStillTold)
{
    TCollectedExceptions reported;
    TRegistry registry;
    auto failing = std::make_shared<TRecordingListener>();
    failing->Fail = true;
    auto other = std::make_shared<TRecordingListener>();
    // Added ahead of the recording one, so that with listeners told in the order they were added,
    // the throw comes before the other's turn.
    registry.AddListener(failing);
    registry.AddListener(other);

    auto item = MakeItem(QStringLiteral("Account"));
    item->SetRegistry(&registry);

    EXPECT_EQ(reported.Messages, QStringList({"listener"}));
    EXPECT_EQ(other->Events, QStringList({"+Account"}));
    EXPECT_EQ(registry.FindItem(QStringLiteral("Account")), item.get());
}

// The reverse of the usual lifetime: the registry dies first and must clear the item's pointer, or
// the item would later use a destroyed registry.
TEST(RegistryTest, AnItemOutlivingItsRegistryForgetsIt)
{
    auto item = MakeItem(QStringLiteral("Account"));
    {
        TRegistry registry;
        item->SetRegistry(&registry);
    }
    EXPECT_EQ(item->Registry(), nullptr);
}

TEST(RegistryAttrTest, NewAttributesWithoutNameAreNumbered)
{
    TRegistryItem item;
    item.Attrs().AddAttr(QStringLiteral("attr1"));
    TRegistryAttr *a = item.Attrs().AddAttr();
    TRegistryAttr *b = item.Attrs().AddAttr();
    // One attribute is there already, so the two unnamed ones continue with 2 and 3.
    EXPECT_EQ(a->AttrName(), "Attr2");
    EXPECT_EQ(b->AttrName(), "Attr3");
    EXPECT_EQ(a->Item(), &item);
    EXPECT_EQ(item.Attrs().Count(), 3);
    EXPECT_EQ(item.Attrs().GetAttr(1), a);
    // Three attributes have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(item.Attrs().GetAttr(3), ECheckIndexException);
}

// Names within an item are unique without regard to case, both when adding and when renaming.
// After a refusal the count stays at 2, and Code is still found under its old name.
TEST(RegistryAttrTest, ATakenNameIsRefusedAndTheAttributeStaysWhereItWas)
{
    TRegistryItem item;
    item.SetRepositoryName(QStringLiteral("Account"));
    item.Attrs().AddAttr(QStringLiteral("Name"));
    TRegistryAttr *code = item.Attrs().AddAttr(QStringLiteral("Code"));

    EXPECT_EQ(ErrorOf([&] { item.Attrs().AddAttr(QStringLiteral("NAME")); }),
              "Атрибут \"NAME\" уже присутствует в элементе реестра \"Account\"");
    EXPECT_EQ(ErrorOf([&] { code->SetAttrName(QStringLiteral("name")); }),
              "Атрибут \"name\" уже присутствует в элементе реестра \"Account\"");
    EXPECT_EQ(code->AttrName(), "Code");
    EXPECT_EQ(item.FindAttr(QStringLiteral("code")), code);
    EXPECT_EQ(item.Attrs().Count(), 2);
}

// An attribute's column starts out equal to its name. Renaming Name to Title therefore moves the
// column to Title as well, while CodeColumn, set by hand, differs from the name and survives the
// change to Number.
TEST(RegistryAttrTest, RenamingCarriesTheColumnOnlyWhileItEqualsTheName)
{
    TRegistryItem item;
    TRegistryAttr *same = item.Attrs().AddAttr(QStringLiteral("Name"));
    TRegistryAttr *other = item.Attrs().AddAttr(QStringLiteral("Code"));
    other->DBFieldName = QStringLiteral("CodeColumn");

    same->SetAttrName(QStringLiteral("Title"));
    other->SetAttrName(QStringLiteral("Number"));

    EXPECT_EQ(same->DBFieldName, "Title");
    EXPECT_EQ(other->DBFieldName, "CodeColumn");
    EXPECT_EQ(item.FindAttr(QStringLiteral("title")), same);
    // The old name must leave the index, or a lookup would still return the renamed attribute.
    EXPECT_EQ(item.FindAttr(QStringLiteral("Name")), nullptr);
    EXPECT_EQ(item.FindAttr(QStringLiteral("NUMBER")), other);
}

TEST(RegistryAttrTest, AssignCopiesEveryProperty)
{
    // Held here until the end, because an attribute does not keep its type alive.
    auto type = std::make_shared<TRegistryFloat>(2);
    TRegistryItem item;
    TRegistryAttr *source = item.Attrs().AddAttr(QStringLiteral("Total"), QStringLiteral("Сумма"));
    source->SetAttrType(type);
    source->DataAlignment = rdaRight;
    source->HeaderAlignment = rdaCenter;
    source->DBFieldName = QStringLiteral("TotalColumn");
    source->Hidden = true;
    source->SkipOnCopy = true;

    TRegistryAttr target;
    target.Assign(*source);
    EXPECT_EQ(target.AttrName(), "Total");
    // The type is shared, not copied: both attributes point at the same object.
    EXPECT_EQ(target.AttrType(), type.get());
    EXPECT_EQ(target.Caption, "Сумма");
    EXPECT_EQ(target.DataAlignment, rdaRight);
    EXPECT_EQ(target.HeaderAlignment, rdaCenter);
    EXPECT_EQ(target.DBFieldName, "TotalColumn");
    EXPECT_TRUE(target.Hidden);
    EXPECT_TRUE(target.SkipOnCopy);
}

// The attribute only observes its type. With two digits 1.5 shows as "1,50"; once the type is gone
// the pointer reads null and the plain value "1,5" appears. The default text stands in for Null,
// not for a missing type.
TEST(RegistryAttrTest, ADestroyedTypeLeavesTheAttributeShowingValuesAsTheyAre)
{
    TRegistryItem item;
    TRegistryAttr *attr = item.Attrs().AddAttr(QStringLiteral("Total"));
    {
        auto type = std::make_shared<TRegistryFloat>(2);
        attr->SetAttrType(type);
        EXPECT_EQ(attr->DisplayTextOrDefault(1.5, QString()), "1,50");
    }
    EXPECT_EQ(attr->AttrType(), nullptr);
    EXPECT_EQ(attr->DisplayTextOrDefault(1.5, QString()), "1,5");
    EXPECT_EQ(attr->DisplayTextOrDefault(TVariant::Null(), QStringLiteral("нет")), "нет");
    EXPECT_EQ(attr->DisplayTexts({TVariant(2), TVariant::Null()}, QStringLiteral("-")), QStringList({"2", "-"}));
}

// A mirror name is the attribute name, then _mir in either case, then optional digits. Removing
// that tail from name_Mir12 leaves "name", which finds Name. The result is null without the tail,
// with nothing before it, or when the rest names no attribute.
TEST(RegistryItemTest, MirrorColumnNamesLeadBackToTheirAttribute)
{
    TRegistryItem item;
    TRegistryAttr *name = item.Attrs().AddAttr(QStringLiteral("Name"));
    struct Case
    {
        const char *column;
        TRegistryAttr *expected;
    } cases[] = {
        {"Name_mir", name}, {"NAME_MIR", name}, {"Name_mir2", name}, {"name_Mir12", name},
        {"Name", nullptr},  {"Code_mir", nullptr}, {"_mir", nullptr}, {"_mir1", nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(item.FindAttrByMirrorName(QString::fromUtf8(c.column)), c.expected) << c.column;
}

// Tries the bare _mir first, then numbers from 1 upwards until the name is free. Title_mir and
// Title_mir1 are both taken, so Title gets Title_mir2.
TEST(RegistryItemTest, MirrorNamesAvoidTheItemsAttributes)
{
    TRegistryItem item;
    item.Attrs().AddAttr(QStringLiteral("Name"));
    item.Attrs().AddAttr(QStringLiteral("Code"));
    item.Attrs().AddAttr(QStringLiteral("Code_mir"));
    item.Attrs().AddAttr(QStringLiteral("Title"));
    item.Attrs().AddAttr(QStringLiteral("Title_mir"));
    item.Attrs().AddAttr(QStringLiteral("Title_mir1"));
    EXPECT_EQ(item.MakeMirrorName(QStringLiteral("Name")), "Name_mir");
    EXPECT_EQ(item.MakeMirrorName(QStringLiteral("Code")), "Code_mir1");
    EXPECT_EQ(item.MakeMirrorName(QStringLiteral("Title")), "Title_mir2");
}

TEST(RegistryTypesTest, FloatsFollowTheirDigits)
{
    struct Case
    {
        int digits;
        QString format;
        double value;
        QString text;
    } cases[] = {
        {2, QStringLiteral("#,0.00"), 1234.5, QStringLiteral("1\u00A0234,50")},
        {0, QStringLiteral("#,0"), 1234.5, QStringLiteral("1\u00A0235")},
        {4, QStringLiteral("#,0.0000"), 0.12345, QStringLiteral("0,1235")},
        {-1, QString(), 1234.5, QStringLiteral("1234,5")},
    };
    for (const Case &c : cases) {
        TRegistryFloat type(c.digits);
        EXPECT_EQ(type.GetDisplayFormat(), c.format) << c.digits;
        EXPECT_EQ(type.DisplayText(c.value), c.text) << c.digits;
        EXPECT_EQ(type.DisplayText(TVariant::Null()), QString()) << c.digits;
    }
}

TEST(RegistryTypesTest, TimesShowTheTimePart)
{
    // Date and time are added as days and a fraction of a day; the date must not show in the texts
    // below.
    const TDateTime moment = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0).Value;
    EXPECT_EQ(TRegistryTime(QStringLiteral("hh:nn:ss")).DisplayText(moment), "07:08:09");
    EXPECT_EQ(TRegistryTime(QStringLiteral("hh:nn")).DisplayText(moment), "07:08");
    // Without a format of its own the type falls back to the general time format.
    EXPECT_EQ(TRegistryTime().DisplayText(moment), TimeToStr(TimeOf(moment)));
    EXPECT_EQ(TRegistryTime(QStringLiteral("hh:nn")).DisplayText(TVariant::Null()), QString());
}

TEST(RegistryTypesTest, EnumsShowTheirTextAndNothingForAnUnknownValue)
{
    TRegistryEnumType type;
    type.Enums.AddEnum(QStringLiteral("I"), QStringLiteral("Доход"));
    type.Enums.AddEnum(QStringLiteral("E"), QStringLiteral("Расход"));
    EXPECT_EQ(type.DisplayText(QStringLiteral("E")), "Расход");
    EXPECT_EQ(type.DisplayText(QStringLiteral("e")), QString()); // keys keep their case
    EXPECT_EQ(type.DisplayText(QStringLiteral("X")), QString());
    EXPECT_EQ(type.DisplayText(TVariant::Null()), QString());
    // Ordered by the shown texts: "Доход" before "Расход".
    EXPECT_LT(type.Compare(QStringLiteral("I"), QStringLiteral("E")), 0);

    TRegistryEnum *e = type.Enums.FindEnum(QStringLiteral("E"));
    e->SetFieldValue(QStringLiteral("X")); // a changed key re-indexes
    // The old key must stop matching once the entry has moved to X.
    EXPECT_EQ(type.Enums.FindEnum(QStringLiteral("E")), nullptr);
    EXPECT_EQ(type.Enums.DisplayTextOf(QStringLiteral("X")), "Расход");
}

// Case folding has to cover ё, which lies outside the main а to я range of Unicode. The results
// are exactly -1, 0 or 1, a prefix sorts before the longer word, and Null equals an empty text.
TEST(RegistryTypesTest, StringsCompareWithOrWithoutCaseCyrillicIncluded)
{
    TRegistryString caseless(false);
    TRegistryString exact(true);
    EXPECT_EQ(caseless.Compare(QStringLiteral("ёлка"), QStringLiteral("ЁЛКА")), 0);
    EXPECT_NE(exact.Compare(QStringLiteral("ёлка"), QStringLiteral("ЁЛКА")), 0);
    EXPECT_EQ(caseless.Compare(QStringLiteral("Банк"), QStringLiteral("банкомат")), -1);
    EXPECT_EQ(caseless.Compare(QStringLiteral("я"), QStringLiteral("А")), 1);
    EXPECT_EQ(caseless.Compare(TVariant::Null(), QString()), 0);
}

namespace {
// Two accounts in memory serve as the lookup rows of their class.
class TLookupRow : public TCoatedObject
{
    K_COATED(TLookupRow, TCoatedObject)
public:
    qint64 Id = 0;
    QString Name;
    double Rate = 0;
    // Ties the names to the members; the fixture fills the rows by these names through
    // SetAttrValue.
    static void Published(TPublisher<TLookupRow> &p)
    {
        p.Field("Id", &TLookupRow::Id);
        p.Field("Name", &TLookupRow::Name);
        p.Field("Rate", &TLookupRow::Rate);
    }
};
class TLookupRows : public TCoatedCollection
{
    // Naming TLookupRow as the row class is what allows the cast of the result of Rows.Add() in
    // SetUp.
    K_COATED_COLLECTION(TLookupRows, TCoatedCollection, TLookupRow)
};

// Sets up one target item with rows 3 and 5, leaving keys such as 4 and 9 free as misses. Single
// and Multi both refer to that item and show its Name.
class RegistryReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto [id, name, rate] : {std::tuple{3, "Наличные", 1.0}, std::tuple{5, "Карта", 2.5}}) {
            auto *row = static_cast<TLookupRow *>(Rows.Add());
            row->SetAttrValue(QStringLiteral("Id"), id);
            row->SetAttrValue(QStringLiteral("Name"), QString::fromUtf8(name));
            row->SetAttrValue(QStringLiteral("Rate"), rate);
        }
        Account->SetRepositoryName(QStringLiteral("Account"));
        Account->Attrs().AddAttr(QStringLiteral("Name"));
        Account->Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(Money);
        // The lookup receives the address of Rows, which is declared first among the members and
        // so is destroyed last.
        Account->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&Rows));
        Single->SetLookupRepository(Account);
        Single->LookupDisplay = QStringLiteral("Name");
        Multi->SetLookupRepository(Account);
        Multi->LookupDisplay = QStringLiteral("Name");
        Multi->NullText = QStringLiteral("Все");
    }

    TLookupRows Rows;
    // The fixture owns the type of Rate; the attribute alone would lose it.
    std::shared_ptr<TRegistryFloat> Money = std::make_shared<TRegistryFloat>(2);
    TRegistryItemPtr Account = std::make_shared<TRegistryItem>();
    std::shared_ptr<TRegistryReferenceType> Single = std::make_shared<TRegistryReferenceType>();
    std::shared_ptr<TRegistryMultiReferenceType> Multi = std::make_shared<TRegistryMultiReferenceType>();
};
} // namespace

TEST_F(RegistryReferenceTest, AReferenceShowsTheLookupDisplayOfItsTarget)
{
    EXPECT_EQ(Single->DisplayText(qint64(5)), "Карта");
    EXPECT_EQ(Single->DisplayValue(qint64(3)).AsString(), "Наличные");
    // No row has Id 4, so the value is Null and no exception is raised.
    EXPECT_TRUE(Single->DisplayValue(qint64(4)).IsNull());
    EXPECT_EQ(Single->DisplayText(TVariant::Null()), QString());
    // Shown through the display attribute's own type.
    Single->LookupDisplay = QStringLiteral("Rate");
    // The raw rate 2.5 passes through the two-digit Money type, hence "2,50".
    EXPECT_EQ(Single->DisplayText(qint64(5)), "2,50");
}

// Breaks the path from key to text at three points in turn: the display attribute, the lookup and
// the target item. None of them may throw, since a display has to cope with a half-configured
// registry.
TEST_F(RegistryReferenceTest, MissingPiecesGiveNullAndAnEmptyText)
{
    Single->LookupDisplay = QStringLiteral("Code"); // no such attribute in the item
    EXPECT_TRUE(Single->DisplayValue(qint64(3)).IsNull());
    EXPECT_EQ(Single->DisplayText(qint64(3)), QString());

    Single->LookupDisplay = QStringLiteral("Name");
    Account->SetRepositoryLookup(nullptr);
    EXPECT_TRUE(Single->DisplayValue(qint64(3)).IsNull());

    // The fixture holds the only owning pointer, so this destroys the item. It works because the
    // reference types do not share ownership.
    Account.reset(); // the target item goes: the reference is cleared
    EXPECT_EQ(Single->LookupRepository(), nullptr);
    EXPECT_EQ(Single->DisplayText(qint64(3)), QString());
}

// The stored text is split at ValueSeparator and each key is looked up by itself. DisplayText
// joins the results with TextSeparator, DisplayValue with ValueSeparator again. NullText replaces
// an empty or Null list in the text, while the value stays Null.
TEST_F(RegistryReferenceTest, MultiReferencesJoinTheirTargets)
{
    EXPECT_EQ(Multi->DisplayText(QStringLiteral("3;5")), "Наличные, Карта");
    EXPECT_EQ(Multi->DisplayValue(QStringLiteral("3;5")).AsString(), "Наличные;Карта");
    EXPECT_EQ(Multi->DisplayText(QString()), "Все");
    EXPECT_EQ(Multi->DisplayText(TVariant::Null()), "Все");
    EXPECT_TRUE(Multi->DisplayValue(QString()).IsNull());
    // The unknown key 9 gives an empty text but keeps its place, so the separator after the first
    // name remains.
    EXPECT_EQ(Multi->DisplayText(QStringLiteral("5;9")), "Карта, ");

    Multi->TextSeparator = QStringLiteral(" | ");
    // Changes how keys are split, so the list below is written with a comma. The result keeps the
    // order of the keys, not that of the rows.
    Multi->ValueSeparator = QLatin1Char(',');
    EXPECT_EQ(Multi->DisplayText(QStringLiteral("5,3")), "Карта | Наличные");
}

// Qt has no counterpart for the default setting, so it shares the result with left.
TEST(RegistryAlignmentTest, DefaultAndLeftAreLeft)
{
    EXPECT_EQ(RegistryAlignmentToAlignment(rdaDefault), Qt::AlignLeft);
    EXPECT_EQ(RegistryAlignmentToAlignment(rdaLeft), Qt::AlignLeft);
    EXPECT_EQ(RegistryAlignmentToAlignment(rdaRight), Qt::AlignRight);
    EXPECT_EQ(RegistryAlignmentToAlignment(rdaCenter), Qt::AlignHCenter);
}
