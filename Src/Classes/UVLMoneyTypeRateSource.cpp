#include "UVLMoneyTypeRateSource.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UVLRefBookUtil.h"

TMoneyTypeRateSource::TMoneyTypeRateSource()
{
    // Through the attribute, so that a new source stores it (the column is NOT NULL).
    SetAttrValue(QStringLiteral("UpdateKind"), qint32(mtrukLastRates));
}

void TMoneyTypeRateSource::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Code")}, {128, 8});
}

void TMoneyTypeRateSource::DoBeforeSave()
{
    // Runs before anything is written, so a refused source leaves the table as it was.
    if (UpdateKind == mtrukSinceLastUpdate && GetAttrValue(QStringLiteral("UpdateInterval")).AsInteger() < 1)
        RaiseGUIError(KTr("Интервал обновления курсов должен быть положительным числом"));
    TNamedObject::DoBeforeSave();
}

namespace {
const bool UVLMoneyTypeRateSourceRegistered = [] {
    const TCoatedClassRegistrar<TMoneyTypeRateSource> reg;
    RegisterReferenceType(TypeInfoOf<pt::TMoneyTypeRateSourceId>(), TMoneyTypeRateSource::StoredClass());
    return true;
}();
} // namespace
