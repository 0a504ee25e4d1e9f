/*
 * Cuts date-time values down to their date or time part through process procedures added to the
 * attribute info, and registers these initializers and the blob alias during static
 * initialization.
 */
#include "UKTypeRegister.h"

#include "UKAttrInfoTypes.h"

#include <cmath>

void TDateAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    // Attribute infos of another kind are left alone. A value of 45000.75 becomes 45000.
    if (auto *d = dynamic_cast<TDateTimeAttrInfo *>(info))
        d->AddProcessProc([](TCoatedObject *, int, TDateTime &v, bool &) { v = TDateTime(std::trunc(v.Value)); });
}

void TTimeAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    if (auto *d = dynamic_cast<TDateTimeAttrInfo *>(info))
        d->AddProcessProc([](TCoatedObject *, int, TDateTime &v, bool &) {
            // The whole days go and the sign is dropped: -1.25 gives |-1.25 + 1| = 0.25.
            v = TDateTime(std::fabs(v.Value - std::trunc(v.Value)));
        });
}

namespace {
const bool UKTypeRegisterRegistered = [] {
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    r.RegisterInitializer(TypeInfoOf<pt::TDate>(), TObject::StaticClass(), std::make_shared<TDateAttrInfoInitializer>(),
                          TypeInfoOf<TDateTime>());
    r.RegisterInitializer(TypeInfoOf<pt::TTime>(), TObject::StaticClass(), std::make_shared<TTimeAttrInfoInitializer>(),
                          TypeInfoOf<TDateTime>());
    r.RegisterAlias(TypeInfoOf<pt::TMemoBlob>(), TypeInfoOf<pt::TBlob>());
    return true;
}();
} // namespace
