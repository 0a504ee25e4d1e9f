/*
 * Helper routines with no common object: most are pure functions of their arguments, and the rest
 * touch the file system, the process environment or a child process. The pieces build on one
 * another. The IN-list conditions split a text, quote its items and join the result through
 * AndConditions. The double and currency roundings share one tolerance rule, and pointers become
 * text and back through a single pair of hex routines. Per-user file names run from the home
 * folder through the program's version values to a created folder. Failures of files, programs and
 * hex texts are raised as kernel errors, while lookups that find nothing give an empty text or -1.
 */
#include "UKUtil.h"
#include "UKCodec.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <iterator>
#include <unistd.h>

namespace {

// A value as an SQL string literal: in quotes, inner quotes doubled.
QString QuoteSql(const QString &value)
{
    // Doubling keeps an inner quote from ending the literal: O'Neil becomes 'O''Neil'.
    QString s = value;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// Appends exactly four bytes, lowest first, whatever the byte order of the machine: 258 gives 02
// 01 00 00.
void AppendUInt32LE(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Both letter cases are accepted; -1 marks a character that is no hex digit, so callers must test
// for it before shifting the value into a byte.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// R of the rounding rule: half away from zero, a fraction within 0.00001
// below the half counting as the half.
double RoundHalfAwayTolerant(double x)
{
    // The work is done on the magnitude so that negative values mirror positive ones. For 2.499995
    // the fraction is 0.499995, within 0.00001 of the half, so CompareFloat gives 0 and the result
    // is 3; 2.4999 lies outside the tolerance and gives 2.
    const double m = std::fabs(x);
    double r = std::trunc(m);
    if (CompareFloat(m - r, 0.5, 0.00001) >= 0)
        r += 1.0;
    // No "-0" for a negative value that rounds to nothing.
    return (x < 0 && r != 0.0) ? -r : r;
}

double PowerOfTen(int n)
{
    // Exact up to 10^22, as pow gives them; the sums of reports round after every row.
    static constexpr double Exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // A negative exponent or one past the table falls back to pow.
    return n >= 0 && n < int(std::size(Exact)) ? Exact[n] : std::pow(10.0, n);
}

QString ShortDateFormatYY()
{
    QString fmt = RuShortDateFormat();
    fmt.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    return fmt;
}

} // namespace

// ---- SQL condition texts ----

QString AndConditions(const QString &a, const QString &b)
{
    // An empty side is dropped instead of producing "() AND (...)". When both are present each
    // gets parentheses, because AND binds tighter than OR: "a = 1 OR b = 2" with "c = 3" must
    // become "(a = 1 OR b = 2) AND (c = 3)".
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return u'(' + a + QStringLiteral(") AND (") + b + u')';
}

void AddIdCondition(QString &condition, const QString &fieldName, TId id)
{
    // Id 0 stands for no id, so the condition stays as it was and nothing is filtered by this
    // field.
    if (id == 0)
        return;
    condition = AndConditions(condition, fieldName + QStringLiteral(" = ") + QString::number(id));
}

void AddInCondition(QString &condition, const QString &fieldName, const TStringDynArray &values)
{
    // No values means no restriction: the condition is left alone, since "IN ()" would not be
    // valid SQL.
    if (values.isEmpty())
        return;
    condition = AndConditions(condition, fieldName + QStringLiteral(" IN (") + JoinQuoted(values, QStringLiteral(",")) + u')');
}

// Narrows the condition to the ids of a semicolon-separated list, cutting the list into chunks.
// With maxLength 4, "1;22;333" gives lengths 1, then 1 + 3 = 4, then 4 + 4 = 8, which is too long,
// so the result is IN ('1','22') OR IN ('333'). The counted length covers the items and one
// separator between neighbours, not the quotes added by JoinQuoted.
void AddInListCondition(QString &condition, const QString &fieldName, const TIdList &list, int maxLength)
{
    const TStringDynArray items = SplitString(list, QStringLiteral(";"));
    if (items.isEmpty())
        return;
    // Chunks whose list text stays within maxLength; an item longer than that goes alone.
    QStringList parts;
    TStringDynArray chunk;
    qsizetype chunkLength = 0;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        parts.append(fieldName + QStringLiteral(" IN (") + JoinQuoted(chunk, QStringLiteral(",")) + u')');
        chunk.clear();
        chunkLength = 0;
    };
    for (const QString &item : items) {
        const qsizetype added = chunk.isEmpty() ? item.size() : item.size() + 1;
        if (!chunk.isEmpty() && chunkLength + added > maxLength)
            flush();
        // The added length is worked out anew because a flush just above may have emptied the
        // chunk, and its first item has no separator.
        chunkLength += chunk.isEmpty() ? item.size() : item.size() + 1;
        chunk.append(item);
    }
    flush();
    // Several lists are wrapped as one group. AndConditions returns its second argument bare when
    // the condition is still empty, and a bare OR would then mix with whatever the caller puts
    // next to it.
    if (parts.size() == 1)
        condition = AndConditions(condition, parts.first());
    else
        condition = AndConditions(condition, u'(' + parts.join(QStringLiteral(" OR ")) + u')');
}

// ---- Texts and text arrays ----

TStringDynArray SplitString(const QString &text, const QString &delimiter)
{
    // An empty text has no parts, not one empty part. Otherwise empty parts are kept: "a;" gives
    // "a" and "".
    if (text.isEmpty())
        return {};
    // An empty delimiter would be found at the same place for ever, with the start never moving
    // on.
    if (delimiter.isEmpty())
        return {text};
    // Every occurrence counts, also one that starts inside a failed partial match.
    TStringDynArray result;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, start);
        if (at < 0)
            break;
        result.append(text.mid(start, at - start));
        start = at + delimiter.size();
    }
    result.append(text.mid(start));
    return result;
}

// Scans from left to right and cuts at each match, so a non-empty text gives one part more than
// there are delimiter indexes. With the delimiters "<=" and "<", "a<=b" is cut at "<" into "a" and
// "=b", with index 1: a delimiter that begins with a shorter one of the list is not matched as a
// whole.
TStringDynArray SplitByDelimiters(const QString &text, const TStringDynArray &delimiters, QList<int> &delimiterIndexes)
{
    delimiterIndexes.clear();
    if (text.isEmpty())
        return {};
    TStringDynArray result;
    qsizetype start = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Of the delimiters that match here, the shortest completes first; on a tie the earlier one.
        int found = -1;
        for (int k = 0; k < delimiters.size(); ++k) {
            const QString &d = delimiters[k];
            // Empty delimiters are skipped because they match everywhere without advancing the
            // position. The >= keeps the earlier of two delimiters of equal length.
            if (d.isEmpty() || (found >= 0 && d.size() >= delimiters[found].size()))
                continue;
            if (QStringView(text).mid(pos).startsWith(d))
                found = k;
        }
        if (found < 0) {
            ++pos;
            continue;
        }
        result.append(text.mid(start, pos - start));
        delimiterIndexes.append(found);
        pos += delimiters[found].size();
        start = pos;
    }
    result.append(text.mid(start));
    return result;
}

TStringDynArray SplitByDelimiters(const QString &text, const TStringDynArray &delimiters)
{
    QList<int> indexes;
    return SplitByDelimiters(text, delimiters, indexes);
}

void AppendString(const QString &text, TStringDynArray &array)
{
    array.append(text);
}

void AppendStrings(const TStringDynArray &texts, TStringDynArray &array)
{
    array.append(texts);
}

void InsertStrings(const TStringDynArray &texts, int position, TStringDynArray &array)
{
    // The upper bound is the size itself, so that inserting at the end is allowed. The texts keep
    // their order, each going one place after the one before.
    CheckIndex(position, 0, int(array.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        array.insert(position + i, texts[i]);
}

QString JoinStrings(const TStringDynArray &array, const QString &separator, const QString &textWhenEmpty)
{
    // Tells an empty array from an array holding one empty text: the latter joins to an empty text
    // and does not get textWhenEmpty.
    if (array.isEmpty())
        return textWhenEmpty;
    return array.join(separator);
}

QString JoinQuoted(const TStringDynArray &array, const QString &separator)
{
    QStringList quoted;
    quoted.reserve(array.size());
    for (const QString &s : array)
        quoted.append(QuoteSql(s));
    return quoted.join(separator);
}

QString QuoteDelimitedList(const QString &text, QChar delimiter, const QString &separator)
{
    // "a;b" with the delimiter ";" and the separator "," gives 'a','b'. An empty text gives an
    // empty text, since SplitString then returns no parts.
    return JoinQuoted(SplitString(text, QString(delimiter)), separator);
}

int IndexOfString(const TStringDynArray &array, const QString &text)
{
    return int(array.indexOf(text));
}

bool SameStringArrays(const TStringDynArray &a, const TStringDynArray &b)
{
    return a == b;
}

QString ConcatWithSeparator(const QString &a, const QString &b, const QString &separator)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + separator + b;
}

QByteArray PackStrings(const TStringDynArray &array)
{
    QByteArray out;
    AppendUInt32LE(out, quint32(array.size()));
    for (const QString &s : array) {
        // Encoding comes first because the stored length counts bytes, not characters. An array
        // holding just "ab" packs to 01 00 00 00, 02 00 00 00, 61 62.
        const QByteArray bytes = EncodeWin1251(s);
        AppendUInt32LE(out, quint32(bytes.size()));
        out.append(bytes);
    }
    return out;
}

TStringDynArray StringsToArray(const QStringList &strings)
{
    return strings;
}

TStringDynArray StringArrayOf(std::initializer_list<QString> values)
{
    return TStringDynArray(values);
}

QList<int> IntegerArrayOf(std::initializer_list<int> values)
{
    return QList<int>(values);
}

TVariantDynArray VariantArrayOf(std::initializer_list<TVariant> values)
{
    return TVariantDynArray(values);
}

TIdArray IdArrayOf(std::initializer_list<TId> values)
{
    return TIdArray(values);
}

QList<qint64> Int64ArrayOf(std::initializer_list<qint64> values)
{
    return QList<qint64>(values);
}

TVariantDynArray StringsToVariants(const TStringDynArray &values)
{
    TVariantDynArray result;
    result.reserve(values.size());
    for (const QString &v : values)
        result.append(TVariant(v));
    return result;
}

TVariantDynArray FloatsToVariants(const QList<double> &values)
{
    TVariantDynArray result;
    result.reserve(values.size());
    for (double v : values)
        result.append(TVariant(v));
    return result;
}

TVariantDynArray IdsToVariants(const TIdArray &values)
{
    TVariantDynArray result;
    result.reserve(values.size());
    for (TId v : values)
        result.append(TVariant(qint64(v)));
    return result;
}

namespace {
// Length of the first character, a surrogate pair counting as one.
qsizetype FirstCharLength(const QString &text)
{
    // Expects a non-empty text, which both callers make sure of. Without the pair test, a
    // character outside the basic plane would be cut in half and its case left unchanged.
    return (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) ? 2 : 1;
}
} // namespace

QString UpperFirstChar(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype n = FirstCharLength(text);
    // The changed part may be longer than the original, as with "ß", which becomes "SS"; that is
    // why the text is rebuilt and not altered in place.
    return text.left(n).toUpper() + text.mid(n);
}

QString LowerFirstChar(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype n = FirstCharLength(text);
    return text.left(n).toLower() + text.mid(n);
}

QString EnsureTrailingPeriod(const QString &text)
{
    // The test compares character codes: a last character above "." gets a period, letters and
    // digits among them, while the period itself and lower codes such as "!" and ")" leave the
    // text as it is.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

QString LoadFileToString(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseKernelErrorFmt(KTr("Не удается открыть файл \"%s\": %s"), {fileName, file.errorString()});
    const QByteArray bytes = file.readAll();
    // readAll has no way to report a failure and returns just what it managed to read, so the
    // error state has to be checked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        RaiseKernelErrorFmt(KTr("Не удается прочитать файл \"%s\": %s"), {fileName, file.errorString()});
    return QString::fromUtf8(bytes);
}

// ---- Ids ----

QString IdToStr(TId id)
{
    // 0 is the absence of an id and is written as an empty text; StrToId and TryStrToId read an
    // empty text back as 0.
    return id == 0 ? QString() : QString::number(id);
}

TId StrToId(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return StrToInt64(text);
}

bool TryStrToId(const QString &text, TId &id)
{
    // An empty text counts as success with id 0. When the text is no number, the result is false
    // and id keeps its former value.
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    qint64 value = 0;
    if (!TryStrToInt64(text, value))
        return false;
    id = value;
    return true;
}

TIdList IdsToText(const TIdArray &ids)
{
    // A zero id leaves an empty place, so positions are kept: 5, 0, 7 becomes "5;;7", which
    // TextToIds reads back as the same three ids.
    QStringList parts;
    parts.reserve(ids.size());
    for (TId id : ids)
        parts.append(IdToStr(id));
    return parts.join(u';');
}

TIdArray TextToIds(const TIdList &text)
{
    TIdArray result;
    // An empty text gives no ids, because SplitString returns no parts for it; an empty part
    // between two delimiters gives id 0.
    for (const QString &part : SplitString(text, QStringLiteral(";")))
        result.append(StrToId(part));
    return result;
}

QString IdsToCommaText(const TIdArray &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (TId id : ids)
        parts.append(IdToStr(id));
    return parts.join(u',');
}

int IndexOfId(const TIdArray &ids, TId id)
{
    return int(ids.indexOf(id));
}

void AppendId(TIdArray &ids, TId id)
{
    ids.append(id);
}

void DeleteIdAt(TIdArray &ids, int index)
{
    // The highest valid index is size - 1, so an empty list has none.
    CheckIndex(index, 0, int(ids.size()) - 1);
    ids.removeAt(index);
}

int CompareInt64(qint64 a, qint64 b)
{
    // Compares instead of subtracting, as the difference of two distant 64-bit values would
    // overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool SameInt64(qint64 a, qint64 b)
{
    return a == b;
}

// ---- Floats ----

int CompareFloat(double x, double y, double eps)
{
    // A difference of exactly eps still counts as equal. Such equality does not carry over: with
    // eps 1, 0 equals 1 and 1 equals 2, yet 0 is less than 2. A NaN operand fails both tests and
    // gives 1.
    const double d = x - y;
    if (std::fabs(d) <= eps)
        return 0;
    return d < 0 ? -1 : 1;
}

bool SameFloat(double x, double y, double eps)
{
    return CompareFloat(x, y, eps) == 0;
}

double RoundToDigits(double x, int digits)
{
    // Rounding to tens and above divides first: 1250 with digits 2 becomes 12.5, then 13, then
    // 1300.
    if (digits > 0) {
        const double p = PowerOfTen(digits);
        return p * RoundHalfAwayTolerant(x / p);
    }
    const double p = PowerOfTen(-digits);
    // For an infinite value the subtraction of the whole part below would give NaN, so it is
    // returned unchanged.
    if (!std::isfinite(x))
        return x;
    // x * p would need more than a double's 53 bits from about 2^53 / p up (14 digits at four
    // decimals) and move the last decimals: the whole part stays apart, exact, and only the
    // fraction is scaled.
    const double whole = std::trunc(x);
    // The fraction carries the sign of x, so both parts move the same way. 1.005 is stored
    // slightly below its decimal value; its fraction times 100 is just under 0.5, the tolerance
    // counts that as the half, and with digits -2 the result is 1.01. A fraction that rounds up to
    // a full unit simply adds 1 to the whole part.
    return whole + RoundHalfAwayTolerant((x - whole) * p) / p;
}

TCurrency RoundToDigits(TCurrency x, int digits)
{
    // A currency is stored in ten-thousandths, so there is nothing finer to round away.
    if (digits <= -4)
        return x;
    // From 10^16 up, half a step lies past every currency.
    if (digits >= 16)
        return {};
    // The rounding step in ten-thousandths: 100 for digits -2, 10000 for digits 0. At digits 15 it
    // is 10^19, which no longer fits a signed 64-bit integer, hence the wider type.
    __int128 step = 1;
    for (int i = -4; i < digits; ++i)
        step *= 10;
    // Widening comes before the negation because the magnitude of the smallest 64-bit value does
    // not fit 64 bits.
    const __int128 magnitude = x.Raw < 0 ? -__int128(x.Raw) : __int128(x.Raw);
    // For 1.2350 and digits -2 the raw value 12350 gives 123 steps and a remainder of 50, half a
    // step, so the result is 124 steps, or 1.2400. With digits 1 the step is 100000 and the
    // tolerance is 1, so 4.9999 (remainder 49999) already rounds to 10.
    __int128 whole = magnitude / step;
    // The tolerance of the float rounding, which only a step of 10 and more can meet.
    if (magnitude % step >= step / 2 - step / 100000)
        ++whole;
    const __int128 rounded = (x.Raw < 0 ? -whole : whole) * step;
    // Rounding away from zero can carry a value near the end of the range past it, so the check
    // must come before the narrowing to 64 bits.
    if (rounded < std::numeric_limits<qint64>::min() || rounded > std::numeric_limits<qint64>::max())
        TCurrency::RaiseOutOfRange();
    return TCurrency::FromRaw(qint64(rounded));
}

TCurrency ScaleCurrency(TCurrency x, double mul, double div)
{
    if (div == 0)
        return {};
    // 64 bits of mantissa hold the integer whole.
    const long double r = std::nearbyintl(static_cast<long double>(x.Raw) * mul / div);
    // Written as a negated comparison so that NaN enters the branch as well; it then fails the
    // inner test too and is raised as out of range.
    if (!(std::fabs(r) <= static_cast<long double>(std::numeric_limits<qint64>::max()))) {
        // A factor at the range's end as its double, ...477,625, gives the end itself, as that
        // double read back does: a rate typed as the end of 1,00 sold was refused.
        constexpr double endAsDouble = 922337203685477.625;
        if (std::fabs(r) <= static_cast<long double>(endAsDouble) * TCurrency::Scale)
            return TCurrency::FromDouble(std::copysign(endAsDouble, double(r)));
        TCurrency::RaiseOutOfRange();
    }
    return TCurrency::FromRaw(static_cast<qint64>(r));
}

double RoundToStep(double x, double step)
{
    // The negated test rejects a NaN step along with zero and negative ones.
    if (!(step > 0))
        RaiseKernelError(KTr("Значение округления должно быть положительным"));
    // 7.3 with step 0.5 gives 14.6, then 15, then 7.5. Halves go away from zero, here without the
    // tolerance used by RoundToDigits.
    const double r = std::round(x / step);
    // A small negative value rounds to -0.0, which would stay negative after the multiplication; a
    // plain zero is returned instead.
    return r == 0.0 ? 0.0 : step * r;
}

double SafeDivide(double a, double b)
{
    return b == 0 ? 0.0 : a / b;
}

void IncFloat(double &x)
{
    x += 1.0;
}

void DecFloat(double &x)
{
    x -= 1.0;
}

void AddFloat(double &x, double value)
{
    x += value;
}

void SubFloat(double &x, double value)
{
    x -= value;
}

void AddFloatRounded(double &x, int digits, double value)
{
    // Rounding after each addition keeps binary errors from piling up in a running sum. The digits
    // are signed as in RoundToDigits, so hundredths are -2.
    x = RoundToDigits(x + value, digits);
}

void SubFloatRounded(double &x, int digits, double value)
{
    x = RoundToDigits(x - value, digits);
}

// ---- Variants ----

int CompareVariants(const TVariant &a, const TVariant &b)
{
    // Null is settled here, before VarCompareValue is asked: two Nulls are equal, and a Null comes
    // before a value.
    const bool an = a.IsNull();
    const bool bn = b.IsNull();
    if (an && bn)
        return 0;
    if (an)
        return -1;
    if (bn)
        return 1;
    return VarCompareValue(a, b);
}

TVariant VarMin(const TVariant &a, const TVariant &b)
{
    // Since Null sorts first, the minimum of Null and 5 is Null while VarMax gives 5. When the two
    // compare as equal, both functions return b.
    return CompareVariants(a, b) < 0 ? a : b;
}

TVariant VarMax(const TVariant &a, const TVariant &b)
{
    return CompareVariants(a, b) > 0 ? a : b;
}

int VarToIntegerDef(const TVariant &v)
{
    // Null becomes the type's zero here and in the three functions below; a value that is not Null
    // goes through the variant's own conversion.
    return v.IsNull() ? 0 : v.AsInteger();
}

double VarToFloatDef(const TVariant &v)
{
    return v.IsNull() ? 0.0 : v.AsDouble();
}

bool VarToBooleanDef(const TVariant &v)
{
    return v.IsNull() ? false : v.AsBoolean();
}

TDateTime VarToDateTimeDef(const TVariant &v)
{
    return v.IsNull() ? TDateTime(0.0) : v.AsDateTime();
}

TVariant ObjectToVar(const TObject *object)
{
    // Just the address is stored, as a number. The variant does not keep the object alive, so the
    // object must outlive any use of VarToObject on it.
    return TVariant(qint64(reinterpret_cast<quintptr>(object)));
}

TObject *VarToObject(const TVariant &v)
{
    if (v.IsNullOrEmpty())
        return nullptr;
    return reinterpret_cast<TObject *>(quintptr(v.AsInt64()));
}

IInterfacePtr VarToInterface(const TVariant &v)
{
    return v.AsInterface();
}

// ---- References as text ----

QString BufferToHex(const void *buffer, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    if (size <= 0)
        return {};
    const auto *bytes = static_cast<const quint8 *>(buffer);
    // The characters start uninitialized because the loop writes both digits of each byte, the
    // high half first: the bytes 1F A0 give "1FA0".
    QString result(qsizetype(size) * 2, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        result[2 * i] = QLatin1Char(digits[bytes[i] >> 4]);
        result[2 * i + 1] = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return result;
}

// Writes half as many bytes as the text has characters, and the caller must provide that much
// room; HexToBufferSized checks the length against a known size. A bad digit raises when the loop
// reaches it, after the bytes before it have been written.
void HexToBuffer(const QString &text, void *buffer)
{
    if (text.size() % 2 != 0)
        RaiseKernelErrorFmt(KTr("Неверная длина шестнадцатеричного текста: %d."), {int(text.size())});
    auto *bytes = static_cast<quint8 *>(buffer);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            RaiseKernelErrorFmt(KTr("Недопустимый шестнадцатеричный текст \"%s\"."), {text});
        bytes[i / 2] = quint8((hi << 4) | lo);
    }
}

void HexToBufferSized(const QString &text, int size, void *buffer)
{
    // The length must match exactly, which keeps HexToBuffer from writing past the buffer or
    // leaving part of it unset. The size is widened before doubling so that the product cannot
    // overflow an int.
    if (size < 0 || text.size() != qsizetype(size) * 2)
        RaiseKernelErrorFmt(KTr("Неверная длина шестнадцатеричного текста: %d."), {int(text.size())});
    HexToBuffer(text, buffer);
}

QString PointerToHex(const void *p)
{
    // Dumps the pointer variable itself, not what it points to. On a 64-bit little-endian machine
    // the address 0x1234 reads "3412000000000000"; HexToInteger copies the bytes back in the same
    // order and so restores the address.
    return BufferToHex(&p, int(sizeof(p)));
}

QString ObjectToHex(const TObject *object)
{
    return PointerToHex(object);
}

QString InterfaceToHex(const IInterface *intf)
{
    // dynamic_cast to a void pointer gives the address of the complete object. Two interfaces of
    // one object may lie at different addresses inside it and would otherwise give different keys.
    return PointerToHex(intf ? dynamic_cast<const void *>(intf) : nullptr);
}

quintptr HexToInteger(const QString &text)
{
    quintptr value = 0;
    HexToBufferSized(text, int(sizeof(value)), &value);
    return value;
}

void *HexToPointer(const QString &text)
{
    return reinterpret_cast<void *>(HexToInteger(text));
}

// ---- Files, paths and programs ----

QString ExpandRelativePath(const QString &fileName, const QString &baseFile)
{
    // The folder is whatever precedes the last "/" of baseFile, slash included, so a folder passed
    // as the base must end in "/". Without a slash the search gives -1 and the folder is empty.
    QString folder = baseFile.left(baseFile.lastIndexOf(u'/') + 1);
    if (fileName.isEmpty())
        return folder;
    if (fileName.startsWith(u'/'))
        return QString(fileName).replace(u'\\', u'/');
    // A leading backslash does not make a name absolute, unlike a leading "/". "\data\a.txt"
    // against "/opt/app/main" gives "/opt/app/data/a.txt".
    QString name = fileName;
    if (name.startsWith(u'\\'))
        name.remove(0, 1);
    name.replace(u'\\', u'/');
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + name;
}

QString ExpandRelativeToExe(const QString &fileName)
{
    return ExpandRelativePath(fileName, QCoreApplication::applicationFilePath());
}

QString CanonicalFilePath(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (const QString canonical = file.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // Qt gives an empty canonical name for a path that does not exist, so the path is shortened
    // from the end until an existing folder is found, with the cut pieces gathered in rest. If
    // "/data" links to "/mnt/d" and "new" is missing, "/data/new/a.txt" leaves "/new/a.txt" in
    // rest and becomes "/mnt/d/new/a.txt".
    QString folder = QDir::cleanPath(file.absoluteFilePath());
    QString rest;
    for (qsizetype slash = folder.lastIndexOf(u'/'); slash > 0; slash = folder.lastIndexOf(u'/')) {
        rest = folder.mid(slash) + rest;
        folder.truncate(slash);
        // The loop stops before the root itself, but a folder may be a link to it; joining "/"
        // with rest would then start the name with two slashes.
        if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty())
            return canonical == QLatin1String("/") ? rest : canonical + rest;
    }
    return folder + rest;
}

namespace {
// Without HOME (env -i, some services) Qt takes the root folder for the home
// folder. The user database's home is the one a login would have given: HOME
// is set to it, so that Qt's own lookups (the user's folder names included)
// start from it too.
void EnsureHomeFolder()
{
    // An empty HOME is treated like a missing one.
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    const QString home = UserDatabaseHomeFolder(::getuid());
    if (home.isEmpty())
        RaiseKernelError(KTr("Не удается определить домашнюю папку пользователя: переменная окружения HOME не задана."));
    // This changes the environment of the whole process, so programs started later with the system
    // environment inherit the value too.
    qputenv("HOME", QFile::encodeName(home));
}
} // namespace

QString UserDatabaseHomeFolder(unsigned uid)
{
    // sysconf may answer -1 when there is no fixed limit; a size of 16384 is used then.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, Qt::Uninitialized);
    passwd entry{};
    passwd *user = nullptr;
    // An unknown account is not an error for getpwuid_r: it returns 0 and leaves the user pointer
    // null, so both have to be checked. The strings of the entry lie in the local buffer, which is
    // why the folder is decoded into a new text before returning.
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), size_t(buffer.size()), &user) != 0 || !user || !user->pw_dir)
        return {};
    return QFile::decodeName(user->pw_dir);
}

QString GetSpecialFolderFileName(const QString &fileName, QStandardPaths::StandardLocation folder,
                                 const QString &product, const QString &company)
{
    // Must run before writableLocation, which reads HOME. The temporary and runtime folders are
    // asked for without it, so they do not fail for an account that has no home folder.
    if (folder != QStandardPaths::TempLocation && folder != QStandardPaths::RuntimeLocation)
        EnsureHomeFolder();
    QString path = QStandardPaths::writableLocation(folder);
    if (path.isEmpty())
        RaiseKernelError(KTr("Системная папка недоступна."));
    if (!path.endsWith(u'/'))
        path += u'/';
    const QString companyName = company.isEmpty() ? GetVersionInfoValue(QStringLiteral("CompanyName"), false) : company;
    if (!companyName.isEmpty())
        path += companyName + u'/';
    // The product folder is the first name that is not empty: the argument, InternalName,
    // ProductName, then the executable's base name. The path built is the system folder, the
    // company, if there is one, and the product.
    QString productName = product;
    if (productName.isEmpty())
        productName = GetVersionInfoValue(QStringLiteral("InternalName"), false);
    if (productName.isEmpty())
        productName = GetVersionInfoValue(QStringLiteral("ProductName"), false);
    if (productName.isEmpty())
        productName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    path += productName + u'/';
    if (!QDir().mkpath(path))
        RaiseKernelErrorFmt(KTr("Не удается создать папку \"%s\"."), {path});
    // The path ends in "/", so all of it serves as the folder. An empty fileName gives the folder
    // itself, and a name starting with "/" is returned without it.
    return ExpandRelativePath(fileName, path);
}

QString GetTempFolder()
{
    // QDir::tempPath answers nothing for a folder that does not exist yet.
    QString path = QDir::tempPath();
    // TMPDIR is then read directly, so the answer may name a folder that is still missing;
    // CreateTempFileName creates it before use.
    if (path.isEmpty())
        path = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
    if (path.isEmpty())
        RaiseKernelError(KTr("Системная папка недоступна."));
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString CreateTempFileNameIn(const QString &folder)
{
    QString pattern = folder;
    if (!pattern.isEmpty() && !pattern.endsWith(u'/'))
        pattern += u'/';
    // Opening creates the file under a unique name. With automatic removal off it stays on disk,
    // empty, and so reserves the name; deleting it is up to the caller.
    QTemporaryFile file(pattern + QStringLiteral("vl_XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        RaiseKernelErrorFmt(KTr("Не удается создать временный файл в папке \"%s\": %s"), {folder, file.errorString()});
    const QString name = file.fileName();
    file.close();
    return name;
}

bool SyncToDisk(const QString &path, bool folder)
{
    // O_DIRECTORY makes the open fail when a folder was announced but the path is something else.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void ReplaceFileDurably(const QString &finished, const QString &target)
{
    // The data must reach the disk before the rename: otherwise a power loss could leave the
    // target's name on a file whose contents were never written. rename cannot cross file systems,
    // so the finished file has to lie on the same one as the target.
    if (!SyncToDisk(finished) || std::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) != 0)
        RaiseKernelError(QString::fromLocal8Bit(std::strerror(errno)));
    SyncToDisk(QFileInfo(target).absolutePath(), true);
}

QString CreateTempFileName()
{
    const QString folder = GetTempFolder();
    if (!QDir().mkpath(folder))
        RaiseKernelErrorFmt(KTr("Не удается создать папку \"%s\"."), {folder});
    return CreateTempFileNameIn(folder);
}

int RunAndWait(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // With all three streams on the null device, the child reads end of file at once and can never
    // block on a pipe that nobody empties. Its output is discarded, so the exit code is the sole
    // result.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached from this process's terminal, but kept in its process group, so
    // that whoever stops the group stops the child too: a program that opens
    // /dev/tty to ask (gbak wants the next volume when a disk is full) is
    // refused the terminal instead of waiting there for ever.
    process.setChildProcessModifier([] {
        // Runs in the child between fork and exec, where just plain system calls are suitable.
        // O_NOCTTY keeps the open from acquiring a terminal, and a failed open means there is none
        // to give up.
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            ::ioctl(tty, TIOCNOTTY);
            ::close(tty);
        }
    });
    process.start();
    if (!process.waitForStarted(-1))
        RaiseKernelErrorFmt(KTr("Не удается запустить программу \"%s\": %s"), {program, process.errorString()});
    // The class is asked for by name, so this code needs no GUI header. On other threads and in
    // console programs the plain blocking wait is enough.
    if (QCoreApplication::instance() && QCoreApplication::instance()->inherits("QGuiApplication")
        && QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        // A window waiting for a long child (gbak runs for minutes) keeps painting;
        // the user's input waits until the child is done.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // The state is checked after connecting: if the child has already ended, its finished
        // signal will not come again and the loop would never quit.
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    else
        process.waitForFinished(-1);
    // A crash must not pass for a code the program chose (Qt reports the signal number there).
    if (process.exitStatus() == QProcess::CrashExit)
        return -1;
    return process.exitCode();
}

QString GetVersionInfoValue(const QString &name, bool trim)
{
    static const struct
    {
        const char *Name;
        const char *Value;
    } values[] = {
        {"FileVersion", VELMORA_FILE_VERSION},
        {"ProductVersion", VELMORA_VERSION},
        {"CompanyName", "Quorvane"},
        {"ProductName", "Velmora"},
        {"InternalName", "Velmora"},
        {"LegalCopyright", VELMORA_LEGAL_COPYRIGHT},
        {"HomePage", VELMORA_HOME_PAGE},
        {"ContactEmail", VELMORA_CONTACT_EMAIL},
    };
    // Names are matched without regard to case. An unknown name gives an empty text, the same
    // answer as an empty value, which GetSpecialFolderFileName takes as the sign to try its next
    // choice.
    for (const auto &v : values)
        if (name.compare(QLatin1String(v.Name), Qt::CaseInsensitive) == 0) {
            const QString value = QString::fromUtf8(v.Value);
            return trim ? value.trimmed() : value;
        }
    return {};
}

void WriteToStandardError(const QString &message)
{
    // The message is passed as an argument, not as the format, so a percent sign in it is printed
    // as it stands.
    std::fprintf(stderr, "%s\n", QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUtf8().constData());
    std::fflush(stderr);
}

// ---- Period captions ----

QString WeekCaption(TDateTime date)
{
    const TDateTime first = StartOfTheWeek(date);
    const QString fmt = ShortDateFormatYY();
    // The week is shown by its first and last day, and the last is six days after the first.
    return FormatDateTime(fmt, first) + u'-' + FormatDateTime(fmt, first + 6);
}

QString MonthCaption(TDateTime date)
{
    return FormatDateTime(QStringLiteral("mmmm yy"), date);
}

QString QuarterCaption(TDateTime date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(date, year, month, day);
    // Integer division maps months 1 to 3 to quarter 1 and 4 to 6 to quarter 2; December gives 14
    // / 3 = 4. The year is not part of the caption, so the same quarter of two years reads alike.
    return Format(KTr("%d квартал"), {(month + 2) / 3});
}

QString YearCaption(TDateTime date)
{
    return FormatDateTime(QStringLiteral("yyyy"), date);
}
