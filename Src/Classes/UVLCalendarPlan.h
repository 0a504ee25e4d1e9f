#pragma once
// Plans on the calendar: an event whose subject names a plan (a template of a
// document) reminds of it; executing a reminder opens the document filled
// from the plan, and saving the document marks the reminder executed and
// keeps an execution record (the document and a copy of the planned values),
// all inside the document's save. Un-executing a reminder or deleting its
// document removes the records again.

#include "UKStoredObjectSaveAttachment.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarRemind.h"

#include <memory>

// How plans of one class become documents; one instance per kind, never owned by callers.
class TCalendarPlanProcessor
{
public:
    virtual ~TCalendarPlanProcessor() = default;
    virtual QString GetPlanText(TStoredObject *plan) const = 0;
    // Fills a new document from a plan, dated Date.
    virtual void FillTarget(TStoredObject *plan, TStoredObject *target, TDateTime date) const = 0;
    virtual const TStoredRecordClass *GetPlanClass() const = 0;
};

// A plan subject class with its class operations.
struct TCalendarPlanKind
{
    const TStoredRecordClass *SubjectClass = nullptr;
    QString PlanAttrName;
    const TCalendarPlanProcessor *Processor = nullptr;
    const TStoredRecordClass *ExecuteClass = nullptr;
};

// The kind of a plan subject class; nil for other subject classes.
const TCalendarPlanKind *FindCalendarPlanKind(const TStoredRecordClass *subjectClass);
// The first registered plan subject class whose processor serves exactly PlanClass; EKernel when none.
const TStoredRecordClass *FindPlanSubjectClass(const TStoredRecordClass *planClass);
// A new object of the plan's class in its storage, assigned from it with its lines.
std::unique_ptr<TStoredObject> CopyCalendarPlan(TStoredObject *plan);

class TCalendarPlanSubject : public TCalendarEventSubject
{
    K_STORED_RECORD(TCalendarPlanSubject, TCalendarEventSubject)
public:
    TCalendarPlanSubject();
    ~TCalendarPlanSubject() override;

    QString GetSubjectText() const override;
    QString GetPlanAttrName() const { return Kind().PlanAttrName; }
    const TCalendarPlanProcessor *GetProcessorClass() const { return Kind().Processor; }
    const TStoredRecordClass *GetExecuteClass() const { return Kind().ExecuteClass; }
    // The plan named by the plan attribute, loaded on demand and cached.
    TStoredObject *GetPlan();

private:
    const TCalendarPlanKind &Kind() const;
    std::unique_ptr<TStoredObject> m_plan;
};

// Registers a plan subject class T (class operations PlanAttrName, Processor,
// ExecuteClass, the display templates) with the subject classes.
void RegisterCalendarPlanKind(const TCalendarPlanKind &kind);
template <class T>
void RegisterCalendarPlanSubjectClass()
{
    RegisterCalendarEventSubjectClass<T>();
    RegisterCalendarPlanKind({T::StoredClass(), T::PlanAttrName(), T::Processor(), T::ExecuteClass()});
}

// Said by a reminder about to be saved as executed: the document made and the plan.
class ISavingRemindInfo : public IInterface
{
public:
    virtual TId GetTargetId() const = 0;
    virtual TStoredObject *GetPlan() const = 0;
};

// Sits in the reminder's consumer list while it is saved.
class TSavingRemindInfo final : public ISavingRemindInfo, public IConsumer
{
public:
    TSavingRemindInfo(TId targetId, TStoredObject *plan);
    TId GetTargetId() const override { return m_targetId; }
    TStoredObject *GetPlan() const override { return m_plan.get(); }
    void ObjectChanged(TEventNotifier *, int, int, const TVariantDynArray &) override {}

private:
    TId m_targetId;
    std::unique_ptr<TStoredObject> m_plan;
};
using TSavingRemindInfoPtr = std::shared_ptr<TSavingRemindInfo>;

// An execution record: which reminder was executed, into which document
// (Null when marked executed by hand), and the planned values then.
class TCalendarPlanExecute : public TStoredObject
{
    K_STORED_RECORD(TCalendarPlanExecute, TStoredObject)
public:
    TId CalendarRemind = 0;

    virtual void FillFromPlan(TStoredObject *plan) = 0;
    virtual QString GetTargetAttrName() const = 0;

    // Puts the target and a copy of the plan into the reminder's consumers; the
    // caller keeps the answer alive (and removes it) while the reminder lives.
    static TSavingRemindInfoPtr AttachTarget(TCalendarRemind *remind, TStoredObject *plan, TId targetId);

    static void Published(TPublisher<TCalendarPlanExecute> &p)
    {
        p.Field<pt::TCalendarRemindId>("CalendarRemind", &TCalendarPlanExecute::CalendarRemind);
    }
};

class TCalendarRemindExecState : public TStoredRecordState
{
    K_CLASS(TCalendarRemindExecState, TStoredRecordState)
public:
    bool Executed = false;
};

// Writes an execution record when a reminder becomes executed, deletes its records when it stops being so.
class TCalendarRemindChangeHandler : public TBasicStoredRecordOperationHandler
{
public:
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;
    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *record) override;
};

// A document made from a reminder being deleted makes the reminder not executed again.
class TCalendarPlanTargetDeleteHandler : public TBasicStoredRecordOperationHandler
{
public:
    explicit TCalendarPlanTargetDeleteHandler(const TStoredRecordClass *executeClass)
        : m_executeClass(executeClass)
    {
    }
    void BeforeDelete(const TStoredRecordClass *cls, const IStoragePtr &storage, TStoredRecordState *state,
                      const TVariantDynArray &keyValues) override;

private:
    const TStoredRecordClass *m_executeClass;
};
void RegisterCalendarPlanTargetDeleteHandler(const TStoredRecordClass *targetClass,
                                             const TStoredRecordClass *executeClass);

// Attached to a document made from a reminder: its first save marks the reminder executed.
class TCalendarPlanRemindExecutor final : public IAttachedObjectAction
{
public:
    TCalendarPlanRemindExecutor(TStoredObject *plan, TId remindId);
    void Execute(TStoredObject *owner, bool wasNew) override;

private:
    std::unique_ptr<TStoredObject> m_plan;
    TId m_remindId;
};

// The registry caption of a plan's attribute value ("" for Null).
QString CalendarPlanAttrText(TStoredObject *plan, const QString &attrName);
