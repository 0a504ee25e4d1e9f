/*
 * Checks two helpers around attributes: a list of initializers that is applied to an object, and
 * the mapping between attribute types and database field types. An initializer sets values through
 * the attribute interface, so validation applies to it and a refusal ends the run. The mapping
 * goes by the type an attribute is published with, not by its C++ field, and aliases have to be
 * registered before it can follow them.
 */
#include "TestCoatedClasses.h"
#include "UKAttrTypeToFieldTypeLink.h"
#include "UKCoatedObjectInitializer.h"

#include <gtest/gtest.h>

using namespace CoatedTest;

namespace {
class TSetName : public ICoatedObjectInitializer
{
public:
    explicit TSetName(const QString &name)
        : Name(name)
    {
    }
    QString Name;
    void Initialize(TCoatedObject *obj) override { obj->SetAttrValue(QStringLiteral("Name"), Name); }
};
} // namespace

TEST(CoatedObjectInitializers, RunInListOrder)
{
    TSample s;
    TCoatedObjectInitializers list;
    list.Initialize(&s);
    EXPECT_FALSE(s.IsModified());
    list.Add(std::make_shared<TSetName>(QStringLiteral("one")));
    list.Add(std::make_shared<TSetName>(QStringLiteral("two")));
    // Both entries set the same attribute, so the last one in the list decides the value.
    list.Initialize(&s);
    EXPECT_EQ(s.Name, u"two");
    list.Exchange(0, 1);
    list.Initialize(&s);
    EXPECT_EQ(s.Name, u"one");
    // A refused value stops the loop.
    list.Insert(0, std::make_shared<TSetName>(QStringLiteral("far too long")));
    EXPECT_THROW(list.Initialize(&s), EGUIException);
    EXPECT_EQ(s.Name, u"one");
    // The list holds three entries by now, so 3 is the first index out of range.
    EXPECT_THROW(list.GetItem(3), ECheckIndexException);
}

namespace {
K_DECLARE_TYPE(TBirthDay, TDateTime);
// The initializer of this constant does the registration, so it is in place before main starts the
// tests and the attributes of TDates are described.
const bool UKCoatedObjectInitializerTestBirthDayRegistered = [] {
    GetAttrInfoTypeRegistry().RegisterAlias(TypeInfoOf<TBirthDay>(), TypeInfoOf<pt::TDate>());
    return true;
}();

class TDates : public TCoatedObject
{
    K_COATED(TDates, TCoatedObject)
public:
    TDateTime Moment, Day, Birth;
    QString Notes;
    static void Published(TPublisher<TDates> &p)
    {
        p.Field("Moment", &TDates::Moment);
        // Day and Birth are TDateTime fields like Moment. Only the type given in angle brackets
        // makes them dates.
        p.Field<pt::TDate>("Day", &TDates::Day);
        p.Field<TBirthDay>("Birth", &TDates::Birth);
        p.Field<pt::TMemoBlob>("Notes", &TDates::Notes);
    }
};
} // namespace

TEST(AttrTypeToFieldTypeLink, FollowsAliasTypes)
{
    const TAttrTypeToFieldTypeLink &link = GetAttrTypeToFieldTypeLink();
    const TAttrsInfoPtr info = TDates::GetAttrsInfo();
    // One entry for each attribute in the order of Published. The loop runs to AttrCount, so an
    // attribute added to TDates needs an entry here.
    const TFieldType expected[] = {ftDateTime, ftDate, ftDate, ftMemo};
    for (int i = 0; i < info->AttrCount(); ++i)
        EXPECT_EQ(link.GetFieldType(info->AttrInfo(i)), expected[i]) << i;
    const TAttrsInfoPtr sample = TSample::GetAttrsInfo();
    EXPECT_EQ(link.GetFieldType(sample->AttrInfoByName(QStringLiteral("Ref"))), ftLargeint);
    EXPECT_EQ(link.GetFieldType(sample->AttrInfoByName(QStringLiteral("Clock"))), ftTime);

    struct TCase
    {
        TFieldType Field;
        bool Known;
        TAttrType Attr;
    };
    const TCase cases[] = {{ftFmtMemo, true, atString}, {ftMemo, true, atBlob},      {ftBCD, false, atInteger},
                           {ftAutoInc, true, atInteger}, {ftTime, true, atDateTime}, {ftLargeint, true, atInt64}};
    for (const TCase &c : cases) {
        // Preset so that the ftBCD case can show that an unknown field type leaves the variable
        // untouched.
        TAttrType t = atInteger;
        EXPECT_EQ(link.FieldTypeToAttrType(c.Field, t), c.Known) << int(c.Field);
        EXPECT_EQ(t, c.Attr) << int(c.Field);
    }
}
