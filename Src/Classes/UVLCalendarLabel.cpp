/*
 * Registers the label class and its reference type at program start, and looks up a label's colour
 * by scanning the data module's label collection.
 */
#include "UVLCalendarLabel.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLDM.h"
#include "UVLRefBookUtil.h"

void TCalendarLabel::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

namespace {
const bool UVLCalendarLabelRegistered = [] {
    const TCoatedClassRegistrar<TCalendarLabel> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCalendarLabelId>(), TCalendarLabel::StoredClass());
    return true;
}();
} // namespace

TVariant CalendarLabelColor(TId label)
{
    // Label id 0 or an absent data module leaves the pointer null, and the loop is then skipped. A
    // null colour is kept apart from a stored 0, which is black.
    TCoatedCollection *labels = label && DM() ? DM()->CollectionOf(DM()->ccdCalendarLabels) : nullptr;
    for (int i = 0; labels && i < labels->Count(); ++i)
        if (auto *l = dynamic_cast<TCalendarLabel *>(labels->GetItem(i)); l && l->Id() == label)
            return l->IsAttrNull(QStringLiteral("Color")) ? TVariant::Null() : TVariant(l->Color);
    return TVariant::Null();
}
