#pragma once
// Stored objects with the optimistic-lock column ObjVersion: every save
// raises the version by one, and a save over a row that someone else saved
// since this object was loaded is refused.

#include "UKStoredObject.h"

class TVersionedObject : public TStoredObject
{
    K_STORED_RECORD(TVersionedObject, TStoredObject)
public:
    qint32 ObjVersion = 0;
    // The ObjVersion the object was last loaded or saved with; 0 for a new object.
    qint32 LoadedVersion() const { return m_loadedVersion; }

    static void Published(TPublisher<TVersionedObject> &p) { p.Field("ObjVersion", &TVersionedObject::ObjVersion); }

    void DoBeforeSave() override;
    void WriteState(TStoredRecordStateWriter &writer) override;
    bool StoreRewritesRow() const override { return true; } // it writes the next version
    QString GetUpdateCondition(const QString &keyCondition) const override;
    void SetSaveParams(IQuery &query) override;
    [[noreturn]] void RaiseNotUpdated(const TVariantDynArray &keyValues) override;

private:
    qint32 m_loadedVersion = 0;
};

// The message of a save over a row changed elsewhere.
QString ObjVersionChangedText();
// Raises EGUIException when the row's ObjVersion (Null read as 0) is above the loaded version.
void CheckObjVersion(qint32 loadedVersion, const QString &tableName, const IStoragePtr &storage, TId id);
