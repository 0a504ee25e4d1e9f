/*
 * Ties an id type and, if one is passed, its id list type to a single shared initializer that
 * holds the stored class.
 */
#include "UVLRefBookUtil.h"

#include "UKAttrInfoTypeRegistry.h"

void RegisterReferenceType(const TTypeInfo *idType, const TStoredRecordClass *cls, const TTypeInfo *idListType)
{
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    const auto init = std::make_shared<TReferenceAttrInfoInitializer>(cls);
    r.RegisterInitializer(idType, TObject::StaticClass(), init);
    if (idListType)
        r.RegisterInitializer(idListType, TObject::StaticClass(), init);
}
