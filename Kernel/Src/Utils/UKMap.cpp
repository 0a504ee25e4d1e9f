/*
 * Supplies the key rules of the text maps and two helpers that treat maps as sets of keys. A key
 * takes its stored form through Form, according to the map's key mode.
 */
#include "UKMap.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKVariant.h"

// Matches the extern template in the header, so the container's code is compiled here once for its
// users.
template class KernelDetail::TKeyedContainer<KernelDetail::TMapKeys>;

namespace {

QString UpperAscii(const QString &key)
{
    QString result = key;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        // Only a to z shift, by 32: 'k' (107) becomes 'K' (75). Cyrillic letters stay as they are.
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return result;
}

bool HoldsKeysOf(const IMapPtr &holder, const IMapPtr &other)
{
    if (!other)
        return true;
    const TStringDynArray keys = other->Keys();
    // A null holder has only the keys of an empty map.
    if (!holder)
        return keys.isEmpty();
    for (const QString &key : keys) {
        if (!holder->Exists(key))
            return false;
    }
    return true;
}

} // namespace

QString KernelDetail::TMapKeys::Form::operator()(const QString &key) const
{
    switch (KeyMode) {
    case 1:
        return UpperAscii(key);
    case 2:
        return key.toUpper();
    default:
        return key;
    }
}

QString KernelDetail::TMapKeys::MissingText(const QString &key)
{
    return Format(KTr("Объект с ключом \"%s\" не существует."), {key});
}

EMap::EMap(const QString &key)
    : Exception(KernelDetail::TMapKeys::MissingText(key))
    , Key(key)
{
}

IObjectMapPtr CreateKeySet(const TStringDynArray &keys, int keyMode)
{
    auto set = std::make_shared<TObjectMap>(keyMode);
    // Keys that become equal under the key mode share one entry.
    for (const QString &key : keys)
        set->Put(key, nullptr);
    return set;
}

bool SameKeySets(const IMapPtr &a, const IMapPtr &b)
{
    // Both directions are needed: {A, B} holds the keys of {A}, but not the reverse.
    return HoldsKeysOf(a, b) && HoldsKeysOf(b, a);
}
