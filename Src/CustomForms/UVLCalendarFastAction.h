#pragma once
// What a quick income or expense card attaches to its new plan: the first save
// of the plan also puts it on the calendar once, on the chosen date.

#include "UKStoredObjectSaveAttachment.h"
#include "UVLCalendarEventMenuCreator.h"

class TCalendarEventSubject;

class TCalendarFastAction : public IAttachedObjectAction, public ICalendarFastAction
{
public:
    TCalendarFastAction();
    TCalendarFastActionEventDate *GetEventDate() override { return m_date.get(); }
    void Execute(TStoredObject *owner, bool wasNew) override;

    virtual const TStoredRecordClass *GetSubjectClass() const = 0;
    virtual void SetPlanReference(TCalendarEventSubject *subject, TStoredObject *plan) const = 0;

private:
    std::unique_ptr<TCalendarFastActionEventDate> m_date;
};

class TCalendarFastIncomeAction final : public TCalendarFastAction
{
public:
    const TStoredRecordClass *GetSubjectClass() const override;
    void SetPlanReference(TCalendarEventSubject *subject, TStoredObject *plan) const override;
};

class TCalendarFastExpenseAction final : public TCalendarFastAction
{
public:
    const TStoredRecordClass *GetSubjectClass() const override;
    void SetPlanReference(TCalendarEventSubject *subject, TStoredObject *plan) const override;
};
