/*
 * Turns the first save of a plan into a calendar entry: Execute creates a one-time event in the
 * plan's own storage, and the derived classes supply the subject type and the attribute that
 * refers back to the plan.
 */
#include "UVLCalendarFastAction.h"

#include "UKStorageException.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarIncomeExpensePlan.h"

TCalendarFastAction::TCalendarFastAction()
    : m_date(std::make_unique<TCalendarFastActionEventDate>())
{
    // Null marks a date nobody has chosen yet; Execute refuses to go on with it.
    m_date->SetAttrNull(QStringLiteral("EventDate"), true);
}

void TCalendarFastAction::Execute(TStoredObject *owner, bool wasNew)
{
    // Later saves must add no second event.
    if (!wasNew)
        return;
    if (m_date->IsAttrNull(QStringLiteral("EventDate")))
        throw EFieldRequired(owner->GetStoredClass()->GetTableName(), m_date.get(), QStringLiteral("EventDate"));
    auto event = TStoredRecord::CreateInStorage<TCalendarEvent>(owner->Storage());
    event->SetAttrValue(QStringLiteral("StartDate"), m_date->EventDate);
    event->SetAttrValue(QStringLiteral("Periodicity"), qint32(ptOnce));
    // The type goes first: SetPlanReference writes an attribute that belongs to this kind of
    // subject.
    event->SetAttrValue(QStringLiteral("SubjectType"), GetSubjectClass()->GetTableName());
    SetPlanReference(event->GetSubject(), owner);
    event->Save();
}

const TStoredRecordClass *TCalendarFastIncomeAction::GetSubjectClass() const
{
    return TCalendarIncome::StoredClass();
}

void TCalendarFastIncomeAction::SetPlanReference(TCalendarEventSubject *subject, TStoredObject *plan) const
{
    subject->SetAttrValue(QStringLiteral("IncomePlan"), plan->Id());
}

const TStoredRecordClass *TCalendarFastExpenseAction::GetSubjectClass() const
{
    return TCalendarExpense::StoredClass();
}

void TCalendarFastExpenseAction::SetPlanReference(TCalendarEventSubject *subject, TStoredObject *plan) const
{
    subject->SetAttrValue(QStringLiteral("ExpensePlan"), plan->Id());
}
