/*
 * Checks display templates from compiling to finished text. CompileDisplayTemplate turns a
 * template into a format with numbered arguments and a list of fields. TObjectDisplayStr takes
 * values from an adapter over an object and shows them by the types of its registry item's
 * attributes. The fixture holds one item, one object and a two-decimal type, which a test may
 * extend or change before formatting.
 */
#include "UKCoatedObject.h"
#include "UKObjectDisplayStr.h"

#include <gtest/gtest.h>

namespace {

class TDisplayed : public TCoatedObject
{
    K_COATED(TDisplayed, TCoatedObject)
public:
    qint64 Id = 0;
    QString Name;
    QString Code;
    double Rate = 0;
    qint64 Account = 0;
    static void Published(TPublisher<TDisplayed> &p)
    {
        p.Field("Id", &TDisplayed::Id);
        p.Field("Name", &TDisplayed::Name);
        p.Field("Code", &TDisplayed::Code);
        p.Field("Rate", &TDisplayed::Rate);
        p.Field("Account", &TDisplayed::Account);
    }
};

} // namespace

TEST(ObjectDisplayStrTest, TemplatesCompileIntoPositionalArgumentsAndFields)
{
    // Without split, alternatives stay one field: Name|Code is argument 0 and Num is argument 1.
    // With split each alternative gets its own argument, so Num moves to 2. A name repeated in
    // another case reuses the first argument, and a literal percent is doubled for the format. A
    // name runs to the first closing bracket, even over another opening one, and an unclosed
    // bracket drops the rest of the text.
    struct Case
    {
        const char *tmpl;
        bool split;
        const char *format;
        QStringList fields;
    } cases[] = {
        {"[Name|Code] ([Num])", false, "%0:s (%1:s)", {"Name|Code", "Num"}},
        {"[Name|Code] ([Num])", true, "%0:s%1:s (%2:s)", {"Name", "Code", "Num"}},
        {"[Name] / [NAME]", false, "%0:s / %0:s", {"Name"}},
        {"50% [Rate]", false, "50%% %0:s", {"Rate"}},
        {"[A[B] x", false, "%0:s x", {"A[B"}},
        {"head [Name", false, "head ", {}},
        {"", false, "", {}},
    };
    for (const Case &c : cases) {
        QString format;
        QStringList fields;
        TObjectDisplayStr::CompileDisplayTemplate(QString::fromUtf8(c.tmpl), c.split, format, fields);
        EXPECT_EQ(format, QString::fromUtf8(c.format)) << c.tmpl;
        EXPECT_EQ(fields, c.fields) << c.tmpl;
    }
}

TEST(ObjectDisplayStrTest, ATemplateIsRequiredToBelongToAnItem)
{
    EXPECT_THROW(TObjectDisplayStr(nullptr, QStringLiteral("[Name]")), EKernel);
}

TEST(ObjectDisplayStrTest, FieldNamesSplitAlternativesAndKeepRepeats)
{
    TRegistryItem item;
    TObjectDisplayStr display(&item, QStringLiteral("[Name|Code] [Num] [Account->Name|Code]"));
    // Unlike compiling, which reuses a repeated field, this list keeps both entries for Code.
    EXPECT_EQ(display.GetFieldNames(), QStringList({"Name", "Code", "Num", "Account->Name", "Code"}));
}

namespace {
class ObjectDisplayFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only Name and Rate get registry attributes. Id is shown by its own value, and Code is
        // never set, so it stays Null.
        Item.Attrs().AddAttr(QStringLiteral("Name"));
        Item.Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(Money);
        Object.SetAttrValue(QStringLiteral("Id"), 12);
        Object.SetAttrValue(QStringLiteral("Name"), QStringLiteral("Наличные"));
        Object.SetAttrValue(QStringLiteral("Rate"), 2.5);
    }
    QString Show(const char *tmpl)
    {
        TObjectDisplayStr display(&Item, QString::fromUtf8(tmpl));
        TCoatedObjectDisplayAdapter adapter(&Object);
        return display.Format(adapter);
    }

    std::shared_ptr<TRegistryFloat> Money = std::make_shared<TRegistryFloat>(2);
    TRegistryItem Item;
    TDisplayed Object;
};
} // namespace

TEST_F(ObjectDisplayFormatTest, PlaceholdersAreFilledFromTheObject)
{
    // Nope and Unknown are not published by TDisplayed. They count as empty instead of failing,
    // and the text around them stays, such as the space after the name.
    struct Case
    {
        const char *tmpl;
        const char *text;
    } cases[] = {
        {"[Name]", "Наличные"},
        {"Счет «[Name]» №[Id].", "Счет «Наличные» №12."},
        {"[Code|Name]", "Наличные"},     // Code is Null: the second alternative
        {"[Code|Nope]", ""},             // both empty
        {"[Rate]", "2,50"},              // by the registry attribute's type
        {"100% [Name]", "100% Наличные"}, // a percent sign stays
        {"[Name] [Unknown]", "Наличные "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(c.tmpl), QString::fromUtf8(c.text)) << c.tmpl;
}

TEST_F(ObjectDisplayFormatTest, PathsAreShownByTheAttributeTheyReach)
{
    // The item's attribute Account refers to an item whose Rate shows two decimals.
    auto target = std::make_shared<TRegistryItem>();
    target->Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(Money);
    auto ref = std::make_shared<TRegistryReferenceType>();
    ref->SetLookupRepository(target);
    // Through this reference Format can get from Account to the target's Rate and use its
    // two-decimal type for the path.
    Item.Attrs().AddAttr(QStringLiteral("Account"))->SetAttrType(ref);

    // A source that answers the path under a name of its own.
    auto names = std::make_shared<TStringMap>(1);
    // The value comes from the object's own Rate; its Account is not followed.
    names->Put(QStringLiteral("Account->Rate"), QStringLiteral("Rate"));
    TObjectDisplayAdapterRemap adapter(std::make_shared<TCoatedObjectDisplayAdapter>(&Object), names);
    EXPECT_EQ(adapter.FieldIndex(QStringLiteral("Account->Rate")), Object.FindAttr(QStringLiteral("Rate")));
    EXPECT_EQ(adapter.GetValueByName(QStringLiteral("account->rate")).AsDouble(), 2.5);

    Object.SetAttrValue(QStringLiteral("Rate"), 3.0);
    TObjectDisplayStr display(&Item, QStringLiteral("[Account->Rate]"));
    EXPECT_EQ(display.Format(adapter), "3,00");
    // A path whose reference type is missing is shown as plain text.
    TObjectDisplayStr plain(&Item, QStringLiteral("[Name->Rate]"));
    EXPECT_EQ(plain.Format(adapter), "");
}

TEST_F(ObjectDisplayFormatTest, AnAttributeAddedAfterAFormatIsUsedByTheNextOne)
{
    TRegistryItem later;
    TObjectDisplayStr display(&later, QStringLiteral("[Rate]"));
    TCoatedObjectDisplayAdapter adapter(&Object);
    EXPECT_EQ(display.Format(adapter), "2,5"); // no attribute yet: the value's own text
    later.Attrs().AddAttr(QStringLiteral("Rate"))->SetAttrType(Money);
    // The same display object must find the new attribute; remembering the earlier failed search
    // would still give 2,5.
    EXPECT_EQ(display.Format(adapter), "2,50");
}
