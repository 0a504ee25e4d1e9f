/*
 * Fills the enum types shared by the finance modules with values and captions, and gives those
 * modules one accessor, dmVLRegistryTypes, so that they all use the same type objects.
 */
#include "UVLRegistryTypes.h"

#include "UKTranslate.h"

TdmVLRegistryTypes::TdmVLRegistryTypes()
{
    retFeeType->Enums.AddEnum(QStringLiteral("0"), KTr("%"));
    retFeeType->Enums.AddEnum(QStringLiteral("1"), KTr("Сумма"));
    retRecalcAttr->Enums.AddEnum(QStringLiteral("0"), KTr("Количество"));
    retRecalcAttr->Enums.AddEnum(QStringLiteral("1"), KTr("Цена"));
}

TdmVLRegistryTypes *dmVLRegistryTypes()
{
    return DataModule<TdmVLRegistryTypes>();
}

namespace {
const bool UVLRegistryTypesRegistered = (RegisterDataModule<TdmVLRegistryTypes>(), true);
} // namespace
