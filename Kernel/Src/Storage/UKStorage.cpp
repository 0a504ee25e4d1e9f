/*
 * Holds the process-wide default storage, resolves which storage a caller gets, and copies
 * positional parameter values into a query.
 */
#include "UKStorage.h"
#include "UKException.h"
#include "UKStorageException.h"

#include <QtDebug>
#include <algorithm>

namespace {
IStoragePtr &DefaultStorageRef()
{
    // Created at the first call, so it can be used during the initialization of other static
    // objects.
    static IStoragePtr storage;
    return storage;
}

} // namespace

IStoragePtr GetStorage(const IStoragePtr &storage)
{
    if (storage)
        return storage;
    if (const IStoragePtr &d = DefaultStorageRef())
        return d;
    throw EMissingStorage();
}

IStoragePtr DefaultStorage()
{
    return DefaultStorageRef();
}

void SetDefaultStorage(const IStoragePtr &storage)
{
    DefaultStorageRef() = storage;
}

void CopyQueryParams(IQuery &query, const TVariantDynArray &values)
{
    // The smaller count wins: surplus values are ignored, and parameters without a value are left
    // untouched.
    const int n = std::min(int(values.size()), query.GetParamCount());
    for (int i = 0; i < n; ++i)
        query.SetParamValue(i, values[i]);
}
