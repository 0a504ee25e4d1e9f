/*
 * Adds ObjVersion in the base constructor, so it precedes attributes added by derived
 * constructors.
 */
#include "UKVersionedObjectRegistry.h"

#include "UKTranslate.h"

TdmVersionedObjectRegistry::TdmVersionedObjectRegistry()
    : ObjVersion(riRepository->Attrs().AddAttr(QStringLiteral("ObjVersion"), KTr("Версия объекта")))
{
    ObjVersion->Hidden = true;
    ObjVersion->SkipOnCopy = true;
}
