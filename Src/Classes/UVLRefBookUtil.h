#pragma once
// Binds the id (and id-list) attribute types of a reference book to its
// stored class, so that attributes of those types know what they point at.

#include "UKStoredObject.h"
#include "UKTypeInfo.h"

void RegisterReferenceType(const TTypeInfo *idType, const TStoredRecordClass *cls,
                           const TTypeInfo *idListType = nullptr);
