/*
 * Presents the items of a coated collection as the rows of a query, with one column for each
 * attribute of the item class. Executing sets the start position and builds the column
 * description; each step then moves one item on, and values are read straight from the item at
 * that position. The stored variant does the same after reloading its collection.
 */
#include "UKCoatedObjectQuery.h"
#include "UKAttrInfoTypes.h"
#include "UKStoredRecord.h"

static TFieldInfoArray CoatedFields(const TCoatedClass *coatedClass)
{
    TFieldInfoArray fields;
    if (!coatedClass)
        return fields;
    const TAttrsInfoPtr info = GetClassAttrsInfo(coatedClass);
    for (int i = 0; i < info->AttrCount(); ++i) {
        const TAttrInfo *a = info->AttrInfo(i);
        TFieldInfo f;
        f.Name = a->Name;
        f.FieldType = a->AttrType;
        if (a->AttrType == atString)
            if (const auto *s = dynamic_cast<const TStringAttrInfo *>(a); s && s->MaxLength > 0)
                f.Size = s->MaxLength;
        fields << f;
    }
    return fields;
}

TCoatedObjectMetaData::TCoatedObjectMetaData(const TCoatedClass *coatedClass)
    : TBasicMetaData(CoatedFields(coatedClass))
{
}

TCoatedCollectionQuery::TCoatedCollectionQuery(TCoatedCollection *collection, bool backwards)
    : m_collection(collection)
    , m_backwards(backwards)
{
}

TCoatedCollectionQuery::~TCoatedCollectionQuery()
{
    DetachCurrentRow();
}

void TCoatedCollectionQuery::DoExecute()
{
    // Backwards starts after the last item, which loads them all.
    m_position = m_backwards ? m_collection->Count() : -1;
    const TCoatedClass *itemClass = m_collection->ActualItemClass();
    if (!itemClass && m_collection->HasItem(0)) // a collection of any class: its items tell
        itemClass = m_collection->GetItem(0)->GetCoatedClass();
    m_metaData = std::make_shared<TCoatedObjectMetaData>(itemClass);
}

bool TCoatedCollectionQuery::DoNext()
{
    const int candidate = m_position + (m_backwards ? -1 : 1);
    if (!m_collection->HasItem(candidate))
        return false;
    m_position = candidate;
    return true;
}

// Before the first step the position is -1 going forwards and Count() going backwards; both lie
// outside the loaded items, so a read made too early gives Null.
TVariant TCoatedCollectionQuery::GetValue(int index)
{
    if (m_position < 0 || m_position >= m_collection->LoadedCount())
        return TVariant::Null();
    TVariant v;
    m_collection->GetItem(m_position)->GetAttrValueByIndex(index, v);
    return v;
}

TStoredCollectionQuery::TStoredCollectionQuery(TCoatedCollection *collection, bool backwards)
    : TCoatedCollectionQuery(collection, backwards)
{
    KernelAssert(dynamic_cast<TStoredRecordCollection *>(collection) != nullptr,
                 QStringLiteral("A stored-collection query needs a stored collection"));
}

void TStoredCollectionQuery::DoExecute()
{
    // The reload comes first because a backwards run takes its start from Count(): if the reload
    // leaves three items, the run starts at 3 and its first row is item 2.
    static_cast<TStoredRecordCollection *>(Collection())->Reload();
    TCoatedCollectionQuery::DoExecute();
}
