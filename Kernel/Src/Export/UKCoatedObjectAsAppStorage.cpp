/*
 * Maps a coated object tree to storage paths and back, in both directions by the same walk over
 * the class's attribute info: values first, then collections, then nested objects, the last two by
 * recursion. WriteObject turns each value into text and ReadObject parses it by the attribute's
 * type. The path alone links a key to its attribute, so both sides must build it with SubPath and
 * the same item prefix.
 */
#include "UKCoatedObjectAsAppStorage.h"

#include "UKAttrInfoTypes.h"
#include "UKSysUtils.h"

#include <limits>

namespace {

const QString ItemPrefix = QStringLiteral("Item");

// Floats go to the file in an invariant form that any locale reads back.
QString FloatText(double v)
{
    // Seventeen significant digits bring any finite double back exactly; 0.1 is written as
    // 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

} // namespace

TCoatedObjectAsAppStorage::TCoatedObjectAsAppStorage(TCustomAppStorage &storage)
    : m_storage(storage)
{
}

QString TCoatedObjectAsAppStorage::SubPath(const QString &path, const QString &name)
{
    // The root object has an empty path, and its names must not start with a separator.
    return path.isEmpty() ? name : path + u'\\' + name;
}

void TCoatedObjectAsAppStorage::WriteValue(const QString &path, const TAttrInfo *info, const TVariant &value)
{
    // An empty value leaves no key either, so a later read cannot tell it from Null.
    if (value.IsNullOrEmpty()) {
        m_storage.DeleteValue(path);
        return;
    }
    QString text;
    switch (info->AttrType) {
    case atInteger:
    case atInt64:
        text = QString::number(value.AsInt64());
        break;
    case atBoolean:
        text = value.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case atFloat:
        text = FloatText(value.AsDouble());
        break;
    case atCurrency:
        text = FloatText(value.AsCurrency().ToDouble());
        break;
    case atDateTime:
        text = FloatText(value.AsDateTime().Value);
        break;
    case atString:
    case atBlob:
        text = value.AsString();
        break;
    }
    m_storage.WriteString(path, text);
}

// Start is the fallback for boolean and floating text that does not parse; a bad atInteger gives
// Null and a bad atInt64 gives 0.
TVariant TCoatedObjectAsAppStorage::ReadValue(const QString &path, const TAttrInfo *info, const TVariant &start) const
{
    const QString text = m_storage.ReadString(path).trimmed();
    switch (info->AttrType) {
    case atInteger: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        // The range is checked in 64 bits before narrowing: 3000000000 becomes Null instead of
        // wrapping to a negative number.
        if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            return TVariant::Null();
        // Outside the declared bounds of the property (an enumeration's ordinals) is Null too.
        if (const auto *i = dynamic_cast<const TIntegerAttrInfo *>(info)) {
            // A bound counts only when its flag is set. With Periodicity's bounds of 0 and 4, a
            // stored 7 becomes Null.
            if (((i->Flags & afHasMin) && v < i->Min) || ((i->Flags & afHasMax) && v > i->Max))
                return TVariant::Null();
        }
        return qint32(v);
    }
    case atInt64: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case atBoolean: {
        for (const char *t : {"TRUE", "YES", "Y"})
            if (text.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return true;
        for (const char *f : {"FALSE", "NO", "N"})
            if (text.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                return false;
        bool ok = false;
        const int v = text.toInt(&ok);
        // Any number other than 0 is true, so "2" reads as true, while "maybe" keeps the start
        // value.
        return ok ? TVariant(v != 0) : start;
    }
    case atFloat:
    case atCurrency:
    case atDateTime: {
        double v;
        if (!TryStrToFloat(text, v))
            return start;
        if (info->AttrType == atCurrency)
            return TCurrency::FromDouble(v);
        if (info->AttrType == atDateTime)
            return TDateTime{v};
        return v;
    }
    case atString:
    case atBlob:
        break;
    }
    // Text is read again because the copy above was trimmed, and a string's own outer spaces must
    // survive.
    return m_storage.ReadString(path);
}

void TCoatedObjectAsAppStorage::WriteObject(const QString &path, const TCoatedObject *obj)
{
    const TAttrsInfo &attrs = obj->AttrsInfo();
    for (int i = 0; i < attrs.Values.Count(); ++i) {
        const TAttrInfo *info = attrs.Values.At(i);
        WriteValue(SubPath(path, info->Name), info, obj->IsAttrIndexNull(i) ? TVariant::Null() : obj->AttrValue(i));
    }
    for (int i = 0; i < attrs.Collections.Count(); ++i) {
        const TCoatedCollection *coll = obj->GetCollectionAttr(i);
        const QString collPath = SubPath(path, attrs.Collections.At(i)->Name);
        const int count = coll ? coll->Count() : 0;
        for (int n = 0; n < count; ++n)
            WriteObject(SubPath(collPath, ItemPrefix + QString::number(n)), coll->GetItem(n));
        // Items are numbered without gaps, so the clean-up stops at the first missing one. When
        // five items shrink to three, Item3 and Item4 are deleted and the missing Item5 ends the
        // loop.
        for (int n = count; m_storage.PathExists(SubPath(collPath, ItemPrefix + QString::number(n))); ++n)
            m_storage.DeleteSubTree(SubPath(collPath, ItemPrefix + QString::number(n)));
    }
    for (int i = 0; i < attrs.Objects.Count(); ++i)
        if (const TCoatedObject *sub = obj->GetObjectAttr(i))
            WriteObject(SubPath(path, attrs.Objects.At(i)->Name), sub);
}

void TCoatedObjectAsAppStorage::ReadObject(const QString &path, TCoatedObject *obj, bool reset)
{
    // An empty path means the storage's root, which is not tested for existence.
    if (!path.isEmpty() && !m_storage.PathExists(path))
        return;
    const TAttrsInfo &attrs = obj->AttrsInfo();
    for (int i = 0; i < attrs.Values.Count(); ++i) {
        const TAttrInfo *info = attrs.Values.At(i);
        if (info->ReadOnly)
            continue;
        // Outside reset mode the attribute's present value is the start, so an attribute without a
        // key gets its own value back below.
        TVariant value = reset ? TVariant::Null() : (obj->IsAttrIndexNull(i) ? TVariant::Null() : obj->AttrValue(i));
        const QString valuePath = SubPath(path, info->Name);
        if (m_storage.ValueExists(valuePath))
            value = ReadValue(valuePath, info, value);
        obj->SetAttrValueByIndex(i, value);
    }
    for (int i = 0; i < attrs.Collections.Count(); ++i) {
        TCoatedCollection *coll = obj->GetCollectionAttr(i);
        if (!coll)
            continue;
        const QString collPath = SubPath(path, attrs.Collections.At(i)->Name);
        int n = 0;
        for (; m_storage.PathExists(SubPath(collPath, ItemPrefix + QString::number(n))); ++n) {
            // The old items go only once Item0 is found; otherwise a merge read would lose them
            // although the storage has none to replace them.
            if (n == 0)
                coll->Clear();
            ReadObject(SubPath(collPath, ItemPrefix + QString::number(n)), coll->Add(), reset);
        }
        if (n == 0 && reset)
            coll->Clear();
    }
    for (int i = 0; i < attrs.Objects.Count(); ++i)
        if (TCoatedObject *sub = obj->GetObjectAttr(i))
            ReadObject(SubPath(path, attrs.Objects.At(i)->Name), sub, reset);
}
