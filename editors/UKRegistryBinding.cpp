/*
 * Carries the registry's captions, alignments, display texts and enumerations over to grids,
 * dataset fields and editors, and sorts collections by registry comparisons. A registry item is
 * looked up for a class, and its attributes are then matched to columns, fields or editors by
 * field name. Where the item or an attribute is missing, the target keeps its own behaviour.
 * Sorting prepares the lookups for the chosen fields once and then compares pairs of objects field
 * by field.
 */
#include "UKRegistryBinding.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKAttrInfo.h"
#include "UKCoatedObject.h"

void ApplyRegistryToGridColumns(TDBGrid *grid, const TRegistryItem *item)
{
    if (!item)
        return;
    for (int i = 0; i < grid->ColumnCount(); ++i)
    {
        TGridColumn *c = grid->Column(i);
        const TRegistryAttr *attr = item->FindAttr(c->FieldName());
        if (!attr)
            continue;
        // Each property is tested for its default separately, so a caption set by hand does not
        // stop the registry from giving the alignment.
        if (c->TitleCaptionIsDefault())
            c->SetTitleCaption(attr->Caption);
        if (c->TitleAlignmentIsDefault() && attr->HeaderAlignment != rdaDefault)
            c->SetTitleAlignment(RegistryAlignmentToAlignment(attr->HeaderAlignment));
        if (!c->AlignmentIsDefault())
            continue;
        // The registry's alignment wins. Without one, only enumerations and references are set,
        // and a missing type is ruled out before InheritsFrom is called.
        if (attr->DataAlignment != rdaDefault)
            c->SetAlignment(RegistryAlignmentToAlignment(attr->DataAlignment));
        else if (const TRegistryAttrType *type = attr->AttrType();
                 type && (type->InheritsFrom(TRegistryEnumType::StaticClass()) ||
                          type->InheritsFrom(TRegistryReferenceType::StaticClass())))
            c->SetAlignment(Qt::AlignLeft);
    }
}

void ApplyRegistryToDataSetFields(TCoatedDataSet *dataSet, const TRegistryItem *item)
{
    if (!item)
        return;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
    {
        TField *field = dataSet->Field(i);
        // Upper-cased once: the item finds its attributes by the upper-cased name, and each cell asks.
        const QString name = field->FieldName().toUpper();
        // The item is looked up at each call: an attribute may come and go with the registry.
        field->OnGetTextMakesText = true;
        // The handler keeps the item as a plain pointer, so the item must live as long as the
        // field can ask for text. When the attribute is gone, the field's own text is used, but
        // only if no text has been set yet.
        field->OnGetText = [item, name](const TField *f, const TVariant &value, bool displayText, QString &text) {
            if (const TRegistryAttr *attr = item->FindAttr(name))
                text = attr->DisplayTextOrDefault(value, QString());
            else if (text.isNull())
                text = f->OwnTextOf(value, displayText);
        };
    }
    dataSet->DataEvent(TDataEvent::DataSetChange);
    // Views on the Qt model must redraw each cell, as any text may have changed. An empty dataset
    // has no corner cells to name, hence the test.
    if (dataSet->columnCount() > 0 && dataSet->rowCount() > 0)
        emit dataSet->dataChanged(dataSet->index(0, 0),
                                  dataSet->index(dataSet->rowCount() - 1, dataSet->columnCount() - 1));
}

namespace {

// Compares items by the sort fields; the attribute indexes are found once.
class TCollectionSorter
{
public:
    TCollectionSorter(TCoatedCollection *collection, const TRegistryItem *item, const TSortFields &fields,
                      const TCollectionSortCompareEvent &compare)
        : m_fields(fields)
        , m_compare(compare)
    {
        // The field names are resolved against the collection's actual item class, so the
        // comparison can read values by index.
        const TAttrsInfoPtr info = GetClassAttrsInfo(collection->ActualItemClass());
        for (const TSortField &f : fields)
        {
            // The index, the attribute and the sort field share the same position in three lists.
            // Both lists get an entry for each field, even when nothing is found.
            m_indexes << info->FindAttr(f.FieldName);
            m_attrs << (item ? item->FindAttr(f.FieldName) : nullptr);
        }
    }
    // The first field that differs decides; later fields only break ties.
    int Compare(TCoatedObject *a, TCoatedObject *b) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
        {
            int result = 0;
            // The event's result is used as it stands, without the reversal below. Zero from the
            // event means a tie and moves on to the next field.
            if (m_compare && m_compare(a, b, result, m_fields[i].FieldName))
            {
                if (result != 0)
                    return result;
                continue;
            }
            const int index = m_indexes[i];
            // A field the class does not have adds nothing to the order.
            if (index < 0)
                continue;
            const TVariant va = a->AttrValue(index);
            const TVariant vb = b->AttrValue(index);
            result = m_attrs[i] ? m_attrs[i]->Compare(va, vb) : VarCompareValue(va, vb);
            // For a descending field 3 against 5 turns from negative to positive, so 5 comes
            // first.
            if (!m_fields[i].Order)
                result = -result;
            if (result != 0)
                return result;
        }
        return 0;
    }

private:
    TSortFields m_fields;
    TCollectionSortCompareEvent m_compare;
    QList<int> m_indexes;
    QList<const TRegistryAttr *> m_attrs;
};

} // namespace

void SortCollectionByFields(TCoatedCollection *collection, const TRegistryItem *item, const TSortFields &fields,
                            const TCollectionSortCompareEvent &compare)
{
    const TCollectionSorter sorter(collection, item, fields, compare);
    // The lambda refers to the local sorter, which lives until Sort returns.
    collection->Sort([&sorter](TCoatedObject *a, TCoatedObject *b) { return sorter.Compare(a, b); });
}

void SortColDataSetByFields(TCoatedColDataSet *dataSet, const TRegistryItem *item, const TSortFields &fields,
                            const TCollectionSortCompareEvent &compare)
{
    // Remembered as an object, because the sort changes the positions.
    TCoatedObject *active = dataSet->ActiveObject();
    SortCollectionByFields(dataSet->Collection(), item, fields, compare);
    // Record numbers count from 1 and IndexOf from 0: an object now at index 4 is record 5.
    if (active)
        dataSet->SetRecNo(dataSet->Collection()->IndexOf(active) + 1);
}

TRegistryItem *GetRegistryItemOfClass(const TStoredRecordClass *cls, TRegistry *registry)
{
    if (!cls)
        return nullptr;
    // Without a registry from the caller, the one from GetRegistry is used.
    TRegistry &r = registry ? *registry : GetRegistry();
    return r.FindItem(cls->GetTableName());
}

// Both pointers must be set, unlike in the fixed-states functions below.
void InitNumericEditorByFloatType(TDBEditorNumeric *editor, const TRegistryFloat *type)
{
    editor->SetDisplayFormat(type->GetDisplayFormat());
}

void GetAttrDisplayText(const TCoatedObject *obj, const QString &attrName, TRegistry *registry, QString &text)
{
    const TVariant value = obj->GetAttrValue(attrName);
    // Only a stored record has a class with a table name to look up; the text of other objects is
    // the plain value.
    const auto *record = dynamic_cast<const TStoredRecord *>(obj);
    TRegistryAttr *attr = nullptr;
    if (record)
        if (TRegistryItem *item = GetRegistryItemOfClass(record->GetStoredClass(), registry))
            attr = item->FindAttr(attrName);
    text = attr ? attr->DisplayTextOrDefault(value, QString()) : value.AsString();
}

void InitFixedStatesByItem(TDBEditorFixedStates *editor, const TRegistryItem *item)
{
    // The attribute may be null when the item lacks the field; the next function checks for that.
    if (editor && item)
        InitFixedStatesByAttr(editor, item->FindAttr(editor->DataField()));
}

void InitFixedStatesByAttr(TDBEditorFixedStates *editor, const TRegistryAttr *attr)
{
    if (editor && attr && attr->AttrType() && attr->AttrType()->InheritsFrom(TRegistryEnumType::StaticClass()))
        InitFixedStatesByEnumType(editor, attr->AttrType());
}

void InitFixedStatesByEnumType(TDBEditorFixedStates *editor, const TRegistryAttrType *type)
{
    // The cast gives null for a null type as well as for one that is no enumeration, so one test
    // covers both.
    const auto *enumType = dynamic_cast<const TRegistryEnumType *>(type);
    if (!editor || !enumType)
        return;
    editor->UpdateStates([enumType](TDBEditorStates &states) {
        // Clearing first makes a repeated call replace the states instead of adding them twice.
        states.Clear();
        for (int i = 0; i < enumType->Enums.Count(); ++i) {
            const TRegistryEnum *e = enumType->Enums.GetEnum(i);
            states.AddState(e->FieldValue(), e->DisplayText);
        }
    });
}
