/*
 * Two families of modules and a pair of line modules. The three subjects inherit the link to their
 * event from the calendar module's base, and the three executions inherit the link to their
 * reminder from a base declared here. The two line modules reuse the description of income and
 * expense lines from the document modules. None adds members of its own: the whole difference lies
 * in what the constructors register.
 */
#pragma once
// Registry data modules of the plan subjects of calendar events and of the
// execution records (with their lines) of executed plan reminders.

#include "UVLCalendarRegistry.h"
#include "UVLDocumentRegistry.h"

// Created by the constructor of the calendar event module, which looks up the caption of this
// subject type right after.
class TdmCalendarIncomeRegistry : public TdmCalendarEventSubjectRegistry
{
    K_CLASS(TdmCalendarIncomeRegistry, TdmCalendarEventSubjectRegistry)
public:
    TdmCalendarIncomeRegistry();
};

class TdmCalendarExpenseRegistry : public TdmCalendarEventSubjectRegistry
{
    K_CLASS(TdmCalendarExpenseRegistry, TdmCalendarEventSubjectRegistry)
public:
    TdmCalendarExpenseRegistry();
};

class TdmCalendarMoneyTransferRegistry : public TdmCalendarEventSubjectRegistry
{
    K_CLASS(TdmCalendarMoneyTransferRegistry, TdmCalendarEventSubjectRegistry)
public:
    TdmCalendarMoneyTransferRegistry();
};

// Base of the execution modules: the executed reminder.
class TdmCalendarPlanExecuteRegistry : public TdmRegistryItem
{
    K_CLASS(TdmCalendarPlanExecuteRegistry, TdmRegistryItem)
public:
    TdmCalendarPlanExecuteRegistry();
};

// Shares its plan attributes with the expense execution through a helper in the source file, so
// the two should change together.
class TdmCalendarIncomeExecuteRegistry : public TdmCalendarPlanExecuteRegistry
{
    K_CLASS(TdmCalendarIncomeExecuteRegistry, TdmCalendarPlanExecuteRegistry)
public:
    TdmCalendarIncomeExecuteRegistry();
};

class TdmCalendarExpenseExecuteRegistry : public TdmCalendarPlanExecuteRegistry
{
    K_CLASS(TdmCalendarExpenseExecuteRegistry, TdmCalendarPlanExecuteRegistry)
public:
    TdmCalendarExpenseExecuteRegistry();
};

// Takes only the reminder from the base and describes its plan figures itself.
class TdmCalendarMoneyTransferExecuteRegistry : public TdmCalendarPlanExecuteRegistry
{
    K_CLASS(TdmCalendarMoneyTransferExecuteRegistry, TdmCalendarPlanExecuteRegistry)
public:
    TdmCalendarMoneyTransferExecuteRegistry();
};

// Passes its own caption to the base constructor, which is how income and expense lines come to
// differ.
class TdmCalendarIncomeExecuteItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmCalendarIncomeExecuteItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmCalendarIncomeExecuteItemRegistry();
};

class TdmCalendarExpenseExecuteItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmCalendarExpenseExecuteItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmCalendarExpenseExecuteItemRegistry();
};
