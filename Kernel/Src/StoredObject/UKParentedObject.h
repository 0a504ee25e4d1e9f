#pragma once
// Child objects kept in a collection of their parent object and tied to it
// by a parent column: the column of each class is registered once, and a
// shared operation handler writes the parent's id into new children.

#include "UKStoredObject.h"

#include <QHash>

class TParentedObjectRegistry : public TObject
{
    K_CLASS(TParentedObjectRegistry, TObject)
public:
    // Records the parent column of the class and registers the shared save handler for it.
    void Register(const TClass *storedClass, const QString &parentField);
    // The column of the class or of its nearest ancestor up to TStoredObject; empty when none.
    QString GetParentField(const TClass *storedClass) const;

private:
    QHash<const TClass *, QString> m_fields;
    IStoredRecordOperationHandlerPtr m_handler;
};

TParentedObjectRegistry &GetParentedObjectRegistry();

class TParentedObjectSaveHandler : public TBasicStoredRecordOperationHandler
{
public:
    void BeforeSave(TStoredRecord *record, TStoredRecordState *state) override;
    void AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap) override;
    void SetSaveParams(TStoredRecord *record, IQuery &query) override;
};

class TParentedCollection : public TStoredCollection
{
    K_COATED_COLLECTION(TParentedCollection, TStoredCollection, TStoredObject)
public:
    virtual QString GetOrderBy() const { return QString(); }
    void GetLoadQuery(IQueryPtr &query) override;
    // The owner's id, the query's only parameter, stays once the owner is read.
    bool DefersLoadQuery() const override { return true; }
};
