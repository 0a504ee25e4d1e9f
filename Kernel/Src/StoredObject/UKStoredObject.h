#pragma once
// Stored objects: stored records keyed by the 64-bit Id that the storage
// draws for them when they are inserted, and their collections.

#include "UKStoredRecord.h"
#include "UKType.h"

class TStoredObject : public TStoredRecord
{
    K_STORED_RECORD(TStoredObject, TStoredRecord)
public:
    TId Id() const { return m_id; }

    bool LoadById(TId id, bool raiseIfMissing = true) { return LoadByKey({id}, raiseIfMissing); }

    static void Published(TPublisher<TStoredObject> &p) { p.Property("Id", &TStoredObject::Id); }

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

class TStoredCollection : public TStoredRecordCollection
{
    K_COATED_COLLECTION(TStoredCollection, TStoredRecordCollection, TStoredObject)
public:
    TStoredObject *GetObject(int index) const { return static_cast<TStoredObject *>(GetItem(index)); }
    TStoredObject *AddObject() { return static_cast<TStoredObject *>(Add()); }
};
