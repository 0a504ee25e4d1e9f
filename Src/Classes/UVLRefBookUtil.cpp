#include "UVLRefBookUtil.h"

#include "UKAttrInfoTypeRegistry.h"

void RegisterReferenceType(const TTypeInfo *idType, const TStoredRecordClass *cls, const TTypeInfo *idListType)
{
    // UVLType aliases the id types to the plain Int64 and the id lists to the
    // memo blob, so the id descriptors are chosen here before they are bound.
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    const auto init = std::make_shared<TReferenceAttrInfoInitializer>(cls);
    r.RegisterInitializer(idType, TObject::StaticClass(), std::make_shared<TIdAttrInfoInitializer>());
    r.RegisterInitializer(idType, TObject::StaticClass(), init);
    if (idListType) {
        r.RegisterInitializer(idListType, TObject::StaticClass(), std::make_shared<TIdListAttrInfoInitializer>());
        r.RegisterInitializer(idListType, TObject::StaticClass(), init);
    }
}
