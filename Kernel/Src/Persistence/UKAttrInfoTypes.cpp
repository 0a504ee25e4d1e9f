/*
 * Turns the limits stored in attribute descriptors into checks on values. Each AddOwnProcessProcs
 * override adds small procedures that round a value or raise an error when it breaks a limit, and
 * the bounded types share one comparison template that differs only in message texts and in how a
 * bound is shown. The procedures copy the limits when they are added, so a descriptor must have
 * its final settings by then. The remaining functions map attribute types to descriptor classes
 * and set string lengths by name.
 */
#include "UKAttrInfoTypes.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <cmath>

void RaiseReadOnlyAttr(const QString &name)
{
    RaiseKernelErrorFmt(KTr("Атрибут %s не может быть изменен"), {name});
}

namespace {
// The bound messages; the placeholder takes the bound as the type shows it.
struct TBoundTexts
{
    // The placeholder must suit the Variant that the matching Shown function returns: an integer
    // for %d, a double for %g, text for %s.
    const char *MinIncl;
    const char *MinExcl;
    const char *MaxIncl;
    const char *MaxExcl;
};

constexpr TBoundTexts IntTexts{"Значение должно быть больше или равно %d", "Значение должно быть больше %d",
                               "Значение должно быть меньше или равно %d", "Значение должно быть меньше %d"};
constexpr TBoundTexts FloatTexts{"Значение должно быть больше или равно %g", "Значение должно быть больше %g",
                                 "Значение должно быть меньше или равно %g", "Значение должно быть меньше %g"};
constexpr TBoundTexts DateTexts{"Значение должно быть больше или равно %s", "Значение должно быть больше %s",
                                "Значение должно быть меньше или равно %s", "Значение должно быть меньше %s"};

// Raises the message of the first bound the value breaks. Shown converts a bound
// into the Variant its message shows.
template <class T, class Shown>
void CheckBounds(T v, T min, T max, quint8 flags, const TBoundTexts &texts, Shown shown)
{
    // The tests are negated comparisons so that a NaN, which compares false with everything,
    // breaks the bound instead of passing. With an exclusive minimum of 0, the value 0 fails
    // because 0 > 0 is false.
    if ((flags & afHasMin) && ((flags & afMinExclusive) ? !(v > min) : !(v >= min)))
        RaiseGUIErrorFmt(KTr((flags & afMinExclusive) ? texts.MinExcl : texts.MinIncl), {shown(min)});
    if ((flags & afHasMax) && ((flags & afMaxExclusive) ? !(v < max) : !(v <= max)))
        RaiseGUIErrorFmt(KTr((flags & afMaxExclusive) ? texts.MaxExcl : texts.MaxIncl), {shown(max)});
}

// Appends the minimum and maximum checks the flags ask for.
template <class Info, class T, class Shown>
void AddBoundChecks(Info &info, T min, T max, quint8 flags, const TBoundTexts &texts, Shown shown)
{
    using Proc = typename Info::TProcessProc;
    // The exclusive flags matter only together with their afHasMin or afHasMax flag; alone they
    // add no check.
    if (flags & (afHasMin | afHasMax))
        info.AddProcessProc(Proc([min, max, flags, texts, shown](TCoatedObject *, int, auto &v, bool &) {
            // T(v) brings the value to the type of the bounds, such as qint32 to qint64, or a
            // date-time to TDays.
            CheckBounds(T(v), min, max, flags, texts, shown);
        }));
}

TVariant AsIs(qint64 v)
{
    return TVariant(v);
}

// A date-time bound: date text without time, time text without date, else both.
TVariant DateTimeBoundText(double bound)
{
    const TDateTime d(bound);
    const double datePart = std::trunc(bound);
    // A bound of 45000 shows only a date, 0.5 only a time and 45000.5 both. Zero has no fraction
    // either, so it is shown as a date.
    if (bound == datePart)
        return DateToStr(d);
    if (datePart == 0)
        return TimeToStr(d);
    return DateTimeToStr(d);
}
} // namespace

// Checks a value at once, outside any descriptor, with the same rules and messages as float
// attributes; the value is not rounded first.
void CheckFloatBounds(double value, double min, double max, quint8 flags)
{
    CheckBounds(value, min, max, flags, FloatTexts, [](double b) { return TVariant(b); });
}

void TIntegerAttrInfo::AddOwnProcessProcs()
{
    // Widening to qint64 loses nothing and lets both integer types share AsIs.
    AddBoundChecks(*this, qint64(Min), qint64(Max), Flags, IntTexts, AsIs);
}

void TInt64AttrInfo::AddOwnProcessProcs()
{
    AddBoundChecks(*this, Min, Max, Flags, IntTexts, AsIs);
}

void TStringAttrInfo::AddOwnProcessProcs()
{
    // A negative length means no limit, while 0 admits only the empty string.
    if (MaxLength < 0)
        return;
    AddProcessProc([max = MaxLength](TCoatedObject *, int, QString &v, bool &) {
        // QString::size counts UTF-16 code units, so a character outside the basic plane counts as
        // two.
        if (v.size() > max)
            RaiseGUIErrorFmt(KTr("Длина строки превышает %d символов"), {max});
    });
}

void TFloatAttrInfo::AddOwnProcessProcs()
{
    // Rounding is added ahead of the bounds so that they judge the rounded value: when rounding to
    // whole numbers, 10.2 becomes 10 and meets a maximum of 10.
    if (RoundOnSet)
        AddProcessProc([digits = Digits](TCoatedObject *, int, double &v, bool &) { v = RoundToDigits(v, digits); });
    AddBoundChecks(*this, Min, Max, Flags, FloatTexts, [](double b) { return TVariant(b); });
}

void TDateTimeAttrInfo::AddOwnProcessProcs()
{
    // Bounds compare the day numbers; wrap the date-time as its double.
    struct TDays
    {
        double Value;
        // The constructors are implicit and accept both forms, so a bound and an incoming value
        // convert to the same comparable type.
        TDays(const TDateTime &d)
            : Value(d.Value)
        {
        }
        TDays(double d)
            : Value(d)
        {
        }
        bool operator>(const TDays &o) const { return Value > o.Value; }
        bool operator>=(const TDays &o) const { return Value >= o.Value; }
        bool operator<(const TDays &o) const { return Value < o.Value; }
        bool operator<=(const TDays &o) const { return Value <= o.Value; }
    };
    AddBoundChecks(*this, TDays(Min), TDays(Max), Flags, DateTexts,
                   [](const TDays &b) { return DateTimeBoundText(b.Value); });
}

void TCurrencyAttrInfo::AddOwnProcessProcs()
{
    if (RoundOnSet)
        AddProcessProc([digits = Digits](TCoatedObject *, int, qint64 &v, bool &) {
            // The value travels as raw ten-thousandths, so it is wrapped as TCurrency for rounding
            // and unwrapped again.
            v = RoundToDigits(TCurrency::FromRaw(v), digits).Raw;
        });
    // Bounds are compared as exact raw integers; only the message divides, showing 15000 as 1.5.
    AddBoundChecks(*this, Min, Max, Flags, FloatTexts, [](qint64 b) { return TVariant(double(b) / 10000.0); });
}

const TClass *TObjectRefAttrInfo::GetObjectClass() const
{
    return PropInfo && PropInfo->Type ? PropInfo->Type->ObjectClass() : nullptr;
}

const TClass *AttrInfoClassOf(TAttrType type)
{
    // Without a default label the compiler can warn when a new attribute type has no case here.
    switch (type) {
    case atInteger:
        return TIntegerAttrInfo::StaticClass();
    case atInt64:
        return TInt64AttrInfo::StaticClass();
    case atBoolean:
        return TBooleanAttrInfo::StaticClass();
    case atString:
        return TStringAttrInfo::StaticClass();
    case atFloat:
        return TFloatAttrInfo::StaticClass();
    case atDateTime:
        return TDateTimeAttrInfo::StaticClass();
    case atCurrency:
        return TCurrencyAttrInfo::StaticClass();
    case atBlob:
        return TBlobAttrInfo::StaticClass();
    }
    return nullptr;
}

// The lists run in parallel and the first matching name decides: with names Name, Code and lengths
// 50, 10, a descriptor called "code" gets 10. A descriptor not listed keeps its length.
void SetStringAttrLengths(TAttrInfo *info, const QStringList &names, const QList<int> &lengths)
{
    KernelAssert(names.size() == lengths.size(), QStringLiteral("SetStringAttrLengths"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (SameAttrName(info->Name, names[i])) {
            auto *s = dynamic_cast<TStringAttrInfo *>(info);
            // A listed name must belong to a string attribute; any other descriptor class fails
            // here.
            KernelAssert(s != nullptr, info->Name);
            s->MaxLength = lengths[i];
            return;
        }
    }
}
