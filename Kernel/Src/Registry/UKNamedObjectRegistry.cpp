/*
 * Adds the Name attribute, displays objects by it and gives it the rsName type.
 */
#include "UKNamedObjectRegistry.h"

#include "UKTranslate.h"

TdmNamedObjectRegistry::TdmNamedObjectRegistry()
    : Name(riRepository->Attrs().AddAttr(QStringLiteral("Name"), KTr("Название")))
{
    riRepository->ObjectDisplayStr = QStringLiteral("[Name]");
    Name->SetAttrType(rsName);
}
