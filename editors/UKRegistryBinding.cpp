#include "UKRegistryBinding.h"
#include "UKCoatedObject.h"

TRegistryItem *GetRegistryItemOfClass(const TStoredRecordClass *cls, TRegistry *registry)
{
    if (!cls)
        return nullptr;
    TRegistry &r = registry ? *registry : GetRegistry();
    return r.FindItem(cls->GetTableName());
}

void GetAttrDisplayText(const TCoatedObject *obj, const QString &attrName, TRegistry *registry, QString &text)
{
    const TVariant value = obj->GetAttrValue(attrName);
    const auto *record = dynamic_cast<const TStoredRecord *>(obj);
    TRegistryAttr *attr = nullptr;
    if (record)
        if (TRegistryItem *item = GetRegistryItemOfClass(record->GetStoredClass(), registry))
            attr = item->FindAttr(attrName);
    text = attr ? attr->DisplayTextOrDefault(value, QString()) : value.AsString();
}
