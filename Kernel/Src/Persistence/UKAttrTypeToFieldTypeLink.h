#pragma once
// The link between attribute types and the field types of the window
// layer's datasets, in both directions.

#include "UKAttrInfo.h"

#include <QHash>

// Field types of the kernel's datasets; 0 is no field type.
enum TFieldType : quint8 {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
};

class TAttrTypeToFieldTypeLink
{
public:
    // Records or replaces the field type of a declared type.
    void Register(const TTypeInfo *propType, TFieldType fieldType);
    // The first registered field type along the property type's base types,
    // else the default of the attribute type.
    TFieldType GetFieldType(const TAttrInfo *info) const;
    bool FieldTypeToAttrType(TFieldType fieldType, TAttrType &attrType) const;
    static TFieldType DefaultFieldType(TAttrType attrType);

private:
    QHash<const TTypeInfo *, TFieldType> m_types;
};

TAttrTypeToFieldTypeLink &GetAttrTypeToFieldTypeLink();
