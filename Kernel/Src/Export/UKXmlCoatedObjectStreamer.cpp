/*
 * Writes object trees as XML and replays such XML into another write assistant. On the way out the
 * Begin, End and Write methods feed one XML writer over a string, and Finish then encodes that
 * string and delivers it. On the way in, Replay runs a pull parser and hands tags, attributes and
 * text to a handler, which keeps a stack of open tags and works out what each one is. Both
 * directions share the table of type words and the 80-bit hex form of float, date and currency
 * values.
 */
#include "UKXmlCoatedObjectStreamer.h"

#include "UKCodec.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// 80-bit extended values

namespace {

using u128 = unsigned __int128;

// The magnitude is Significand * 2^(exponent - 16383 - 63). Unlike in a double, the leading 1 is
// stored, so 1.0 has Significand 2^63 and SignExp 16383.
struct TExtended
{
    quint64 Significand = 0; // with the explicit integer bit
    quint16 SignExp = 0;     // sign bit and 15-bit biased exponent
};

constexpr int ExtBias = 16383;

// v / 2^shift rounded to the nearest integer, ties to even; v < 2^127.
u128 RoundShift(u128 v, int shift)
{
    // A shift of zero or less loses no low bits, but the caller must leave room at the top for the
    // left shift.
    if (shift <= 0)
        return v << -shift;
    // v is below 2^127, so from a shift of 128 on it is less than half a unit and rounds to 0.
    // Shifting a 128-bit value by 128 or more would also be undefined.
    if (shift > 127)
        return 0;
    const u128 q = v >> shift;
    const u128 rem = v & ((u128(1) << shift) - 1);
    const u128 half = u128(1) << (shift - 1);
    // With shift 1, 5 gives q = 2 and a remainder of exactly half, and the even q stays 2; 7 gives
    // q = 3, which is odd and goes up to 4.
    return (rem > half || (rem == half && (q & 1))) ? q + 1 : q;
}

// Gives 0 for 0 and 64 for 2^63.
int BitLength(u128 v)
{
    int n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Widening is exact for finite values: 53 significant bits fit into 64 and the exponent range is
// larger, so nothing is rounded here.
TExtended ExtendedFromDouble(double value)
{
    // Copying the bytes is the defined way to see the bits of a double; reading through a cast
    // pointer would break the aliasing rules.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const quint16 sign = (bits >> 63) ? 0x8000 : 0;
    const int exp = int((bits >> 52) & 0x7FF);
    quint64 frac = bits & ((quint64(1) << 52) - 1);
    TExtended e;
    if (exp == 0x7FF) { // infinity or NaN
        e.SignExp = sign | 0x7FFF;
        // The 52 fraction bits move up by 11 to lie directly under the explicit integer bit at
        // position 63.
        e.Significand = (quint64(1) << 63) | (frac << 11);
        if (frac)
            e.Significand |= quint64(1) << 62; // quiet NaN
        return e;
    }
    if (exp == 0) {
        if (frac == 0) {
            // Keeps the sign of a negative zero.
            e.SignExp = sign;
            return e;
        }
        // A subnormal double is a normal extended value.
        int e2 = 1 - 1023;
        // Brings the highest set bit up to position 52 and lowers the exponent once per step. The
        // smallest subnormal, frac = 1, takes 52 steps, from -1022 down to -1074.
        while (!(frac & (quint64(1) << 52))) {
            frac <<= 1;
            --e2;
        }
        e.SignExp = sign | quint16(e2 + ExtBias);
        // Bit 52 is set by now and lands on bit 63, so the integer bit needs no separate OR as it
        // does below.
        e.Significand = frac << 11;
        return e;
    }
    // Swaps one bias for the other: 1.0 has exp 1023 and gets 1023 - 1023 + 16383 = 16383.
    e.SignExp = sign | quint16(exp - 1023 + ExtBias);
    e.Significand = (quint64(1) << 63) | (frac << 11);
    return e;
}

// Works on the magnitude and applies the sign last. Each path rounds once, straight to the bits
// the result can hold; rounding to 53 bits and then again for a subnormal could give another
// answer.
double DoubleFromExtended(const TExtended &e)
{
    const bool negative = e.SignExp & 0x8000;
    const int exp = e.SignExp & 0x7FFF;
    quint64 m = e.Significand;
    double result;
    if (exp == 0x7FFF) {
        // The shift drops the integer bit: if nothing is left the value is infinity, otherwise
        // NaN.
        result = (m << 1) == 0 ? HUGE_VAL : std::nan("");
    } else if (m == 0) {
        result = 0.0;
    } else {
        // value = m * 2^(x - 63) with x the unbiased exponent; denormals use 1 - bias.
        int x = (exp == 0 ? 1 : exp) - ExtBias;
        // Ends because m is not zero here; the branch above has taken that case.
        while (!(m & (quint64(1) << 63))) { // unnormal or denormal
            m <<= 1;
            --x;
        }
        if (x > 1023) {
            result = HUGE_VAL;
        } else if (x >= -1022) {
            const u128 q = RoundShift(m, 11); // at most 2^53, exact in a double
            // q counts units of 2^(x - 52). For 1.0, m = 2^63 becomes q = 2^52, and x = 0 scales
            // it back to 1. At x = 1023 a round up to 2^53 makes ldexp overflow to infinity.
            result = std::ldexp(double(quint64(q)), x - 52);
        } else {
            // Subnormal doubles count units of 2^-1074, so fewer bits are kept as x falls: the
            // shift is 12 for x = -1023, and very small values shift out to 0.
            const u128 q = RoundShift(m, 11 + (-1022 - x));
            result = std::ldexp(double(quint64(q)), -1074);
        }
    }
    return negative ? -result : result;
}

// Raw counts ten-thousandths. For the amount 1, Raw = 10000 makes the quotient 2^k, so the loop
// stops at k = 63 and the stored exponent is 16383 + 63 - 63 = 16383.
TExtended ExtendedFromCurrency(TCurrency value)
{
    TExtended e;
    if (value.Raw == 0)
        return e;
    const quint16 sign = value.Raw < 0 ? 0x8000 : 0;
    // Adding 1 before the negation keeps the lowest qint64 in range, since its magnitude 2^63 has
    // no positive qint64.
    const u128 n = value.Raw < 0 ? u128(-(value.Raw + 1)) + 1 : u128(value.Raw);
    // The quotient n / 10000 with exactly 64 significant bits: q * 2^-k.
    int k = 0;
    // Ends because n is not zero. The first k that fits leaves the quotient below 2^64 and so n <<
    // k below 2^78, well inside 128 bits.
    while ((n << k) / 10000 < (u128(1) << 63))
        ++k;
    const u128 num = n << k;
    u128 q = num / 10000;
    const u128 r = num % 10000;
    // Half to even again, but on the remainder of a division by 10000, which RoundShift cannot
    // handle.
    if (2 * r > 10000 || (2 * r == 10000 && (q & 1)))
        ++q;
    // Rounding up can carry to 2^64, one bit too many. Halving q and lowering k by one leaves q *
    // 2^-k unchanged.
    if (q == (u128(1) << 64)) {
        q >>= 1;
        --k;
    }
    e.Significand = quint64(q);
    e.SignExp = sign | quint16(ExtBias + 63 - k);
    return e;
}

// Fails for infinity, NaN and amounts that Raw cannot hold, and then leaves value untouched.
bool CurrencyFromExtended(const TExtended &e, TCurrency &value)
{
    const bool negative = e.SignExp & 0x8000;
    const int exp = e.SignExp & 0x7FFF;
    if (exp == 0x7FFF)
        return false;
    if (e.Significand == 0) {
        value = TCurrency();
        return true;
    }
    // The product m * 10000 rounded to 64 bits (the multiplication), then to an integer (the store).
    int e2 = (exp == 0 ? 1 : exp) - ExtBias - 63;
    // For 1.0, m = 2^63 gives a 77-bit product. Rounding off 13 bits moves e2 from -63 to -50, and
    // the last shift by 50 yields 10000.
    u128 p = u128(e.Significand) * 10000u;
    const int len = BitLength(p);
    if (len > 64) {
        p = RoundShift(p, len - 64);
        e2 += len - 64;
        // The rounding carried to 2^64; halve it and raise the exponent to stay within 64 bits.
        if (p >> 64) {
            p >>= 1;
            ++e2;
        }
    }
    u128 integer;
    if (e2 >= 0) {
        // Tested before the shift, so that a large exponent cannot push bits out of the 128 and
        // leave a small number that passes the limit.
        if (e2 > 63 || BitLength(p) + e2 > 64)
            return false;
        integer = p << e2;
    } else {
        integer = RoundShift(p, -e2);
    }
    // The negative side holds one step more: the lowest amount is -2^63 ten-thousandths.
    const u128 limit = u128(std::numeric_limits<qint64>::max()) + (negative ? 1u : 0u);
    if (integer > limit)
        return false;
    // The negation wraps modulo 2^128 and its low 64 bits are the two's complement amount, which
    // holds for 2^63 as well.
    value = TCurrency::FromRaw(negative ? qint64(-integer) : qint64(integer));
    return true;
}

// Lowest byte first, the significand before the sign and exponent, so 1.0 becomes
// 0000000000000080FF3F.
QString ExtendedToHex(const TExtended &e)
{
    QByteArray bytes(10, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((e.Significand >> (8 * i)) & 0xFF);
    bytes[8] = char(e.SignExp & 0xFF);
    bytes[9] = char(e.SignExp >> 8);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Takes exactly 20 hex digits in either case, without spaces or prefix. On failure e keeps its old
// content.
bool ExtendedFromHex(QStringView hex, TExtended &e)
{
    if (hex.size() != 20)
        return false;
    quint8 bytes[10];
    for (int i = 0; i < 10; ++i) {
        int byte = 0;
        for (int j = 0; j < 2; ++j) {
            const char16_t c = hex[2 * i + j].unicode();
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else
                return false;
            byte = byte * 16 + digit;
        }
        bytes[i] = quint8(byte);
    }
    // The lowest byte comes first in the text, so the number is built from bytes[7] down.
    e.Significand = 0;
    for (int i = 7; i >= 0; --i)
        e.Significand = (e.Significand << 8) | bytes[i];
    e.SignExp = quint16(bytes[8] | (bytes[9] << 8));
    return true;
}

} // namespace

QString DoubleToExtendedHex(double value)
{
    return ExtendedToHex(ExtendedFromDouble(value));
}

QString CurrencyToExtendedHex(TCurrency value)
{
    return ExtendedToHex(ExtendedFromCurrency(value));
}

// Fails only on malformed hex. A number beyond the range of a double succeeds and gives infinity.
bool TryExtendedHexToDouble(QStringView hex, double &value)
{
    TExtended e;
    if (!ExtendedFromHex(hex, e))
        return false;
    value = DoubleFromExtended(e);
    return true;
}

// Fails on malformed hex and also on a well-formed number that a currency cannot hold.
bool TryExtendedHexToCurrency(QStringView hex, TCurrency &value)
{
    TExtended e;
    return ExtendedFromHex(hex, e) && CurrencyFromExtended(e, value);
}

namespace {
// The position of a word is its TAttrType code: AttrTypeXmlName indexes by the type, and Declare
// stores the index it finds. The order here, the bound 7 there and the loop to 8 in Declare must
// change together with the enum.
const char *const TypeWords[] = {"int", "int64", "bool", "str", "float", "dt", "curr", "blob"};
}

QString AttrTypeXmlName(TAttrType type)
{
    return QString::fromLatin1(TypeWords[CheckIndex(int(type), 0, 7)]);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

class TXmlWriteStackItem : public TCoatedObjectWriteStackItem
{
    K_CLASS(TXmlWriteStackItem, TCoatedObjectWriteStackItem)
public:
    QString Name;
    const TCoatedClass *Class = nullptr;
    quint16 RegCode = 0;
};

// The type comes from the attribute information of the enclosing class, not from the variant, and
// SetValue looks it up in the same way to convert the text back. Null and empty values both give
// empty text, which is read back as null.
QString ValueText(const TXmlWriteStackItem *item, const QString &name, const TVariant &value)
{
    if (value.IsNullOrEmpty())
        return QString();
    const TCoatedClass *cls = item->Class ? item->Class : FindCoatedClassOfCode(item->RegCode);
    const int index = cls ? GetClassAttrsInfo(cls)->Values.Find(name) : -1;
    // Without a known attribute the value goes out as plain text.
    if (index < 0)
        return value.AsString();
    switch (GetClassAttrsInfo(cls)->Values.At(index)->AttrType) {
    case atInteger:
    case atInt64:
        return QString::number(value.AsInt64());
    case atBoolean:
        return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case atFloat:
        return DoubleToExtendedHex(value.AsDouble());
    case atDateTime:
        // A date is stored as its number, in the same hex form as a float.
        return DoubleToExtendedHex(value.AsDateTime().Value);
    case atCurrency:
        return CurrencyToExtendedHex(value.AsCurrency());
    case atString:
    case atBlob:
        break;
    }
    return value.AsString();
}

} // namespace

struct TXmlCoatedObjectWriteAssistant::TImpl
{
    QIODevice *Stream = nullptr;
    QString *TextOut = nullptr;
    QString Text;
    // Built with the address of Text, which therefore has to be declared before it.
    QXmlStreamWriter Writer{&Text};
    bool JustStarted = false; // the last element started has no content yet
    bool Finished = false;

    void Start(const QString &name)
    {
        Writer.writeStartElement(name);
        JustStarted = true;
    }
    void End()
    {
        // An element without content keeps its end tag: no short form.
        if (JustStarted)
            Writer.writeCharacters(QString());
        Writer.writeEndElement();
        JustStarted = false;
    }
    // Characters are written even when the text is empty, which gives the separate end tag that
    // End forces for other elements.
    void Leaf(const QString &name, const QString &text)
    {
        Writer.writeStartElement(name);
        Writer.writeCharacters(text);
        Writer.writeEndElement();
        // The parent has content now, so its End must not treat it as empty.
        JustStarted = false;
    }
    // Call it straight after Start, because the writer takes attributes only while the start tag
    // is open. Zero is left out, and the reader starts both numbers at 0.
    void RefAttrs(int localClassNo, quint16 regCode)
    {
        if (localClassNo != 0)
            Writer.writeAttribute(QStringLiteral("Ref"), QString::number(localClassNo));
        if (regCode != 0)
            Writer.writeAttribute(QStringLiteral("RegCode"), QString::number(regCode));
    }
};

// The stream must outlive Finish, which runs in the destructor at the latest.
TXmlCoatedObjectWriteAssistant::TXmlCoatedObjectWriteAssistant(QIODevice *stream)
    : TXmlCoatedObjectWriteAssistant(static_cast<QString *>(nullptr))
{
    d->Stream = stream;
}

TXmlCoatedObjectWriteAssistant::TXmlCoatedObjectWriteAssistant(QString *text)
    : d(std::make_unique<TImpl>())
{
    d->TextOut = text;
    // Stands ahead of everything the writer appends. It names the encoding that Finish uses for a
    // stream and that the reading constructor looks for.
    d->Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>");
    d->Writer.setAutoFormatting(true);
    d->Writer.setAutoFormattingIndent(2);
    d->Start(QStringLiteral("Objects"));
}

TXmlCoatedObjectWriteAssistant::~TXmlCoatedObjectWriteAssistant()
{
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; callers that care call Finish.
    }
}

void TXmlCoatedObjectWriteAssistant::Finish()
{
    if (d->Finished)
        return;
    // Set before the work, so that a failed write is not tried again by the destructor.
    d->Finished = true;
    // Closes Objects, provided that the objects and collections begun have been ended.
    d->End();
    d->Writer.writeEndDocument();
    // The stored form escapes a carriage return and leaves quotes as they are;
    // the Qt writer does the opposite. No other "&quot;" can occur: a literal
    // "&" in a text is written "&amp;", and attributes hold digits only.
    QString text = d->Text;
    text.replace(QLatin1Char('\r'), QLatin1String("&#xD;"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    if (d->TextOut)
        *d->TextOut = text;
    if (d->Stream) {
        const QByteArray bytes = EncodeWin1251(text);
        // A short write counts as a failure too.
        if (d->Stream->write(bytes) != bytes.size())
            RaiseKernelErrorFmt(KTr("Ошибка записи XML: %s"), {d->Stream->errorString()});
    }
}

std::unique_ptr<TCoatedObjectWriteStackItem> TXmlCoatedObjectWriteAssistant::NewStackItem()
{
    return std::make_unique<TXmlWriteStackItem>();
}

void TXmlCoatedObjectWriteAssistant::DoBeginCollection(int localClassNo, quint16 regCode,
                                                       TCoatedObjectWriteStackItem *item,
                                                       const TCoatedClass *&objClass, const QString &name)
{
    // The cast relies on NewStackItem having made the item. Class and code are kept because
    // ValueText needs them for the values inside.
    auto *x = static_cast<TXmlWriteStackItem *>(item);
    x->Name = name;
    x->Class = objClass;
    x->RegCode = regCode;
    d->Start(name);
    d->RefAttrs(localClassNo, regCode);
}

void TXmlCoatedObjectWriteAssistant::DoEndCollection(TCoatedObjectWriteStackItem *)
{
    d->End();
}

void TXmlCoatedObjectWriteAssistant::DoBeginObject(int localClassNo, quint16 regCode,
                                                   TCoatedObjectWriteStackItem *item, const TCoatedClass *&objClass,
                                                   const QString &name)
{
    auto *x = static_cast<TXmlWriteStackItem *>(item);
    // The default name matters when reading: FixKind takes a parent for a collection when its
    // child is an object tagged Object.
    x->Name = name.isEmpty() ? QStringLiteral("Object") : name;
    x->Class = objClass;
    x->RegCode = regCode;
    d->Start(x->Name);
    // The collection already carries Ref and RegCode, so its items leave them out, and FixKind
    // hands them down again.
    if (!(item->Parent && item->Parent->IsCollection))
        d->RefAttrs(localClassNo, regCode);
}

void TXmlCoatedObjectWriteAssistant::DoEndObject(TCoatedObjectWriteStackItem *)
{
    d->End();
}

void TXmlCoatedObjectWriteAssistant::DoWriteValue(const QString &name, const TVariant &value,
                                                  TCoatedObjectWriteStackItem *item)
{
    d->Leaf(name, ValueText(static_cast<TXmlWriteStackItem *>(item), name, value));
}

// Ref ties the declarations to the objects written with the same number; the reader uses it as
// part of the lookup key.
void TXmlCoatedObjectWriteAssistant::BeginClass(int localClassNo)
{
    d->Start(QStringLiteral("AttrsInfo"));
    d->Writer.writeAttribute(QStringLiteral("Ref"), QString::number(localClassNo));
}

// typeCode is used only for values, so for collections and objects it may hold anything.
void TXmlCoatedObjectWriteAssistant::DeclareAttr(const QString &name, int kind, int typeCode)
{
    QString word;
    if (kind == akCollection)
        word = QStringLiteral("collection");
    else if (kind == akObject)
        word = QStringLiteral("object");
    else
        word = AttrTypeXmlName(TAttrType(typeCode));
    d->Leaf(name, word);
}

void TXmlCoatedObjectWriteAssistant::EndClass()
{
    d->End();
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A tag stays Undetermined until one of its descendants or its own end tag shows what it is.
enum class TTagKind { Undetermined, Value, Collection, Object, ClassDesc, AttrDecl };

// Parent stays valid because the stack holds items by unique_ptr, so growth does not move them,
// and a parent is popped after its children.
struct TXmlTagStackItem
{
    QString Name;
    TTagKind Kind = TTagKind::Undetermined;
    quint16 RegCode = 0;
    const TCoatedClass *Class = nullptr;
    TXmlTagStackItem *Parent = nullptr;
    int Ref = 0;
    bool Begun = false; // the begin event went to the destination

    // The attribute information of its class, or of the class under its RegCode.
    const TAttrsInfo *Attrs()
    {
        // While both class and code are missing nothing is remembered, since either may be filled
        // in later. Once a lookup is made its result is kept, even when it found nothing.
        if (!m_attrsLooked && (Class || RegCode)) {
            m_attrsLooked = true;
            const TCoatedClass *cls = Class ? Class : FindCoatedClassOfCode(RegCode);
            if (cls)
                m_attrs = GetClassAttrsInfo(cls);
        }
        return m_attrs.get();
    }

private:
    bool m_attrsLooked = false;
    TAttrsInfoPtr m_attrs;
};

// What the document itself says about one attribute name. Type is -1 for collections and objects.
struct TDeclaration
{
    TTagKind Kind;
    int Type; // TAttrType of a value
};

bool SameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool TextToBoolean(const QString &text)
{
    return TVariant(text).AsBoolean();
}

// Turns parser events into calls on the destination. Per tag the order is StartTag, Attribute,
// then text or children, then EndTag. The begin call may have to wait until FixKind knows the
// kind, while the end call comes from EndTag.
class TXmlDocReaderHandler
{
public:
    explicit TXmlDocReaderHandler(ICoatedObjectWriteAssistantPtr dest)
        : m_dest(std::move(dest))
        , m_meta(Supports<ICoatedObjectWriteMetaDataAssistant>(m_dest))
    {
    }

    bool Done() const { return m_done; }

    void StartTag(const QString &name)
    {
        // The root is checked but not pushed, so an empty stack afterwards means a place directly
        // inside Objects.
        if (!m_rootEntered) {
            if (!SameText(name, u"Objects"))
                RaiseKernelErrorFmt(KTr("Неверное название тэга %s корневого элемента"), {name});
            m_rootEntered = true;
            return;
        }
        auto item = std::make_unique<TXmlTagStackItem>();
        item->Name = name;
        item->Parent = Top();
        TXmlTagStackItem *p = item.get();
        m_stack.push_back(std::move(item));
        m_lastStarted = p;
        // Text gathered so far belonged to a parent that has just got a child and is therefore no
        // leaf.
        m_text.clear();
        const TTagKind kind = DetermineKind(p);
        if (kind != TTagKind::Undetermined)
            FixKind(p, kind);
    }

    // Runs after StartTag for the same tag. The numbers kept here serve the lookups for its
    // children, and are in place when FixKind later announces a tag that is still undetermined.
    void Attribute(const QString &name, const QString &value)
    {
        TXmlTagStackItem *item = Top();
        if (!item)
            return;
        if (SameText(name, u"Ref")) {
            item->Ref = StrToInt(value);
        } else if (SameText(name, u"RegCode")) {
            // The first nonzero code wins; repeated ones are ignored.
            if (item->RegCode != 0)
                return;
            if (item->Kind != TTagKind::Undetermined && item->Kind != TTagKind::Object &&
                item->Kind != TTagKind::Collection)
                RaiseKernelErrorFmt(KTr("Для объекта с тэгом \"%s\" не может быть задан тип класса"), {item->Name});
            item->RegCode = quint16(StrToInt(value));
        }
    }

    void Text(QStringView text, bool whitespace)
    {
        if (m_stack.empty()) {
            if (!whitespace)
                RaiseKernelError(KTr("Невозможно определить принадлежность данных"));
            return;
        }
        // One value can arrive in several pieces, for example around an entity, so they are joined
        // until the end tag.
        m_text += text;
    }

    void EndTag()
    {
        if (m_stack.empty())
            return; // the end of "Objects"
        TXmlTagStackItem *item = Top();
        // Still the last tag started means that it had no child, so the gathered text is its own.
        if (item == m_lastStarted)
            SetLeafValue(item);
        std::unique_ptr<TXmlTagStackItem> popped = std::move(m_stack.back());
        m_stack.pop_back();
        // Keeps the parent, whose end tag comes later, from being taken for a leaf.
        m_lastStarted = nullptr;
        // A class description is not begun when the destination takes no metadata, so m_meta is
        // not null where it is used here.
        if (popped->Begun) {
            if (popped->Kind == TTagKind::Collection)
                m_dest->EndCollection();
            else if (popped->Kind == TTagKind::Object)
                m_dest->EndObject();
            else if (popped->Kind == TTagKind::ClassDesc)
                m_meta->EndClass();
        }
        // The first top-level object ends the replay. An AttrsInfo at that level does not, so
        // declarations can stand before the object.
        if (m_stack.empty() && popped->Kind == TTagKind::Object)
            m_done = true;
    }

private:
    TXmlTagStackItem *Top() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }

    // Matches the name by exact case, unlike the SameText comparisons of fixed tag names.
    const TDeclaration *Declaration(const TXmlTagStackItem *parent, const QString &name) const
    {
        const auto it = m_decls.constFind(qMakePair(parent->Ref, name));
        return it == m_decls.constEnd() ? nullptr : &it.value();
    }

    // Declarations in the document are asked before the class information of the program, so a
    // document is read by its own description first. Nothing is guessed here: an unknown name
    // stays Undetermined and is settled by FixKind.
    TTagKind DetermineKind(TXmlTagStackItem *item) const
    {
        TXmlTagStackItem *parent = item->Parent;
        if (SameText(item->Name, u"AttrsInfo"))
            return TTagKind::ClassDesc;
        if (!parent)
            return TTagKind::Object;
        if (parent->Kind == TTagKind::ClassDesc)
            return TTagKind::AttrDecl;
        if (const TDeclaration *decl = Declaration(parent, item->Name))
            return decl->Kind;
        if (parent->Kind == TTagKind::Collection)
            return TTagKind::Object;
        if (parent->Kind == TTagKind::Object) {
            if (const TAttrsInfo *attrs = parent->Attrs()) {
                if (attrs->Values.Find(item->Name) >= 0)
                    return TTagKind::Value;
                if (attrs->Collections.Find(item->Name) >= 0)
                    return TTagKind::Collection;
                if (attrs->Objects.Find(item->Name) >= 0)
                    return TTagKind::Object;
            }
        }
        return TTagKind::Undetermined;
    }

    // Settles a kind once and announces the tag, parents first. Take unknown tags Items, Object
    // and Name nested inside an object: the end of Name makes it a value, so Object becomes an
    // object, and its tag name makes Items a collection. The begin calls then run Items, Object,
    // before the value is written.
    void FixKind(TXmlTagStackItem *item, TTagKind kind)
    {
        if (item->Kind != TTagKind::Undetermined)
            return;
        TXmlTagStackItem *parent = item->Parent;
        if (parent && parent->Kind == TTagKind::Undetermined) {
            if (kind == TTagKind::Object && SameText(item->Name, u"Object"))
                FixKind(parent, TTagKind::Collection);
            else if (kind == TTagKind::Value || kind == TTagKind::Collection || kind == TTagKind::Object)
                FixKind(parent, TTagKind::Object);
            else
                RaiseKernelErrorFmt(KTr("Неизвестный тип объекта с тэгом \"%s\""), {parent->Name});
        }
        item->Kind = kind;
        switch (kind) {
        case TTagKind::Collection: {
            const TCoatedClass *cls = item->Class;
            m_dest->BeginCollection(item->Ref, item->RegCode, cls, item->Name);
            item->Begun = true;
            // The destination may have put its own class into cls; keeping it lets Attrs find the
            // types of the children.
            item->Class = cls;
            break;
        }
        case TTagKind::Object: {
            const TCoatedClass *cls = item->Class;
            m_dest->BeginObject(item->Ref, item->RegCode, cls, item->Name);
            item->Begun = true;
            item->Class = cls;
            break;
        }
        case TTagKind::ClassDesc:
            if (m_meta) {
                m_meta->BeginClass(item->Ref);
                item->Begun = true;
            }
            break;
        default:
            break;
        }
        // The item takes over what the collection carried and the item itself lacks, so that its
        // children can find their declarations and types. This follows BeginObject, which got only
        // the tag's own numbers.
        if (kind == TTagKind::Object && parent && parent->Kind == TTagKind::Collection) {
            if (!item->RegCode)
                item->RegCode = parent->RegCode;
            if (!item->Class)
                item->Class = parent->Class;
            if (!item->Ref)
                item->Ref = parent->Ref;
        }
    }

    // Called for childless tags. An undetermined one becomes a value, while an empty collection or
    // object of known kind needs nothing more than its end call.
    void SetLeafValue(TXmlTagStackItem *item)
    {
        if (item->Kind == TTagKind::Undetermined)
            FixKind(item, TTagKind::Value);
        if (item->Kind == TTagKind::Value)
            SetValue(item);
        else if (item->Kind == TTagKind::AttrDecl)
            Declare(item);
    }

    void SetValue(TXmlTagStackItem *item)
    {
        TXmlTagStackItem *parent = item->Parent;
        if (!parent)
            return;
        // Stays -1 when neither the document nor the class knows the name, and the text is then
        // passed on unconverted.
        int type = -1;
        if (const TDeclaration *decl = Declaration(parent, item->Name); decl && decl->Kind == TTagKind::Value) {
            type = decl->Type;
        } else if (const TAttrsInfo *attrs = parent->Attrs()) {
            const int index = attrs->Values.Find(item->Name);
            if (index >= 0)
                type = attrs->Values.At(index)->AttrType;
        }
        try {
            // Empty text gives null whatever the type, even for a string.
            TVariant value = TVariant::Null();
            if (!m_text.isEmpty()) {
                switch (type) {
                case atInteger:
                    value = StrToInt(m_text);
                    break;
                case atInt64:
                    value = StrToInt64(m_text);
                    break;
                case atBoolean:
                    value = TextToBoolean(m_text);
                    break;
                case atFloat:
                case atDateTime: {
                    double d;
                    if (!TryExtendedHexToDouble(m_text, d))
                        throw EConvertError(Format(KTr("\"%s\" не является значением с плавающей точкой"), {m_text}));
                    value = type == atFloat ? TVariant(d) : TVariant(TDateTime{d});
                    break;
                }
                case atCurrency: {
                    TCurrency c;
                    if (!TryExtendedHexToCurrency(m_text, c))
                        throw EConvertError(Format(KTr("\"%s\" не является значением с плавающей точкой"), {m_text}));
                    value = c;
                    break;
                }
                default:
                    value = m_text;
                    break;
                }
            }
            m_dest->WriteValue(item->Name, value);
        } catch (const std::exception &) {
            // Covers failures of the conversion and of WriteValue alike, adding the attribute name
            // to the message.
            RaiseKernelErrorFmt(KTr("Ошибка при установке атрибута \"%0:s\":\r\n%1:s"),
                                {item->Name, GetExceptionMessage()});
        }
    }

    void Declare(TXmlTagStackItem *item)
    {
        TDeclaration decl{TTagKind::Value, -1};
        if (SameText(m_text, u"collection")) {
            decl.Kind = TTagKind::Collection;
        } else if (SameText(m_text, u"object")) {
            decl.Kind = TTagKind::Object;
        } else {
            // The index of the matching word becomes the type code, so "bool" gives 2. A word
            // outside the table is an error.
            for (int i = 0; i < 8; ++i)
                if (SameText(m_text, QString::fromLatin1(TypeWords[i])))
                    decl.Type = i;
            if (decl.Type < 0)
                RaiseKernelErrorFmt(KTr("Неизвестный тип атрибута \"%0:s\" в объекте с тэгом \"%1:s\""),
                                    {m_text, item->Name});
        }
        // The key is the Ref of the AttrsInfo element plus the attribute name. A later declaration
        // of the same pair replaces the earlier one.
        m_decls.insert(qMakePair(item->Parent->Ref, item->Name), decl);
    }

    ICoatedObjectWriteAssistantPtr m_dest;
    ICoatedObjectWriteMetaDataAssistantPtr m_meta;
    std::vector<std::unique_ptr<TXmlTagStackItem>> m_stack;
    TXmlTagStackItem *m_lastStarted = nullptr;
    QString m_text;
    bool m_rootEntered = false;
    bool m_done = false;
    QHash<QPair<int, QString>, TDeclaration> m_decls;
};

// The five entities of the stored form in any letter case; any other one is refused.
class TEntityResolver : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString &name) override
    {
        static const struct
        {
            const char *Name;
            const char *Ref;
        } entities[] = {{"lt", "&#60;"}, {"gt", "&#62;"}, {"amp", "&#38;"}, {"apos", "&#39;"}, {"quot", "&#34;"}};
        for (const auto &e : entities)
            if (SameText(name, QString::fromLatin1(e.Name)))
                return QLatin1String(e.Ref);
        // Kept so that Replay can name the entity in its error text.
        Unknown = name;
        return QString();
    }
    QString Unknown;
};

// The encoding the XML declaration names; empty when it names none.
QString DeclaredEncoding(const QByteArray &bytes)
{
    // Looks only at the start of the data and takes either kind of quote. Latin-1 maps each byte
    // to one character, so the search works before the real encoding is known.
    static const QRegularExpression re(QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(256)));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Reads the stream to its end at once. Without a named encoding the bytes count as Windows-1251
// and are decoded here; with another one they stay raw and the XML reader decodes them. A null
// stream acts as an empty document.
TXmlCoatedObjectReadAssistant::TXmlCoatedObjectReadAssistant(QIODevice *stream)
{
    const QByteArray bytes = stream ? stream->readAll() : QByteArray();
    const QString encoding = DeclaredEncoding(bytes);
    if (encoding.isEmpty() || SameText(encoding, u"windows-1251") || SameText(encoding, u"cp1251")) {
        m_text = DecodeWin1251(bytes);
        m_isText = true;
    } else {
        m_bytes = bytes;
    }
}

TXmlCoatedObjectReadAssistant::TXmlCoatedObjectReadAssistant(const QString &text)
    : m_text(text)
    , m_isText(true)
{
}

// Can be called again, as each call makes a new parser and handler over the kept text. The result
// is true only when a top-level object was read to its end.
bool TXmlCoatedObjectReadAssistant::Replay(const ICoatedObjectWriteAssistantPtr &dest)
{
    m_error.clear();
    TXmlDocReaderHandler handler(dest);
    TEntityResolver resolver;
    // Given whole, the reader knows where the document ends.
    const auto readerHolder = m_isText ? std::make_unique<QXmlStreamReader>(m_text)
                                       : std::make_unique<QXmlStreamReader>(m_bytes);
    QXmlStreamReader &reader = *readerHolder;
    reader.setEntityResolver(&resolver);
    try {
        // Stops as soon as the object is complete, so whatever follows it in the document is not
        // parsed.
        while (!handler.Done() && !reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                handler.StartTag(reader.name().toString());
                const QXmlStreamAttributes attrs = reader.attributes();
                for (const QXmlStreamAttribute &a : attrs)
                    handler.Attribute(a.name().toString(), a.value().toString());
                break;
            }
            case QXmlStreamReader::EndElement:
                handler.EndTag();
                break;
            case QXmlStreamReader::Characters:
                handler.Text(reader.text(), reader.isWhitespace());
                break;
            case QXmlStreamReader::EntityReference:
                handler.Text(reader.text(), false);
                break;
            default:
                break;
            }
        }
        // A document that is well formed but holds no object gives false with an empty error text.
        if (reader.hasError() && !handler.Done())
            m_error = resolver.Unknown.isEmpty()
                          ? reader.errorString()
                          : Format(KTr("Неизвестная сущность \"%s\""), {resolver.Unknown});
    } catch (const std::exception &) {
        // Failures raised by the handler or the destination end up in m_error; calls already made
        // on the destination are not undone.
        m_error = GetExceptionMessage();
    }
    return handler.Done();
}
