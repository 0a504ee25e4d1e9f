/*
 * Packs a result row into a byte buffer of typed slots, a null bit per column and a list of texts.
 * The shared description gives each column's type and offset, so a row stores no layout of its
 * own. SetValue converts a variant to the column's type, while the typed setters write only if the
 * column already has that type. Value readers test the null bit before the slot, since a null
 * column may still hold an old value.
 */
#include "UKAttrList.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

#include <cstring>

TAttrListDescription::TAttrListDescription(const QList<TAttrType> &types)
    : m_types(types)
{
    // Types atInteger, atInt64, atString get offsets 0, 4 and 12, with a data size of 16.
    for (TAttrType t : m_types) {
        m_offsets << m_dataSize;
        m_dataSize += SlotSize(t);
    }
}

int TAttrListDescription::SlotSize(TAttrType type)
{
    switch (type) {
    case atInt64:
    case atFloat:
    case atDateTime:
    case atCurrency:
        return 8;
    // A Boolean uses only the first byte of its four; a text slot holds a qint32 position.
    case atInteger:
    case atBoolean:
    case atString:
    case atBlob:
        break;
    }
    return 4;
}

// The zero fill matters to text columns, where a slot of 0 means no text yet.
TAttrList::TAttrList(IAttrListDescriptionPtr description)
    : m_description(std::move(description))
    , m_values(m_description->GetDataSize(), '\0')
    , m_nulls(m_description->GetCount(), true)
{
}

void TAttrList::CheckColumn(int index) const
{
    CheckIndex(index, 0, Count() - 1);
}

// T must be the column's storage type. The bytes are copied because slots are packed without
// alignment: a qint64 after a qint32 starts at offset 4.
template <class T>
T TAttrList::Slot(int index) const
{
    T v;
    std::memcpy(&v, m_values.constData() + m_description->GetOffset(index), sizeof(T));
    return v;
}

template <class T>
void TAttrList::SetSlot(int index, T value)
{
    std::memcpy(m_values.data() + m_description->GetOffset(index), &value, sizeof(T));
}

// A text column's slot holds 1 + the position of its text among the row's
// texts (0: none yet), so that a row keeps only the texts it has.
namespace {
int AttrListTextPosition(const QByteArray &values, int offset)
{
    qint32 position = 0;
    std::memcpy(&position, values.constData() + offset, sizeof position);
    return position - 1;
}
} // namespace

TVariant TAttrList::GetValue(int index) const
{
    CheckColumn(index);
    if (m_nulls.GetBit(index))
        return TVariant::Null();
    switch (m_description->GetAttrType(index)) {
    case atInteger:
        return Slot<qint32>(index);
    case atInt64:
        return Slot<qint64>(index);
    case atBoolean:
        return Slot<quint8>(index) != 0;
    case atFloat:
        return Slot<double>(index);
    case atDateTime:
        return TDateTime(Slot<double>(index));
    case atCurrency:
        return TCurrency::FromRaw(Slot<qint64>(index));
    case atString:
    case atBlob:
        break;
    }
    // The position is valid here: for text columns only SetValue clears the null bit, and it does
    // so after storing the text.
    return m_texts[size_t(AttrListTextPosition(m_values, m_description->GetOffset(index)))];
}

template <class T>
bool TAttrList::SetOwnType(int index, T value, TAttrType type, TAttrType alsoType)
{
    CheckColumn(index);
    const TAttrType kept = m_description->GetAttrType(index);
    // Equal storage is not enough: atInt64 and atCurrency both keep a qint64, but a raw 15000 is
    // 1.5 as currency.
    if (kept != type && kept != alsoType)
        return false;
    SetSlot<T>(index, value);
    m_nulls.SetBit(index, false);
    return true;
}

bool TAttrList::SetInteger(int index, qint32 value)
{
    return SetOwnType<qint32>(index, value, atInteger, atInteger);
}

bool TAttrList::SetInt64(int index, qint64 value)
{
    return SetOwnType<qint64>(index, value, atInt64, atInt64);
}

bool TAttrList::SetCurrencyRaw(int index, qint64 raw)
{
    return SetOwnType<qint64>(index, raw, atCurrency, atCurrency);
}

bool TAttrList::SetFloat(int index, double value)
{
    return SetOwnType<double>(index, value, atFloat, atDateTime);
}

void TAttrList::SetNull(int index)
{
    CheckColumn(index);
    m_nulls.SetBit(index, true);
}

double TAttrList::GetDouble(int index) const
{
    CheckColumn(index);
    if (m_nulls.GetBit(index))
        return 0.0;
    switch (m_description->GetAttrType(index)) {
    case atInteger:
        return Slot<qint32>(index);
    case atInt64:
        return double(Slot<qint64>(index));
    case atFloat:
    case atDateTime:
        return Slot<double>(index);
    // Booleans, currency and texts take the slower way through a variant.
    default:
        return GetValue(index).AsDouble();
    }
}

void TAttrList::SetValue(int index, const TVariant &value)
{
    CheckColumn(index);
    if (value.IsNull()) {
        m_nulls.SetBit(index, true);
        return;
    }
    switch (m_description->GetAttrType(index)) {
    case atInteger:
        SetSlot<qint32>(index, value.AsInteger());
        break;
    case atInt64: {
        qint64 v = 0;
        try {
            v = value.AsInt64();
        } catch (const Exception &) {
            // The error then carries the offending value's text as its message.
            throw Exception(value.AsString());
        }
        SetSlot<qint64>(index, v);
        break;
    }
    case atBoolean:
        SetSlot<quint8>(index, value.AsBoolean() ? 1 : 0);
        break;
    case atFloat:
    case atDateTime:
        SetSlot<double>(index, value.AsDouble());
        break;
    case atCurrency:
        SetSlot<qint64>(index, value.AsCurrency().Raw);
        break;
    case atString:
    case atBlob:
    {
        // Null keeps the slot, so a text column reuses its entry: setting "a", Null, then "b"
        // leaves one text, "b".
        const int position = AttrListTextPosition(m_values, m_description->GetOffset(index));
        if (position >= 0) {
            m_texts[size_t(position)] = value.AsString();
        } else {
            m_texts.push_back(value.AsString());
            // The size after the append is the new position plus one, as the slot expects: the
            // first text stores 1.
            SetSlot<qint32>(index, qint32(m_texts.size()));
        }
        break;
    }
    }
    // Cleared last: a conversion that throws leaves both the old value and the old flag in place.
    m_nulls.SetBit(index, false);
}

namespace {
template <class T>
int CompareRaw(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

int TAttrList::CompareValues(int index, const TAttrList &other) const
{
    CheckColumn(index);
    const TAttrType type = m_description->GetAttrType(index);
    // Rows of different descriptions are still compared by slot when the column types match, as
    // each row reads at its own offset.
    if (other.m_description != m_description && other.m_description->GetAttrType(index) != type)
        return CompareVariants(GetValue(index), other.GetValue(index));
    const bool an = m_nulls.GetBit(index), bn = other.m_nulls.GetBit(index);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case atInteger:
        return CompareRaw(Slot<qint32>(index), other.Slot<qint32>(index));
    case atInt64:
    case atCurrency:
        return CompareRaw(Slot<qint64>(index), other.Slot<qint64>(index));
    case atBoolean:
        return CompareRaw(Slot<quint8>(index), other.Slot<quint8>(index));
    case atFloat:
    case atDateTime:
        return CompareRaw(Slot<double>(index), other.Slot<double>(index));
    case atString:
    case atBlob:
        break;
    }
    const int c = m_texts[size_t(AttrListTextPosition(m_values, m_description->GetOffset(index)))].compare(
        other.m_texts[size_t(AttrListTextPosition(other.m_values, other.m_description->GetOffset(index)))]);
    // QString's compare promises only a sign, so the result is reduced to -1, 0 or 1.
    return CompareRaw(c, 0);
}

std::unique_ptr<TAttrList> TAttrList::Clone() const
{
    auto copy = std::make_unique<TAttrList>(m_description);
    CopyTo(*copy);
    return copy;
}

// The three parts go together: text slots are positions in m_texts and mean nothing beside another
// row's texts.
void TAttrList::CopyTo(TAttrList &dest) const
{
    dest.m_nulls.Assign(m_nulls);
    dest.m_values = m_values;
    dest.m_texts = m_texts;
}

void TAttrList::AssignTo(TAttrList &dest) const
{
    // Pointers are compared, so a separate description with identical columns is refused too.
    if (dest.m_description != m_description)
        throw EConvertError(Format(u"Cannot assign a %s to a %s", {ClassName(), dest.ClassName()}));
    CopyTo(dest);
}
