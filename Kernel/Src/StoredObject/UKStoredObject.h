#pragma once
// Stored objects: stored records keyed by the 64-bit Id that the storage
// draws for them when they are inserted, and their collections.

#include "UKAttrInfoTypes.h"
#include "UKStoredRecord.h"
#include "UKType.h"

namespace pt {
// A 64-bit object id (0 counts as Null) and a ";"-separated text of ids.
K_DECLARE_TYPE(TId, ::TId);
K_DECLARE_TYPE(TIdList, ::TIdList);
} // namespace pt

// The descriptor of an id attribute, with the stored class it refers to (nil when unbound).
class TIdAttrInfo : public TInt64AttrInfo
{
    K_CLASS(TIdAttrInfo, TInt64AttrInfo)
public:
    const TStoredRecordClass *StoredClass = nullptr;
    bool RefersTo(const TStoredRecordClass *cls) const { return StoredClass && StoredClass->InheritsFrom(cls); }
};

class TIdListAttrInfo : public TBlobAttrInfo
{
    K_CLASS(TIdListAttrInfo, TBlobAttrInfo)
public:
    const TStoredRecordClass *StoredClass = nullptr;
    bool RefersTo(const TStoredRecordClass *cls) const { return StoredClass && StoredClass->InheritsFrom(cls); }
};

class TIdAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    void ChooseClass(const TClass *&infoClass) override;
    void Initialize(TAttrInfo *info) override;
};

class TIdListAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    void ChooseClass(const TClass *&infoClass) override;
};

// Registered by an entity unit for one of its id types: binds the id and
// id-list descriptors of that type to the stored class.
class TReferenceAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    explicit TReferenceAttrInfoInitializer(const TStoredRecordClass *cls)
        : m_class(cls)
    {
    }
    void Initialize(TAttrInfo *info) override;

private:
    const TStoredRecordClass *m_class;
};

class TStoredObject : public TStoredRecord
{
    K_STORED_RECORD(TStoredObject, TStoredRecord)
public:
    TId Id() const { return m_id; }

    bool LoadById(TId id, bool raiseIfMissing = true) { return LoadByKey({id}, raiseIfMissing); }

    static void Published(TPublisher<TStoredObject> &p) { p.Property<pt::TId>("Id", &TStoredObject::Id); }

    bool IsCalcAttrNull(const QString &name) const override;
    void AddFieldsToSave(TStoredFieldMap &fieldMap) override;
    void SetSaveParams(IQuery &query) override;
    void ReadKey(const IReadDBObjectPtr &row) override;
    void SetIsNew(bool value) override;

    static QStringList GetKeyFields() { return {QStringLiteral("Id")}; }
    static QStringList GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage);
    static void RaiseMissing(const TStoredRecordClass *cls, const TVariantDynArray &keyValues);

private:
    TId m_id = 0;
};

// Deletes the object with this id and its child rows.
void DeleteById(const TStoredRecordClass *cls, const IStoragePtr &storage, TId id);
// One column of the object with this id; Null when Id is 0 or there is no such row.
TVariant ReadFieldById(const TStoredRecordClass *cls, const QString &field, const IStoragePtr &storage, TId id);

class TStoredCollection : public TStoredRecordCollection
{
    K_COATED_COLLECTION(TStoredCollection, TStoredRecordCollection, TStoredObject)
public:
    TStoredObject *GetObject(int index) const { return static_cast<TStoredObject *>(GetItem(index)); }
    TStoredObject *AddObject() { return static_cast<TStoredObject *>(Add()); }
};
