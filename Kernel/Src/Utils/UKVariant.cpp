/*
 * Holds money as 64-bit counts of ten-thousandths, and converts and compares values kept in a
 * tagged variant. The conversions switch on the stored type: AsInteger narrows AsInt64, and types
 * without a path of their own mostly go through AsDouble. A text that is no number, or a type with
 * no meaning for the target, ends in RaiseCast. AsInt64 and AsCurrency read a text exactly before
 * falling back to a double, so long numbers keep their digits. VarCompareValue orders values and
 * operator== tests equality; the two treat Null, Unassigned and unreadable texts differently.
 */
#include "UKVariant.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <cmath>
#include <limits>

namespace {
// The range's end in whole kopecks, 922 337 203 685 477,58, as a sum shows it.
constexpr qint64 RangeEndRaw = std::numeric_limits<qint64>::max() / 100 * 100;
} // namespace

void TCurrency::RaiseOutOfRange()
{
    // The bound in whole kopecks, as a sum shows it.
    const QString bound = CurrToStrF(FromRaw(RangeEndRaw), 'n', 2);
    // One text fills both places; the minus of the lower bound belongs to the message itself.
    throw EConvertError(Format(KTr("Значение вне диапазона денежного типа: от -%s до %s"), {bound, bound}));
}

// Works on the magnitude and puts the sign back at the end, so v and -v round alike.
TCurrency TCurrency::FromDouble(double v)
{
    // The doubles beside the range's end ...477,58 are ...477,5 and ...477,625. The second is the
    // nearest, so a stored end comes back as it: it reads as the end, not as a sum past the range
    // (its own kopecks, ...477,63, lie past it). Every double beyond is refused.
    constexpr double end = 922337203685477.625;
    if (std::fabs(v) == end)
        return FromRaw(v < 0 ? -RangeEndRaw : RangeEndRaw);
    // Negated on purpose: NaN is not less than anything, so this form refuses it along with the
    // infinities.
    if (!(std::fabs(v) < end))
        RaiseOutOfRange();
    // The product with the scale needs up to 67 bits: a double would round it, which from about
    // 10^12 up moves the ten-thousandths and from 3*10^13 a kopeck. So v = m * 2^e is scaled in
    // integers and the product rounded once.
    int e = 0;
    // The fraction lies in [0.5, 1) and a double has 53 significant bits, so fraction * 2^53 is a
    // whole number and the cast drops nothing. Zero gives fraction 0 and e 0, and comes out as 0.
    const double fraction = std::frexp(std::fabs(v), &e);
    const auto product = static_cast<unsigned __int128>(std::ldexp(fraction, 53)) * unsigned(Scale);
    const int shift = 53 - e; // at least 3: the range stays below 2^50
    // The product is under 2^67, so a shift of 71 or more leaves less than 1/16 of a unit.
    // Returning here also keeps the shifts below inside 128 bits.
    if (shift > 70)           // below half a ten-thousandth
        return {};
    const unsigned __int128 one = 1;
    unsigned __int128 whole = product >> shift;
    const unsigned __int128 rest = product & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    // Ties go to the even neighbour: 1/32 is 312.5 ten-thousandths and gives 312, while 3/32 is
    // 937.5 and gives 938.
    if (rest > half || (rest == half && (whole & 1)))
        ++whole;
    return FromRaw(v < 0 ? -qint64(whole) : qint64(whole));
}

// The tag is a separate alternative from the default monostate, which is what keeps Null apart
// from Unassigned.
TVariant TVariant::Null()
{
    TVariant v;
    v.m_value = NullTag{};
    return v;
}

QString TVariant::TypeName() const
{
    // Indexed by the position in Storage, so this table, Storage and TVarType must keep the same
    // order; a new type has to be added to all three.
    static const char *const names[] = {"Empty",  "Null",     "Boolean", "Integer",   "Int64", "Double",
                                        "Currency", "Date", "String",  "Interface", "Array"};
    return QString::fromLatin1(names[m_value.index()]);
}

// Tells the stored type, not convertibility: Boolean, DateTime and String give false even though
// AsDouble can read them.
bool TVariant::IsNumeric() const
{
    switch (Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
        return true;
    default:
        return false;
    }
}

namespace {
// Being noreturn lets the switch branches that end in it go without a return value.
[[noreturn]] void RaiseCast(const TVariant &v, const char *target)
{
    throw EVariantError(Format(KTr("Невозможно преобразовать значение типа (%s) в тип (%s)"),
                               {v.TypeName(), QString::fromLatin1(target)}));
}

// The text comes separately because AsBoolean passes a trimmed copy; v only supplies the type name
// for the error.
double StringToDouble(const TVariant &v, const QString &s)
{
    double d = 0;
    if (!TryStrToFloat(s, d))
        RaiseCast(v, "Double");
    return d;
}
} // namespace

bool TVariant::AsBoolean() const
{
    switch (Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return false;
    case TVarType::Boolean:
        return std::get<bool>(m_value);
    case TVarType::String: {
        const QString s = std::get<QString>(m_value).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Other texts count as numbers, so "0" is False and "2" is True; a text that is neither a
        // word nor a number raises.
        return StringToDouble(*this, s) != 0;
    }
    case TVarType::Interface:
    case TVarType::Array:
        RaiseCast(*this, "Boolean");
    default:
        return AsDouble() != 0;
    }
}

qint64 TVariant::AsInt64() const
{
    switch (Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return 0;
    case TVarType::Boolean:
        // The class library's True is -1 when read as a number.
        return std::get<bool>(m_value) ? -1 : 0;
    case TVarType::Integer:
        return std::get<qint32>(m_value);
    case TVarType::Int64:
        return std::get<qint64>(m_value);
    case TVarType::String: {
        qint64 r = 0;
        // Tried before the double, which has only 53 bits: "9007199254740993" would come back from
        // it as 9007199254740992.
        if (TryStrToInt64(std::get<QString>(m_value), r))
            return r;
        const double d = StringToDouble(*this, std::get<QString>(m_value));
        return qint64(std::nearbyint(d));
    }
    case TVarType::Interface:
    case TVarType::Array:
        RaiseCast(*this, "Int64");
    default: {
        const double d = AsDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.3e18)
            RaiseCast(*this, "Int64");
        // Rounding to the nearest, ties to even, as the FPU conversion did.
        return qint64(std::nearbyint(d));
    }
    }
}

qint32 TVariant::AsInteger() const
{
    // Takes over the rounding and text rules of AsInt64. The range check makes 2147483648 raise
    // instead of wrapping to a negative number.
    const qint64 v = AsInt64();
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        RaiseCast(*this, "Integer");
    return qint32(v);
}

double TVariant::AsDouble() const
{
    switch (Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return 0.0;
    case TVarType::Boolean:
        return std::get<bool>(m_value) ? -1.0 : 0.0;
    case TVarType::Integer:
        return std::get<qint32>(m_value);
    case TVarType::Int64:
        // Beyond 2^53 neighbouring integers can share one double, so code that needs them exact
        // must use AsInt64.
        return double(std::get<qint64>(m_value));
    case TVarType::Double:
        return std::get<double>(m_value);
    case TVarType::Currency:
        return std::get<TCurrency>(m_value).ToDouble();
    case TVarType::DateTime:
        return std::get<TDateTime>(m_value).Value;
    case TVarType::String:
        return StringToDouble(*this, std::get<QString>(m_value));
    default:
        RaiseCast(*this, "Double");
    }
}

TCurrency TVariant::AsCurrency() const
{
    switch (Type()) {
    case TVarType::Currency:
        return std::get<TCurrency>(m_value);
    case TVarType::Integer:
    case TVarType::Int64: {
        qint64 raw = 0;
        // Whole numbers are scaled in integers, 5 becoming raw 50000. The largest that fits is
        // 922337203685477; one more overflows and raises.
        if (__builtin_mul_overflow(AsInt64(), TCurrency::Scale, &raw))
            TCurrency::RaiseOutOfRange();
        return TCurrency::FromRaw(raw);
    }
    case TVarType::String: {
        // Read as decimals: through a double, a sum of fifteen digits and more would change its kopecks.
        const QString s = std::get<QString>(m_value);
        TCurrency c;
        // A text TextToCurr refuses gets a second chance as a floating-point number, and raises if
        // it is not one either.
        return TextToCurr(s, c) ? c : TCurrency::FromDouble(StringToDouble(*this, s));
    }
    default:
        return TCurrency::FromDouble(AsDouble());
    }
}

TDateTime TVariant::AsDateTime() const
{
    switch (Type()) {
    case TVarType::DateTime:
        return std::get<TDateTime>(m_value);
    case TVarType::String: {
        const QString s = std::get<QString>(m_value);
        TDateTime d;
        // The date reading comes first, so a text that could be read both ways counts as a date,
        // and only the rest is taken as a day number.
        if (TryStrToDate(s, d))
            return d;
        return TDateTime(StringToDouble(*this, s));
    }
    default:
        return TDateTime(AsDouble());
    }
}

QString TVariant::AsString() const
{
    switch (Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return {};
    case TVarType::Boolean:
        // AsBoolean recognises these two words, so a Boolean survives the way through text and
        // back.
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case TVarType::Integer:
        return QString::number(std::get<qint32>(m_value));
    case TVarType::Int64:
        return QString::number(std::get<qint64>(m_value));
    case TVarType::Double:
        return FloatToStr(std::get<double>(m_value));
    case TVarType::Currency:
        return CurrToStr(std::get<TCurrency>(m_value));
    case TVarType::DateTime:
        return DateTimeToStr(std::get<TDateTime>(m_value));
    case TVarType::String:
        return std::get<QString>(m_value);
    default:
        RaiseCast(*this, "String");
    }
}

IInterfacePtr TVariant::AsInterface() const
{
    // Null and Unassigned give an empty pointer here, whereas AsArray raises for them.
    if (IsNullOrEmpty())
        return {};
    if (Type() != TVarType::Interface)
        RaiseCast(*this, "Interface");
    return std::get<IInterfacePtr>(m_value);
}

// Copies of a variant share one list through the shared_ptr. The reference stays valid only while
// some variant still holds that list.
const QList<TVariant> &TVariant::AsArray() const
{
    if (Type() != TVarType::Array)
        RaiseCast(*this, "Array");
    return *std::get<std::shared_ptr<QList<TVariant>>>(m_value);
}

int VarCompareValue(const TVariant &a, const TVariant &b)
{
    // Null and Unassigned rank as equal here and before other values, although operator== tells
    // them apart.
    const bool an = a.IsNullOrEmpty(), bn = b.IsNullOrEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const TVarType ta = a.Type(), tb = b.Type();
    if (ta == TVarType::String && tb == TVarType::String) {
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Compared as flags, so False sorts before True. As numbers True is -1 and would come first,
    // which is what happens when a Boolean meets a number below.
    if (ta == TVarType::Boolean && tb == TVarType::Boolean)
        return int(a.AsBoolean()) - int(b.AsBoolean()) < 0 ? -1 : (a.AsBoolean() == b.AsBoolean() ? 0 : 1);
    // Compared as qint64, since large neighbours could look equal as doubles; the Currency pair
    // below avoids doubles for the same reason.
    if ((ta == TVarType::Integer || ta == TVarType::Int64) && (tb == TVarType::Integer || tb == TVarType::Int64)) {
        const qint64 x = a.AsInt64(), y = b.AsInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == TVarType::Currency && tb == TVarType::Currency) {
        const TCurrency x = a.AsCurrency(), y = b.AsCurrency();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == TVarType::Interface || tb == TVarType::Interface || ta == TVarType::Array || tb == TVarType::Array)
        throw EVariantError(KTr("Значения несравнимы"));
    // Mixed types meet as doubles, so a text that is not a number raises here.
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool operator==(const TVariant &a, const TVariant &b)
{
    // Null and Unassigned are settled first, so the conversions below never turn them into 0 or an
    // empty text that would match a real value.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() && b.IsEmpty();
    if (a.Type() == TVarType::Interface || b.Type() == TVarType::Interface)
        return a.Type() == b.Type() && a.AsInterface() == b.AsInterface();
    // The lists are compared element by element with this same operator, nested arrays included.
    if (a.Type() == TVarType::Array || b.Type() == TVarType::Array)
        return a.Type() == b.Type() && a.AsArray() == b.AsArray();
    if (a.Type() == TVarType::String && b.Type() == TVarType::String)
        return a.AsString() == b.AsString();
    // A text that is not a number makes the two unequal instead of raising, unlike in
    // VarCompareValue. True counts as -1, so it equals "-1" but not "1".
    if (a.Type() == TVarType::String || b.Type() == TVarType::String) {
        // A text against a number compares as numbers when the text is one.
        double x = 0, y = 0;
        const bool okA = a.Type() == TVarType::String ? TryStrToFloat(a.AsString(), x) : (x = a.AsDouble(), true);
        const bool okB = b.Type() == TVarType::String ? TryStrToFloat(b.AsString(), y) : (y = b.AsDouble(), true);
        return okA && okB && x == y;
    }
    return VarCompareValue(a, b) == 0;
}
