/*
 * Checks how published properties turn into attribute descriptors, and how those descriptors
 * validate, round and convert values. Some tests fill in a descriptor by hand and pass values
 * straight to Process; others use the descriptor set of a class and SetAttrValue. Both the type
 * registry and the descriptor sets outlive a single test, so registrations have to come before the
 * first GetAttrsInfo call of a class that depends on them. Error texts are compared exactly, and
 * an empty text means that nothing was raised.
 */
#include "RaisedMessage.h"
#include "TestCoatedClasses.h"
#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>
#include <functional>

using namespace CoatedTest;

namespace {
// The constant exists for the side effect of its initializer, which registers both percent types
// during static initialization, ahead of the tests that build TSample's descriptors.
const bool UKAttrInfoTestPercentRegistered = [] {
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // Without exclusive flags both 0 and 100 are accepted. Digits of -2 with rounding on keep two
    // decimals, so 12.345 is stored as 12.35.
    r.RegisterInitializer(TypeInfoOf<TTestPercent>(), TObject::StaticClass(),
                          std::make_shared<TNumericAttrInfoInitializer>(0, 100, afHasMin | afHasMax, -2, true),
                          TypeInfoOf<double>());
    // The last argument names the base type, which gives the chain TTestSmallPercent,
    // TTestPercent, double. Here 50 itself is refused and one decimal is kept.
    r.RegisterInitializer(
        TypeInfoOf<TTestSmallPercent>(), TObject::StaticClass(),
        std::make_shared<TNumericAttrInfoInitializer>(0, 50, afHasMin | afHasMax | afMaxExclusive, -1, true),
        TypeInfoOf<TTestPercent>());
    return true;
}();

} // namespace

TEST(AttrInfo, PropertiesBecomeTypedAttributesInDeclarationOrder)
{
    struct TCase
    {
        const char *Name;
        TAttrType Type;
        bool NeverNull;
        bool ReadOnly;
    };
    // The rows must follow the order of the Published calls, because the loop compares by index.
    // Boolean and enum attributes are never Null, an enum is reported as atInteger, and Twice is
    // read-only because it is published with a getter alone.
    const TCase cases[] = {
        {"Name", atString, false, false},   {"Count", atInteger, false, false}, {"Ref", atInt64, false, false},
        {"Active", atBoolean, true, false}, {"Amount", atFloat, false, false},  {"Price", atCurrency, false, false},
        {"Moment", atDateTime, false, false}, {"Day", atDateTime, false, false}, {"Clock", atDateTime, false, false},
        {"Notes", atBlob, false, false},    {"Shade", atInteger, true, false},  {"Percent", atFloat, false, false},
        {"SmallPercent", atFloat, false, false}, {"Twice", atInteger, false, true}, {"Sticky", atInteger, false, false},
    };
    const TAttrsInfoPtr info = TSampleEx::GetAttrsInfo();
    // TSample publishes 17 members, of which Ratio and Items are not value attributes; the
    // remaining 15 plus Extra make 16. Asserting the count first keeps the loop within valid
    // indexes.
    ASSERT_EQ(info->AttrCount(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const TAttrInfo *a = info->AttrInfo(i);
        EXPECT_EQ(a->Name, QString::fromLatin1(cases[i].Name));
        EXPECT_EQ(a->AttrType, cases[i].Type);
        EXPECT_EQ(a->NeverNull, cases[i].NeverNull);
        EXPECT_EQ(a->ReadOnly, cases[i].ReadOnly);
        EXPECT_EQ(a->Kind, akValue);
    }
    // The descendant's own attribute comes after the inherited ones.
    EXPECT_EQ(info->AttrInfo(int(std::size(cases)))->Name, u"Extra");
    // A float (Single) property is no attribute; the collection is in its own group.
    EXPECT_EQ(info->FindAttr(QStringLiteral("Ratio")), -1);
    ASSERT_EQ(info->CollectionAttrCount(), 1);
    EXPECT_EQ(info->CollectionAttrInfo(0)->Kind, akCollection);
    EXPECT_NE(dynamic_cast<TCoatedCollectionAttrInfo *>(info->CollectionAttrInfo(0)), nullptr);
    EXPECT_EQ(info->ObjectAttrCount(), 0);
    // Built once per class.
    EXPECT_EQ(TSampleEx::GetAttrsInfo(), info);
}

TEST(AttrInfo, NamesIgnoreAsciiCaseAndUnknownNamesRaise)
{
    const TAttrsInfoPtr info = TSample::GetAttrsInfo();
    EXPECT_EQ(info->AttrIndex(QStringLiteral("SMALLPERCENT")), info->AttrIndex(QStringLiteral("smallpercent")));
    // Counting from zero, Amount follows Name, Count, Ref and Active.
    EXPECT_EQ(info->AttrIndex(QStringLiteral("aMoUnT")), 4);
    // FindAttr reports an unknown name as -1, while AttrIndex raises for the same name.
    EXPECT_EQ(info->FindAttr(QStringLiteral("Nope")), -1);
    EXPECT_EQ(RaisedMessage([&] { info->AttrIndex(QStringLiteral("Nope")); }),
              QStringLiteral("Неверное имя атрибута: \"Nope\"."));
    EXPECT_THROW(info->AttrInfoByName(QStringLiteral("Nope")), ECheckIndexException);
    // AttrCount() is one past the last valid index.
    EXPECT_THROW(info->AttrInfo(info->AttrCount()), ECheckIndexException);
    // Name exists, but only as a value attribute; collection attributes are looked up in their own
    // group.
    EXPECT_THROW(info->CollectionAttrIndex(QStringLiteral("Name")), EInvalidAttrName);
}

TEST(AttrInfo, BoundChecksRaiseTheirMessages)
{
    const double day = EncodeDate(2024, 2, 1).Value;
    struct TCase
    {
        const char *Title;
        std::function<void()> Check;
        QString Expected; // empty: accepted
    };
    // Runs one value through a freshly configured descriptor.
    const auto check = [](auto *info, auto value) {
        // Takes ownership of the descriptor the helpers allocate, so it is freed even when Process
        // raises.
        std::unique_ptr<TAttrInfo> owner(info);
        // The helpers set bounds and flags before this pair of calls, so the descriptor is
        // complete when Process runs.
        info->BeginConfigure();
        info->EndConfigure();
        bool isNull = false;
        // Process takes the value by reference and may change it, as rounding does, so it works on
        // this lambda's own copy.
        info->Process(nullptr, 0, value, isNull);
    };
    const auto integer = [&](qint32 min, qint32 max, quint8 flags, qint32 v) {
        auto *i = new TIntegerAttrInfo;
        i->Min = min, i->Max = max, i->Flags = flags;
        check(i, v);
    };
    const auto int64 = [&](qint64 min, quint8 flags, qint64 v) {
        auto *i = new TInt64AttrInfo;
        i->Min = min, i->Flags = flags;
        check(i, v);
    };
    const auto flt = [&](double min, double max, quint8 flags, double v) {
        auto *f = new TFloatAttrInfo;
        f->Min = min, f->Max = max, f->Flags = flags;
        check(f, v);
    };
    // Bounds and values are integers scaled by 10000, which is why 15000 appears as 1,5 in the
    // message.
    const auto cur = [&](qint64 max, quint8 flags, qint64 v) {
        auto *c = new TCurrencyAttrInfo;
        c->Max = max, c->Flags = flags;
        check(c, v);
    };
    // The shape of the bound decides how the message shows it: a whole number prints as a date,
    // 0.5 as the time 12:00:00, and day + 0.5 as date and time.
    const auto dt = [&](double min, quint8 flags, double v) {
        auto *d = new TDateTimeAttrInfo;
        d->Min = min, d->Flags = flags;
        check(d, TDateTime(v));
    };
    // A MaxLength of 0 is a real limit: "a" is refused, while the empty string passes.
    const auto str = [&](int max, const QString &v) {
        auto *s = new TStringAttrInfo;
        s->MaxLength = max;
        check(s, v);
    };
    // A bound without its flag is ignored, so -100 passes although Min is 5. The exclusive flags
    // matter only at the bound itself: with a maximum of 10, the value 10 passes normally and
    // fails under afMaxExclusive.
    const TCase cases[] = {
        {"int max incl ok", [&] { integer(0, 10, afHasMax, 10); }, {}},
        {"int max incl", [&] { integer(0, 10, afHasMax, 11); }, "Значение должно быть меньше или равно 10"},
        {"int max excl", [&] { integer(0, 10, afHasMax | afMaxExclusive, 10); }, "Значение должно быть меньше 10"},
        {"int min incl", [&] { integer(-3, 0, afHasMin, -4); }, "Значение должно быть больше или равно -3"},
        {"int min excl", [&] { integer(-3, 0, afHasMin | afMinExclusive, -3); }, "Значение должно быть больше -3"},
        {"int no min", [&] { integer(5, 0, 0, -100); }, {}},
        {"int64 min", [&] { int64(5000000000LL, afHasMin, 1); }, "Значение должно быть больше или равно 5000000000"},
        {"float min excl", [&] { flt(0.5, 0, afHasMin | afMinExclusive, 0.5); }, "Значение должно быть больше 0,5"},
        {"float max", [&] { flt(0, 2.25, afHasMax, 3); }, "Значение должно быть меньше или равно 2,25"},
        // The same bounds checked without a descriptor, as a value edited by hand is.
        {"float min alone", [] { CheckFloatBounds(-700, 0, 0, afHasMin); }, "Значение должно быть больше или равно 0"},
        {"float min alone ok", [] { CheckFloatBounds(0, 0, 0, afHasMin); }, {}},
        {"float max excl alone", [] { CheckFloatBounds(2.25, 0, 2.25, afHasMax | afMaxExclusive); },
         "Значение должно быть меньше 2,25"},
        {"float no bounds alone", [] { CheckFloatBounds(-1e300, 5, 0, 0); }, {}},
        {"currency max excl", [&] { cur(15000, afHasMax | afMaxExclusive, 15000); }, "Значение должно быть меньше 1,5"},
        {"date min", [&] { dt(day, afHasMin, day - 1); }, "Значение должно быть больше или равно 01.02.2024"},
        {"time min", [&] { dt(0.5, afHasMin, 0.25); }, "Значение должно быть больше или равно 12:00:00"},
        {"date-time min", [&] { dt(day + 0.5, afHasMin | afMinExclusive, day); },
         "Значение должно быть больше " + DateTimeToStr(TDateTime(day + 0.5))},
        {"string too long", [&] { str(3, QStringLiteral("abcd")); }, "Длина строки превышает 3 символов"},
        {"string length 0", [&] { str(0, QStringLiteral("a")); }, "Длина строки превышает 0 символов"},
        {"string empty in length 0", [&] { str(0, QString()); }, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_EQ(RaisedMessage(c.Check), c.Expected);
    }
    // The table compares texts only, so the exception class is checked separately.
    EXPECT_THROW(integer(0, 10, afHasMax, 11), EGUIException);
}

TEST(AttrInfo, RoundingOnSet)
{
    struct TCase
    {
        int Digits;
        double Value;
        double Expected;
    };
    // Digits is the power of ten to round to: -2 means hundredths and 1 means tens, so 15 becomes
    // 20. Halves go away from zero, taking -2.345 to -2.35. Values a hair below a half also count
    // as halves, which is why 0.499995 becomes 1; this matters for decimals such as 1.005 that
    // binary floating point cannot hold exactly.
    const TCase cases[] = {{-2, 1.005, 1.01}, {-2, -2.345, -2.35}, {1, 15, 20}, {0, 2.5, 3}, {0, 0.499995, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        TFloatAttrInfo f;
        f.Digits = c.Digits;
        f.RoundOnSet = true;
        f.BeginConfigure();
        f.EndConfigure();
        double v = c.Value;
        bool isNull = false;
        f.Process(nullptr, 0, v, isNull);
        EXPECT_DOUBLE_EQ(v, c.Expected);
    }
    TCurrencyAttrInfo c;
    c.Digits = -2;
    c.RoundOnSet = true;
    c.BeginConfigure();
    c.EndConfigure();
    // Rounding to hundredths works on the scaled integer, in steps of 100: 10050 lies halfway
    // between 10000 and 10100 and goes up.
    qint64 raw = 10050; // 1.005
    bool isNull = false;
    c.Process(nullptr, 0, raw, isNull);
    EXPECT_EQ(raw, 10100);
}

TEST(AttrInfo, AliasTypesAndInitializers)
{
    TSample s;
    // TDate keeps the date part, TTime the time part.
    s.SetAttrValue(QStringLiteral("Day"), TDateTime(45000.75));
    s.SetAttrValue(QStringLiteral("Clock"), TDateTime(45000.25));
    s.SetAttrValue(QStringLiteral("Moment"), TDateTime(45000.25));
    EXPECT_EQ(s.Day.Value, 45000.0);
    EXPECT_DOUBLE_EQ(s.Clock.Value, 0.25);
    EXPECT_EQ(s.Moment.Value, 45000.25);

    // The alias's numeric initializer replaces every field of its base type's one.
    const TAttrsInfoPtr info = TSample::GetAttrsInfo();
    // The initializer of TTestPercent would give a maximum of 100 and digits of -2; the values 50
    // and -1 show that the more derived type has the last word.
    const auto *small = static_cast<TFloatAttrInfo *>(info->AttrInfoByName(QStringLiteral("SmallPercent")));
    EXPECT_EQ(small->Max, 50);
    EXPECT_EQ(small->Digits, -1);
    EXPECT_EQ(small->Flags, afHasMin | afHasMax | afMaxExclusive);
    s.SetAttrValue(QStringLiteral("SmallPercent"), 12.34);
    EXPECT_DOUBLE_EQ(s.SmallPercent, 12.3);
    s.SetAttrValue(QStringLiteral("Percent"), 12.345);
    EXPECT_DOUBLE_EQ(s.Percent, 12.35);
    // 50 equals the exclusive bound, so it is refused even though it does not exceed it.
    EXPECT_EQ(RaisedMessage([&] { s.SetAttrValue(QStringLiteral("SmallPercent"), 50); }),
              QStringLiteral("Значение должно быть меньше 50"));

    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // The relation runs from derived to base only and spans several steps, so TTestSmallPercent
    // reaches double through TTestPercent.
    EXPECT_TRUE(r.IsTypeOf(TypeInfoOf<pt::TMemoBlob>(), TypeInfoOf<pt::TBlob>()));
    EXPECT_TRUE(r.IsTypeOf(TypeInfoOf<TTestSmallPercent>(), TypeInfoOf<double>()));
    EXPECT_FALSE(r.IsTypeOf(TypeInfoOf<pt::TBlob>(), TypeInfoOf<pt::TMemoBlob>()));
    EXPECT_EQ(r.GetBaseType(TypeInfoOf<pt::TDate>()), TypeInfoOf<TDateTime>());
    // A cycle, a second base type and a base of another storage are refused.
    EXPECT_THROW(r.RegisterAlias(TypeInfoOf<TTestPercent>(), TypeInfoOf<TTestSmallPercent>()), EKernel);
    // The derived type comes first and the base second. TDate already has TDateTime as its base,
    // so TTime would be a second one.
    EXPECT_THROW(r.RegisterAlias(TypeInfoOf<pt::TDate>(), TypeInfoOf<pt::TTime>()), EKernel);
    EXPECT_THROW(r.RegisterAlias(TypeInfoOf<pt::TBlob>(), TypeInfoOf<TDateTime>()), EKernel);
}

TEST(AttrInfo, StringLengthsAndReadOnly)
{
    TSample s;
    s.SetAttrValue(QStringLiteral("Name"), QStringLiteral("abcde"));
    EXPECT_EQ(RaisedMessage([&] { s.SetAttrValue(QStringLiteral("Name"), QStringLiteral("abcdef")); }),
              QStringLiteral("Длина строки превышает 5 символов"));
    // The refused assignment leaves the earlier value in place.
    EXPECT_EQ(s.Name, u"abcde");
    EXPECT_EQ(RaisedMessage([&] { s.SetAttrValue(QStringLiteral("Twice"), 4); }),
              QStringLiteral("Атрибут Twice не может быть изменен"));
    TStringAttrInfo info;
    info.Name = QStringLiteral("Name");
    EXPECT_THROW(SetStringAttrLengths(&info, {QStringLiteral("Name")}, {}), EKernel);
}

namespace {
// Fails its first descriptor build, then builds normally.
class TFlaky : public TCoatedObject
{
    K_COATED(TFlaky, TCoatedObject)
public:
    // Shared by all builds of the class, so the test below must be the first to ask for its
    // descriptors.
    static inline int Failures = 1;
    qint32 Value = 0;
    static void Published(TPublisher<TFlaky> &p) { p.Field("Value", &TFlaky::Value); }
    static void InitAttrInfo(TAttrInfo *)
    {
        // The decrement happens after the comparison: the first call sees 1 and raises, the next
        // sees 0 and passes. With one published attribute, that means one failing build.
        if (Failures-- > 0)
            RaiseKernelError(QStringLiteral("flaky"));
    }
};
} // namespace

TEST(AttrInfo, FailedBuildIsNotCached)
{
    EXPECT_THROW(TFlaky::GetAttrsInfo(), EKernel);
    // Succeeds only if the failed attempt left nothing behind and the descriptors are built again.
    EXPECT_EQ(TFlaky::GetAttrsInfo()->AttrCount(), 1);
}

TEST(AttrInfo, CommonAttrTypeFollowsTheRowType)
{
    struct TCase
    {
        TAttrType A, B;
        int SizeA, SizeB;
        TAttrType Type;
        int Size;
    };
    // Order matters for date-time against currency, where the second type wins. In other pairs the
    // wider type wins, such as atInt64 over atInteger and atBlob over atString. A string result
    // grows to fit the other side: length 5 with an integer gives 11 and length 3 with a float
    // gives 32, while length 30 already suffices for atInt64.
    const TCase cases[] = {
        {atDateTime, atCurrency, 0, 0, atCurrency, 0}, {atCurrency, atDateTime, 0, 0, atDateTime, 0},
        {atDateTime, atFloat, 0, 0, atFloat, 0},       {atBoolean, atInteger, 0, 0, atInteger, 0},
        {atBoolean, atBoolean, 0, 0, atBoolean, 0},    {atString, atInteger, 5, 0, atString, 11},
        {atInt64, atString, 0, 30, atString, 30},      {atString, atBlob, 5, 0, atBlob, 0},
        {atFloat, atString, 0, 3, atString, 32},       {atInt64, atInteger, 0, 0, atInt64, 0},
    };
    for (const TCase &c : cases) {
        TAttrType t;
        // Starts at -1 so that a call that never writes the size cannot match an expected 0.
        int size = -1;
        CommonAttrType(c.A, c.B, c.SizeA, c.SizeB, t, size);
        EXPECT_EQ(t, c.Type) << int(c.A) << "," << int(c.B);
        EXPECT_EQ(size, c.Size) << int(c.A) << "," << int(c.B);
    }
}

namespace {
K_DECLARE_TYPE(TTestCode, QString);

// Adds nothing to its base; the distinct class lets the test see through dynamic_cast which
// descriptor class was chosen.
class TCodeAttrInfo : public TStringAttrInfo
{
    K_CLASS(TCodeAttrInfo, TStringAttrInfo)
};

// Chooses its descriptor class and sets a length.
class TCodeInitializer : public TBasicAttrInfoInitializer
{
public:
    TCodeInitializer(const TClass *cls, int length)
        : Class(cls)
        , Length(length)
    {
    }
    const TClass *Class;
    int Length;
    // infoClass arrives holding the choice made so far. A null Class leaves it untouched, so an
    // initializer can set a length without deciding the class.
    void ChooseClass(const TClass *&infoClass) override
    {
        if (Class)
            infoClass = Class;
    }
    // The cast holds only while the chosen class descends from TStringAttrInfo.
    void Initialize(TAttrInfo *info) override { static_cast<TStringAttrInfo *>(info)->MaxLength = Length; }
};

class TCoded : public TCoatedObject
{
    K_COATED(TCoded, TCoatedObject)
public:
    QString Code;
    static void Published(TPublisher<TCoded> &p) { p.Field<TTestCode>("Code", &TCoded::Code); }
};

// Publishes nothing itself and inherits Code, so its descriptor can differ from TCoded's only
// through initializers registered for this class.
class TCodedEx : public TCoded
{
    K_COATED(TCodedEx, TCoded)
};

class TBadlyCoded : public TCoded
{
    K_COATED(TBadlyCoded, TCoded)
};
} // namespace

TEST(AttrInfo, InitializersApplyFromTheMostGeneralToTheMostSpecific)
{
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // Registered before the general initializer, yet applied after it: the class hierarchy sets
    // the order, not the sequence of registrations.
    r.RegisterInitializer(TypeInfoOf<TTestCode>(), TCodedEx::StaticClass(), std::make_shared<TCodeInitializer>(nullptr, 4));
    // Registering for TObject makes this the general case for all three classes, and the last
    // argument makes QString the base type of TTestCode.
    r.RegisterInitializer(TypeInfoOf<TTestCode>(), TObject::StaticClass(),
                          std::make_shared<TCodeInitializer>(TCodeAttrInfo::StaticClass(), 3), TypeInfoOf<QString>());
    // TIntegerAttrInfo does not descend from the TCodeAttrInfo that the general initializer
    // chooses, which sets up the refusal checked at the end.
    r.RegisterInitializer(TypeInfoOf<TTestCode>(), TBadlyCoded::StaticClass(),
                          std::make_shared<TCodeInitializer>(TIntegerAttrInfo::StaticClass(), 0));

    const auto *base = dynamic_cast<TCodeAttrInfo *>(TCoded::GetAttrsInfo()->AttrInfo(0));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->MaxLength, 3);
    // Both initializers leave a trace here: the descriptor class comes from the general one, and
    // the length goes from 3 to 4 through the specific one.
    const auto *ex = dynamic_cast<TCodeAttrInfo *>(TCodedEx::GetAttrsInfo()->AttrInfo(0));
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->MaxLength, 4);
    // A replacement class that does not inherit the one before is refused.
    EXPECT_THROW(TBadlyCoded::GetAttrsInfo(), EKernel);
}
