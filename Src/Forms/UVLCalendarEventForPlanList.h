#pragma once
// The events of one plan: the calendar event list narrowed to the events whose
// subject names the plan (key: the plan's id; parameters: the subject class's
// index among the subject classes and the plan's text).

#include "UVLCalendarEventList.h"

class TCalendarEventForPlanListFilter : public TCalendarEventListFilter
{
    K_COATED(TCalendarEventForPlanListFilter, TCalendarEventListFilter)
public:
    QString PlanCondition; // not stored: it comes with the list's key
    void GetCondition(QString &condition) const override;
};

class TfrmCalendarEventForPlanList : public TfrmCalendarEventList
{
    Q_OBJECT
public:
    explicit TfrmCalendarEventForPlanList(const TFormContext &context, QWidget *parent = nullptr);

    std::unique_ptr<TListFilter> CreateFilter() override;
    void UpdateCaption() override;
};

void RegisterCalendarEventForPlanList(TFormManager &manager);
