#pragma once
// Versioned objects with a Name of up to 64 characters; the upper-case mirror
// column Name_mir that makes names case-insensitive is written by the
// registry's mirror handler.

#include "UKVersionedObject.h"

class TNamedObject : public TVersionedObject
{
    K_STORED_RECORD(TNamedObject, TVersionedObject)
public:
    QString Name;
    static void Published(TPublisher<TNamedObject> &p) { p.Field("Name", &TNamedObject::Name); }
    // A descendant that declares its own InitAttrInfo calls this one.
    static void InitAttrInfo(TAttrInfo *info);
};
