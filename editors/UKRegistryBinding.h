#pragma once
// Binds the repository registry's display metadata to grids, dataset fields
// and editors, and sorts shown collections with the registry's comparisons.
#include "UKDBGrid.h"
#include "UKRegistry.h"
#include "UKStoredRecord.h"
#include <QString>
#include <functional>

class TCoatedObject;
class TDBEditorNumeric;
class TDBEditorFixedStates;

// Compares two items by one field; false leaves the field to the attributes.
using TCollectionSortCompareEvent =
    std::function<bool(TCoatedObject *a, TCoatedObject *b, int &result, const QString &fieldName)>;

// Captions where still the default; alignments where still the default and
// the registry has one; enumerations and references left-justified.
void ApplyRegistryToGridColumns(TDBGrid *grid, const TRegistryItem *item);
// Every field shows, and edits, the registry's text of its value.
void ApplyRegistryToDataSetFields(TCoatedDataSet *dataSet, const TRegistryItem *item);
// By the fields in order: the event first, then the registry's or the variant comparison,
// reversed for a descending field.
void SortCollectionByFields(TCoatedCollection *collection, const TRegistryItem *item, const TSortFields &fields,
                            const TCollectionSortCompareEvent &compare = nullptr);
// The same for a dataset's collection; the active object stays the active one.
void SortColDataSetByFields(TCoatedColDataSet *dataSet, const TRegistryItem *item, const TSortFields &fields,
                            const TCollectionSortCompareEvent &compare = nullptr);

// The item whose repository name is the class's table name; nil when none.
TRegistryItem *GetRegistryItemOfClass(const TStoredRecordClass *cls, TRegistry *registry = nullptr);

// The states of a fixed-states editor from the enumeration of its field's attribute;
// nothing changes when the attribute is no enumeration.
void InitFixedStatesByItem(TDBEditorFixedStates *editor, const TRegistryItem *item);
void InitFixedStatesByAttr(TDBEditorFixedStates *editor, const TRegistryAttr *attr);
void InitFixedStatesByEnumType(TDBEditorFixedStates *editor, const TRegistryAttrType *type);

void InitNumericEditorByFloatType(TDBEditorNumeric *editor, const TRegistryFloat *type);

// The attribute's value, as the registry shows it for the object's class when it has the attribute.
void GetAttrDisplayText(const TCoatedObject *obj, const QString &attrName, TRegistry *registry, QString &text);
