#pragma once
// Actions attached to one stored object that run inside each of its saves,
// after its row and its child collections were written, for as long as the
// object lives.

#include "UKStoredObject.h"

#include <QHash>

class IAttachedObjectAction : public IInterface
{
public:
    virtual void Execute(TStoredObject *owner, bool wasNew) = 0;
};
using IAttachedObjectActionPtr = std::shared_ptr<IAttachedObjectAction>;

class IStoredObjectSaveAttacher : public IInterface
{
public:
    virtual void Attach(TStoredObject *object, const IAttachedObjectActionPtr &action) = 0;
    // In attaching order; empty when none.
    virtual QList<IAttachedObjectActionPtr> GetActions(TStoredObject *object) const = 0;
};
using IStoredObjectSaveAttacherPtr = std::shared_ptr<IStoredObjectSaveAttacher>;

class TStoredObjectSaveAttacher final : public IStoredObjectSaveAttacher, public IConsumer
{
public:
    void Attach(TStoredObject *object, const IAttachedObjectActionPtr &action) override;
    QList<IAttachedObjectActionPtr> GetActions(TStoredObject *object) const override;
    // Forgets an object's actions when the object itself says it is being destroyed.
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

private:
    QHash<const TEventNotifier *, QList<IAttachedObjectActionPtr>> m_actions;
};

class TAttachedObjectChangeHandler : public TBasicStoredRecordOperationHandler
{
public:
    // Runs the record's actions; their exceptions abort the save.
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;
};

// Created on first use, which registers the change handler for TStoredObject.
IStoredObjectSaveAttacherPtr GetStoredObjectSaveAttacher();
