/*
 * Adds the length limit of Name to the inherited attribute information.
 */
#include "UKNamedObject.h"

#include "UKAttrInfoTypes.h"

void TNamedObject::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {64});
}
