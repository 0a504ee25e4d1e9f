#pragma once
// Binds the repository registry's display metadata to grids, dataset fields
// and editors, and sorts shown collections with the registry's comparisons.
#include "UKRegistry.h"
#include "UKStoredRecord.h"
#include <QString>

class TCoatedObject;
class TRegistryItem;

// The item whose repository name is the class's table name; nil when none.
TRegistryItem *GetRegistryItemOfClass(const TStoredRecordClass *cls, TRegistry *registry = nullptr);

// The attribute's value, as the registry shows it for the object's class when it has the attribute.
void GetAttrDisplayText(const TCoatedObject *obj, const QString &attrName, TRegistry *registry, QString &text);
