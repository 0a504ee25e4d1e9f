/*
 * Translates between attribute descriptors and dataset field types. Towards a field type, a
 * registration for the property's declared type or one of its base types wins, and the attribute
 * type's default answers otherwise. Backwards, several field types fall together in one attribute
 * type, so a round trip can lose detail: ftSmallint gives atInteger, which gives ftInteger. One
 * shared link object holds the registrations.
 */
#include "UKAttrTypeToFieldTypeLink.h"

#include "UKAttrInfoTypeRegistry.h"

void TAttrTypeToFieldTypeLink::Register(const TTypeInfo *propType, TFieldType fieldType)
{
    m_types.insert(propType, fieldType);
}

TFieldType TAttrTypeToFieldTypeLink::DefaultFieldType(TAttrType attrType)
{
    switch (attrType) {
    case atInteger:
        return ftInteger;
    case atInt64:
        return ftLargeint;
    case atBoolean:
        return ftBoolean;
    case atString:
        return ftString;
    case atFloat:
        return ftFloat;
    case atDateTime:
        return ftDateTime;
    case atCurrency:
        return ftCurrency;
    case atBlob:
        return ftBlob;
    }
    return ftUnknown;
}

TFieldType TAttrTypeToFieldTypeLink::GetFieldType(const TAttrInfo *info) const
{
    const TAttrInfoTypeRegistry &registry = GetAttrInfoTypeRegistry();
    // Walks from the declared type towards its bases, so the nearest registration wins. A
    // descriptor without PropInfo skips the walk and gets the default.
    for (const TTypeInfo *t = info->PropInfo ? info->PropInfo->Type : nullptr; t; t = registry.GetBaseType(t)) {
        const TFieldType f = m_types.value(t, ftUnknown);
        if (f != ftUnknown)
            return f;
    }
    return DefaultFieldType(info->AttrType);
}

bool TAttrTypeToFieldTypeLink::FieldTypeToAttrType(TFieldType fieldType, TAttrType &attrType) const
{
    switch (fieldType) {
    case ftString:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
        attrType = atString;
        return true;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        attrType = atInteger;
        return true;
    case ftBoolean:
        attrType = atBoolean;
        return true;
    case ftFloat:
        attrType = atFloat;
        return true;
    case ftCurrency:
        attrType = atCurrency;
        return true;
    case ftDate:
    case ftTime:
    case ftDateTime:
        attrType = atDateTime;
        return true;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
        attrType = atBlob;
        return true;
    case ftLargeint:
        attrType = atInt64;
        return true;
    // ftUnknown, ftBCD and ftBytes end here, and attrType keeps what the caller had in it.
    default:
        return false;
    }
}

TAttrTypeToFieldTypeLink &GetAttrTypeToFieldTypeLink()
{
    // Built on first use, so a registration made during static initialization finds it ready.
    static TAttrTypeToFieldTypeLink link;
    return link;
}

namespace {
// The constant exists for the side effect of its initializer, which makes the registrations at
// program start.
const bool UKAttrTypeToFieldTypeLinkRegistered = [] {
    TAttrTypeToFieldTypeLink &link = GetAttrTypeToFieldTypeLink();
    link.Register(TypeInfoOf<pt::TMemoBlob>(), ftMemo);
    link.Register(TypeInfoOf<pt::TDate>(), ftDate);
    link.Register(TypeInfoOf<pt::TTime>(), ftTime);
    return true;
}();
} // namespace
