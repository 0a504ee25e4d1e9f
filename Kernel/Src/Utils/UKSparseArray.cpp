/*
 * Supplies the Int64-key side of the containers: their instantiated tree code, the missing-key
 * error and id sets.
 */
#include "UKSparseArray.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKVariant.h"

template class KernelDetail::TKeyedContainer<KernelDetail::TSparseArrayKeys>;

// Two owners of one object would free it twice.
void KernelDetail::RaiseOwnerClone()
{
    RaiseKernelError(KTr("Контейнер, владеющий объектами, нельзя копировать."));
}

QString KernelDetail::TSparseArrayKeys::MissingText(qint64 key)
{
    return Format(KTr("Элемент с индексом %d не существует."), {key});
}

ESparseArray::ESparseArray(qint64 key)
    : Exception(KernelDetail::TSparseArrayKeys::MissingText(key))
    , Key(key)
{
}

IObjectSparseArrayPtr CreateIdSet(const TInt64DynArray &ids)
{
    auto set = std::make_shared<TObjectSparseArray>();
    // Test membership with Exists: GetItem gives nil for a member and raises for another id.
    for (qint64 id : ids)
        set->Put(id, nullptr);
    return set;
}
