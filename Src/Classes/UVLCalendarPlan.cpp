/*
 * Keeps plan executions in step with the Executed flag of reminders. Saving a new document through
 * TCalendarPlanRemindExecutor sets the flag and attaches the document's id and plan to the
 * reminder; the change handler then sees the flag turn on and writes the execution record. Turning
 * the flag off deletes the executions, and deleting a target document turns it off. Registered
 * plan kinds tell the shared code which subject, plan and execution classes belong together.
 */
#include "UVLCalendarPlan.h"

#include "UKException.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLEarnSpend.h"

namespace {

QList<TCalendarPlanKind> &CalendarPlanKinds()
{
    // A local static exists from its first use, so static initialisers in other source files can
    // register kinds whatever order they run in.
    static QList<TCalendarPlanKind> kinds;
    return kinds;
}

// Each plan subject class (in the order of the subject registry) with its index there.
QList<QPair<int, const TCalendarPlanKind *>> CalendarPlanKindsByIndex()
{
    // The pointers lead into the list of kinds, so they must not be kept across a later
    // registration.
    QList<QPair<int, const TCalendarPlanKind *>> list;
    const TCalendarEventSubjectRegistry &subjects = GetCalendarEventSubjectRegistry();
    for (int i = 0; i < subjects.GetCount(); ++i)
        if (const TCalendarPlanKind *kind = FindCalendarPlanKind(subjects.GetItem(i).StoredClass))
            list.append({i, kind});
    return list;
}

const TCalendarPlanKind &CalendarPlanKindAt(int index)
{
    // The index comes back from a query as ObjType. It is a position in the subject registry, not
    // in the list of kinds.
    const TCalendarPlanKind *kind =
        FindCalendarPlanKind(GetCalendarEventSubjectRegistry().GetItem(index).StoredClass);
    KernelAssert(kind != nullptr, QStringLiteral("No plan subject at the subject index"));
    return *kind;
}

void CalendarPlanWriteExecution(const TCalendarPlanKind &kind, const IStoragePtr &storage, TId remindId,
                                TStoredObject *plan, TId targetId)
{
    std::unique_ptr<TStoredRecord> rec = kind.ExecuteClass->CreateInStorage(storage);
    auto *execute = static_cast<TCalendarPlanExecute *>(rec.get());
    execute->SetAttrValue(QStringLiteral("CalendarRemind"), remindId);
    // An execution without a document leaves its target attribute unset instead of storing 0.
    if (targetId != 0)
        execute->SetAttrValue(execute->GetTargetAttrName(), targetId);
    execute->FillFromPlan(plan);
    execute->Save();
}

void CalendarPlanCreateExecution(TCalendarRemind *remind)
{
    // Works in two ways. If a document being saved attached itself as a consumer, its plan copy
    // and id are used; otherwise the plan is looked up through the reminder's event.
    const IStoragePtr storage = ::GetStorage(remind->Storage());
    for (int i = 0; i < remind->ConsumerCount(); ++i)
        if (auto *info = dynamic_cast<ISavingRemindInfo *>(remind->GetConsumer(i))) {
            // FindPlanSubjectClass throws when nothing serves the plan and otherwise answers the
            // class of a registered kind, so the dereference below always has a kind.
            const TStoredRecordClass *subject = FindPlanSubjectClass(info->GetPlan()->GetStoredClass());
            CalendarPlanWriteExecution(*FindCalendarPlanKind(subject), storage, remind->Id(), info->GetPlan(),
                                       info->GetTargetId());
            return;
        }
    // Marked executed by hand: the event's current plan.
    QStringList parts;
    // One SELECT per plan kind, joined by UNION ALL, with the registry index telling the rows
    // apart. For transfers at index 3 it reads SELECT MoneyTransferPlan AS Id, 3 AS ObjType FROM
    // CalendarMoneyTransfer, filtered by the event.
    for (const auto &[index, kind] : CalendarPlanKindsByIndex())
        parts << QStringLiteral("SELECT %1 AS Id, %2 AS ObjType FROM %3 WHERE CalendarEvent = :CalendarEvent")
                     .arg(kind->PlanAttrName)
                     .arg(index)
                     .arg(kind->SubjectClass->GetTableName());
    if (parts.isEmpty())
        return;
    IQueryPtr q = storage->CreateQuery(parts.join(QStringLiteral(" UNION ALL ")));
    q->SetParamValueByName(QStringLiteral("CalendarEvent"), remind->CalendarEvent());
    q->Execute();
    // No row means that the event has no plan subject, as with a note, and then no execution is
    // written. Only the first row is used.
    if (!q->Next())
        return;
    const TId planId = q->GetValue(0).AsInt64();
    const TCalendarPlanKind &kind = CalendarPlanKindAt(q->GetValue(1).AsInteger());
    std::unique_ptr<TStoredRecord> rec = kind.Processor->GetPlanClass()->CreateInStorage(storage);
    auto *plan = static_cast<TStoredObject *>(rec.get());
    plan->LoadById(planId);
    CalendarPlanWriteExecution(kind, storage, remind->Id(), plan, 0);
}

void CalendarPlanDeleteExecutions(TCalendarRemind *remind)
{
    const IStoragePtr storage = ::GetStorage(remind->Storage());
    QStringList parts;
    for (const auto &[index, kind] : CalendarPlanKindsByIndex())
        parts << QStringLiteral("SELECT Id, %1 AS ObjType FROM %2 WHERE CalendarRemind = :CalendarRemind")
                     .arg(index)
                     .arg(kind->ExecuteClass->GetTableName());
    if (parts.isEmpty())
        return;
    IQueryPtr q = storage->CreateQuery(parts.join(QStringLiteral(" UNION ALL ")));
    q->SetParamValueByName(QStringLiteral("CalendarRemind"), remind->Id());
    q->Execute();
    // The rows are collected before anything is deleted, so the tables do not change while the
    // query is still being read.
    QList<QPair<TId, int>> rows;
    while (q->Next())
        rows.append({q->GetValue(0).AsInt64(), q->GetValue(1).AsInteger()});
    for (const auto &[id, index] : std::as_const(rows))
        DeleteById(CalendarPlanKindAt(index).ExecuteClass, storage, id);
}

} // namespace

// ---------------------------------------------------------------------------
// Kinds

void RegisterCalendarPlanKind(const TCalendarPlanKind &kind)
{
    // Duplicates are not checked; for a subject class registered twice, FindCalendarPlanKind
    // answers the earlier entry.
    CalendarPlanKinds().append(kind);
}

const TCalendarPlanKind *FindCalendarPlanKind(const TStoredRecordClass *subjectClass)
{
    for (const TCalendarPlanKind &kind : CalendarPlanKinds())
        if (kind.SubjectClass == subjectClass)
            return &kind;
    return nullptr;
}

// Considers only kinds whose subject class is also in the subject registry. It never answers null:
// an unserved plan class ends in EKernel.
const TStoredRecordClass *FindPlanSubjectClass(const TStoredRecordClass *planClass)
{
    for (const auto &[index, kind] : CalendarPlanKindsByIndex())
        if (kind->Processor->GetPlanClass() == planClass)
            return kind->SubjectClass;
    throw EKernel(QStringLiteral("No plan subject class serves %1").arg(planClass ? planClass->ClassName() : QString()));
}

std::unique_ptr<TStoredObject> CopyCalendarPlan(TStoredObject *plan)
{
    // Income and expense plans have their lines loaded in full first, so that Assign has all of
    // them to copy. The caller owns the copy.
    if (auto *document = dynamic_cast<TEarnSpend *>(plan))
        document->Lines()->LoadAll();
    std::unique_ptr<TStoredRecord> rec = plan->GetStoredClass()->CreateInStorage(plan->Storage());
    std::unique_ptr<TStoredObject> copy(static_cast<TStoredObject *>(rec.release()));
    copy->Assign(*plan);
    return copy;
}

QString CalendarPlanAttrText(TStoredObject *plan, const QString &attrName)
{
    const TRegistryAttr *attr = GetRegistry().FindAttr(plan->GetStoredClass()->GetTableName(), attrName);
    const TVariant value = plan->GetAttrValue(attrName);
    // An attribute unknown to the registry falls back to the plain text of its value.
    return attr ? attr->DisplayTextOrDefault(value, QString()) : value.AsString();
}

// ---------------------------------------------------------------------------
// Subjects

TCalendarPlanSubject::TCalendarPlanSubject() = default;
TCalendarPlanSubject::~TCalendarPlanSubject() = default;

const TCalendarPlanKind &TCalendarPlanSubject::Kind() const
{
    const TCalendarPlanKind *kind = FindCalendarPlanKind(GetStoredClass());
    KernelAssert(kind != nullptr, QStringLiteral("A plan subject class is not registered"));
    return *kind;
}

QString TCalendarPlanSubject::GetSubjectText() const
{
    // The const_cast is needed because GetPlan may load the plan and replace the cached one.
    return GetProcessorClass()->GetPlanText(const_cast<TCalendarPlanSubject *>(this)->GetPlan());
}

// Keeps the last plan and reuses it while the id in the plan attribute stays the same. A null or
// empty attribute counts as id 0 and gives a new, unloaded plan object, so the result is not null.
// The subject owns the plan, and a pointer from an earlier call dies when the id changes.
TStoredObject *TCalendarPlanSubject::GetPlan()
{
    const TVariant value = GetAttrValue(GetPlanAttrName());
    const TId id = value.IsNullOrEmpty() ? 0 : value.AsInt64();
    if (m_plan && m_plan->Id() == id)
        return m_plan.get();
    // Dropped before loading, so a failed load does not leave the plan of the previous id in the
    // cache.
    m_plan.reset();
    std::unique_ptr<TStoredRecord> rec = GetProcessorClass()->GetPlanClass()->CreateInStorage(Storage());
    std::unique_ptr<TStoredObject> plan(static_cast<TStoredObject *>(rec.release()));
    if (id != 0)
        plan->LoadById(id);
    m_plan = std::move(plan);
    return m_plan.get();
}

// ---------------------------------------------------------------------------
// Execution

TSavingRemindInfo::TSavingRemindInfo(TId targetId, TStoredObject *plan)
    : m_targetId(targetId)
    , m_plan(CopyCalendarPlan(plan))
{
}

TSavingRemindInfoPtr TCalendarPlanExecute::AttachTarget(TCalendarRemind *remind, TStoredObject *plan, TId targetId)
{
    auto info = std::make_shared<TSavingRemindInfo>(targetId, plan);
    // The reminder gets only a raw pointer. The caller has to hold the returned shared pointer
    // until the consumer is removed or the reminder is gone.
    remind->AddConsumer(info.get());
    return info;
}

std::unique_ptr<TStoredRecordState> TCalendarRemindChangeHandler::CreateState(TStoredRecord *record)
{
    // Remembers the flag so that AfterSave can tell a real change from a save that leaves it
    // alone.
    auto state = std::make_unique<TCalendarRemindExecState>();
    state->Executed = static_cast<TCalendarRemind *>(record)->Executed;
    return state;
}

void TCalendarRemindChangeHandler::AfterSave(TStoredRecord *record, bool, TStoredRecordState *state)
{
    auto *remind = static_cast<TCalendarRemind *>(record);
    const auto *old = dynamic_cast<TCalendarRemindExecState *>(state);
    // Without a saved state the reminder counts as not executed before, so one that is first saved
    // as executed still gets its execution.
    const bool wasExecuted = old && old->Executed;
    if (remind->Executed == wasExecuted)
        return;
    if (remind->Executed)
        CalendarPlanCreateExecution(remind);
    else
        CalendarPlanDeleteExecutions(remind);
}

void TCalendarPlanTargetDeleteHandler::BeforeDelete(const TStoredRecordClass *, const IStoragePtr &storage,
                                                    TStoredRecordState *, const TVariantDynArray &keyValues)
{
    // This record is never saved; it is created only to ask the class for its target attribute
    // name.
    std::unique_ptr<TStoredRecord> rec = m_executeClass->CreateInStorage(storage);
    const QString target = static_cast<TCalendarPlanExecute *>(rec.get())->GetTargetAttrName();
    IQueryPtr q = ::GetStorage(storage)->CreateQuery(QStringLiteral("SELECT Id, CalendarRemind FROM %1 WHERE %2 = :Target")
                                                       .arg(m_executeClass->GetTableName(), target));
    q->SetParamValueByName(QStringLiteral("Target"), keyValues.value(0));
    q->Execute();
    // A document that executed no reminder has no row here and is deleted without further work.
    if (!q->Next())
        return;
    const TId remindId = q->GetValue(1).AsInt64();
    q.reset();
    auto remind = TStoredRecord::CreateInStorage<TCalendarRemind>(storage);
    remind->LoadById(remindId);
    // Saving the cleared flag runs TCalendarRemindChangeHandler, which deletes the execution
    // records, so they are not deleted here.
    remind->SetAttrValue(QStringLiteral("Executed"), false);
    remind->Save();
}

void RegisterCalendarPlanTargetDeleteHandler(const TStoredRecordClass *targetClass,
                                             const TStoredRecordClass *executeClass)
{
    GetStoredRecordOperationHandlers()->Register(targetClass->Class(),
                                                 std::make_shared<TCalendarPlanTargetDeleteHandler>(executeClass));
}

// The plan is copied now, because the executor runs later, when the document is saved.
TCalendarPlanRemindExecutor::TCalendarPlanRemindExecutor(TStoredObject *plan, TId remindId)
    : m_plan(CopyCalendarPlan(plan))
    , m_remindId(remindId)
{
}

void TCalendarPlanRemindExecutor::Execute(TStoredObject *owner, bool wasNew)
{
    // Later saves of the same document leave the reminder alone.
    if (!wasNew)
        return;
    const IStoragePtr storage = ::GetStorage(owner->Storage());
    TSavingRemindInfoPtr info; // outlives the reminder that lists it
    auto remind = TStoredRecord::CreateInStorage<TCalendarRemind>(storage);
    remind->LoadById(m_remindId);
    // The reminder was just loaded by id, so this also catches one executed after the document was
    // opened.
    if (remind->Executed) {
        const TRegistryItem *item = GetRegistry().FindItem(owner->GetStoredClass()->GetTableName());
        throw EGUIException(
            Format(KTr("Невозможно сохранить %s, потому что напоминание, по которому он был создан, уже выполнено"),
                   {item ? item->ObjectName : owner->GetStoredClass()->GetTableName()}));
    }
    remind->SetAttrValue(QStringLiteral("Executed"), true);
    // Has to come before Save, because the change handler looks for the consumer during that save.
    // Attached later, the execution would be written as if marked by hand, without the document's
    // id.
    info = TCalendarPlanExecute::AttachTarget(remind.get(), m_plan.get(), owner->Id());
    remind->Save();
    // Not reached when Save throws. In that case the reminder is destroyed before info, as locals
    // go in reverse order of declaration.
    remind->RemoveConsumer(info.get());
}

namespace {
const bool UVLCalendarPlanRegistered = [] {
    GetStoredRecordOperationHandlers()->Register(TCalendarRemind::StaticClass(),
                                                 std::make_shared<TCalendarRemindChangeHandler>());
    return true;
}();
} // namespace
