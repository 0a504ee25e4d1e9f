#pragma once
// Coated object trees written to and read from an application storage by
// path: a value at the object's path and its attribute name, an object
// attribute below its own name, collection items below "Item0", "Item1", ...

#include "UKCoatedObject.h"
#include "UKIniFileStorage.h"

class TCoatedObjectAsAppStorage
{
public:
    explicit TCoatedObjectAsAppStorage(TCustomAppStorage &storage);

    // Null deletes the key. Item paths beyond the collection's count are
    // removed, so that they do not come back as items at the next read.
    void WriteObject(const QString &path, const TCoatedObject *obj);
    // A path that does not exist leaves the object unchanged. In reset mode an
    // attribute without a key becomes Null and a collection without items is cleared.
    void ReadObject(const QString &path, TCoatedObject *obj, bool reset);

    static QString SubPath(const QString &path, const QString &name);

private:
    TVariant ReadValue(const QString &path, const TAttrInfo *info, const TVariant &start) const;
    void WriteValue(const QString &path, const TAttrInfo *info, const TVariant &value);

    TCustomAppStorage &m_storage;
};
