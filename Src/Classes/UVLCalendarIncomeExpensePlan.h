/*
 * Sets up income and expense planning as two parallel families over common bases. A subject holds
 * the id of its plan, a processor names the plan class and fills the real document, and an
 * execution record keeps what was planned when the reminder was executed. The shared bases carry
 * the planned account, money type and total, while the derived classes add the typed lines and the
 * link to the created document. PlanAttrName, Processor and ExecuteClass on each subject bind one
 * family together, so both sides have to be changed in step.
 */
#pragma once
// Income and expense plans on the calendar: their event subjects, how a plan
// becomes an income or an expense, the execution records with copies of the
// plan's lines, and the money lines they put on the calendar.

#include "UVLCalendarPlan.h"
#include "UVLEarnSpend.h"

class TCalendarIncomeExpensePlanProcessor : public TCalendarPlanProcessor
{
public:
    // "Name (Total MoneyType)" in the registry's texts.
    QString GetPlanText(TStoredObject *plan) const override;
    void FillTarget(TStoredObject *plan, TStoredObject *target, TDateTime date) const override;
};

class TCalendarIncomePlanProcessor final : public TCalendarIncomeExpensePlanProcessor
{
public:
    // FindPlanSubjectClass compares this class by pointer with the class of a plan to find the
    // subject that serves it. If two kinds answered the same plan class, the first in subject
    // registry order would win.
    const TStoredRecordClass *GetPlanClass() const override;
    static const TCalendarPlanProcessor *Instance();
};

class TCalendarExpensePlanProcessor final : public TCalendarIncomeExpensePlanProcessor
{
public:
    const TStoredRecordClass *GetPlanClass() const override;
    static const TCalendarPlanProcessor *Instance();
};

// A copied plan line; its money type is the execution's planned one.
class TCalendarIncomeExpenseExecuteItem : public TEarnSpendItem
{
    K_STORED_RECORD(TCalendarIncomeExpenseExecuteItem, TEarnSpendItem)
public:
    bool AutoFillEnabled() const override { return false; }
    TId GetMoneyType() const override;
    static void InitAttrInfo(TAttrInfo *info);
};

class TCalendarIncomeExecuteItem : public TCalendarIncomeExpenseExecuteItem
{
    K_STORED_RECORD(TCalendarIncomeExecuteItem, TCalendarIncomeExpenseExecuteItem)
public:
    static QString GetTableName() { return QStringLiteral("CalendarIncomeExecuteItem"); }
};

class TCalendarExpenseExecuteItem : public TCalendarIncomeExpenseExecuteItem
{
    K_STORED_RECORD(TCalendarExpenseExecuteItem, TCalendarIncomeExpenseExecuteItem)
public:
    static QString GetTableName() { return QStringLiteral("CalendarExpenseExecuteItem"); }
};

class TCalendarIncomeExecuteItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TCalendarIncomeExecuteItems, TEarnSpendContent, TCalendarIncomeExecuteItem)
};

class TCalendarExpenseExecuteItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TCalendarExpenseExecuteItems, TEarnSpendContent, TCalendarExpenseExecuteItem)
};

class TCalendarIncomeExpenseExecute : public TCalendarPlanExecute
{
    K_STORED_RECORD(TCalendarIncomeExpenseExecute, TCalendarPlanExecute)
public:
    // The planned figures are stored in the execution itself, apart from the plan, so the record
    // has its own account, money type and total.
    TId PlanAccount = 0;
    TId PlanMoneyType = 0;
    TCurrency PlanTotal;

    // Gives the shared income and expense code the lines without knowing their concrete class. The
    // pointer is borrowed; the derived record owns the collection through Items.
    virtual TEarnSpendContent *Lines() const = 0;
    // CalendarPlanWriteExecution calls this once the reminder and target ids are set and saves
    // straight afterwards, so whatever is to be stored has to be filled in here.
    void FillFromPlan(TStoredObject *plan) override;

    static void Published(TPublisher<TCalendarIncomeExpenseExecute> &p)
    {
        p.Field<pt::TAccountId>("PlanAccount", &TCalendarIncomeExpenseExecute::PlanAccount);
        p.Field<pt::TMoneyTypeId>("PlanMoneyType", &TCalendarIncomeExpenseExecute::PlanMoneyType);
        p.Field<pt::TSum>("PlanTotal", &TCalendarIncomeExpenseExecute::PlanTotal);
    }
};

class TCalendarIncomeExecute : public TCalendarIncomeExpenseExecute
{
    K_STORED_RECORD(TCalendarIncomeExecute, TCalendarIncomeExpenseExecute)
public:
    // The initialiser runs only after the base class is built, so Lines() cannot be used from a
    // base constructor. The collection lives exactly as long as this record.
    std::unique_ptr<TCalendarIncomeExecuteItems> Items = std::make_unique<TCalendarIncomeExecuteItems>(this);
    // Set only when a saved income executed the reminder. For a reminder marked executed by hand
    // the target id is 0 and this attribute is left untouched.
    TId Income = 0;

    TEarnSpendContent *Lines() const override { return Items.get(); }
    // Has to match the published name of the field above. It is used both to set the attribute and
    // as a column name in the query that finds the execution of a deleted income.
    QString GetTargetAttrName() const override { return QStringLiteral("Income"); }

    static void Published(TPublisher<TCalendarIncomeExecute> &p)
    {
        p.Field("Items", &TCalendarIncomeExecute::Items);
        p.Field<pt::TIncomeId>("Income", &TCalendarIncomeExecute::Income);
    }
    static QString GetTableName() { return QStringLiteral("CalendarIncomeExecute"); }
};

class TCalendarExpenseExecute : public TCalendarIncomeExpenseExecute
{
    K_STORED_RECORD(TCalendarExpenseExecute, TCalendarIncomeExpenseExecute)
public:
    std::unique_ptr<TCalendarExpenseExecuteItems> Items = std::make_unique<TCalendarExpenseExecuteItems>(this);
    TId Expense = 0;

    TEarnSpendContent *Lines() const override { return Items.get(); }
    // Must stay equal to the published name Expense, for the same two uses as on the income side.
    QString GetTargetAttrName() const override { return QStringLiteral("Expense"); }

    static void Published(TPublisher<TCalendarExpenseExecute> &p)
    {
        p.Field("Items", &TCalendarExpenseExecute::Items);
        p.Field<pt::TExpenseId>("Expense", &TCalendarExpenseExecute::Expense);
    }
    static QString GetTableName() { return QStringLiteral("CalendarExpenseExecute"); }
};

class TCalendarIncome : public TCalendarPlanSubject
{
    K_STORED_RECORD(TCalendarIncome, TCalendarPlanSubject)
public:
    TId IncomePlan = 0;

    // The name serves as an attribute name and as a column in the query that looks up an event's
    // plan, so it has to equal the name given in Published.
    static QString PlanAttrName() { return QStringLiteral("IncomePlan"); }
    static const TCalendarPlanProcessor *Processor() { return TCalendarIncomePlanProcessor::Instance(); }
    static const TStoredRecordClass *ExecuteClass() { return TCalendarIncomeExecute::StoredClass(); }
    static QString GetEventDisplayTemplate();
    static QString GetRemindDisplayTemplate();

    static void Published(TPublisher<TCalendarIncome> &p)
    {
        p.Field<pt::TIncomePlanId>("IncomePlan", &TCalendarIncome::IncomePlan);
    }
    static QString GetTableName() { return QStringLiteral("CalendarIncome"); }
};

class TCalendarExpense : public TCalendarPlanSubject
{
    K_STORED_RECORD(TCalendarExpense, TCalendarPlanSubject)
public:
    TId ExpensePlan = 0;

    static QString PlanAttrName() { return QStringLiteral("ExpensePlan"); }
    static const TCalendarPlanProcessor *Processor() { return TCalendarExpensePlanProcessor::Instance(); }
    // The execution class chosen here also decides which table is searched when a reminder stops
    // being executed.
    static const TStoredRecordClass *ExecuteClass() { return TCalendarExpenseExecute::StoredClass(); }
    static QString GetEventDisplayTemplate();
    static QString GetRemindDisplayTemplate();

    static void Published(TPublisher<TCalendarExpense> &p)
    {
        p.Field<pt::TExpensePlanId>("ExpensePlan", &TCalendarExpense::ExpensePlan);
    }
    static QString GetTableName() { return QStringLiteral("CalendarExpense"); }
};

// The money-line expressions of an income or expense subject.
TRemindCalendarFinanceFieldSet CalendarIncomeExpenseFinanceFields(bool income);
