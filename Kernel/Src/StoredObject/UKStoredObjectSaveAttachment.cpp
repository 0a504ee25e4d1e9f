/*
 * Keeps a list of actions for each stored object and runs it from the AfterSave hook of the
 * operation handlers. The attacher listens to the objects it knows and drops an object's list when
 * that object is destroyed, so the hash holds no dangling keys. Asking for the shared attacher the
 * first time also registers the hook.
 */
#include "UKStoredObjectSaveAttachment.h"

void TStoredObjectSaveAttacher::Attach(TStoredObject *object, const IAttachedObjectActionPtr &action)
{
    KernelAssert(object && action, QStringLiteral("Attaching needs an object and an action"));
    auto it = m_actions.find(object);
    if (it == m_actions.end()) {
        // Subscribed only with the first action, so an object with several actions still notifies
        // the attacher once.
        object->AddConsumer(this);
        it = m_actions.insert(object, {});
    }
    it->append(action);
}

QList<IAttachedObjectActionPtr> TStoredObjectSaveAttacher::GetActions(TStoredObject *object) const
{
    return m_actions.value(object);
}

void TStoredObjectSaveAttacher::ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &)
{
    // An item of the object's collections dying tells nothing about the object.
    if (code == ncDestroying && depth == 0)
        m_actions.remove(sender);
}

void TAttachedObjectChangeHandler::AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *)
{
    // Runs inside the save's transaction, so an exception from an action rolls the save back.
    auto *object = dynamic_cast<TStoredObject *>(record);
    if (!object)
        return;
    // A copy: an action may attach further ones, which run from the next save on.
    const QList<IAttachedObjectActionPtr> actions = GetStoredObjectSaveAttacher()->GetActions(object);
    for (const IAttachedObjectActionPtr &a : actions)
        a->Execute(object, wasNew);
}

IStoredObjectSaveAttacherPtr GetStoredObjectSaveAttacher()
{
    static const IStoredObjectSaveAttacherPtr attacher = [] {
        GetStoredRecordOperationHandlers()->Register(TStoredObject::StaticClass(),
                                                    std::make_shared<TAttachedObjectChangeHandler>());
        return std::make_shared<TStoredObjectSaveAttacher>();
    }();
    return attacher;
}
