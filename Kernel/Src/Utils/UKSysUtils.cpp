/*
 * Turns numbers, currency and date-times into text and back, fills %-templates, and does calendar
 * arithmetic on day counts. A number on its way out becomes decimal digits first, is rounded on
 * those digits, and only then is laid out as fixed, scientific or general text; currency enters
 * that path from its integer. Number masks work out the decimals they need and ask a callback for
 * the digits. Date functions share one base date and keep the time of day as a fraction that grows
 * away from zero. Throwing parsers wrap the Try forms, which report failure by returning false and
 * leave the output untouched.
 */
#include "UKSysUtils.h"
#include "UKSysClock.h"
#include "UKException.h"
#include "UKTranslate.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

const QDate &BaseDate()
{
    // Day zero of the date-time scale, so 1900-01-01 is 2. Each conversion between a day count and
    // a QDate goes through this value.
    static const QDate base(1899, 12, 30);
    return base;
}

[[noreturn]] void RaiseFormatError(QStringView format)
{
    // The message is built by Format itself, so its text, translated or not, must keep exactly one
    // string placeholder: a mismatch would come straight back here and recurse without end.
    throw EConvertError(Format(KTr("Формат '%s' неверен или несовместим с аргументом"), {format.toString()}));
}

// Decimal digits of |v| as the extended-precision float text of the original
// gives them: 18 significant digits, so ties are rounded on the decimal text
// (half away from zero), not on the binary value.
struct DecimalText
{
    QString digits; // significant digits without leading zeros, at least "0"
    // For 7262.255 the digits start 7262255 and the exponent is 4; for 0.0005 held as currency the
    // digit is 5 and the exponent -3.
    int exponent = 0; // value = 0.digits * 10^exponent
    bool negative = false;
};

// Needs a finite value, because the text of NaN or an infinity has no exponent to parse; FixedText
// and GeneralText answer those before they get here.
DecimalText ToDecimal(double v)
{
    DecimalText r;
    // Negative zero counts as plain zero, so it does not carry a minus into the text.
    r.negative = std::signbit(v) && v != 0.0;
    const double a = std::fabs(v);
    if (a == 0.0) {
        r.digits = QStringLiteral("0");
        r.exponent = 1;
        return r;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", a); // d.ddddddddddddddddde[+-]xx
    const QString s = QString::fromLatin1(buf);
    const int ePos = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(ePos);
    mant.remove(QLatin1Char('.'));
    r.digits = mant;
    // The printed form has one digit before the point while DecimalText has none, hence the extra
    // one: 7262.255 prints with e+03 and gets exponent 4.
    r.exponent = s.mid(ePos + 1).toInt() + 1;
    return r;
}

// The decimal digits a double holds for certain (DBL_DIG).
constexpr int SignificantDecimalDigits = 15;

// The digits of a currency value exactly as its ten-thousandths hold them.
DecimalText CurrencyDecimal(TCurrency v)
{
    DecimalText r;
    r.negative = v.Raw < 0;
    // The magnitude of the most negative value does not fit a signed integer.
    const quint64 magnitude = r.negative ? quint64(0) - quint64(v.Raw) : quint64(v.Raw);
    if (magnitude == 0) {
        r.digits = QStringLiteral("0");
        r.exponent = 1;
        return r;
    }
    r.digits = QString::number(magnitude);
    // Four of the digits are decimals. Raw 12345 has five digits and exponent 1, which is 1.2345;
    // raw 5 has one digit and exponent -3, which is 0.0005.
    r.exponent = int(r.digits.size()) - 4;
    return r;
}

// Rounds the digit text so that `keep` digits remain (half away from zero).
void RoundDigits(DecimalText &t, int keep)
{
    // A negative count means that even the first digit lies below the place next to the last kept
    // one, so the value cannot round up: 0.004 to one decimal has exponent -2 and keep -1, and
    // becomes zero.
    if (keep < 0) {
        t.digits = QStringLiteral("0");
        t.exponent = 1;
        return;
    }
    if (keep >= t.digits.size())
        return;
    // Only the first dropped digit decides. The sign is left alone even when the result is zero,
    // so callers check the digits before they write a minus.
    const bool up = t.digits[keep] >= QLatin1Char('5');
    QString d = t.digits.left(keep);
    if (up) {
        int i = d.size() - 1;
        while (i >= 0 && d[i] == QLatin1Char('9')) {
            d[i] = QLatin1Char('0');
            --i;
        }
        // The carry ran off the front: 9.996 kept to three digits goes from 999 to 000 and then
        // 1000, with the exponent raised from 1 to 2, which reads 10.00. The text is then one
        // digit longer than asked. Keeping no digits also lands here when the first one is 5 or
        // more, so 0.05 to one decimal becomes 0.1.
        if (i < 0) {
            d.prepend(QLatin1Char('1'));
            t.exponent += 1;
        } else {
            d[i] = QChar(d[i].unicode() + 1);
        }
    }
    // No digit was kept and nothing was carried, so the value is zero; it gets the same digits and
    // exponent as any other zero, which the layout code relies on.
    if (d.isEmpty()) {
        d = QStringLiteral("0");
        t.exponent = 1;
    }
    t.digits = d;
}

bool AllZero(const QString &d)
{
    for (QChar c : d)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Takes bare digits only. Places are counted from the right end, so a minus would count as a digit
// and "-123" would get a separator right after its sign; callers add the sign afterwards.
QString GroupThousands(const QString &intPart)
{
    QString r;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += RuThousandSeparator;
        r += intPart[i];
    }
    return r;
}

// Whether a formatted number is not zero, its sign aside. A plain scan: a
// pattern would be compiled again for every cell of a grid.
bool UKSysUtilsHasNonZeroDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// Fixed notation with `decimals` decimals of the digits, half away from zero.
QString FixedText(DecimalText t, int decimals, bool thousands)
{
    // The digits to keep are those before the point plus the decimals: 7262.255 has exponent 4, so
    // two decimals keep six digits, and the 5 that follows turns 726225 into 726226.
    RoundDigits(t, t.exponent + decimals);
    QString intPart, frac;
    // Digit texts may be shorter than the integer part, and the missing places are zeros. With an
    // exponent of zero or less the loop adds nothing and the part becomes a single 0.
    for (int i = 0; i < t.exponent; ++i)
        intPart += i < t.digits.size() ? t.digits[i] : QLatin1Char('0');
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    for (int i = 0; i < decimals; ++i) {
        // The index is negative for the zeros between the point and the first digit: 0.0005 has
        // exponent -3, so its first three decimals are filled with 0 and the fourth takes digit 0.
        const int idx = t.exponent + i;
        frac += (idx >= 0 && idx < t.digits.size()) ? t.digits[idx] : QLatin1Char('0');
    }
    if (thousands)
        intPart = GroupThousands(intPart);
    QString r = intPart;
    if (decimals > 0)
        r += RuDecimalSeparator + frac;
    // The sign is judged after rounding, so -0.004 to two decimals shows as zero without a minus.
    if (t.negative && !(AllZero(t.digits)))
        r.prepend(QLatin1Char('-'));
    return r;
}

// Rounds twice on purpose. The first pass, to at least 15 significant digits, clears the binary
// tail; the second cuts to the wanted decimals. So 7262.255 first becomes 7262.25500000000 and
// then 7262.26, where a single pass over the stored value would give 7262.25.
QString FixedText(double v, int decimals, bool thousands)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    DecimalText t = ToDecimal(v);
    // The value as written, not its binary remainder: 7262.255 is stored as
    // 7262.25499999..., and its half kopeck must still go away from zero. Decimals
    // past those digits (ten trillions and more with kopecks) come from the
    // double's own seventeen, rather than be rounded away first.
    RoundDigits(t, std::max(SignificantDecimalDigits, std::min(t.exponent + decimals, 17)));
    return FixedText(t, decimals, thousands);
}

QString FixedText(TCurrency v, int decimals, bool thousands)
{
    return FixedText(CurrencyDecimal(v), decimals, thousands);
}

// Pads the exponent with zeros to at least minDigits, the sign not counted: 7 with three digits
// and a plus gives +007, while 0 as minDigits leaves it unpadded.
QString ExponentText(int e, int minDigits, bool plusSign)
{
    QString s = QString::number(std::abs(e)).rightJustified(minDigits, QLatin1Char('0'));
    if (e < 0)
        return QLatin1Char('-') + s;
    return plusSign ? QLatin1Char('+') + s : s;
}

// Scientific notation with `precision` significant digits.
QString ScientificText(double v, int precision, int expDigits, bool trimZeros, bool plusSign)
{
    DecimalText t = ToDecimal(v);
    if (precision < 1)
        precision = 1;
    RoundDigits(t, precision);
    QString d = t.digits.leftJustified(precision, QLatin1Char('0'));
    // DecimalText puts the point before the first digit, this notation after it, so the exponent
    // drops by one: 1234.5 has exponent 4 and is written with 3.
    int e = AllZero(d) ? 0 : t.exponent - 1;
    QString frac = d.mid(1);
    if (trimZeros)
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    QString r = d.left(1);
    if (!frac.isEmpty())
        r += RuDecimalSeparator + frac;
    r += QLatin1Char('E') + ExponentText(e, expDigits, plusSign);
    if (t.negative && !AllZero(d))
        r.prepend(QLatin1Char('-'));
    return r;
}

// The original's general format: fixed when it fits the precision, else scientific.
QString GeneralText(double v, int precision)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // A precision outside 1 to 18 falls back to 15 rather than failing, which also covers what
    // Format and FloatToStrF pass on unchecked.
    if (precision < 1 || precision > 18)
        precision = 15;
    DecimalText t = ToDecimal(v);
    RoundDigits(t, precision);
    // Leaving early for zero means the sign can be added at the end without another look at the
    // digits.
    if (AllZero(t.digits))
        return QStringLiteral("0");
    QString d = t.digits;
    while (d.size() > 1 && d.endsWith(QLatin1Char('0')))
        d.chop(1);
    const int e = t.exponent;
    QString r;
    // With precision 15, 123456789012345 has exponent 15 and stays fixed, while 1E15 has exponent
    // 16 and turns scientific. On the small side 0.00001 has exponent -4 and stays fixed, and
    // 0.000001 has -5 and becomes 1E-6.
    if (e > precision || e < -4) {
        r = d.left(1);
        if (d.size() > 1)
            r += RuDecimalSeparator + d.mid(1);
        r += QLatin1Char('E') + ExponentText(e - 1, 0, false);
    } else if (e <= 0) {
        r = QStringLiteral("0") + RuDecimalSeparator + QString(-e, QLatin1Char('0')) + d;
    } else {
        // Trailing zeros were stripped above, and those of the integer part must come back: 1200
        // is down to 12 with exponent 4 and is padded to four digits again.
        r = d.left(e).leftJustified(e, QLatin1Char('0'));
        if (d.size() > e)
            r += RuDecimalSeparator + d.mid(e);
    }
    if (t.negative)
        r.prepend(QLatin1Char('-'));
    return r;
}

// A currency value in the general format: its four decimals, trailing zeros dropped.
QString GeneralText(TCurrency v)
{
    QString r = FixedText(v, 4, false);
    // Four decimals guarantee a separator in the text, and it stops this loop before the zeros of
    // the integer part: 100 loses its four decimal zeros, then the separator, and stays 100.
    while (r.endsWith(QLatin1Char('0')))
        r.chop(1);
    if (r.endsWith(RuDecimalSeparator))
        r.chop(1);
    return r;
}

bool IsIntegerArg(const TVariant &v)
{
    return v.Type() == TVarType::Integer || v.Type() == TVarType::Int64;
}

// Strings and booleans are refused even when their text reads as a number, so %f with a string
// argument raises.
bool IsNumberArg(const TVariant &v)
{
    switch (v.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::DateTime:
        return true;
    default:
        return false;
    }
}

} // namespace

QString RuShortDateFormat()
{
    return QStringLiteral("dd.mm.yyyy");
}

// Months run from 1 to 12; any other number gives an empty string rather than an error.
QString RuLongMonthName(int month)
{
    static const char *const names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                        "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    return (month >= 1 && month <= 12) ? KTr(names[month - 1]) : QString();
}

QString RuShortMonthName(int month)
{
    static const char *const names[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                        "июл", "авг", "сен", "окт", "ноя", "дек"};
    return (month >= 1 && month <= 12) ? KTr(names[month - 1]) : QString();
}

// Days are numbered as DayOfWeek returns them, from Sunday = 1 to Saturday = 7; any other number
// gives an empty string.
QString RuLongDayName(int dayOfWeek)
{
    static const char *const names[] = {"воскресенье", "понедельник", "вторник", "среда",
                                        "четверг",     "пятница",     "суббота"};
    return (dayOfWeek >= 1 && dayOfWeek <= 7) ? KTr(names[dayOfWeek - 1]) : QString();
}

QString RuShortDayName(int dayOfWeek)
{
    static const char *const names[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    return (dayOfWeek >= 1 && dayOfWeek <= 7) ? KTr(names[dayOfWeek - 1]) : QString();
}

QString Format(QStringView format, TVarArgs args)
{
    return FormatList(format, QList<TVariant>(args));
}

// Each placeholder is read as %[index:][-][width][.precision]type, the type letter in either case.
// Parts must come in that order, and an argument that is absent or of the wrong type raises
// EConvertError, so no partly filled text is returned. Arguments left over are ignored.
QString FormatList(QStringView format, const QList<TVariant> &args)
{
    QString out;
    out.reserve(format.size() + 16);
    int argIndex = 0;
    const int n = format.size();
    int i = 0;
    // Hands out arguments in order and moves on. An explicit index moves the same cursor, so "%1:s
    // %s" takes arguments 1 and 2, counted from zero.
    auto nextArg = [&]() -> const TVariant & {
        if (argIndex < 0 || argIndex >= args.size())
            RaiseFormatError(format);
        return args[argIndex++];
    };
    // Reads digits, or for * takes the value from the next integer argument. Returns false when
    // neither is there, which lets the caller tell a number left out from a written 0.
    auto readNumber = [&](int &value) -> bool {
        if (i < n && format[i] == QLatin1Char('*')) {
            ++i;
            const TVariant &a = nextArg();
            if (!IsIntegerArg(a))
                RaiseFormatError(format);
            value = a.AsInteger();
            return true;
        }
        const int start = i;
        value = 0;
        while (i < n && format[i].isDigit()) {
            value = value * 10 + format[i].digitValue();
            ++i;
        }
        return i > start;
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int number = 0;
        // This number may be an index or a width, and only a following colon tells. After an index
        // the flag is cleared so that the width is still looked for: "%0:5d" is argument 0 in
        // width 5, "%5d" the next argument in width 5.
        bool hasNumber = readNumber(number);
        if (hasNumber && i < n && format[i] == QLatin1Char(':')) {
            argIndex = number;
            ++i;
            hasNumber = false;
        }
        bool leftAlign = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (hasNumber)
            width = number;
        else if (readNumber(number))
            width = number;
        // -1 stands for no precision, which leaves each type its own default. A point without
        // digits means 0, so "%.f" writes no decimals.
        int prec = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            int p = 0;
            if (readNumber(p))
                prec = p;
            else
                prec = 0;
        }
        if (i >= n)
            RaiseFormatError(format);
        const QChar type = format[i].toLower();
        ++i;
        const TVariant &arg = nextArg();
        QString text;
        switch (type.toLatin1()) {
        case 'd':
        case 'u': {
            if (!IsIntegerArg(arg))
                RaiseFormatError(format);
            qint64 v = arg.AsInt64();
            bool neg = false;
            QString digits;
            if (type == QLatin1Char('u')) {
                // A 32-bit argument must not be widened with its sign: -1 as Integer prints
                // 4294967295, and only an Int64 -1 prints the full 64-bit figure.
                const quint64 u = arg.Type() == TVarType::Integer ? quint64(quint32(qint32(v))) : quint64(v);
                digits = QString::number(u);
            } else {
                neg = v < 0;
                // The magnitude is taken in unsigned arithmetic because the lowest 64-bit value
                // has no positive counterpart. Keeping the sign apart lets the padding go between
                // it and the digits: -42 with "%.5d" gives -00042.
                digits = neg ? QString::number(quint64(0) - quint64(v)) : QString::number(v);
            }
            if (prec > digits.size())
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            text = neg ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'x': {
            if (!IsIntegerArg(arg))
                RaiseFormatError(format);
            // The argument's own width sets the number of digits for negative values: -1 gives
            // eight F as Integer and sixteen as Int64.
            const quint64 u = arg.Type() == TVarType::Integer ? quint64(quint32(arg.AsInteger())) : quint64(arg.AsInt64());
            text = QString::number(u, 16).toUpper();
            if (prec > text.size())
                text = text.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'p': {
            if (!IsIntegerArg(arg))
                RaiseFormatError(format);
            text = IntToHex(quint64(arg.AsInt64()), int(sizeof(void *) * 2));
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (!IsNumberArg(arg))
                RaiseFormatError(format);
            const double v = arg.AsDouble();
            // A currency value is written from its integer, a double holding fewer digits than it.
            const bool currency = arg.Type() == TVarType::Currency;
            // With signed_ false this gives the magnitude, for the money form that places the
            // minus itself.
            const auto fixed = [&](bool signed_, int decimals, bool thousands) {
                if (currency) {
                    DecimalText t = CurrencyDecimal(arg.AsCurrency());
                    t.negative = t.negative && signed_;
                    return FixedText(t, decimals, thousands);
                }
                return FixedText(signed_ ? v : std::fabs(v), decimals, thousands);
            };
            if (type == QLatin1Char('f'))
                text = fixed(true, prec < 0 ? 2 : qMin(prec, 18), false);
            else if (type == QLatin1Char('n'))
                text = fixed(true, prec < 0 ? 2 : qMin(prec, 18), true);
            else if (type == QLatin1Char('m')) {
                // The magnitude is written first and the minus is put back only if a nonzero digit
                // remains, so -0.004 with the default two decimals shows as plain zero.
                text = fixed(false, prec < 0 ? 2 : qMin(prec, 18), true) + QStringLiteral(" р.");
                if (v < 0 && UKSysUtilsHasNonZeroDigit(text))
                    text.prepend(QLatin1Char('-'));
            } else if (type == QLatin1Char('e'))
                text = ScientificText(v, prec < 0 ? 15 : qMin(prec, 18), 3, false, true);
            else
                text = GeneralText(v, prec < 0 ? 15 : prec);
            break;
        }
        case 's': {
            // Takes an argument of any type through its text. Here the precision is a maximum
            // length: longer text is cut and shorter text is not padded.
            text = arg.AsString();
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            break;
        }
        default:
            RaiseFormatError(format);
        }
        // Width is a minimum; text that is already longer goes out whole.
        if (width > text.size())
            text = leftAlign ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
        out += text;
    }
    return out;
}

QString VariantDisplayText(const TVariant &value)
{
    if (value.Type() == TVarType::Boolean)
        return value.AsBoolean() ? KTr("Да") : KTr("Нет");
    return value.AsString();
}

QString FloatToStr(double v)
{
    return GeneralText(v, 15);
}

// The meaning of digits depends on type: decimals for 'f' and 'n', the least number of exponent
// digits for 'e', and nothing for the general form. Precision matters only for 'e' and the general
// form.
QString FloatToStrF(double v, char type, int precision, int digits)
{
    switch (type) {
    case 'f':
        return FixedText(v, digits, false);
    case 'n':
        return FixedText(v, digits, true);
    case 'e':
        return ScientificText(v, precision, qMax(digits, 0), false, true);
    default:
        return GeneralText(v, precision);
    }
}

namespace {

// A mask applied to a number whose sign is Sign (-1, 0, 1) and whose magnitude's
// fixed text with a number of decimals Magnitude gives.
QString UKSysUtilsFormatMasked(QStringView mask, int sign, const std::function<QString(int decimals)> &magnitude)
{
    // Sections: positive;negative;zero.
    const QStringList sections = mask.toString().split(QLatin1Char(';'));
    // An empty mask has one empty section, so the result is an empty string and the callback is
    // not called.
    QString section = sections.value(0);
    bool negativeSection = false;
    // A negative section replaces the automatic minus: -5 under "0.00;(0.00)" appears in brackets
    // without a sign. An empty section counts as absent, and the first one is used with the minus.
    if (sign < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        negativeSection = true;
    }
    // The zero section is chosen by the value before rounding, so 0.001 under "0;;-" still uses
    // the first section and shows 0.
    if (sign == 0 && sections.size() > 2 && !sections[2].isEmpty())
        section = sections[2];

    // The scan splits the section into text before the number, the number's own characters, and
    // text after it. There is one number per section: once anything else has followed it, later 0,
    // #, point and comma characters are plain suffix text.
    QString prefix, suffix, number;
    bool inNumber = false, afterNumber = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const int end = section.indexOf(ch, i + 1);
            const QString lit = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            (inNumber || afterNumber ? suffix : prefix) += lit;
            // Stops on the closing quote, which the loop's own step then passes. With no closing
            // quote the rest of the section is literal.
            i = end < 0 ? section.size() : end;
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        const bool numChar = ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('.')
                             || ch == QLatin1Char(',');
        if (numChar && !afterNumber) {
            inNumber = true;
            number += ch;
        } else if (inNumber || afterNumber) {
            inNumber = false;
            afterNumber = true;
            suffix += ch;
        } else {
            prefix += ch;
        }
    }
    // A section of pure text shows only that text. The callback is not called, and
    // RoundAsFormatted depends on that to see that the mask rounds nothing.
    if (number.isEmpty())
        return prefix + suffix;
    const int dot = number.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? number : number.left(dot);
    const QString fracMask = dot < 0 ? QString() : number.mid(dot + 1);
    // One comma anywhere in the integer mask turns grouping on; its position does not matter.
    const bool thousands = intMask.contains(QLatin1Char(','));
    const int minInt = intMask.count(QLatin1Char('0'));
    const int maxFrac = fracMask.count(QLatin1Char('0')) + fracMask.count(QLatin1Char('#'));
    // Decimals up to the last 0 are obligatory, later # places optional: "0.0#" has at least one
    // decimal and at most two. Without any 0 the search gives -1 and the minimum is none.
    const int minFrac = fracMask.lastIndexOf(QLatin1Char('0')) + 1;

    // The only rounding happens in this call; what follows just trims and pads. The text should
    // come without sign or grouping, since both are added below.
    QString text = magnitude(maxFrac);
    QString intPart = text, frac;
    const int sep = text.indexOf(RuDecimalSeparator);
    if (sep >= 0) {
        intPart = text.left(sep);
        frac = text.mid(sep + 1);
    }
    // Drops zeros from optional places only: 7.50 under "0.##" becomes 7.5, and 7.00 loses its
    // decimals and, further down, the separator too.
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no 0 in the integer mask a zero integer part disappears: under "#.##" 0.5 starts with
    // the separator and zero gives no digits at all.
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    if (intPart.size() < minInt)
        intPart = intPart.rightJustified(minInt, QLatin1Char('0'));
    // Grouping comes after padding so that the added zeros are grouped as well: 5 under "0,000" is
    // padded to 0005 and split after the first zero.
    if (thousands)
        intPart = GroupThousands(intPart);
    QString r = intPart;
    if (!frac.isEmpty())
        r += RuDecimalSeparator + frac;
    // Tests the number alone, not the prefix or suffix, whose literals may hold digits of their
    // own.
    const bool nonZero = UKSysUtilsHasNonZeroDigit(r);
    if (sign < 0 && !negativeSection && nonZero)
        r.prepend(QLatin1Char('-'));
    return prefix + r + suffix;
}

} // namespace

QString FormatFloat(QStringView mask, double v)
{
    return UKSysUtilsFormatMasked(mask, v < 0 ? -1 : v > 0 ? 1 : 0,
                                  [v](int decimals) { return FixedText(std::fabs(v), decimals, false); });
}

QString FormatFloat(QStringView mask, TCurrency v)
{
    return UKSysUtilsFormatMasked(mask, v.Raw < 0 ? -1 : v.Raw > 0 ? 1 : 0, [v](int decimals) {
        DecimalText t = CurrencyDecimal(v);
        // The mask code writes the minus itself, so the digits must arrive unsigned or the sign
        // would appear twice.
        t.negative = false;
        return FixedText(t, decimals, false);
    });
}

// Currency keeps its own path, because turning it into a double could lose digits of large
// amounts.
QString FormatNumber(QStringView mask, const TVariant &v)
{
    return v.Type() == TVarType::Currency ? FormatFloat(mask, v.AsCurrency()) : FormatFloat(mask, v.AsDouble());
}

// Gives the value that the mask would display, so 2.345 under "0.00" becomes 2.35. Only Double and
// Currency values are rounded; other types come back as they are.
TVariant RoundAsFormatted(QStringView mask, const TVariant &v)
{
    const bool currency = v.Type() == TVarType::Currency;
    if (!currency && v.Type() != TVarType::Double)
        return v;
    const double d = v.AsDouble();
    if (!currency && !std::isfinite(d))
        return v;
    QString shown;
    // The mask is run only to learn how many decimals it asks for. The callback stores the rounded
    // text with its sign, and the formatted result is thrown away.
    UKSysUtilsFormatMasked(mask, d < 0 ? -1 : d > 0 ? 1 : 0, [&](int decimals) {
        shown = currency ? FixedText(v.AsCurrency(), decimals, false) : FixedText(d, decimals, false);
        return shown;
    });
    // Nothing was stored if the chosen section has no digit places, and then the value stays as it
    // was.
    return shown.isEmpty() ? v : TVariant(StrToFloat(shown));
}

QString CurrToStr(TCurrency v)
{
    return GeneralText(v);
}

// Only 'n' groups thousands; every other type letter gives plain fixed text.
QString CurrToStrF(TCurrency v, char type, int digits)
{
    return FixedText(v, digits, type == 'n');
}

// Accepts both the Russian decimal separator and the point, and drops thousand separators wherever
// they stand, so text made by FormatFloat or FloatToStr reads back.
bool TryStrToFloat(const QString &s, double &v)
{
    QString t = s.trimmed();
    t.remove(RuThousandSeparator);
    t.replace(RuDecimalSeparator, QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (ok)
        v = d;
    return ok;
}

double StrToFloat(const QString &s)
{
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError(Format(KTr("'%s' не является правильным числом с плавающей точкой"), {s}));
    return v;
}

// Reads the digits straight into ten-thousandths, without a double that could lose some of them.
// False means the text is not a plain decimal, such as "1e3" or an empty string; a plain decimal
// that is too large raises instead. Ties go away from zero, since rounding is done on the
// magnitude.
bool TextToCurr(const QString &s, TCurrency &v)
{
    QString t = s.trimmed();
    t.remove(RuThousandSeparator);
    qsizetype i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        ++i;
    // The magnitude in ten-thousandths; past 2^63 nothing fits either sign.
    quint64 magnitude = 0;
    bool overflow = false;
    // Once set, the overflow flag stays set and stops further arithmetic, so a wrapped magnitude
    // cannot pass for a valid one while the rest of the text is still checked.
    const auto append = [&](int digit) {
        overflow = overflow || __builtin_mul_overflow(magnitude, quint64(10), &magnitude) ||
                   __builtin_add_overflow(magnitude, quint64(digit), &magnitude);
    };
    int digits = 0, decimals = 0;
    bool separator = false, roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == RuDecimalSeparator || c == u'.') {
            if (separator)
                return false;
            separator = true;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
            if (!separator || decimals < 4) {
                append(c.unicode() - u'0');
                decimals += separator ? 1 : 0;
            } else if (decimals == 4) {
                // Only the fifth decimal decides the rounding: "12,34567" collects 123456, the 7
                // rounds it up, and the result is 123457 ten-thousandths. Raising the count to 5
                // makes later decimals skip both branches.
                roundUp = c >= u'5';
                ++decimals;
            }
        } else
            return false;
    }
    if (digits == 0)
        return false;
    // Short fractions are scaled up to four decimals: "7,5" collects 75 and three zeros make it
    // 75000.
    for (; decimals < 4; ++decimals)
        append(0);
    if (roundUp)
        overflow = overflow || __builtin_add_overflow(magnitude, quint64(1), &magnitude);
    // The negative side of a signed 64-bit integer reaches one further than the positive, so that
    // last magnitude is allowed only with a minus.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (overflow || magnitude > limit)
        TCurrency::RaiseOutOfRange();
    // The negation is done unsigned, so the lowest value converts without signed overflow.
    v = TCurrency::FromRaw(negative ? qint64(0 - magnitude) : qint64(magnitude));
    return true;
}

TCurrency StrToCurr(const QString &s)
{
    TCurrency v;
    // Text that is not a plain decimal, such as one with an exponent, gets a second chance as a
    // double, and StrToFloat raises if that fails too. Amounts out of range have already raised
    // inside TextToCurr.
    return TextToCurr(s, v) ? v : TCurrency::FromDouble(StrToFloat(s));
}

bool TryStrToInt64(const QString &s, qint64 &v)
{
    const QString t = s.trimmed();
    bool ok = false;
    qint64 r = 0;
    // Hexadecimal text is read as unsigned and then reinterpreted, so sixteen F digits give -1
    // instead of failing as too large.
    if (t.startsWith(QLatin1Char('$')))
        r = qint64(t.mid(1).toULongLong(&ok, 16));
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = qint64(t.mid(2).toULongLong(&ok, 16));
    else
        r = t.toLongLong(&ok, 10);
    if (ok)
        v = r;
    return ok;
}

qint64 StrToInt64(const QString &s)
{
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(Format(KTr("'%s' не является правильным целым числом"), {s}));
    return v;
}

int StrToInt(const QString &s)
{
    const qint64 v = StrToInt64(s);
    // The range check runs on the 64-bit value, so "$FFFFFFFF" is 4294967295 here and is refused,
    // not read as -1.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError(Format(KTr("'%s' не является правильным целым числом"), {s}));
    return int(v);
}

QString IntToStr(qint64 v)
{
    return QString::number(v);
}

// The digit count is a minimum: shorter numbers get leading zeros, longer ones are not cut.
QString IntToHex(quint64 v, int digits)
{
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    // Years are limited to 1 through 9999 on top of the calendar check, so 29 February passes in
    // leap years only.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = TDateTime(double(BaseDate().daysTo(QDate(year, month, day))));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(KTr("Неверный аргумент для кодирования даты"));
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError(KTr("Неверный аргумент для кодирования времени"));
    // The time is a fraction of a day in milliseconds: 18:00 is 64800000 / 86400000 = 0.75. The
    // ranges above keep it below 1.
    return TDateTime((hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0);
}

void DecodeDate(TDateTime d, int &year, int &month, int &day)
{
    const QDate q = DateTimeToQDate(d);
    year = q.year();
    month = q.month();
    day = q.day();
}

// The fraction counts forward from midnight even for negative values: -1.25 is 1899-12-29 at
// 06:00, not 18:00 of the day before.
void DecodeTime(TDateTime d, int &hour, int &min, int &sec, int &msec)
{
    double frac = std::fabs(d.Value - std::trunc(d.Value));
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    // Rounding to a millisecond can reach a full day. The date is taken separately by cutting the
    // fraction and would not move on, so the time stops at 23:59:59.999 instead of becoming hour
    // 24.
    if (ms >= 86400000)
        ms = 86399999;
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int DayOfWeek(TDateTime d)
{
    // Qt counts Monday = 1 to Sunday = 7; the remainder turns Sunday into 0, so the result runs
    // from Sunday = 1 to Saturday = 7.
    return DateTimeToQDate(d).dayOfWeek() % 7 + 1;
}

TDateTime DateOf(TDateTime d)
{
    return TDateTime(std::trunc(d.Value));
}

TDateTime TimeOf(TDateTime d)
{
    return TDateTime(std::fabs(d.Value - std::trunc(d.Value)));
}

TDateTime DateTimeFromQDate(const QDate &d)
{
    return TDateTime(double(BaseDate().daysTo(d)));
}

TDateTime DateTimeFromQDateTime(const QDateTime &dt)
{
    const QTime t = dt.time();
    const double frac = t.msecsSinceStartOfDay() / 86400000.0;
    const double days = double(BaseDate().daysTo(dt.date()));
    // Before the base date the fraction is subtracted, to match how DecodeTime reads it:
    // 1899-12-29 06:00 is -1 day and a quarter, stored as -1.25.
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

QDate DateTimeToQDate(TDateTime d)
{
    // Cuts toward zero, not down: -1.25 belongs to day -1, and rounding down would give the day
    // before.
    return BaseDate().addDays(qint64(std::trunc(d.Value)));
}

QDateTime DateTimeToQDateTime(TDateTime d)
{
    int h, m, s, ms;
    DecodeTime(d, h, m, s, ms);
    return QDateTime(DateTimeToQDate(d), QTime(h, m, s, ms));
}

TDateTime Now()
{
    // A pinned clock wins over the system time; Date asks it in the same way, so the two follow
    // the same source.
    TDateTime now;
    if (ReadPinnedSystemClock(now))
        return now;
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    TDateTime now;
    if (ReadPinnedSystemClock(now))
        return DateOf(now);
    return DateTimeFromQDate(QDate::currentDate());
}

bool IsLeapYear(int year)
{
    return QDate::isLeapYear(year);
}

int DaysInAMonth(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

// Goes back 0 to 6 days and drops the time: Monday is 2, (2 + 5) % 7 = 0; Sunday is 1, (1 + 5) % 7
// = 6 days back to its Monday.
TDateTime StartOfTheWeek(TDateTime d)
{
    const TDateTime day = DateOf(d);
    // DayOfWeek counts from Sunday = 1; the week starts on Monday.
    return day - double((DayOfWeek(day) + 5) % 7);
}

TDateTime StartOfTheMonth(TDateTime d)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(d, year, month, day);
    return EncodeDate(year, month, 1);
}

TDateTime StartOfTheYear(TDateTime d)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(d, year, month, day);
    return EncodeDate(year, 1, 1);
}

TDateTime IncMonth(TDateTime d, int months)
{
    // Qt moves the day back to the month's last when the target month is shorter, so 31 January
    // plus one month is the last day of February.
    const QDate q = DateTimeToQDate(d).addMonths(months);
    return DateTimeFromQDate(q) + (d.Value >= 0 ? 1 : -1) * TimeOf(d).Value;
}

// Scans the mask once from left to right. A run of one letter, in either case, forms a token whose
// length picks the form, quoted text is copied, and the compound tokens c, ddddd, dddddd, t and tt
// call this function again with a simpler mask.
QString FormatDateTime(QStringView mask, TDateTime d)
{
    int year, month, day, hour, minute, sec, msec;
    DecodeDate(d, year, month, day);
    DecodeTime(d, hour, minute, sec, msec);
    QString out;
    const int n = mask.size();
    // Tells minutes from months for the letter m: right after an hour token, one or two m are
    // minutes. Separators and quoted text leave it set, other date and time tokens clear it, so in
    // "hh:mm dd.mm" the first mm is minutes and the second the month.
    bool lastWasHour = false;
    auto count = [&](int i, QChar c) {
        int k = 0;
        while (i + k < n && mask[i + k].toLower() == c)
            ++k;
        return k;
    };
    // The 12-hour clock applies when the mask holds an am/pm token.
    const QString lower = mask.toString().toLower();
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"));
    // Midnight and noon both read 12 on the 12-hour clock, and 13 becomes 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const int shownHour = twelve ? hour12 : hour;

    for (int i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = mask.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += mask.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must be tested before the single letters, or the m inside the token would be replaced by
        // a month or minute number.
        if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            out += hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lower.mid(i, 3) == QLatin1String("a/p")) {
            out += hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        int k = 0;
        // Characters outside Latin-1, such as Cyrillic letters, convert to 0 and reach the default
        // branch, which copies them.
        switch (lc.toLatin1()) {
        case 'c':
            out += FormatDateTime(RuShortDateFormat(), d);
            // At exact midnight only the date is written.
            if (TimeOf(d).Value != 0)
                out += QLatin1Char(' ') + FormatDateTime(u"h:nn:ss", d);
            ++i;
            lastWasHour = false;
            continue;
        case 'y':
            k = count(i, lc);
            // One or two y give the last two digits, three or more the year in four; the whole run
            // is consumed.
            out += k <= 2 ? QString::number(year % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(year).rightJustified(4, QLatin1Char('0'));
            i += k;
            lastWasHour = false;
            continue;
        case 'd':
            k = count(i, lc);
            if (k == 1)
                out += QString::number(day);
            else if (k == 2)
                out += QString::number(day).rightJustified(2, QLatin1Char('0'));
            else if (k == 3)
                out += RuShortDayName(DayOfWeek(d));
            else if (k == 4)
                out += RuLongDayName(DayOfWeek(d));
            else if (k == 5)
                out += FormatDateTime(RuShortDateFormat(), d);
            else
                out += FormatDateTime(u"d mmmm yyyy 'г.'", d);
            // At most six letters make one token, so a longer run starts another with what is
            // left.
            i += qMin(k, 6);
            lastWasHour = false;
            continue;
        case 'm':
            k = count(i, lc);
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(minute) : QString::number(minute).rightJustified(2, QLatin1Char('0'));
            } else if (k == 1) {
                out += QString::number(month);
            } else if (k == 2) {
                out += QString::number(month).rightJustified(2, QLatin1Char('0'));
            } else if (k == 3) {
                out += RuShortMonthName(month);
            } else {
                out += RuLongMonthName(month);
            }
            i += qMin(k, 4);
            lastWasHour = false;
            continue;
        case 'h':
            k = count(i, lc);
            out += k == 1 ? QString::number(shownHour) : QString::number(shownHour).rightJustified(2, QLatin1Char('0'));
            i += qMin(k, 2);
            lastWasHour = true;
            continue;
        case 'n':
            k = count(i, lc);
            out += k == 1 ? QString::number(minute) : QString::number(minute).rightJustified(2, QLatin1Char('0'));
            i += qMin(k, 2);
            lastWasHour = false;
            continue;
        case 's':
            k = count(i, lc);
            out += k == 1 ? QString::number(sec) : QString::number(sec).rightJustified(2, QLatin1Char('0'));
            i += qMin(k, 2);
            lastWasHour = false;
            continue;
        case 'z':
            k = count(i, lc);
            out += k >= 3 ? QString::number(msec).rightJustified(3, QLatin1Char('0')) : QString::number(msec);
            i += k >= 3 ? 3 : 1;
            lastWasHour = false;
            continue;
        case 't':
            k = count(i, lc);
            out += FormatDateTime(k >= 2 ? u"h:nn:ss" : u"h:nn", d);
            i += qMin(k, 2);
            lastWasHour = false;
            continue;
        default:
            break;
        }
        // Slash and colon stand for the configured separators; to show either one literally a mask
        // has to quote it. A point is copied as it is.
        if (c == QLatin1Char('/'))
            out += RuDateSeparator;
        else if (c == QLatin1Char(':'))
            out += RuTimeSeparator;
        else
            out += c;
        ++i;
    }
    return out;
}

QString DateToStr(TDateTime d)
{
    return FormatDateTime(RuShortDateFormat(), d);
}

QString TimeToStr(TDateTime d)
{
    return FormatDateTime(u"h:nn:ss", d);
}

QString DateTimeToStr(TDateTime d)
{
    return FormatDateTime(u"c", d);
}

// Reads day, month, year in that order, separated by point, slash or hyphen. The year needs two or
// four digits; two-digit years 00 to 49 fall in 2000 to 2049, and 50 to 99 in 1950 to 1999.
bool TryStrToDate(const QString &s, TDateTime &d)
{
    const QString t = s.trimmed();
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900; // the class library's two-digit year window
    return TryEncodeDate(year, m.captured(2).toInt(), m.captured(1).toInt(), d);
}

bool TryStrToDate(const QString &s, const QString &shortDateFormat, QChar separator, TDateTime &d)
{
    // The first day, month or year letter of the format decides the whole order, so "dd/MM/yyyy"
    // is day first and "yyyy-MM-dd" year first. A format without such a letter counts as month
    // first.
    enum { DMY, MDY, YMD } order = MDY;
    for (const QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if (u == QLatin1Char('D')) {
            order = DMY;
            break;
        }
        if (u == QLatin1Char('M')) {
            order = MDY;
            break;
        }
        if (u == QLatin1Char('Y') || u == QLatin1Char('E')) {
            order = YMD;
            break;
        }
    }
    const QStringList parts = s.trimmed().split(separator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QList<int> n;
    for (const QString &p : parts) {
        const QString t = p.trimmed();
        // Each part must be one to four ASCII digits, which also keeps the conversion to int
        // within range.
        bool ok = !t.isEmpty() && t.size() <= 4;
        for (const QChar c : t)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            return false;
        n.append(t.toInt());
    }
    int year = QDate::currentDate().year(), month = 0, day = 0;
    bool twoDigitYear = false;
    // With two parts the current year is assumed, and a year-first format reads them as month and
    // day.
    if (n.size() == 2) {
        if (order == MDY || order == YMD) {
            month = n[0];
            day = n[1];
        } else {
            day = n[0];
            month = n[1];
        }
    } else {
        const int yi = order == YMD ? 0 : 2;
        year = n[yi];
        // Judged by the length of the text, not by its value: "49" becomes 2049, while "0049"
        // stays the year 49.
        twoDigitYear = parts[yi].trimmed().size() <= 2;
        if (order == DMY) {
            day = n[0];
            month = n[1];
        } else if (order == MDY) {
            month = n[0];
            day = n[1];
        } else {
            month = n[1];
            day = n[2];
        }
    }
    if (twoDigitYear)
        year += year < 50 ? 2000 : 1900;
    // Parts are only sorted up to here; impossible dates such as month 13 are refused by this
    // call, which then leaves d unchanged.
    return TryEncodeDate(year, month, day, d);
}

TDateTime StrToDate(const QString &s)
{
    TDateTime d;
    if (!TryStrToDate(s, d))
        throw EConvertError(Format(KTr("'%s' не является правильной датой"), {s}));
    return d;
}
